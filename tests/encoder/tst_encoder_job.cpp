/*
 * Runs whole encoding jobs, from reading the card to the key recorded in SALTO, against a copy of
 * the encoder tool and a SALTO simulator on a thread of its own. initTestCase launches the
 * simulator once and registers the factories for TShip and TEncoder; init puts a fresh tool in
 * place before each test row, and cleanup takes back refusals and environment variables. A typical
 * test loads a card with sim-load, sets a fault through BADGORA_ENCODER_SIM_FAULT, calls Init and
 * PrintAndEncode, and compares the message, the recorded requests, the key status and the progress
 * calls. The simulator's key records are not reset between tests, so the status checks depend on
 * which persons and cards were used before.
 */
#include "ShipTestData.h"
#include "TRecordedProgress.h"
#include "TSimAnswers.h"
#include "TSimThread.h"
#include "UProcessProbe.h"
#include "UWine.h"
#ifdef Q_OS_WIN
#include "UFileAccess.h"
#endif

#include "desk/UServiceRegistry.h"
#include "desk/UShip.h"
#include "encoder/TEncoder.h"
#include "encoder/UProcess.h"
#include "foundation/UFolders.h"
#include "foundation/ULog.h"
#include "foundation/UProgress.h"
#include "foundation/USettings.h"

#include <QCoreApplication>
#include <QDate>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QMutex>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#ifdef Q_OS_WIN
#include <windows.h>
#endif

namespace {

// The demo SALTO, noting every request ("name detail"), and refusing one kind of request on demand.
class TRecordingSimulator : public TSaltoSimulator {
public:
    // Requests arrive on the simulator's thread while the test thread calls Refuse, Clear and
    // Requests. FMutex therefore covers FcRefused and FRequests, and it is held until the reply is
    // recorded.
    TSimReply Reply(const QString &ARequestDocument) override
    {
        const QString name = RequestNameOf(ARequestDocument);
        QMutexLocker lock(&FMutex);
        TSimReply reply;
        // An empty FcRefused means that nothing is refused. Without the first condition a request
        // whose name cannot be found would equal it and be turned down.
        if (!name.isEmpty() && name == FcRefused) {
            reply.RequestName = name;
            // The base class is not asked, so a refused request changes nothing in the simulated
            // SALTO: a refused CancelKey leaves the key in place.
            reply.Document = TSimAnswers::Exception(name, cInvalidParameter, cRefusal);
            reply.Detail = QStringLiteral("refused");
        } else {
            reply = TSaltoSimulator::Reply(ARequestDocument);
        }
        // Refused requests are recorded too, with the detail "refused", so Requests counts
        // attempts and not successes.
        FRequests.append(reply.RequestName + QLatin1Char(' ') + reply.Detail);
        return reply;
    }
    void Refuse(const QString &ARequestName)
    {
        QMutexLocker lock(&FMutex);
        FcRefused = ARequestName;
    }
    void Clear()
    {
        // Called right before PrintAndEncode, so that the requests of a test's own preparation are
        // not counted.
        QMutexLocker lock(&FMutex);
        FRequests.clear();
    }
    // The requests of this name so far.
    QStringList Requests(const QString &ARequestName)
    {
        QMutexLocker lock(&FMutex);
        // The anchor and the blank make the whole name match. Without the anchor
        // "SaltoDBUser.GetKeyBinaryData" would also find "Encoder.SaltoDBUser.GetKeyBinaryData",
        // and the dots are escaped to be plain characters.
        return FRequests.filter(QRegularExpression(QLatin1Char('^') + QRegularExpression::escape(ARequestName) +
                                                   QLatin1Char(' ')));
    }

    // Sent as the reason of a refusal. Tests look for it in the operator's message to see that
    // SALTO's reason is passed on.
    inline static const QString cRefusal = QStringLiteral("Simulierte Ablehnung");

private:
    QMutex FMutex;
    QStringList FRequests;
    QString FcRefused;
};

#ifndef Q_OS_WIN
// Places a shell script as the encoder tool: its process is "sh", not the tool's name.
void WriteScriptTool(const QString &APath, const QString &ABody)
{
    // init has already placed a program under this name. Removing it makes the script a new file
    // instead of new content in the old one.
    QFile::remove(APath);
    QFile file(APath);
    // In a helper QVERIFY leaves only the helper: the failure is recorded, but the calling test
    // goes on.
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(QStringLiteral("#!/bin/sh\n").toUtf8() + ABody.toUtf8());
    file.close();
    QVERIFY(QFile::setPermissions(APath, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner));
}
#endif

// The tests' own program (encoder_tool_double), beside the test.
QString ToolDouble()
{
    return QCoreApplication::applicationDirPath() + QStringLiteral("/" TOOL_DOUBLE);
}

// Places the tests' double as the encoder tool in the given role (BADGORA_TOOL_DOUBLE), with its folder and
// the program it starts.
void PlaceToolDouble(const QString &ATool, const QByteArray &ARole, const QString &ADir, const QString &AProgram)
{
    QFile::remove(ATool);
    // QFile::copy does not overwrite, hence the removal before it.
    QVERIFY(QFile::copy(ToolDouble(), ATool));
    // The double gets its role through the environment that it inherits from this process, as its
    // arguments are those of the encoder tool. cleanup unsets the variables, so that a later test
    // is not affected.
    qputenv("BADGORA_TOOL_DOUBLE", ARole);
    qputenv("BADGORA_TOOL_DOUBLE_DIR", ADir.toLocal8Bit());
    qputenv("BADGORA_TOOL_DOUBLE_PROGRAM", AProgram.toLocal8Bit());
}

} // namespace

// One card end to end: the real encoder tool stand-in, the SHIP simulator and the encoding job.
class TestEncoderJob : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    // init and cleanup run around each data row, not just around each test function.
    void init();
    void cleanup();

    void encodesMifareCard();
    void encodesDesfireCard();
    void emptyKeyAReachesTheTool();
    void encoderList();
    void toolMissing();
    void hangingToolIsStopped();
    void faultyToolFailsTheJob_data();
    void faultyToolFailsTheJob();
    void toolThatCannotStart_data();
    void toolThatCannotStart();
    void staleEncoderListIsNotShown();
    void logEntriesOfOneJob_data();
    void logEntriesOfOneJob();
    void withdrawsTheCardFromItsOwner();
    void settingsTheToolCannotTakeAreRefused_data();
    void settingsTheToolCannotTakeAreRefused();
    void newEncoderStopsARunningTool();
    void cancelsOnlyWhatSaltoStillNames_data();
    void cancelsOnlyWhatSaltoStillNames();
    void formerOwnerUnreadableStopsTheJob();
    void failedEncodingWithdrawsTheKey_data();
    void failedEncodingWithdrawsTheKey();
    void scriptToolIsStoppedWithItsChildren_data();
    void scriptToolIsStoppedWithItsChildren();
    void codeFileIsTheToolsOnlyWhileItEncodes_data();
    void codeFileIsTheToolsOnlyWhileItEncodes();

private:
    // Runs the tool outside any job, to prepare or inspect the simulated encoder, and returns its
    // standard output.
    QString RunTool(const QStringList &AArgs);
    TBadgoraSettings Settings() const;
    // Asks SALTO about the person: 1 means that there is a key, 0 that there is none. ARomCode
    // receives the card's serial as SALTO holds it.
    int KeyStatus(const QString &AExtUserID, QString &ARomCode);

    // Folder of the built tool, from BADGORA_BIN. Tests work on copies and leave the original
    // alone.
    QString FcBin;
    QTemporaryDir FHome;
    QString FcTool;
    // Takes over the simulator in initTestCase, so FSalto is valid only as long as this object
    // lives.
    std::unique_ptr<TSimThread> FSim;
    TRecordingSimulator *FSalto = nullptr; // owned by the simulator's thread
    // 0 until Launch has returned. The ship factory reads it through the captured this when it
    // runs.
    quint16 FiPort = 0;
    // Replaced in init, so that Calls() begins empty in each row.
    std::shared_ptr<TRecordedProgress> FProgress;
};

void TestEncoderJob::initTestCase()
{
    FcBin = qEnvironmentVariable("BADGORA_BIN");
    QVERIFY2(!FcBin.isEmpty(), "BADGORA_BIN is not set");
    QVERIFY(FHome.isValid());
    // Set before the tool first runs: this process takes its folders from the home, and the tool
    // inherits both variables.
    qputenv("BADGORA_HOME", FHome.path().toLocal8Bit());
    qputenv("BADGORA_ENCODER_SIM_STATE", FHome.filePath(QStringLiteral("state")).toLocal8Bit());
    FcTool = FHome.filePath(TEncoder::cToolName);
    auto salto = std::make_unique<TRecordingSimulator>();
    // Taken before the pointer is moved into the thread object, where it could no longer be
    // reached as this type.
    FSalto = salto.get();
    FSim = std::make_unique<TSimThread>(TSimOptions{}, std::move(salto));
    FiPort = FSim->Launch();
    QVERIFY(FiPort > 0);
    // The factories form a chain: NewEncoder builds a TEncoder with the registered ship, and the
    // ship points to the simulator's port on this machine.
    TServiceRegistry::Instance().RegisterShip([this] {
        auto ship = std::make_shared<TShip>();
        ship->SetcHost(QStringLiteral("127.0.0.1"));
        ship->SetcPort(QString::number(FiPort));
        return ship;
    });
    TServiceRegistry::Instance().RegisterEncoder(
        [] { return std::make_unique<TEncoder>(TServiceRegistry::Instance().Ship()); });
}

void TestEncoderJob::init()
{
    // The test before may have left a script, the double or no tool at all, and the copy would
    // fail on an existing file.
    QFile::remove(FcTool);
    QVERIFY(QFile::copy(FcBin + QLatin1Char('/') + TEncoder::cToolName, FcTool));
    // Has to come before sim-reset, because a fault without a command name, such as "crash", hits
    // each command of the tool.
    qunsetenv("BADGORA_ENCODER_SIM_FAULT");
    RunTool({QStringLiteral("sim-reset")});
    // Some tests write Timeout=1. Left in place, it would shorten the watchdog of the tests after
    // them.
    QFile::remove(ConfigIniPath());
    // logEntriesOfOneJob compares the day's log as a whole, and cancelsOnlyWhatSaltoStillNames
    // expects one line to be absent, so old entries have to go.
    QDir(LogFolder()).removeRecursively();
    FProgress = std::make_shared<TRecordedProgress>();
    SetProgress(FProgress);
    // A switch of the whole process, which logEntriesOfOneJob turns on; each test starts with it
    // off.
    SetEncoderLogging(false);
}

void TestEncoderJob::cleanup()
{
    // A failed check leaves a test at once, before its own Refuse(QString()), so the refusal is
    // lifted here as well.
    FSalto->Refuse(QString());
    SetProgress(nullptr);
    qunsetenv("BADGORA_ENCODER_SIM_FAULT");
    for (const char *name :
         {"BADGORA_TOOL_DOUBLE", "BADGORA_TOOL_DOUBLE_DIR", "BADGORA_TOOL_DOUBLE_PROGRAM", "BADGORA_TOOL_DOUBLE_WATCH"})
        qunsetenv(name);
}

QString TestEncoderJob::RunTool(const QStringList &AArgs)
{
    QProcess tool;
    tool.start(FcTool, AArgs);
    // Waits at most 30 seconds. A tool that does not start or prints nothing gives an empty
    // string, which the comparing test has to notice.
    tool.waitForFinished(30000);
    return QString::fromUtf8(tool.readAllStandardOutput());
}

TBadgoraSettings TestEncoderJob::Settings() const
{
    TBadgoraSettings settings;
    settings.KeyA = StoredKeyOf(QStringLiteral("A0A1A2A3A4A5"));
    settings.KeyB = StoredKeyOf(QStringLiteral("B0B1B2B3B4B5"));
    // This becomes the tool's own "-t 5". The watchdog does not use it but reads Timeout from
    // CONFIG.INI, so tests that need an early stop write that file.
    settings.Timeout = QStringLiteral("5");
    settings.TimerPrint = QStringLiteral("1");
    settings.Encoder = QStringLiteral("Virtueller Encoder 1");
    settings.Printer = QStringLiteral("Virtueller Kartendrucker 1");
    return settings;
}

int TestEncoderJob::KeyStatus(const QString &AExtUserID, QString &ARomCode)
{
    QString error;
    // Starts apart from both 0 and 1. A failed read only logs a warning here, as the method cannot
    // end the test that called it.
    int status = -1;
    if (!TServiceRegistry::Instance().Ship()->GetUserKeyStatusAndRomCode(error, AExtUserID, status, ARomCode))
        qWarning().noquote() << "key status of" << AExtUserID << "not read:" << error;
    return status;
}

void TestEncoderJob::encodesMifareCard()
{
    RunTool({QStringLiteral("sim-load"), QStringLiteral("04A1B2C3"), QStringLiteral("0")});
    auto encoder = TServiceRegistry::Instance().NewEncoder();
    // Init turns the settings into the tool's arguments and must come before PrintAndEncode.
    QVERIFY(encoder->Init(Settings()));
    QString result, removed;
    QVERIFY2(encoder->PrintAndEncode(QStringLiteral("P000001"), result, removed), qPrintable(result));
    QCOMPARE(removed, QString());

    // SALTO received the card serial in its own form; the tool encoded the ID as read.
    QString romCode;
    QCOMPARE(KeyStatus(QStringLiteral("P000001"), romCode), 1);
    // The four bytes 04 A1 B2 C3 are filled up to seven with zeros and reversed.
    QCOMPARE(romCode, QStringLiteral("000000C3B2A104"));
    const QString status = RunTool({QStringLiteral("sim-status")});
    QVERIFY2(status.contains(QStringLiteral("04A1B2C3")), qPrintable(status));
    QVERIFY(status.contains(QStringLiteral("MifareBinaryData")));
    // The keys are handed to the tool on its command line; its status must not repeat them.
    QVERIFY(!status.contains(QStringLiteral("A0A1A2A3A4A5")));

    // The whole list is compared, so a missing, additional or swapped step fails. 5 is the maximum
    // of the window and the other numbers are positions in it.
    QCOMPARE(FProgress->Calls(), (QStringList{QStringLiteral("Show Medium wird kodiert 5"),
                                              QStringLiteral("Update Karten-ID holen... 1"),
                                              QStringLiteral("Update Daten holen... 2"),
                                              QStringLiteral("Update Encode... 4"), QStringLiteral("Close")}));
    // The tool's success line comes back.
    QFile resultFile(DataFolder() + QStringLiteral("error.dat"));
    QVERIFY(resultFile.open(QIODevice::ReadOnly));
    const QList<QByteArray> lines = resultFile.readAll().split('\n');
    // Splitting at LF leaves the CR at the end of the line, which trimmed removes. If the file has
    // only the code line, the expected message is empty.
    QCOMPARE(result, lines.size() > 1 ? QString::fromUtf8(lines.at(1)).trimmed().remove(QChar(0xFEFF)) : QString());
}

void TestEncoderJob::encodesDesfireCard()
{
    // The last argument is the card type, 1 for DESFire. It decides that DesfireBinaryData is sent
    // to the tool, and the ID of seven bytes is only reversed, not filled up.
    RunTool({QStringLiteral("sim-load"), QStringLiteral("04112233445566"), QStringLiteral("1")});
    auto encoder = TServiceRegistry::Instance().NewEncoder();
    encoder->Init(Settings());
    QString result, removed;
    QVERIFY2(encoder->PrintAndEncode(QStringLiteral("P000002"), result, removed), qPrintable(result));
    QString romCode;
    QCOMPARE(KeyStatus(QStringLiteral("P000002"), romCode), 1);
    QCOMPARE(romCode, QStringLiteral("66554433221104"));
    QVERIFY(RunTool({QStringLiteral("sim-status")}).contains(QStringLiteral("DesfireBinaryData")));
}

void TestEncoderJob::emptyKeyAReachesTheTool()
{
    RunTool({QStringLiteral("sim-load"), QStringLiteral("04A1B2C4"), QStringLiteral("0")});
    TEncoder encoder(TServiceRegistry::Instance().Ship());
    TBadgoraSettings settings = Settings();
    // A key that is stored but empty. Init accepts it, and the option must still reach the tool
    // with an empty argument.
    settings.KeyA = QStringLiteral("**");
    QVERIFY(encoder.Init(settings));
    // Each fragment begins with a blank, so fragments can be put together without separators. The
    // quotes keep the empty key visible to the splitting.
    QCOMPARE(encoder.Fragments().KeyA, QStringLiteral(" -a \"\""));
    QCOMPARE(encoder.Fragments().Printer, QStringLiteral(" -p \"Virtueller Kartendrucker 1\""));
    QCOMPARE(encoder.Fragments().Timeout, QStringLiteral(" -t 5"));
    QString result, removed;
    // The tool turns the empty key down. What matters is that its own message arrives and the job
    // does not fail silently.
    QVERIFY(!encoder.PrintAndEncode(QStringLiteral("P000003"), result, removed));
    QVERIFY2(!result.isEmpty(), "the tool's message reaches the operator");

    settings = Settings();
    // No stored text at all, unlike "**": the key was never set, and Init refuses the settings.
    settings.KeyA.clear();
    QVERIFY(!encoder.Init(settings));
}

void TestEncoderJob::encoderList()
{
    auto encoder = TServiceRegistry::Instance().NewEncoder();
    const QStringList list = encoder->GetEncoderList();
    QVERIFY2(list.size() >= 2, qPrintable(list.join(QLatin1Char('|'))));
    // The list starts with an empty entry for "no encoder chosen", so two entries are the least
    // that includes a real one.
    QCOMPARE(list.first(), QString());
    QVERIFY(list.contains(QStringLiteral("Virtueller Encoder 1")));
    QCOMPARE(FProgress->Calls().first(), QStringLiteral("Show Hole Encoder 2"));
    QCOMPARE(FProgress->Calls().last(), QStringLiteral("Close"));
}

void TestEncoderJob::toolMissing()
{
    QFile::remove(FcTool);
    auto encoder = TServiceRegistry::Instance().NewEncoder();
    // Completely empty, without even the blank first entry, when the tool cannot be asked.
    QCOMPARE(encoder->GetEncoderList(), QStringList());
    encoder->Init(Settings());
    QString result, removed;
    QVERIFY(!encoder->PrintAndEncode(QStringLiteral("P000001"), result, removed));
    QCOMPARE(result, QStringLiteral("Die Datei Badgora_CLI.exe ist nicht vorhanden."));
    // The tool is still missing, yet the message is about the person: the ExtUserID is checked
    // before the file.
    QVERIFY(!encoder->PrintAndEncode(QString(), result, removed));
    QCOMPARE(result, QStringLiteral("Keine ExtUserID vorhanden."));
}

void TestEncoderJob::hangingToolIsStopped()
{
    // One second in CONFIG.INI gives a watchdog of 1 * 1000 + 2000 = 3000 ms, the lower bound
    // checked below.
    WriteConfigIni(QStringLiteral("Settings"), QStringLiteral("Timeout"), QStringLiteral("1"));
    // The form is fault:command. The job's feed call still works, and only the reading of the ID
    // hangs.
    qputenv("BADGORA_ENCODER_SIM_FAULT", "hang:getid");
    // The ID of an earlier card must not be taken for the card that never came.
    QFile stale(DataFolder() + QStringLiteral("uid.dat"));
    QVERIFY(stale.open(QIODevice::WriteOnly));
    stale.write("04DEAD01\r\n0\r\n");
    stale.close();
    auto encoder = TServiceRegistry::Instance().NewEncoder();
    encoder->Init(Settings());
    QString result, removed;
    QElapsedTimer timer;
    timer.start();
    QVERIFY(!encoder->PrintAndEncode(QStringLiteral("P000004"), result, removed));
    QVERIFY2(timer.elapsed() >= 3000, qPrintable(QString::number(timer.elapsed())));
    // The tool hangs for good: only the watchdog ends the wait.
    QVERIFY2(timer.elapsed() < 60000, qPrintable(QString::number(timer.elapsed())));
    QCOMPARE(result, QStringLiteral("Es wurde keine Ergebnisdatei geliefert."));
    // The watchdog must have ended the process itself, not just stopped waiting for it.
    QVERIFY(!ProcessRunning(TEncoder::cToolName));
    QString romCode;
    // Without a card ID no key was requested, so none is recorded for this person.
    QCOMPARE(KeyStatus(QStringLiteral("P000004"), romCode), 0);
    // The watchdog closed the window; the job's later updates found none.
    QCOMPARE(FProgress->Calls().last(), QStringLiteral("Close"));
    // The step that asks SALTO for the key data is not reached.
    QVERIFY(!FProgress->Calls().contains(QStringLiteral("Update Daten holen... 2")));
}

namespace {

void WriteDataFile(const QString &AName, const QByteArray &AContent)
{
    // The name is added directly, so DataFolder() has to end with a separator.
    QFile file(DataFolder() + AName);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(file.write(AContent), AContent.size());
}

} // namespace

void TestEncoderJob::faultyToolFailsTheJob_data()
{
    QTest::addColumn<QByteArray>("fault");
    QTest::addColumn<bool>("staleFiles"); // uid.dat and a successful error.dat of an earlier card lie in Data/
    QTest::addColumn<bool>("keyRequested"); // SALTO was asked for the key data before the fault
    QTest::addColumn<QString>("message");
    const QString noResult = QStringLiteral("Es wurde keine Ergebnisdatei geliefert.");
    const QString emptyResult = QStringLiteral("Es wurden keine Ergebnisdaten gefunden.");
    QTest::newRow("crash on getid") << QByteArray("crash:getid") << false << false << noResult;
    // Without a command the fault hits feed, getid and encode alike. The old error.dat reports
    // success and the old uid.dat names a card; using either would make the job go on with a card
    // that was not read.
    QTest::newRow("crash on every command, old files left") << QByteArray("crash") << true << false << noResult;
    QTest::newRow("crash on encode") << QByteArray("crash:encode") << false << true << noResult;
    QTest::newRow("crash on encode, old files left") << QByteArray("crash:encode") << true << true << noResult;
    // The ID fails the check before SALTO is asked, so there is nothing to withdraw.
    QTest::newRow("damaged uid.dat") << QByteArray("damaged:getid") << false << false
                                     << QStringLiteral("Die Datei uid.dat enthält keine gültige Karten-ID. Die Karte "
                                                       "wurde nicht kodiert.");
    QTest::newRow("empty uid.dat") << QByteArray("empty:getid") << true << false << emptyResult;
    QTest::newRow("damaged error.dat on encode")
        << QByteArray("damaged:encode") << false << true << QStringLiteral("Die Ergebnisdatei error.dat des Encoders ist beschädigt.");
    QTest::newRow("empty error.dat on encode") << QByteArray("empty:encode") << true << true << emptyResult;
    // The message comes from the tool's own error.dat, unlike the crash rows, where the job has to
    // supply one.
    QTest::newRow("device fault on encode") << QByteArray("fail:encode") << false << true
                                            << QStringLiteral("Gerätefehler 17: Der Kartendrucker meldet eine Störung");
    // By the time encode hangs, SALTO has already handed out the data, so the watchdog's stop must
    // also lead to the withdrawal.
    QTest::newRow("hang on encode") << QByteArray("hang:encode") << false << true << noResult;
}

void TestEncoderJob::faultyToolFailsTheJob()
{
    QFETCH(QByteArray, fault);
    QFETCH(bool, staleFiles);
    QFETCH(bool, keyRequested);
    QFETCH(QString, message);
    // Counts on from row to row, as the simulator keeps its keys. The first row gets P000101 and,
    // as 101 is 65 in hex, the card 04A1B265.
    static int person = 100;
    const QString extUserID = QStringLiteral("P%1").arg(++person, 6, 10, QLatin1Char('0'));
    RunTool({QStringLiteral("sim-load"), QStringLiteral("04A1B2%1").arg(person, 2, 16, QLatin1Char('0')).toUpper(),
             QStringLiteral("0")});
    if (staleFiles) {
        WriteDataFile(QStringLiteral("uid.dat"), "04DEAD01\r\n0\r\n");
        WriteDataFile(QStringLiteral("error.dat"), "0\r\nKarte kodiert\r\n");
    }
    QString romCodeBefore;
    // Rows that fail before SALTO is asked must leave exactly this state behind.
    const int statusBefore = KeyStatus(extUserID, romCodeBefore);
    // Three seconds instead of the 22 that apply without CONFIG.INI.
    if (fault.startsWith("hang"))
        WriteConfigIni(QStringLiteral("Settings"), QStringLiteral("Timeout"), QStringLiteral("1"));
    // Set after sim-load, which the plain "crash" fault would have hit as well.
    qputenv("BADGORA_ENCODER_SIM_FAULT", fault);
    auto encoder = TServiceRegistry::Instance().NewEncoder();
    QVERIFY(encoder->Init(Settings()));
    // The key status read above also sends requests, so the recording starts anew here.
    FSalto->Clear();
    QString result, removed;
    QVERIFY2(!encoder->PrintAndEncode(extUserID, result, removed), qPrintable(result));
    // SALTO recorded the key when it handed out the data: the card holds nothing, so the key goes again.
    if (keyRequested)
        message += QStringLiteral("\rDer Schlüssel wurde in SALTO wieder entzogen.");
    QCOMPARE(result, message);
    // Exactly one cancellation where a key had been recorded and none otherwise; a blind
    // cancellation would show here.
    QCOMPARE(FSalto->Requests(QStringLiteral("SaltoDBUser.CancelKey")).size(), keyRequested ? 1 : 0);
    QCOMPARE(removed, QString());
    QCOMPARE(FProgress->Calls().last(), QStringLiteral("Close"));
    // Needed before sim-status, which would crash as well under a fault without a command.
    qunsetenv("BADGORA_ENCODER_SIM_FAULT");
    // No card carries this person's key, and without a card ID SALTO was not touched.
    QVERIFY(!RunTool({QStringLiteral("sim-status")}).contains(extUserID));
    QString romCode;
    const int status = KeyStatus(extUserID, romCode);
    if (!keyRequested) {
        QCOMPARE(status, statusBefore);
        QCOMPARE(romCode, romCodeBefore);
    } else {
        QCOMPARE(status, 0);
        QCOMPARE(romCode, QString());
    }
    // The file holds the card's key data, so it must be gone whichever step failed.
    QVERIFY(!QFile::exists(DataFolder() + QStringLiteral("code.dat")));
}

void TestEncoderJob::toolThatCannotStart_data()
{
    QTest::addColumn<bool>("noProgram"); // the file is no program at all, else a program the user may not run
    QTest::newRow("not executable") << false;
    QTest::newRow("no program") << true;
}

void TestEncoderJob::toolThatCannotStart()
{
    QFETCH(bool, noProgram);
    QString romCodeBefore;
    const int statusBefore = KeyStatus(QStringLiteral("P000090"), romCodeBefore);
    if (noProgram) {
        QFile::remove(FcTool);
        QFile text(FcTool);
        QVERIFY(text.open(QIODevice::WriteOnly));
        text.write("Kein Programm\r\n");
        text.close();
        // The file gets the right to run, so the start fails because of its content and not
        // because of its permissions.
        QVERIFY(
            QFile::setPermissions(FcTool, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner));
    } else {
#ifdef Q_OS_WIN
        // The right to run a file is in its access list; QFile::setPermissions sets the read-only attribute.
        if (RunningUnderWine())
            QSKIP("Wine starts a program whose access list does not let the user run it.");
        QString error;
        QVERIFY2(DenyRunning(FcTool, error), qPrintable(error));
#else
        // Readable but not executable. The file exists, so the check for a missing tool passes and
        // only the start fails.
        QVERIFY(QFile::setPermissions(FcTool, QFileDevice::ReadOwner | QFileDevice::WriteOwner));
#endif
    }
    // Both files would pass for a finished card, so a success after the failed start could only
    // come from them.
    WriteDataFile(QStringLiteral("uid.dat"), "04DEAD02\r\n0\r\n");
    WriteDataFile(QStringLiteral("error.dat"), "0\r\nKarte kodiert\r\n");
    auto encoder = TServiceRegistry::Instance().NewEncoder();
    QVERIFY(encoder->Init(Settings()));
    QString result, removed;
    QVERIFY(!encoder->PrintAndEncode(QStringLiteral("P000090"), result, removed));
    QVERIFY2(result.startsWith(QStringLiteral("Die Datei Badgora_CLI.exe konnte nicht gestartet werden: ")), qPrintable(result));
    // The beginning checked above has 57 characters, so more than 58 means that the system's
    // reason follows.
    QVERIFY2(result.size() > 58, "the reason is named");
    QString romCode;
    // The tool has to fail before SALTO is asked: neither the status nor the ROM code may have
    // changed.
    QCOMPARE(KeyStatus(QStringLiteral("P000090"), romCode), statusBefore);
    QCOMPARE(romCode, romCodeBefore);
    QCOMPARE(encoder->GetEncoderList(), QStringList());
}

void TestEncoderJob::staleEncoderListIsNotShown()
{
    WriteDataFile(QStringLiteral("encoders.dat"), "Alter Encoder\r\n");
    qputenv("BADGORA_ENCODER_SIM_FAULT", "crash:listencoders");
    auto encoder = TServiceRegistry::Instance().NewEncoder();
    // The tool crashes and leaves the old encoders.dat as the only source; the result must be
    // empty and not the old name.
    QCOMPARE(encoder->GetEncoderList(), QStringList());
    qunsetenv("BADGORA_ENCODER_SIM_FAULT");
    // The same object works again once the fault is gone, and its list comes from the new file
    // alone.
    const QStringList list = encoder->GetEncoderList();
    QVERIFY2(list.contains(QStringLiteral("Virtueller Encoder 1")), qPrintable(list.join(QLatin1Char('|'))));
    QVERIFY(!list.contains(QStringLiteral("Alter Encoder")));
}

void TestEncoderJob::logEntriesOfOneJob_data()
{
    QTest::addColumn<QString>("argument");
    QTest::addColumn<bool>("logged");
    QTest::newRow("encoderlogging") << QStringLiteral("encoderlogging") << true;
    // The argument is compared exactly, so other capitals leave the logging off.
    QTest::newRow("other letter case") << QStringLiteral("EncoderLogging") << false;
}

void TestEncoderJob::logEntriesOfOneJob()
{
    QFETCH(QString, argument);
    QFETCH(bool, logged);
    // The list has the form of a program's arguments, with the program name first.
    InitEncoderLogging({QStringLiteral("badgora"), argument});
    RunTool({QStringLiteral("sim-load"), QStringLiteral("04A1B2C5"), QStringLiteral("0")});
    auto encoder = TServiceRegistry::Instance().NewEncoder();
    encoder->Init(Settings());
    QString result, removed;
    QVERIFY2(encoder->PrintAndEncode(QStringLiteral("P000006"), result, removed), qPrintable(result));
    // Switched off before the log is read and checked, as it applies to the whole process.
    SetEncoderLogging(false);
    const QString log = TodaysLog();
    if (!logged) {
        // With logging off a successful job writes nothing at all, so the log must be empty.
        QCOMPARE(log, QString());
        return;
    }
    QStringList entries;
    for (const QString &line : log.split(QStringLiteral("\r\n"), Qt::SkipEmptyParts)) {
        const QString text = line.section(QStringLiteral(" | "), 1);
        QVERIFY2(text.startsWith(QStringLiteral("UEncoder: ")), qPrintable(line));
        // "UEncoder: " has 10 characters, and the last word, the time stamp, is cut off:
        // "UEncoder: StartTimer" followed by a stamp leaves "StartTimer".
        entries.append(text.mid(10).section(QLatin1Char(' '), 0, -2)); // without the time stamp
    }
    // The order is the course of a job: feed the card, read its ID, fetch the data, encode,
    // evaluate the result. Each of the three tool runs lies between its own StartTimer and
    // EndTimer, and both keys are logged as "***".
    const QStringList expected{
        QStringLiteral("Init"),
        QStringLiteral("GetCardID: (feed  -p \"Virtueller Kartendrucker 1\")"),
        QStringLiteral("StartTimer"),
        QStringLiteral("EndTimer"),
        QStringLiteral("GetCardID: (getid -e \"Virtueller Encoder 1\" -t 5)"),
        QStringLiteral("StartTimer"),
        QStringLiteral("EndTimer"),
        QStringLiteral("GetCardID: CardType 0 (0 = Mifare, 1 = Desfire)"),
        QStringLiteral("GetBinaryData: Start"),
        QStringLiteral("QDCodeEncode: Start"),
        QStringLiteral("QDCodeEncode: encode (encode -e \"Virtueller Encoder 1\" -p \"Virtueller Kartendrucker 1\" "
                       "-u \"04A1B2C5\" -a \"***\" -b \"***\" -t 5)"),
        QStringLiteral("StartTimer"),
        QStringLiteral("EndTimer"),
        QStringLiteral("ResultAuswerten: Start"),
        QStringLiteral("ResultAuswerten: Ende (-1, ") + result + QLatin1Char(')'),
        QStringLiteral("QDCodeEncode: Ende")};
    // Creating the encoder may log as well, so the comparison starts at the Init entry.
    QCOMPARE(entries.mid(entries.indexOf(QStringLiteral("Init"))), expected);
    QVERIFY(!log.contains(QStringLiteral("A0A1A2A3A4A5")));
}

void TestEncoderJob::withdrawsTheCardFromItsOwner()
{
    // P000007 holds the card already.
    QString error;
    auto ship = TServiceRegistry::Instance().Ship();
    // Asking for the key data is enough to make P000007 the holder, as SALTO records the key when
    // it hands the data out. The ROM code is that of the card 04A1B2C7 loaded below.
    QVERIFY(!ship->GetBinaryData(QStringLiteral("P000007"), QStringLiteral("000000C7B2A104"), error).isEmpty());
    QString romCode;
    QCOMPARE(KeyStatus(QStringLiteral("P000007"), romCode), 1);
    // Maps a ROM code to the person who holds it. P000008 stands under the empty code, a person
    // without a card.
    const QHash<QString, QString> romCodes{{romCode, QStringLiteral("P000007")}, {QString(), QStringLiteral("P000008")}};

    RunTool({QStringLiteral("sim-load"), QStringLiteral("04A1B2C7"), QStringLiteral("0")});
    auto encoder = TServiceRegistry::Instance().NewEncoder();
    encoder->Init(Settings());
    // The encoder gets the address of the map, so the map must live until the job is done.
    encoder->SetRomCodeMap(&romCodes);
    QString result, removed;
    QVERIFY2(encoder->PrintAndEncode(QStringLiteral("P000008"), result, removed), qPrintable(result));
    // The former owner is reported back, so the caller can update what it shows for that person.
    QCOMPARE(removed, QStringLiteral("P000007"));
    // The card changes hands completely: the old key is cancelled and the new one recorded under
    // the same ROM code.
    QCOMPARE(KeyStatus(QStringLiteral("P000007"), romCode), 0);
    QCOMPARE(KeyStatus(QStringLiteral("P000008"), romCode), 1);
    QCOMPARE(romCode, QStringLiteral("000000C7B2A104"));
}

void TestEncoderJob::settingsTheToolCannotTakeAreRefused_data()
{
    QTest::addColumn<QString>("printer");
    QTest::addColumn<QString>("keyA");
    QTest::addColumn<QString>("keyB");
    QTest::addColumn<QString>("message");
    const QString good = StoredKeyOf(QStringLiteral("A0A1A2A3A4A5"));
    // Protected for another user: the tag does not match this user's key.
    const QString foreign = QStringLiteral("*BGAES1:AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA*");
    // The quote would end the -p argument early, and the rest would reach the tool as an option -u
    // with another card ID.
    QTest::newRow("quote in the printer name")
        << QStringLiteral("Karten\" -u \"FALSCH") << good << good
        << QStringLiteral("Der Druckername enthält ein Anführungszeichen");
    // An empty printer means that the one from Settings() is kept, so each row has just one bad
    // value.
    QTest::newRow("key A of another user") << QString() << foreign << good
                                           << QStringLiteral("Der Schlüssel A kann nicht gelesen werden. ");
    QTest::newRow("key B of another user") << QString() << good << foreign
                                           << QStringLiteral("Der Schlüssel B kann nicht gelesen werden. ");
}

void TestEncoderJob::settingsTheToolCannotTakeAreRefused()
{
    QFETCH(QString, printer);
    QFETCH(QString, keyA);
    QFETCH(QString, keyB);
    QFETCH(QString, message);
    auto encoder = TServiceRegistry::Instance().NewEncoder();
    TBadgoraSettings settings = Settings();
    if (!printer.isEmpty())
        settings.Printer = printer;
    settings.KeyA = keyA;
    settings.KeyB = keyB;
    // The result is not looked at here; the refusal has to come back from PrintAndEncode with a
    // message for the operator.
    encoder->Init(settings);
    // Removed so that its absence afterwards shows that the tool was not asked for a card.
    QFile::remove(DataFolder() + QStringLiteral("uid.dat"));
    QString result, removed;
    QVERIFY(!encoder->PrintAndEncode(QStringLiteral("P000001"), result, removed));
    QVERIFY2(result.startsWith(message), qPrintable(result));
    QVERIFY(!QFile::exists(DataFolder() + QStringLiteral("uid.dat")));
    QVERIFY(!FProgress->Calls().contains(QStringLiteral("Update Karten-ID holen... 1")));
}

void TestEncoderJob::newEncoderStopsARunningTool()
{
    // Without a command name the hang applies to listencoders too, so the process stays until
    // somebody ends it.
    qputenv("BADGORA_ENCODER_SIM_FAULT", "hang");
    QProcess tool;
    tool.start(FcTool, {QStringLiteral("listencoders")});
    QVERIFY(tool.waitForStarted());
    QTRY_VERIFY(ProcessRunning(TEncoder::cToolName));
    // Creating the encoder is the step under test: it ends a tool still running under the same
    // name, here one that no encoder started.
    auto encoder = TServiceRegistry::Instance().NewEncoder();
    QVERIFY(tool.state() == QProcess::NotRunning || tool.waitForFinished(5000));
    QVERIFY(!ProcessRunning(TEncoder::cToolName));
}

void TestEncoderJob::cancelsOnlyWhatSaltoStillNames_data()
{
    QTest::addColumn<QString>("owner");
    QTest::addColumn<QString>("newHolder");
    QTest::addColumn<QString>("card");
    QTest::addColumn<QString>("ownersCardNow"); // empty: the owner gave the card back without a new one
    QTest::addColumn<bool>("lowerCase");        // SALTO writes the owner's ROM code in small letters
    QTest::addColumn<bool>("cancelled");
    QTest::newRow("owner still holds the card") << QStringLiteral("P000021") << QStringLiteral("P000022")
                                                << QStringLiteral("04A1B2D1") << QStringLiteral("04A1B2D1") << false
                                                << true;
    // The ROM codes must be compared without regard to case, or the owner's key would wrongly
    // stay.
    QTest::newRow("owner still holds the card, SALTO in small letters")
        << QStringLiteral("P000029") << QStringLiteral("P000030") << QStringLiteral("04A1B2D5")
        << QStringLiteral("04A1B2D5") << true << true;
    // The map still names the owner, but SALTO already lists another card. Cancelling now would
    // take away the valid new one.
    QTest::newRow("owner got another card since") << QStringLiteral("P000023") << QStringLiteral("P000024")
                                                  << QStringLiteral("04A1B2D2") << QStringLiteral("04A1B2E2") << false
                                                  << false;
    QTest::newRow("owner holds no card since") << QStringLiteral("P000025") << QStringLiteral("P000026")
                                               << QStringLiteral("04A1B2D3") << QString() << false << false;
}

void TestEncoderJob::cancelsOnlyWhatSaltoStillNames()
{
    QFETCH(QString, owner);
    QFETCH(QString, newHolder);
    QFETCH(QString, card);
    QFETCH(QString, ownersCardNow);
    QFETCH(bool, lowerCase);
    QFETCH(bool, cancelled);
    // The desk's map still says what it said when the persons were loaded: the card is the owner's.
    QString error;
    auto ship = TServiceRegistry::Instance().Ship();
    // Type 0 is Mifare, the same type that sim-load gives the card below.
    const QString ownersRomCode = lowerCase ? CardIdForShip(card, 0).toLower() : CardIdForShip(card, 0);
    QVERIFY(!ship->GetBinaryData(owner, ownersRomCode, error).isEmpty());
    // Filled before the owner's card changes, so in the last two rows it is out of date when the
    // job uses it.
    const QHash<QString, QString> staleMap{{ownersRomCode, owner}};
    // No card now: the key is cancelled. Another card: its data is requested, which replaces the
    // entry. The same card: nothing is done, and the map is still right.
    if (ownersCardNow.isEmpty())
        QVERIFY2(ship->SetUserCancelKey(error, owner), qPrintable(error));
    else if (ownersCardNow != card)
        QVERIFY(!ship->GetBinaryData(owner, CardIdForShip(ownersCardNow, 0), error).isEmpty());

    RunTool({QStringLiteral("sim-load"), card, QStringLiteral("0")});
    auto encoder = TServiceRegistry::Instance().NewEncoder();
    encoder->Init(Settings());
    encoder->SetRomCodeMap(&staleMap);
    // Drops the requests of the preparation, which in one row include a CancelKey that must not
    // count.
    FSalto->Clear();
    QString result, removed;
    QVERIFY2(encoder->PrintAndEncode(newHolder, result, removed), qPrintable(result));

    QCOMPARE(removed, cancelled ? owner : QString());
    QCOMPARE(FSalto->Requests(QStringLiteral("SaltoDBUser.CancelKey")).size(), cancelled ? 1 : 0);
    QString romCode;
    // The condition is "cancelled or no card now", so 1 is expected only for the owner with
    // another card.
    QCOMPARE(KeyStatus(owner, romCode), cancelled || ownersCardNow.isEmpty() ? 0 : 1);
    QCOMPARE(romCode, cancelled || ownersCardNow.isEmpty() ? QString() : CardIdForShip(ownersCardNow, 0));
    QCOMPARE(KeyStatus(newHolder, romCode), 1);
    QCOMPARE(romCode, CardIdForShip(card, 0));
    // The line names the card, the owner and what SALTO lists instead, either "kein Medium" or the
    // new ROM code.
    const QString logLine = QStringLiteral("Karte %1: SALTO nennt sie nicht mehr als Medium von %2 (%3). Der Schlüssel "
                                           "von %2 wurde nicht entzogen.")
                                .arg(CardIdForShip(card, 0), owner,
                                     ownersCardNow.isEmpty() ? QStringLiteral("kein Medium")
                                                             : QStringLiteral("Medium ") + CardIdForShip(ownersCardNow, 0));
    // Logged exactly when the cancellation was left out, and although the encoder logging is off
    // in this test.
    QCOMPARE(TodaysLog().contains(logLine), !cancelled);
}

void TestEncoderJob::formerOwnerUnreadableStopsTheJob()
{
    const QString owner = QStringLiteral("P000027");
    const QString card = QStringLiteral("04A1B2D4");
    QString error;
    auto ship = TServiceRegistry::Instance().Ship();
    QVERIFY(!ship->GetBinaryData(owner, CardIdForShip(card, 0), error).isEmpty());
    const QHash<QString, QString> romCodes{{CardIdForShip(card, 0), owner}};

    RunTool({QStringLiteral("sim-load"), card, QStringLiteral("0")});
    auto encoder = TServiceRegistry::Instance().NewEncoder();
    encoder->Init(Settings());
    encoder->SetRomCodeMap(&romCodes);
    FSalto->Clear();
    // Set only after the owner's key is recorded. It blocks the question whether the card still
    // belongs to the owner.
    FSalto->Refuse(QStringLiteral("SaltoDBUserList.Read"));
    QString result, removed;
    QVERIFY(!encoder->PrintAndEncode(QStringLiteral("P000028"), result, removed));
    // Lifted before the checks, since KeyStatus has to read from SALTO again.
    FSalto->Refuse(QString());

    QVERIFY2(result.startsWith(QStringLiteral("Ob die Karte noch ein Medium der Person P000027 ist, konnte in SALTO "
                                              "nicht geprüft werden. Die Karte wurde nicht kodiert. ")),
             qPrintable(result));
    QVERIFY2(result.contains(TRecordingSimulator::cRefusal), qPrintable(result));
    QCOMPARE(removed, QString());
    // Nothing was cancelled blindly, and the card was not handed to anyone.
    QCOMPARE(FSalto->Requests(QStringLiteral("SaltoDBUser.CancelKey")), QStringList());
    // The job stops before the key data is requested, so SALTO never records the card for P000028.
    QCOMPARE(FSalto->Requests(QStringLiteral("Encoder.SaltoDBUser.GetKeyBinaryData")), QStringList());
    QString romCode;
    QCOMPARE(KeyStatus(owner, romCode), 1);
    QCOMPARE(romCode, CardIdForShip(card, 0));
    QCOMPARE(KeyStatus(QStringLiteral("P000028"), romCode), 0);
}

void TestEncoderJob::failedEncodingWithdrawsTheKey_data()
{
    QTest::addColumn<QString>("refused");
    QTest::addColumn<QString>("note");
    QTest::addColumn<int>("statusAfter");
    // statusAfter is 0 only here: the cancellation went through. In the other two rows the key
    // stays recorded and the message has to say so.
    QTest::newRow("withdrawn") << QString() << QStringLiteral("Der Schlüssel wurde in SALTO wieder entzogen.") << 0;
    QTest::newRow("cancellation refused")
        << QStringLiteral("SaltoDBUser.CancelKey")
        << QStringLiteral("Der Schlüssel konnte in SALTO nicht wieder entzogen werden. ") << 1;
    QTest::newRow("key not readable") << QStringLiteral("SaltoDBUserList.Read")
                                      << QStringLiteral("Ob SALTO den Schlüssel dieser Karte noch führt, konnte nicht "
                                                        "geprüft werden. ")
                                      << 1;
}

void TestEncoderJob::failedEncodingWithdrawsTheKey()
{
    QFETCH(QString, refused);
    QFETCH(QString, note);
    QFETCH(int, statusAfter);
    // Begins with P000031 and, as 31 is 1F in hex, the card 04A1B31F, so no row meets the key that
    // an earlier one left behind.
    static int person = 30;
    const QString extUserID = QStringLiteral("P%1").arg(++person, 6, 10, QLatin1Char('0'));
    const QString card = QStringLiteral("04A1B3%1").arg(person, 2, 16, QLatin1Char('0')).toUpper();
    RunTool({QStringLiteral("sim-load"), card, QStringLiteral("0")});
    qputenv("BADGORA_ENCODER_SIM_FAULT", "fail:encode");
    auto encoder = TServiceRegistry::Instance().NewEncoder();
    encoder->Init(Settings());
    // In force only while the job runs. It does not stop the request for the key data, so the job
    // gets as far as the failing encode.
    FSalto->Refuse(refused);
    QString result, removed;
    QVERIFY(!encoder->PrintAndEncode(extUserID, result, removed));
    FSalto->Refuse(QString());

    // The tool's own message comes first. A CR separates it from the note about the key.
    const QString failure = QStringLiteral("Gerätefehler 17: Der Kartendrucker meldet eine Störung\r");
    QVERIFY2(result.startsWith(failure + note), qPrintable(result));
    // After a refusal SALTO's reason is appended, so beginning and end are checked; without one
    // the text must match completely.
    if (!refused.isEmpty())
        QVERIFY2(result.endsWith(TRecordingSimulator::cRefusal), qPrintable(result));
    else
        QCOMPARE(result, failure + note);
    QString romCode;
    QCOMPARE(KeyStatus(extUserID, romCode), statusAfter);
    // A key that could not be withdrawn must still name this card.
    QCOMPARE(romCode, statusAfter == 0 ? QString() : CardIdForShip(card, 0));
}

void TestEncoderJob::scriptToolIsStoppedWithItsChildren_data()
{
    QTest::addColumn<bool>("script");
#ifndef Q_OS_WIN
    QTest::newRow("script tool") << true;
#endif
    QTest::newRow("tool that starts a program") << false;
}

void TestEncoderJob::scriptToolIsStoppedWithItsChildren()
{
    QFETCH(bool, script);
    const QString childPidFile = FHome.filePath(QStringLiteral("child.pid"));
    // Also serves as proof below that the child really ran, so one from an earlier row must not
    // remain.
    QFile::remove(childPidFile);
    const QString readyFile = FHome.filePath(QStringLiteral("ready"));
    const QString goFile = FHome.filePath(QStringLiteral("go"));
    QFile::remove(readyFile);
    QFile::remove(goFile);
    // Declared out here because it has to fire while PrintAndEncode waits. For the script tool it
    // is not started.
    QTimer go;
    if (script) {
#ifndef Q_OS_WIN
        // A tool run through an interpreter: neither "sh" nor its child "sleep" carries the tool's name.
        WriteScriptTool(FcTool, QStringLiteral("case \"$1\" in\n"
                                               "getid) sleep 90 & echo $! > '%1'; wait ;;\n"
                                               "esac\n"
                                               "exit 0\n")
                                    .arg(childPidFile));
#endif
    } else {
        // The tests' double as the tool starts a program of another name on getid, which the stop by name
        // does not find. On Windows the tool's run is a job object that the tool joins a moment after it
        // started, and a child started before that would escape: the double starts its child only on the
        // go, given while the wait on the tool lets events run, so after the tool joined.
        PlaceToolDouble(FcTool, "spawn", FHome.path(), ToolDouble());
        QObject::connect(&go, &QTimer::timeout, [&] {
            // The go is written once, after the double has reported itself ready.
            if (QFile::exists(readyFile) && !QFile::exists(goFile)) {
                QFile file(goFile);
                if (file.open(QIODevice::WriteOnly))
                    file.write("go\n");
            }
        });
        go.start(20);
    }
    // The watchdog is due after 1 * 1000 + 2000 = 3000 ms, the lower bound checked after the job.
    WriteConfigIni(QStringLiteral("Settings"), QStringLiteral("Timeout"), QStringLiteral("1"));
    auto encoder = TServiceRegistry::Instance().NewEncoder();
    encoder->Init(Settings());
    QString result, removed;
    QElapsedTimer timer;
    timer.start();
    QVERIFY(!encoder->PrintAndEncode(QStringLiteral("P000040"), result, removed));
    const qint64 elapsed = timer.elapsed();
    // An earlier return would mean that the tool ended by itself and the watchdog was not tested.
    QVERIFY2(elapsed >= 1 * 1000 + 2000, qPrintable(QString::number(elapsed)));
    // Without the watchdog the wait lasts as long as the script's sleep (90 s).
    QVERIFY2(elapsed < 60000, qPrintable(QString::number(elapsed)));
    QCOMPARE(result, QStringLiteral("Es wurde keine Ergebnisdatei geliefert."));
    QCOMPARE(FProgress->Calls().last(), QStringLiteral("Close"));

    QFile pidFile(childPidFile);
    QVERIFY(pidFile.open(QIODevice::ReadOnly));
    bool isPid = false;
    const qint64 child = pidFile.readAll().trimmed().toLongLong(&isPid);
    QVERIFY(isPid && child > 0);
    // Ending the tool alone is not enough, as its child would keep running. Polled, because the
    // child may disappear a little later.
    QTRY_VERIFY2(!ProcessAlive(child), "the script's child outlived the watchdog");
}

void TestEncoderJob::codeFileIsTheToolsOnlyWhileItEncodes_data()
{
    QTest::addColumn<QByteArray>("fault");
    QTest::addColumn<bool>("encoded");
    // An empty fault leaves the tool working, so the protection of the file is checked in a
    // successful job too.
    QTest::newRow("card encoded") << QByteArray() << true;
    QTest::newRow("device fault on encode") << QByteArray("fail:encode") << false;
    QTest::newRow("crash on encode") << QByteArray("crash:encode") << false;
}

void TestEncoderJob::codeFileIsTheToolsOnlyWhileItEncodes()
{
    QFETCH(QByteArray, fault);
    QFETCH(bool, encoded);
    // The real tool behind a script that notes the mode of code.dat when it is asked to encode.
    const QString codeFile = DataFolder() + QStringLiteral("code.dat");
    const QString modeFile = FHome.filePath(QStringLiteral("code-mode.txt"));
    // A mode noted in an earlier row would otherwise pass for this one.
    QFile::remove(modeFile);
#ifdef Q_OS_WIN
    // Behind the tests' double, which notes who besides the user may read it, from its access list.
    PlaceToolDouble(FcTool, "wrap", FHome.path(), FcBin + QLatin1Char('/') + TEncoder::cToolName);
    qputenv("BADGORA_TOOL_DOUBLE_WATCH", codeFile.toLocal8Bit());
#else
    // stat prints the rights in octal, and only for encode. exec then replaces the shell with the
    // real tool and passes on all arguments, so sim-load, feed and getid work as usual.
    WriteScriptTool(FcTool, QStringLiteral("if [ \"$1\" = encode ]; then stat -c %a '%1' > '%2'; fi\n"
                                           "exec '%3' \"$@\"\n")
                                .arg(codeFile, modeFile, FcBin + QLatin1Char('/') + TEncoder::cToolName));
#endif
    // Begins with P000051 and, as 51 is 33 in hex, the card 04A1B433.
    static int person = 50;
    const QString extUserID = QStringLiteral("P%1").arg(++person, 6, 10, QLatin1Char('0'));
    RunTool({QStringLiteral("sim-load"), QStringLiteral("04A1B4%1").arg(person, 2, 16, QLatin1Char('0')).toUpper(),
             QStringLiteral("0")});
    if (!fault.isEmpty())
        qputenv("BADGORA_ENCODER_SIM_FAULT", fault);
    auto encoder = TServiceRegistry::Instance().NewEncoder();
    encoder->Init(Settings());
    QString result, removed;
    QCOMPARE(encoder->PrintAndEncode(extUserID, result, removed), encoded);

    QFile mode(modeFile);
    // If the file is missing, the job ended before encode and there was no code.dat to look at.
    QVERIFY2(mode.open(QIODevice::ReadOnly), "the tool was asked to encode");
#ifdef Q_OS_WIN
    QCOMPARE(mode.readAll().trimmed(), QByteArray("user only"));
#else
    // Read and write for the owner and nothing for anyone else, at the moment when the tool reads
    // the file.
    QCOMPARE(mode.readAll().trimmed(), QByteArray("600"));
#endif
    // The file has to be removed after a failed or crashed encode as well as after a successful
    // one.
    QVERIFY2(!QFile::exists(codeFile), "the card's key data stayed on disk");
}

// A QCoreApplication is enough: progress is recorded instead of shown, while timers and processes
// still need its event handling.
QTEST_GUILESS_MAIN(TestEncoderJob)
#include "tst_encoder_job.moc"
