/*
 * Drives the real main window through one scripted working day and checks after each step what the
 * grid shows, what reached the simulator and what lies on disk. The slots form a chain that Qt
 * Test runs in declaration order: job counts, ROM codes, printed marks and signatures left by one
 * slot are the expected values of later ones, so a slot cannot be moved or run alone. Answers and
 * strokes are queued before an action is triggered, because the action runs through its dialogs
 * before it returns. The recorders then show what was asked, printed or sent, and the last slot
 * compares the logs of the whole day.
 */
#include "TRecordedProgress.h"
#include "TSaltoSimulator.h"
#include "TScriptedConnectDialog.h"
#include "TScriptedDialogs.h"
#include "TSimThread.h"
#include "UPrivateUserStore.h"

#include "TModalDriver.h"
#include "TRecordingReportFrontEnd.h"
#include "TScriptedSignaturePad.h"
#include "TStandInEncoderSettings.h"
#include "app/UStartup.h"
#include "db/TKorvelDB.h"
#include "db/UConnectDialog.h"
#include "desk/USALTOInterface.h"
#include "desk/UServiceRegistry.h"
#include "encoder/TEncoder.h"
#include "encoder/UEncoderFiles.h"
#include "foundation/UFolders.h"
#include "foundation/UOperatorDialogs.h"
#include "foundation/UProgress.h"
#include "foundation/USettings.h"
#include "persons/TPersonTable.h"
#include "persons/TPrintedList.h"
#include "reports/IReportFrontEnd.h"
#include "signatures/USignaturePadFactory.h"
#include "ui/TDataGrid.h"
#include "ui/TGridFooter.h"
#include "ui/TfrmMain.h"
#include "ui/TfrmSettings.h"
#include "ui/TfrmSignature.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QMenu>
#include <QMutex>
#include <QProcess>
#include <QPushButton>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace {

using F = TPersonField;
using K = TScriptedDialogs::TKind;

// The day's persons in the SALTO demo set (the simulator's and the database seed's 250 users).
const QString cWagner = QStringLiteral("P000012");  // Bärbel Wagner: no medium, a JPEG photo
const QString cBecker = QStringLiteral("P000011");  // Stefan Becker: holds a medium, no photo
const QString cKoch = QStringLiteral("P000013");    // Michael Koch: no medium, no photo
const QString cGuenter = QStringLiteral("P000014"); // Günter Zimmermann: no medium, a PNG photo
const QString cNeumann = QStringLiteral("P000019"); // Gisela Neumann: holds a medium

// Bärbel Wagner's access ended on 30.06.2026: from then on the desk asks before it gives her a card.
QStringList WagnerEndedQuestion()
{
    // The expected text depends on the date of the run. Up to and including 30.06.2026 the list is
    // empty, from 01.07.2026 on it holds one question. Callers use it both as the expected value
    // and to decide whether one more answer must be queued, so the test holds on either side of
    // that date.
    if (QDate::currentDate() <= QDate(2026, 6, 30))
        return {};
    return {QStringLiteral("Der Zutritt von Bärbel Wagner endete am 30.06.2026. Trotzdem ein Medium erstellen?")};
}

// The settings hold this text with its line break written as the characters #13#10. Here it stands
// with a real CR LF, the form the signature table is compared with, so a change to one needs the
// same change in initTestCase.
const QString cSignatureText = QStringLiteral("Ich bestätige\r\nden Empfang.");
const QString cSignatureDb = QStringLiteral("signaturen");

// The SALTO stand-in that also keeps what it was asked: request name and the log's detail, in order.
class TRecordingSimulator : public TSaltoSimulator {
public:
    struct TRequest {
        QString cName;
        QString cDetail;
    };

    // The base class builds the answer outside the lock; the mutex covers only the append. The log
    // therefore holds requests in the order their answers were finished, with the name and detail
    // taken from the reply and not from the request document.
    TSimReply Reply(const QString &ARequestDocument) override
    {
        TSimReply reply = TSaltoSimulator::Reply(ARequestDocument);
        const QMutexLocker lock(&FMutex);
        FRequests.append({reply.RequestName, reply.Detail});
        return reply;
    }

    QList<TRequest> Requests() const
    {
        // Returns a copy taken under the lock, so a caller can walk the list while the simulator's
        // thread goes on appending.
        const QMutexLocker lock(&FMutex);
        return FRequests;
    }

    // The persons named by the requests of one kind, in the order they came.
    QStringList PersonsOf(const QString &AName) const
    {
        // The person is the first quoted text of the detail: section 1 of a split at the quote
        // character, so a detail such as x "P000012" y gives P000012. A detail without quotes
        // still adds an empty string, which keeps the size of the result equal to the number of
        // requests of that name.
        QStringList ids;
        for (const TRequest &request : Requests())
            if (request.cName == AName)
                ids.append(request.cDetail.section(QLatin1Char('"'), 1, 1));
        return ids;
    }

private:
    // Mutable, so that the const reading methods can lock it too.
    mutable QMutex FMutex;
    QList<TRequest> FRequests;
};

// One card job as the report windows received it.
struct TCardJob {
    bool bPreview = false;
    QString cCardNumber; // the "Ausweis-Nr." line of the card
    QString cPhoto;      // the photo file the job found in the data folder; empty: none (the default picture)
    QStringList Texts;
};

// The recording front end that keeps every job, with the photo the print job fetched from the SALTO database.
class TDayFrontEnd : public TRecordingReportFrontEnd {
public:
    // Grows over the whole day and is not cleared between slots. Each expected size therefore
    // includes the earlier jobs: 1 after the first medium, 2 after the replacement, 4 after
    // printing, 5 after the preview.
    QList<TCardJob> Jobs;

    bool Print(TReportRenderer &ARenderer, const TReportPrintOptions &AOptions) override
    {
        // Looked up before the base class renders, so the record shows the photo file as the job
        // found it at its start.
        const QString photo = PhotoOnDisk();
        const bool printed = TRecordingReportFrontEnd::Print(ARenderer, AOptions);
        Keep(false, photo);
        return printed;
    }
    void Preview(TReportRenderer &ARenderer, const TReportPrintOptions &AOptions) override
    {
        // Same order as in Print. Previews go into the same list as prints, so the sequence of
        // both can be compared at the end of the day.
        const QString photo = PhotoOnDisk();
        TRecordingReportFrontEnd::Preview(ARenderer, AOptions);
        Keep(true, photo);
    }

private:
    static QString PhotoOnDisk()
    {
        // The file must hold what its name promises.
        const QList<std::pair<QString, QByteArray>> kinds{{QStringLiteral("id.jpg"), QByteArray("\xFF\xD8")},
                                                           {QStringLiteral("id.png"), QByteArray("\x89PNG")}};
        // The JPEG name is tried first, so if both files were there only id.jpg would be reported.
        // A file that cannot be opened moves on to the next name, and when neither opens the
        // result is empty.
        for (const auto &[name, magic] : kinds) {
            QFile file(DataFolder() + name);
            // Reads only as many bytes as the expected beginning has, two or four. An empty or too
            // short file differs from it and gets the suffix, which then makes the comparison of
            // the photo name fail visibly.
            if (file.open(QIODevice::ReadOnly))
                return file.read(magic.size()) == magic ? name : name + QStringLiteral(" (beschädigt)");
        }
        return QString();
    }
    // Both callers run this after the base call, so FTexts is copied as that call left it.
    void Keep(bool APreview, const QString &APhoto)
    {
        TCardJob job{APreview, QString(), APhoto, FTexts};
        // The prefix is 12 characters long including its final blank, so "Ausweis-Nr. P000012"
        // gives P000012. With several such lines the last one wins; with none the number stays
        // empty.
        for (const QString &text : FTexts)
            if (text.startsWith(QStringLiteral("Ausweis-Nr. ")))
                job.cCardNumber = text.mid(12);
        Jobs.append(job);
    }
};

int Column(const char *AName)
{
    return TfrmMain::ColumnOf(QString::fromLatin1(AName));
}

} // namespace

// An operator's day at the desk with the real main window: the SHIP simulator in process, the encoder tool
// stand-in, SQLite for the SALTO database (search and photos) and for the signatures, scripted operator
// dialogs and signature pad, a recording report front end. The slots are the day's steps, in order.
class TestOperatorDay : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();

    void startOfTheDay();
    // A slot ending in _data is not a test of its own: Qt Test calls it to fill the rows and then
    // runs the slot of the same name once per row.
    void searchExactAndWithWildcard_data();
    void searchExactAndWithWildcard();
    void assignMediumWithSignature();
    void replaceHeldMedium();
    void printCardsOneAtATime();
    void previewNeverMarks();
    void togglePrintedMark_data();
    void togglePrintedMark();
    void withdrawMedium();
    void saveTwoViews();
    void settingsSwitchToDatabaseSearch();
    void closeSavesTheMarks();
    void nextStartKeepsMarksViewAndLegend();
    void theDayLeftItsTraces();

private:
    // Null before the first start and after each reset of FStartup. Most slots check it first, so
    // that a failed start ends the slot instead of dereferencing null.
    TfrmMain *Main() const { return FStartup ? FStartup->MainWindow() : nullptr; }
    QString RunTool(const QStringList &AArgs) const;
    // Types the text into the search box and releases Enter.
    static void Search(TfrmMain *AForm, const QString &AText);
    // Searches the person and clicks its row, as the operator does; false when the person is not the one row.
    static bool SelectPerson(TfrmMain *AForm, const QString &AExtUserID);
    // The person's visible row; -1 when the search hides it.
    static int Row(TfrmMain *AForm, const QString &AExtUserID);
    // The key status and ROM code SALTO reports now.
    static int SaltoStatus(const QString &AExtUserID, QString &ARomCode);
    // The signature table: "ExtUserID|text|ISO bytes" per row, ordered by ExtUserID.
    static QStringList SignatureRows();
    static QByteArray PrintedFile();
    // Answers the capture dialog with "Speichern" once the scripted pad has delivered its strokes.
    void SignWhenAsked();

    QString FcBin;
    std::unique_ptr<TSimThread> FSim;
    TRecordingSimulator *FShipLog = nullptr; // owned by the simulator's thread
    std::shared_ptr<TScriptedDialogs> FDialogs;
    std::shared_ptr<TRecordedProgress> FProgress;
    std::shared_ptr<TScriptedConnectDialog> FConnect;
    // Registered by address, so it has to be unregistered in cleanupTestCase before this object
    // goes away.
    TDayFrontEnd FFrontEnd;
    TModalDriver FDriver;
    // Counts the calls of the pad factory. Steps compare the value before and after an action to
    // prove whether a signature pad was requested at all.
    int FiPads = 0;
    QString FcCaptureTitle;
    // Owns the main window. It is destroyed and created anew between the two starts, so form
    // pointers from one start must not be kept for the next.
    std::unique_ptr<TStartup> FStartup;
    // Filled by the two encoding steps. The second start and the final comparison with the encoder
    // tool read it back, since the codes are not known beforehand.
    QHash<QString, QString> FRomCodes; // ROM codes the day's encodings gave
};

// Prepares files, databases, simulator, settings and scripted services in that order, but creates
// no window. The first day step does that, and by then the settings must be complete.
void TestOperatorDay::initTestCase()
{
    FcBin = qEnvironmentVariable("BADGORA_BIN");
    QVERIFY2(!FcBin.isEmpty(), "BADGORA_BIN is not set");
    QVERIFY(QDir().mkpath(DataFolder()));
    // QFile::copy does not overwrite an existing file and returns false instead, so this relies on
    // the fresh program folder that main sets up.
    QVERIFY(QFile::copy(FcBin + QLatin1Char('/') + TEncoder::cToolName, ProgramFolder() + TEncoder::cToolName));
    const QString reports = ProgramFolder() + QStringLiteral("reports_benutzer/Auswertungen/");
    QVERIFY(QDir().mkpath(reports));
    // SHIPPED_REPORTS has to be defined by the build as a string literal, because it is joined
    // with the path behind it at compile time.
    QVERIFY(QFile::copy(QStringLiteral(SHIPPED_REPORTS "/Auswertungen/Ausweis.fr3"), reports + QStringLiteral("Ausweis.fr3")));

    // The SALTO database with the same 250 persons the simulator serves; an empty signature database.
    QProcess seed;
    seed.start(FcBin + QStringLiteral("/salto-db-seed"),
               {QStringLiteral("--sqlite"), DataFolder() + QStringLiteral("salto.db"), QStringLiteral("--users"),
                QString::number(TSaltoSimulator::cDemoUserCount)});
    QVERIFY(seed.waitForFinished(120000));
    QCOMPARE(seed.exitCode(), 0);
    QFile signatures(TKorvelDB::SqliteFilePath(cSignatureDb));
    // Opening for writing creates a file of zero bytes, which SQLite accepts as a database without
    // tables. SignatureRows then finds no rows until the program has stored a signature.
    QVERIFY(signatures.open(QIODevice::WriteOnly));
    signatures.close();

    auto simulator = std::make_unique<TRecordingSimulator>();
    // The raw pointer must be taken before the move below, which leaves the local unique_ptr
    // empty. It stays valid only as long as FSim lives.
    FShipLog = simulator.get();
    FSim = std::make_unique<TSimThread>(TSimOptions{}, std::move(simulator));
    // The port is known only after the launch, so the simulator must run before the connection
    // settings are written.
    const quint16 port = FSim->Launch();
    QVERIFY(port > 0);

    // The desk as the administrator left it yesterday.
    WriteConfigIni(QStringLiteral("SHIP"), QStringLiteral("Host"), QStringLiteral("127.0.0.1"));
    WriteConfigIni(QStringLiteral("SHIP"), QStringLiteral("Port"), QString::number(port));
    const QString db = QStringLiteral("DB");
    WriteConfigBool(db, QStringLiteral("UsingSaltoDB"), true);
    WriteConfigIni(db, QStringLiteral("PROVIDER"), QStringLiteral("SQLite"));
    WriteConfigIni(db, QStringLiteral("DATABASE"), QStringLiteral("salto.db"));
    const QString db2 = QStringLiteral("DB2");
    WriteConfigBool(db2, QStringLiteral("UsingSignaturePad"), true);
    WriteConfigIni(db2, QStringLiteral("PROVIDER"), QStringLiteral("SQLite"));
    WriteConfigIni(db2, QStringLiteral("DATABASE"), cSignatureDb);
    WriteConfigIni(db2, QStringLiteral("SignatureText"), QStringLiteral("Ich bestätige#13#10den Empfang."));
    WriteStandInEncoderSettings();
    // The legend was switched off on an earlier day.
    WriteRegString(TfrmMain::MainKey(), QStringLiteral("Legende"), QStringLiteral("0"));
    // Starts the encoder tool from an empty state, so that its status at the end of the day lists
    // just the cards encoded here. The tool inherits the state path that main put into the
    // environment.
    RunTool({QStringLiteral("sim-reset")});

    // The test keeps its own reference to the recorder it hands over, so it can queue answers and
    // read the calls while the program uses the same object.
    FDialogs = std::make_shared<TScriptedDialogs>();
    SetOperatorDialogs(FDialogs);
    FProgress = std::make_shared<TRecordedProgress>();
    SetProgress(FProgress);
    // Nothing scripted: a connection dialog would be cancelled and counted.
    FConnect = std::make_shared<TScriptedConnectDialog>();
    SetConnectDialog(FConnect);
    SetReportFrontEnd(&FFrontEnd);
    // Each call builds a new pad with its strokes already scripted. The lambda captures this test
    // object, so the factory is taken back in cleanupTestCase.
    SetSignaturePadFactory([this] {
        ++FiPads;
        auto pad = std::make_unique<TScriptedSignaturePad>();
        pad->Script = TScriptedSignaturePad::SampleStrokes(true);
        return pad;
    });
}

// Takes things down from the user inwards: first the window, which uses all the rest, then the
// registered services, then the registry, and last the simulator that its connections talk to.
// Resetting also works when initTestCase stopped early and some of the members are still empty.
void TestOperatorDay::cleanupTestCase()
{
    FStartup.reset();
    SetReportFrontEnd(nullptr);
    SetSignaturePadFactory(nullptr);
    SetConnectDialog(nullptr);
    SetProgress({});
    SetOperatorDialogs({});
    TServiceRegistry::Instance().Clear();
    // The recording simulator dies with FSim, so the pointer into it is cleared first.
    FShipLog = nullptr;
    FSim.reset();
}

// The result of the wait is not reported. A tool that does not start or does not finish within 30
// seconds yields empty or partial output, so callers that depend on the answer have to check its
// content.
QString TestOperatorDay::RunTool(const QStringList &AArgs) const
{
    QProcess tool;
    tool.start(ProgramFolder() + TEncoder::cToolName, AArgs);
    tool.waitForFinished(30000);
    return QString::fromUtf8(tool.readAllStandardOutput());
}

void TestOperatorDay::Search(TfrmMain *AForm, const QString &AText)
{
    // setText replaces the content without any key events; the keyClick after it delivers both the
    // press and the release of Return.
    AForm->edtSuche->setText(AText);
    QTest::keyClick(AForm->edtSuche, Qt::Key_Return);
}

bool TestOperatorDay::SelectPerson(TfrmMain *AForm, const QString &AExtUserID)
{
    Search(AForm, AExtUserID);
    TDataGrid *grid = AForm->grdData;
    // Asks the grid and the table behind it, so a single row of another person is refused too. On
    // success the list stays filtered to this person, which is why callers go on with row 0.
    if (grid->model()->rowCount() != 1 || AForm->tblPersonen.Text(0, F::cExtUserID) != AExtUserID)
        return false;
    const QModelIndex cell = grid->model()->index(0, Column("colNachname"));
    // The rectangle of a cell is given in viewport coordinates, so the click has to go to the
    // viewport and not to the grid itself.
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, Qt::NoModifier, grid->visualRect(cell).center());
    return AForm->SelectedRows() == QList<int>{0};
}

int TestOperatorDay::Row(TfrmMain *AForm, const QString &AExtUserID)
{
    // The table index counts hidden persons as well, so it must be converted before it can address
    // a grid row. A person who is not found gives -1 without asking for a row.
    const int index = AForm->tblPersonen.FindExtUserID(AExtUserID);
    return index < 0 ? -1 : AForm->tblPersonen.VisibleRowOf(index);
}

int TestOperatorDay::SaltoStatus(const QString &AExtUserID, QString &ARomCode)
{
    QString error;
    // None of the callers expects -1, so a failed read that leaves the value untouched also fails
    // their comparison. The warning then names the reason.
    int status = -1;
    if (!TServiceRegistry::Instance().Ship()->GetUserKeyStatusAndRomCode(error, AExtUserID, status, ARomCode))
        qWarning().noquote() << "key status of" << AExtUserID << "not read:" << error;
    return status;
}

QStringList TestOperatorDay::SignatureRows()
{
    // The inner block ends the lifetime of the query and the database object before removeDatabase
    // runs. Qt warns that the connection is still in use if either of them still exists.
    QStringList rows;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("tst_operator_day"));
        db.setDatabaseName(TKorvelDB::SqliteFilePath(cSignatureDb));
        if (!db.open())
            return {QStringLiteral("nicht geöffnet")};
        QSqlQuery query(db);
        // Asks for the lengths instead of the data. A NULL length reads as 0, so a row counts as
        // signed only when both the data and the picture hold bytes. If the table does not exist
        // yet, the query fails and the list stays empty.
        query.exec(QStringLiteral("select cExtUserId, cSigText, length(Data), length(Picture) from BadgoraSignature "
                                  "order by cExtUserId"));
        while (query.next())
            rows.append(query.value(0).toString() + QLatin1Char('|') + query.value(1).toString() + QLatin1Char('|')
                        + (query.value(2).toInt() > 0 && query.value(3).toInt() > 0 ? QStringLiteral("signed")
                                                                                      : QStringLiteral("empty")));
    }
    QSqlDatabase::removeDatabase(QStringLiteral("tst_operator_day"));
    return rows;
}

QByteArray TestOperatorDay::PrintedFile()
{
    QFile file(DataFolder() + QStringLiteral("printed.txt"));
    // The marker text keeps a missing file apart from an existing empty one.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<fehlt>");
}

// Must be called before the action is triggered, since the trigger does not return while the modal
// dialog is open. Clearing the title first keeps one from an earlier step from passing the next
// comparison.
void TestOperatorDay::SignWhenAsked()
{
    FcCaptureTitle.clear();
    FDriver.WhenModal<TfrmSignature>([this](TfrmSignature *ADialog) {
        FcCaptureTitle = ADialog->windowTitle();
        // A failed check in here leaves only the lambda, without the click on the button. Callers
        // therefore also verify that the dialog was shown and not left open.
        QVERIFY(ADialog->btnSave->isEnabled());
        QTest::mouseClick(ADialog->btnSave, Qt::LeftButton);
    });
}

void TestOperatorDay::startOfTheDay()
{
    FStartup = std::make_unique<TStartup>();
    QVERIFY(FStartup->Create());
    TfrmMain *form = Main();
    QCOMPARE(form->StatusText(1), QStringLiteral("Connected: SALTO-DB Signature-DB"));
    // Must come before the legend check below: in a window that is not shown, isVisible is false
    // for each child, whatever the setting says.
    form->show();

    QVERIFY2(FDialogs->Calls().isEmpty(), qPrintable(FDialogs->Texts(K::Error).join(u'|')));
    QCOMPARE(FConnect->Calls(), 0);
    QCOMPARE(form->grdData->model()->rowCount(), TSaltoSimulator::cDemoUserCount);
    QCOMPARE(form->grdDataFooter->Text(), QString::number(TSaltoSimulator::cDemoUserCount));
    QVERIFY(form->StatusText(2).startsWith(QStringLiteral("Datenbestand von ")));
    for (QAction *action : {form->actBadgora, form->actCancelKey, form->actSaltoLaden, form->actPrint})
        QVERIFY2(action->isEnabled(), qPrintable(action->objectName()));
    QVERIFY(form->actSignatureShow->isVisible());
    QVERIFY(!form->pnlLegende->isVisible());
    QCOMPARE(form->CurrentView(), QString());
    QVERIFY(form->ViewMenu()->actions().isEmpty());
    QCOMPARE(SignatureRows(), QStringList());
    // The day's persons are as the demo set has them.
    for (const QString &id : {cWagner, cKoch, cGuenter})
        QVERIFY2(form->tblPersonen.Text(Row(form, id), F::cRomCode).isEmpty(), qPrintable(id));
    // These two must hold a medium beforehand, because one has it replaced and the other has it
    // withdrawn. The three persons above must have none, so that a ROM code found later can only
    // come from the day's steps.
    for (const QString &id : {cBecker, cNeumann})
        QVERIFY2(!form->tblPersonen.Text(Row(form, id), F::cRomCode).isEmpty(), qPrintable(id));
}

void TestOperatorDay::searchExactAndWithWildcard_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("rows");
    // The identifiers have seven characters. "P00001" has six and so equals none of them, while
    // "P00001*" covers P000010 to P000019, which makes ten rows. The Escape row comes last and
    // leaves the full list behind.
    QTest::newRow("an exact ExtUserID, in any letter case") << QStringLiteral("p000012") << int(Qt::Key_Return) << 1;
    QTest::newRow("a part without \"*\" matches no whole field") << QStringLiteral("P00001") << int(Qt::Key_Enter) << 0;
    QTest::newRow("a trailing \"*\" matches the beginning") << QStringLiteral("P00001*") << int(Qt::Key_Return) << 10;
    QTest::newRow("Escape empties the box and shows everyone")
        << QStringLiteral("P00001*") << int(Qt::Key_Escape) << TSaltoSimulator::cDemoUserCount;
}

void TestOperatorDay::searchExactAndWithWildcard()
{
    QFETCH(QString, text);
    QFETCH(int, key);
    QFETCH(int, rows);
    TfrmMain *form = Main();
    QVERIFY(form);
    form->edtSuche->setText(text);
    QTest::keyClick(form->edtSuche, Qt::Key(key));
    QCOMPARE(form->grdData->model()->rowCount(), rows);
    QCOMPARE(form->grdDataFooter->Text(), QString::number(rows));
    QCOMPARE(form->edtSuche->text(), key == Qt::Key_Escape ? QString() : text);
    // The limit of 20 leaves out the Escape row, where everyone is listed and the identifiers do
    // not share this beginning. With 0 expected rows the loop does not run.
    for (int row = 0; row < rows && rows < 20; ++row)
        QVERIFY(form->tblPersonen.Text(row, F::cExtUserID).startsWith(QStringLiteral("P00001")));
}

void TestOperatorDay::assignMediumWithSignature()
{
    TfrmMain *form = Main();
    QVERIFY(form);
    QVERIFY(SelectPerson(form, cWagner));
    FDialogs->Clear();
    // Only the difference counts, since the number of pads goes on rising through the day.
    const int pads = FiPads;
    SignWhenAsked();
    // Answers the question whether to create the medium now. Both queued answers are yes, so it
    // does not matter here which question comes first.
    FDialogs->QueueYesNo(true);
    if (!WagnerEndedQuestion().isEmpty())
        FDialogs->QueueYesNo(true); // the operator issues the card all the same
    form->actBadgora->trigger();

    QVERIFY(FDriver.Shown() && !FDriver.LeftOpen());
    QCOMPARE(FiPads, pads + 1);
    QCOMPARE(FDialogs->Texts(K::YesNoDefaultNo), WagnerEndedQuestion());
    QCOMPARE(FcCaptureTitle, QStringLiteral("Signatur erfassen (Bärbel Wagner)"));
    QCOMPARE(FDialogs->Texts(K::Info), QStringList{QStringLiteral("Signatur erfolgreich gespeichert.")});
    QCOMPARE(FDialogs->Texts(K::YesNo),
             QStringList{QStringLiteral("Möchten Sie jetzt das Medium für \"Bärbel Wagner\" erstellen?")});
    QCOMPARE(FDialogs->Texts(K::Error), QStringList());
    QVERIFY(form->actBadgora->isEnabled());

    // Encoded, printed with the photo from the SALTO database, marked; the row shows SALTO's new medium.
    QCOMPARE(FFrontEnd.Jobs.size(), 1);
    QCOMPARE(FFrontEnd.Jobs.last().cCardNumber, cWagner);
    QCOMPARE(FFrontEnd.Jobs.last().cPhoto, QStringLiteral("id.jpg"));
    QVERIFY(FFrontEnd.Jobs.last().Texts.contains(QStringLiteral("Wagner")));
    const int row = Row(form, cWagner);
    // The code is read from the simulator and not from a constant, because it comes into being
    // with the encoding. The row must then show the same value without a new search.
    QString romCode;
    QCOMPARE(SaltoStatus(cWagner, romCode), 1);
    QVERIFY(!romCode.isEmpty());
    QCOMPARE(form->tblPersonen.Text(row, F::cRomCode), romCode);
    QCOMPARE(form->tblPersonen.Integer(row, F::iCurrentKeyStatus), 1);
    QVERIFY(form->tblPersonen.Boolean(row, F::bGedruckt));
    // The flag in the table and the icon in the grid are checked separately, as the icon is what
    // the operator sees.
    QVERIFY(form->grdData->model()->index(row, Column("colImgGedruckt")).data(Qt::DecorationRole).isValid());
    FRomCodes.insert(cWagner, romCode);
    QCOMPARE(SignatureRows(), QStringList{cWagner + QLatin1Char('|') + cSignatureText + QStringLiteral("|signed")});
}

void TestOperatorDay::replaceHeldMedium()
{
    TfrmMain *form = Main();
    QVERIFY(form);
    QVERIFY(SelectPerson(form, cBecker));
    // Read before the action, while the list is filtered to this one person; afterwards the row
    // shows the new code.
    const QString oldRom = form->tblPersonen.Text(0, F::cRomCode);
    FDialogs->Clear();
    SignWhenAsked();
    FDialogs->QueueYesNo(true);
    FDialogs->QueueAnswer(ModalResultOf(cBtnReplace)); // "Ja"
    form->actBadgora->trigger();

    QVERIFY(FDriver.Shown() && !FDriver.LeftOpen());
    QCOMPARE(FcCaptureTitle, QStringLiteral("Signatur erfassen (Stefan Becker)"));
    // Three calls are expected, and the third must be the replace question with its five captions.
    // The first two are only counted here, their texts were compared in the previous step.
    const QList<TScriptedDialogs::TCall> calls = FDialogs->Calls();
    QCOMPARE(calls.size(), 3);
    QCOMPARE(calls.at(2).Kind, K::Captions);
    QCOMPARE(calls.at(2).cText, QStringLiteral("Stefan Becker hat bereits ein Medium. Möchten Sie ein neues Medium erstellen?"));
    QCOMPARE(calls.at(2).Captions, (QStringList{QStringLiteral("Ja"), QStringLiteral("Ja alle"), QStringLiteral("Nein"),
                                                QStringLiteral("Nie"), QStringLiteral("Abbruch")}));
    QCOMPARE(FDialogs->Texts(K::Error), QStringList());

    QString romCode;
    QCOMPARE(SaltoStatus(cBecker, romCode), 1);
    QVERIFY(!romCode.isEmpty());
    // The new code must differ both from the one this person held and from the one encoded just
    // before, which shows that the card is really another one.
    QVERIFY(romCode != oldRom);
    QVERIFY(romCode != FRomCodes.value(cWagner));
    const int row = Row(form, cBecker);
    QCOMPARE(form->tblPersonen.Text(row, F::cRomCode), romCode);
    QCOMPARE(form->tblPersonen.Integer(row, F::iCurrentKeyStatus), 1);
    QVERIFY(form->tblPersonen.Boolean(row, F::bGedruckt));
    FRomCodes.insert(cBecker, romCode);
    QCOMPARE(FFrontEnd.Jobs.size(), 2);
    QCOMPARE(FFrontEnd.Jobs.last().cCardNumber, cBecker);
    // Empty although the job before had a JPEG, so this also proves that the earlier person's
    // photo was not left in the data folder.
    QCOMPARE(FFrontEnd.Jobs.last().cPhoto, QString());
    QCOMPARE(SignatureRows().size(), 2);
}

void TestOperatorDay::printCardsOneAtATime()
{
    TfrmMain *form = Main();
    QVERIFY(form);
    // With signatures in use the grid keeps one row selected: a Ctrl click moves the selection.
    QTest::keyClick(form->edtSuche, Qt::Key_Escape);
    TDataGrid *grid = form->grdData;
    // Clicks use viewport coordinates, so the list is brought to a known position first. Escape
    // has already lifted the filter that would hide both persons.
    grid->scrollToTop();
    const auto cellOf = [&](const QString &AId) {
        return grid->visualRect(grid->model()->index(Row(form, AId), Column("colNachname"))).center();
    };
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, Qt::NoModifier, cellOf(cKoch));
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, Qt::ControlModifier, cellOf(cGuenter));
    QCOMPARE(form->SelectedRows(), QList<int>{Row(form, cGuenter)});

    // A person without a signature signs first; no question, the card comes out and is marked.
    FDialogs->Clear();
    SignWhenAsked();
    form->actPrint->trigger();
    QVERIFY(FDriver.Shown() && !FDriver.LeftOpen());
    QCOMPARE(FcCaptureTitle, QStringLiteral("Signatur erfassen (Günter Zimmermann)"));
    QCOMPARE(FDialogs->Texts(K::YesNo), QStringList());
    QCOMPARE(FFrontEnd.Jobs.size(), 3);
    QCOMPARE(FFrontEnd.Jobs.last().cCardNumber, cGuenter);
    QCOMPARE(FFrontEnd.Jobs.last().cPhoto, QStringLiteral("id.png"));
    QVERIFY(form->tblPersonen.Boolean(Row(form, cGuenter), F::bGedruckt));

    // A person who signed this morning is asked whether to sign again; "Nein" prints at once.
    QVERIFY(SelectPerson(form, cWagner));
    FDialogs->Clear();
    const int pads = FiPads;
    if (!WagnerEndedQuestion().isEmpty())
        FDialogs->QueueYesNo(true);
    // Here the order of the answers matters. From 01.07.2026 on the first "yes" goes to the
    // question about the ended access and this "no" to the one about signing again; before that
    // date this is the only answer.
    FDialogs->QueueYesNo(false);
    form->actPrint->trigger();
    QCOMPARE(FDialogs->Texts(K::YesNoDefaultNo), WagnerEndedQuestion());
    QCOMPARE(FDialogs->Texts(K::YesNo), QStringList{QStringLiteral("Es wurde schon eine Unterschrift erfasst. Neu Erfassen?")});
    QCOMPARE(FiPads, pads);
    QCOMPARE(FFrontEnd.Jobs.size(), 4);
    QCOMPARE(FFrontEnd.Jobs.last().cCardNumber, cWagner);
    QCOMPARE(FDialogs->Texts(K::Error), QStringList());
    QVERIFY(form->actPrint->isEnabled());
    // Printing gives no medium.
    QString romCode;
    // Status 0 shows that the printed card was not encoded. Three signatures are expected below
    // because signing again was declined and replaced or added nothing.
    QCOMPARE(SaltoStatus(cGuenter, romCode), 0);
    QCOMPARE(SignatureRows().size(), 3);
}

void TestOperatorDay::previewNeverMarks()
{
    TfrmMain *form = Main();
    QVERIFY(form);
    QVERIFY(SelectPerson(form, cKoch));
    FDialogs->Clear();
    const int pads = FiPads;
    // This person has not signed, yet the preview must ask nothing and request no pad. Neither the
    // row's flag nor the printed list may change.
    form->actDruckvorschau->trigger();
    QCOMPARE(FFrontEnd.FPreviews, 1);
    QCOMPARE(FFrontEnd.Jobs.size(), 5);
    QVERIFY(FFrontEnd.Jobs.last().bPreview);
    QCOMPARE(FFrontEnd.Jobs.last().cCardNumber, cKoch);
    QVERIFY(FDialogs->Calls().isEmpty());
    QCOMPARE(FiPads, pads);
    QVERIFY(!form->tblPersonen.Boolean(0, F::bGedruckt));
    QVERIFY(!form->slPrinted.Contains(cKoch));
}

void TestOperatorDay::togglePrintedMark_data()
{
    QTest::addColumn<QString>("person");
    QTest::addColumn<bool>("marked");
    // The two rows start from opposite states: the preview left cKoch unmarked, printing marked
    // cGuenter. Afterwards the list holds cWagner, cBecker and cKoch in this order, which the
    // later comparisons of the printed file rely on.
    QTest::newRow("the previewed person gets the mark") << cKoch << true;
    QTest::newRow("a printed person loses it") << cGuenter << false;
}

void TestOperatorDay::togglePrintedMark()
{
    QFETCH(QString, person);
    QFETCH(bool, marked);
    TfrmMain *form = Main();
    QVERIFY(form);
    QVERIFY(SelectPerson(form, person));
    // The opposite state is required first, otherwise an action without effect could pass.
    QCOMPARE(form->slPrinted.Contains(person), !marked);
    form->actSwitchPrinted->trigger();
    QCOMPARE(form->slPrinted.Contains(person), marked);
    QCOMPARE(form->tblPersonen.Boolean(0, F::bGedruckt), marked);
    QCOMPARE(form->grdData->model()->index(0, Column("colImgGedruckt")).data(Qt::DecorationRole).isValid(), marked);
    QCOMPARE(form->SelectedRows(), QList<int>{0});
}

void TestOperatorDay::withdrawMedium()
{
    TfrmMain *form = Main();
    QVERIFY(form);
    QVERIFY(SelectPerson(form, cNeumann));
    QVERIFY(!form->tblPersonen.Text(0, F::cRomCode).isEmpty());
    FDialogs->Clear();
    form->actCancelKey->trigger();
    QCOMPARE(FDialogs->Texts(K::Info), QStringList{QStringLiteral("Karte erfolgreich entzogen")});
    // The message of success is the only dialog, so the withdrawal asks for no confirmation.
    QCOMPARE(FDialogs->Calls().size(), 1);
    QString romCode;
    QCOMPARE(SaltoStatus(cNeumann, romCode), 0);
    QCOMPARE(romCode, QString());
    QCOMPARE(form->tblPersonen.Text(0, F::cRomCode), QString());
    QCOMPARE(form->tblPersonen.Integer(0, F::iCurrentKeyStatus), 0);
}

void TestOperatorDay::saveTwoViews()
{
    TfrmMain *form = Main();
    QVERIFY(form);
    QHeaderView *header = form->grdData->horizontalHeader();
    FDialogs->Clear();
    header->hideSection(Column("colGpf1"));
    FDialogs->QueueInput(true, QStringLiteral("Kompakt"));
    form->actAnsichtSpeichern->trigger();
    header->showSection(Column("colGpf1"));
    // Shown only after the first view was saved. "Kompakt" thus keeps both columns hidden and
    // "Schalter" keeps both visible, which the next start checks.
    header->showSection(Column("colRomCode"));
    FDialogs->QueueInput(true, QStringLiteral("Schalter"));
    form->actAnsichtSpeichern->trigger();

    QCOMPARE(FDialogs->Texts(K::Input),
             (QStringList{QStringLiteral("Name der Ansicht angeben"), QStringLiteral("Name der Ansicht angeben")}));
    QCOMPARE(FDialogs->Texts(K::Error), QStringList());
    QVERIFY(QFile::exists(TfrmMain::ViewFileName(QStringLiteral("Kompakt"))));
    QVERIFY(QFile::exists(TfrmMain::ViewFileName(QStringLiteral("Schalter"))));
    QCOMPARE(form->CurrentView(), QStringLiteral("Schalter"));
    // Views saved now are offered from the next start on.
    QVERIFY(form->ViewMenu()->actions().isEmpty());
}

void TestOperatorDay::settingsSwitchToDatabaseSearch()
{
    TfrmMain *form = Main();
    QVERIFY(form);
    FDialogs->Clear();
    QByteArray marksDuringDialog;
    FDriver.WhenModal<TfrmSettings>([&marksDuringDialog](TfrmSettings *ADialog) {
        // Read as the first thing in the open dialog, before any click, so the content proves that
        // the marks were written before the dialog appeared and not on its closing.
        marksDuringDialog = PrintedFile();
        QVERIFY(ADialog->chbUsingSaltoDBForSearch->isEnabled());
        QVERIFY(!ADialog->chbUsingSaltoDBForSearch->isChecked());
        // Clicks 8 pixels from the left edge at half height. A check box reacts only on its
        // indicator and label, and its centre can lie beyond them when the widget is wide.
        QTest::mouseClick(ADialog->chbUsingSaltoDBForSearch, Qt::LeftButton, Qt::NoModifier,
                          QPoint(8, ADialog->chbUsingSaltoDBForSearch->height() / 2));
        QVERIFY(ADialog->chbUsingSaltoDBForSearch->isChecked());
        ADialog->btnOk->click();
    });
    form->actSettings->trigger();
    QVERIFY(FDriver.Shown() && !FDriver.LeftOpen());
    QVERIFY2(FDialogs->Texts(K::Error).isEmpty(), qPrintable(FDialogs->Texts(K::Error).join(u'|')));

    // The marks were on disk while the dialog was open; the dialog stored the new search mode and kept the rest.
    QCOMPARE(marksDuringDialog, QByteArray("P000012\r\nP000011\r\nP000013\r\n"));
    QVERIFY(ReadConfigBool(QStringLiteral("DB"), QStringLiteral("UsingSaltoDBForSearch"), false));
    QVERIFY(ReadConfigBool(QStringLiteral("Badgora"), QStringLiteral("EncoderActive"), false));
    QCOMPARE(ReadConfigIni(QStringLiteral("Badgora"), QStringLiteral("Encoder")), QStringLiteral("Virtueller Encoder 1"));
    QCOMPARE(ReadConfigIni(QStringLiteral("Badgora"), QStringLiteral("TimerPrint")), QStringLiteral("0"));
    QCOMPARE(KeyFromStoredForDialog(ReadConfigIni(QStringLiteral("Badgora"), QStringLiteral("KeyA"))), QStringLiteral("A0A1A2A3A4A5"));

    // Re-initialised: the marks are read back, the actions stay on, and the search now asks the SALTO database,
    // then SALTO for each person it found.
    QCOMPARE(form->slPrinted.Entries(), (QStringList{cWagner, cBecker, cKoch}));
    for (QAction *action : {form->actBadgora, form->actCancelKey, form->actSaltoLaden})
        QVERIFY(action->isEnabled());
    // Taken before the search, as reads from earlier steps are already in the log. Ten persons
    // found must add exactly ten reads.
    const qsizetype reads = FShipLog->PersonsOf(QStringLiteral("SaltoDBUserList.Read")).size();
    // The same text without "*" found nobody in the earlier mode; the database search also matches
    // a part and finds P000010 to P000019.
    Search(form, QStringLiteral("P00001"));
    QCOMPARE(form->grdData->model()->rowCount(), 10);
    QCOMPARE(FShipLog->PersonsOf(QStringLiteral("SaltoDBUserList.Read")).size(), reads + 10);
    for (int row = 0; row < 10; ++row) {
        const QString id = form->tblPersonen.Text(row, F::cExtUserID);
        QVERIFY2(id.startsWith(QStringLiteral("P00001")), qPrintable(id));
        QCOMPARE(form->tblPersonen.Boolean(row, F::bGedruckt), id == cWagner || id == cBecker || id == cKoch);
    }
    QCOMPARE(form->tblPersonen.Integer(Row(form, cNeumann), F::iCurrentKeyStatus), 0);
    // Fewer than three characters search nothing.
    Search(form, QStringLiteral("P0"));
    QCOMPARE(form->grdData->model()->rowCount(), 10);
    QCOMPARE(FShipLog->PersonsOf(QStringLiteral("SaltoDBUserList.Read")).size(), reads + 10);
}

void TestOperatorDay::closeSavesTheMarks()
{
    TfrmMain *form = Main();
    QVERIFY(form);
    FDialogs->Clear();
    FDialogs->QueueYesNo(true);
    form->actClose->trigger();
    QCOMPARE(FDialogs->Texts(K::YesNo), QStringList{QStringLiteral("Möchten Sie das Programm schließen?")});
    QVERIFY(!form->isVisible());
    // Compared while the window object still exists, so closing alone must have written the file.
    QCOMPARE(PrintedFile(), QByteArray("P000012\r\nP000011\r\nP000013\r\n"));
    // Destroys the window before the two stored values are read, so anything written during its
    // destruction is included.
    FStartup.reset();
    QCOMPARE(ReadRegString(TfrmMain::GridKey(), TfrmMain::ViewValueName()), QStringLiteral("Schalter"));
    QCOMPARE(ReadRegString(TfrmMain::MainKey(), QStringLiteral("Legende")), QStringLiteral("0"));
}

void TestOperatorDay::nextStartKeepsMarksViewAndLegend()
{
    FDialogs->Clear();
    // A second start in the same process: the simulator, the scripted services and the stored
    // settings carry on, only the window and what belongs to it are new.
    FStartup = std::make_unique<TStartup>();
    QVERIFY(FStartup->Create());
    TfrmMain *form = Main();
    form->show();
    QVERIFY2(FDialogs->Calls().isEmpty(), qPrintable(FDialogs->Texts(K::Error).join(u'|')));

    // The search mode chosen yesterday: nobody until the operator searches.
    QCOMPARE(form->grdData->model()->rowCount(), 0);
    QCOMPARE(form->grdData->EmptyText(), QStringLiteral("<keine Daten> Bitte Suche verwenden (min. 3 Zeichen)!"));
    QVERIFY(!form->pnlLegende->isVisible());
    QCOMPARE(form->CurrentView(), QStringLiteral("Schalter"));
    QStringList items;
    // The checked entry gets a tick appended, so one comparison covers the names, their order and
    // which view is active.
    for (const QAction *item : form->ViewMenu()->actions())
        items.append(item->text() + (item->isChecked() ? QStringLiteral(" ✓") : QString()));
    QCOMPARE(items, (QStringList{QStringLiteral("Kompakt"), QStringLiteral("Schalter ✓")}));
    QHeaderView *header = form->grdData->horizontalHeader();
    QVERIFY(!header->isSectionHidden(Column("colGpf1")));
    QVERIFY(!header->isSectionHidden(Column("colRomCode")));

    Search(form, QStringLiteral("P00001"));
    QCOMPARE(form->grdData->model()->rowCount(), 10);
    for (int row = 0; row < 10; ++row) {
        const QString id = form->tblPersonen.Text(row, F::cExtUserID);
        QCOMPARE(form->tblPersonen.Boolean(row, F::bGedruckt), id == cWagner || id == cBecker || id == cKoch);
    }
    // The codes encoded on the first day must come back through a search in a new window, not from
    // rows still held in memory.
    QCOMPARE(form->tblPersonen.Text(Row(form, cWagner), F::cRomCode), FRomCodes.value(cWagner));
    QCOMPARE(form->tblPersonen.Text(Row(form, cBecker), F::cRomCode), FRomCodes.value(cBecker));

    // Switching to the other view applies it and remembers it.
    QAction *kompakt = form->ViewMenu()->actions().value(0);
    QVERIFY(kompakt);
    kompakt->trigger();
    QCOMPARE(form->CurrentView(), QStringLiteral("Kompakt"));
    QVERIFY(header->isSectionHidden(Column("colGpf1")));
    QVERIFY(header->isSectionHidden(Column("colRomCode")));
    QVERIFY(kompakt->isChecked());
    QVERIFY(!form->ViewMenu()->actions().value(1)->isChecked());
    // Read while the program is still running, so the switch itself must have stored the name.
    QCOMPARE(ReadRegString(TfrmMain::GridKey(), TfrmMain::ViewValueName()), QStringLiteral("Kompakt"));

    // The close box asks nothing; the marks stay as they were.
    QVERIFY(form->close());
    QVERIFY(FDialogs->Calls().isEmpty());
    QCOMPARE(PrintedFile(), QByteArray("P000012\r\nP000011\r\nP000013\r\n"));
    FStartup.reset();
}

void TestOperatorDay::theDayLeftItsTraces()
{
    QVERIFY(FShipLog);
    // SALTO was asked for exactly the day's key changes, and refused nothing.
    QCOMPARE(FShipLog->PersonsOf(QStringLiteral("Encoder.SaltoDBUser.GetKeyBinaryData")), (QStringList{cWagner, cBecker}));
    QCOMPARE(FShipLog->PersonsOf(QStringLiteral("SaltoDBUser.CancelKey")), (QStringList{cBecker, cNeumann}));
    // Two starts, the settings, and one check before each of the two encoding runs.
    QCOMPARE(FShipLog->PersonsOf(QStringLiteral("GetInfo")).size(), 5);
    for (const TRecordingSimulator::TRequest &request : FShipLog->Requests())
        QVERIFY2(!request.cDetail.contains(QStringLiteral("Exception")), qPrintable(request.cName + u' ' + request.cDetail));

    // The encoder tool encoded two cards, the ones SALTO now knows as the two persons' media.
    const QJsonDocument encoded = QJsonDocument::fromJson(RunTool({QStringLiteral("sim-status")}).toUtf8());
    QVERIFY(encoded.isArray());
    const QJsonArray cards = encoded.array();
    QCOMPARE(cards.size(), 2);
    // Cards and owners are matched by position, so this list must follow the order of encoding.
    const QStringList owners{cWagner, cBecker};
    for (qsizetype i = 0; i < cards.size(); ++i) {
        const QJsonObject card = cards.at(i).toObject();
        QCOMPARE(card.value(QStringLiteral("Printer")).toString(), QStringLiteral("Virtueller Kartendrucker 1"));
        // The type decides how the tool's card number is converted for the comparison: 1 for
        // DESFire, 0 for anything else. Both sides are put into capitals, so letter case does not
        // count.
        const int type = card.value(QStringLiteral("CardType")).toString() == QStringLiteral("DESFire") ? 1 : 0;
        QString romCode;
        QCOMPARE(SaltoStatus(owners.at(i), romCode), 1);
        QCOMPARE(CardIdForShip(card.value(QStringLiteral("CardID")).toString(), type).toUpper(), romCode.toUpper());
        QCOMPARE(romCode, FRomCodes.value(owners.at(i)));
    }

    // Four cards printed, one preview; each with the person's photo from the SALTO database where there is one.
    QCOMPARE(FFrontEnd.FPrints, 4);
    QCOMPARE(FFrontEnd.FPreviews, 1);
    QStringList jobs;
    // Without as_const the loop would work on a non-const list, and Qt could copy its data for
    // that.
    for (const TCardJob &job : std::as_const(FFrontEnd.Jobs))
        jobs.append((job.bPreview ? QStringLiteral("Vorschau ") : QStringLiteral("Druck ")) + job.cCardNumber
                    + (job.cPhoto.isEmpty() ? QString() : u' ' + job.cPhoto));
    // Covers the order of all five jobs at once. cWagner appears twice, once with the new medium
    // and once from printing alone.
    QCOMPARE(jobs, (QStringList{QStringLiteral("Druck P000012 id.jpg"), QStringLiteral("Druck P000011"),
                                QStringLiteral("Druck P000014 id.png"), QStringLiteral("Druck P000012 id.jpg"),
                                QStringLiteral("Vorschau P000013")}));
    // The photo files exist only for the time of a job, so none may remain after the last one.
    QVERIFY(!QFile::exists(DataFolder() + QStringLiteral("id.jpg")));
    QVERIFY(!QFile::exists(DataFolder() + QStringLiteral("id.png")));

    QCOMPARE(PrintedFile(), QByteArray("P000012\r\nP000011\r\nP000013\r\n"));
    const QString signedRow = u'|' + cSignatureText + QStringLiteral("|signed");
    // Ordered by identifier, not by time of signing: cBecker (P000011) comes before cWagner
    // (P000012), who signed first.
    QCOMPARE(SignatureRows(), (QStringList{cBecker + signedRow, cWagner + signedRow, cGuenter + signedRow}));
    QCOMPARE(FConnect->Calls(), 0);
}

int main(int argc, char *argv[])
{
    // The program folder, the per-user store and the encoder tool's state of this run, before anything reads
    // them; no printer of the machine reaches the settings dialog.
    QTemporaryDir home;
    qputenv("BADGORA_HOME", home.path().toLocal8Bit());
    qputenv("XDG_CONFIG_HOME", (home.path() + QStringLiteral("/config")).toLocal8Bit());
    UsePrivateUserStore();
    qputenv("TEMP", (home.path() + QStringLiteral("/temp")).toLocal8Bit());
    // The variable only names the folder, so it has to be created here.
    QDir().mkpath(home.path() + QStringLiteral("/temp"));
    qputenv("BADGORA_ENCODER_SIM_STATE", (home.path() + QStringLiteral("/encoder-sim")).toLocal8Bit());
    // Keeps a value from the calling environment from reaching the encoder tool, which inherits
    // these variables.
    qunsetenv("BADGORA_ENCODER_SIM_FAULT");
    qputenv("CUPS_SERVER", (home.path() + QStringLiteral("/keiner.sock")).toLocal8Bit());
    // Must exist before any widget is created. The test object comes after it and is therefore
    // destroyed before it.
    QApplication app(argc, argv);
    TestOperatorDay test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_operator_day.moc"
