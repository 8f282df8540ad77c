/*
 * Runs the main window against a simulated SHIP server, with the operator's dialogs, the progress
 * display and the connection dialog replaced by scripted or recording objects. main() points the
 * home folder and user store at a temporary place first, initTestCase() starts the server once,
 * and init() resets settings, views and marks before each data row. A restart is played by
 * destroying one window and showing another, so views, marks and the legend travel through the
 * stored files and values. The sorting tests compare two row numberings: that of the grid and that
 * of the person table behind it.
 */
#include "TRecordedProgress.h"
#include "TScriptedConnectDialog.h"
#include "TScriptedDialogs.h"
#include "TSimThread.h"
#include "TUnreadableFile.h"
#include "UPrivateUserStore.h"

#include "TRecordingReportFrontEnd.h"
#include "app/UServices.h"
#include "app/UStartup.h"
#include "db/UConnectDialog.h"
#include "desk/TPersonSession.h"
#include "desk/USALTOInterface.h"
#include "foundation/EBadgoraError.h"
#include "foundation/UFolders.h"
#include "foundation/UOperatorDialogs.h"
#include "foundation/UProgress.h"
#include "foundation/USettings.h"
#include "persons/TPersonModel.h"
#include "reports/IReportFrontEnd.h"
#include "reports/TReportEngine.h"
#include "reports/TReportRenderer.h"
#include "ui/TDataGrid.h"
#include "ui/TGridFooter.h"
#include "ui/TdtmGlobal.h"
#include "ui/TfrmAnsichtBearbeiten.h"
#include "ui/TfrmMain.h"
#include "ui/TfrmReport.h"

#include <QAbstractProxyModel>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHeaderView>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QScopeGuard>
#include <QRegularExpression>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include <algorithm>
#include <functional>
#include <limits>
#include <memory>

namespace {

// The main window with the workflow hooks observed: what the action's enabling was while it ran.
class TProbeMain : public TfrmMain {
public:
    int iRuns = 0;
    // Starts as true, so a run that does not take place cannot pass for one that found its action
    // disabled.
    bool bEnabledDuringRun = true;
    bool bThrow = false;
    std::function<void()> OnSettings; // stands in for the operator in the settings dialog

protected:
    void RunBadgora() override { Probe(actBadgora); }
    void RunPrint() override { Probe(actPrint); }
    // Without a callback the step behaves as if the dialog had been opened and closed with nothing
    // changed.
    void ShowSettingsDialog() override
    {
        if (OnSettings)
            OnSettings();
    }

private:
    void Probe(QAction *AAction)
    {
        // The run is counted and the enabling noted before the exception, so a failing run can be
        // checked in the same way as a successful one.
        ++iRuns;
        bEnabledDuringRun = AAction->isEnabled();
        if (bThrow)
            throw EBadgoraError(QStringLiteral("Vorlage beschädigt"));
    }
};

// Turns a column's component name into its index. The index is a logical one: it serves as model
// column and as header section alike, and stays the same when the column is moved on screen.
int Column(const char *AName)
{
    return TfrmMain::ColumnOf(QString::fromLatin1(AName));
}

// The item of the menu "Ansicht wechseln" with this text; null when there is none.
QAction *ViewMenuItem(TfrmMain &AForm, const QString &AText)
{
    // Compares the complete text with any "&" in it, so the view "A&B" is found under just that
    // text.
    for (QAction *action : AForm.ViewMenu()->actions())
        if (action->text() == AText)
            return action;
    return nullptr;
}

// The shipped card template as the default in the program folder, the report module and a recording front
// end, for as long as the object lives. Ok tells whether the template could be put in place.
class TShippedCardReports {
public:
    TShippedCardReports()
    {
        const QString folder = ProgramFolder() + QStringLiteral("reports_benutzer/Auswertungen/");
        // QFile::copy() does not overwrite, so a template left by an earlier test would make the
        // copy fail.
        QFile::remove(folder + QStringLiteral("Ausweis.fr3"));
        Ok = QDir().mkpath(folder) && QFile::copy(QStringLiteral(SHIPPED_REPORTS "/Auswertungen/Ausweis.fr3"),
                                                  folder + QStringLiteral("Ausweis.fr3"));
        // This names the template as the default for the area Auswertungen. The entry goes with
        // CONFIG.INI when init() removes that file before the next test.
        WriteConfigIni(QStringLiteral("REPORTE"), QStringLiteral("DEFAULT_REPORT_Auswertungen"),
                       QStringLiteral("Ausweis.fr3"));
        CreateReportModule();
        SetReportFrontEnd(&FrontEnd);
    }
    ~TShippedCardReports()
    {
        // The registered pointer leads to a member of this object. It is taken back before the
        // module is freed and before the front end is destroyed, so nothing is left pointing to
        // it.
        SetReportFrontEnd(nullptr);
        FreeReportModule();
    }
    // A copy would free the report module a second time, and the registered front end would still
    // be that of the first object.
    TShippedCardReports(const TShippedCardReports &) = delete;
    TShippedCardReports &operator=(const TShippedCardReports &) = delete;

    // QVERIFY in the constructor would leave just the constructor and let the test go on, so each
    // test checks this flag itself.
    bool Ok = false;
    TRecordingReportFrontEnd FrontEnd;
};

} // namespace

// Qt Test runs the private slots in the order of their declaration and calls init() before each
// data row. A slot ending in _data supplies the rows for the slot of the same name.
class TestMainWindow : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanupTestCase();

    void startUpByDatabases_data();
    void startUpByDatabases();
    void startUpShowsPersonsAndFocusesSearch();
    void gridShowsLoadedPersonsInItsColumns();
    void menusInTheirOrder();
    void keyStatusShowsCardSymbol_data();
    void keyStatusShowsCardSymbol();
    void searchBoxFiltersOnReleaseOfEnterOrEscape();
    void savedViewIsListedAndRestoredAtNextStart();
    void cancelledNameSavesUnderCurrentView();
    void viewFolderThatCannotBeCreatedIsReported();
    void viewNameLeavingTheFolderIsRefused();
    void previewShowsTheFirstSelectedPersonAndNeverMarks();
    void workflowActionsReachTheirRuns();
    void searchModeWaitsForThreeCharacters();
    void missingViewFallsBackToStandard_data();
    void missingViewFallsBackToStandard();
    void viewNameWithAmpersandAppliesFallback();
    void columnCustomisationHidesAndMovesColumns();
    void legendVisibilitySurvivesRestart();
    void shipActionsFollowTheShipCheck_data();
    void shipActionsFollowTheShipCheck();
    void actionDisabledWhileItsRunLasts_data();
    void actionDisabledWhileItsRunLasts();
    void signaturesDecideSelectionAndSignatureAction_data();
    void signaturesDecideSelectionAndSignatureAction();
    void doubleClickRunsMainActionOnlyOnRow();
    void switchPrintedTogglesMark();
    void helpWithoutManualSaysSo();
    void beendenAsks_data();
    void beendenAsks();
    void closeBoxAsksNothingAndSavesMarks();
    void settingsReinitialise_data();
    void settingsReinitialise();
    void unreadableMarksLetTheStartGoOn_data();
    void unreadableMarksLetTheStartGoOn();
    void unreadableMarksAreNeverSavedOver_data();
    void unreadableMarksAreNeverSavedOver();
    void settingsStopWhenMarksCannotBeSaved();
    void headingSortsByValueAndAgainReverses_data();
    void headingSortsByValueAndAgainReverses();
    void sortKeepsSelectionFooterAndFilter();
    void workflowGetsThePersonShownAfterSort();
    void sortComesBackWithTheView();
    void tabLeavesTheGrid_data();
    void tabLeavesTheGrid();
    void ctrlFSelectsTheSearchText();
    void searchBoxShowsThePrefixRule();

private:
    std::unique_ptr<TProbeMain> ShowMain();
    void SetShipPort(const QString &APort);

    // One server serves the whole run. init() does not restart it, so a change a test makes on the
    // server side is not undone there.
    std::unique_ptr<TSimThread> FSim;
    // The server's port as text, the form the configuration and the SHIP client take. Tests that
    // start with the port "1" use it to find the way back.
    QString FcPort;
    // Ownership is shared with the place where the object is registered; the tests keep this
    // pointer to script answers and read the recorded calls.
    std::shared_ptr<TScriptedDialogs> FDialogs;
    std::shared_ptr<TRecordedProgress> FProgress;
    std::shared_ptr<TScriptedConnectDialog> FConnect;
    std::unique_ptr<TdtmGlobal> FGlobal;
};

void TestMainWindow::initTestCase()
{
    // The server must be running before init() is called for the first time, because that writes
    // its port into the configuration.
    FSim = std::make_unique<TSimThread>(TSimOptions{});
    FcPort = QString::number(FSim->Launch());
    QVERIFY(FcPort.toInt() > 0);
    FDialogs = std::make_shared<TScriptedDialogs>();
    SetOperatorDialogs(FDialogs);
    FProgress = std::make_shared<TRecordedProgress>();
    SetProgress(FProgress);
    FGlobal = std::make_unique<TdtmGlobal>();
}

void TestMainWindow::init()
{
    // Every test starts like a fresh installation: settings, views, marks and the per-user store.
    QFile::remove(ConfigIniPath());
    // Takes away all saved views, so a test starts with an empty view menu.
    QDir(TfrmMain::TableViewFolder()).removeRecursively();
    QFile::remove(DataFolder() + QStringLiteral("printed.txt"));
    // The value is emptied, not deleted. With an empty name the window has no current view, which
    // several tests check by comparing CurrentView() with an empty string.
    WriteRegString(TfrmMain::GridKey(), TfrmMain::ViewValueName(), QString());
    WriteRegString(TfrmMain::MainKey(), QStringLiteral("Legende"), QString());
    // Has to follow the removal of CONFIG.INI above, since it writes the SHIP section into a new
    // one.
    SetShipPort(FcPort);
    FDialogs->Clear();
    FProgress->Clear();
    // Nothing scripted: the connection dialog is cancelled.
    FConnect = std::make_shared<TScriptedConnectDialog>();
    // A new object for each data row, so its count of calls starts at 0.
    SetConnectDialog(FConnect);
}

void TestMainWindow::cleanupTestCase()
{
    // Ends the server at the close of the run instead of leaving it to the destruction of the test
    // object in main().
    FSim.reset();
}

// Directs the windows shown from now on to APort. A window that is already open needs its client
// changed directly, as settingsReinitialise() does.
void TestMainWindow::SetShipPort(const QString &APort)
{
    WriteConfigIni(QStringLiteral("SHIP"), QStringLiteral("Host"), QStringLiteral("127.0.0.1"));
    WriteConfigIni(QStringLiteral("SHIP"), QStringLiteral("Port"), APort);
    // The SHIP client reads its endpoint once: a new registration gives a new client.
    RegisterServices();
}

// Shows a new window and returns once its start is over: the persons are loaded within show(), so
// callers can count rows at once. The caller owns the window. Letting the pointer go ends that
// "program run", and the next call reads what was stored.
std::unique_ptr<TProbeMain> TestMainWindow::ShowMain()
{
    auto form = std::make_unique<TProbeMain>();
    form->show();
    return form;
}

void TestMainWindow::startUpByDatabases_data()
{
    // A database: "" not in use, "ok" an existing SQLite file, "missing" a file that is not there.
    QTest::addColumn<QString>("salto");
    QTest::addColumn<QString>("signature");
    QTest::addColumn<bool>("started");
    QTest::addColumn<QString>("connected");
    QTest::newRow("neither database: Connected: alone") << QString() << QString() << true << QStringLiteral("Connected:");
    QTest::newRow("SALTO database only") << QStringLiteral("ok") << QString() << true << QStringLiteral("Connected: SALTO-DB");
    QTest::newRow("both databases, nothing between them")
        << QStringLiteral("ok") << QStringLiteral("ok") << true << QStringLiteral("Connected: SALTO-DB Signature-DB");
    QTest::newRow("SALTO database unreachable: no window") << QStringLiteral("missing") << QString() << false << QString();
    QTest::newRow("signature database unreachable: no window")
        << QStringLiteral("ok") << QStringLiteral("missing") << false << QString();
}

void TestMainWindow::startUpByDatabases()
{
    QFETCH(QString, salto);
    QFETCH(QString, signature);
    QFETCH(bool, started);
    QFETCH(QString, connected);
    const auto useDatabase = [](const QString &ASection, const QString &AUseKey, const QString &AState,
                                const QString &AFile) {
        // An empty state switches the database off. For "missing" it is switched on but its file
        // is deleted below, so the connection has nothing to open.
        WriteConfigBool(ASection, AUseKey, !AState.isEmpty());
        WriteConfigIni(ASection, QStringLiteral("PROVIDER"), QStringLiteral("SQLite"));
        WriteConfigIni(ASection, QStringLiteral("DATABASE"), AFile);
        // The file may be left from the row before. Without this a "missing" database would be
        // found after all.
        QFile::remove(DataFolder() + AFile);
        if (AState == QStringLiteral("ok")) {
            // The file object is local to the block and closes the file at its end, before the
            // start-up opens it.
            QFile file(DataFolder() + AFile);
            QVERIFY(file.open(QIODevice::WriteOnly)); // an empty file is an empty SQLite database
        }
    };
    useDatabase(QStringLiteral("DB"), QStringLiteral("UsingSaltoDB"), salto, QStringLiteral("salto.db"));
    useDatabase(QStringLiteral("DB2"), QStringLiteral("UsingSignaturePad"), signature, QStringLiteral("signatur.db"));
    // The signature module creates its own database when it finds none; with one there it must ask.
    QFile quilldoor(DataFolder() + QStringLiteral("quilldoor.db"));
    // For the missing signature database an empty quilldoor.db is put in place, which keeps the
    // module from creating one itself. In the other rows the file is removed.
    if (signature == QStringLiteral("missing"))
        QVERIFY(quilldoor.open(QIODevice::WriteOnly));
    else
        quilldoor.remove();

    TStartup startup;
    QCOMPARE(startup.Create(), started);
    QCOMPARE(startup.MainWindow() != nullptr, started);
    // A database that cannot be reached brings up the connection dialog once. Nothing is scripted
    // for it, so it counts as cancelled and Create() returns false.
    QCOMPARE(FConnect->Calls(), started ? 0 : 1);
    if (!started) {
        // A start that was given up must leave neither the main window nor the report window
        // behind, hidden ones included.
        for (QWidget *window : QApplication::topLevelWidgets())
            QVERIFY(!qobject_cast<TfrmMain *>(window) && !qobject_cast<TfrmReport *>(window));
        return;
    }
    QCOMPARE(startup.MainWindow()->StatusText(1), connected);
    QVERIFY(startup.ReportCatalogue());
    QVERIFY(!startup.ReportCatalogue()->isVisible());
}

void TestMainWindow::startUpShowsPersonsAndFocusesSearch()
{
    TStartup startup;
    QVERIFY(startup.Create());
    TfrmMain *form = startup.MainWindow();
    // Before show() no data have been loaded, so the status field holds its bare caption. The
    // loading date comes with the first load.
    QCOMPARE(form->StatusText(2), QStringLiteral("letzte Datenaktualisierung"));
    QCOMPARE(form->windowTitle(), QStringLiteral("QUILLdoor® Badgora"));

    form->show();
    // The joined error texts are the failure message, so a start that complained says in the test
    // log what was wrong.
    QVERIFY2(FDialogs->Calls().isEmpty(), qPrintable(FDialogs->Texts(TScriptedDialogs::TKind::Error).join(u'|')));
    QCOMPARE(form->grdData->model()->rowCount(), 250);
    QVERIFY(form->StatusText(2).startsWith(QStringLiteral("Datenbestand von ")));
    QVERIFY(form->StatusText(2).endsWith(QStringLiteral(" Uhr")));
    // Asks the window for its own focus widget. Unlike QApplication::focusWidget() this also
    // answers when the window is not the active one.
    QCOMPARE(form->focusWidget(), form->edtSuche);
}

void TestMainWindow::gridShowsLoadedPersonsInItsColumns()
{
    const auto form = ShowMain();
    const QAbstractItemModel *model = form->grdData->model();
    QCOMPARE(model->rowCount(), 250);
    QCOMPARE(form->grdDataFooter->Text(), QStringLiteral("250"));
    QCOMPARE(model->index(0, Column("colcExtUserID")).data().toString(), QStringLiteral("P000001"));

    const QHeaderView *header = form->grdData->horizontalHeader();
    const QStringList order = TfrmMain::ColumnNames();
    // Goes through the visual positions from left to right: with no view stored, the columns stand
    // in the order of ColumnNames().
    for (int position = 0; position < order.size(); ++position)
        QCOMPARE(header->logicalIndex(position), Column(order.at(position).toLatin1().constData()));
    QVERIFY(!header->isSectionHidden(Column("colZutrittBis")));
    QVERIFY(header->isSectionHidden(Column("colGpf2")));
    QCOMPARE(header->sectionSize(Column("colNachname")), 120);
    QCOMPARE(model->headerData(Column("colVorname"), Qt::Horizontal).toString(), QStringLiteral("Vorname"));
    QCOMPARE(model->headerData(Column("colCurrentKeyExists"), Qt::Horizontal).toString(), QStringLiteral("Key exisitert"));
    QCOMPARE(model->headerData(Column("colImgMediumStatus"), Qt::Horizontal).toString(), QString());
    QCOMPARE(model->headerData(Column("colImgMediumStatus"), Qt::Horizontal, Qt::ToolTipRole).toString(),
             QStringLiteral("Medium Status"));

    // A column is never squeezed below its minimum width.
    form->grdData->horizontalHeader()->resizeSection(Column("colcExtUserID"), 20);
    // A width of 20 was asked for, and the column stops at 80.
    QCOMPARE(header->sectionSize(Column("colcExtUserID")), 80);
    // The footer follows its column when it moves.
    const QRect before = form->grdDataFooter->CellRect();
    // The first column goes to the fourth place, so three columns now stand before it and the
    // footer cell has to lie further right.
    form->grdData->horizontalHeader()->moveSection(0, 3);
    QVERIFY(form->grdDataFooter->CellRect().left() > before.left());
}

void TestMainWindow::menusInTheirOrder()
{
    // The window is not shown: menus, symbols and tool tips are there after construction, and no
    // persons are loaded.
    TProbeMain form;
    // Writes each separator as "-", so one list comparison covers the texts, the grouping and the
    // order.
    const auto captions = [](const QList<QAction *> &AActions) {
        QStringList texts;
        for (const QAction *action : AActions)
            texts.append(action->isSeparator() ? QStringLiteral("-") : action->text());
        return texts;
    };
    QCOMPARE(captions(form.mnuMain->actions()),
             (QStringList{QStringLiteral("Datei"), QStringLiteral("Reporte"), QStringLiteral("Hilfe")}));
    QCOMPARE(captions(form.mnuDatei->actions()), (QStringList{QStringLiteral("Einstellungen"), QStringLiteral("Beenden")}));
    QCOMPARE(captions(form.popGrid->actions()),
             (QStringList{QStringLiteral("Medium zuweisen und drucken"), QStringLiteral("Medium entziehen"),
                          QStringLiteral("-"), QStringLiteral("Druckvorschau"), QStringLiteral("Drucken"),
                          QStringLiteral("Druckkennzeichen wechseln"), QStringLiteral("Unterschrift anzeigen"),
                          QStringLiteral("-"), QStringLiteral("Ansicht bearbeiten"), QStringLiteral("Ansicht speichern"),
                          QStringLiteral("Ansicht wechseln")}));
    // Symbols from the shared image lists, in both sizes; "Hilfe" and the view actions have none.
    for (QAction *action : {form.actClose, form.actSettings, form.actReporte, form.actBadgora, form.actCancelKey,
                            form.actSwitchPrinted, form.actSaltoLaden, form.actDruckvorschau, form.actPrint}) {
        const QList<QSize> sizes = action->icon().availableSizes();
        QVERIFY2(sizes.contains(QSize(16, 16)) && sizes.contains(QSize(24, 24)), qPrintable(action->objectName()));
    }
    QVERIFY(form.actHilfe->icon().isNull());
    QCOMPARE(form.actSaltoLaden->toolTip(), QStringLiteral("SALTO Daten neu laden"));
    QCOMPARE(form.edtSuche->toolTip(), QStringLiteral("Als Platzhalter * verwenden"));
    // The menu bar's "Hilfe" runs the action with F1.
    form.findChild<QAction *>(QStringLiteral("mnuHilfe"))->trigger();
    QCOMPARE(FDialogs->Texts(TScriptedDialogs::TKind::Error), QStringList{QStringLiteral("Handbuch.pdf Datei ist nicht vorhanden.")});
}

void TestMainWindow::keyStatusShowsCardSymbol_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<int>("card"); // -1: no symbol
    QTest::newRow("0 no medium: light blue") << 0 << int(TdtmGlobal::crdLightBlue);
    QTest::newRow("1 medium OK: green") << 1 << int(TdtmGlobal::crdGreen);
    QTest::newRow("2 update required: orange") << 2 << int(TdtmGlobal::crdOrange);
    QTest::newRow("3 update required: orange") << 3 << int(TdtmGlobal::crdOrange);
    QTest::newRow("4 faulty: red") << 4 << int(TdtmGlobal::crdRed);
    QTest::newRow("5 faulty: red") << 5 << int(TdtmGlobal::crdRed);
    // Codes outside 0 to 5 get no symbol: -1 lies just below the range and 7 above it.
    QTest::newRow("-1 shows nothing") << -1 << -1;
    QTest::newRow("7 shows nothing") << 7 << -1;
}

void TestMainWindow::keyStatusShowsCardSymbol()
{
    QFETCH(int, status);
    QFETCH(int, card);
    TProbeMain form; // not shown: no load, the table is filled here
    TPersonRecord person;
    person.cExtUserID = QStringLiteral("X1");
    person.iCurrentKeyStatus = status;
    // Only the row with status 1 is marked as printed, so the rows together cover the printer
    // symbol both present and absent.
    person.bGedruckt = status == 1;
    // No load opens the table here, so it is opened by hand before the record is added.
    form.tblPersonen.Open();
    form.tblPersonen.AppendRecord(person);

    const QAbstractItemModel *model = form.grdData->model();
    // The symbol comes through the decoration role; the same cell gives an empty text, which is
    // checked further down.
    const QVariant symbol = model->index(0, Column("colImgMediumStatus")).data(Qt::DecorationRole);
    if (card < 0)
        QVERIFY(!symbol.isValid());
    else
        QCOMPARE(qvariant_cast<QPixmap>(symbol).toImage(), dtmGlobal->CardSymbol(TdtmGlobal::TCard(card)).toImage());
    QCOMPARE(model->index(0, Column("colImgMediumStatus")).data().toString(), QString());
    const QVariant printer = model->index(0, Column("colImgGedruckt")).data(Qt::DecorationRole);
    QCOMPARE(printer.isValid(), status == 1);
}

void TestMainWindow::searchBoxFiltersOnReleaseOfEnterOrEscape()
{
    const auto form = ShowMain();
    QLineEdit *edit = form->edtSuche;
    // keyClicks() presses and releases each letter, so this also shows that releasing an ordinary
    // key does not start the filter.
    QTest::keyClicks(edit, QStringLiteral("p000007"));
    QCOMPARE(form->grdData->model()->rowCount(), 250); // typing alone does not filter

    QTest::keyPress(edit, Qt::Key_Return);
    QCOMPARE(form->grdData->model()->rowCount(), 250); // nor does the press
    QTest::keyRelease(edit, Qt::Key_Return);
    // The text was typed with a small "p" and finds P000007, so letter case does not count.
    QCOMPARE(form->grdData->model()->rowCount(), 1);
    QCOMPARE(form->grdDataFooter->Text(), QStringLiteral("1"));

    // Of the 250 persons this leaves P000010 to P000019, ten rows. Key_Enter on the next line is
    // the key of the number pad, which works like Return.
    edit->setText(QStringLiteral("P00001*"));
    QTest::keyRelease(edit, Qt::Key_Enter);
    QCOMPARE(form->grdData->model()->rowCount(), 10);

    // Escape empties the box and shows everyone; it does not close the window.
    QTest::keyPress(edit, Qt::Key_Escape);
    QVERIFY(form->isVisible());
    // The box is emptied on the release, as the filter runs on the release. The press alone must
    // neither close the window nor be needed for the effect.
    QTest::keyRelease(edit, Qt::Key_Escape);
    QCOMPARE(edit->text(), QString());
    QCOMPARE(form->grdData->model()->rowCount(), 250);
    QCOMPARE(form->grdDataFooter->Text(), QStringLiteral("250"));
}

void TestMainWindow::savedViewIsListedAndRestoredAtNextStart()
{
    {
        const auto form = ShowMain();
        QVERIFY(form->ViewMenu()->actions().isEmpty());
        form->grdData->horizontalHeader()->hideSection(Column("colVorname"));
        form->grdData->horizontalHeader()->resizeSection(Column("colNachname"), 150);
        // The answer is queued before the action runs, because the action asks for the name while
        // trigger() is still working. The first argument says whether the input was confirmed.
        FDialogs->QueueInput(true, QStringLiteral("Test"));
        form->actAnsichtSpeichern->trigger();
        QCOMPARE(FDialogs->Texts(TScriptedDialogs::TKind::Input), QStringList{QStringLiteral("Name der Ansicht angeben")});
        QVERIFY(QFile::exists(TfrmMain::TableViewFolder() + QStringLiteral("frmMain_Test.dat")));
        QCOMPARE(form->CurrentView(), QStringLiteral("Test"));
        // A view saved now is listed at the next start.
        QVERIFY(form->ViewMenu()->actions().isEmpty());
    }
    // Read after the block has destroyed the window, so this is the name the next start will find.
    QCOMPARE(ReadRegString(TfrmMain::GridKey(), TfrmMain::ViewValueName()), QStringLiteral("Test"));

    // A second window stands for the next start. It gets the hidden column and the width of 150
    // from the view file alone.
    const auto form = ShowMain();
    const QList<QAction *> items = form->ViewMenu()->actions();
    QCOMPARE(items.size(), 1);
    QCOMPARE(items.first()->text(), QStringLiteral("Test"));
    QVERIFY(items.first()->isChecked());
    QVERIFY(form->grdData->horizontalHeader()->isSectionHidden(Column("colVorname")));
    QCOMPARE(form->grdData->horizontalHeader()->sectionSize(Column("colNachname")), 150);
}

void TestMainWindow::cancelledNameSavesUnderCurrentView()
{
    // Names a current view for which there is no file yet. The window keeps the name and the save
    // below creates the file.
    WriteRegString(TfrmMain::GridKey(), TfrmMain::ViewValueName(), QStringLiteral("Buero"));
    {
        const auto form = ShowMain();
        QCOMPARE(form->CurrentView(), QStringLiteral("Buero"));
        form->grdData->horizontalHeader()->showSection(Column("colTitel"));
        // The input is cancelled with a text already typed. The text must be ignored: the file for
        // "Buero" appears and none for "Anders".
        FDialogs->QueueInput(false, QStringLiteral("Anders"));
        form->actAnsichtSpeichern->trigger();
        QVERIFY(QFile::exists(TfrmMain::ViewFileName(QStringLiteral("Buero"))));
        QVERIFY(!QFile::exists(TfrmMain::ViewFileName(QStringLiteral("Anders"))));
    }
    const auto form = ShowMain();
    QVERIFY(!form->grdData->horizontalHeader()->isSectionHidden(Column("colTitel")));
}

void TestMainWindow::viewFolderThatCannotBeCreatedIsReported()
{
    const auto form = ShowMain();
    QString folder = TfrmMain::TableViewFolder();
    // Cuts off the trailing separator, since a path that ends in one cannot be opened as a file.
    folder.chop(1);
    QFile blocker(folder); // a file where the folder should be
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    FDialogs->QueueInput(true, QStringLiteral("Test"));
    form->actAnsichtSpeichern->trigger();
    // Removed before the checks. A failing check returns at once, and init() would not clear this
    // away because removeRecursively() acts on folders.
    blocker.remove();

    const QString message = QStringLiteral("Verzeichnis ") + TfrmMain::TableViewFolder()
                            + QStringLiteral(" konnte nicht geöffnet/erstellt werden.");
    QCOMPARE(FDialogs->Texts(TScriptedDialogs::TKind::Error), QStringList{message});
    // The log has one file per day, named after the date, for instance 20240131KorvelLog.log.
    QFile log(LogFolder() + QDate::currentDate().toString(QStringLiteral("yyyyMMdd")) + QStringLiteral("KorvelLog.log"));
    QVERIFY(log.open(QIODevice::ReadOnly));
    // The message has to be the last entry. It is compared in the local 8-bit encoding because it
    // contains umlauts.
    QVERIFY(log.readAll().trimmed().endsWith(message.toLocal8Bit()));
    // The save failed, so its name must not have become the current view.
    QCOMPARE(form->CurrentView(), QString());
}

void TestMainWindow::viewNameLeavingTheFolderIsRefused()
{
    const auto form = ShowMain();
    FDialogs->QueueInput(true, QStringLiteral("../Fremd"));
    form->actAnsichtSpeichern->trigger();
    QCOMPARE(FDialogs->Texts(TScriptedDialogs::TKind::Error).size(), 1);
    QVERIFY(FDialogs->Texts(TScriptedDialogs::TKind::Error).first().contains(QStringLiteral("Name der Ansicht")));
    // Looks in both places where such a name could end up: with the prefix frmMain_ put before it,
    // and taken as a path of its own.
    QVERIFY(!QFile::exists(TfrmMain::TableViewFolder() + QStringLiteral("../frmMain_../Fremd.dat")));
    QVERIFY(!QFile::exists(QDir(TfrmMain::TableViewFolder()).absoluteFilePath(QStringLiteral("../Fremd.dat"))));
    QCOMPARE(form->CurrentView(), QString());
}

void TestMainWindow::previewShowsTheFirstSelectedPersonAndNeverMarks()
{
    TShippedCardReports reports;
    QVERIFY(reports.Ok);
    TRecordingReportFrontEnd &frontEnd = reports.FrontEnd;

    const auto form = ShowMain();
    // Without a sort the grid rows and the table rows agree, so row 2 is the third person in both.
    form->grdData->selectRow(2);
    form->actDruckvorschau->trigger();
    QCOMPARE(frontEnd.FPreviews, 1);
    QVERIFY2(frontEnd.FTexts.contains(form->tblPersonen.Text(2, TPersonField::cNachname)), qPrintable(frontEnd.FTexts.join(u'|')));
    // Rules out that the preview took the first person of the table instead of the selected one.
    QVERIFY(!frontEnd.FTexts.contains(form->tblPersonen.Text(0, TPersonField::cExtUserID)));
    QVERIFY(!form->tblPersonen.Boolean(2, TPersonField::bGedruckt));
    QVERIFY(FDialogs->Texts(TScriptedDialogs::TKind::Error).isEmpty());

    // Without the template the operator is told where to define one.
    QVERIFY(QFile::remove(ProgramFolder() + QStringLiteral("reports_benutzer/Auswertungen/Ausweis.fr3")));
    form->actDruckvorschau->trigger();
    // The count stays at 1: the second attempt stopped with an error before it reached the front
    // end.
    QCOMPARE(frontEnd.FPreviews, 1);
    QCOMPARE(FDialogs->Texts(TScriptedDialogs::TKind::Error).size(), 1);
    QVERIFY(FDialogs->Texts(TScriptedDialogs::TKind::Error).first().startsWith(QStringLiteral("Reportdatei ")));
}

void TestMainWindow::workflowActionsReachTheirRuns()
{
    // The real window, not the probe that stands in for the runs.
    const auto form = std::make_unique<TfrmMain>();
    form->show();
    int withMedium = -1;
    // Looks for the first person who holds a medium and stops there. The withdrawal below needs
    // such a person, or there would be nothing to see change.
    for (int row = 0; row < form->tblPersonen.RowCount() && withMedium < 0; ++row)
        if (!form->tblPersonen.Text(row, TPersonField::cRomCode).isEmpty())
            withMedium = row;
    QVERIFY(withMedium >= 0);

    // Without the encoder switched on the run stops at once, and says why.
    form->grdData->selectRow(withMedium);
    form->actBadgora->trigger();
    QCOMPARE(FDialogs->Texts(TScriptedDialogs::TKind::Error),
             QStringList{QStringLiteral("Encoder deaktiviert, bitte Einstellungen prüfen!")});
    // A run that stops early must also give its action back, or the operator could not try again.
    QVERIFY(form->actBadgora->isEnabled());

    // Withdrawing asks nothing, reports success and refreshes the row from SALTO.
    FDialogs->Clear();
    // The ID is noted before the withdrawal. The row is looked up by it afterwards, so the check
    // does not depend on the row keeping its place.
    const QString id = form->tblPersonen.Text(withMedium, TPersonField::cExtUserID);
    form->actCancelKey->trigger();
    QCOMPARE(FDialogs->Texts(TScriptedDialogs::TKind::Info), QStringList{QStringLiteral("Karte erfolgreich entzogen")});
    const int row = form->tblPersonen.FindExtUserID(id);
    QVERIFY(row >= 0);
    QVERIFY(form->tblPersonen.Text(row, TPersonField::cRomCode).isEmpty());
}

void TestMainWindow::searchModeWaitsForThreeCharacters()
{
    // Written before the window is created, so that its first load already works in search mode.
    WriteConfigBool(QStringLiteral("DB"), QStringLiteral("UsingSaltoDBForSearch"), true);
    const auto form = ShowMain();
    // Before any search the grid is empty and says how to search.
    QCOMPARE(form->grdData->model()->rowCount(), 0);
    QCOMPARE(form->grdData->EmptyText(), QStringLiteral("<keine Daten> Bitte Suche verwenden (min. 3 Zeichen)!"));
    // Forgets the progress calls of the start, so any call found below would come from the search.
    FProgress->Clear();
    // Two characters are one short of the minimum. The release is then ignored silently: no
    // loading and no message.
    form->edtSuche->setText(QStringLiteral("ab"));
    QTest::keyRelease(form->edtSuche, Qt::Key_Return);
    QVERIFY(FProgress->Calls().isEmpty());
    QVERIFY(FDialogs->Calls().isEmpty());
}

void TestMainWindow::missingViewFallsBackToStandard_data()
{
    QTest::addColumn<bool>("withStandard");
    QTest::newRow("Standard exists: it is applied") << true;
    QTest::newRow("Standard missing too: the grid keeps its layout") << false;
}

void TestMainWindow::missingViewFallsBackToStandard()
{
    QFETCH(bool, withStandard);
    // The first window saves a view "Standard" whose mark is the hidden last name. It is gone at
    // the end of the block, before the next step.
    if (withStandard) {
        const auto form = ShowMain();
        form->grdData->horizontalHeader()->hideSection(Column("colNachname"));
        FDialogs->QueueInput(true, QStringLiteral("Standard"));
        form->actAnsichtSpeichern->trigger();
    }
    // Written after the first window is gone, because saving made "Standard" the current view.
    // "Weg" has no file.
    WriteRegString(TfrmMain::GridKey(), TfrmMain::ViewValueName(), QStringLiteral("Weg"));
    const auto form = ShowMain();
    QCOMPARE(form->CurrentView(), QStringLiteral("Weg"));
    // The last name is hidden exactly when "Standard" was there to fall back on. The current name
    // stays "Weg" in both cases.
    QCOMPARE(form->grdData->horizontalHeader()->isSectionHidden(Column("colNachname")), withStandard);
    QVERIFY(!form->grdData->horizontalHeader()->isSectionHidden(Column("colVorname")));
}

void TestMainWindow::viewNameWithAmpersandAppliesFallback()
{
    {
        const auto form = ShowMain();
        // Two views that can be told apart are saved: "Standard" hides the last name, "A&B" hides
        // the first name.
        form->grdData->horizontalHeader()->hideSection(Column("colNachname"));
        FDialogs->QueueInput(true, QStringLiteral("Standard"));
        form->actAnsichtSpeichern->trigger();
        form->grdData->horizontalHeader()->showSection(Column("colNachname"));
        form->grdData->horizontalHeader()->hideSection(Column("colVorname"));
        FDialogs->QueueInput(true, QStringLiteral("A&B"));
        form->actAnsichtSpeichern->trigger();
    }
    const auto form = ShowMain();
    QAction *item = ViewMenuItem(*form, QStringLiteral("A&B"));
    QVERIFY(item);
    item->trigger();
    // The view is looked up under "AB", without the "&". No file of that name exists, so
    // "Standard" applies: the last name is hidden and the first name shown. Had the file of "A&B"
    // been used, it would be the other way round.
    QCOMPARE(form->CurrentView(), QStringLiteral("AB"));
    QVERIFY(form->grdData->horizontalHeader()->isSectionHidden(Column("colNachname")));
    QVERIFY(!form->grdData->horizontalHeader()->isSectionHidden(Column("colVorname")));
    QCOMPARE(ReadRegString(TfrmMain::GridKey(), TfrmMain::ViewValueName()), QStringLiteral("AB"));
}

void TestMainWindow::columnCustomisationHidesAndMovesColumns()
{
    const auto form = ShowMain();
    form->actAnsichtBearbeiten->trigger();
    TfrmAnsichtBearbeiten *dialog = form->ColumnCustomisation();
    QVERIFY(dialog);
    // The dialog may appear only after further events, so the check waits for it.
    QTRY_VERIFY(dialog->isVisible());
    const QHeaderView *header = form->grdData->horizontalHeader();
    dialog->SetColumnVisible(Column("colGpf3"), true);
    QVERIFY(!header->isSectionHidden(Column("colGpf3")));
    const int before = header->visualIndex(Column("colNachname"));
    // The step counts in visual positions: -1 moves the column one place to the left.
    dialog->MoveColumn(Column("colNachname"), -1);
    QCOMPARE(header->visualIndex(Column("colNachname")), before - 1);

    // Saving a view closes the customisation.
    FDialogs->QueueInput(true, QStringLiteral("Eigen"));
    form->actAnsichtSpeichern->trigger();
    // Waits for the event loop, as the dialog need not be gone yet when trigger() returns.
    QTRY_VERIFY(!form->ColumnCustomisation());
}

void TestMainWindow::legendVisibilitySurvivesRestart()
{
    {
        // The block ends the window, and the stored value is read after that. A visible legend is
        // kept as -1 and a hidden one as 0.
        const auto form = ShowMain();
        QVERIFY(form->pnlLegende->isVisible());
    }
    QCOMPARE(ReadRegString(TfrmMain::MainKey(), QStringLiteral("Legende")), QStringLiteral("-1"));
    // Changes the stored value between two windows. The second must follow it at its start and
    // must not write -1 back when it ends.
    WriteRegString(TfrmMain::MainKey(), QStringLiteral("Legende"), QStringLiteral("0"));
    {
        const auto form = ShowMain();
        QVERIFY(!form->pnlLegende->isVisible());
        QVERIFY(!form->LegendVisible());
    }
    QCOMPARE(ReadRegString(TfrmMain::MainKey(), QStringLiteral("Legende")), QStringLiteral("0"));
}

void TestMainWindow::shipActionsFollowTheShipCheck_data()
{
    QTest::addColumn<bool>("reachable");
    QTest::newRow("SHIP server answers: the three actions are on") << true;
    QTest::newRow("SHIP server unreachable: the three actions are off") << false;
}

void TestMainWindow::shipActionsFollowTheShipCheck()
{
    QFETCH(bool, reachable);
    // No SHIP server is expected on port 1, so the check at the start fails. The port has to be
    // set before the window is created.
    if (!reachable)
        SetShipPort(QStringLiteral("1"));
    const auto form = ShowMain();
    for (QAction *action : {form->actBadgora, form->actCancelKey, form->actSaltoLaden})
        QCOMPARE(action->isEnabled(), reachable);
    for (QAction *action : {form->actPrint, form->actDruckvorschau, form->actSwitchPrinted, form->actSettings,
                            form->actAnsichtSpeichern, form->actClose})
        QVERIFY(action->isEnabled());
    const QStringList errors = FDialogs->Texts(TScriptedDialogs::TKind::Error);
    // The failed check is reported once, although three actions and the load depend on it.
    QCOMPARE(errors.size(), reachable ? 0 : 1);
    if (!reachable) {
        QVERIFY(errors.first().startsWith(QStringLiteral("Fehler: ")));
        QCOMPARE(form->grdData->model()->rowCount(), 0);
    }

    // "Daten neu laden" switches them on afterwards, whatever the load's outcome.
    form->actSaltoLaden->setEnabled(true);
    // trigger() does nothing on a disabled action, which is why "Daten neu laden" was switched on
    // just before. The queued Yes answers its question.
    FDialogs->QueueYesNo(true);
    form->actSaltoLaden->trigger();
    QCOMPARE(FDialogs->Texts(TScriptedDialogs::TKind::YesNo), QStringList{QStringLiteral("Möchten Sie die Daten neu laden?")});
    // Holds in both rows: with the server out of reach the load fails again, yet the actions are
    // on afterwards.
    for (QAction *action : {form->actBadgora, form->actCancelKey, form->actSaltoLaden})
        QVERIFY(action->isEnabled());
    QVERIFY(form->edtSuche->isEnabled());
}

void TestMainWindow::actionDisabledWhileItsRunLasts_data()
{
    QTest::addColumn<QString>("action");
    QTest::addColumn<bool>("fails");
    QTest::newRow("Medium zuweisen und drucken") << QStringLiteral("actBadgora") << false;
    QTest::newRow("Medium zuweisen und drucken fails unexpectedly") << QStringLiteral("actBadgora") << true;
    QTest::newRow("Drucken") << QStringLiteral("actPrint") << false;
    QTest::newRow("Drucken fails unexpectedly") << QStringLiteral("actPrint") << true;
}

void TestMainWindow::actionDisabledWhileItsRunLasts()
{
    QFETCH(QString, action);
    QFETCH(bool, fails);
    const auto form = ShowMain();
    // The action is found by its object name, so one test body serves both actions.
    auto *act = form->findChild<QAction *>(action);
    QVERIFY(act);
    QVERIFY(act->isEnabled());
    // With bThrow set the run ends in an exception after it has been counted, which takes the way
    // of an unexpected failure.
    form->bThrow = fails;
    act->trigger();
    QCOMPARE(form->iRuns, 1);
    // The action was off while it ran, so a second trigger could not start the same run again.
    QVERIFY(!form->bEnabledDuringRun);
    QVERIFY(act->isEnabled());
    // The text of the exception reaches the operator as an ordinary error message; it does not
    // leave trigger().
    QCOMPARE(FDialogs->Texts(TScriptedDialogs::TKind::Error),
             fails ? QStringList{QStringLiteral("Vorlage beschädigt")} : QStringList());
}

void TestMainWindow::signaturesDecideSelectionAndSignatureAction_data()
{
    QTest::addColumn<bool>("signatures");
    QTest::newRow("signatures off: several rows, no signature action") << false;
    QTest::newRow("signatures on: one row, signature action visible") << true;
}

void TestMainWindow::signaturesDecideSelectionAndSignatureAction()
{
    QFETCH(bool, signatures);
    // Has to be written before the window is created, because the selection mode and the signature
    // action are checked as they stand right after its start.
    WriteConfigBool(QStringLiteral("DB2"), QStringLiteral("UsingSignaturePad"), signatures);
    const auto form = ShowMain();
    QCOMPARE(form->actSignatureShow->isVisible(), signatures);
    // The action belongs to the menu in both cases; only its visibility changes.
    QCOMPARE(form->popGrid->actions().contains(form->actSignatureShow), true);

    TDataGrid *grid = form->grdData;
    const int column = Column("colcExtUserID");
    // Despite its name this is grid row 1, and the second point is in row 3, so one row lies
    // between them.
    const QPoint first = grid->visualRect(grid->model()->index(1, column)).center();
    const QPoint second = grid->visualRect(grid->model()->index(3, column)).center();
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, Qt::NoModifier, first);
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, Qt::ControlModifier, second);
    // Ctrl adds row 3 to row 1, which makes two rows. In single selection the second click
    // replaces the first.
    QCOMPARE(form->SelectedRows().size(), signatures ? 1 : 2);
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, Qt::ShiftModifier, first);
    // Shift selects from row 3, where the last click was, back to row 1: rows 1, 2 and 3. In
    // single selection it is still one row.
    QCOMPARE(form->SelectedRows().size(), signatures ? 1 : 3);
}

void TestMainWindow::doubleClickRunsMainActionOnlyOnRow()
{
    // With no server reached the grid stays empty, and the start switches the main action off.
    SetShipPort(QStringLiteral("1"));
    {
        // Empty grid: nothing to double click.
        const auto form = ShowMain();
        // Switched on by hand, so that the missing row is the only reason left for no run to
        // start.
        form->actBadgora->setEnabled(true);
        QTest::mouseDClick(form->grdData->viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(20, 10));
        QCOMPARE(form->iRuns, 0);
    }
    SetShipPort(FcPort);
    const auto form = ShowMain();
    TDataGrid *grid = form->grdData;
    const QPoint cell = grid->visualRect(grid->model()->index(2, Column("colNachname"))).center();
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, Qt::NoModifier, cell);
    QTest::mouseDClick(grid->viewport(), Qt::LeftButton, Qt::NoModifier, cell);
    // A plain click and then a double click give one run: the single click starts nothing.
    QCOMPARE(form->iRuns, 1);
    // Not while the action is disabled.
    form->EnableShipActions(false);
    QTest::mouseDClick(grid->viewport(), Qt::LeftButton, Qt::NoModifier, cell);
    QCOMPARE(form->iRuns, 1);
}

void TestMainWindow::switchPrintedTogglesMark()
{
    const auto form = ShowMain();
    form->SetCurrentRow(4);
    const QString id = form->tblPersonen.Text(4, TPersonField::cExtUserID);
    // The index stays valid through both switches, since the test neither sorts nor reloads. It is
    // read again after the first one.
    const QModelIndex printed = form->grdData->model()->index(4, Column("colImgGedruckt"));
    QVERIFY(!printed.data(Qt::DecorationRole).isValid());
    form->actSwitchPrinted->trigger();
    // A mark lives in two places, the list slPrinted by person ID and the field in the table. Both
    // must change together, and the symbol follows the field.
    QVERIFY(form->slPrinted.Contains(id));
    QVERIFY(form->tblPersonen.Boolean(4, TPersonField::bGedruckt));
    QVERIFY(printed.data(Qt::DecorationRole).isValid());
    form->actSwitchPrinted->trigger();
    QVERIFY(!form->slPrinted.Contains(id));
    QVERIFY(!form->tblPersonen.Boolean(4, TPersonField::bGedruckt));
}

void TestMainWindow::helpWithoutManualSaysSo()
{
    const auto form = ShowMain();
    // Makes sure there is no manual, whatever lies in the program folder.
    QFile::remove(ProgramFolder() + QStringLiteral("Handbuch.pdf"));
    QCOMPARE(form->actHilfe->shortcut(), QKeySequence(Qt::Key_F1));
    form->actHilfe->trigger();
    QCOMPARE(FDialogs->Texts(TScriptedDialogs::TKind::Error), QStringList{QStringLiteral("Handbuch.pdf Datei ist nicht vorhanden.")});
}

void TestMainWindow::beendenAsks_data()
{
    QTest::addColumn<bool>("yes");
    QTest::newRow("answered No: the window stays") << false;
    QTest::newRow("answered Yes: the window closes") << true;
}

void TestMainWindow::beendenAsks()
{
    QFETCH(bool, yes);
    const auto form = ShowMain();
    FDialogs->QueueYesNo(yes);
    form->actClose->trigger();
    QCOMPARE(FDialogs->Texts(TScriptedDialogs::TKind::YesNo), QStringList{QStringLiteral("Möchten Sie das Programm schließen?")});
    // trigger() returns after the question has been answered, so the window is already closed or
    // still open here.
    QCOMPARE(form->isVisible(), !yes);
}

void TestMainWindow::closeBoxAsksNothingAndSavesMarks()
{
    const auto form = ShowMain();
    form->SetCurrentRow(0);
    form->actSwitchPrinted->trigger();
    // Switching a mark changes memory only; the file is written when the window closes.
    QVERIFY(!QFile::exists(DataFolder() + QStringLiteral("printed.txt")));
    QVERIFY(form->close());
    QVERIFY(FDialogs->Calls().isEmpty());
    QVERIFY(!form->isVisible());
    QFile file(DataFolder() + QStringLiteral("printed.txt"));
    QVERIFY(file.open(QIODevice::ReadOnly));
    // One ID per line, each line ended by CR and LF, the last one too.
    QCOMPARE(file.readAll(), QByteArray("P000001\r\n"));
}

void TestMainWindow::settingsReinitialise_data()
{
    QTest::addColumn<bool>("rowsBefore");
    QTest::newRow("table holds rows: no reload") << true;
    QTest::newRow("table empty: loaded once SHIP answers") << false;
}

void TestMainWindow::settingsReinitialise()
{
    QFETCH(bool, rowsBefore);
    // Makes the start fail, so the window comes up with an empty table and the settings step has a
    // reason to load.
    if (!rowsBefore)
        SetShipPort(QStringLiteral("1"));
    const auto form = ShowMain();
    QCOMPARE(form->grdData->model()->rowCount(), rowsBefore ? 250 : 0);
    if (rowsBefore) {
        form->SetCurrentRow(0);
        form->actSwitchPrinted->trigger();
    }
    // Drops the calls from the start. Whatever is recorded from here on shows a load caused by the
    // settings step.
    FProgress->Clear();
    QByteArray marksDuringDialog;
    // Runs in the middle of the action, where the dialog would be open. Reading the file here
    // shows whether the marks were saved before the dialog and not just after it.
    form->OnSettings = [&] {
        QFile file(DataFolder() + QStringLiteral("printed.txt"));
        if (file.open(QIODevice::ReadOnly))
            marksDuringDialog = file.readAll();
        // The operator corrects the SHIP port in the dialog.
        form->Session().Ship().SetcPort(FcPort);
    };
    form->actSettings->trigger();
    // In the row without persons nothing was marked, so the file is missing or empty, and both
    // give an empty array.
    QCOMPARE(marksDuringDialog, rowsBefore ? QByteArray("P000001\r\n") : QByteArray());
    QCOMPARE(form->grdData->model()->rowCount(), 250);
    // With rows in the table there must be no load, hence no progress. With an empty table there
    // must be one.
    QCOMPARE(FProgress->Calls().isEmpty(), rowsBefore);
    for (QAction *action : {form->actBadgora, form->actCancelKey, form->actSaltoLaden})
        QVERIFY(action->isEnabled());
    // The mark survives the step, although the window sets itself up anew after the dialog.
    QCOMPARE(form->slPrinted.Entries().size(), rowsBefore ? 1 : 0);
}

// --- sorting and keyboard

namespace {

// The value the person table holds for what grid row ARow shows in AColumn (the symbol columns show none).
QVariant ShownValue(const TfrmMain &AForm, int ARow, int AColumn)
{
    // A sorting grid stands on a proxy model whose rows are numbered as shown. mapToSource() finds
    // the matching row of the person table, whose value can also be read for the symbol columns.
    const auto *grid = qobject_cast<const QAbstractProxyModel *>(AForm.grdData->model());
    if (!grid)
        return AForm.grdData->model()->index(ARow, AColumn).data(); // a grid without sorting shows table order
    return grid->mapToSource(grid->index(ARow, AColumn)).data();
}

// The ID in grid row ARow as displayed. After a sort this can be another person than table row
// ARow.
QString ShownID(const TfrmMain &AForm, int ARow)
{
    return AForm.grdData->model()->index(ARow, Column("colcExtUserID")).data().toString();
}

// Orders values as a German list does: letter case and umlauts do not count ("Schäfer" before "Schmidt").
QVariant SortKey(const QVariant &AValue)
{
    if (AValue.typeId() == QMetaType::QString) {
        // Lower case comes first, so only the small umlauts have to be replaced. "Schäfer" becomes
        // "schafer" and "Schmidt" becomes "schmidt"; they differ at the fourth letter, and "a"
        // comes before "m".
        QString text = AValue.toString().toLower();
        text.replace(u'ä', u'a').replace(u'ö', u'o').replace(u'ü', u'u').replace(QStringLiteral("ß"), QStringLiteral("ss"));
        return text;
    }
    // Turns a date into a day number, so that dates are compared as whole numbers like the codes
    // and marks below.
    if (AValue.typeId() == QMetaType::QDate)
        return AValue.toDate().toJulianDay();
    if (!AValue.isValid())
        return std::numeric_limits<qint64>::min(); // no date: first
    return AValue.toLongLong();
}

// The strict "less than" that std::is_sorted needs. Equal keys give false, so runs of the same
// value count as sorted.
bool KeyLess(const QVariant &A, const QVariant &B)
{
    return QVariant::compare(A, B) == QPartialOrdering::Less;
}

// The keys of one column from the top row of the grid to the bottom. It is taken again after each
// click, as the returned list does not follow later sorts.
QVariantList ShownKeys(const TfrmMain &AForm, int AColumn)
{
    QVariantList keys;
    for (int row = 0; row < AForm.grdData->model()->rowCount(); ++row)
        keys.append(SortKey(ShownValue(AForm, row, AColumn)));
    return keys;
}

// Clicks the middle of the section, away from the edges where a press would start a resize. One
// click sorts upwards, a second on the same column downwards.
void ClickHeading(TfrmMain &AForm, int AColumn)
{
    QHeaderView *header = AForm.grdData->horizontalHeader();
    const QPoint centre(header->sectionViewportPosition(AColumn) + header->sectionSize(AColumn) / 2, header->height() / 2);
    QTest::mouseClick(header->viewport(), Qt::LeftButton, Qt::NoModifier, centre);
}

void SelectGridRows(TfrmMain &AForm, const QList<int> &ARows)
{
    QItemSelectionModel *selection = AForm.grdData->selectionModel();
    // clear() also drops the current index, so nothing is left over from an earlier selection.
    selection->clear();
    for (const int row : ARows)
        selection->select(AForm.grdData->model()->index(row, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    // NoUpdate makes the last of the rows current without touching the selection; a plain change
    // of the current index could replace it. ARows must hold at least one row, as last() needs
    // one.
    selection->setCurrentIndex(AForm.grdData->model()->index(ARows.last(), Column("colcExtUserID")),
                               QItemSelectionModel::NoUpdate);
}

// Takes row numbers of the person table, as SelectedRows() returns them, and not those of the
// grid. The IDs are sorted, so two lists compare as sets, whatever order the rows came in.
QStringList IDsOfTableRows(const TfrmMain &AForm, const QList<int> &ARows)
{
    QStringList ids;
    for (const int row : ARows)
        ids.append(AForm.tblPersonen.Text(row, TPersonField::cExtUserID));
    ids.sort();
    return ids;
}

} // namespace

void TestMainWindow::headingSortsByValueAndAgainReverses_data()
{
    QTest::addColumn<QString>("column");
    QTest::newRow("last name, umlauts as their letter") << QStringLiteral("colNachname");
    QTest::newRow("key status column by its code, not its symbol") << QStringLiteral("colImgMediumStatus");
    QTest::newRow("printed column by its mark, not its symbol") << QStringLiteral("colImgGedruckt");
    QTest::newRow("access end by date") << QStringLiteral("colZutrittBis");
}

void TestMainWindow::headingSortsByValueAndAgainReverses()
{
    QFETCH(QString, column);
    const int sortColumn = TfrmMain::ColumnOf(column);
    const auto form = ShowMain();
    // A few printed persons, so the printed column has two values to order.
    for (const int row : {3, 7, 11}) {
        form->SetCurrentRow(row);
        form->actSwitchPrinted->trigger();
    }
    // Taken before the first click. If the table were already in order by this column, the check
    // for ascending order would pass without any sort.
    const QVariantList tableOrder = ShownKeys(*form, sortColumn);
    QVERIFY(!std::is_sorted(tableOrder.cbegin(), tableOrder.cend(), KeyLess));

    const auto shownIDs = [&form] {
        QStringList ids;
        for (int row = 0; row < form->grdData->model()->rowCount(); ++row)
            ids.append(ShownID(*form, row));
        return ids;
    };
    // The first click on a column sorts upwards. The IDs are kept as well as the keys, since many
    // persons can share one key.
    ClickHeading(*form, sortColumn);
    const QStringList ascendingIDs = shownIDs();
    const QVariantList ascending = ShownKeys(*form, sortColumn);
    QCOMPARE(ascending.size(), 250);
    QVERIFY(std::is_sorted(ascending.cbegin(), ascending.cend(), KeyLess));
    QCOMPARE(form->grdData->horizontalHeader()->sortIndicatorSection(), sortColumn);
    QCOMPARE(form->grdData->horizontalHeader()->sortIndicatorOrder(), Qt::AscendingOrder);

    ClickHeading(*form, sortColumn);
    QVariantList descending = ShownKeys(*form, sortColumn);
    // The list is turned round and tested with the same comparison. Equal neighbours are allowed
    // that way, which a strict test for falling values would refuse.
    std::reverse(descending.begin(), descending.end());
    QVERIFY(std::is_sorted(descending.cbegin(), descending.cend(), KeyLess));
    QCOMPARE(form->grdData->horizontalHeader()->sortIndicatorOrder(), Qt::DescendingOrder);
    QVERIFY(shownIDs() != ascendingIDs); // really reversed, not left as it was

    if (column == QStringLiteral("colNachname")) {
        // The third click is back to ascending order, the direction the name check needs.
        ClickHeading(*form, sortColumn);
        QStringList names;
        for (int row = 0; row < form->grdData->model()->rowCount(); ++row)
            names.append(form->grdData->model()->index(row, sortColumn).data().toString());
        QVERIFY(names.contains(QStringLiteral("Schäfer")) && names.contains(QStringLiteral("Schmidt")));
        // The last "Schäfer" stands before the first "Schmidt". By bare character codes it would
        // be the reverse, because "ä" has a higher code than "m".
        QVERIFY(names.lastIndexOf(QStringLiteral("Schäfer")) < names.indexOf(QStringLiteral("Schmidt")));
    }
}

void TestMainWindow::sortKeepsSelectionFooterAndFilter()
{
    const auto form = ShowMain();
    // The grid is not sorted yet, so rows 2, 5 and 9 are P000003, P000006 and P000010. The last of
    // them becomes the current row.
    SelectGridRows(*form, {2, 5, 9});
    const QStringList selected = IDsOfTableRows(*form, form->SelectedRows());
    QCOMPARE(selected, (QStringList{QStringLiteral("P000003"), QStringLiteral("P000006"), QStringLiteral("P000010")}));
    const int nachname = Column("colNachname");

    // Two clicks leave the grid in descending order, and the later checks on the filtered rows
    // rely on that.
    ClickHeading(*form, nachname);
    ClickHeading(*form, nachname);
    QCOMPARE(form->grdData->model()->rowCount(), 250);
    QCOMPARE(form->grdDataFooter->Text(), QStringLiteral("250"));
    // The same persons stay selected, now wherever the sort put them, and the current one stays current.
    QCOMPARE(IDsOfTableRows(*form, form->SelectedRows()), selected);
    QCOMPARE(form->tblPersonen.Text(form->CurrentRow(), TPersonField::cExtUserID), QStringLiteral("P000010"));
    QStringList highlighted;
    // The highlighted rows are read from the grid itself. They must be the same persons that
    // SelectedRows() names by table row.
    for (const QModelIndex &index : form->grdData->selectionModel()->selectedRows())
        highlighted.append(ShownID(*form, index.row()));
    highlighted.sort();
    QCOMPARE(highlighted, selected);
    QCOMPARE(ShownID(*form, form->grdData->currentIndex().row()), QStringLiteral("P000010"));
    // The current person must have left row 9, or the checks before would also hold if the sort
    // had moved nothing.
    QVERIFY(form->grdData->currentIndex().row() != 9);

    // The search box still filters, and what it leaves is sorted too.
    form->edtSuche->setText(QStringLiteral("sch*"));
    QTest::keyRelease(form->edtSuche, Qt::Key_Return);
    const int found = form->tblPersonen.RowCount();
    // More than one row is needed to judge an order, and fewer than 250 to show that the filter
    // did something.
    QVERIFY(found > 1 && found < 250);
    QCOMPARE(form->grdData->model()->rowCount(), found);
    QCOMPARE(form->grdDataFooter->Text(), QString::number(found));
    QStringList shown;
    QStringList matching;
    for (int row = 0; row < found; ++row) {
        // The two lists run through grid and table in their different orders. Sorted below, they
        // must contain the same persons.
        shown.append(ShownID(*form, row));
        matching.append(form->tblPersonen.Text(row, TPersonField::cExtUserID));
    }
    // The order is still the descending one from the two clicks, so the keys are turned round
    // before the test.
    QVariantList keys = ShownKeys(*form, nachname);
    std::reverse(keys.begin(), keys.end());
    QVERIFY(std::is_sorted(keys.cbegin(), keys.cend(), KeyLess));
    shown.sort();
    matching.sort();
    QCOMPARE(shown, matching);

    QTest::keyRelease(form->edtSuche, Qt::Key_Escape);
    QCOMPARE(form->grdData->model()->rowCount(), 250);
    QCOMPARE(form->grdDataFooter->Text(), QStringLiteral("250"));
}

void TestMainWindow::workflowGetsThePersonShownAfterSort()
{
    TShippedCardReports reports;
    QVERIFY(reports.Ok);
    TRecordingReportFrontEnd &frontEnd = reports.FrontEnd;

    const auto form = ShowMain();
    // Sorted downwards by last name, so that the top grid row and the first table row are
    // different persons.
    ClickHeading(*form, Column("colNachname"));
    ClickHeading(*form, Column("colNachname"));
    form->grdData->selectRow(0);
    const QString shown = ShownID(*form, 0);
    // The condition for the rest of the test: if both were the same person, a mix-up of the two
    // row numberings would go unnoticed.
    QVERIFY(shown != form->tblPersonen.Text(0, TPersonField::cExtUserID));
    // The selection has to be translated from grid row 0 to the table row of the person shown
    // there.
    QCOMPARE(IDsOfTableRows(*form, form->SelectedRows()), QStringList{shown});
    form->actDruckvorschau->trigger();
    QCOMPARE(frontEnd.FPreviews, 1);
    QVERIFY2(frontEnd.FTexts.contains(shown), qPrintable(frontEnd.FTexts.join(u'|')));
    // Had the grid's row number been used directly on the table, the preview would hold this ID.
    QVERIFY(!frontEnd.FTexts.contains(form->tblPersonen.Text(0, TPersonField::cExtUserID)));
}

void TestMainWindow::sortComesBackWithTheView()
{
    const int nachname = Column("colNachname");
    {
        const auto form = ShowMain();
        // The second click makes the sort descending. That is told apart from a plain ascending
        // default when the view comes back.
        ClickHeading(*form, nachname);
        ClickHeading(*form, nachname);
        FDialogs->QueueInput(true, QStringLiteral("Sortiert"));
        form->actAnsichtSpeichern->trigger();
        QVERIFY(FDialogs->Texts(TScriptedDialogs::TKind::Error).isEmpty());
        // Saving reloads the persons; they come back in the sort.
        QCOMPARE(form->grdData->model()->rowCount(), 250);
        QVariantList keys = ShownKeys(*form, nachname);
        std::reverse(keys.begin(), keys.end());
        QVERIFY(std::is_sorted(keys.cbegin(), keys.cend(), KeyLess));
    }
    // A view stored before the grid could sort: columns only, no sort entries.
    {
        // Written by hand in the format of a view file. The object lives inside the block, and its
        // destruction writes the file before the next window lists the views.
        QSettings old(TfrmMain::ViewFileName(QStringLiteral("Alt")), QSettings::IniFormat);
        old.beginWriteArray(QStringLiteral("Column"));
        old.setArrayIndex(0);
        // The file knows a column by the key name from the model, "cNachname", and not by the
        // component name "colNachname" that Column() takes.
        old.setValue(QStringLiteral("Name"), QStringLiteral("cNachname"));
        old.setValue(QStringLiteral("Position"), 2);
        old.setValue(QStringLiteral("Width"), 133);
        old.setValue(QStringLiteral("Visible"), true);
        old.endArray();
    }

    const auto form = ShowMain();
    const QHeaderView *header = form->grdData->horizontalHeader();
    QCOMPARE(form->CurrentView(), QStringLiteral("Sortiert"));
    QCOMPARE(header->sortIndicatorSection(), nachname);
    QCOMPARE(header->sortIndicatorOrder(), Qt::DescendingOrder);
    QVariantList keys = ShownKeys(*form, nachname);
    std::reverse(keys.begin(), keys.end());
    QVERIFY(std::is_sorted(keys.cbegin(), keys.cend(), KeyLess));
    // P000001 leads the unsorted table, so another person on top shows that the rows really were
    // reordered and not just the indicator set.
    QVERIFY(ShownID(*form, 0) != QStringLiteral("P000001"));

    // The file was put there before this window started, so the menu lists it beside "Sortiert".
    QAction *old = ViewMenuItem(*form, QStringLiteral("Alt"));
    QVERIFY(old);
    old->trigger();
    QCOMPARE(form->CurrentView(), QStringLiteral("Alt"));
    QCOMPARE(header->sectionSize(nachname), 133);
    QCOMPARE(header->visualIndex(nachname), 2);
    // A view without sort entries takes the sort away instead of keeping the last one: no column
    // has the indicator, and the rows are back in table order from P000001 to P000250.
    QCOMPARE(header->sortIndicatorSection(), -1);
    QCOMPARE(ShownID(*form, 0), QStringLiteral("P000001"));
    QCOMPARE(ShownID(*form, 249), QStringLiteral("P000250"));
}

void TestMainWindow::tabLeavesTheGrid_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::newRow("Tab") << int(Qt::Key_Tab) << int(Qt::NoModifier);
    QTest::newRow("Shift+Tab") << int(Qt::Key_Backtab) << int(Qt::ShiftModifier);
}

void TestMainWindow::tabLeavesTheGrid()
{
    QFETCH(int, key);
    QFETCH(int, modifiers);
    const auto form = ShowMain();
    form->activateWindow();
    // Without an active window QApplication::focusWidget() would be null, and the key would prove
    // nothing about where the focus goes.
    QVERIFY(QTest::qWaitForWindowActive(form.get()));
    form->grdData->setFocus();
    // A row in the middle has rows on both sides, so a Tab that walked through the grid in either
    // direction could show in the last check.
    form->SetCurrentRow(3);
    QCOMPARE(QApplication::focusWidget(), form->grdData);
    QTest::keyClick(form->grdData, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
    // The only other control that takes the keyboard is the search box: the operator gets back to it.
    QCOMPARE(QApplication::focusWidget(), form->edtSuche);
    // Leaving the grid must not change the current person either.
    QCOMPARE(form->CurrentRow(), 3);
}

void TestMainWindow::ctrlFSelectsTheSearchText()
{
    const auto form = ShowMain();
    form->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(form.get()));
    form->edtSuche->setText(QStringLiteral("Müller"));
    // The focus starts in the grid, so the shortcut has to work from outside the search box and
    // bring the focus along.
    form->grdData->setFocus();
    QCOMPARE(QApplication::focusWidget(), form->grdData);
    QTest::keyClick(form->grdData, Qt::Key_F, Qt::ControlModifier);
    QCOMPARE(QApplication::focusWidget(), form->edtSuche);
    QCOMPARE(form->edtSuche->selectedText(), QStringLiteral("Müller"));

    // Also when the box has the focus already, with the caret at the end of the text.
    form->edtSuche->deselect();
    // Moves the caret to the end without selecting. The empty selection checked next shows that
    // the second Ctrl+F starts from nothing.
    form->edtSuche->end(false);
    QCOMPARE(form->edtSuche->selectedText(), QString());
    QTest::keyClick(form->edtSuche, Qt::Key_F, Qt::ControlModifier);
    // The text is unchanged: the key is taken as a shortcut and does not edit the box.
    QCOMPARE(form->edtSuche->text(), QStringLiteral("Müller"));
    QCOMPARE(form->edtSuche->selectedText(), QStringLiteral("Müller"));
}

void TestMainWindow::searchBoxShowsThePrefixRule()
{
    // The window has to be shown, because the width of the box is settled by the layout before the
    // placeholder is measured against it.
    const auto form = ShowMain();
    const QString placeholder = form->edtSuche->placeholderText();
    // A "*" right after a letter: the rule of the prefix search, by example.
    QVERIFY2(QRegularExpression(QStringLiteral("\\w\\*")).match(placeholder).hasMatch(), qPrintable(placeholder));
    QCOMPARE(form->edtSuche->toolTip(), QStringLiteral("Als Platzhalter * verwenden"));
    // Whole in the box, inside its frame and text margins.
    QVERIFY2(form->edtSuche->fontMetrics().horizontalAdvance(placeholder) <= form->edtSuche->width() - 8,
             qPrintable(QString::number(form->edtSuche->fontMetrics().horizontalAdvance(placeholder))));
}

void TestMainWindow::unreadableMarksLetTheStartGoOn_data()
{
    QTest::addColumn<bool>("readBreaksOff"); // else printed.txt is a folder
    QTest::addColumn<bool>("reachable");
    QTest::newRow("printed.txt is a folder, SHIP answers: the persons are loaded") << false << true;
    QTest::newRow("reading printed.txt breaks off, SHIP unreachable: the check switches the actions off")
        << true << false;
}

void TestMainWindow::unreadableMarksLetTheStartGoOn()
{
    QFETCH(bool, readBreaksOff);
    QFETCH(bool, reachable);
    const QString path = DataFolder() + QStringLiteral("printed.txt");
    // Runs on every way out, a failed check or a skip included. It is declared before the window
    // and the obstacle, so it acts after both are gone, and it handles a file as well as a folder.
    const auto removeObstacle = qScopeGuard([path] {
        QFile::remove(path);
        QDir(path).removeRecursively();
    });
    std::unique_ptr<TUnreadableFile> breaksOff;
    if (readBreaksOff) {
        // Not every platform can make a file that opens but fails to read. The reason it gives is
        // then used to skip this row.
        if (const QString why = TUnreadableFile::Unsupported(); !why.isEmpty())
            QSKIP(qPrintable(why));
        breaksOff = std::make_unique<TUnreadableFile>(path);
        QVERIFY(breaksOff->Made());
    } else {
        // A folder with something inside takes the name of the file, so it can neither be opened
        // for reading nor simply be deleted.
        QVERIFY(QDir().mkpath(path + QStringLiteral("/inside")));
    }
    if (!reachable)
        SetShipPort(QStringLiteral("1"));

    const auto form = ShowMain();
    const QStringList errors = FDialogs->Texts(TScriptedDialogs::TKind::Error);
    // One error for the marks and, without a server, a second one for the SHIP check. The marks
    // come first, since they are read before the check.
    QVERIFY2(errors.size() == (reachable ? 1 : 2), qPrintable(errors.join(u'|')));
    QVERIFY2(errors.first().startsWith(QStringLiteral("Die Druckkennzeichen konnten nicht aus ") + path +
                                       QStringLiteral(" gelesen werden: ")),
             qPrintable(errors.first()));
    QVERIFY2(errors.first().contains(QStringLiteral("\rBis die Datei wieder gelesen werden kann, sind die früheren "
                                                    "Druckkennzeichen unbekannt")),
             qPrintable(errors.first()));
    if (!reachable)
        QVERIFY(errors.at(1).startsWith(QStringLiteral("Fehler: ")));
    // The list remembers that the earlier marks could not be read, which is something else than an
    // empty list.
    QVERIFY(form->slPrinted.Unknown());
    // The unreadable file does not stop the start: the load and the actions depend on the server
    // alone.
    QCOMPARE(form->grdData->model()->rowCount(), reachable ? 250 : 0);
    for (QAction *action : {form->actBadgora, form->actCancelKey, form->actSaltoLaden})
        QCOMPARE(action->isEnabled(), reachable);
    QCOMPARE(form->focusWidget(), form->edtSuche);
}

void TestMainWindow::unreadableMarksAreNeverSavedOver_data()
{
    QTest::addColumn<bool>("viaSettings"); // else the window closes
    QTest::addColumn<bool>("marked");      // a mark set after the start
    QTest::addColumn<bool>("readableAgain"); // the old file is back before the step
    // In each name the part before the colon gives the way and the state, the part after it the
    // expected outcome. A file that is back is tried together with a new mark, since then there
    // are two sets to join.
    QTest::newRow("closing, nothing marked: file left alone, no message") << false << false << false;
    QTest::newRow("closing, a new mark: save refused, file left alone") << false << true << false;
    QTest::newRow("closing, file back: old and new marks kept") << false << true << true;
    QTest::newRow("settings, nothing marked: dialog opens, file left alone") << true << false << false;
    QTest::newRow("settings, a new mark: stops before the dialog, mark kept") << true << true << false;
    QTest::newRow("settings, file back: old and new marks kept") << true << true << true;
}

void TestMainWindow::unreadableMarksAreNeverSavedOver()
{
    QFETCH(bool, viaSettings);
    QFETCH(bool, marked);
    QFETCH(bool, readableAgain);
    const QString path = DataFolder() + QStringLiteral("printed.txt");
    const auto removeObstacle = qScopeGuard([path] {
        QFile::remove(path);
        QDir(path).removeRecursively();
    });
    // In place before the window is shown, so the start finds the marks unreadable.
    QVERIFY(QDir().mkpath(path + QStringLiteral("/inside")));

    const auto form = ShowMain();
    QCOMPARE(form->grdData->model()->rowCount(), 250);
    // Drops the message from the start; the errors counted below come from the closing or the
    // settings step.
    FDialogs->Clear();
    const QString id = form->tblPersonen.Text(0, TPersonField::cExtUserID);
    if (marked) {
        form->SetCurrentRow(0);
        form->actSwitchPrinted->trigger();
        QVERIFY(form->tblPersonen.Boolean(0, TPersonField::bGedruckt));
    }
    if (readableAgain) {
        // The folder is replaced by a real file while the window is open. The window has not read
        // it yet and learns of the old mark only when it saves.
        QVERIFY(QDir(path).removeRecursively());
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // Five characters and the line end of two bytes make 7; a short write would spoil the
        // comparison further down.
        QVERIFY(file.write("ALT-1\r\n") == 7);
    }
    bool dialogOpened = false;
    QByteArray marksDuringDialog;
    // Notes that the dialog was reached and what the file held at that moment. It is called only
    // on the way through the settings.
    form->OnSettings = [&] {
        dialogOpened = true;
        QFile file(path);
        if (file.open(QIODevice::ReadOnly))
            marksDuringDialog = file.readAll();
    };

    if (viaSettings)
        form->actSettings->trigger();
    else
        QVERIFY(form->close());

    const QStringList errors = FDialogs->Texts(TScriptedDialogs::TKind::Error);
    if (readableAgain) {
        QVERIFY2(errors.isEmpty(), qPrintable(errors.join(u'|')));
        // The old entry comes first and the new mark after it: for the first person "ALT-1" and
        // then P000001, each with its line end.
        const QByteArray merged = "ALT-1\r\n" + id.toLatin1() + "\r\n";
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), merged);
        if (viaSettings) {
            QVERIFY(dialogOpened);
            QCOMPARE(marksDuringDialog, merged);
            // After the settings step the list in memory agrees with the joined file and no longer
            // counts as unknown.
            QCOMPARE(form->slPrinted.Entries(), (QStringList{QStringLiteral("ALT-1"), id}));
            QVERIFY(!form->slPrinted.Unknown());
        }
        return;
    }
    // The content of the folder is still there, so no attempt was made to clear the obstacle away
    // in order to save.
    QVERIFY(QFileInfo::exists(path + QStringLiteral("/inside")));
    // With no new mark there is nothing to save. Closing is then silent, and the settings dialog
    // opens as usual.
    if (!marked) {
        QCOMPARE(dialogOpened, viaSettings);
        // After the dialog the list is read again, and the file is as unreadable as before.
        QCOMPARE(errors.size(), viaSettings ? 1 : 0);
        if (viaSettings)
            QVERIFY(errors.first().startsWith(QStringLiteral("Die Druckkennzeichen konnten nicht aus ") + path));
        return;
    }
    // With a new mark the refused save is reported once. In the closing row close() has still
    // returned true, so the message does not keep the window open.
    QCOMPARE(errors.size(), 1);
    QVERIFY2(errors.first().startsWith(QStringLiteral("Die Druckkennzeichen wurden nicht in ") + path +
                                       QStringLiteral(" gespeichert, weil die Datei nicht gelesen werden kann: ")),
             qPrintable(errors.first()));
    // The message ends with the IDs that were not saved, so the operator can note them.
    QVERIFY2(errors.first().endsWith(QStringLiteral("Nicht gespeichert: ") + id), qPrintable(errors.first()));
    QVERIFY(!dialogOpened);
    // The step stopped before the dialog, so the window goes on with the new mark in the list and
    // in the table. After closing there is no window to check this on.
    if (viaSettings) {
        QCOMPARE(form->slPrinted.Entries(), QStringList{id});
        QVERIFY(form->tblPersonen.Boolean(0, TPersonField::bGedruckt));
    }
}

void TestMainWindow::settingsStopWhenMarksCannotBeSaved()
{
    const QString path = DataFolder() + QStringLiteral("printed.txt");
    // Declared before the window, so the folder is removed after the window is gone, and also when
    // a check fails half way.
    const auto removeObstacle = qScopeGuard([path] { QDir(path).removeRecursively(); });
    const auto form = ShowMain();
    form->SetCurrentRow(0);
    const QString id = form->tblPersonen.Text(0, TPersonField::cExtUserID);
    // The mark is set while printed.txt can still be used. The start read the marks without
    // trouble, so unlike in the test before they are known, and only the writing fails later.
    form->actSwitchPrinted->trigger();
    // A folder with content in its place: printed.txt cannot be replaced, even by root.
    QVERIFY(QDir().mkpath(path + QStringLiteral("/inside")));
    bool dialogOpened = false;
    QByteArray marksDuringDialog;
    form->OnSettings = [&] {
        dialogOpened = true;
        QFile file(path);
        if (file.open(QIODevice::ReadOnly))
            marksDuringDialog = file.readAll();
    };

    form->actSettings->trigger();
    // The save comes before the dialog, and its failure ends the step there.
    QVERIFY(!dialogOpened);
    const QStringList errors = FDialogs->Texts(TScriptedDialogs::TKind::Error);
    QCOMPARE(errors.size(), 1);
    // Another message than for marks that could not be read: here the list is known and only the
    // writing failed.
    QVERIFY2(errors.first().startsWith(QStringLiteral("Die Druckkennzeichen konnten nicht in ") + path +
                                       QStringLiteral(" gespeichert werden: ")),
             qPrintable(errors.first()));
    QCOMPARE(form->slPrinted.Entries(), QStringList{id});
    QVERIFY(form->tblPersonen.Boolean(0, TPersonField::bGedruckt));

    // Once printed.txt can be written again the step saves the mark and opens the dialog.
    QVERIFY(QDir(path).removeRecursively());
    // Forgets the first failure, so the check at the end sees only errors from the second attempt.
    FDialogs->Clear();
    form->actSettings->trigger();
    QVERIFY(dialogOpened);
    // The mark was kept in memory through the failed attempt and is in the file by the time the
    // dialog opens.
    QCOMPARE(marksDuringDialog, id.toLatin1() + "\r\n");
    QVERIFY2(FDialogs->Texts(TScriptedDialogs::TKind::Error).isEmpty(),
             qPrintable(FDialogs->Texts(TScriptedDialogs::TKind::Error).join(u'|')));
    QCOMPARE(form->slPrinted.Entries(), QStringList{id});
}

// Takes the place of QTEST_MAIN, which would create the application before the environment could
// be prepared.
int main(int argc, char *argv[])
{
    // The program folder and the per-user store of this run, before anything reads them.
    QTemporaryDir home;
    qputenv("BADGORA_HOME", home.path().toLocal8Bit());
    // Keeps settings that follow the XDG folders inside the temporary home too, so the run does
    // not touch those of the user.
    qputenv("XDG_CONFIG_HOME", (home.path() + QStringLiteral("/config")).toLocal8Bit());
    UsePrivateUserStore();
    // Widgets need the application, so it is created before the test object and destroyed after
    // it. The temporary home was created first and is removed last of all.
    QApplication app(argc, argv);
    TestMainWindow test;
    // Returns 0 when all tests have passed, and another value otherwise, as the exit code of the
    // program.
    return QTest::qExec(&test, argc, argv);
}

#include "tst_main_window.moc"
