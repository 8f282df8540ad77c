/*
 * Checks the helpers around the encoder tool without the tool itself: command-line splitting, the
 * files exchanged with it, card ID and key conversion, the watchdog interval and process control.
 * Table-driven tests come in pairs: a slot ending in _data fills named columns, and the slot of
 * the same name runs once per row and fetches them. The file tests share one temporary folder,
 * which initTestCase also publishes as BADGORA_HOME, and reuse fixed file names there, so a row
 * removes or overwrites what an earlier row left. The process tests start real programs under
 * names or in groups of their own and end them while RunAndWait or QProcess waits.
 */
#include "UProcessProbe.h"
#ifdef Q_OS_WIN
#include "UFileAccess.h"
#endif
#include "encoder/TEncoder.h"
#include "encoder/UEncoderFiles.h"
#include "encoder/UProcess.h"
#include "foundation/USettings.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStringEncoder>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

namespace {

// An open that fails is not reported here; the check that follows in the calling test then fails.
// Truncate keeps the tail of a longer earlier content from surviving under a shorter one.
void WriteFile(const QString &APath, const QByteArray &ABytes)
{
    QFile file(APath);
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        file.write(ABytes);
}

#ifdef Q_OS_WIN
// The suffix is part of the name given both to the copied file and to ProcessRunning and
// KillProcessByName, so the two agree.
const QString cProgramSuffix = QStringLiteral(".exe");
#else
const QString cProgramSuffix = QStringLiteral(".bin");
#endif

// The tests' own program (encoder_tool_double), beside the test.
QString ToolDouble()
{
    // TOOL_DOUBLE is a macro that must expand to a string literal: the compiler joins it to the
    // "/" in front of it.
    return QCoreApplication::applicationDirPath() + QStringLiteral("/" TOOL_DOUBLE);
}

// A program that sleeps for the seconds of its argument, copied under a name of its own, so that no other
// process on the machine is touched: sleep itself where there is one, else the tests' double.
bool CopySleeper(const QString &APath)
{
#ifdef Q_OS_WIN
    const QString sleep = ToolDouble();
#else
    const QString sleep = QStringLiteral("/bin/sleep");
#endif
    // QFile::copy refuses to overwrite, so a copy left by an earlier call has to go first. The
    // result is ignored because a missing file is the normal case.
    QFile::remove(APath);
    // The rights are set only when the copy succeeded, and false means that one of the two steps
    // failed.
    return QFile::copy(sleep, APath) &&
           QFile::setPermissions(APath, QFile::ReadOwner | QFile::ExeOwner | QFile::WriteOwner);
}

} // namespace

// The tool's working files, the command-line splitting and the process control, without the tool.
class TestEncoderFiles : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();

    void splitParameters_data();
    void splitParameters();
    void resultFile_data();
    void resultFile();
    void uidFile_data();
    void uidFile();
    void toolFileEncodings_data();
    void toolFileEncodings();
    void codeFileHasMarkAndLineEnd();
    void codeFileIsTheOwnersOnly_data();
    void codeFileIsTheOwnersOnly();
    void cardIdForShip_data();
    void cardIdForShip();
    void cardIdIsChecked_data();
    void cardIdIsChecked();
    void decodeStoredKey_data();
    void decodeStoredKey();
    void watchdogInterval_data();
    void watchdogInterval();
    void processByNameIgnoringCase();
    void runAndWaitKeepsEventsFlowing();
    void processGroupEndsTheRunAndItsChildren_data();
    void processGroupEndsTheRunAndItsChildren();

private:
    // Removed with all its contents when the test object is destroyed. Each file the tests write
    // lies in here.
    QTemporaryDir FDir;
};

void TestEncoderFiles::initTestCase()
{
    // A failure in initTestCase makes Qt Test skip all the other tests, so none of them runs
    // without a folder.
    QVERIFY(FDir.isValid());
    // watchdogInterval writes CONFIG.INI into this folder and expects TEncoder::WatchdogInterval
    // to read it from there, so the home must point here before the first test.
    qputenv("BADGORA_HOME", FDir.path().toLocal8Bit());
}

void TestEncoderFiles::splitParameters_data()
{
    // The names and types of the columns must match the QFETCH lines of splitParameters, and each
    // row gives its values in the order of the columns.
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("arguments");
    // Two blanks in a row separate only once, blanks between quotes belong to the argument, and
    // the quotes themselves are dropped.
    QTest::newRow("feed with two blanks") << QStringLiteral("feed  -p \"Karten Drucker 1\"")
                                          << QStringList{QStringLiteral("feed"), QStringLiteral("-p"),
                                                         QStringLiteral("Karten Drucker 1")};
    // The empty quotes must yield an argument. If they were dropped, the tool would get "-t" as
    // the value of "-a".
    QTest::newRow("empty quoted key stays an argument")
        << QStringLiteral("encode -a \"\" -t 20")
        << QStringList{QStringLiteral("encode"), QStringLiteral("-a"), QString(), QStringLiteral("-t"),
                       QStringLiteral("20")};
    // The blank at the end starts no further argument: the result has four entries, not a fifth
    // empty one.
    QTest::newRow("time-out without value") << QStringLiteral("getid -e \"E 1\" -t ")
                                            << QStringList{QStringLiteral("getid"), QStringLiteral("-e"),
                                                           QStringLiteral("E 1"), QStringLiteral("-t")};
    // No shell is involved, so characters that a shell would interpret stay plain text.
    QTest::newRow("umlauts and symbols") << QStringLiteral("-p \"Drucker Ü;&|$x\"")
                                         << QStringList{QStringLiteral("-p"), QStringLiteral("Drucker Ü;&|$x")};
}

void TestEncoderFiles::splitParameters()
{
    QFETCH(QString, text);
    QFETCH(QStringList, arguments);
    QCOMPARE(SplitParameters(text), arguments);
}

void TestEncoderFiles::resultFile_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<bool>("success");
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("message");
    // A null QByteArray stands for "no file at all", while QByteArray("") in the next row is empty
    // but not null and gives a file of zero bytes. resultFile tells them apart with isNull().
    QTest::newRow("missing") << QByteArray() << false << 0 << QStringLiteral("Es wurde keine Ergebnisdatei geliefert.");
    QTest::newRow("empty") << QByteArray("") << false << 0 << QStringLiteral("Es wurden keine Ergebnisdaten gefunden.");
    // The first line is the code, where 0 means success, and the second the message. The rows end
    // their lines with CR LF, LF or CR alone, and each form must split.
    QTest::newRow("success with message") << QByteArray("0\r\nKarte kodiert\r\n") << true << 0
                                          << QStringLiteral("Karte kodiert");
    QTest::newRow("success without message") << QByteArray("0\n") << true << 0 << QString();
    QTest::newRow("failure") << QByteArray("17\rKarte nicht lesbar") << false << 17
                             << QStringLiteral("Karte nicht lesbar");
    // A first line that is no number gives the code -1, but a message in the second line is still
    // passed on.
    QTest::newRow("code not a number") << QByteArray("OK\r\nfertig\r\n") << false << -1 << QStringLiteral("fertig");
    // Neither a readable code nor a message: only then does the text about the damaged file
    // appear.
    QTest::newRow("damaged, no message") << QByteArray("\x01#\x7f Fehl\xff\r\n") << false << -1
                                         << QStringLiteral("Die Ergebnisdatei error.dat des Encoders ist beschädigt.");
    // The second line exists but is empty, so the message is built from the code.
    QTest::newRow("failure code without message") << QByteArray("42\r\n\r\n") << false << 42
                                                  << QStringLiteral("Der Encoder meldet den Fehler 42 ohne Beschreibung.");
    // The bytes FC and 80 are ü and € in Windows-1252 and no valid UTF-8, so a file without a mark
    // must be read in the former.
    QTest::newRow("Windows-1252 message") << QByteArray("3\r\nSchl\xfcssel falsch \x80\r\n") << false << 3
                                          << QStringLiteral("Schlüssel falsch €");
}

void TestEncoderFiles::resultFile()
{
    QFETCH(QByteArray, content);
    QFETCH(bool, success);
    QFETCH(int, code);
    QFETCH(QString, message);
    const QString path = FDir.filePath(QStringLiteral("error.dat"));
    // Without this the "missing" row would read the file of an earlier run or row.
    QFile::remove(path);
    if (!content.isNull())
        WriteFile(path, content);
    const TToolResult result = EvaluateResultFile(path);
    QCOMPARE(result.bSuccess, success);
    QCOMPARE(result.iCode, code);
    QCOMPARE(result.cMessage, message);
}

void TestEncoderFiles::uidFile_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<bool>("read");
    QTest::addColumn<QString>("cardId");
    QTest::addColumn<int>("type");
    // Without a second line the type stays 0, which is Mifare.
    QTest::newRow("ID line only is Mifare") << QByteArray("04A1B2C3\r\n") << true << QStringLiteral("04A1B2C3") << 0;
    QTest::newRow("DESFire") << QByteArray("04112233445566\r\n1\r\n") << true << QStringLiteral("04112233445566") << 1;
    // An unreadable type does not spoil the ID: reading succeeds and the type is 0.
    QTest::newRow("type not a number") << QByteArray("04A1B2C3\nx\n") << true << QStringLiteral("04A1B2C3") << 0;
    QTest::newRow("empty file") << QByteArray("") << false << QString() << 0;
    // A first line of blanks counts as no ID. The valid type in the second line is then not taken
    // over either, so the type stays 0.
    QTest::newRow("blank first line") << QByteArray(" \r\n1\r\n") << false << QString() << 0;
    QTest::newRow("missing file") << QByteArray() << false << QString() << 0;
}

void TestEncoderFiles::uidFile()
{
    QFETCH(QByteArray, content);
    QFETCH(bool, read);
    QFETCH(QString, cardId);
    QFETCH(int, type);
    const QString path = FDir.filePath(QStringLiteral("uid.dat"));
    QFile::remove(path);
    if (!content.isNull())
        WriteFile(path, content);
    // The start values are the ones the failing rows expect: an empty ID and type 0.
    QString id;
    int cardType = 0;
    bool hasType = false;
    QCOMPARE(ReadUidFile(path, id, cardType, hasType), read);
    QCOMPARE(id, cardId);
    QCOMPARE(cardType, type);
}

void TestEncoderFiles::toolFileEncodings_data()
{
    // Only the bytes vary. The expected lines stand in the test, as each encoding must lead to the
    // same two names.
    QTest::addColumn<QByteArray>("bytes");
    const QString text = QStringLiteral("Encoder Süd\r\nEncoder Nord €\r\n");
    // Neither encoder writes a byte order mark unless asked to, so the rows below put FF FE and FE
    // FF in front themselves.
    QStringEncoder utf16le(QStringConverter::Utf16LE);
    QStringEncoder utf16be(QStringConverter::Utf16BE);
    // The literal is split after \xfc because the following d is a hex digit and would otherwise
    // become part of the escape.
    QTest::newRow("Windows-1252") << QByteArray("Encoder S\xfc" "d\r\nEncoder Nord \x80\r\n");
    QTest::newRow("UTF-8 with mark") << QByteArray("\xEF\xBB\xBF" + text.toUtf8());
    QTest::newRow("UTF-16 LE with mark") << QByteArray("\xFF\xFE" + QByteArray(utf16le(text)));
    QTest::newRow("UTF-16 BE with mark") << QByteArray("\xFE\xFF" + QByteArray(utf16be(text)));
}

void TestEncoderFiles::toolFileEncodings()
{
    QFETCH(QByteArray, bytes);
    const QString path = FDir.filePath(QStringLiteral("encoders.dat"));
    WriteFile(path, bytes);
    QStringList lines;
    QVERIFY(ReadToolFile(path, lines));
    // The line end after the second name must not produce a third, empty entry. The extra
    // parentheses keep the commas in the braces from being read as further macro arguments.
    QCOMPARE(lines, (QStringList{QStringLiteral("Encoder Süd"), QStringLiteral("Encoder Nord €")}));
}

void TestEncoderFiles::codeFileHasMarkAndLineEnd()
{
    const QString path = FDir.filePath(QStringLiteral("code.dat"));
    QVERIFY(WriteCodeFile(path, QStringLiteral("<MifareBinaryData>ä</MifareBinaryData>")));
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    // The ä becomes the two bytes C3 A4, so the text is UTF-8 behind its mark EF BB BF, and
    // WriteCodeFile adds the CR LF itself.
    QCOMPARE(file.readAll(), QByteArray("\xEF\xBB\xBF<MifareBinaryData>\xC3\xA4</MifareBinaryData>\r\n"));
}

void TestEncoderFiles::codeFileIsTheOwnersOnly_data()
{
    QTest::addColumn<bool>("earlierFile");
    QTest::newRow("new file") << false;
    // Rewriting an existing file in place keeps its old rights, so only this row shows whether
    // WriteCodeFile narrows them.
    QTest::newRow("earlier file readable by all") << true;
}

void TestEncoderFiles::codeFileIsTheOwnersOnly()
{
    QFETCH(bool, earlierFile);
    const QString path = FDir.filePath(QStringLiteral("code.dat"));
    // The other row and the test before it use the same name. A leftover would make the "new file"
    // row untrue and let the NewOnly open below fail.
    QFile::remove(path);
    const QFileDevice::Permissions readableByAll =
        QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther;
#ifdef Q_OS_WIN
    // Windows keeps who may read a file in its access list; QFileInfo's permissions tell only the read-only
    // attribute. Qt gives a file created with permissions an access list of them, so the earlier file is
    // made readable by all that way.
    QStringList readers;
    QString error;
    if (earlierFile) {
        QFile old(path);
        // NewOnly guarantees that the file is created here, which is when the permissions take
        // effect.
        QVERIFY(old.open(QIODevice::WriteOnly | QIODevice::NewOnly, readableByAll));
        old.write("alte Schluesseldaten\r\n");
        old.close();
        QVERIFY2(FileReaders(path, readers, error), qPrintable(error));
        // Confirms the starting point: if nobody else could read the earlier file, the check after
        // WriteCodeFile would prove nothing.
        QVERIFY2(!OtherReaders(readers).isEmpty(), "the earlier file is readable by all");
    }
    QVERIFY(WriteCodeFile(path, QStringLiteral("<MifareBinaryData/>")));
    // Besides the user only the system's own accounts may read it, as everything in the user's own folders.
    QVERIFY2(FileReaders(path, readers, error), qPrintable(error));
    // An empty list of other readers would also fit a file that nobody can read, so the user's own
    // entry is checked first.
    QVERIFY2(readers.contains(CurrentUserSid()), qPrintable(readers.join(QLatin1Char(' '))));
    QCOMPARE(OtherReaders(readers), QStringList());
#else
    if (earlierFile) {
        WriteFile(path, "alte Schluesseldaten\r\n");
        // Sets the exact mode, whatever the umask left of it when WriteFile created the file.
        QVERIFY(QFile::setPermissions(path, readableByAll));
    }
    QVERIFY(WriteCodeFile(path, QStringLiteral("<MifareBinaryData/>")));
    // Qt reports the rights of the current user in addition to those of the owner. With the user
    // bits masked out, exactly read and write for the owner must remain, mode 600.
    QCOMPARE(QFileInfo(path).permissions() & ~(QFileDevice::ReadUser | QFileDevice::WriteUser),
             QFileDevice::ReadOwner | QFileDevice::WriteOwner);
#endif
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    // The new content must replace the earlier text, not follow it.
    QCOMPARE(file.readAll(), QByteArray("\xEF\xBB\xBF<MifareBinaryData/>\r\n"));
}

void TestEncoderFiles::cardIdForShip_data()
{
    QTest::addColumn<QString>("cardId");
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("forShip");
    // Mifare is filled with zero bytes behind the ID and then reversed byte by byte: 04A1B2C3
    // becomes 04A1B2C3000000 and then 000000C3B2A104.
    QTest::newRow("Mifare 4 bytes padded right") << QStringLiteral("04A1B2C3") << 0 << QStringLiteral("000000C3B2A104");
    QTest::newRow("Mifare 7 bytes") << QStringLiteral("04112233445566") << 0 << QStringLiteral("66554433221104");
    // DESFire is filled in front instead: 112233445566 becomes 00112233445566 and, reversed,
    // 66554433221100.
    QTest::newRow("DESFire padded left") << QStringLiteral("112233445566") << 1 << QStringLiteral("66554433221100");
    QTest::newRow("DESFire 7 bytes") << QStringLiteral("04112233445566") << 1 << QStringLiteral("66554433221104");
    // Of eight bytes the first seven count. The 77 is cut off before the reversal, so it does not
    // appear at the front.
    QTest::newRow("longer ID loses the rest") << QStringLiteral("0411223344556677") << 0
                                              << QStringLiteral("66554433221104");
}

void TestEncoderFiles::cardIdForShip()
{
    QFETCH(QString, cardId);
    QFETCH(int, type);
    QFETCH(QString, forShip);
    QCOMPARE(CardIdForShip(cardId, type), forShip);
}

void TestEncoderFiles::decodeStoredKey_data()
{
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("key");
    // Two asterisks with nothing between them are a key that is stored but empty, not a missing
    // one.
    QTest::newRow("empty key") << QStringLiteral("**") << QString();
    QTest::newRow("one character counts as empty") << StoredKeyOf(QStringLiteral("A")) << QString();
    QTest::newRow("key") << StoredKeyOf(QStringLiteral("A0A1A2A3A4A5")) << QStringLiteral("A0A1A2A3A4A5");
}

void TestEncoderFiles::decodeStoredKey()
{
    QFETCH(QString, stored);
    QFETCH(QString, key);
    QCOMPARE(TEncoder::DecodeStoredKey(stored), key);
}

void TestEncoderFiles::watchdogInterval_data()
{
    QTest::addColumn<QByteArray>("ini");
    QTest::addColumn<int>("interval");
    // A missing or unreadable value counts as 20 seconds. The interval is the seconds times 1000
    // plus 2000, here 20 * 1000 + 2000 = 22000, so the watchdog fires two seconds after the tool's
    // own time-out.
    QTest::newRow("missing key") << QByteArray() << 22000;
    QTest::newRow("five seconds") << QByteArray("[Settings]\r\nTimeout=5\r\n") << 7000;
    QTest::newRow("not a number") << QByteArray("[Settings]\r\nTimeout=lang\r\n") << 22000;
    // Larger values overflowed the milliseconds into a negative interval: no watchdog at all.
    QTest::newRow("the maximum") << QByteArray("[Settings]\r\nTimeout=3600\r\n") << 3602000;
    // Cut to 3600 seconds: 3600 * 1000 + 2000 = 3602000.
    QTest::newRow("above the maximum") << QByteArray("[Settings]\r\nTimeout=3601\r\n") << 3602000;
    QTest::newRow("largest whole number") << QByteArray("[Settings]\r\nTimeout=2147483647\r\n") << 3602000;
    // Too long for a 64-bit number, yet still recognised as a large one: it gives the maximum, not
    // the 22000 of a text.
    QTest::newRow("beyond 64 bits") << QByteArray("[Settings]\r\nTimeout=99999999999999999999999\r\n") << 3602000;
    // Negative values count as 0, which leaves the two extra seconds.
    QTest::newRow("negative") << QByteArray("[Settings]\r\nTimeout=-5\r\n") << 2000;
    QTest::newRow("far below zero") << QByteArray("[Settings]\r\nTimeout=-99999999999999999999\r\n") << 2000;
    // Not cut to 1, which would give 3000: a fraction is no whole number and leads to the default.
    QTest::newRow("a fraction") << QByteArray("[Settings]\r\nTimeout=1.5\r\n") << 22000;
}

void TestEncoderFiles::watchdogInterval()
{
    QFETCH(QByteArray, ini);
    QFETCH(int, interval);
    // Each row replaces the whole file. The first row leaves it empty, so the key is missing while
    // the file exists.
    WriteFile(FDir.filePath(QStringLiteral("CONFIG.INI")), ini);
    QCOMPARE(TEncoder::WatchdogInterval(), interval);
}

void TestEncoderFiles::processByNameIgnoringCase()
{
    const QString name = QStringLiteral("Badgora_Sleeper") + cProgramSuffix;
    const QString sleeper = FDir.filePath(name);
    QVERIFY(CopySleeper(sleeper));
    // Before the start neither call may find anything, which also shows that the name is not in
    // use by another process.
    QVERIFY(!ProcessRunning(name.toLower()));
    QVERIFY(!KillProcessByName(name.toLower()));
    QProcess process;
    process.start(sleeper, {QStringLiteral("60")});
    QVERIFY(process.waitForStarted());
    QTRY_VERIFY(ProcessRunning(name.toUpper()));
    // A full path is accepted as well as a bare name.
    QVERIFY(ProcessRunning(sleeper));
    // Read before the kill, because QProcess reports 0 once the process has ended.
    const qint64 pid = process.processId();
    QVERIFY(KillProcessByName(name.toLower()));
    // Gone when the kill returns, so a tool started next finds its files free: at most a zombie is left.
    QVERIFY(!ProcessAlive(pid));
    // The kill lets events run, so the end may already have been noticed.
    QVERIFY(process.state() == QProcess::NotRunning || process.waitForFinished(5000));
    QVERIFY(!ProcessRunning(name));
}

void TestEncoderFiles::runAndWaitKeepsEventsFlowing()
{
    // While the program runs, timers fire: the watchdog relies on it.
    const QString name = QStringLiteral("Badgora_Waiter") + cProgramSuffix;
    const QString sleeper = FDir.filePath(name);
    QVERIFY(CopySleeper(sleeper));
    int ticks = 0;
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, [&ticks] { ++ticks; });
    timer.start(20);
    bool killed = false;
    // Fires only if RunAndWait processes events. If it did not, the wait would last the sleeper's
    // 60 seconds and killed would stay false.
    QTimer::singleShot(300, [&killed, name] { killed = KillProcessByName(name); });
    RunAndWait(sleeper, QStringLiteral("60"), false);
    QVERIFY(killed);
    // About 15 ticks of 20 ms fit into the 300 ms; asking for three leaves room for a slow
    // machine.
    QVERIFY(ticks >= 3);
    // A program that cannot be started returns at once.
    RunAndWait(FDir.filePath(QStringLiteral("fehlt.exe")), QString(), false);
}

void TestEncoderFiles::processGroupEndsTheRunAndItsChildren_data()
{
    QTest::addColumn<bool>("script");
#ifndef Q_OS_WIN
    QTest::newRow("script and its child") << true;
#endif
    QTest::newRow("program and its child") << false;
}

void TestEncoderFiles::processGroupEndsTheRunAndItsChildren()
{
    QFETCH(bool, script);
    const QString childPidFile = FDir.filePath(QStringLiteral("child.pid"));
    QFile::remove(childPidFile);
    QString program = ToolDouble();
    // The quotes keep a folder with blanks together as one argument when the parameters are split.
    QString parameters = QStringLiteral("spawn \"%1\"").arg(QDir::toNativeSeparators(FDir.path()));
    if (script) {
        // A wrapper script: its process is "sh", and the real work runs in a child.
        program = FDir.filePath(QStringLiteral("wrapper.sh"));
        parameters.clear();
        // The shell starts sleep in the background, writes its process ID ($!) to the file and
        // waits, so that parent and child both run when the group is ended.
        WriteFile(program, QStringLiteral("#!/bin/sh\nsleep 90 &\necho $! > '%1'\nwait\n").arg(childPidFile).toUtf8());
        QVERIFY(
            QFile::setPermissions(program, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner));
    }
    // The tests' double starts a copy of itself and waits for it. On Windows the group is a job object that
    // the program joins a moment after it started, and a child started before that escapes the job: the
    // double starts its child only on the go, given once the wait holds the group.
    const QString readyFile = FDir.filePath(QStringLiteral("ready"));
    const QString goFile = FDir.filePath(QStringLiteral("go"));
    QFile::remove(readyFile);
    QFile::remove(goFile);

    TProcessGroup group;
    // A group that no run has filled is inactive, and ending it reports false.
    QVERIFY(!group.Active());
    QVERIFY(!group.Terminate());
    bool wasActive = false;
    bool terminated = false;
    QTimer watchdog;
    // Single shot, and started again by its own handler until the child's process ID is on disk.
    // After that it stays off, so Terminate is called once.
    watchdog.setSingleShot(true);
    QObject::connect(&watchdog, &QTimer::timeout, [&] {
        // The go is given once, and only while RunAndWait holds the group.
        if (group.Active() && QFile::exists(readyFile) && !QFile::exists(goFile))
            WriteFile(goFile, "go\n");
        if (!QFile::exists(childPidFile)) {
            watchdog.start(50);
            return;
        }
        // Read before Terminate, because the group is expected to be inactive once the run has
        // ended.
        wasActive = group.Active();
        terminated = group.Terminate();
    });
    watchdog.start(50);
    QElapsedTimer elapsed;
    elapsed.start();
    QVERIFY(RunAndWait(program, parameters, false, nullptr, &group));
    // The script's child sleeps for 90 seconds, so a return within 60 cannot be its normal end.
    QVERIFY2(elapsed.elapsed() < 60000, "the wait outlived the group's end");
    QVERIFY(wasActive);
    QVERIFY(terminated);
    QVERIFY(!group.Active());

    QFile pidFile(childPidFile);
    QVERIFY(pidFile.open(QIODevice::ReadOnly));
    bool isPid = false;
    const qint64 child = pidFile.readAll().trimmed().toLongLong(&isPid);
    QVERIFY(isPid && child > 0);
    // Repeated for a while, since the child may vanish slightly later than the program that
    // RunAndWait waited for.
    QTRY_VERIFY2(!ProcessAlive(child), "the child outlived the group's end");
}

void TestEncoderFiles::cardIdIsChecked_data()
{
    QTest::addColumn<QString>("cardId");
    QTest::addColumn<bool>("valid");
    QTest::newRow("Mifare") << QStringLiteral("04A1B2C3") << true;
    QTest::newRow("DESFire, lower case") << QStringLiteral("04a1b2c3d4e5f6") << true;
    // Twenty hex digits are accepted; the next row shows that one more byte is too many.
    QTest::newRow("ten bytes") << QStringLiteral("0102030405060708090A") << true;
    QTest::newRow("eleven bytes") << QStringLiteral("0102030405060708090A0B") << false;
    QTest::newRow("empty") << QString() << false;
    QTest::newRow("blank inside") << QStringLiteral("04A1 B2C3") << false;
    QTest::newRow("control characters") << QStringLiteral("ZZ-\x01\x7f?") << false;
    // U+FF13 is a digit to Unicode, so a check with QChar::isDigit would let it pass. Only the
    // ASCII digits and letters may count.
    QTest::newRow("full-width digit") << QStringLiteral("04A1B2C\uFF13") << false;
}

void TestEncoderFiles::cardIdIsChecked()
{
    QFETCH(QString, cardId);
    QFETCH(bool, valid);
    QCOMPARE(IsCardId(cardId), valid);
}

QTEST_GUILESS_MAIN(TestEncoderFiles)
#include "tst_encoder_files.moc"
