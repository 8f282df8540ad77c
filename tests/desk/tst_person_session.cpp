/*
 * Runs the person session of a desk against a simulated or scripted SHIP server and, for the
 * database search, a SQLite file seeded with the same sixty persons. Tests that talk to a server
 * start it first, build a TDesk on its port, prepare table, filter or search text, call a session
 * operation and then compare table, view and recorders. Dialogs, progress and busy cursor are
 * recorded through global hooks that initTestCase installs, init empties before a test row and
 * cleanupTestCase removes. The search mode comes from CONFIG.INI, so a test writes its settings
 * before ReadSearchMode; init deletes the file again.
 */
#include "ShipTestData.h"
#include "TRecordedProgress.h"
#include "TScriptedDialogs.h"
#include "TScriptedShipServer.h"
#include "TSimThread.h"
#include "TSimUserGenerator.h"
#include "TSimUsers.h"

#include "db/TdtmDB.h"
#include "desk/IPersonView.h"
#include "desk/TPersonSession.h"
#include "desk/UShip.h"
#include "foundation/EBadgoraError.h"
#include "foundation/UBusyCursor.h"
#include "foundation/UOperatorDialogs.h"
#include "foundation/UProgress.h"
#include "foundation/USettings.h"
#include "persons/TPersonTable.h"
#include "persons/TPrintedList.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace {

using F = TPersonField;

// DeskUsers changes persons up to index 50 and the tests expect P000051, so this must not drop
// below 51.
constexpr int cUserCount = 60;
const QString cSharedRom = QStringLiteral("04D0D0D0D0D0D0");
const QString cLoading = QStringLiteral("SALTO Daten werden geladen ...");
// A failed refresh shows this text as it stands, a failed load puts "Fehler SALTO: " in front of
// it.
const QString cClosedEarly = QStringLiteral("Salto hat die Verbindung vor dem Ende der Antwort geschlossen.");

// Keeps the three key fields of a simulated person in step: a ROM code gives status 1 and exists
// 1, an empty one gives 0 and 0. Setting the code alone would leave a person with a medium that
// the status denies.
void SetKey(TSimUser &AUser, const QString &ARomCode)
{
    AUser.Text(TSimUser::cCurrentROMCode) = ARomCode;
    AUser.Integer(TSimUser::cCurrentKeyStatus) = ARomCode.isEmpty() ? 0 : 1;
    AUser.Integer(TSimUser::cCurrentKeyExists) = ARomCode.isEmpty() ? 0 : 1;
}

// The site's persons P000001..P000060. "Quandt" is a last name (P000003), a first name (P000041) and
// part of a free field (P000051); P000010 and P000050 hold media with the same ROM code; P000006 has none.
std::vector<TSimUser> DeskUsers()
{
    // The index is one less than the number in the ID: users[2] is P000003, users[40] is P000041.
    std::vector<TSimUser> users = TSimUserGenerator::Generate(cUserCount);
    users[2].Text(TSimUser::cLastName) = QStringLiteral("Quandt");
    SetKey(users[2], QStringLiteral("04AA0000000003"));
    users[40].Text(TSimUser::cFirstName) = QStringLiteral("Quandt");
    SetKey(users[40], QStringLiteral("04AA0000000041"));
    // The field holds more than the search word. "Quandt" as a whole value therefore misses
    // P000051, while the prefix "Quandt*" and the database search for contained text find it;
    // expected lists have two or three persons accordingly.
    users[50].Text(SimElementIndex("GPF2")) = QStringLiteral("Quandt-Stiftung");
    SetKey(users[9], cSharedRom);
    SetKey(users[49], cSharedRom);
    // Gives the ROM code map of a full load an entry under the empty key.
    SetKey(users[5], QString());
    return users;
}

// Turns the list into the checked form that the simulator and the seed file take. A rejected list
// ends the process, so the dereference below is reached with a value. QVERIFY cannot stand here
// because it returns without a value.
TSimUsers UsersOf(std::vector<TSimUser> AUsers)
{
    QString error;
    std::optional<TSimUsers> users = TSimUsers::FromList(std::move(AUsers), error);
    // FromList explains the refusal in error, which would otherwise be lost.
    if (!users)
        qFatal("users: %s", qPrintable(error));
    return *users;
}

// Starts a simulator with its own copy of the persons and reports its port through APort. The
// caller has to hold the returned pointer while a desk uses that port; the tests declare it before
// the desk, so the desk goes first when the test ends.
std::unique_ptr<TSimThread> StartSim(std::vector<TSimUser> AUsers, quint16 &APort, TSimFault AFault = TSimFault::None)
{
    TSimOptions options;
    options.Fault = AFault;
    auto sim = std::make_unique<TSimThread>(options, std::make_unique<TSaltoSimulator>(UsersOf(std::move(AUsers))));
    APort = sim->Launch();
    return sim;
}

// The grid and search box of the main window, recording what the session does to them.
class TTestView : public IPersonView {
public:
    // Set directly by the tests, which sends no signal to the session. A test that wants the
    // filter to follow calls ApplySearchFilter itself.
    QString cSearch;
    bool bSearchEnabled = true;
    QString cEmptyText;
    QString cLoadStamp;
    // -1 stands for no row; a load that leaves the table empty sets it.
    int iCurrentRow = -1;
    // Calls in the order they came, so that a test can check sequence as well as outcome.
    // SetEmptyText leaves no entry here, and neither do values that a test writes straight into
    // the fields.
    QStringList Log;

    QString SearchText() const override { return cSearch; }
    void SetSearchEnabled(bool AEnabled) override
    {
        bSearchEnabled = AEnabled;
        Log << (AEnabled ? QStringLiteral("search on") : QStringLiteral("search off"));
    }
    void SetEmptyText(const QString &AText) override { cEmptyText = AText; }
    void SetLoadStamp(const QString &AText) override
    {
        cLoadStamp = AText;
        Log << QStringLiteral("stamp");
    }
    int CurrentRow() const override { return iCurrentRow; }
    void SetCurrentRow(int ARow) override
    {
        iCurrentRow = ARow;
        Log << QStringLiteral("row %1").arg(ARow);
    }
    void Redraw() override { Log << QStringLiteral("redraw"); }
};

// Counts what the grid's model would be told; a row change while updates are suspended is no call.
class TCountingObserver : public IPersonTableObserver {
public:
    // Stays 0 over a load if the session suspends updates while it walks the rows to mark them.
    int iRowChanges = 0;
    int iResets = 0;
    void TableAboutToReset() override {}
    void TableReset() override { ++iResets; }
    void RowsAboutToBeAppended(int, int) override {}
    void RowsAppended() override {}
    void RowChanged(int) override { ++iRowChanges; }
};

// One desk: the person table, printed list and view of a main window around a session on a real SHIP client.
struct TDesk {
    // The session is given the table, list and view declared before it. Members are destroyed in
    // reverse order, so Session has to stay last to go before the objects it works on.
    TPersonTable Table;
    TPrintedList Printed;
    TTestView View;
    std::shared_ptr<TShip> Ship;
    std::unique_ptr<TPersonSession> Session;

    // The host can be replaced by an empty string to test missing settings. Tests that need no
    // server pass port 1.
    explicit TDesk(quint16 APort, const QString &AHost = QStringLiteral("127.0.0.1")) : Ship(std::make_shared<TShip>())
    {
        Ship->SetcHost(AHost);
        Ship->SetcPort(QString::number(APort));
        Session = std::make_unique<TPersonSession>(Table, Printed, View, Ship);
        // A fixed clock makes the stamp of a successful load exactly "Datenbestand von 14:05:09
        // Uhr". Tests of failed loads start from a stamp of 09:00:00, so a stamp that was wrongly
        // renewed shows at once.
        Session->SetClock([] { return QTime(14, 5, 9); });
    }
};

// Fields other than ID and names keep the defaults of TPersonRecord.
TPersonRecord Person(const QString &AExtUserID, const QString &AVorname, const QString &ANachname)
{
    TPersonRecord r;
    r.cExtUserID = AExtUserID;
    r.cVorname = AVorname;
    r.cNachname = ANachname;
    return r;
}

// A person as the table holds it before a refresh: a medium "ALT" in a faulty state.
TPersonRecord StalePerson(const QString &AExtUserID)
{
    // Code and status both differ from what the simulator holds for P000003, so an update is
    // visible in either: "P000003 ALT 4" becomes "P000003 04AA0000000003 1".
    TPersonRecord r = Person(AExtUserID, QStringLiteral("Alt"), QStringLiteral("Bestand"));
    r.cRomCode = QStringLiteral("ALT");
    r.iCurrentKeyStatus = 4;
    return r;
}

// Walks the rows that the filter lets through, in display order. Comparing the result checks
// filter and order together.
QStringList VisibleIDs(const TPersonTable &ATable)
{
    QStringList ids;
    for (int row = 0; row < ATable.RowCount(); ++row)
        ids << ATable.Text(row, F::cExtUserID);
    return ids;
}

// Takes hidden rows in as well and sorts the IDs, so that a comparison does not depend on the
// order in which a database search delivers persons.
QStringList AllIDsSorted(const TPersonTable &ATable)
{
    QStringList ids;
    for (int i = 0; i < ATable.TotalRowCount(); ++i)
        ids << ATable.TextAt(i, F::cExtUserID);
    ids.sort();
    return ids;
}

// Describes the medium of each row as "ID ROM-code status", for example "P000010 ALT 4". It reads
// by table index and not by visible row, so a filter cannot hide an unwanted change.
QStringList Keys(const TPersonTable &ATable)
{
    QStringList keys;
    for (int i = 0; i < ATable.TotalRowCount(); ++i) {
        // TextAt and RecordAt count through the whole table, Text and Record through the visible
        // rows. The two numbers differ as soon as a filter hides something.
        const TPersonRecord r = ATable.RecordAt(i);
        keys << QStringLiteral("%1 %2 %3").arg(r.cExtUserID, r.cRomCode).arg(r.iCurrentKeyStatus);
    }
    return keys;
}

// Successful and failed loads are compared with this same list: the closing entry has to appear
// even when the load ends in an error or an exception.
QStringList LoadProgress()
{
    return {QStringLiteral("Show SALTO Daten werden geladen ... 2"),
            QStringLiteral("Update SALTO Daten werden geladen ... 1"), QStringLiteral("Close")};
}

} // namespace

// Qt Test runs the private slots by name: a slot ending in _data supplies the rows for the test of
// the same name, and init runs before each of those rows. The members outlive the single test, so
// whatever a test changes in them or in CONFIG.INI has to be undone in init.
class TestPersonSession : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanupTestCase();

    void checkShipConnection_data();
    void checkShipConnection();
    void loadFillsTableRomCodesAndMarks();
    void loadOfARealServerAnswer();
    void failedLoadKeepsStamp_data();
    void failedLoadKeepsStamp();
    void applySearchFilter_data();
    void applySearchFilter();

    void readSearchMode_data();
    void readSearchMode();
    void searchModeBeforeAnySearch();
    void searchModeLoadsFoundPersons();
    void searchModeShortText_data();
    void searchModeShortText();
    void searchModeDatabaseErrorStillRunsFinalStep();
    void searchModeSearchThatCannotRunSaysWhy_data();
    void searchModeSearchThatCannotRunSaysWhy();

    void refreshKeepsFilterAndRow();
    void refreshLookup_data();
    void refreshLookup();
    void refreshFailure_data();
    void refreshFailure();
    void refreshOfAnUnreadableAnswerSaysWhy();
    void refreshInSearchModeLeavesNoFilter();

private:
    void UseSearchDatabase(const QString &APath);
    // The search mode as CONFIG.INI says, "Quandt" in the search box and the stamp of a load at 09:00:00.
    static void SearchQuandtAfterEarlierLoad(TDesk &ADesk);

    // Both directories last for the whole run and are deleted together with the test object.
    QTemporaryDir FHome;
    QTemporaryDir FTemp;
    QString FSaltoDb;
    // The same recorder objects are handed to the global setters and kept here, so the tests can
    // read what the session reported.
    std::shared_ptr<TScriptedDialogs> FDialogs;
    std::shared_ptr<TRecordedProgress> FProgress;
    // True for switched on, false for switched off. {true, false} after a load means one balanced
    // pair; a lone true would be a cursor left busy.
    QList<bool> FCursor;
    std::unique_ptr<TdtmDB> FDtmDB;
};

void TestPersonSession::initTestCase()
{
    // A failure in this function makes Qt Test skip the tests, which could not work without their
    // directories.
    QVERIFY(FHome.isValid() && FTemp.isValid());
    // The environment is set before the database module is created and before the seed program
    // starts, which inherits it.
    qputenv("BADGORA_HOME", FHome.path().toLocal8Bit());
    qputenv("TEMP", FTemp.path().toLocal8Bit());
    FDialogs = std::make_shared<TScriptedDialogs>();
    SetOperatorDialogs(FDialogs);
    FProgress = std::make_shared<TRecordedProgress>();
    SetProgress(FProgress);
    // The hook captures this object, so cleanupTestCase has to take it out again before the object
    // is gone.
    SetBusyCursorHook([this](bool AOn) { FCursor << AOn; });

    // The SALTO database of the same persons that the simulator serves.
    const QString usersFile = FTemp.filePath(QStringLiteral("users.json"));
    QString error;
    // Written from the same DeskUsers list as the simulator's persons. Two differing lists would
    // make a search find persons that SHIP does not hold in that form.
    QVERIFY2(UsersOf(DeskUsers()).WriteFile(usersFile, error), qPrintable(error));
    FSaltoDb = FTemp.filePath(QStringLiteral("salto.db"));
    QProcess seed;
    // With both output channels merged, the failure message below also contains what the seed
    // program wrote to its error output.
    seed.setProcessChannelMode(QProcess::MergedChannels);
    // BADGORA_BIN has to name the directory with the built programs; when it is unset, the path
    // shrinks to "/salto-db-seed" and the start fails.
    seed.start(qEnvironmentVariable("BADGORA_BIN") + QStringLiteral("/salto-db-seed"),
               {QStringLiteral("--sqlite"), FSaltoDb, QStringLiteral("--users-file"), usersFile});
    // False after a minute without an end, and also when the program could not be started.
    QVERIFY(seed.waitForFinished(60000));
    // The exit code means something only after a normal exit, hence the check of the status before
    // it.
    QVERIFY2(seed.exitStatus() == QProcess::NormalExit && seed.exitCode() == 0, seed.readAll().constData());
    FDtmDB = std::make_unique<TdtmDB>();
}

// Without this the settings of one row would reach the next: in readSearchMode the row "absent"
// needs a CONFIG.INI without the value that the row before it wrote. A file that is not there is
// no error.
void TestPersonSession::init()
{
    QFile::remove(ConfigIniPath());
    FDialogs->Clear();
    FProgress->Clear();
    FCursor.clear();
}

// The database module goes first, while the recorders are still installed; then the hooks are
// emptied.
void TestPersonSession::cleanupTestCase()
{
    FDtmDB.reset();
    SetBusyCursorHook({});
    SetProgress({});
    SetOperatorDialogs({});
}

// Writes the switch for the SALTO database, its provider and path, and the separate switch for
// searching in it. This changes CONFIG.INI alone: a session takes the search mode over when
// ReadSearchMode is called afterwards.
void TestPersonSession::UseSearchDatabase(const QString &APath)
{
    WriteConfigIni(QStringLiteral("DB"), QStringLiteral("UsingSaltoDB"), QStringLiteral("1"));
    WriteConfigIni(QStringLiteral("DB"), QStringLiteral("PROVIDER"), QStringLiteral("SQLite"));
    WriteConfigIni(QStringLiteral("DB"), QStringLiteral("DATABASE"), APath);
    WriteConfigIni(QStringLiteral("DB"), QStringLiteral("UsingSaltoDBForSearch"), QStringLiteral("1"));
}

// Needs a finished CONFIG.INI, because the mode is read here at once. The stamp goes into the
// field past SetLoadStamp and so leaves no entry in the log.
void TestPersonSession::SearchQuandtAfterEarlierLoad(TDesk &ADesk)
{
    ADesk.Session->ReadSearchMode();
    ADesk.View.cSearch = QStringLiteral("Quandt");
    ADesk.View.cLoadStamp = QStringLiteral("Datenbestand von 09:00:00 Uhr");
}

void TestPersonSession::checkShipConnection_data()
{
    QTest::addColumn<QString>("server");
    // Empty means that the check has to succeed; otherwise this is the complete text of the error
    // dialog, compared character by character including the "\r" and the blanks.
    QTest::addColumn<QString>("message");
    QTest::newRow("server answers") << QStringLiteral("answers") << QString();
    QTest::newRow("server closes early")
        << QStringLiteral("closes early")
        << QStringLiteral("Fehler: Salto hat die Verbindung vor dem Ende der Antwort geschlossen.\r"
                          "Bitte SHIP-Einstellungen prüfen!");
    QTest::newRow("nobody listens") << QStringLiteral("nobody")
                                    << QStringLiteral("Fehler: Es konnte keine Verbindung zu Salto aufgebaut werden.\r"
                                                      "Bitte SHIP-Einstellungen prüfen!");
    QTest::newRow("no host set") << QStringLiteral("no host")
                                 << QStringLiteral("Fehler:  Prüfen Sie die SHIP Server Einstellungen.\r"
                                                   "Bitte SHIP-Einstellungen prüfen!");
}

// Checks that the return value, bShipOk and the dialog agree. The flag starts with the wrong
// value, so a session that forgot to set it would fail.
void TestPersonSession::checkShipConnection()
{
    QFETCH(QString, server);
    QFETCH(QString, message);
    quint16 port = 0;
    std::unique_ptr<TSimThread> sim;
    if (server == QStringLiteral("answers") || server == QStringLiteral("no host")) {
        // The row without a host gets a working server too, which leaves the empty host as the
        // cause of its failure.
        sim = StartSim(DeskUsers(), port);
    } else if (server == QStringLiteral("closes early")) {
        sim = StartSim(DeskUsers(), port, TSimFault::CloseEarly);
    } else {
        // Listening briefly yields a port number that was free. The server closes at the end of
        // this block, so nobody answers there when the desk connects.
        QTcpServer closed;
        QVERIFY(closed.listen(QHostAddress::LocalHost));
        port = closed.serverPort();
    }
    TDesk desk(port, server == QStringLiteral("no host") ? QString() : QStringLiteral("127.0.0.1"));
    desk.Session->bShipOk = message.isEmpty() ? false : true; // the opposite of the expected result

    QCOMPARE(desk.Session->CheckShipConnection(), message.isEmpty());
    QCOMPARE(desk.Session->bShipOk, message.isEmpty());
    // A successful check must not raise an error dialog, hence the empty list in that case.
    QCOMPARE(FDialogs->Texts(TScriptedDialogs::TKind::Error), message.isEmpty() ? QStringList() : QStringList{message});
}

// Follows one complete load over old contents: the rows and ROM codes are replaced, the operator's
// filter is applied to the new rows, printed persons are marked, and the view is locked and
// released in a fixed order.
void TestPersonSession::loadFillsTableRomCodesAndMarks()
{
    quint16 port = 0;
    const auto sim = StartSim(DeskUsers(), port);
    TDesk desk(port);
    // What an earlier load left, with the operator's search filter in force.
    desk.Table.AppendRecord(Person(QStringLiteral("ALT1"), QStringLiteral("Kurt"), QStringLiteral("Quandt")));
    desk.Table.AppendRecord(Person(QStringLiteral("ALT2"), QStringLiteral("Eva"), QStringLiteral("Weber")));
    // Shows whether the load builds the map anew or merges into it; this key must be gone
    // afterwards.
    desk.Session->oRomCodes.insert(QStringLiteral("STALE"), QStringLiteral("ALT1"));
    desk.View.cSearch = QStringLiteral("Quandt");
    desk.Session->ApplySearchFilter(desk.View.cSearch);
    QCOMPARE(VisibleIDs(desk.Table), QStringList{QStringLiteral("ALT1")});
    // P000031 is hidden by the filter and marked in lower case.
    desk.Printed.Add(QStringLiteral("p000031"));
    desk.Printed.Add(QStringLiteral("P000003"));
    TCountingObserver observer;
    // Attached after the preparation, so the counters see the load alone. It is detached again
    // further down because it is destroyed before the desk.
    desk.Table.SetObserver(&observer);
    desk.View.Log.clear();

    desk.Session->LoadPersons();

    // Counts dialogs of every kind, not just errors.
    QCOMPARE(FDialogs->Calls().size(), 0);
    QCOMPARE(desk.Table.TotalRowCount(), cUserCount);
    // The filter outlives the load. P000051 is missing here since its free field reads
    // "Quandt-Stiftung" and the text has no final star.
    QCOMPARE(VisibleIDs(desk.Table), (QStringList{QStringLiteral("P000003"), QStringLiteral("P000041")}));
    QCOMPARE(desk.Table.Record(0).cNachname, QStringLiteral("Quandt"));

    // The later of two persons with the same medium wins; persons without a medium share the empty key.
    QHash<QString, QString> expected;
    for (const TSimUser &user : DeskUsers())
        expected.insert(user.Text(TSimUser::cCurrentROMCode), user.ExtUserID());
    // QHash::insert replaces the value of an existing key, so the loop above follows the same rule
    // as the session: P000010 is entered first and P000050 overwrites it.
    QCOMPARE(desk.Session->oRomCodes, expected);
    QCOMPARE(desk.Session->oRomCodes.value(cSharedRom), QStringLiteral("P000050"));
    QVERIFY(desk.Session->oRomCodes.contains(QString()));
    QVERIFY(!desk.Session->oRomCodes.contains(QStringLiteral("STALE")));

    // Goes by table index in order to reach P000031, which the filter hides. Its mark was entered
    // as "p000031", so the comparison with the printed list has to ignore letter case.
    for (int i = 0; i < desk.Table.TotalRowCount(); ++i) {
        const TPersonRecord r = desk.Table.RecordAt(i);
        QCOMPARE(r.bGedruckt, r.cExtUserID == QStringLiteral("P000003") || r.cExtUserID == QStringLiteral("P000031"));
    }
    // The walk ran with display updates suspended: the grid heard of resets only, never of single rows.
    QCOMPARE(observer.iRowChanges, 0);
    desk.Table.SetObserver(nullptr);

    QCOMPARE(desk.View.cLoadStamp, QStringLiteral("Datenbestand von 14:05:09 Uhr"));
    QCOMPARE(FProgress->Calls(), LoadProgress());
    // The whole log is compared: the search box is locked before anything else and released after
    // the stamp, then the cursor goes to the first row and the grid is redrawn once.
    QCOMPARE(desk.View.Log,
             (QStringList{QStringLiteral("search off"), QStringLiteral("stamp"), QStringLiteral("search on"),
                          QStringLiteral("row 0"), QStringLiteral("redraw")}));
    QCOMPARE(FCursor, (QList<bool>{true, false}));

    // Clearing the search shows every person with the mark that the load gave it.
    desk.View.cSearch.clear();
    desk.Session->ApplySearchFilter(desk.View.cSearch);
    QCOMPARE(desk.Table.RowCount(), cUserCount);
    // FindExtUserID gives a table index while Record wants a visible row, so VisibleRowOf has to
    // translate between them.
    QVERIFY(desk.Table.Record(desk.Table.VisibleRowOf(desk.Table.FindExtUserID(QStringLiteral("P000031")))).bGedruckt);
}

// Uses a recorded answer in place of the simulator, so the encoding and the missing end date are
// those of the file and not of this project's own generator.
void TestPersonSession::loadOfARealServerAnswer()
{
    // A real server's UTF-8 answer: the names arrive as written, and a person without expiry has no end date
    // for the grid or a card template to show.
    TScriptedShipServer server;
    QVERIFY(server.Start());
    server.QueueReply(RealAnswer(QStringLiteral("real_user_list.xml")));
    TDesk desk(server.Port());
    // In lower case, while the answer has the ID in capitals; the mark must still be found.
    desk.Printed.Add(QStringLiteral("0b1c2d3e4f5061728394a5b6c7d8e9f0"));

    desk.Session->LoadPersons();

    QCOMPARE(FDialogs->Calls().size(), 0);
    QCOMPARE(desk.Table.TotalRowCount(), 3);
    // No filter is set in this test, so the table index can serve as visible row in the calls of
    // Text, Value and Boolean below.
    const int juergen = desk.Table.FindExtUserID(QStringLiteral("8A3F0C2B9D4E4F1A8B7C6D5E4F3A2B1C"));
    const int lukasz = desk.Table.FindExtUserID(QStringLiteral("0B1C2D3E4F5061728394A5B6C7D8E9F0"));
    QVERIFY(juergen >= 0 && lukasz >= 0);
    QCOMPARE(desk.Table.Text(juergen, F::cVorname), QStringLiteral("Jürgen"));
    QCOMPARE(desk.Table.Text(lukasz, F::cVorname), QStringLiteral("Łukasz"));
    // An invalid QVariant is how the table reports that there is no date. A date of any kind would
    // appear in the grid as an expiry.
    QCOMPARE(desk.Table.Value(juergen, F::dZutrittBis), QVariant());
    QCOMPARE(desk.Table.Value(lukasz, F::dZutrittBis), QVariant(QDate(2027, 6, 30)));
    QVERIFY(desk.Table.Boolean(lukasz, F::bGedruckt));
    QVERIFY(!desk.Table.Boolean(juergen, F::bGedruckt));
}

void TestPersonSession::failedLoadKeepsStamp_data()
{
    QTest::addColumn<bool>("closesEarly");
    // Rows that remain in the table after the failed load.
    QTest::addColumn<int>("rowsLeft");
    QTest::addColumn<QString>("message");
    // The client empties the table before its first request.
    QTest::newRow("server closes early") << true << 0 << QStringLiteral("Fehler SALTO: ") + cClosedEarly;
    // An answer that cannot be read says why; the rows before the user stay.
    QTest::newRow("user that cannot be read")
        << false << 3
        << QStringLiteral("Fehler SALTO: Die Benutzerdaten von Salto konnten nicht gelesen werden: '' ist kein "
                          "gültiges Datum für UserExpiration.");
}

// A load that fails part of the way must not look complete: stamp and ROM code map stay as they
// were, yet progress, search box, cursor and grid are brought back as after a success.
void TestPersonSession::failedLoadKeepsStamp()
{
    QFETCH(bool, closesEarly);
    QFETCH(int, rowsLeft);
    QFETCH(QString, message);
    std::vector<TSimUser> users = DeskUsers();
    // Spoils P000004. The three persons in front of it have been read by then, which gives the
    // expected three rows.
    if (!closesEarly)
        users[3].Text(TSimUser::cUserExpiration).clear();
    quint16 port = 0;
    const auto sim = StartSim(users, port, closesEarly ? TSimFault::CloseEarly : TSimFault::None);
    TDesk desk(port);
    desk.View.cLoadStamp = QStringLiteral("Datenbestand von 09:00:00 Uhr");
    desk.Session->oRomCodes.insert(QStringLiteral("04OLD"), QStringLiteral("ALT1"));

    desk.Session->LoadPersons();

    QCOMPARE(FDialogs->Texts(TScriptedDialogs::TKind::Error), QStringList{message});
    QCOMPARE(desk.View.cLoadStamp, QStringLiteral("Datenbestand von 09:00:00 Uhr"));
    QCOMPARE(desk.Table.TotalRowCount(), rowsLeft);
    // One entry means that the map was neither emptied nor filled from the three rows that did
    // arrive.
    QCOMPARE(desk.Session->oRomCodes.size(), 1);
    QCOMPARE(FProgress->Calls(), LoadProgress());
    QVERIFY(!FProgress->IsOpen());
    QVERIFY(desk.View.bSearchEnabled);
    QCOMPARE(FCursor, (QList<bool>{true, false}));
    // The last two steps run after a failure too: the cursor goes to row 0 if rows are left and to
    // -1 in an empty table, followed by the redraw.
    QCOMPARE(desk.View.Log.mid(desk.View.Log.size() - 2),
             (QStringList{QStringLiteral("row %1").arg(rowsLeft ? 0 : -1), QStringLiteral("redraw")}));
}

void TestPersonSession::applySearchFilter_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("searchMode");
    QTest::addColumn<QStringList>("shown");
    const QStringList all = {QStringLiteral("1001"), QStringLiteral("1002"), QStringLiteral("1003"),
                             QStringLiteral("1004"), QStringLiteral("1005"), QStringLiteral("1006")};
    // Builds the expected list in table order; the comparison with VisibleIDs depends on that
    // order.
    auto ids = [](std::initializer_list<const char16_t *> AIDs) {
        QStringList list;
        for (const char16_t *id : AIDs)
            list << QString::fromUtf16(id);
        return list;
    };
    QTest::newRow("equal value in other letter case") << QStringLiteral("MÜLLER") << false << ids({u"1001"});
    // "Müll" begins both "Müller" and "Müllerin", so a comparison by prefix would show two rows
    // here instead of none.
    QTest::newRow("without star the whole value must match") << QStringLiteral("Müll") << false << QStringList();
    QTest::newRow("final star asks for a prefix") << QStringLiteral("müll*") << false << ids({u"1001", u"1002"});
    QTest::newRow("blanks only remove the filter") << QStringLiteral("   ") << false << all;
    QTest::newRow("empty text removes the filter") << QString() << false << all;
    QTest::newRow("blanks around the text are ignored") << QStringLiteral("  weber  ") << false << ids({u"1004"});
    QTest::newRow("single quote is an ordinary character") << QStringLiteral("o'neill") << false << ids({u"1003"});
    // As a wildcard this star would have no row to prove itself on but 1006; the next row
    // separates the cases more sharply.
    QTest::newRow("star inside the text is an ordinary character")
        << QStringLiteral("tor*7") << false << ids({u"1006"});
    // The final star is taken off and "Tor*" remains as the prefix. "Tor*7" begins with it,
    // "Torwache" (1005) does not.
    QTest::newRow("star before the final star is an ordinary character")
        << QStringLiteral("Tor**") << false << ids({u"1006"});
    QTest::newRow("prefix over free fields") << QStringLiteral("tor*") << false << ids({u"1005", u"1006"});
    // Taking off the star leaves an empty prefix, with which every value begins.
    QTest::newRow("a lone star shows everybody") << QStringLiteral("*") << false << all;
    QTest::newRow("field cVorname") << QStringLiteral("käthe") << false << ids({u"1002"});
    QTest::newRow("field cNachname") << QStringLiteral("groß") << false << ids({u"1006"});
    QTest::newRow("field cExtUserID") << QStringLiteral("1005") << false << ids({u"1005"});
    QTest::newRow("field cGPF1") << QStringLiteral("einkauf") << false << ids({u"1001"});
    QTest::newRow("field cGPF2") << QStringLiteral("kst 4711") << false << ids({u"1002"});
    QTest::newRow("field cGPF3") << QStringLiteral("werk süd") << false << ids({u"1003"});
    QTest::newRow("field cGPF4") << QStringLiteral("pforte") << false << ids({u"1004"});
    QTest::newRow("field cGPF5") << QStringLiteral("torwache") << false << ids({u"1005"});
    // The test gives every row the title "Dr." and the ROM code "04AB". If either field took part
    // in the comparison, this row or the next would show all six persons.
    QTest::newRow("title is not compared") << QStringLiteral("dr.") << false << QStringList();
    QTest::newRow("rom code is not compared") << QStringLiteral("04ab") << false << QStringList();
    // The database search chose the rows: the earlier filter ("Weber") stays as it was.
    QTest::newRow("search mode does nothing") << QStringLiteral("Müller") << true << ids({u"1004"});
}

void TestPersonSession::applySearchFilter()
{
    QFETCH(QString, text);
    QFETCH(bool, searchMode);
    QFETCH(QStringList, shown);
    // The filter works on the rows already in the table, so no server is started.
    TDesk desk(1);
    // Adds a person with one free field filled, so that a hit can be traced to that field. Values
    // of AField other than cGPF1 to cGPF4 end up in cGPF5.
    auto add = [&desk](const char16_t *AID, const char16_t *AVorname, const char16_t *ANachname, F AField,
                       const char16_t *AValue) {
        TPersonRecord r = Person(QString::fromUtf16(AID), QString::fromUtf16(AVorname), QString::fromUtf16(ANachname));
        r.cTitel = QStringLiteral("Dr.");
        r.cRomCode = QStringLiteral("04AB");
        const QString value = QString::fromUtf16(AValue);
        switch (AField) {
        case F::cGPF1: r.cGPF1 = value; break;
        case F::cGPF2: r.cGPF2 = value; break;
        case F::cGPF3: r.cGPF3 = value; break;
        case F::cGPF4: r.cGPF4 = value; break;
        default: r.cGPF5 = value; break;
        }
        desk.Table.AppendRecord(r);
    };
    add(u"1001", u"Jürgen", u"Müller", F::cGPF1, u"Einkauf");
    add(u"1002", u"Käthe", u"Müllerin", F::cGPF2, u"KST 4711");
    add(u"1003", u"Sean", u"O'Neill", F::cGPF3, u"Werk Süd");
    add(u"1004", u"Anna", u"Weber", F::cGPF4, u"Pforte");
    add(u"1005", u"Björn", u"Schmidt", F::cGPF5, u"Torwache");
    add(u"1006", u"Zoë", u"Groß", F::cGPF5, u"Tor*7");
    // Has to come before the search mode is switched on, since the call has no effect in that
    // mode. It leaves 1004 visible, which is what the last data row expects to find unchanged.
    desk.Session->ApplySearchFilter(QStringLiteral("Weber"));
    desk.Session->bUseDBForSearch = searchMode;

    desk.Session->ApplySearchFilter(text);

    QVERIFY(desk.Table.IsOpen());
    QCOMPARE(VisibleIDs(desk.Table), shown);
}

void TestPersonSession::readSearchMode_data()
{
    QTest::addColumn<QString>("value");
    QTest::addColumn<bool>("searchMode");
    QTest::newRow("1") << QStringLiteral("1") << true;
    QTest::newRow("True") << QStringLiteral("True") << true;
    QTest::newRow("0") << QStringLiteral("0") << false;
    QTest::newRow("not a boolean counts as false") << QStringLiteral("ja") << false;
    // A null string tells the test to write no entry at all, which differs from an entry with an
    // empty value.
    QTest::newRow("absent counts as false") << QString() << false;
}

void TestPersonSession::readSearchMode()
{
    QFETCH(QString, value);
    QFETCH(bool, searchMode);
    if (!value.isNull())
        WriteConfigIni(QStringLiteral("DB"), QStringLiteral("UsingSaltoDBForSearch"), value);
    TDesk desk(1);
    // Starts from the opposite value, so the test fails if ReadSearchMode leaves the flag alone,
    // for instance when the entry is absent.
    desk.Session->bUseDBForSearch = !searchMode;
    desk.Session->ReadSearchMode();
    QCOMPARE(desk.Session->bUseDBForSearch, searchMode);
}

// With an empty search box the load counts as successful: a new stamp, no dialog and an open table
// without rows, in which the grid shows the hint about the minimum length.
void TestPersonSession::searchModeBeforeAnySearch()
{
    UseSearchDatabase(FSaltoDb);
    quint16 port = 0;
    const auto sim = StartSim(DeskUsers(), port);
    TDesk desk(port);
    desk.Session->ReadSearchMode();

    desk.Session->LoadPersons();

    QCOMPARE(desk.View.cEmptyText, QStringLiteral("<keine Daten> Bitte Suche verwenden (min. 3 Zeichen)!"));
    QCOMPARE(desk.Table.TotalRowCount(), 0);
    QVERIFY(desk.Table.IsOpen());
    QCOMPARE(FDialogs->Calls().size(), 0);
    QCOMPARE(desk.View.cLoadStamp, QStringLiteral("Datenbestand von 14:05:09 Uhr"));
}

// The load takes its persons from the database search and still does the rest of its work: printed
// marks, ROM code map and progress are checked as for a full load.
void TestPersonSession::searchModeLoadsFoundPersons()
{
    UseSearchDatabase(FSaltoDb);
    quint16 port = 0;
    const auto sim = StartSim(DeskUsers(), port);
    TDesk desk(port);
    desk.Session->ReadSearchMode();
    desk.Printed.Add(QStringLiteral("p000041"));
    // A filter from before the operator switched to the search mode must not hide what the search finds.
    desk.Table.SetFilter({F::cNachname}, QStringLiteral("Quandt"), false);
    desk.View.cSearch = QStringLiteral("Quandt");

    desk.Session->LoadPersons();

    QCOMPARE(FDialogs->Calls().size(), 0);
    // Name, first name or free field containing the text; no filter narrows the result further.
    const QStringList found = {QStringLiteral("P000003"), QStringLiteral("P000041"), QStringLiteral("P000051")};
    QCOMPARE(AllIDsSorted(desk.Table), found);
    // Total and visible count are both three, so the old filter on the last name is gone. It would
    // have hidden P000041 and P000051, which match by first name and free field.
    QCOMPARE(desk.Table.RowCount(), 3);
    const int quandt = desk.Table.FindExtUserID(QStringLiteral("P000003"));
    QCOMPARE(desk.Table.RecordAt(quandt).cNachname, QStringLiteral("Quandt"));
    QCOMPARE(desk.Table.RecordAt(quandt).cRomCode, QStringLiteral("04AA0000000003"));
    QVERIFY(desk.Table.RecordAt(desk.Table.FindExtUserID(QStringLiteral("P000041"))).bGedruckt);
    QVERIFY(!desk.Table.RecordAt(quandt).bGedruckt);
    QCOMPARE(desk.Session->oRomCodes.value(QStringLiteral("04AA0000000041")), QStringLiteral("P000041"));
    // One entry for each person found; the other persons of the site are not in the map in this
    // mode.
    QCOMPARE(desk.Session->oRomCodes.size(), 3);
    QCOMPARE(FProgress->Calls(), LoadProgress());
}

void TestPersonSession::searchModeShortText_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("rows");
    // The table keeps what the search before ("Quandt") found.
    QTest::newRow("two characters keep the table")
        << QStringLiteral("Qu")
        << QStringList{QStringLiteral("P000003"), QStringLiteral("P000041"), QStringLiteral("P000051")};
    // Counted as typed: the blank makes three characters and is part of what the database looks for.
    QTest::newRow("blank counts as typed") << QStringLiteral(" Qu") << QStringList{QStringLiteral("P000041")};
}

void TestPersonSession::searchModeShortText()
{
    QFETCH(QString, text);
    QFETCH(QStringList, rows);
    UseSearchDatabase(FSaltoDb);
    quint16 port = 0;
    const auto sim = StartSim(DeskUsers(), port);
    TDesk desk(port);
    desk.Session->ReadSearchMode();
    // The first search fills the table, so the second load shows whether it kept those rows or
    // replaced them.
    desk.View.cSearch = QStringLiteral("Quandt");
    desk.Session->LoadPersons();
    QCOMPARE(desk.Table.TotalRowCount(), 3);

    desk.View.cSearch = text;
    desk.Session->LoadPersons();

    QCOMPARE(FDialogs->Calls().size(), 0);
    QCOMPARE(AllIDsSorted(desk.Table), rows);
}

// The exception leaves LoadPersons, unlike a database that cannot be reached, which ends in a
// dialog. The closing steps have to run on that way out as well, or the desk would stay locked
// with a busy cursor.
void TestPersonSession::searchModeDatabaseErrorStillRunsFinalStep()
{
    // A database without SALTO's tables: the search statement fails.
    const QString empty = FTemp.filePath(QStringLiteral("leer.db"));
    {
        // Opening for writing creates a file of zero length, which SQLite accepts as a database
        // without tables. Connecting therefore works and the failure comes from the statement. The
        // block closes the file before it is used.
        QFile file(empty);
        QVERIFY(file.open(QIODevice::WriteOnly));
    }
    UseSearchDatabase(empty);
    quint16 port = 0;
    const auto sim = StartSim(DeskUsers(), port);
    TDesk desk(port);
    SearchQuandtAfterEarlierLoad(desk);

    QVERIFY_THROWS_EXCEPTION(EBadgoraError, desk.Session->LoadPersons());

    QCOMPARE(FProgress->Calls(), LoadProgress());
    QVERIFY(!FProgress->IsOpen());
    QVERIFY(desk.View.bSearchEnabled);
    QCOMPARE(FCursor, (QList<bool>{true, false}));
    QCOMPARE(desk.View.cLoadStamp, QStringLiteral("Datenbestand von 09:00:00 Uhr"));
    // The redraw is the last step of the load even while the exception is passing through.
    QCOMPARE(desk.View.Log.last(), QStringLiteral("redraw"));
}

void TestPersonSession::searchModeSearchThatCannotRunSaysWhy_data()
{
    QTest::addColumn<QString>("database"); // empty: the SALTO database is not switched on
    QTest::addColumn<QString>("message");
    QTest::newRow("database not switched on")
        << QString()
        << QStringLiteral("Fehler SALTO: Die Suche über die SALTO-Datenbank ([DB] UsingSaltoDBForSearch) ist "
                          "eingeschaltet, die SALTO-Datenbank selbst ([DB] UsingSaltoDB) aber nicht.");
    // The %1 in this message is filled in by the test, because the temporary directory is not
    // known until the run.
    QTest::newRow("database file missing")
        << QStringLiteral("fehlt.db")
        << QStringLiteral("Fehler SALTO: Die SALTO-Datenbank für die Suche ist nicht erreichbar: Die Datenbank %1 "
                          "existiert nicht.");
}

// In both cases the session reports the reason itself and LoadPersons returns normally. The table
// is empty as after a search without hits, so the dialog and the unchanged stamp are what tell the
// two apart.
void TestPersonSession::searchModeSearchThatCannotRunSaysWhy()
{
    // A search that could not ask the database must not look like one that found nobody.
    QFETCH(QString, database);
    QFETCH(QString, message);
    if (database.isEmpty()) {
        // Only the search switch is written. UsingSaltoDB is absent because init removed
        // CONFIG.INI, and so counts as off.
        WriteConfigIni(QStringLiteral("DB"), QStringLiteral("UsingSaltoDBForSearch"), QStringLiteral("1"));
    } else {
        database = FTemp.filePath(database);
        UseSearchDatabase(database);
        // The message shows the path in the spelling of the platform, so the expected text needs
        // the same conversion.
        message = message.arg(QDir::toNativeSeparators(database));
    }
    quint16 port = 0;
    const auto sim = StartSim(DeskUsers(), port);
    TDesk desk(port);
    SearchQuandtAfterEarlierLoad(desk);

    desk.Session->LoadPersons();

    QCOMPARE(FDialogs->Texts(TScriptedDialogs::TKind::Error), QStringList{message});
    QCOMPARE(desk.Table.TotalRowCount(), 0);
    QCOMPARE(desk.View.cLoadStamp, QStringLiteral("Datenbestand von 09:00:00 Uhr"));
    QVERIFY(desk.View.bSearchEnabled);
}

// Changes one person at the server and refreshes that row. What the operator sees around it
// (filter, selected row, the neighbour's medium) has to stay the same.
void TestPersonSession::refreshKeepsFilterAndRow()
{
    quint16 port = 0;
    const auto sim = StartSim(DeskUsers(), port);
    TDesk desk(port);
    desk.Session->LoadPersons();
    desk.View.cSearch = QStringLiteral("Quandt*");
    // The final star makes this a prefix search, which takes P000051 in and puts P000041 in row 1
    // of three.
    desk.Session->ApplySearchFilter(desk.View.cSearch);
    const QStringList shown = {QStringLiteral("P000003"), QStringLiteral("P000041"), QStringLiteral("P000051")};
    QCOMPARE(VisibleIDs(desk.Table), shown);
    // The test view and the table hold their row numbers separately, so both are set here and both
    // are checked after the refresh.
    desk.View.iCurrentRow = 1;
    desk.Table.SetCurrentRow(1);
    QString error;
    // Withdraws the medium at the simulator through the desk's own client. The table still shows
    // the old code until the refresh fetches the person again.
    QVERIFY2(desk.Ship->SetUserCancelKey(error, QStringLiteral("P000041")), qPrintable(error));
    // A copy from before the refresh; with the one withdrawn code removed it becomes the expected
    // map.
    auto romCodes = desk.Session->oRomCodes;
    QCOMPARE(romCodes.value(QStringLiteral("04AA0000000041")), QStringLiteral("P000041"));
    desk.View.Log.clear();

    desk.Session->RefreshPersonKey(QStringLiteral("P000041"));

    QCOMPARE(FDialogs->Calls().size(), 0);
    QCOMPARE(VisibleIDs(desk.Table), shown);
    QCOMPARE(desk.Table.Record(1).cRomCode, QString());
    QCOMPARE(desk.Table.Record(1).iCurrentKeyStatus, 0);
    QCOMPARE(desk.Table.Record(0).cRomCode, QStringLiteral("04AA0000000003"));
    QCOMPARE(desk.Table.Record(0).iCurrentKeyStatus, 1);
    QCOMPARE(desk.View.iCurrentRow, 1);
    QCOMPARE(desk.Table.CurrentRow(), 1);
    QVERIFY(desk.View.Log.contains(QStringLiteral("redraw")));
    // A suspension left open would keep later row changes from reaching the grid.
    QVERIFY(!desk.Table.UpdatesSuspended());
    // The withdrawn card is nobody's now: handed out again it must not be taken for P000041's.
    romCodes.remove(QStringLiteral("04AA0000000041"));
    // Compares the complete map. P000041 now has an empty ROM code, yet the entry under the empty
    // key has to stay with the person that the load gave it to.
    QCOMPARE(desk.Session->oRomCodes, romCodes);
}

void TestPersonSession::refreshLookup_data()
{
    QTest::addColumn<QStringList>("tableIDs");
    QTest::addColumn<QStringList>("keys");
    // The row keeps its own spelling of the ID and takes over code and status. P000010 stays at
    // "ALT 4" although the server knows another code for it: one person is refreshed, not the
    // table.
    QTest::newRow("row in other letter case is updated")
        << QStringList{QStringLiteral("p000003"), QStringLiteral("P000010")}
        << QStringList{QStringLiteral("p000003 04AA0000000003 1"), QStringLiteral("P000010 ALT 4")};
    // Two rows match when letter case is ignored, so it is undecided which one is meant and both
    // are left alone.
    QTest::newRow("two rows with that ID: neither changes")
        << QStringList{QStringLiteral("P000003"), QStringLiteral("p000003")}
        << QStringList{QStringLiteral("P000003 ALT 4"), QStringLiteral("p000003 ALT 4")};
    QTest::newRow("person not in the table: nothing changes")
        << QStringList{QStringLiteral("P000010")} << QStringList{QStringLiteral("P000010 ALT 4")};
}

// Refreshes P000003 over differently filled tables. The cases in which nothing is changed pass
// without a dialog, too.
void TestPersonSession::refreshLookup()
{
    QFETCH(QStringList, tableIDs);
    QFETCH(QStringList, keys);
    quint16 port = 0;
    const auto sim = StartSim(DeskUsers(), port);
    TDesk desk(port);
    for (const QString &id : std::as_const(tableIDs))
        desk.Table.AppendRecord(StalePerson(id));

    desk.Session->RefreshPersonKey(QStringLiteral("P000003"));

    QCOMPARE(FDialogs->Calls().size(), 0);
    QCOMPARE(Keys(desk.Table), keys);
}

void TestPersonSession::refreshFailure_data()
{
    QTest::addColumn<bool>("closesEarly");
    QTest::addColumn<QString>("extUserID");
    QTest::addColumn<QString>("message");
    // SALTO answers without the person.
    QTest::newRow("person unknown to SALTO")
        << false << QStringLiteral("X999") << QStringLiteral("Die Person \"X999\" ist in SALTO nicht vorhanden.");
    QTest::newRow("server closes early") << true << QStringLiteral("P000003") << cClosedEarly;
}

// Both failures must leave the old medium in the table: an outdated entry remains, and the
// operator learns the reason from the dialog.
void TestPersonSession::refreshFailure()
{
    QFETCH(bool, closesEarly);
    QFETCH(QString, extUserID);
    QFETCH(QString, message);
    quint16 port = 0;
    const auto sim = StartSim(DeskUsers(), port, closesEarly ? TSimFault::CloseEarly : TSimFault::None);
    TDesk desk(port);
    desk.Table.AppendRecord(StalePerson(QStringLiteral("P000003")));
    // X999 has a row here but is unknown to the simulator, so the refresh fails at the server and
    // not in the search for the row.
    desk.Table.AppendRecord(StalePerson(QStringLiteral("X999")));

    desk.Session->RefreshPersonKey(extUserID);

    QCOMPARE(FDialogs->Texts(TScriptedDialogs::TKind::Error), QStringList{message});
    QCOMPARE(Keys(desk.Table), (QStringList{QStringLiteral("P000003 ALT 4"), QStringLiteral("X999 ALT 4")}));
}

void TestPersonSession::refreshOfAnUnreadableAnswerSaysWhy()
{
    // SALTO answered, but not with a document: nothing is known about the person, least of all that SALTO
    // does not know them.
    TScriptedShipServer server;
    QVERIFY(server.Start());
    // QByteArrayLiteral takes the length from the literal, so the zero byte in front does not cut
    // the text off. The reply carries a closing tag, and the expected message speaks of invalid
    // XML, not of a connection closed early.
    server.QueueReply(QByteArrayLiteral("\x00\xff kein XML </RequestResponse>"));
    TDesk desk(server.Port());
    desk.Table.AppendRecord(StalePerson(QStringLiteral("P000003")));
    desk.Session->oRomCodes.insert(QStringLiteral("ALT"), QStringLiteral("P000003"));

    desk.Session->RefreshPersonKey(QStringLiteral("P000003"));

    QCOMPARE(FDialogs->Texts(TScriptedDialogs::TKind::Error),
             QStringList{QStringLiteral("Die Benutzerdaten von Salto konnten nicht gelesen werden: Die Antwort von "
                                        "Salto ist kein gültiges XML: Text vor dem Wurzelelement.")});
    QCOMPARE(Keys(desk.Table), QStringList{QStringLiteral("P000003 ALT 4")});
    // The old code still belongs to the person: without a readable answer there is no ground for
    // dropping it from the map.
    QCOMPARE(desk.Session->oRomCodes.value(QStringLiteral("ALT")), QStringLiteral("P000003"));
    // One connection means that the session did not ask again after the unreadable answer.
    QCOMPARE(server.Connections(), 1);
}

// In the search mode a refresh removes a filter that is still set, and it does not build a new one
// from the search box. The refreshed person is the one hidden at the start, so the row has to be
// found in spite of the filter.
void TestPersonSession::refreshInSearchModeLeavesNoFilter()
{
    quint16 port = 0;
    const auto sim = StartSim(DeskUsers(), port);
    TDesk desk(port);
    desk.Table.AppendRecord(StalePerson(QStringLiteral("P000003")));
    desk.Table.AppendRecord(StalePerson(QStringLiteral("P000010")));
    desk.Table.SetFilter({F::cExtUserID}, QStringLiteral("P000010"), false);
    // Set directly on the session; no database is configured, and the refresh gets the person over
    // SHIP.
    desk.Session->bUseDBForSearch = true;
    // Matches the old filter, so a session that applied the search text again would leave the
    // table filtered and fail the check below.
    desk.View.cSearch = QStringLiteral("P000010");

    desk.Session->RefreshPersonKey(QStringLiteral("P000003"));

    QVERIFY(!desk.Table.IsFiltered());
    QCOMPARE(Keys(desk.Table),
             (QStringList{QStringLiteral("P000003 04AA0000000003 1"), QStringLiteral("P000010 ALT 4")}));
}

// The view is a plain object without widgets, so an application without a GUI is enough. The class
// with Q_OBJECT stands in this source file, which is why the generated moc code is included after
// it.
QTEST_GUILESS_MAIN(TestPersonSession)
#include "tst_person_session.moc"
