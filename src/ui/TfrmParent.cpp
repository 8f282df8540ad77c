/*
 * Builds the shared frame of the program's dialogs: the standard actions, the tool bar and button
 * bar, the filter panel and grid, and the keeping of column layouts between sessions. The
 * constructors create the controls level by level from the base outwards. When the window is
 * shown, showEvent calls the virtual FormShow, where each level runs its base first and then
 * applies its own flags. The print actions read ReportBereich and ReportDbID when triggered and
 * pass template and id to the global report engine. The grid found in FormShow stays in myGrid
 * until its layout is written on closing or destruction.
 */
#include "ui/TfrmParent.h"

#include "foundation/UFolders.h"
#include "foundation/UHelpers.h"
#include "foundation/UOperatorDialogs.h"
#include "foundation/USettings.h"
#include "reports/TReportEngine.h"
#include "ui/TDataGrid.h"
#include "ui/TGridLayout.h"
#include "ui/TfrmReport.h"

#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QPushButton>
#include <QScreen>
#include <QSettings>
#include <QShowEvent>
#include <QStyle>
#include <QTableView>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// Adding the action to AOwner itself, besides making AOwner its parent, lets a shortcut work while
// the window is active even if no button or menu shows the action.
QAction *NewAction(QWidget *AOwner, const char *AName, const QString &ACaption, const QString &ACategory,
                   QStyle::StandardPixmap AIcon)
{
    auto *action = new QAction(AOwner->style()->standardIcon(AIcon), ACaption, AOwner);
    action->setObjectName(QString::fromLatin1(AName));
    action->setProperty("Category", ACategory);
    AOwner->addAction(action);
    return action;
}

// The per-user store of the grid layouts: on Windows the desk's registry key of the current user, where
// the views and the legend are kept too; elsewhere the group "Grid" of the user's settings file.
std::unique_ptr<QSettings> GridStore()
{
#ifdef Q_OS_WIN
    return std::make_unique<QSettings>(QStringLiteral("HKEY_CURRENT_USER\\") + TfrmParent::GridLayoutKey(),
                                       QSettings::NativeFormat);
#else
    // The group is entered here so that on either platform the store already stands at the grid
    // level and callers add just the window's object name.
    auto settings = std::make_unique<QSettings>(QStringLiteral("QUILLdoor"), QStringLiteral("Badgora"));
    settings->beginGroup(QStringLiteral("Grid"));
    return settings;
#endif
}

// The caption is copied once and a click is passed on to the action. Later changes to the action's
// text or enabled state do not reach the button, unlike btnDrucken, which follows its default
// action.
QPushButton *BarButton(QWidget *AParent, QAction *AAction, const char *AName)
{
    auto *button = new QPushButton(AAction->text(), AParent);
    button->setObjectName(QString::fromLatin1(AName));
    button->setFixedSize(75, 25);
    QObject::connect(button, &QPushButton::clicked, AAction, &QAction::trigger);
    return button;
}

// The bottom bar shared by the top-bottom and the bottom dialogs.
QWidget *BottomBar(TfrmParent *AForm, QToolButton *&APrint, QPushButton *&AApply, QPushButton *&AOk, QPushButton *&ACancel)
{
    // The height leaves exactly room for the buttons: 4 margin + 25 button + 4 margin = 33. Change
    // one of them and the others must follow. The buttons go back to the caller through the
    // reference parameters, and the bar owns them as their parent.
    auto *bar = new QWidget(AForm);
    bar->setObjectName(QStringLiteral("pnlBottom"));
    bar->setFixedHeight(33);
    auto *layout = new QHBoxLayout(bar);
    layout->setContentsMargins(4, 4, 4, 4);
    APrint = new QToolButton(bar);
    APrint->setObjectName(QStringLiteral("btnDrucken"));
    // The button takes caption, icon and enabled state from actDrucken. With MenuButtonPopup its
    // main part triggers that action, while the arrow opens popDrucken. Both must exist already,
    // which holds because the TfrmParent constructor runs before the descendant builds its bar.
    APrint->setDefaultAction(AForm->actDrucken);
    APrint->setMenu(AForm->popDrucken);
    APrint->setPopupMode(QToolButton::MenuButtonPopup);
    APrint->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    APrint->setFixedSize(98, 25);
    layout->addWidget(APrint);
    layout->addStretch(1);
    AApply = BarButton(bar, AForm->actUebernehmen, "btnUebernehmen");
    AOk = BarButton(bar, AForm->actOk, "btnOk");
    ACancel = BarButton(bar, AForm->actCancel, "btnCancel");
    layout->addWidget(AApply);
    layout->addWidget(AOk);
    layout->addWidget(ACancel);
    return bar;
}

} // namespace

// Widens first and bounds last, so on a small screen the screen limit wins over the wish to show
// every button. AToolBar must already hold its buttons, since its size hint is read here.
void FitStartingSize(QWidget *AWindow, const QSize &ASize, QToolBar *AToolBar)
{
    QSize size = ASize;
    if (AToolBar) {
        // The bar's own wish plus the margins of the layouts it sits in, up to the window.
        AWindow->ensurePolished();
        // Sums the left and right margins of each layout from the bar's parent up to AWindow. The
        // walk stops at AWindow, because parentWidget would lead on to the owner window, whose
        // margins do not matter.
        int around = 0;
        for (QWidget *widget = AToolBar->parentWidget(); widget; widget = widget->parentWidget()) {
            if (const QLayout *layout = widget->layout())
                around += layout->contentsMargins().left() + layout->contentsMargins().right();
            if (widget == AWindow)
                break;
        }
        size.setWidth(qMax(size.width(), AToolBar->sizeHint().width() + around));
    }
    if (const QScreen *screen = AWindow->screen()) {
        // The frame is not known before the window is shown: the style's title bar and border stand in.
        const int border = AWindow->style()->pixelMetric(QStyle::PM_MdiSubWindowFrameWidth, nullptr, AWindow);
        const int title = AWindow->style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, AWindow);
        // For example, an available area of 1920 x 1040 with a border of 4 and a title of 30
        // allows 1912 x 1002: 2 * 4 off the width, 30 + 2 * 4 off the height.
        size = size.boundedTo(screen->availableGeometry().size() - QSize(2 * border, title + 2 * border));
    }
    AWindow->resize(size);
}

TfrmParentBase::TfrmParentBase(QWidget *AParent) : QDialog(AParent)
{
    // Child widgets inherit this font unless they set their own, so descendants need not repeat
    // it.
    setFont(QFont(QStringLiteral("Tahoma"), 8));
}

// Creates the actions before any descendant constructor body runs, so descendants can put them on
// bars and menus at once. actUebernehmen gets no handler here: a descendant that shows it connects
// its own.
TfrmParent::TfrmParent(QWidget *AParent) : TfrmParentBase(AParent)
{
    actClose = NewAction(this, "actClose", QStringLiteral("Schlie&ßen"), QStringLiteral("Allgemein"), QStyle::SP_DialogCloseButton);
    actOk = NewAction(this, "actOk", QStringLiteral("&OK"), QStringLiteral("Allgemein"), QStyle::SP_DialogOkButton);
    // Qt reports the main Return key and the Enter key of the number pad as different keys, so
    // both need an entry.
    actOk->setShortcuts({QKeySequence(Qt::CTRL | Qt::Key_Return), QKeySequence(Qt::CTRL | Qt::Key_Enter)});
    actCancel = NewAction(this, "actCancel", QStringLiteral("&Abbrechen"), QStringLiteral("Allgemein"), QStyle::SP_DialogCancelButton);
    actDrucken = NewAction(this, "actDrucken", QStringLiteral("Drucken"), QStringLiteral("Drucken"), QStyle::SP_FileIcon);
    actDrucken->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_P));
    actDruckenWeitere = NewAction(this, "actDruckenWeitere", QStringLiteral("weitere Ausdrucke anzeigen"),
                                  QStringLiteral("Drucken"), QStyle::SP_FileDialogDetailedView);
    actPDF = NewAction(this, "actPDF", QStringLiteral("PDF erstellen"), QStringLiteral("Allgemein"), QStyle::SP_DialogSaveButton);
    actUebernehmen = NewAction(this, "actUebernehmen", QStringLiteral("Übernehmen"), QStringLiteral("Allgemein"), QStyle::SP_DialogApplyButton);
    actDruckenVorschau = NewAction(this, "actDruckenVorschau", QStringLiteral("Vorschau anzeigen"),
                                   QStringLiteral("Drucken"), QStyle::SP_FileDialogContentsView);
    actDruckenVorschau->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_P));
    actOpenHelp = NewAction(this, "actOpenHelp", QStringLiteral("Hilfe"), QStringLiteral("Allgemein"), QStyle::SP_DialogHelpButton);
    actOpenHelp->setShortcut(QKeySequence(Qt::Key_F1));

    // The menu only shows these actions; they stay owned by the window, which also keeps their
    // shortcuts active while the menu is closed.
    popDrucken = new QMenu(this);
    popDrucken->setObjectName(QStringLiteral("popDrucken"));
    popDrucken->addAction(actDruckenWeitere);
    popDrucken->addAction(actPDF);
    popDrucken->addAction(actDruckenVorschau);

    // The catalogue needs the report module, which exists from start-up on.
    actDruckenWeitere->setEnabled(oReportEngine != nullptr);

    // Closing goes through closeEvent, whereas OK and cancel end the dialog with a result for
    // exec.
    connect(actClose, &QAction::triggered, this, &QDialog::close);
    connect(actOk, &QAction::triggered, this, &QDialog::accept);
    connect(actCancel, &QAction::triggered, this, &QDialog::reject);
    connect(actDrucken, &QAction::triggered, this, [this] { PrintDefaultReport(false); });
    connect(actDruckenVorschau, &QAction::triggered, this, [this] { PrintDefaultReport(true); });
    connect(actPDF, &QAction::triggered, this, &TfrmParent::CreatePdf);
    connect(actDruckenWeitere, &QAction::triggered, this, [this] {
        if (!ReportBereich.isEmpty() && !ReportDbID.isEmpty())
            ShowReportCatalogue(ReportBereich, ReportDbID, this);
    });
    // Without the manual beside the program, F1 does nothing and shows no message.
    connect(actOpenHelp, &QAction::triggered, this, [] {
        const QString manual = ProgramFolder() + QStringLiteral("Dokumentation.pdf");
        if (QFileInfo::exists(manual))
            OpenDocument(manual);
    });
}

// Covers a window that is destroyed without a closeEvent. Child widgets still exist here, because
// the QWidget base deletes them later, but members of descendants are already gone: a grid or
// model owned by such a member would not be available any more.
TfrmParent::~TfrmParent()
{
    StoreGridLayout();
}

// Spontaneous show events come from the window system, for instance after restoring a minimised
// window. Skipping them keeps FormShow from resetting columns and flags while the operator works.
void TfrmParent::showEvent(QShowEvent *AEvent)
{
    TfrmParentBase::showEvent(AEvent);
    if (!AEvent->spontaneous())
        FormShow();
}

// Runs at each show by the program, so clearing FbLayoutStored lets a reopened window save its
// layout again. The stored layout is applied here, before the rest of a descendant's FormShow;
// widths set there afterwards replace it.
void TfrmParent::FormShow()
{
    FbLayoutStored = false;
    // The window's grid is the last table view among its children.
    const QList<QTableView *> grids = findChildren<QTableView *>();
    // Adding another table view to a window can change which one is picked, and with it which grid
    // gets the style and the stored layout.
    myGrid = grids.isEmpty() ? nullptr : grids.last();
    if (!myGrid)
        return;
    ApplyGridStyle(myGrid, false);
    if (bSaveLoadGrid && !objectName().isEmpty()) {
        const auto store = GridStore();
        store->beginGroup(objectName());
        TGridLayout layout;
        if (layout.Load(*store))
            layout.Apply(myGrid, true);
    }
}

void TfrmParent::closeEvent(QCloseEvent *AEvent)
{
    StoreGridLayout();
    TfrmParentBase::closeEvent(AEvent);
}

// Writes at most once per showing, since closeEvent and the destructor both call it. A window that
// was never shown has no myGrid and therefore leaves the stored layout alone; one without an
// object name has no group to write to.
void TfrmParent::StoreGridLayout()
{
    if (FbLayoutStored || !bSaveLoadGrid || !myGrid || objectName().isEmpty())
        return;
    FbLayoutStored = true;
    const auto store = GridStore();
    store->beginGroup(objectName());
    // An empty key removes everything in the current group, so entries of columns that no longer
    // exist do not survive beside the new layout.
    store->remove(QString());
    TGridLayout::Capture(myGrid).Save(*store);
}

// A window without area or data id ignores the action silently; a missing setting or file is
// reported. The setting holds a bare file name, so area "Besuch" reads DEFAULT_REPORT_Besuch and
// looks for that file in the folder Besuch below the reports folder.
void TfrmParent::PrintDefaultReport(bool bPreview)
{
    if (ReportBereich.isEmpty() || ReportDbID.isEmpty())
        return;
    const QString name = ReadConfigIni(QStringLiteral("REPORTE"), QStringLiteral("DEFAULT_REPORT_") + ReportBereich);
    if (name.isEmpty()) {
        ShowError(QStringLiteral("Es wurde keine Standard-Ausdruck für den Bereich ") + ReportBereich + QStringLiteral(" definiert!"));
        return;
    }
    const QString path = ReportsFolder() + ReportBereich + QDir::separator() + name;
    if (!QFileInfo::exists(path)) {
        ShowError(QStringLiteral("Der Standard-Ausdruck für den Bereich ") + ReportBereich
                  + QStringLiteral(" konnte nicht gefunden werden!"));
        return;
    }
    oReportEngine->LadeReport(path);
    oReportEngine->VariableHinzu(QStringLiteral("Daten"), QStringLiteral("ID"), ReportDbID, true);
    if (bPreview)
        oReportEngine->VorschauReport();
}

// Uses its own setting, DEFAULT_PDF_REPORT_ plus the area, so the PDF template can differ from the
// one for paper.
void TfrmParent::CreatePdf()
{
    if (ReportBereich.isEmpty() || ReportDbID.isEmpty())
        return;
    const QString name = ReadConfigIni(QStringLiteral("REPORTE"), QStringLiteral("DEFAULT_PDF_REPORT_") + ReportBereich);
    if (name.isEmpty()) {
        ShowError(QStringLiteral("Es wurde keine Standard-Ausdruck (PDF) für den Bereich ") + ReportBereich
                  + QStringLiteral(" definiert!"));
        return;
    }
    const QString path = ReportsFolder() + ReportBereich + QDir::separator() + name;
    if (!QFileInfo::exists(path)) {
        ShowError(QStringLiteral("Der Standard-Ausdruck (PDF) für den Bereich ") + ReportBereich
                  + QStringLiteral(" konnte nicht gefunden werden!"));
        return;
    }
    oReportEngine->LadeReport(path);
    oReportEngine->VariableHinzu(QStringLiteral("Daten"), QStringLiteral("ID"), ReportDbID, true);
    // Area and id form the file name: area "Besuch" with id 17 gives Besuch_17.pdf, so a second
    // run for the same pair aims at the same file.
    const QString folder = ProgramFolder() + QStringLiteral("Pdf");
    QDir().mkpath(folder);
    oReportEngine->DruckeReportAsPDF(folder + QDir::separator() + ReportBereich + QLatin1Char('_') + ReportDbID
                                     + QStringLiteral(".pdf"));
}

// Only pnlClient has a stretch factor, so it takes the height that the fixed bars leave, and also
// theirs when FormShow hides them.
TfrmParentTopBottom::TfrmParentTopBottom(QWidget *AParent) : TfrmParent(AParent)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    docTop = new QWidget(this);
    docTop->setObjectName(QStringLiteral("docTop"));
    docTop->setFixedHeight(28);
    auto *topLayout = new QHBoxLayout(docTop);
    topLayout->setContentsMargins(0, 0, 0, 0);
    ToolBarMain = new QToolBar(docTop);
    ToolBarMain->setObjectName(QStringLiteral("ToolBarMain"));
    ToolBarMain->setMovable(false);
    ToolBarMain->setFloatable(false);
    ToolBarMain->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    topLayout->addWidget(ToolBarMain);
    pnlClient = new QWidget(this);
    pnlClient->setObjectName(QStringLiteral("pnlClient"));
    pnlBottom = BottomBar(this, btnDrucken, btnUebernehmen, btnOk, btnCancel);
    layout->addWidget(docTop);
    layout->addWidget(pnlClient, 1);
    layout->addWidget(pnlBottom);
}

// The flags are read at this moment; changing one while the window is open has no effect before
// the next show.
void TfrmParentTopBottom::FormShow()
{
    TfrmParent::FormShow();
    docTop->setVisible(bTop);
    pnlBottom->setVisible(bBottom);
    btnDrucken->setVisible(bDrucken);
    btnUebernehmen->setVisible(bUebernehmen);
}

TfrmParentGrid::TfrmParentGrid(QWidget *AParent) : TfrmParentTopBottom(AParent)
{
    auto *layout = new QVBoxLayout(pnlClient);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    pnlFilter = new QWidget(pnlClient);
    pnlFilter->setObjectName(QStringLiteral("pnlFilter"));
    pnlFilter->setFixedHeight(41);
    grdMain = new TDataGrid(pnlClient);
    grdMain->setObjectName(QStringLiteral("grdMain"));
    popGrid = new QMenu(this);
    popGrid->setObjectName(QStringLiteral("popGrid"));
    grdMain->setContextMenuPolicy(Qt::CustomContextMenu);
    // The position arrives in viewport coordinates, as for every Qt scroll area, hence the mapping
    // through the viewport. An empty popGrid opens nothing.
    connect(grdMain, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &APos) {
                if (!popGrid->isEmpty())
                    popGrid->popup(grdMain->viewport()->mapToGlobal(APos));
            });
    // Descendants that want another reaction must disconnect this first, as TfrmReport does;
    // otherwise both run.
    connect(grdMain, &QAbstractItemView::doubleClicked, actUebernehmen, &QAction::trigger);
    layout->addWidget(pnlFilter);
    layout->addWidget(grdMain, 1);
}

void TfrmParentGrid::FormShow()
{
    TfrmParentTopBottom::FormShow();
    pnlFilter->setVisible(bFilter);
}

// Same bar as the top-bottom dialog, but permanently visible and without a tool bar.
TfrmParentBottom::TfrmParentBottom(QWidget *AParent) : TfrmParent(AParent)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    pnlClient = new QWidget(this);
    pnlClient->setObjectName(QStringLiteral("pnlClient"));
    pnlBottom = BottomBar(this, btnDrucken, btnUebernehmen, btnOk, btnCancel);
    layout->addWidget(pnlClient, 1);
    layout->addWidget(pnlBottom);
}

// OK and cancel have no flag here; just apply and print can be hidden.
void TfrmParentBottom::FormShow()
{
    TfrmParent::FormShow();
    btnUebernehmen->setVisible(bUebernehmen);
    btnDrucken->setVisible(bDrucken);
}
