#include "ui/TfrmMain.h"

#include "db/TdtmDB.h"
#include "desk/TCardPrintJob.h"
#include "desk/TDeskWorkflows.h"
#include "desk/TPersonDataset.h"
#include "desk/TPersonSession.h"
#include "desk/UServiceRegistry.h"
#include "foundation/UFolders.h"
#include "foundation/UHelpers.h"
#include "foundation/ULog.h"
#include "foundation/UOperatorDialogs.h"
#include "foundation/USettings.h"
#include "persons/TPersonModel.h"
#include "ui/TDataGrid.h"
#include "ui/TGridFooter.h"
#include "ui/TGridLayout.h"
#include "ui/TMainGridModel.h"
#include "ui/TSymbolDelegate.h"
#include "ui/TdtmGlobal.h"
#include "ui/TfrmAnsichtBearbeiten.h"
#include "ui/TfrmReport.h"
#include "ui/TfrmReportSelector.h"
#include "ui/TfrmSettings.h"
#include "ui/TfrmSignature.h"
#include "ui/TfrmSignatureView.h"
#include "ui/UErrorDisplay.h"

#include <QComboBox>
#include <QCloseEvent>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QScopeGuard>
#include <QScreen>
#include <QStatusBar>
#include <QStyle>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// The grid's columns in their first order.
struct TColumnDef {
    // Key for ColumnOf and ColumnNames; it is compared as Latin-1 and with case.
    const char *cName;
    TPersonField Field;
    int iWidth;
    int iMinWidth;  // 0: none
    int iMaxBestFit; // widest width a best fit may give; 0: no limit
    bool bVisible;
};

// The position in this table is the first visual position, while the integer value of Field is the
// logical column of the model. Reordering entries changes the starting order and the result of
// ColumnNames, but not which data a column shows.
constexpr TColumnDef CColumns[] = {
    {"colImgMediumStatus", TPersonField::iCurrentKeyStatus, 35, 35, 0, true},
    {"colImgGedruckt", TPersonField::bGedruckt, 30, 0, 0, true},
    {"colcExtUserID", TPersonField::cExtUserID, 80, 80, 0, true},
    {"colVorname", TPersonField::cVorname, 90, 60, 100, true},
    {"colNachname", TPersonField::cNachname, 120, 80, 100, true},
    {"colGpf1", TPersonField::cGPF1, 120, 60, 120, true},
    {"colGpf2", TPersonField::cGPF2, 120, 80, 120, false},
    {"colGpf3", TPersonField::cGPF3, 120, 0, 0, false},
    {"colGpf4", TPersonField::cGPF4, 120, 0, 0, false},
    {"colGpf5", TPersonField::cGPF5, 120, 0, 0, false},
    {"colTitel", TPersonField::cTitel, 70, 0, 0, false},
    {"colRomCode", TPersonField::cRomCode, 80, 0, 0, false},
    {"colZutrittVon", TPersonField::dZutrittVon, 80, 0, 0, false},
    {"colCurrentKeyExists", TPersonField::bCurrentKeyExists, 30, 0, 0, false},
    {"colBanned", TPersonField::bBanned, 30, 0, 0, false},
    {"colZutrittBis", TPersonField::dZutrittBis, 80, 0, 0, true},
};

// Finds the definition by logical column, wherever the operator has moved it. A model column
// without an entry gives null, so callers test the result before reading limits.
const TColumnDef *DefOfColumn(int AColumn)
{
    for (const TColumnDef &def : CColumns)
        if (static_cast<int>(def.Field) == AColumn)
            return &def;
    return nullptr;
}

constexpr int cKeyStatusColumn = static_cast<int>(TPersonField::iCurrentKeyStatus);
constexpr int cPrintedColumn = static_cast<int>(TPersonField::bGedruckt);

const QString cStandardView = QStringLiteral("Standard");
const QString cViewPrefix = QStringLiteral("frmMain_");

// The default cImageCount stands for "no image", so an action without a symbol just omits the
// argument.
QAction *NewAction(QWidget *AOwner, const char *AName, const QString &ACaption,
                   TdtmGlobal::TImage AImage = TdtmGlobal::cImageCount)
{
    auto *action = new QAction(ACaption, AOwner);
    action->setObjectName(QString::fromLatin1(AName));
    // Without the global data module the actions are still created, only without icons.
    if (dtmGlobal && AImage != TdtmGlobal::cImageCount)
        action->setIcon(dtmGlobal->Icon(AImage));
    // A shortcut works only if its action belongs to a widget. actSuchen sits in no menu and on no
    // tool bar, so this line is what makes Ctrl+F reach it.
    AOwner->addAction(action);
    return action;
}

// A fixed gap in the tool bar, as wide as the bar's separators are laid out.
QWidget *Gap(QWidget *AParent, const char *AName, int AWidth)
{
    auto *gap = new QWidget(AParent);
    gap->setObjectName(QString::fromLatin1(AName));
    gap->setFixedWidth(AWidth);
    return gap;
}

// Shared by the event filter and keyPressEvent, so the keys that the search box handles are the
// same ones that the window itself ignores.
bool IsSearchKey(int AKey)
{
    return AKey == Qt::Key_Return || AKey == Qt::Key_Enter || AKey == Qt::Key_Escape;
}

} // namespace

// The result ends with a path delimiter, which lets ViewFileName append the file name directly.
QString TfrmMain::TableViewFolder()
{
    return IncludeTrailingPathDelimiter(ProgramFolder() + QStringLiteral("Data") + QDir::separator()
                                        + QStringLiteral("TableView"));
}

QString TfrmMain::ViewFileName(const QString &AView)
{
    return TableViewFolder() + cViewPrefix + AView + QStringLiteral(".dat");
}

// Returns the logical column, not the place on the screen, and -1 for an unknown name.
int TfrmMain::ColumnOf(const QString &AColumnName)
{
    for (const TColumnDef &def : CColumns)
        if (AColumnName == QLatin1String(def.cName))
            return static_cast<int>(def.Field);
    return -1;
}

// The names come in table order, whatever order the grid shows at the moment.
QStringList TfrmMain::ColumnNames()
{
    QStringList names;
    for (const TColumnDef &def : CColumns)
        names.append(QString::fromLatin1(def.cName));
    return names;
}

// Order matters here: the workflows hold references to the session and the print job, so those
// come first, and the widgets are built before the layout takes them. The objects that receive
// *this as their view must not call it until the Build methods have run, because the widget
// pointers are not set before that.
TfrmMain::TfrmMain(QWidget *AParent) : TfrmParentBase(AParent)
{
    setObjectName(QStringLiteral("frmMain"));
    setWindowTitle(QStringLiteral("QUILLdoor® Badgora"));
    // A main window, not a dialog: minimise and maximise, no context help button.
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinMaxButtonsHint
                   | Qt::WindowCloseButtonHint);
    setSizeGripEnabled(true);

    // Creation step: bShipOk false, empty ROM-code map and printed list (the session's and the list's
    // initial state), the SHIP client from the registry.
    FModel = std::make_unique<TPersonModel>(tblPersonen);
    // The session and the print job share this table and this list of marks with the window, so a
    // mark set by one is seen by the others.
    FSession = std::make_unique<TPersonSession>(tblPersonen, slPrinted, *this, TServiceRegistry::Instance().Ship());
    FCardPrintJob = std::make_unique<TCardPrintJob>(tblPersonen, slPrinted, *this);
    FWorkflows = std::make_unique<TDeskWorkflows>(*FSession, *FCardPrintJob, *this, *this);
    FPersonenDataSet = std::make_unique<TPersonDataset>(tblPersonen);
    // Registered statically with the report window, not per instance, which is why the destructor
    // has to withdraw both this data set and the selection callback.
    TfrmReport::SetPersonenDataSet(FPersonenDataSet.get());
    // Evaluated when a report asks, so it gives the selection of that moment: the ID of the first
    // selected row, or an empty string when nothing is selected.
    TfrmReport::SetSelectedPerson([this] {
        const QList<int> rows = SelectedRows();
        return rows.isEmpty() ? QString() : tblPersonen.Text(rows.first(), TPersonField::cExtUserID);
    });

    // Actions come first because the menus and the tool bar are filled with them.
    BuildActions();
    BuildMenus();
    BuildToolBar();
    BuildGrid();
    BuildLegend();
    BuildStatusBar();

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->setMenuBar(mnuMain);
    layout->addWidget(docTop);
    layout->addWidget(grdData, 1);
    layout->addWidget(grdDataFooter);
    layout->addWidget(pnlLegende);
    layout->addWidget(stbMain);

    // The menu bar is part of the layout and takes its height from inside the window, so it is
    // added to the requested height.
    FitStartingSize(this, QSize(833, 714 + mnuMain->sizeHint().height()), tlbMain);
    // rect() starts at 0,0, so subtracting its centre turns the screen's centre into the top left
    // corner: centre 960 and a width of 833 (centre 416) give x = 544.
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());

    // Status bar: the maker's notice and the databases in use.
    FStatusPanels.at(0)->setText(QStringLiteral("© QUILLdoor Badgora"));
    // With both databases in use the panel reads "Connected: SALTO-DB Signature-DB"; with neither,
    // only "Connected:" remains.
    QString connected = QStringLiteral("Connected:");
    if (TdtmDB::UseDB())
        connected += QStringLiteral(" SALTO-DB");
    if (TdtmDB2::UseDB())
        connected += QStringLiteral(" Signature-DB");
    FStatusPanels.at(1)->setText(connected);
    // Stands here until SetLoadStamp replaces it in the same panel.
    FStatusPanels.at(2)->setText(QStringLiteral("letzte Datenaktualisierung"));
}

// Runs before the members and the child widgets are destroyed. Whatever still points at them from
// outside, or depends on their order, has to be released in this body.
TfrmMain::~TfrmMain()
{
    // Destroy step.
    SaveCurrentView(sAnsicht);
    // Stored as "-1" for shown and "0" for hidden, the form that ReadViewSettings reads back.
    WriteRegString(MainKey(), QStringLiteral("Legende"), FbLegende ? QStringLiteral("-1") : QStringLiteral("0"));

    // The data set is a member and the callback captures this; both would dangle in the report
    // window once this object is gone.
    TfrmReport::SetPersonenDataSet(nullptr);
    TfrmReport::SetSelectedPerson(nullptr);
    delete FfrmAnsicht;
    // The grid goes with the window's children, after the models below: detach it first.
    grdData->setModel(nullptr);
    // As a child the grid model would be deleted by the base class, after the member FModel that
    // it reads from. Deleting it here keeps the source alive longer than the model on top of it.
    delete FGridModel;
    FGridModel = nullptr;
}

// Creates the actions first and connects them afterwards. actSuchen gets its handler in
// BuildToolBar, where the search box is created.
void TfrmMain::BuildActions()
{
    actClose = NewAction(this, "actClose", QStringLiteral("Beenden"), TdtmGlobal::imgClose);
    actSettings = NewAction(this, "actSettings", QStringLiteral("Einstellungen"), TdtmGlobal::imgSettings);
    actReporte = NewAction(this, "actReporte", QStringLiteral("Reporte"), TdtmGlobal::imgReports);
    actHilfe = NewAction(this, "actHilfe", QStringLiteral("Hilfe"));
    actHilfe->setShortcut(QKeySequence(Qt::Key_F1));
    actAnsichtBearbeiten = NewAction(this, "actAnsichtBearbeiten", QStringLiteral("Ansicht bearbeiten"));
    actAnsichtSpeichern = NewAction(this, "actAnsichtSpeichern", QStringLiteral("Ansicht speichern"));
    actBadgora = NewAction(this, "actBadgora", QStringLiteral("Medium zuweisen und drucken"), TdtmGlobal::imgBadgora);
    actCancelKey = NewAction(this, "actCancelKey", QStringLiteral("Medium entziehen"), TdtmGlobal::imgCancelKey);
    actSwitchPrinted = NewAction(this, "actSwitchPrinted", QStringLiteral("Druckkennzeichen wechseln"),
                                 TdtmGlobal::imgPrinter);
    actSaltoLaden = NewAction(this, "actSaltoLaden", QStringLiteral("Daten neu laden"), TdtmGlobal::imgReload);
    actSaltoLaden->setToolTip(QStringLiteral("SALTO Daten neu laden"));
    actSaltoLaden->setStatusTip(QStringLiteral("SALTO Daten neu laden"));
    actDruckvorschau = NewAction(this, "actDruckvorschau", QStringLiteral("Druckvorschau"), TdtmGlobal::imgPreview);
    actPrint = NewAction(this, "actPrint", QStringLiteral("Drucken"), TdtmGlobal::imgPrinter);
    actSignatureShow = NewAction(this, "actSignatureShow", QStringLiteral("Unterschrift anzeigen"));
    actSuchen = NewAction(this, "actSuchen", QStringLiteral("Suchen"));
    actSuchen->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_F));
    actSuchen->setShortcutContext(Qt::WindowShortcut);

    // One connection form for the handlers without arguments. The inner lambda copies the member
    // pointer, because this helper no longer exists when an action fires.
    const auto guarded = [this](QAction *AAction, void (TfrmMain::*AHandler)()) {
        connect(AAction, &QAction::triggered, this, [this, AHandler] { RunGuarded([this, AHandler] { (this->*AHandler)(); }); });
    };
    guarded(actClose, &TfrmMain::actCloseExecute);
    guarded(actSettings, &TfrmMain::actSettingsExecute);
    guarded(actReporte, &TfrmMain::actReporteExecute);
    guarded(actHilfe, &TfrmMain::actHilfeExecute);
    guarded(actAnsichtBearbeiten, &TfrmMain::actAnsichtBearbeitenExecute);
    guarded(actAnsichtSpeichern, &TfrmMain::actAnsichtSpeichernExecute);
    guarded(actBadgora, &TfrmMain::actBadgoraExecute);
    guarded(actCancelKey, &TfrmMain::RunCancelKey);
    guarded(actSwitchPrinted, &TfrmMain::actSwitchPrintedExecute);
    guarded(actSaltoLaden, &TfrmMain::actSaltoLadenExecute);
    guarded(actDruckvorschau, &TfrmMain::RunPreview);
    guarded(actPrint, &TfrmMain::actPrintExecute);
    guarded(actSignatureShow, &TfrmMain::RunSignatureShow);
}

void TfrmMain::BuildMenus()
{
    mnuMain = new QMenuBar(this);
    mnuMain->setObjectName(QStringLiteral("mnuMain"));
    mnuDatei = mnuMain->addMenu(QStringLiteral("Datei"));
    mnuDatei->setObjectName(QStringLiteral("mnuDatei"));
    mnuDatei->addAction(actSettings);
    mnuDatei->addAction(actClose);
    // Entries of the menu bar itself show their caption; the bar would show only the symbol of the action.
    const auto barEntry = [this](QAction *AAction, const char *AName) {
        QAction *entry = mnuMain->addAction(AAction->text());
        entry->setObjectName(QString::fromLatin1(AName));
        // The entry is a separate action that only forwards, so a click runs the same guarded
        // handler as the action itself.
        connect(entry, &QAction::triggered, AAction, &QAction::trigger);
    };
    barEntry(actReporte, "mnuReporte");
    barEntry(actHilfe, "mnuHilfe");

    // Built once and shown at the mouse position by the grid's context menu signal; the state of
    // its entries comes from the shared actions.
    popGrid = new QMenu(this);
    popGrid->setObjectName(QStringLiteral("popGrid"));
    popGrid->addAction(actBadgora);
    popGrid->addAction(actCancelKey);
    popGrid->addSeparator();
    popGrid->addAction(actDruckvorschau);
    popGrid->addAction(actPrint);
    popGrid->addAction(actSwitchPrinted);
    popGrid->addAction(actSignatureShow);
    popGrid->addSeparator();
    popGrid->addAction(actAnsichtBearbeiten);
    popGrid->addAction(actAnsichtSpeichern);
    mnuAnsichtWechseln = popGrid->addMenu(QStringLiteral("Ansicht wechseln"));
    mnuAnsichtWechseln->setObjectName(QStringLiteral("mnuAnsichtWechseln"));
    // Connected to the submenu instead of its items: BuildViewMenu clears and refills it, and
    // QMenu::triggered reports any item that is there at the time of the click.
    connect(mnuAnsichtWechseln, &QMenu::triggered, this,
            [this](QAction *AItem) { RunGuarded([this, AItem] { ViewMenuItemClick(AItem); }); });

    if (dtmGlobal) {
        dtmGlobal->ApplyMenuStyle(mnuMain);
        dtmGlobal->ApplyMenuStyle(popGrid);
    }
}

void TfrmMain::BuildToolBar()
{
    docTop = new QWidget(this);
    docTop->setObjectName(QStringLiteral("docTop"));
    docTop->setFixedHeight(30);
    auto *layout = new QHBoxLayout(docTop);
    layout->setContentsMargins(0, 0, 0, 0);
    tlbMain = new QToolBar(docTop);
    tlbMain->setObjectName(QStringLiteral("tlbMain"));
    tlbMain->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    tlbMain->setIconSize(QSize(16, 16));
    if (dtmGlobal)
        dtmGlobal->ApplyToolBarStyle(tlbMain);
    else
        tlbMain->setMovable(false);
    layout->addWidget(tlbMain);

    const auto button = [this](QAction *AAction, const char *AName, int AWidth) {
        tlbMain->addAction(AAction);
        // The tool bar creates the button while adding the action, so it can be fetched only after
        // addAction.
        QWidget *widget = tlbMain->widgetForAction(AAction);
        widget->setObjectName(QString::fromLatin1(AName));
        // The widths of the layout; a caption that needs more in the platform's font still shows whole.
        widget->setMinimumWidth(AWidth);
    };
    button(actClose, "btnClose", 54);
    tlbMain->addWidget(Gap(tlbMain, "sepTop1", 10));
    button(actSaltoLaden, "btnSaltoLaden", 94);
    button(actBadgora, "btnBadgora", 170);
    button(actPrint, "btnPrint", 51);
    tlbMain->addWidget(Gap(tlbMain, "sepTop2", 16));

    lblSuche = new QLabel(QStringLiteral("  Suche"), tlbMain);
    lblSuche->setObjectName(QStringLiteral("lblSuche"));
    edtSuche = new QLineEdit(tlbMain);
    edtSuche->setObjectName(QStringLiteral("edtSuche"));
    edtSuche->setFixedWidth(109);
    edtSuche->setToolTip(QStringLiteral("Als Platzhalter * verwenden"));
    // The prefix rule where the operator types, short enough for the box.
    edtSuche->setPlaceholderText(QStringLiteral("Mül* für Müller"));
    lblSuche->setBuddy(edtSuche);
    tlbMain->addWidget(lblSuche);
    tlbMain->addWidget(edtSuche);
    // Lets eventFilter see the keys of the box before the box does; both the search and the
    // suppression of Enter and Escape depend on it.
    edtSuche->installEventFilter(this);
    // From anywhere in the window, with the text selected so the next search simply overwrites it.
    connect(actSuchen, &QAction::triggered, this, [this] {
        // The box can be switched off through SetSearchEnabled, and a disabled box cannot take the
        // focus.
        if (!edtSuche->isEnabled())
            return;
        edtSuche->setFocus(Qt::ShortcutFocusReason);
        edtSuche->selectAll();
    });
}

void TfrmMain::BuildGrid()
{
    grdData = new TDataGrid(this);
    grdData->setObjectName(QStringLiteral("grdData"));
    FGridModel = new TMainGridModel(this);
    FGridModel->setSourceModel(FModel.get());
    grdData->setModel(FGridModel);
    auto *symbols = new TSymbolDelegate(grdData);
    grdData->setItemDelegateForColumn(cKeyStatusColumn, symbols);
    grdData->setItemDelegateForColumn(cPrintedColumn, symbols);

    QHeaderView *header = grdData->horizontalHeader();
    header->setSectionsMovable(true);
    header->setMinimumSectionSize(10);
    for (int position = 0; position < static_cast<int>(std::size(CColumns)); ++position) {
        const TColumnDef &def = CColumns[position];
        const int column = static_cast<int>(def.Field);
        header->moveSection(header->visualIndex(column), position);
        header->resizeSection(column, def.iWidth);
        header->setSectionHidden(column, !def.bVisible);
    }
    connect(header, &QHeaderView::sectionResized, this, [this](int AColumn, int, int) { ClampColumnWidth(AColumn); });
    // The best fit of a double click on a column's edge has its widest width per column.
    connect(header, &QHeaderView::sectionHandleDoubleClicked, this, [this](int AColumn) {
        const TColumnDef *def = DefOfColumn(AColumn);
        if (def && def->iMaxBestFit > 0 && grdData->horizontalHeader()->sectionSize(AColumn) > def->iMaxBestFit)
            grdData->horizontalHeader()->resizeSection(AColumn, def->iMaxBestFit);
    });

    grdData->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(grdData, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &APos) { popGrid->popup(grdData->viewport()->mapToGlobal(APos)); });
    connect(grdData, &QAbstractItemView::doubleClicked, this, [this] { RunGuarded([this] { grdDataDblClick(); }); });

    grdDataFooter = new TGridFooter(grdData, cKeyStatusColumn, this);
}

// Called for each change of a section's width. colVorname dragged to 40 is set back to 60; that
// resize raises the signal again, and the second call finds 60 and ends, so there is no endless
// loop.
void TfrmMain::ClampColumnWidth(int AColumn)
{
    QHeaderView *header = grdData->horizontalHeader();
    const TColumnDef *def = DefOfColumn(AColumn);
    if (!def || def->iMinWidth == 0 || header->isSectionHidden(AColumn))
        return;
    if (header->sectionSize(AColumn) < def->iMinWidth)
        header->resizeSection(AColumn, def->iMinWidth);
}

void TfrmMain::BuildLegend()
{
    pnlLegende = new QWidget(this);
    pnlLegende->setObjectName(QStringLiteral("pnlLegende"));
    pnlLegende->setFixedHeight(23);
    auto *layout = new QHBoxLayout(pnlLegende);
    layout->setContentsMargins(6, 0, 6, 0);
    layout->setSpacing(4);
    // One row for each symbol; the order here is the order from left to right.
    const struct {
        TdtmGlobal::TCard Card;
        const char *cName;
        QString cText;
    } entries[] = {
        {TdtmGlobal::crdGreen, "lblLegendeOk", QStringLiteral("Medium OK")},
        {TdtmGlobal::crdLightBlue, "lblLegendeKein", QStringLiteral("Kein Medium zugewiesen")},
        {TdtmGlobal::crdOrange, "lblLegendeUpdate", QStringLiteral("Aktualisierung erforderlich")},
        {TdtmGlobal::crdRed, "lblLegendeFehler", QStringLiteral("Fehlerhaft")},
    };
    for (const auto &entry : entries) {
        auto *symbol = new QLabel(pnlLegende);
        // Without the global data module the captions appear without their symbols.
        if (dtmGlobal)
            symbol->setPixmap(dtmGlobal->CardSymbol(entry.Card));
        auto *text = new QLabel(entry.cText, pnlLegende);
        text->setObjectName(QString::fromLatin1(entry.cName));
        layout->addWidget(symbol);
        layout->addWidget(text);
        layout->addSpacing(12);
    }
    // Takes up the spare width, so the entries stay together at the left.
    layout->addStretch(1);
}

void TfrmMain::BuildStatusBar()
{
    stbMain = new QStatusBar(this);
    stbMain->setObjectName(QStringLiteral("stbMain"));
    // The window has a size grip of its own, switched on in the constructor; a second one would
    // sit in the same corner.
    stbMain->setSizeGripEnabled(false);
    const int widths[] = {220, 250, 200};
    // The index is the meaning of the panel elsewhere: 0 holds the notice, 1 the databases, 2 the
    // load stamp.
    for (int i = 0; i < 3; ++i) {
        auto *panel = new QLabel(stbMain);
        panel->setObjectName(QStringLiteral("stbMainPanel%1").arg(i));
        panel->setFixedWidth(widths[i]);
        stbMain->addWidget(panel);
        FStatusPanels.append(panel);
    }
}

// Null while the customisation window is not open.
TfrmAnsichtBearbeiten *TfrmMain::ColumnCustomisation() const
{
    return FfrmAnsicht;
}

QString TfrmMain::StatusText(int APanel) const
{
    // value() gives null for an index outside the list, so an unknown panel yields an empty text
    // and at() is not reached.
    return FStatusPanels.value(APanel) ? FStatusPanels.at(APanel)->text() : QString();
}

// --- IPersonView

QString TfrmMain::SearchText() const
{
    return edtSuche->text();
}

void TfrmMain::SetSearchEnabled(bool AEnabled)
{
    edtSuche->setEnabled(AEnabled);
}

void TfrmMain::SetEmptyText(const QString &AText)
{
    grdData->SetEmptyText(AText);
}

void TfrmMain::SetLoadStamp(const QString &AText)
{
    FStatusPanels.at(2)->setText(AText);
}

// Returns a row of the person table, or -1 without a current cell. When the first grid line shows
// table row 7, the result is 7.
int TfrmMain::CurrentRow() const
{
    // The person table counts rows in its own order; the grid may show them sorted.
    return grdData->currentIndex().isValid() ? FGridModel->SourceRow(grdData->currentIndex().row()) : -1;
}

// Takes a row of the person table, the counterpart of CurrentRow. A row that the grid does not
// contain clears both the selection and the current cell.
void TfrmMain::SetCurrentRow(int ARow)
{
    QItemSelectionModel *selection = grdData->selectionModel();
    const int gridRow = FGridModel->GridRow(ARow);
    if (gridRow < 0) {
        selection->clear();
        return;
    }
    // The current row is the focused and selected one, in the first visible column.
    const int column = grdData->horizontalHeader()->logicalIndexAt(0);
    // logicalIndexAt gives -1 when no column lies at the left edge, for example when all are
    // hidden; qMax then picks column 0. The Rows flag extends the selection to the whole line,
    // which SelectedRows needs.
    selection->setCurrentIndex(FGridModel->index(gridRow, qMax(0, column)),
                               QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
}

void TfrmMain::Redraw()
{
    // Every load and refresh ends here: persons appended during a load join the grid's sort now.
    FGridModel->SortAppendedRows();
    grdData->viewport()->update();
    grdDataFooter->update();
}

// --- enabling and selection

void TfrmMain::EnableShipActions(bool AEnabled)
{
    // actBadgora also decides whether a double click in the grid does anything, so switching it
    // off blocks that way too.
    actBadgora->setEnabled(AEnabled);
    actCancelKey->setEnabled(AEnabled);
    actSaltoLaden->setEnabled(AEnabled);
}

// Returns table rows, not grid rows. selectedRows() reports only lines selected across all
// columns, and in the order of the selection, so first() in the callers need not be the topmost
// line.
QList<int> TfrmMain::SelectedRows() const
{
    QList<int> rows;
    for (const QModelIndex &index : grdData->selectionModel()->selectedRows())
        rows.append(FGridModel->SourceRow(index.row()));
    return rows;
}

// --- show, close, keys

void TfrmMain::showEvent(QShowEvent *AEvent)
{
    TfrmParentBase::showEvent(AEvent);
    // Spontaneous events come from the window system, such as restoring a minimised window.
    // Together with the flag this limits FormShow to the first real show.
    if (AEvent->spontaneous() || FbShown)
        return;
    // Set before FormShow, so a further show event arriving while it runs does not start it again.
    FbShown = true;
    RunGuarded([this] { FormShow(); });
}

void TfrmMain::FormShow()
{
    // The SHIP actions follow the check on every way out: off when the start ends before it.
    const auto enableShip = qScopeGuard([this] { EnableShipActions(FSession->bShipOk); });
    // The grid is prepared and the saved view applied before any person is loaded. The printed
    // marks come before the persons too, because the session works with the same list.
    PrepareGrid();
    BuildViewMenu(true);
    LoadPrintedMarks();
    LoadReportList();
    // Without a SHIP connection nothing is loaded; the window stays open and the guard above
    // leaves the SHIP actions off.
    if (FSession->CheckShipConnection())
        FSession->LoadPersons();
    edtSuche->setFocus();
}

void TfrmMain::closeEvent(QCloseEvent *AEvent)
{
    // Close step: the marks go to printed.txt, then the list is released.
    RunGuarded([this] { SavePrintedMarks(); });
    slPrinted.Clear();
    // The customisation window is not modal and may still be open when this one closes.
    if (FfrmAnsicht)
        FfrmAnsicht->close();
    TfrmParentBase::closeEvent(AEvent);
}

void TfrmMain::keyPressEvent(QKeyEvent *AEvent)
{
    // A dialog would close on Escape and press a default button on Enter; the main window does neither.
    if (IsSearchKey(AEvent->key())) {
        AEvent->accept();
        return;
    }
    TfrmParentBase::keyPressEvent(AEvent);
}

bool TfrmMain::eventFilter(QObject *AWatched, QEvent *AEvent)
{
    // Press and release of these keys are both swallowed, so neither the line edit nor the dialog
    // behind it reacts to them. Other keys pass through and edit the text as usual.
    if (AWatched == edtSuche && (AEvent->type() == QEvent::KeyPress || AEvent->type() == QEvent::KeyRelease)) {
        auto *key = static_cast<QKeyEvent *>(AEvent);
        if (IsSearchKey(key->key())) {
            // Only the release acts, once per key stroke.
            if (AEvent->type() == QEvent::KeyRelease && !key->isAutoRepeat()) {
                const int code = key->key();
                RunGuarded([this, code] { edtSucheKeyUp(code); });
            }
            return true;
        }
    }
    return TfrmParentBase::eventFilter(AWatched, AEvent);
}

void TfrmMain::edtSucheKeyUp(int AKey)
{
    if (AKey == Qt::Key_Escape)
        edtSuche->clear();
    if (!FSession->bUseDBForSearch) {
        FSession->ApplySearchFilter(edtSuche->text());
        return;
    }
    if (edtSuche->text().length() < 3)
        return;
    FSession->LoadPersons();
    edtSuche->setFocus();
    edtSuche->setCursorPosition(edtSuche->text().length());
}

void TfrmMain::grdDataDblClick()
{
    // A double click below the last line can arrive without a selection. A disabled action means
    // that a run is in progress or SHIP is not available.
    if (!grdData->selectionModel()->hasSelection() || !actBadgora->isEnabled())
        return;
    // Triggering the action instead of calling its handler sends the double click the same guarded
    // way as the button.
    actBadgora->trigger();
}

// --- printed marks

void TfrmMain::LoadPrintedMarks()
{
    QString error;
    // A failed read is reported but does not stop the caller, so the start goes on with the marks
    // set from now on.
    if (!slPrinted.TryLoad(error))
        ShowError(error + QStringLiteral("\rBis die Datei wieder gelesen werden kann, sind die früheren "
                                         "Druckkennzeichen unbekannt: Die Spalte \"Gedruckt\" zeigt nur die ab "
                                         "jetzt gesetzten, und die Datei wird nicht überschrieben."));
}

// False means that the error has already been shown; actSettingsExecute then stops before it would
// discard the list.
bool TfrmMain::SavePrintedMarks()
{
    QString error;
    if (slPrinted.Save(error))
        return true;
    ShowError(error);
    return false;
}

// --- grid set-up and views

void TfrmMain::PrepareGrid()
{
    // The signature database decides both the grid style and whether the menu offers to show a
    // signature.
    const bool signatures = TdtmDB2::UseDB();
    ApplyGridStyle(grdData, !signatures);
    actSignatureShow->setVisible(signatures);
    // Columns keep their widths; a horizontal scroll bar appears instead of squeezing them.
    grdData->horizontalHeader()->setStretchLastSection(false);
    grdData->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // Read at the start and again after the settings dialog, since the way of searching is a
    // setting.
    FSession->ReadSearchMode();
}

void TfrmMain::BuildViewMenu(bool ALoad)
{
    mnuAnsichtWechseln->clear();
    const QDir folder(TableViewFolder());
    const QFileInfoList files = folder.entryInfoList(
        {cViewPrefix + QLatin1Char('*')}, QDir::Files | QDir::Hidden | QDir::System, QDir::Name | QDir::IgnoreCase);
    for (const QFileInfo &file : files) {
        if (!file.fileName().startsWith(cViewPrefix, Qt::CaseInsensitive))
            continue;
        const QString name = ViewNameFromFile(file.filePath());
        if (name.isEmpty())
            continue;
        QAction *item = mnuAnsichtWechseln->addAction(name);
        item->setCheckable(true);
        item->setChecked(false);
    }
    ReadViewSettings();
    if (!sAnsicht.isEmpty()) {
        CheckViewMenuItem(sAnsicht);
        if (ALoad)
            RestoreView(sAnsicht, false);
    }
}

void TfrmMain::ReadViewSettings()
{
    sAnsicht = ReadRegString(GridKey(), ViewValueName());
    // Anything but "0" shows the legend, including a value that has never been written, for which
    // the default "-1" is returned.
    FbLegende = ReadRegString(MainKey(), QStringLiteral("Legende"), QStringLiteral("-1")) != QStringLiteral("0");
    pnlLegende->setVisible(FbLegende);
}

void TfrmMain::RestoreView(const QString &AView, bool AIsFallback)
{
    grdData->setUpdatesEnabled(false);
    const auto resume = qScopeGuard([this] { grdData->setUpdatesEnabled(true); });
    const QString file = ViewFileName(AView);
    if (QFileInfo(file).isFile()) {
        TGridLayout layout;
        QString error;
        // A damaged view file leaves the grid as it is.
        if (layout.LoadFromFile(file, error))
            layout.Apply(grdData, false);
    } else if (!AIsFallback) {
        RestoreView(cStandardView, true);
    }
}

void TfrmMain::ViewMenuItemClick(QAction *AItem)
{
    // The caption serves as the view's name and thereby as part of a file name, so menu markup has
    // to come off first.
    const QString view = CleanMenuCaption(AItem->text());
    sAnsicht = view;
    RestoreView(view, false);
    // A click toggles a checkable item, so choosing the view already in use would remove its tick.
    // Setting all ticks anew puts it back.
    CheckViewMenuItem(view);
    SaveCurrentView(view);
}

void TfrmMain::CheckViewMenuItem(const QString &AView)
{
    // Unticks the others in the same pass. setChecked does not emit triggered, so no view is
    // loaded by this.
    for (QAction *item : mnuAnsichtWechseln->actions())
        item->setChecked(CleanMenuCaption(item->text()) == AView);
}

// Stores only the name of the view as the one to restore at the next start; the column layout is
// written by actAnsichtSpeichernExecute.
void TfrmMain::SaveCurrentView(const QString &AView)
{
    WriteRegString(GridKey(), ViewValueName(), AView);
}

QString TfrmMain::ViewNameFromFile(const QString &AFilePath)
{
    const QFileInfo info(AFilePath);
    QString name = info.fileName();
    if (!info.suffix().isEmpty())
        ReplaceAllText(name, QLatin1Char('.') + info.suffix(), QString());
    ReplaceAllText(name, cViewPrefix, QString());
    return name;
}

// Removes the "&" that marks a shortcut letter in menu texts: "&Standard" becomes "Standard".
QString TfrmMain::CleanMenuCaption(const QString &ACaption)
{
    return QString(ACaption).remove(QLatin1Char('&')).trimmed();
}

// --- actions

void TfrmMain::actCloseExecute()
{
    if (AskYesNo(QStringLiteral("Möchten Sie das Programm schließen?")))
        close();
}

// Inside the class the plain name means this method, hence the :: for the free function.
void TfrmMain::ShowSettingsDialog()
{
    ::ShowSettingsDialog(this);
}

// Saves the marks, shows the dialog, then reads again what the settings can affect: search mode,
// marks, report list and the SHIP connection.
void TfrmMain::actSettingsExecute()
{
    // The list is read again after the dialog: marks that could not be written would be lost there.
    if (!SavePrintedMarks())
        return;
    ShowSettingsDialog();
    FSession->ReadSearchMode();
    slPrinted.Clear();
    LoadPrintedMarks();
    LoadReportList();
    if (!FSession->CheckShipConnection())
        return;
    // Persons already loaded stay as they are; a load happens only when the table is closed or
    // empty, for example because the connection failed at the start.
    if (!tblPersonen.IsOpen() || tblPersonen.TotalRowCount() == 0)
        FSession->LoadPersons();
    EnableShipActions(FSession->bShipOk);
}

void TfrmMain::actReporteExecute()
{
    ShowReportCatalogue(QStringLiteral("Auswertungen"), QStringLiteral("0"), this);
}

void TfrmMain::actHilfeExecute()
{
    const QString manual = ProgramFolder() + QStringLiteral("Handbuch.pdf");
    if (QFileInfo::exists(manual))
        OpenDocument(manual);
    else
        ShowError(QStringLiteral("Handbuch.pdf Datei ist nicht vorhanden."));
}

void TfrmMain::actAnsichtBearbeitenExecute()
{
    // One window at a time: a second call brings the open one to the front.
    if (!FfrmAnsicht) {
        FfrmAnsicht = new TfrmAnsichtBearbeiten(grdData, this);
        // Closing destroys the window, so the pointer has to be null afterwards; the checks of
        // FfrmAnsicht in this class rely on that.
        FfrmAnsicht->setAttribute(Qt::WA_DeleteOnClose);
    }
    FfrmAnsicht->show();
    FfrmAnsicht->raise();
}

void TfrmMain::actAnsichtSpeichernExecute()
{
    QString name = sAnsicht;
    if (!InputQuery(QStringLiteral("Ansicht speichern"), QStringLiteral("Name der Ansicht angeben"), name))
        name = sAnsicht;
    // Without a typed name or a current view there is no file to write to.
    if (name.isEmpty())
        return;
    // The name becomes a file name in the view folder and must not lead out of it.
    QString nameError;
    if (!CheckFileNamePart(name, QStringLiteral("Name der Ansicht"), nameError)) {
        ShowError(nameError);
        return;
    }
    const QString folder = TableViewFolder();
    // mkpath also creates missing parent folders and succeeds when the folder already exists.
    if (!QDir().mkpath(folder)) {
        const QString message = QStringLiteral("Verzeichnis ") + folder + QStringLiteral(" konnte nicht geöffnet/erstellt werden.");
        ShowError(message);
        WriteDailyLog(message, cKorvelLog);
        return;
    }
    QString error;
    if (!TGridLayout::Capture(grdData, true).SaveToFile(ViewFileName(name), error)) {
        ShowError(error);
        return;
    }
    // Changed only after the file is written, so a failed save leaves the previous view as the
    // current one.
    sAnsicht = name;
    SaveCurrentView(name);
    FSession->LoadPersons();
    if (FfrmAnsicht)
        FfrmAnsicht->close();
}

void TfrmMain::actBadgoraExecute()
{
    // Keeps a second click, or a double click in the grid, from starting another run while this
    // one is busy. The guard enables the action again however the run ends.
    actBadgora->setEnabled(false);
    const auto enable = qScopeGuard([this] { actBadgora->setEnabled(true); });
    RunBadgora();
}

void TfrmMain::actPrintExecute()
{
    // The same lock as for actBadgora, so one click cannot overlap with the print run of another.
    actPrint->setEnabled(false);
    const auto enable = qScopeGuard([this] { actPrint->setEnabled(true); });
    RunPrint();
}

void TfrmMain::actSwitchPrintedExecute()
{
    const QList<int> rows = SelectedRows();
    // Rows, current row and IDs are all read before the first change, because the refresh below
    // clears the selection they come from.
    const int current = CurrentRow();
    QStringList ids;
    for (const int row : rows)
        ids.append(tblPersonen.Text(row, TPersonField::cExtUserID));
    // Works with IDs instead of rows: each mark belongs to a person and is switched on its own, so
    // a mixed selection is inverted, not set to one common state.
    for (const QString &id : ids) {
        slPrinted.Toggle(id);
        RefreshPrintedMark(tblPersonen, slPrinted, id);
    }
    // The refresh resets the grid's model; the filter keeps the row numbers, so the operator's selection
    // is put back for the next toggle.
    QItemSelection selection;
    // The stored table rows are translated again, since the sort may have given them other grid
    // lines. Each range spans all columns; otherwise selectedRows() would not report the line.
    for (const int row : rows) {
        const int gridRow = FGridModel->GridRow(row);
        selection.select(FGridModel->index(gridRow, 0), FGridModel->index(gridRow, FGridModel->columnCount() - 1));
    }
    // NoUpdate moves only the current cell and leaves the selecting to the next statement. After a
    // reset there is no current column, so its -1 is raised to 0.
    if (current >= 0)
        grdData->selectionModel()->setCurrentIndex(
            FGridModel->index(FGridModel->GridRow(current), qMax(0, grdData->currentIndex().column())),
            QItemSelectionModel::NoUpdate);
    grdData->selectionModel()->select(selection, QItemSelectionModel::ClearAndSelect);
    Redraw();
}

void TfrmMain::actSaltoLadenExecute()
{
    if (!AskYesNo(QStringLiteral("Möchten Sie die Daten neu laden?")))
        return;
    // Off during the load, so no assignment, cancelling or second reload can begin before it ends.
    EnableShipActions(false);
    const auto enable = qScopeGuard([this] { EnableShipActions(true); });
    FSession->LoadPersons();
}

void TfrmMain::LoadReportList()
{
    FCardPrintJob->LoadReportList();
}

// An empty result means that the operator cancelled. Otherwise the caption chosen in the list is
// translated into the path of its template.
QString TfrmMain::ChooseReport(const TReportList &AList, const QString &ADefaultReport)
{
    TfrmReportSelector selector(this);
    selector.Init(AList, ADefaultReport);
    if (selector.exec() != QDialog::Accepted)
        return QString();
    return ReportPathOf(AList, selector.cobReports->currentText());
}

void TfrmMain::RunPreview()
{
    // Only the first selected person is previewed; without a selection nothing happens.
    const QList<int> rows = SelectedRows();
    if (rows.isEmpty())
        return;
    // A preview never marks the person and never offers a template choice.
    QString error;
    if (!FCardPrintJob->PrintIdCard(tblPersonen.Text(rows.first(), TPersonField::cExtUserID), tblPersonen, error,
                                    QString(), true))
        ShowError(error);
}

void TfrmMain::RunSignatureShow()
{
    const QList<int> rows = SelectedRows();
    if (rows.isEmpty())
        return;
    const QString id = tblPersonen.Text(rows.first(), TPersonField::cExtUserID);
    // The signature is looked up by this ID, so a person without one has nothing to show.
    if (id.isEmpty())
        return;
    ShowSignature(id, tblPersonen.Text(rows.first(), TPersonField::cVorname) + QLatin1Char(' ')
                          + tblPersonen.Text(rows.first(), TPersonField::cNachname));
}

void TfrmMain::RunBadgora()
{
    // The action's own handler disables and enables it around the run.
    FWorkflows->AssignAndPrint(SelectedRows());
}

// Passes the whole selection on, as RunBadgora and RunPrint do; an empty one is handed over too
// and left to the workflow.
void TfrmMain::RunCancelKey()
{
    FWorkflows->CancelKey(SelectedRows());
}

// Called back by the workflow, which knows this window only through an interface; the :: reaches
// the free function of the same name.
bool TfrmMain::CaptureSignature(const QString &AExtUserID, const QString &AName)
{
    return ::CaptureSignature(AExtUserID, AName);
}

void TfrmMain::RunPrint()
{
    FWorkflows->PrintCards(SelectedRows());
}
