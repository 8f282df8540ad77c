/*
 * Checks a list of person IDs kept in Data/printed.txt and the way its marks reach the rows of a
 * person table. Most list tests write exact bytes, load them into a TPrintedList, change the list,
 * save it, then compare the raw file or a second list read from it, so that encoding, line ends
 * and entries are all covered. The table tests build a filtered table and look at hidden and
 * visible rows alike. File tests share one temporary home folder per data row, which init() must
 * publish through the environment before a list touches the disk.
 */
#include "TFileSizeLimit.h"
#include "TScriptedDialogs.h"
#include "TUnreadableFile.h"
#include "UTestFiles.h"
#include "foundation/EBadgoraError.h"
#include "foundation/UOperatorDialogs.h"
#include "persons/TPersonTable.h"
#include "persons/TPrintedList.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

#include <memory>
#include <optional>

namespace {

using namespace Qt::StringLiterals;
using F = TPersonField;

// How a test keeps printed.txt from being written.
enum class TObstacle { DiskFull, FileIsFolder, DataIsFile };

// How printed.txt cannot be read; both stop root too.
enum class TUnreadable { Folder, ReadBreaksOff };

// What lies at printed.txt's place before a reset.
enum class TResetSetup { FileThere, NoFile, FolderThere };

// fromHex skips characters that are not hex digits, so the byte strings in the tests may be spaced
// for reading.
QByteArray Hex(const char *AHex)
{
    return QByteArray::fromHex(AHex);
}

// Sets only the three fields the tests look at; the rest of the record keeps its defaults.
TPersonRecord Person(const QString &AExtUserID, const QString &ANachname, bool AGedruckt = false)
{
    TPersonRecord r;
    r.cExtUserID = AExtUserID;
    r.cNachname = ANachname;
    r.bGedruckt = AGedruckt;
    return r;
}

// The printed marks of all rows in table order, "1" marked, "0" not.
QString Marks(const TPersonTable &ATable)
{
    // Walks TotalRowCount, not RowCount, so rows hidden by a filter are in the string too.
    QString marks;
    for (int i = 0; i < ATable.TotalRowCount(); ++i)
        marks += ATable.RecordAt(i).bGedruckt ? u'1' : u'0';
    return marks;
}

// Goes through RowCount and Text, the filtered view. Taken before and after a call, the two lists
// show that the search still hides the same rows in the same order.
QStringList VisibleIDs(const TPersonTable &ATable)
{
    QStringList ids;
    for (int row = 0; row < ATable.RowCount(); ++row)
        ids << ATable.Text(row, F::cExtUserID);
    return ids;
}

// Turns each recorded dialog into one string with its kind in front, so a single comparison covers
// kind, text, order and number of calls. An unexpected kind becomes "anderes" and fails that
// comparison.
QStringList CallsOf(const TScriptedDialogs &ADialogs)
{
    QStringList calls;
    for (const TScriptedDialogs::TCall &call : ADialogs.Calls()) {
        switch (call.Kind) {
        case TScriptedDialogs::TKind::YesNo: calls << QStringLiteral("Frage: ") + call.cText; break;
        case TScriptedDialogs::TKind::Info: calls << QStringLiteral("Info: ") + call.cText; break;
        case TScriptedDialogs::TKind::Error: calls << QStringLiteral("Fehler: ") + call.cText; break;
        default: calls << QStringLiteral("anderes: ") + call.cText; break;
        }
    }
    return calls;
}


// Records what the grid would be told.
class TRecordingObserver : public IPersonTableObserver {
public:
    void TableAboutToReset() override {}
    // Whole-table resets and single row changes are counted apart, because a refresh is expected
    // to report the first and not the second.
    void TableReset() override { ++iResets; }
    void RowsAboutToBeAppended(int, int) override {}
    void RowsAppended() override {}
    void RowChanged(int) override { ++iRowChanges; }

    int iResets = 0;
    int iRowChanges = 0;
};

// Compared character by character with the question the operator is asked, so a new wording has to
// be entered here as well.
const QString cResetQuestion = QStringLiteral("Sind sie sicher, dass sie die Druckkennzeichen zurücksetzten möchten?");

} // namespace

// The enums are columns of the data tables, which hold their values as metatypes. The macro
// specialises a Qt template and therefore has to stand outside the unnamed namespace.
Q_DECLARE_METATYPE(TObstacle)
Q_DECLARE_METATYPE(TResetSetup)
Q_DECLARE_METATYPE(TUnreadable)

class TestPrintedMarks : public QObject {
    Q_OBJECT

private slots:
    // QTest calls init() before and cleanup() after every data row, not just once per test
    // function, so no row sees files left by another.
    void init();
    void cleanup();

    // QTest pairs the slots by name: a slot ending in _data fills the table and the slot without
    // the ending runs once per row. Renaming one means renaming both.
    void roundTripKeepsEncodingAndMark_data();
    void roundTripKeepsEncodingAndMark();
    void readsEveryLineEnd_data();
    void readsEveryLineEnd();
    void emptyListWritesEmptyFile_data();
    void emptyListWritesEmptyFile();
    void missingFileEmptiesListAndKeepsEncoding();
    void unreadableFileThrowsWithPath();
    void unreadableFileIsNeverSavedOver_data();
    void unreadableFileIsNeverSavedOver();

    void membershipIgnoresCase_data();
    void membershipIgnoresCase();
    void toggleRemovesOnlyFirstEntry();
    void addDoesNotDuplicate();

    void markThatLooksLikeAByteOrderMark_data();
    void markThatLooksLikeAByteOrderMark();
    void markTheFileCannotHoldIsRefused_data();
    void markTheFileCannotHoldIsRefused();
    void failedWriteKeepsPreviousMarks_data();
    void failedWriteKeepsPreviousMarks();

    void reset_data();
    void reset();

    void refreshChangesOnlyThatPersonAndKeepsFilter_data();
    void refreshChangesOnlyThatPersonAndKeepsFilter();
    void applyMarksReachesRowsHiddenByFilter();

private:
    // The paths depend on FHome and are valid only between init() and cleanup().
    QString DataPath() const { return FHome->path() + QStringLiteral("/Data"); }
    QString FilePath() const { return DataPath() + QStringLiteral("/printed.txt"); }
    // The file as the operator's messages name it: with the platform's separators.
    QString ShownPath() const { return QDir::toNativeSeparators(FilePath()); }
    void WriteFile(const QByteArray &ABytes);
    QByteArray ReadFile() const;
    void FillTable(TPersonTable &ATable);

    std::unique_ptr<QTemporaryDir> FHome;
};

void TestPrintedMarks::init()
{
    // A fresh folder for each row; it has to exist before its path goes into the environment.
    FHome = std::make_unique<QTemporaryDir>();
    QVERIFY(FHome->isValid());
    // Ties the code under test to the folder that DataPath() builds on. Without it the tests would
    // write in one place and the list would read in another.
    qputenv("BADGORA_HOME", FHome->path().toLocal8Bit());
}

void TestPrintedMarks::cleanup()
{
    // The dialogs are global state. Removing them here, which happens after a failed test too,
    // keeps one test's queued answers out of the next.
    SetOperatorDialogs(nullptr);
    // Destroying the QTemporaryDir deletes the folder with all that a test left in it.
    FHome.reset();
}

// Opened without the Text flag, so line ends reach the disk exactly as given, and WriteOnly cuts
// off earlier content. The function returns void because QVERIFY and QCOMPARE leave it with a
// plain return.
void TestPrintedMarks::WriteFile(const QByteArray &ABytes)
{
    QVERIFY(QDir().mkpath(DataPath()));
    QFile file(FilePath());
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(ABytes), ABytes.size());
}

QByteArray TestPrintedMarks::ReadFile() const
{
    return FileBytes(FilePath());
}

// Four persons; the search "Müller" (prefix, Nachname) shows U1 and U3. U3 starts marked.
void TestPrintedMarks::FillTable(TPersonTable &ATable)
{
    // The filter is set after the rows are in. Marks() then gives "0010" for this table, the
    // starting point for the expected values of the refresh and apply tests.
    ATable.Open();
    ATable.AppendRecord(Person(QStringLiteral("U1"), QStringLiteral("Müller")));
    ATable.AppendRecord(Person(QStringLiteral("U2"), QStringLiteral("Schmidt")));
    ATable.AppendRecord(Person(QStringLiteral("U3"), QStringLiteral("Müllerova"), true));
    ATable.AppendRecord(Person(QStringLiteral("U4"), QStringLiteral("Lang")));
    ATable.SetFilter({F::cNachname}, QStringLiteral("Müller"), true);
}

// Each row pairs the bytes of a file with the entries they stand for, one row per encoding the
// list is expected to keep.
void TestPrintedMarks::roundTripKeepsEncodingAndMark_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QStringList>("entries");

    // Ł has no Windows-1252 byte: a file that was quietly rewritten as Windows-1252 would show "?".
    QTest::newRow("windows-1252 with umlaut and euro")
        << Hex("4d fc 6c 6c 65 72 0d 0a 80 2d 34 32 0d 0a") << QStringList{u"Müller"_s, u"€-42"_s};
    QTest::newRow("utf-8 with mark") << Hex("ef bb bf c5 81 75 6b 61 73 7a 0d 0a 4d c3 bc 6c 6c 65 72 0d 0a")
                                     << QStringList{u"Łukasz"_s, u"Müller"_s};
    // Both UTF-16 rows hold the same two entries; only the byte order differs. Ł is U+0141, so it
    // is 41 01 here and 01 41 in the next row.
    QTest::newRow("utf-16 le with mark") << Hex("ff fe 41 01 31 00 0d 00 0a 00 ac 20 32 00 0d 00 0a 00")
                                         << QStringList{u"Ł1"_s, u"€2"_s};
    QTest::newRow("utf-16 be with mark") << Hex("fe ff 01 41 00 31 00 0d 00 0a 20 ac 00 32 00 0d 00 0a")
                                         << QStringList{u"Ł1"_s, u"€2"_s};
}

// Nothing is changed between load and save, so the file must come back byte for byte. The entries
// are compared as well, since a wrong decoding undone by an equally wrong encoding would still
// give the same bytes.
void TestPrintedMarks::roundTripKeepsEncodingAndMark()
{
    QFETCH(QByteArray, file);
    QFETCH(QStringList, entries);
    WriteFile(file);

    TPrintedList list;
    list.Load();
    QCOMPARE(list.Entries(), entries);
    QString error;
    QVERIFY2(list.Save(error), qPrintable(error));
    QCOMPARE(ReadFile(), file);
}

void TestPrintedMarks::readsEveryLineEnd_data()
{
    QTest::addColumn<QByteArray>("file");

    QTest::newRow("cr lf") << QByteArray("A1\r\nB2\r\n");
    QTest::newRow("lf alone") << QByteArray("A1\nB2\n");
    QTest::newRow("cr alone") << QByteArray("A1\rB2\r");
    QTest::newRow("last line without end") << QByteArray("A1\r\nB2");
    // Read in order: an empty line, A1, two empty lines ended by CR LF and by LF, B2 ended by a
    // lone CR, and a last empty line ended by CR LF. Two entries remain.
    QTest::newRow("empty lines skipped") << QByteArray("\r\nA1\r\n\r\n\nB2\r\r\n");
}

// Whatever line ends came in, the save writes CR LF after each entry, the last one included. The
// row without a final line end therefore gains one.
void TestPrintedMarks::readsEveryLineEnd()
{
    QFETCH(QByteArray, file);
    WriteFile(file);

    TPrintedList list;
    list.Load();
    QCOMPARE(list.Entries(), (QStringList{QStringLiteral("A1"), QStringLiteral("B2")}));
    QString error;
    QVERIFY2(list.Save(error), qPrintable(error));
    QCOMPARE(ReadFile(), QByteArray("A1\r\nB2\r\n"));
}

void TestPrintedMarks::emptyListWritesEmptyFile_data()
{
    // A column of its own, because a missing file and an empty one are different starting points
    // and empty bytes could not tell them apart.
    QTest::addColumn<bool>("fileBefore");
    QTest::addColumn<QByteArray>("before");
    QTest::addColumn<QByteArray>("written");

    QTest::newRow("no file yet") << false << QByteArray() << QByteArray();
    QTest::newRow("windows-1252 file") << true << QByteArray("A1\r\n") << QByteArray();
    QTest::newRow("utf-8 file keeps only its mark") << true << Hex("ef bb bf 41 31 0d 0a") << Hex("ef bb bf");
    QTest::newRow("utf-16 le file keeps only its mark") << true << Hex("ff fe 41 00 31 00 0d 00 0a 00") << Hex("ff fe");
}

// Clearing drops the entries but not the encoding learnt on load: a UTF-8 file of A1 shrinks to
// its three mark bytes, a Windows-1252 file to nothing.
void TestPrintedMarks::emptyListWritesEmptyFile()
{
    QFETCH(bool, fileBefore);
    QFETCH(QByteArray, before);
    QFETCH(QByteArray, written);
    if (fileBefore)
        WriteFile(before);

    TPrintedList list;
    list.Load();
    list.Clear();
    QString error;
    QVERIFY2(list.Save(error), qPrintable(error));
    // Two rows expect no bytes at all, so the file's existence is checked separately: an empty
    // list is saved as an empty file, not by leaving the file out.
    QVERIFY(QFileInfo::exists(FilePath()));
    QCOMPARE(ReadFile(), written);

    // The mark alone carries the encoding into the next session.
    list.Load();
    // A byte order mark with nothing after it must not turn into an entry.
    QVERIFY(list.Entries().isEmpty());
    list.Add(QStringLiteral("X"));
    QVERIFY2(list.Save(error), qPrintable(error));
    // Only the two rows with a mark test something here; every file starts with an empty byte
    // string.
    QVERIFY(ReadFile().startsWith(written));
}

// The second load finds no file. It has to drop A1 yet remember UTF-8, so X is saved as ef bb bf
// 58 0d 0a. A list that fell back to its starting encoding would write 58 0d 0a alone.
void TestPrintedMarks::missingFileEmptiesListAndKeepsEncoding()
{
    WriteFile(Hex("ef bb bf 41 31 0d 0a"));
    TPrintedList list;
    list.Load();
    QVERIFY(QFile::remove(FilePath()));

    list.Load();
    QVERIFY(list.Entries().isEmpty());
    list.Add(QStringLiteral("X"));
    QString error;
    QVERIFY2(list.Save(error), qPrintable(error));
    QCOMPARE(ReadFile(), Hex("ef bb bf 58 0d 0a"));
}

// A folder at the file's place makes reading fail for every user, root included, where withdrawn
// permissions would not stop root.
void TestPrintedMarks::unreadableFileThrowsWithPath()
{
    QVERIFY(QDir().mkpath(FilePath()));
    TPrintedList list;
    try {
        list.Load();
        // Reached only if Load() returns normally. The exception is the one way to pass, and its
        // message must name the path for the operator.
        QFAIL("a printed.txt that cannot be read was taken for an empty one");
    } catch (const EBadgoraError &e) {
        QVERIFY2(e.Message().contains(ShownPath()), qPrintable(e.Message()));
    }
}

// Both ways of failing go through the same three cases: nothing marked, new marks while the file
// stays unreadable, and new marks after the old file has returned.
void TestPrintedMarks::unreadableFileIsNeverSavedOver_data()
{
    QTest::addColumn<TUnreadable>("unreadable");
    QTest::addColumn<QStringList>("marked"); // set after the failed load
    QTest::addColumn<bool>("readableAgain"); // the old file is back before the save

    const QStringList none;
    const QStringList two{u"NEU-1"_s, u"alt-2"_s};
    QTest::newRow("folder, nothing marked: nothing written") << TUnreadable::Folder << none << false;
    QTest::newRow("folder, new marks: save refused") << TUnreadable::Folder << two << false;
    QTest::newRow("folder, file back: old and new marks kept") << TUnreadable::Folder << two << true;
    QTest::newRow("read breaks off, nothing marked: nothing written") << TUnreadable::ReadBreaksOff << none << false;
    QTest::newRow("read breaks off, new marks: save refused") << TUnreadable::ReadBreaksOff << two << false;
    QTest::newRow("read breaks off, file back: old and new marks kept") << TUnreadable::ReadBreaksOff << two << true;
}

// After a failed load the list does not know which marks the file holds, so a plain save would
// wipe them out. Save() must instead do nothing when there is nothing to add, refuse while the
// file is unreadable, or read the file again and merge once that works.
void TestPrintedMarks::unreadableFileIsNeverSavedOver()
{
    QFETCH(TUnreadable, unreadable);
    QFETCH(QStringList, marked);
    QFETCH(bool, readableAgain);

    QVERIFY(QDir().mkpath(DataPath()));
    // A file that opens fine and whose reading fails with an I/O error.
    std::optional<TUnreadableFile> breaksOff;
    if (unreadable == TUnreadable::Folder) {
        // The entry inside keeps the folder from being removed or replaced as an empty one, and
        // its presence afterwards shows that the folder was left alone.
        QVERIFY(QDir().mkpath(FilePath() + QStringLiteral("/inside")));
    } else {
        // Where such a file cannot be set up, the row is skipped with the helper's own reason; the
        // folder rows still run.
        if (!TUnreadableFile::Unsupported().isEmpty())
            QSKIP(qPrintable(TUnreadableFile::Unsupported()));
        // Held in an optional so that the obstacle outlives this block and can be taken away in
        // the middle of the test.
        breaksOff.emplace(FilePath());
        QVERIFY(breaksOff->Made());
    }
    const QFileInfo before(FilePath());
    const auto obstacleIntact = [this, unreadable, before] {
        if (unreadable == TUnreadable::Folder)
            return QFileInfo::exists(FilePath() + QStringLiteral("/inside"));
        const QFileInfo now(FilePath());
        return now.exists() && now.symLinkTarget() == before.symLinkTarget() && now.size() == before.size() &&
               now.lastModified() == before.lastModified();
    };

    TPrintedList list;
    try {
        list.Load();
        QFAIL("a printed.txt that cannot be read was taken for a list");
    } catch (const EBadgoraError &e) {
        QVERIFY2(e.Message().contains(ShownPath()), qPrintable(e.Message()));
    }
    for (const QString &id : marked)
        list.Add(id);

    // The old marks, in UTF-8 with its mark: the merge keeps the file's encoding.
    const QByteArray old = Hex("ef bb bf") + "ALT-1\r\nALT-2\r\n";
    if (readableAgain) {
        if (unreadable == TUnreadable::Folder)
            QVERIFY(QDir(FilePath()).removeRecursively());
        else
            breaksOff.reset();
        // The place must be free first, or WriteFile would open whatever still lies there instead
        // of creating a new file.
        QVERIFY(!QFileInfo::exists(FilePath()));
        WriteFile(old);
    }

    QString error;
    const bool saved = list.Save(error);
    if (readableAgain) {
        QVERIFY2(saved, qPrintable(error));
        // alt-2 stands for ALT-2: no second entry.
        QCOMPARE(ReadFile(), old + "NEU-1\r\n");
        // The merge reaches the list in memory too: the file's marks come first in the file's
        // spelling, ALT-2 rather than alt-2, and the new one follows.
        QCOMPARE(list.Entries(), (QStringList{u"ALT-1"_s, u"ALT-2"_s, u"NEU-1"_s}));
        // The list is whole again: an emptied list is now saved as such.
        list.Clear();
        QVERIFY2(list.Save(error), qPrintable(error));
        // Had Save() merged once more, ALT-1 and ALT-2 would have come back from the file and the
        // operator could not empty the list.
        QCOMPARE(ReadFile(), Hex("ef bb bf"));
        return;
    }
    QVERIFY(obstacleIntact());
    // A refused save takes nothing out of the list, so the new marks are there for another
    // attempt.
    QCOMPARE(list.Entries(), marked);
    if (marked.isEmpty()) {
        // With no new marks nothing can be lost, so leaving the file alone counts as success and
        // not as an error.
        QVERIFY2(saved, qPrintable(error));
        return;
    }
    QVERIFY(!saved);
    const QString head = QStringLiteral("Die Druckkennzeichen wurden nicht in ") + ShownPath() +
                         QStringLiteral(" gespeichert, weil die Datei nicht gelesen werden kann: ");
    // Only the beginning and the end of the message are fixed. The reason between them comes from
    // the failed read and differs between the obstacles.
    QVERIFY2(error.startsWith(head), qPrintable(error));
    QVERIFY2(error.endsWith(QStringLiteral("\rDie Datei bleibt unverändert, damit ihre Kennzeichen erhalten bleiben. "
                                           "Nicht gespeichert: NEU-1, alt-2")),
             qPrintable(error));
}

// The last two rows guard against a comparison that is too loose: ABC-77 begins with ABC-7 but is
// a different person.
void TestPrintedMarks::membershipIgnoresCase_data()
{
    QTest::addColumn<QString>("entry");
    QTest::addColumn<QString>("extUserID");
    QTest::addColumn<bool>("member");

    QTest::newRow("lower case in the file marks the upper-case id") << u"abc-7"_s << u"ABC-7"_s << true;
    QTest::newRow("umlauts fold too") << u"müller-1"_s << u"MÜLLER-1"_s << true;
    QTest::newRow("another id is no member") << u"ABC-7"_s << u"ABC-8"_s << false;
    QTest::newRow("a longer id is no member") << u"ABC-7"_s << u"ABC-77"_s << false;
}

void TestPrintedMarks::membershipIgnoresCase()
{
    QFETCH(QString, entry);
    QFETCH(QString, extUserID);
    QFETCH(bool, member);

    TPrintedList list;
    // An entry in front puts the match at index 1, so an IndexOf that merely answered 0 for any
    // hit would fail.
    list.Add(QStringLiteral("OTHER"));
    list.Add(entry);
    QCOMPARE(list.Contains(extUserID), member);
    QCOMPARE(list.IndexOf(extUserID), member ? 1 : -1);

    // The walk after a load must agree with the list's own test.
    TPersonTable table;
    table.Open();
    // The row starts with the opposite of the expected mark. ApplyPrintedMarks therefore has to
    // change it in every case, both setting and clearing.
    table.AppendRecord(Person(extUserID, QString(), !member));
    ApplyPrintedMarks(table, list);
    QCOMPARE(table.RecordAt(0).bGedruckt, member);
}

// A file may hold one ID twice in different case. Toggle removes the first match only, so the
// person can still count as printed afterwards.
void TestPrintedMarks::toggleRemovesOnlyFirstEntry()
{
    WriteFile("u7\r\nX\r\nU7\r\n");
    TPrintedList list;
    list.Load();
    QCOMPARE(list.IndexOf(QStringLiteral("U7")), 0);

    // Matches u7 at index 0, ignoring case, and leaves X and U7.
    list.Toggle(QStringLiteral("U7"));
    QCOMPARE(list.Entries(), (QStringList{QStringLiteral("X"), QStringLiteral("U7")}));
    QVERIFY(list.Contains(QStringLiteral("U7")));

    list.Toggle(QStringLiteral("u7"));
    QCOMPARE(list.Entries(), QStringList{QStringLiteral("X")});

    // No match is left, so this toggle appends the ID at the end, spelled as it was passed.
    list.Toggle(QStringLiteral("u7"));
    QCOMPARE(list.Entries(), (QStringList{QStringLiteral("X"), QStringLiteral("u7")}));
}

// Add skips an ID that is already there in any case: u1 after U1, and U2 because of the file.
// Duplicates that came from the file are not tidied up, so U2 and u2 both stay.
void TestPrintedMarks::addDoesNotDuplicate()
{
    WriteFile("U2\r\nu2\r\n");
    TPrintedList list;
    list.Load();
    list.Add(QStringLiteral("U1"));
    list.Add(QStringLiteral("u1"));
    list.Add(QStringLiteral("U2"));
    QCOMPARE(list.Entries(), (QStringList{QStringLiteral("U2"), QStringLiteral("u2"), QStringLiteral("U1")}));
}

void TestPrintedMarks::markThatLooksLikeAByteOrderMark_data()
{
    QTest::addColumn<QByteArray>("file");
    // Windows-1252 files whose first mark begins with the bytes of a mark.
    QTest::newRow("like UTF-16 BE") << QByteArray("\r\n\xfe\xff-P1\r\nP2\r\n");
    // The P ends the hex escape before it. A digit or a letter from A to F in its place would be
    // read as part of the escape.
    QTest::newRow("like UTF-16 LE") << QByteArray("\n\xff\xfeP1\r\n");
    QTest::newRow("like UTF-8") << QByteArray("\r\n\xef\xbb\xbfP1\r\n");
    // A UTF-8 file with stray marks (U+FEFF) in front of its IDs and alone on a line.
    QTest::newRow("stray marks in UTF-8") << QByteArray("\xef\xbb\xbf\r\n\xef\xbb\xbfP1\r\n\xef\xbb\xbf\r\nP2\r\n");
}

void TestPrintedMarks::markThatLooksLikeAByteOrderMark()
{
    // The empty first line goes on load; the next save would begin with the mark's bytes.
    QFETCH(QByteArray, file);
    WriteFile(file);
    TPrintedList list;
    list.Load();
    const QStringList entries = list.Entries();
    // Each ID has exactly one P, so counting them gives the number of entries. The last row has
    // four lines but two IDs: the empty line and the line with only a stray mark must not count.
    QCOMPARE(entries.size(), file.count("P"));
    QString error;
    QVERIFY2(list.Save(error), qPrintable(error));
    // The save has to put a real UTF-8 mark in front, even for a file that was Windows-1252, so
    // that the next load does not take the first ID's own characters for one.
    QVERIFY(ReadFile().startsWith("\xEF\xBB\xBF"));
    TPrintedList reread;
    reread.Load();
    // The check above could also pass if the "like UTF-8" row were written back as Windows-1252,
    // since its first ID starts with the same three bytes. Reading the file again shows the
    // difference.
    QCOMPARE(reread.Entries(), entries);
}

// Where there is no file yet, the expected bytes are Windows-1252: ü is fc and € is 80, while
// Greek and Cyrillic letters have no byte there.
void TestPrintedMarks::markTheFileCannotHoldIsRefused_data()
{
    QTest::addColumn<bool>("fileExists");
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QStringList>("added");
    QTest::addColumn<QStringList>("refused");
    QTest::addColumn<QByteArray>("written");

    QTest::newRow("Polish ID, windows-1252 file keeps its marks and gets the others")
        << true << QByteArray("A1\r\n") << QStringList{u"Łukasz-7"_s, u"B2"_s} << QStringList{u"Łukasz-7"_s}
        << QByteArray("A1\r\nB2\r\n");
    QTest::newRow("Greek and Cyrillic IDs, no file yet")
        << false << QByteArray() << QStringList{u"Παπαδόπουλος"_s, u"Müller-€"_s, u"Иванов"_s}
        << QStringList{u"Παπαδόπουλος"_s, u"Иванов"_s} << Hex("4d fc 6c 6c 65 72 2d 80 0d 0a");
    QTest::newRow("utf-8 file holds every ID") << true << Hex("ef bb bf 41 31 0d 0a") << QStringList{u"Иванов"_s}
                                               << QStringList()
                                               << Hex("ef bb bf 41 31 0d 0a d0 98 d0 b2 d0 b0 d0 bd d0 be d0 b2 0d 0a");
}

void TestPrintedMarks::markTheFileCannotHoldIsRefused()
{
    QFETCH(bool, fileExists);
    QFETCH(QByteArray, file);
    QFETCH(QStringList, added);
    QFETCH(QStringList, refused);
    QFETCH(QByteArray, written);
    if (fileExists)
        WriteFile(file);
    TPrintedList list;
    list.Load();
    for (const QString &id : std::as_const(added))
        list.Add(id);

    QString error;
    // A false result does not mean that nothing was written. Save() leaves out the refused IDs,
    // writes the others and reports the refusal.
    QCOMPARE(list.Save(error), refused.isEmpty());
    // Never a "?" in place of the character: the mark is left out and the message names it.
    QCOMPARE(ReadFile(), written);
    for (const QString &id : std::as_const(refused)) {
        QVERIFY2(error.contains(id), qPrintable(error));
        // The refused ID leaves the list as well, which keeps memory and file in step; the
        // comparison with the reread list below relies on this.
        QVERIFY(!list.Contains(id));
    }
    // The first character is enough to look for, because the first refused ID of each row starts
    // with one that Windows-1252 lacks, Ł or Π.
    if (!refused.isEmpty())
        QVERIFY2(error.contains(QStringLiteral("Windows-1252")) && error.contains(refused.first().at(0)),
                 qPrintable(error));
    TPrintedList reread;
    reread.Load();
    QCOMPARE(reread.Entries(), list.Entries());

    // The refusal is told once: the next save writes the same file without a complaint.
    error.clear();
    QVERIFY2(list.Save(error), qPrintable(error));
    QCOMPARE(ReadFile(), written);
}

void TestPrintedMarks::failedWriteKeepsPreviousMarks_data()
{
    QTest::addColumn<TObstacle>("obstacle");

#ifndef Q_OS_WIN
    // A file size limit of the process is Linux's; Windows has none to stage a full disk with.
    QTest::newRow("disk full in the middle of the write") << TObstacle::DiskFull;
#endif
    QTest::newRow("printed.txt is a folder") << TObstacle::FileIsFolder;
    QTest::newRow("Data is a file") << TObstacle::DataIsFile;
}

// Covers saves that fail for outside reasons. The marks in memory must survive, the error must
// carry a real reason, and the same list must save once the obstacle is gone.
void TestPrintedMarks::failedWriteKeepsPreviousMarks()
{
    QFETCH(TObstacle, obstacle);
    const QByteArray previous("ALT-1\r\nALT-2\r\n");

    TPrintedList list;
    if (obstacle == TObstacle::DataIsFile) {
        // An empty file named Data leaves no room for the folder. There is no printed.txt to load
        // in this case, so the list starts out empty.
        QFile data(DataPath());
        QVERIFY(data.open(QIODevice::WriteOnly));
    } else {
        WriteFile(previous);
        list.Load();
    }
    if (obstacle == TObstacle::FileIsFolder) {
        // The folder is put in place after the load, so that only the save fails. A failed load
        // would lead to the other message, about a file that cannot be read.
        QVERIFY(QFile::remove(FilePath()));
        QVERIFY(QDir().mkpath(FilePath() + QStringLiteral("/inside")));
    }
    // Far more than the limit below, so the write breaks off after part of the new content.
    for (int i = 0; i < 3000; ++i)
        list.Add(QStringLiteral("NEU-%1").arg(i, 6, 10, QLatin1Char('0')));
    const QStringList entries = list.Entries();

    QString error;
    bool saved = false;
#ifndef Q_OS_WIN
    if (obstacle == TObstacle::DiskFull) {
        // 3000 entries of ten characters plus CR LF make about 36,000 bytes against a limit of
        // 4096. The limit lives only in this block, because the last save of the test writes the
        // same amount and must succeed.
        TFileSizeLimit limit(4096);
        QVERIFY(limit.bOk);
        saved = list.Save(error);
    } else {
        saved = list.Save(error);
    }
#else
    saved = list.Save(error);
#endif

    QVERIFY(!saved);
    const QString head = QStringLiteral("Die Druckkennzeichen konnten nicht in ") + ShownPath() +
                         QStringLiteral(" gespeichert werden: ");
    QVERIFY2(error.startsWith(head) && error.size() > head.size(), qPrintable(error));
    // Qt gives this text when a device has no error recorded. The message must therefore take its
    // reason from the object that actually failed.
    QVERIFY2(!error.endsWith(QStringLiteral("Unknown error")), qPrintable(error));
    QCOMPARE(list.Entries(), entries);
    if (obstacle == TObstacle::DiskFull) {
        // A write that breaks off must leave the old file complete, and the folder listing shows
        // that no half-written helper file stays beside it.
        QCOMPARE(ReadFile(), previous);
        QCOMPARE(QDir(DataPath()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries),
                 QStringList{QStringLiteral("printed.txt")});
    }

    // Once the obstacle is gone the marks kept in memory reach the file.
    if (obstacle == TObstacle::FileIsFolder)
        QVERIFY(QDir(FilePath()).removeRecursively());
    // Nothing in the test creates the Data folder after this, so the next save has to do it.
    if (obstacle == TObstacle::DataIsFile)
        QVERIFY(QFile::remove(DataPath()));
    QVERIFY2(list.Save(error), qPrintable(error));
    TPrintedList reread;
    reread.Load();
    QCOMPARE(reread.Entries(), entries);
}

void TestPrintedMarks::reset_data()
{
    QTest::addColumn<TResetSetup>("setup");
    QTest::addColumn<bool>("yes");
    QTest::addColumn<QStringList>("calls"); // %1 stands for the full path of printed.txt
    QTest::addColumn<bool>("existsAfter");

    const QString question = QStringLiteral("Frage: ") + cResetQuestion;
    QTest::newRow("yes deletes the file and asks for a restart")
        << TResetSetup::FileThere << true
        << QStringList{question, QStringLiteral("Info: Bitte starten Sie die Software neu.")} << false;
    QTest::newRow("no keeps the file") << TResetSetup::FileThere << false << QStringList{question} << true;
    // With no file there is nothing to delete, so neither the restart request nor an error may
    // follow the question.
    QTest::newRow("missing file ends without a message")
        << TResetSetup::NoFile << true << QStringList{question} << false;
    QTest::newRow("undeletable file names its path")
        << TResetSetup::FolderThere << true
        << QStringList{question, QStringLiteral("Fehler: Datei (%1) konnte nicht gelöscht werden.\r"
                                                "Bitte Berechtigungen prüfen!")}
        << true;
}

// Runs the reset with scripted answers and compares every dialog it opened, in order, as well as
// what is left on disk.
void TestPrintedMarks::reset()
{
    QFETCH(TResetSetup, setup);
    QFETCH(bool, yes);
    QFETCH(QStringList, calls);
    QFETCH(bool, existsAfter);

    if (setup == TResetSetup::FileThere)
        WriteFile("U1\r\n");
    // As root every file can be deleted; a folder with content cannot be deleted as a file.
    if (setup == TResetSetup::FolderThere)
        QVERIFY(QDir().mkpath(FilePath() + QStringLiteral("/inside")));
    // Shared ownership: the test keeps its own pointer so that it can read the recorded calls
    // after the reset.
    auto dialogs = std::make_shared<TScriptedDialogs>();
    // The answer has to be queued before the reset asks its question.
    dialogs->QueueYesNo(yes);
    SetOperatorDialogs(dialogs);

    ResetPrintedMarks();

    // The path is filled in here because the home folder is new for each row and not known when
    // the table is built. Unlike arg(), replace() leaves texts without %1 alone.
    for (QString &call : calls)
        call.replace(QStringLiteral("%1"), ShownPath());
    QCOMPARE(CallsOf(*dialogs), calls);
    QCOMPARE(QFileInfo::exists(FilePath()), existsAfter);
}

// In the first row U2 is refreshed and listed as u2, so "0010" becomes "0110". U1 is on the list
// too but was not asked for and stays 0. U2 is hidden by the search, so the grid need not hear of
// it.
void TestPrintedMarks::refreshChangesOnlyThatPersonAndKeepsFilter_data()
{
    QTest::addColumn<QStringList>("entries");
    QTest::addColumn<QString>("extUserID");
    QTest::addColumn<QString>("marks"); // U1..U4 afterwards; before: "0010"
    QTest::addColumn<bool>("gridTold"); // a visible row changed

    // U1 stands in some lists without being refreshed: it must keep its old mark.
    QTest::newRow("person hidden by the search gets the mark")
        << QStringList{u"u2"_s, u"U1"_s} << u"U2"_s << u"0110"_s << false;
    QTest::newRow("lower-case entry marks the visible person") << QStringList{u"u1"_s} << u"U1"_s << u"1010"_s << true;
    // U3 is found under u3 and is not on the list, so its mark is cleared.
    QTest::newRow("person off the list loses the mark") << QStringList{u"U1"_s} << u"u3"_s << u"0000"_s << true;
    QTest::newRow("unknown id changes nothing") << QStringList{u"U1"_s, u"U9"_s} << u"U9"_s << u"0010"_s << false;
}

void TestPrintedMarks::refreshChangesOnlyThatPersonAndKeepsFilter()
{
    QFETCH(QStringList, entries);
    QFETCH(QString, extUserID);
    QFETCH(QString, marks);
    QFETCH(bool, gridTold);

    TPrintedList list;
    for (const QString &entry : entries)
        list.Add(entry);
    TPersonTable table;
    FillTable(table);
    const QStringList visible = VisibleIDs(table);
    TRecordingObserver observer;
    // Attached after the table is filled, so that the appended rows and the filter do not count as
    // resets.
    table.SetObserver(&observer);

    RefreshPrintedMark(table, list, extUserID);

    QCOMPARE(Marks(table), marks);
    QVERIFY(table.IsFiltered());
    QCOMPARE(VisibleIDs(table), visible);
    // Suspended display updates: the grid hears of a change once, at the end, as a whole.
    QVERIFY(!table.UpdatesSuspended());
    QCOMPARE(observer.iRowChanges, 0);
    // Compares whether a reset came, not how many. A change to a hidden row, or no change at all,
    // must not make the grid reload.
    QCOMPARE(observer.iResets > 0, gridTold);
}

// Unlike the refresh of one person, this sets every row by the list: "0010" becomes "1100". U2
// gains its mark while hidden, and U3 loses the one it had because it is not listed.
void TestPrintedMarks::applyMarksReachesRowsHiddenByFilter()
{
    TPrintedList list;
    list.Add(QStringLiteral("u2"));
    list.Add(QStringLiteral("U1"));
    TPersonTable table;
    FillTable(table);
    const QStringList visible = VisibleIDs(table);

    ApplyPrintedMarks(table, list);

    QCOMPARE(Marks(table), QStringLiteral("1100"));
    QVERIFY(table.IsFiltered());
    QCOMPARE(VisibleIDs(table), visible);
    QVERIFY(!table.UpdatesSuspended());
}

// A main without a GUI is enough, since the dialogs are scripted. The moc include below is needed
// because the Q_OBJECT class is defined in a .cpp file.
QTEST_GUILESS_MAIN(TestPrintedMarks)
#include "tst_printed_marks.moc"
