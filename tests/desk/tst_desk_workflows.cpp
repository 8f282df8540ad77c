#include "TRecordedProgress.h"
#include "TScriptedDialogs.h"
#include "TScriptedReportSelection.h"
#include "TSimThread.h"
#include "TSimUserGenerator.h"
#include "TSimUsers.h"
#include "UTestFiles.h"

#include "TRecordingReportFrontEnd.h"
#include "TStandInEncoderSettings.h"
#include "db/TKorvelDB.h"
#include "db/TdtmDB.h"
#include "db/USignatureStore.h"
#include "desk/IPersonView.h"
#include "desk/IReportSelection.h"
#include "desk/ISignatureCapture.h"
#include "desk/TCardPrintJob.h"
#include "desk/TDeskWorkflows.h"
#include "desk/TPersonSession.h"
#include "desk/UServiceRegistry.h"
#include "desk/UShip.h"
#include "encoder/TEncoder.h"
#include "foundation/EBadgoraError.h"
#include "foundation/UBusyCursor.h"
#include "foundation/UOperatorDialogs.h"
#include "foundation/UProgress.h"
#include "foundation/USettings.h"
#include "persons/TPersonTable.h"
#include "persons/TPrintedList.h"
#include "reports/IReportFrontEnd.h"
#include "reports/TReportEngine.h"
#include "reports/TReportRenderer.h"

#include <QDir>
#include <QFile>
#include <QMutex>
#include <QProcess>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace {

using F = TPersonField;
using K = TScriptedDialogs::TKind;

// The card that stands in the printer in "cardOfAnotherPerson", as the tool reads it and as SALTO knows it.
const QString cForeignCard = QStringLiteral("04A1B2C7");
// The ROM code is the card number with its bytes reversed and padded in front to seven bytes: 04
// A1 B2 C7 becomes 00 00 00 C7 B2 A1 04. Both constants must change together.
const QString cForeignRom = QStringLiteral("000000C7B2A104");

// The five-button question's answers as the box returns them.
const int cJa = ModalResultOf(cBtnReplace);
// Also settles the question for the later holders in the run, so a case queues it once however
// many persons follow.
const int cJaAlle = ModalResultOf(cBtnReplaceAll);
// Keeps the medium of this one person; the next holder is asked again.
const int cNein = ModalResultOf(cBtnKeep);
// Keeps this medium and those of all later holders without asking; persons without a medium still
// get theirs.
const int cNie = ModalResultOf(cBtnKeepAll);
// Ends the run before anything is encoded, but does not undo withdrawals already made.
const int cAbbruch = ModalResultOf(cBtnStopRun);

// Compared with the captions the box was given, so the order counts as well as the wording.
const QStringList cMediumCaptions{QStringLiteral("Ja"), QStringLiteral("Ja alle"), QStringLiteral("Nein"),
                                  QStringLiteral("Nie"), QStringLiteral("Abbruch")};

// The day the desk works on: the access of the expired person ended before it.
const QDate cToday(2026, 5, 4);

// Key status and key existence are derived from the ROM code, so a simulated person cannot have a
// code without a key or a key without a code. An empty code means no medium.
void SetPerson(TSimUser &AUser, const QString &AVorname, const QString &ANachname, const QString &ARomCode)
{
    AUser.Text(TSimUser::cFirstName) = AVorname;
    AUser.Text(TSimUser::cLastName) = ANachname;
    AUser.Text(TSimUser::cCurrentROMCode) = ARomCode;
    AUser.Integer(TSimUser::cCurrentKeyStatus) = ARomCode.isEmpty() ? 0 : 1;
    AUser.Integer(TSimUser::cCurrentKeyExists) = ARomCode.isEmpty() ? 0 : 1;
    // Nobody is asked about a blocked or ended access unless a case sets it.
    AUser.Integer(TSimUser::cIsBanned) = 0;
    // Well after cToday, so the question about an ended access stays away by default.
    AUser.Text(TSimUser::cUserExpiration) = QStringLiteral("2030-12-31T23:59:59");
}

// P000001 and P000003 hold no medium; P000002, P000004 and P000005 hold one; P000006 holds the foreign card;
// P000007 is blocked in SALTO and P000008's access ended on 31.03.2025, neither holds a medium.
TSimUsers DeskUsers()
{
    // Index and ID are one apart: users[0] is P000001 and users[5] is P000006. The persons are
    // told apart by this position throughout the cases.
    std::vector<TSimUser> users = TSimUserGenerator::Generate(8);
    SetPerson(users[0], QStringLiteral("Anna"), QStringLiteral("Albrecht"), QString());
    SetPerson(users[1], QStringLiteral("Bernd"), QStringLiteral("Berger"), QStringLiteral("04AA0000000002"));
    SetPerson(users[2], QStringLiteral("Clara"), QStringLiteral("Conrad"), QString());
    SetPerson(users[3], QStringLiteral("Dora"), QStringLiteral("Dietz"), QStringLiteral("04AA0000000004"));
    SetPerson(users[4], QStringLiteral("Emil"), QStringLiteral("Engel"), QStringLiteral("04AA0000000005"));
    SetPerson(users[5], QStringLiteral("Frieda"), QStringLiteral("Fuchs"), cForeignRom);
    SetPerson(users[6], QStringLiteral("Gustav"), QStringLiteral("Gross"), QString());
    // Set after SetPerson, which clears the flag; in the other order Gustav Gross would not be
    // blocked.
    users[6].Integer(TSimUser::cIsBanned) = 1;
    SetPerson(users[7], QStringLiteral("Hanna"), QStringLiteral("Horn"), QString());
    // 24:00 is the end of 31.03.2025, so that day still counts as valid and the access has ended
    // only from 01.04.2025 on. The "access ends today" row relies on this.
    users[7].Text(TSimUser::cUserExpiration) = QStringLiteral("2025-03-31T24:00:00");
    QString error;
    // A list the simulator does not accept aborts the whole program, since no case could run
    // without these persons.
    std::optional<TSimUsers> list = TSimUsers::FromList(std::move(users), error);
    if (!list)
        qFatal("users: %s", qPrintable(error));
    return *list;
}

// The requests SALTO received, as "name detail" lines; the simulator answers on its own thread.
class TRequestLog {
public:
    void Add(const QString &ALine)
    {
        // Written from the simulator's thread and read from the test's, hence the lock here and in
        // Lines.
        const QMutexLocker lock(&FMutex);
        FLines << ALine;
    }
    // Returns a copy taken under the lock, so the caller can search it while the simulator goes on
    // adding lines.
    QStringList Lines() const
    {
        const QMutexLocker lock(&FMutex);
        return FLines;
    }
    // The accepted cancellations of this person's key.
    int Cancellations(const QString &AExtUserID) const
    {
        // Compares whole lines, so a refused cancellation, which carries another detail, is not
        // counted. The text must match the form built in TLoggingSimulator::Reply: request name, a
        // space, then the detail.
        return int(Lines().count(QStringLiteral("SaltoDBUser.CancelKey \"%1\": key cancelled").arg(AExtUserID)));
    }

private:
    // Mutable so that the const readers can lock it.
    mutable QMutex FMutex;
    QStringList FLines;
};

// Answers exactly as the base simulator does and only notes each request on the way out.
class TLoggingSimulator : public TSaltoSimulator {
public:
    // The log is shared because the simulator is handed over to TSimThread while the test keeps
    // reading the log, even after the simulator is gone.
    TLoggingSimulator(TSimUsers AUsers, std::shared_ptr<TRequestLog> ALog)
        : TSaltoSimulator(std::move(AUsers)), FLog(std::move(ALog))
    {
    }
    TSimReply Reply(const QString &ARequestDocument) override
    {
        // The base class answers first, because the request name and the outcome to be logged are
        // part of its reply.
        TSimReply reply = TSaltoSimulator::Reply(ARequestDocument);
        FLog->Add(reply.RequestName + QLatin1Char(' ') + reply.Detail);
        return reply;
    }

private:
    std::shared_ptr<TRequestLog> FLog;
};

// The dialogs of the run, which also note what a row shows at the moment an error appears.
class TRowWatchingDialogs : public TScriptedDialogs {
public:
    // Set by a case that wants to know the row's state; while it is empty, errors are passed on
    // without a note.
    std::function<QString()> RowState;
    QStringList RowsAtErrors;
    void ShowError(const QString &AText) override
    {
        // Taken before the error is handed on, so a row refreshed only after the message would be
        // caught with its old content.
        if (RowState)
            RowsAtErrors << RowState();
        TScriptedDialogs::ShowError(AText);
    }
};

// A view without a window: it remembers the current row, has an empty search text and ignores all
// display calls.
class TTestView : public IPersonView {
public:
    QString SearchText() const override { return QString(); }
    void SetSearchEnabled(bool) override {}
    void SetEmptyText(const QString &) override {}
    void SetLoadStamp(const QString &) override {}
    int CurrentRow() const override { return iCurrentRow; }
    void SetCurrentRow(int ARow) override { iCurrentRow = ARow; }
    void Redraw() override {}
    // -1 stands for no current row until someone sets one.
    int iCurrentRow = -1;
};

// The capture dialog: answers from a script and records who was asked; unscripted calls fail the case.
class TScriptedCapture : public ISignatureCapture {
public:
    QList<bool> Answers;
    QStringList Calls;
    bool CaptureSignature(const QString &AExtUserID, const QString &AName) override
    {
        // Noted before the answer is looked up, so a call without a scripted answer is still
        // visible to the case.
        Calls << AExtUserID + QLatin1Char(' ') + AName;
        // Each call uses up one answer. With none left the result is false, the same as a
        // cancelled capture; the check also keeps takeFirst away from an empty list, which Qt does
        // not allow.
        return !Answers.isEmpty() && Answers.takeFirst();
    }
};

} // namespace

// The medium workflows end to end: the SHIP simulator, the encoder tool stand-in, the shipped card template.
class TestDeskWorkflows : public QObject {
    Q_OBJECT

private slots:
    // Qt Test finds these four by name: initTestCase and cleanupTestCase run once, init and
    // cleanup around every case and every data row. A slot ending in _data supplies the rows for
    // the case of the same name.
    void initTestCase();
    void init();
    void cleanup();
    void cleanupTestCase();

    void onePersonWithoutMedium();
    void heldMediumIsKeptWhenNotReplaced_data();
    void heldMediumIsKeptWhenNotReplaced();
    void nieSkipsLaterHoldersWithoutQuestion();
    void jaAlleReplacesEveryMediumWithoutFurtherQuestion();
    void abbruchAfterJaKeepsTheWithdrawalAndEncodesNobody();
    void refusedWithdrawalEndsTheRunBeforeAnyEncoding();
    void cardOfAnotherPersonIsWithdrawnAndRefreshed();
    void encoderFailureStopsTheRunAndKeepsEarlierCards();
    void cardPrintFailureGoesOnWithTheNextPerson();
    void issueReportFollowsEachPerson_data();
    void issueReportFollowsEachPerson();
    void switchedOffEncoderOnlyTellsSo();
    void signatureComesBeforeTheConfirmation_data();
    void signatureComesBeforeTheConfirmation();
    void unexpectedFailureStillRunsTheFinalStep();
    void cancelKeyWithdrawsTheFirstSelectedPerson();
    void cancelKeyReportsRefusalAndRefreshes();
    void cancelKeyWithoutMediumDoesNothing();
    void printOnePersonPrintsAndMarksWithoutQuestion();
    void printSeveralPersonsAsksOnceAndPrintsEach_data();
    void printSeveralPersonsAsksOnceAndPrintsEach();

    void cardHandedBackIsNotTakenForItsFormerOwner_data();
    void cardHandedBackIsNotTakenForItsFormerOwner();
    void unreachableSaltoFeedsNoCard();
    void blockedOrExpiredPersonIsAskedFirst_data();
    void blockedOrExpiredPersonIsAskedFirst();
    void personLeftOutDoesNotStopTheOthers();
    void printAsksForBlockedAndExpiredPersons();
    void failedEncodingShowsTheRowAsSaltoHasIt();

private:
    QString RunTool(const QStringList &AArgs);
    // The stand-in's hopper, stacks and encoders as it keeps them.
    QByteArray ToolState() const;
    int Row(const QString &AExtUserID) const { return FTable->FindExtUserID(AExtUserID); }
    QList<int> Rows(const QStringList &AExtUserIDs) const;
    // What the desk shows, read from the table. Compare it with SaltoStatus, which asks the
    // server; a case that checks both proves that the row was refreshed.
    int RowStatus(const QString &AExtUserID) const { return FTable->Integer(Row(AExtUserID), F::iCurrentKeyStatus); }
    QString RowRom(const QString &AExtUserID) const { return FTable->Text(Row(AExtUserID), F::cRomCode); }
    // The key status SALTO reports now.
    int SaltoStatus(const QString &AExtUserID, QString &ARomCode);
    void Run(const QStringList &AExtUserIDs);
    // Signatures switched on with an empty SQLite signature database, which becomes oDB2; null on failure.
    std::unique_ptr<TKorvelDB2> UseSignatureDatabase();

    // Declared first and therefore destroyed last, after the members that may still use files in
    // it.
    QTemporaryDir FHome;
    QString FcTool;
    // One client for all cases; only its port changes, as each case has its own simulator.
    std::shared_ptr<TShip> FShip;
    std::unique_ptr<TSimThread> FSim;
    std::shared_ptr<TRowWatchingDialogs> FDialogs;
    std::shared_ptr<TRequestLog> FRequests;
    std::shared_ptr<TRecordedProgress> FProgress;
    TRecordingReportFrontEnd FFrontEnd;
    std::unique_ptr<TPersonTable> FTable;
    TPrintedList FPrinted;
    TTestView FView;
    TScriptedReportSelection FSelection;
    TScriptedCapture FCapture;
    std::unique_ptr<TPersonSession> FSession;
    std::unique_ptr<TCardPrintJob> FJob;
    std::unique_ptr<TDeskWorkflows> FWorkflows;
    // Each value the workflow passed to the enabling callback, in order. A run that got started
    // leaves {false, true}: locked at the beginning, released at the end.
    QList<bool> FEnabled;
    // Busy cursor switches in order. Cases look at the first and last entry only, so nested
    // switching in between does not matter to them.
    QList<bool> FCursor;
};

// The order matters: the environment points to the temporary home before the tool, the INI file or
// the reports are used, so that nothing touches a real installation.
void TestDeskWorkflows::initTestCase()
{
    const QString bin = qEnvironmentVariable("BADGORA_BIN");
    QVERIFY2(!bin.isEmpty(), "BADGORA_BIN is not set");
    QVERIFY(FHome.isValid());
    qputenv("BADGORA_HOME", FHome.path().toLocal8Bit());
    qputenv("TEMP", FHome.filePath(QStringLiteral("temp")).toLocal8Bit());
    qputenv("BADGORA_ENCODER_SIM_STATE", FHome.filePath(QStringLiteral("state")).toLocal8Bit());
    qunsetenv("BADGORA_ENCODER_SIM_FAULT");
    QVERIFY(QDir().mkpath(FHome.filePath(QStringLiteral("temp"))));
    // The tool is copied into the home folder, and the cases drive this same copy through RunTool.
    FcTool = FHome.filePath(TEncoder::cToolName);
    QVERIFY(QFile::copy(bin + QLatin1Char('/') + TEncoder::cToolName, FcTool));
    const QString folder = FHome.path() + QStringLiteral("/reports_benutzer/Auswertungen/");
    QVERIFY(QDir().mkpath(folder));
    QVERIFY(QFile::copy(QStringLiteral(SHIPPED_REPORTS "/Auswertungen/Ausweis.fr3"),
                        folder + QStringLiteral("Ausweis.fr3")));

    // Dialogs, progress and cursor hook are installed once for all cases; init only empties their
    // records.
    FDialogs = std::make_shared<TRowWatchingDialogs>();
    SetOperatorDialogs(FDialogs);
    FProgress = std::make_shared<TRecordedProgress>();
    SetProgress(FProgress);
    SetBusyCursorHook([this](bool AOn) { FCursor << AOn; });
    FShip = std::make_shared<TShip>();
    FShip->SetcHost(QStringLiteral("127.0.0.1"));
    TServiceRegistry::Instance().Clear();
    // The factories hand out the shared client, so the encoder reaches the same simulator as the
    // session. They capture this object and must be cleared before it goes, as cleanupTestCase
    // does.
    TServiceRegistry::Instance().RegisterShip([this] { return FShip; });
    TServiceRegistry::Instance().RegisterEncoder(
        [] { return std::make_unique<TEncoder>(TServiceRegistry::Instance().Ship()); });
}

// Builds everything from the bottom up: settings and tool, server, reports, then table, session,
// print job and workflows. The records are emptied last, so that a case sees only what it caused
// itself.
void TestDeskWorkflows::init()
{
    // Drops settings written by an earlier case, such as the switched-off encoder or the signature
    // database.
    QFile::remove(ConfigIniPath());
    WriteStandInEncoderSettings();
    RunTool({QStringLiteral("sim-reset")});

    // A fresh SALTO for every case, so withdrawals and new media of one case do not reach the next.
    FSim.reset();
    // The log is new too, so counted cancellations belong to this case alone.
    FRequests = std::make_shared<TRequestLog>();
    FSim = std::make_unique<TSimThread>(TSimOptions{}, std::make_unique<TLoggingSimulator>(DeskUsers(), FRequests));
    const quint16 port = FSim->Launch();
    QVERIFY(port > 0);
    // The port is known only after Launch and must be set before LoadPersons, which reads from the
    // server.
    FShip->SetcPort(QString::number(port));

    CreateReportModule();
    FFrontEnd = TRecordingReportFrontEnd();
    SetReportFrontEnd(&FFrontEnd);
    FTable = std::make_unique<TPersonTable>();
    FPrinted.Clear();
    FSelection = TScriptedReportSelection();
    FCapture = TScriptedCapture();
    FSession = std::make_unique<TPersonSession>(*FTable, FPrinted, FView, FShip);
    // From here on the table is a snapshot: what changes in SALTO later reaches a row only when
    // the workflow refreshes it.
    FSession->LoadPersons();
    QCOMPARE(FTable->RowCount(), 8);
    FJob = std::make_unique<TCardPrintJob>(*FTable, FPrinted, FSelection);
    FJob->LoadReportList();
    // Replaces the print job's waiting with nothing, so the cases do not take real time for it.
    FJob->SetWait([](int) {});
    FWorkflows = std::make_unique<TDeskWorkflows>(*FSession, *FJob, FView, FCapture);
    // Fixes the day, so the result for the ended access does not depend on when the tests run.
    FWorkflows->SetToday([] { return cToday; });
    FDialogs->Clear();
    FDialogs->RowState = {};
    FDialogs->RowsAtErrors.clear();
    FProgress->Clear();
    FEnabled.clear();
    FCursor.clear();
}

// Takes things down in the reverse order of init, since the workflows work on the session and the
// print job, and these on the table. The simulator keeps running until the next init or
// cleanupTestCase.
void TestDeskWorkflows::cleanup()
{
    FWorkflows.reset();
    FJob.reset();
    FSession.reset();
    // The front end is taken away before the report module is freed.
    SetReportFrontEnd(nullptr);
    FreeReportModule();
    FTable.reset();
}

void TestDeskWorkflows::cleanupTestCase()
{
    FSim.reset();
    TServiceRegistry::Instance().Clear();
    SetBusyCursorHook({});
    SetProgress({});
    SetOperatorDialogs({});
}

QString TestDeskWorkflows::RunTool(const QStringList &AArgs)
{
    QProcess tool;
    tool.start(FcTool, AArgs);
    // Blocks for up to 30 seconds, so the tool's new state is in place before the case goes on.
    tool.waitForFinished(30000);
    return QString::fromUtf8(tool.readAllStandardOutput());
}

QByteArray TestDeskWorkflows::ToolState() const
{
    return FileBytes(FHome.filePath(QStringLiteral("state/state.json")));
}

// Keeps the order of the IDs, which becomes the order in which the workflow handles the persons;
// it need not be the table's order.
QList<int> TestDeskWorkflows::Rows(const QStringList &AExtUserIDs) const
{
    QList<int> rows;
    for (const QString &id : AExtUserIDs)
        rows.append(Row(id));
    return rows;
}

int TestDeskWorkflows::SaltoStatus(const QString &AExtUserID, QString &ARomCode)
{
    QString error;
    // Neither 0 nor 1, so a read that fails without touching the status cannot pass for "no
    // medium" or "medium".
    int status = -1;
    if (!FShip->GetUserKeyStatusAndRomCode(error, AExtUserID, status, ARomCode))
        qWarning().noquote() << "key status of" << AExtUserID << "not read:" << error;
    return status;
}

// Calls the workflow the way the window would, with rows instead of IDs, and records each enabling
// and disabling. The answers must be queued before this, as the call returns only when the run is
// over.
void TestDeskWorkflows::Run(const QStringList &AExtUserIDs)
{
    FWorkflows->AssignAndPrint(Rows(AExtUserIDs), [this](bool AEnabled) { FEnabled << AEnabled; });
}

// The plain case: one confirmation, one card encoded and printed, the person marked as printed and
// the row refreshed.
void TestDeskWorkflows::onePersonWithoutMedium()
{
    FDialogs->QueueYesNo(true);
    Run({QStringLiteral("P000001")});

    QCOMPARE(FDialogs->Texts(K::YesNo),
             QStringList{QStringLiteral("Möchten Sie jetzt das Medium für \"Anna Albrecht\" erstellen?")});
    QCOMPARE(FDialogs->Calls().size(), 1);
    QCOMPARE(FFrontEnd.FPrints, 1);
    QCOMPARE(FPrinted.Entries(), QStringList{QStringLiteral("P000001")});
    // The row shows what SALTO now knows: the new medium.
    QString romCode;
    QCOMPARE(SaltoStatus(QStringLiteral("P000001"), romCode), 1);
    QVERIFY(!romCode.isEmpty());
    QCOMPARE(RowStatus(QStringLiteral("P000001")), 1);
    QCOMPARE(RowRom(QStringLiteral("P000001")), romCode);
    QCOMPARE(FEnabled, (QList<bool>{false, true}));
    QCOMPARE(FCursor.first(), true);
    QCOMPARE(FCursor.last(), false);
}

void TestDeskWorkflows::heldMediumIsKeptWhenNotReplaced_data()
{
    QTest::addColumn<int>("answer");
    QTest::newRow("Nein") << cNein;
    QTest::newRow("Nie") << cNie;
    // Escape returns none of the five buttons. It must count as a "no", so that closing the box
    // never costs a person the medium.
    QTest::newRow("box closed with Escape") << mrCancel;
}

void TestDeskWorkflows::heldMediumIsKeptWhenNotReplaced()
{
    QFETCH(int, answer);
    // Answers the general confirmation. The question about the held medium comes second, hence
    // index 1 in the calls below.
    FDialogs->QueueYesNo(true);
    FDialogs->QueueAnswer(answer);
    Run({QStringLiteral("P000002")});

    QCOMPARE(FDialogs->Calls().size(), 2);
    const TScriptedDialogs::TCall question = FDialogs->Calls().at(1);
    QCOMPARE(question.Kind, K::Captions);
    QCOMPARE(question.cText,
             QStringLiteral("Bernd Berger hat bereits ein Medium. Möchten Sie ein neues Medium erstellen?"));
    QCOMPARE(question.Captions, cMediumCaptions);
    QCOMPARE(FFrontEnd.FPrints, 0);
    QVERIFY(FPrinted.Entries().isEmpty());
    QString romCode;
    QCOMPARE(SaltoStatus(QStringLiteral("P000002"), romCode), 1);
    QCOMPARE(romCode, QStringLiteral("04AA0000000002"));
    QCOMPARE(FEnabled, (QList<bool>{false, true}));
}

// Bernd's "Nie" also covers Dora, who comes later, while Clara between them holds no medium and
// gets her card. So there is one question, one print and one entry for three persons.
void TestDeskWorkflows::nieSkipsLaterHoldersWithoutQuestion()
{
    FDialogs->QueueYesNo(true);
    FDialogs->QueueAnswer(cNie);
    Run({QStringLiteral("P000002"), QStringLiteral("P000003"), QStringLiteral("P000004")});

    QCOMPARE(FDialogs->Texts(K::YesNo),
             QStringList{QStringLiteral("Möchten Sie jetzt das Medium für 3 Personen erstellen?")});
    QCOMPARE(FDialogs->Texts(K::Captions).size(), 1);
    QCOMPARE(FPrinted.Entries(), QStringList{QStringLiteral("P000003")});
    QCOMPARE(FFrontEnd.FPrints, 1);
    QCOMPARE(RowStatus(QStringLiteral("P000003")), 1);
    QCOMPARE(RowRom(QStringLiteral("P000002")), QStringLiteral("04AA0000000002"));
    QCOMPARE(RowRom(QStringLiteral("P000004")), QStringLiteral("04AA0000000004"));
    QString romCode;
    QCOMPARE(SaltoStatus(QStringLiteral("P000004"), romCode), 1);
    QCOMPARE(romCode, QStringLiteral("04AA0000000004"));
}

void TestDeskWorkflows::jaAlleReplacesEveryMediumWithoutFurtherQuestion()
{
    const QStringList ids{QStringLiteral("P000002"), QStringLiteral("P000004"), QStringLiteral("P000005")};
    const QStringList oldRoms{QStringLiteral("04AA0000000002"), QStringLiteral("04AA0000000004"),
                              QStringLiteral("04AA0000000005")};
    FDialogs->QueueYesNo(true);
    FDialogs->QueueAnswer(cJaAlle);
    Run(ids);

    QCOMPARE(FDialogs->Texts(K::Captions).size(), 1);
    QCOMPARE(FDialogs->Texts(K::Error), QStringList());
    QCOMPARE(FPrinted.Entries(), ids);
    QCOMPARE(FFrontEnd.FPrints, 3);
    for (qsizetype i = 0; i < ids.size(); ++i) {
        QString romCode;
        QCOMPARE(SaltoStatus(ids.at(i), romCode), 1);
        // A changed code proves that a new medium was issued; status 1 alone would also be true if
        // the old one had simply been kept.
        QVERIFY2(romCode != oldRoms.at(i), qPrintable(ids.at(i)));
        QCOMPARE(RowRom(ids.at(i)), romCode);
    }
}

// Withdrawing happens as soon as "Ja" is given, not at the end of the questions. So after
// "Abbruch" at Dora, Bernd is already without a medium (0), Dora keeps hers (1), and Anna, who
// needed no question, gets none (0).
void TestDeskWorkflows::abbruchAfterJaKeepsTheWithdrawalAndEncodesNobody()
{
    FDialogs->QueueYesNo(true);
    FDialogs->QueueAnswer(cJa);
    FDialogs->QueueAnswer(cAbbruch);
    Run({QStringLiteral("P000002"), QStringLiteral("P000004"), QStringLiteral("P000001")});

    QCOMPARE(FDialogs->Texts(K::Captions).size(), 2);
    QCOMPARE(FFrontEnd.FPrints, 0);
    QVERIFY(FPrinted.Entries().isEmpty());
    QString romCode;
    QCOMPARE(SaltoStatus(QStringLiteral("P000002"), romCode), 0);
    QCOMPARE(SaltoStatus(QStringLiteral("P000004"), romCode), 1);
    QCOMPARE(SaltoStatus(QStringLiteral("P000001"), romCode), 0);
    QCOMPARE(FEnabled, (QList<bool>{false, true}));
    QCOMPARE(FCursor.last(), false);
}

void TestDeskWorkflows::refusedWithdrawalEndsTheRunBeforeAnyEncoding()
{
    // The last person has been deleted in SALTO since the load; the desk's row still shows a medium.
    TPersonRecord gone;
    gone.cExtUserID = QStringLiteral("P000099");
    gone.cVorname = QStringLiteral("Gerd");
    gone.cNachname = QStringLiteral("Gone");
    gone.cRomCode = QStringLiteral("04AA0000000099");
    // Exists only in the desk's table. The code makes the row look like a holder, so the workflow
    // tries a withdrawal that SALTO must refuse.
    FTable->AppendRecord(gone);
    FDialogs->QueueYesNo(true);
    // One answer for two holders: Bernd's withdrawal succeeds, then the one for P000099 fails
    // without another question.
    FDialogs->QueueAnswer(cJaAlle);
    Run({QStringLiteral("P000001"), QStringLiteral("P000002"), QStringLiteral("P000099")});

    const QStringList errors = FDialogs->Texts(K::Error);
    QCOMPARE(errors.size(), 1);
    QVERIFY2(errors.first().startsWith(QStringLiteral("Karte konnte nicht entzogen werden: \r")),
             qPrintable(errors.first()));
    // Every withdrawal comes before the first encoding: nobody got a card, the earlier withdrawal stays.
    QCOMPARE(FFrontEnd.FPrints, 0);
    QString romCode;
    QCOMPARE(SaltoStatus(QStringLiteral("P000001"), romCode), 0);
    QCOMPARE(SaltoStatus(QStringLiteral("P000002"), romCode), 0);
    QCOMPARE(FEnabled, (QList<bool>{false, true}));
}

// The card fed for Anna still belongs to Frieda, who is not part of the selection. Her key has to
// be withdrawn first, and her row must follow although nobody selected it.
void TestDeskWorkflows::cardOfAnotherPersonIsWithdrawnAndRefreshed()
{
    // Puts the foreign card where it is fed next, so Anna's run meets it first.
    RunTool({QStringLiteral("sim-load"), cForeignCard, QStringLiteral("0")});
    FDialogs->QueueYesNo(true);
    Run({QStringLiteral("P000001")});

    QCOMPARE(FDialogs->Texts(K::Error), QStringList());
    QCOMPARE(RowStatus(QStringLiteral("P000001")), 1);
    QCOMPARE(RowRom(QStringLiteral("P000001")), cForeignRom);
    // Frieda Fuchs's row was refreshed too: it shows the withdrawal SALTO reports.
    QString romCode;
    QCOMPARE(SaltoStatus(QStringLiteral("P000006"), romCode), 0);
    QCOMPARE(RowStatus(QStringLiteral("P000006")), 0);
    QCOMPARE(RowRom(QStringLiteral("P000006")), romCode);
    // The card is Anna Albrecht's now, and Frieda Fuchs holds none.
    QCOMPARE(FSession->oRomCodes.value(cForeignRom), QStringLiteral("P000001"));
    // Looks up a code by person: an empty result means that no card is listed for Frieda any more.
    QCOMPARE(FSession->oRomCodes.key(QStringLiteral("P000006")), QString());
}

// Each person is encoded and printed before the next one's turn. So Anna is completely finished
// when Clara's card cannot be fed, and the failure takes nothing back.
void TestDeskWorkflows::encoderFailureStopsTheRunAndKeepsEarlierCards()
{
    // One card in the hopper: the second person's card cannot be fed.
    RunTool({QStringLiteral("sim-reset"), QStringLiteral("--cards"), QStringLiteral("1")});
    FDialogs->QueueYesNo(true);
    Run({QStringLiteral("P000001"), QStringLiteral("P000003")});

    QCOMPARE(FDialogs->Texts(K::Captions).size(), 0);
    QCOMPARE(FDialogs->Texts(K::Error).size(), 1);
    QVERIFY(!FDialogs->Texts(K::Error).first().isEmpty());
    QCOMPARE(FPrinted.Entries(), QStringList{QStringLiteral("P000001")});
    QCOMPARE(FFrontEnd.FPrints, 1);
    QCOMPARE(RowStatus(QStringLiteral("P000001")), 1);
    QCOMPARE(RowStatus(QStringLiteral("P000003")), 0);
    QCOMPARE(FEnabled, (QList<bool>{false, true}));
}

void TestDeskWorkflows::issueReportFollowsEachPerson_data()
{
    QTest::addColumn<bool>("printCards");
    QTest::newRow("cards printed") << true;
    QTest::newRow("encoding only") << false;
}

void TestDeskWorkflows::issueReportFollowsEachPerson()
{
    QFETCH(bool, printCards);
    using S = TDeskWorkflows::TIssueStep;
    QStringList steps;
    FWorkflows->SetIssueReport([&steps](const QString &AExtUserID, S AStep, const QString &AText) {
        // Indexed with the step's number, so the names must stand in the order of the enumeration
        // in TDeskWorkflows.
        static const QStringList names{QStringLiteral("Skipped"), QStringLiteral("MediumWithdrawn"),
                                       QStringLiteral("Failed"), QStringLiteral("Encoded"), QStringLiteral("Printed"),
                                       QStringLiteral("NotPrinted"), QStringLiteral("Declined")};
        // The encoder's own wording is its business; every other text belongs to the step.
        const QString text = AStep == S::Encoded || AText.isEmpty() ? QString() : QLatin1Char(' ') + AText;
        steps << AExtUserID + QLatin1Char(' ') + names.at(static_cast<int>(AStep)) + text;
    });
    FWorkflows->SetPrintCards(printCards);
    FDialogs->QueueYesNo(true);
    FDialogs->QueueAnswer(cJa);
    FDialogs->QueueAnswer(cNie);
    Run({QStringLiteral("P000001"), QStringLiteral("P000002"), QStringLiteral("P000004")});

    // Shows the two passes: first the held media are settled (Bernd withdrawn, Dora skipped), then
    // the cards are made person by person. Anna, first in the selection, therefore appears only
    // after the other two.
    QStringList expected{QStringLiteral("P000002 MediumWithdrawn"), QStringLiteral("P000004 Skipped"),
                         QStringLiteral("P000001 Encoded"), QStringLiteral("P000001 Printed"),
                         QStringLiteral("P000002 Encoded"), QStringLiteral("P000002 Printed")};
    if (!printCards)
        expected.removeIf([](const QString &AStep) { return AStep.endsWith(QStringLiteral("Printed")); });
    QCOMPARE(steps, expected);
    QCOMPARE(FFrontEnd.FPrints, printCards ? 2 : 0);
    QCOMPARE(FPrinted.Entries().size(), printCards ? 2 : 0);
    // Encoded either way: both rows show their new medium.
    QCOMPARE(RowStatus(QStringLiteral("P000001")), 1);
    QCOMPARE(RowStatus(QStringLiteral("P000002")), 1);
    QVERIFY(RowRom(QStringLiteral("P000002")) != QStringLiteral("04AA0000000002"));
}

// A failed print does not end the run, unlike a failed encoding: the medium already exists and the
// card can be printed again later.
void TestDeskWorkflows::cardPrintFailureGoesOnWithTheNextPerson()
{
    const QString card = FHome.path() + QStringLiteral("/reports_benutzer/Auswertungen/Ausweis.fr3");
    QFile file(card);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray intact = file.readAll();
    file.close();
    // The template is copied only once for all cases, so it must be restored even if a check below
    // ends this one early. The guard is set before the file is damaged.
    const auto restore = qScopeGuard([&] {
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(intact);
        file.close();
    });
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    // An unfinished tag, so the template cannot be read as XML.
    file.write("<TfrxReport");
    file.close();
    FDialogs->QueueYesNo(true);
    Run({QStringLiteral("P000001"), QStringLiteral("P000003")});

    // Both cards are encoded; each failed print is shown and leaves its person unmarked.
    const QStringList errors = FDialogs->Texts(K::Error);
    QCOMPARE(errors.size(), 2);
    QVERIFY2(errors.first().contains(QStringLiteral("Ausweis.fr3")), qPrintable(errors.first()));
    QVERIFY(FPrinted.Entries().isEmpty());
    QCOMPARE(RowStatus(QStringLiteral("P000001")), 1);
    QCOMPARE(RowStatus(QStringLiteral("P000003")), 1);
    QCOMPARE(FEnabled, (QList<bool>{false, true}));
}

// The setting is checked before anything else: no confirmation, no locking of the window and no
// busy cursor. A value that is not a valid switch counts as off.
void TestDeskWorkflows::switchedOffEncoderOnlyTellsSo()
{
    WriteConfigIni(QStringLiteral("Badgora"), QStringLiteral("EncoderActive"), QStringLiteral("kaputt"));
    Run({QStringLiteral("P000001")});

    QCOMPARE(FDialogs->Texts(K::Error), QStringList{QStringLiteral("Encoder deaktiviert, bitte Einstellungen prüfen!")});
    QCOMPARE(FDialogs->Calls().size(), 1);
    QVERIFY(FEnabled.isEmpty());
    QVERIFY(FCursor.isEmpty());
    QCOMPARE(FFrontEnd.FPrints, 0);
}

// "captures" is how often the capture dialog must open, "confirmed" whether the run gets as far as
// the confirmation. Only a cancelled first capture ends it early; a stored signature is enough
// when the operator declines a new one.
void TestDeskWorkflows::signatureComesBeforeTheConfirmation_data()
{
    QTest::addColumn<bool>("stored");
    QTest::addColumn<bool>("recapture");
    QTest::addColumn<bool>("captured");
    QTest::addColumn<int>("captures");
    QTest::addColumn<bool>("confirmed");

    QTest::newRow("none stored, captured") << false << false << true << 1 << true;
    QTest::newRow("none stored, capture cancelled") << false << false << false << 1 << false;
    QTest::newRow("stored, not captured again") << true << false << false << 0 << true;
    QTest::newRow("stored, captured again") << true << true << true << 1 << true;
}

void TestDeskWorkflows::signatureComesBeforeTheConfirmation()
{
    QFETCH(bool, stored);
    QFETCH(bool, recapture);
    QFETCH(bool, captured);
    QFETCH(int, captures);
    QFETCH(bool, confirmed);
    const std::unique_ptr<TKorvelDB2> signatures = UseSignatureDatabase();
    QVERIFY(signatures);
    // Declared after the database and so run before it is destroyed; otherwise the global pointer
    // would for a moment point to a deleted object.
    const auto forget = qScopeGuard([] { oDB2 = nullptr; });
    TKorvelDB2 &db = *signatures;
    if (stored)
        SaveSignatureRow(db, QStringLiteral("P000001"), QByteArray("bild"), QByteArray("iso"), QStringLiteral("Text"));

    if (stored)
        FDialogs->QueueYesNo(recapture);
    FCapture.Answers = {captured};
    if (confirmed)
        FDialogs->QueueYesNo(false); // the confirmation; "No" spares the encoding
    Run({QStringLiteral("P000001")});

    QCOMPARE(FCapture.Calls.size(), captures);
    if (captures > 0)
        QCOMPARE(FCapture.Calls.first(), QStringLiteral("P000001 Anna Albrecht"));
    QStringList questions;
    if (stored)
        questions << QStringLiteral("Es wurde schon eine Unterschrift erfasst. Neu Erfassen?");
    if (confirmed)
        questions << QStringLiteral("Möchten Sie jetzt das Medium für \"Anna Albrecht\" erstellen?");
    QCOMPARE(FDialogs->Texts(K::YesNo), questions);
    QCOMPARE(FFrontEnd.FPrints, 0);
    // Even a run that ends at the signature or at the confirmation has to release the window
    // again.
    QCOMPARE(FEnabled, (QList<bool>{false, true}));
}

void TestDeskWorkflows::unexpectedFailureStillRunsTheFinalStep()
{
    // The five-button question has no scripted answer: the dialogs throw in the middle of the run.
    FDialogs->QueueYesNo(true);
    // The exception must reach the caller and not be swallowed, yet window and cursor have to be
    // back to normal afterwards.
    QVERIFY_THROWS_EXCEPTION(EBadgoraError, Run({QStringLiteral("P000002")}));

    QCOMPARE(FEnabled, (QList<bool>{false, true}));
    QCOMPARE(FCursor.last(), false);
    QCOMPARE(FFrontEnd.FPrints, 0);
}

// The first row of the selection counts, not the first in the table: Dora is given before Bernd,
// and only she loses her medium.
void TestDeskWorkflows::cancelKeyWithdrawsTheFirstSelectedPerson()
{
    FWorkflows->CancelKey(Rows({QStringLiteral("P000004"), QStringLiteral("P000002")}));

    QCOMPARE(FDialogs->Texts(K::Info), QStringList{QStringLiteral("Karte erfolgreich entzogen")});
    QCOMPARE(FDialogs->Calls().size(), 1);
    QString romCode;
    QCOMPARE(SaltoStatus(QStringLiteral("P000004"), romCode), 0);
    QCOMPARE(RowStatus(QStringLiteral("P000004")), 0);
    QCOMPARE(RowRom(QStringLiteral("P000004")), romCode);
    QCOMPARE(SaltoStatus(QStringLiteral("P000002"), romCode), 1);
    QCOMPARE(RowStatus(QStringLiteral("P000002")), 1);
    // The withdrawn card is nobody's: fed again, it must not be taken for Dora Dietz's.
    QVERIFY(!FSession->oRomCodes.contains(QStringLiteral("04AA0000000004")));
    QCOMPARE(FSession->oRomCodes.value(QStringLiteral("04AA0000000002")), QStringLiteral("P000002"));
}

// Two errors in a fixed order: first the refused withdrawal with the server's reason after the
// prefix, then the refresh that finds no such person.
void TestDeskWorkflows::cancelKeyReportsRefusalAndRefreshes()
{
    // The person has been deleted in SALTO since the load; the desk's row still shows the medium.
    TPersonRecord gone;
    gone.cExtUserID = QStringLiteral("P000099");
    gone.cVorname = QStringLiteral("Gerd");
    gone.cNachname = QStringLiteral("Gone");
    gone.cRomCode = QStringLiteral("04AA0000000099");
    FTable->AppendRecord(gone);
    FWorkflows->CancelKey(Rows({QStringLiteral("P000099")}));

    const QStringList errors = FDialogs->Texts(K::Error);
    QCOMPARE(errors.size(), 2);
    const QString prefix = QStringLiteral("Karte konnte nicht entzogen werden: \r");
    QVERIFY2(errors.at(0).startsWith(prefix) && errors.at(0).size() > prefix.size(), qPrintable(errors.at(0)));
    // The refresh came anyway, and SALTO's answer to it is reported as well.
    QCOMPARE(errors.at(1), QStringLiteral("Die Person \"P000099\" ist in SALTO nicht vorhanden."));
    QVERIFY(FDialogs->Texts(K::Info).isEmpty());
}

void TestDeskWorkflows::cancelKeyWithoutMediumDoesNothing()
{
    // Anna is first and holds nothing. Bernd's medium must not be taken in her place.
    FWorkflows->CancelKey(Rows({QStringLiteral("P000001"), QStringLiteral("P000002")}));
    FWorkflows->CancelKey({});

    QVERIFY(FDialogs->Calls().isEmpty());
    QString romCode;
    QCOMPARE(SaltoStatus(QStringLiteral("P000002"), romCode), 1);
}


// A single person is printed without a confirmation; nothing is sent to the encoder.
void TestDeskWorkflows::printOnePersonPrintsAndMarksWithoutQuestion()
{
    FWorkflows->PrintCards(Rows({QStringLiteral("P000001")}));
    QVERIFY(FDialogs->Calls().isEmpty());
    QCOMPARE(FFrontEnd.FPrints, 1);
    QCOMPARE(FPrinted.Entries(), QStringList{QStringLiteral("P000001")});
    // Printing alone gives no medium.
    QString romCode;
    QCOMPARE(SaltoStatus(QStringLiteral("P000001"), romCode), 0);
    QCOMPARE(FCursor.first(), true);
    QCOMPARE(FCursor.last(), false);
}

void TestDeskWorkflows::printSeveralPersonsAsksOnceAndPrintsEach_data()
{
    QTest::addColumn<bool>("yes");
    QTest::newRow("yes prints every person") << true;
    QTest::newRow("no prints nobody") << false;
}

void TestDeskWorkflows::printSeveralPersonsAsksOnceAndPrintsEach()
{
    QFETCH(bool, yes);
    FDialogs->QueueYesNo(yes);
    // Neither table order nor sorted: the printed list must repeat the order of the selection.
    // Bernd's medium plays no part here, as printing does not replace it.
    FWorkflows->PrintCards(Rows({QStringLiteral("P000003"), QStringLiteral("P000001"), QStringLiteral("P000002")}));
    QCOMPARE(FDialogs->Texts(K::YesNo), QStringList{QStringLiteral("Möchten Sie jetzt für 3 Personen drucken?")});
    QCOMPARE(FFrontEnd.FPrints, yes ? 3 : 0);
    QCOMPARE(FPrinted.Entries(), yes ? (QStringList{QStringLiteral("P000003"), QStringLiteral("P000001"),
                                                    QStringLiteral("P000002")})
                                     : QStringList());
}

void TestDeskWorkflows::cardHandedBackIsNotTakenForItsFormerOwner_data()
{
    QTest::addColumn<bool>("sameRun");
    QTest::newRow("in the same run") << true;
    QTest::newRow("in a later run without a reload") << false;
}

// Frieda's withdrawal must remove X from the session's card list. If X were still listed as hers,
// encoding it for Anna would cancel Frieda's key again, which by then is the new card Y.
void TestDeskWorkflows::cardHandedBackIsNotTakenForItsFormerOwner()
{
    // Frieda Fuchs holds the card X and gets the new card Y; X goes back into the hopper behind Y and is
    // encoded for Anna Albrecht, who held none.
    QFETCH(bool, sameRun);
    const QString cardY = QStringLiteral("04A1B2D4");
    const QString romY = QStringLiteral("000000D4B2A104");
    RunTool({QStringLiteral("sim-load"), cForeignCard, QStringLiteral("0")});
    // Loaded last and fed first: Y goes to Frieda, and X comes up for Anna.
    RunTool({QStringLiteral("sim-load"), cardY, QStringLiteral("0")});
    const QString frieda = QStringLiteral("P000006");
    const QString anna = QStringLiteral("P000001");
    if (sameRun) {
        FDialogs->QueueYesNo(true);
        FDialogs->QueueAnswer(cJa);
        Run({frieda, anna});
    } else {
        FDialogs->QueueYesNo(true);
        FDialogs->QueueAnswer(cJa);
        Run({frieda});
        // Anna holds no medium, so the second run needs just its own confirmation.
        FDialogs->QueueYesNo(true);
        Run({anna});
    }

    QCOMPARE(FDialogs->Texts(K::Error), QStringList());
    QString romCode;
    QCOMPARE(SaltoStatus(frieda, romCode), 1);
    QCOMPARE(romCode, romY);
    QCOMPARE(SaltoStatus(anna, romCode), 1);
    QCOMPARE(romCode, cForeignRom);
    QCOMPARE(RowRom(frieda), romY);
    QCOMPARE(RowRom(anna), cForeignRom);
    // The one cancellation is the withdrawal the operator asked for; Y stays Frieda's.
    QCOMPARE(FRequests->Cancellations(frieda), 1);
    QCOMPARE(FSession->oRomCodes.value(romY), frieda);
    QCOMPARE(FSession->oRomCodes.value(cForeignRom), anna);
}

// The connection is checked after the confirmation but before a card is fed, so a lost server does
// not waste one.
void TestDeskWorkflows::unreachableSaltoFeedsNoCard()
{
    const QByteArray tool = ToolState();
    QVERIFY(!tool.isEmpty());
    // Removed beforehand, so that finding it after the run can only mean that the tool was called.
    QFile::remove(FHome.filePath(QStringLiteral("Data/uid.dat")));
    FSim.reset(); // SALTO goes down after the load
    FDialogs->QueueYesNo(true);
    Run({QStringLiteral("P000001")});

    QCOMPARE(FDialogs->Texts(K::Error),
             QStringList{QStringLiteral("Fehler: Es konnte keine Verbindung zu Salto aufgebaut werden.\r"
                                        "Bitte SHIP-Einstellungen prüfen!")});
    // No card left the hopper and the tool was not asked for anything.
    QCOMPARE(ToolState(), tool);
    QVERIFY(!QFile::exists(FHome.filePath(QStringLiteral("Data/uid.dat"))));
    QVERIFY(!FSession->bShipOk);
    QCOMPARE(FFrontEnd.FPrints, 0);
    QCOMPARE(FEnabled, (QList<bool>{false, true}));
}

void TestDeskWorkflows::blockedOrExpiredPersonIsAskedFirst_data()
{
    QTest::addColumn<QString>("person");
    QTest::addColumn<QDate>("today");
    QTest::addColumn<QString>("question"); // empty: none
    QTest::addColumn<bool>("yes");
    const QString blocked = QStringLiteral("Gustav Gross ist in SALTO gesperrt. Trotzdem ein Medium erstellen?");
    const QString expired = QStringLiteral("Der Zutritt von Hanna Horn endete am 31.03.2025. Trotzdem ein Medium erstellen?");
    QTest::newRow("blocked, Nein") << QStringLiteral("P000007") << cToday << blocked << false;
    QTest::newRow("blocked, Ja") << QStringLiteral("P000007") << cToday << blocked << true;
    QTest::newRow("access ended, Nein") << QStringLiteral("P000008") << cToday << expired << false;
    QTest::newRow("access ended, Ja") << QStringLiteral("P000008") << cToday << expired << true;
    // The last valid day raises no question. With an empty question, "yes" stands for the
    // confirmation alone.
    QTest::newRow("access ends today") << QStringLiteral("P000008") << QDate(2025, 3, 31) << QString() << true;
}

// The caller owns the returned database and must keep it for as long as oDB2 is in use, then set
// oDB2 back to null. The settings need no such care, as init deletes the INI file.
std::unique_ptr<TKorvelDB2> TestDeskWorkflows::UseSignatureDatabase()
{
    const QString db2 = QStringLiteral("DB2");
    WriteConfigIni(db2, QStringLiteral("UsingSignaturePad"), QStringLiteral("1"));
    WriteConfigIni(db2, QStringLiteral("PROVIDER"), QStringLiteral("SQLite"));
    WriteConfigIni(db2, QStringLiteral("DATABASE"), QStringLiteral("signaturen"));
    QFile file(TKorvelDB::SqliteFilePath(QStringLiteral("signaturen")));
    // Opening for writing only also empties an existing file, so signatures saved by an earlier
    // case or data row are gone.
    if (!file.open(QIODevice::WriteOnly))
        return nullptr;
    file.close();
    auto db = std::make_unique<TKorvelDB2>(QStringLiteral("tst_desk_workflows"));
    // Connects first and then creates the tables in the empty file; oDB2 is set only when both
    // have worked.
    if (!db->ConnectDB() || !db->CreateDB())
        return nullptr;
    oDB2 = db.get();
    return db;
}

void TestDeskWorkflows::blockedOrExpiredPersonIsAskedFirst()
{
    QFETCH(QString, person);
    QFETCH(QDate, today);
    QFETCH(QString, question);
    QFETCH(bool, yes);
    FWorkflows->SetToday([today] { return today; });
    // With signatures on, so that the order shows: nobody signs for a card they may not get.
    const std::unique_ptr<TKorvelDB2> signatures = UseSignatureDatabase();
    QVERIFY(signatures);
    const auto forget = qScopeGuard([] { oDB2 = nullptr; });
    // One capture is allowed. Whether it is used shows if the run got past the question.
    FCapture.Answers = {true};
    if (!question.isEmpty())
        FDialogs->QueueYesNo(yes);
    if (yes)
        FDialogs->QueueYesNo(true);
    Run({person});

    // Asked with "Nein" as the default, before the signature and the confirmation.
    QCOMPARE(FDialogs->Texts(K::YesNoDefaultNo), question.isEmpty() ? QStringList() : QStringList{question});
    // Checks the position too: the warning must be the very first dialog.
    if (!question.isEmpty())
        QCOMPARE(FDialogs->Calls().first().Kind, K::YesNoDefaultNo);
    QCOMPARE(FDialogs->Texts(K::YesNo).size(), yes ? 1 : 0);
    QCOMPARE(FCapture.Calls.size(), yes ? 1 : 0);
    QCOMPARE(FDialogs->Texts(K::Error), QStringList());
    QString romCode;
    QCOMPARE(SaltoStatus(person, romCode), yes ? 1 : 0);
    QCOMPARE(FFrontEnd.FPrints, yes ? 1 : 0);
    QCOMPARE(RowStatus(person), yes ? 1 : 0);
    QCOMPARE(FEnabled, (QList<bool>{false, true}));
}

// With several persons the confirmation takes the first yes/no answer; the questions about Gustav
// and Hanna take the next two in selection order. "Nein" leaves out only Gustav, and the three
// others get their cards.
void TestDeskWorkflows::personLeftOutDoesNotStopTheOthers()
{
    // Bernd Berger holds a medium: the blocked person between him and Hanna Horn is left out before anything
    // is withdrawn, and Bernd is asked about his medium as always.
    FDialogs->QueueYesNo(true);
    FDialogs->QueueAnswer(cJa);
    FDialogs->QueueYesNo(false); // Gustav Gross, blocked
    FDialogs->QueueYesNo(true);  // Hanna Horn, access ended
    Run({QStringLiteral("P000002"), QStringLiteral("P000007"), QStringLiteral("P000008"), QStringLiteral("P000001")});

    QCOMPARE(FDialogs->Texts(K::YesNoDefaultNo).size(), 2);
    QCOMPARE(FDialogs->Texts(K::Error), QStringList());
    QCOMPARE(FPrinted.Entries(), (QStringList{QStringLiteral("P000002"), QStringLiteral("P000008"),
                                              QStringLiteral("P000001")}));
    // SALTO heard nothing about the blocked person.
    QCOMPARE(FRequests->Lines().filter(QStringLiteral("P000007")), QStringList());
    QCOMPARE(RowStatus(QStringLiteral("P000007")), 0);
}

void TestDeskWorkflows::printAsksForBlockedAndExpiredPersons()
{
    // A person without an end date never expires (appended here: no SALTO answer lacks the date). Whether
    // the card template copes with the missing date is not this run's concern.
    TPersonRecord open;
    open.cExtUserID = QStringLiteral("P000098");
    open.cVorname = QStringLiteral("Otto");
    open.cNachname = QStringLiteral("Offen");
    FTable->AppendRecord(open);
    // The confirmation for three persons; the two warnings follow. Otto Offen has no end date and
    // must not use up an answer.
    FDialogs->QueueYesNo(true);
    FDialogs->QueueYesNo(false); // Gustav Gross
    FDialogs->QueueYesNo(true);  // Hanna Horn
    FWorkflows->PrintCards(Rows({QStringLiteral("P000007"), QStringLiteral("P000098"), QStringLiteral("P000008")}));

    QCOMPARE(FDialogs->Texts(K::YesNoDefaultNo),
             (QStringList{QStringLiteral("Gustav Gross ist in SALTO gesperrt. Trotzdem ein Medium erstellen?"),
                          QStringLiteral("Der Zutritt von Hanna Horn endete am 31.03.2025. Trotzdem ein Medium "
                                         "erstellen?")}));
    QVERIFY(FPrinted.Contains(QStringLiteral("P000008")));
    QVERIFY(!FPrinted.Contains(QStringLiteral("P000007")));
    // Kept as a number instead of a fixed count, because Otto's print may or may not succeed. The
    // second part only needs it to stay the same.
    const int prints = FFrontEnd.FPrints;
    QVERIFY(prints >= 1);

    // One person: "Nein" prints nothing.
    FDialogs->Clear();
    FDialogs->QueueYesNo(false);
    FWorkflows->PrintCards(Rows({QStringLiteral("P000007")}));
    QCOMPARE(FDialogs->Texts(K::YesNoDefaultNo).size(), 1);
    QCOMPARE(FFrontEnd.FPrints, prints);
    QVERIFY(!FPrinted.Contains(QStringLiteral("P000007")));
}

void TestDeskWorkflows::failedEncodingShowsTheRowAsSaltoHasIt()
{
    // Bernd Berger's medium is withdrawn for a new one, whose encoding then fails.
    QFile fault(FHome.filePath(QStringLiteral("state/fault")));
    // The folder is there because init's reset has let the tool write its state into it.
    QVERIFY(fault.open(QIODevice::WriteOnly));
    fault.write("fail:encode once\n");
    fault.close();
    const QString bernd = QStringLiteral("P000002");
    // Called from ShowError, so it reads the row at that moment and not at the end of the run.
    FDialogs->RowState = [this, bernd]() -> QString {
        return RowRom(bernd) + QLatin1Char(' ') + QString::number(RowStatus(bernd));
    };
    FDialogs->QueueYesNo(true);
    FDialogs->QueueAnswer(cJa);
    Run({bernd});

    QCOMPARE(FDialogs->Texts(K::Error).size(), 1);
    QString romCode;
    const int status = SaltoStatus(bernd, romCode);
    // The withdrawal stands although no new medium came, so the old code must not show any more.
    QVERIFY(romCode != QStringLiteral("04AA0000000002"));
    // When the error appears, the row already shows what SALTO holds after the attempt.
    QCOMPARE(FDialogs->RowsAtErrors, QStringList{romCode + QLatin1Char(' ') + QString::number(status)});
    QCOMPARE(FPrinted.Entries(), QStringList());
}

// The moc output is included below because the class with Q_OBJECT is declared in this source file
// and not in a header.
QTEST_MAIN(TestDeskWorkflows)
#include "tst_desk_workflows.moc"
