/*
 * Shows the report templates of one area as a list and lets the operator preview, print, create,
 * edit, delete and mark them as default. Opening the area sets the folder and columns, then fills
 * the list from the .fr3 files and the REPORTE settings; actions that change a template or a
 * default fill it again. The selected row leads through its hidden file column to the template,
 * which PrepareSelectedReport loads into the global report engine together with variables and
 * persons. That engine is shared with the list filling, so a template must be loaded again before
 * each use.
 */
#include "ui/TfrmReport.h"

#include "foundation/UBusyCursor.h"
#include "foundation/UFolders.h"
#include "foundation/UHelpers.h"
#include "foundation/UOperatorDialogs.h"
#include "foundation/USettings.h"
#include "reports/TReportEngine.h"
#include "reports/TdtmReport.h"
#include "ui/TDataGrid.h"
#include "ui/UErrorDisplay.h"
#include "ui/UReportPreviewPerson.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHeaderView>
#include <QLabel>
#include <QScopeGuard>
#include <QStandardItemModel>
#include <QStatusBar>
#include <QStyle>
#include <QToolBar>
#include <QVBoxLayout>

#include <functional>
#include <memory>

namespace {

// Shared by all catalogue windows and set from outside through SetPersonenDataSet. The catalogue
// does not own the dataset.
IReportDataset *GPersonen = nullptr;
std::function<QString()> GSelectedPerson;

const QString cSection = QStringLiteral("REPORTE");

// Field sizes of the in-memory list; longer texts are cut as the list stores them.
constexpr int cNameSize = 35;
constexpr int cBeschreibungSize = 150;

// As in the parent's file, the action is added to the window itself, so F4 to F6 work
// independently of the tool bar.
QAction *NewAction(QWidget *AOwner, const char *AName, const QString &ACaption, QStyle::StandardPixmap AIcon,
                   const QKeySequence &AShortcut = QKeySequence())
{
    auto *action = new QAction(AOwner->style()->standardIcon(AIcon), ACaption, AOwner);
    action->setObjectName(QString::fromLatin1(AName));
    action->setShortcut(AShortcut);
    AOwner->addAction(action);
    return action;
}

// The name typed for a new template becomes a file name in the area folder.
bool CheckReportName(const QString &AName, QString &AError)
{
    return CheckFileNamePart(AName, QStringLiteral("Report-Name"), AError);
}

} // namespace

// The base constructors have already built the tool bar, the grid and the standard actions; this
// one fills the bar and redirects the double click. The handlers use vtReports and the grid, so
// they are connected after both exist.
TfrmReport::TfrmReport(QWidget *AParent) : TfrmParentGrid(AParent)
{
    setObjectName(QStringLiteral("frmReport"));
    setWindowTitle(QStringLiteral("Auswertungen / Reports ausführen und bearbeiten"));

    actVorschau = NewAction(this, "actVorschau", QStringLiteral("Vorschau"), QStyle::SP_FileDialogContentsView);
    actInsert = NewAction(this, "actInsert", QStringLiteral("Hinzufügen (F4)"), QStyle::SP_FileDialogNewFolder,
                          QKeySequence(Qt::Key_F4));
    actEdit = NewAction(this, "actEdit", QStringLiteral("Bearbeiten (F5)"), QStyle::SP_FileDialogDetailedView,
                        QKeySequence(Qt::Key_F5));
    actDelete = NewAction(this, "actDelete", QStringLiteral("Löschen (F6)"), QStyle::SP_TrashIcon,
                          QKeySequence(Qt::Key_F6));
    actSetDefault = NewAction(this, "actSetDefault", QStringLiteral("Standard"), QStyle::SP_DialogApplyButton);
    actSetDefaultPDF = NewAction(this, "actSetDefaultPDF", QStringLiteral("Standard PDF"), QStyle::SP_DialogSaveButton);

    ToolBarMain->addAction(actClose);
    ToolBarMain->addSeparator();
    ToolBarMain->addAction(actVorschau);
    ToolBarMain->addAction(actInsert);
    ToolBarMain->addAction(actEdit);
    ToolBarMain->addAction(actDelete);
    sepStandard = ToolBarMain->addSeparator();
    sepStandard->setObjectName(QStringLiteral("sepStandard"));
    ToolBarMain->addAction(actSetDefault);
    ToolBarMain->addAction(actSetDefaultPDF);

    vtReports = new QStandardItemModel(this);
    vtReports->setObjectName(QStringLiteral("vtReports"));

    StatusBar = new QStatusBar(this);
    StatusBar->setObjectName(QStringLiteral("StatusBar"));
    StatusBar->setSizeGripEnabled(false);
    pnlOrdner = new QLabel(StatusBar);
    pnlOrdner->setObjectName(QStringLiteral("pnlOrdner"));
    pnlOrdner->setFixedWidth(300);
    StatusBar->addWidget(pnlOrdner);
    // The window's layout is the vertical one from the top-bottom base, so the status bar ends up
    // below the bottom panel.
    layout()->addWidget(StatusBar);

    // A double click previews instead of running the family's apply action.
    disconnect(grdMain, &QAbstractItemView::doubleClicked, actUebernehmen, &QAction::trigger);
    // The handler ignores the clicked index; the click has already made that row current, and
    // SelectedRow reads it from there.
    connect(grdMain, &QAbstractItemView::doubleClicked, this, [this] { RunGuarded([this] { grdMainTabDblClick(); }); });

    connect(actVorschau, &QAction::triggered, this, [this] { RunGuarded([this] { actVorschauExecute(); }); });
    connect(actDrucken, &QAction::triggered, this, [this] { RunGuarded([this] { actDruckenExecute(); }); });
    connect(actInsert, &QAction::triggered, this, [this] { RunGuarded([this] { actInsertExecute(); }); });
    connect(actEdit, &QAction::triggered, this, [this] { RunGuarded([this] { actEditExecute(); }); });
    connect(actDelete, &QAction::triggered, this, [this] { RunGuarded([this] { actDeleteExecute(); }); });
    connect(actSetDefault, &QAction::triggered, this, [this] { RunGuarded([this] { actSetDefaultExecute(); }); });
    connect(actSetDefaultPDF, &QAction::triggered, this, [this] { RunGuarded([this] { actSetDefaultPDFExecute(); }); });

    // Both flags are evaluated in FormShow, so a caller can still change them between construction
    // and showing.
    bTop = true;
    bStandardBtn = true;
    // The list is still empty, so this disables the actions that need a row until the first
    // filling.
    UpdateActions();
    // Must come after the last button was added, because the width is taken from the tool bar's
    // size hint: a bar that wants more than 680 widens the window.
    FitStartingSize(this, QSize(680, 420), ToolBarMain);
}

// Just the pointer is kept: the dataset must stay alive as long as it is set here, and a later
// call replaces it for every catalogue window.
void TfrmReport::SetPersonenDataSet(IReportDataset *ADataSet)
{
    GPersonen = ADataSet;
}

// The function is kept and called anew for each preview, so it returns the person selected at that
// time. Whatever it captures must live as long as it is set.
void TfrmReport::SetSelectedPerson(std::function<QString()> ASelectedId)
{
    GSelectedPerson = std::move(ASelectedId);
}

// On the first show the grid has no list model yet and ApplyColumns returns at once;
// OpenReportArea then sets the model and the columns. On a later show the call takes effect
// directly. Without an area the list stays empty.
void TfrmReport::FormShow()
{
    TfrmParentGrid::FormShow();
    actSetDefault->setVisible(bStandardBtn);
    actSetDefaultPDF->setVisible(bStandardBtn);
    sepStandard->setVisible(bStandardBtn);
    ApplyColumns();
    if (!ReportBereich.isEmpty())
        RunGuarded([this] { OpenReportArea(); });
}

// Needs a row, which UpdateActions ensures for the action and grdMainTabDblClick checks for the
// double click.
void TfrmReport::actVorschauExecute()
{
    PrepareSelectedReport(true);
    oReportEngine->VorschauReport();
}

void TfrmReport::actDruckenExecute()
{
    // The family's print has already run and does nothing here: its area is empty.
    PrepareSelectedReport();
    oReportEngine->DruckeReport(1, QString(), QString());
}

void TfrmReport::actInsertExecute()
{
    // The list is rebuilt on every way out, also after a cancel or an error.
    const auto refill = qScopeGuard([this] { FillReportList(); });
    InsertReport();
}

// Asks until a usable name is given. Cancel or a blank name ends the loop without a file; an
// invalid or taken name shows its error and asks again with an empty box, since name is created
// anew in each round.
void TfrmReport::InsertReport()
{
    for (;;) {
        QString name;
        if (!InputQuery(QStringLiteral("Report-Name"), QStringLiteral("Geben Sie einen Report-Namen ein!"), name))
            return;
        // Blanks around the name would end up in the file name unseen.
        name = name.trimmed();
        if (name.isEmpty())
            return;
        QString error;
        if (!CheckReportName(name, error)) {
            ShowError(error);
            continue;
        }
        // The name is already trimmed here: " Besuch " becomes Besuch.fr3. With Besuch.fr3 in the
        // folder, "besuch" is refused as well. Folders and hidden files count too, because the
        // entry list includes them.
        const QString fileName = sReportOrdner + name + QStringLiteral(".fr3");
        // Letter case counts as the same name, as on the Windows file systems the templates are shared from.
        if (QFileInfo::exists(fileName)
            || QDir(sReportOrdner).entryList(QDir::AllEntries | QDir::Hidden).contains(QFileInfo(fileName).fileName(),
                                                                                       Qt::CaseInsensitive)) {
            ShowError(QStringLiteral("Es gibt bereits einen Report mit diesem Namen. Nutzen Sie bitte einen anderen Name."));
            continue;
        }
        oReportEngine->NeuerReport();
        dtmReport->bDoublePass = true;
        dtmReport->frxRep1.Root().SetAttribute(QStringLiteral("ReportOptions.Name"), name);
        oReportEngine->AddPageToReport();
        // Saved before the designer opens, so the template has its file and appears in the
        // refilled list even if the operator changes nothing. The variable follows the load, the
        // same order as in PrepareSelectedReport.
        dtmReport->frxRep1.Save(fileName);
        oReportEngine->LadeReport(fileName);
        oReportEngine->VariableHinzu(QStringLiteral("Daten"), QStringLiteral("ID"), ReportDbID, true);
        oReportEngine->DesignReport();
        return;
    }
}

void TfrmReport::actEditExecute()
{
    PrepareSelectedReport(true);
    oReportEngine->DesignReport();
    // Name and description come from inside the template, so editing can change what the list
    // shows.
    FillReportList();
}

// The defaults in the settings are left as they are. If one of them names the deleted file,
// PrintDefaultReport or CreatePdf reports that it could not be found.
void TfrmReport::actDeleteExecute()
{
    if (!AskYesNo(QStringLiteral("Wollen Sie den Report wirklich entfernen?")))
        return;
    // A file that cannot be deleted stays; the rebuilt list shows it.
    QFile::remove(SelectedFile());
    OpenReportArea();
}

void TfrmReport::actSetDefaultExecute()
{
    // Stores the bare file name, without the folder: the readers put the reports folder and the
    // area in front themselves, and FillReportList compares it with file names.
    WriteConfigIni(cSection, QStringLiteral("DEFAULT_REPORT_") + ReportBereich, QFileInfo(SelectedFile()).fileName());
    FillReportList();
}

void TfrmReport::actSetDefaultPDFExecute()
{
    WriteConfigIni(cSection, QStringLiteral("DEFAULT_PDF_REPORT_") + ReportBereich,
                   QFileInfo(SelectedFile()).fileName());
    FillReportList();
}

void TfrmReport::grdMainTabDblClick()
{
    if (vtReports->rowCount() > 0)
        actVorschauExecute();
}

// The trailing separator belongs to sReportOrdner, since other methods append file names directly.
// Creating the folder first makes a new area start as an empty list and gives InsertReport a place
// to save.
void TfrmReport::OpenReportArea()
{
    sReportOrdner = ReportsFolder() + ReportBereich + QDir::separator();
    QDir().mkpath(sReportOrdner);
    pnlOrdner->setText(QDir::toNativeSeparators(sReportOrdner));
    DefineReportTable();
    FillReportList();
}

// clear() drops headings and columns along with the rows, so labels and column settings are made
// again. The label order must match the col constants and the order of the cells in
// FillReportList.
void TfrmReport::DefineReportTable()
{
    vtReports->clear();
    vtReports->setHorizontalHeaderLabels({QStringLiteral("Name"), QStringLiteral("Beschreibung"),
                                          QStringLiteral("Datei"), QStringLiteral("Standard")});
    grdMain->setModel(vtReports);
    ApplyColumns();
}

// The inner block ends the busy cursor and the update lock before the first row is selected, also
// when loading a template throws.
void TfrmReport::FillReportList()
{
    {
        TBusyCursor busy;
        grdMain->setUpdatesEnabled(false);
        const auto resume = qScopeGuard([this] { grdMain->setUpdatesEnabled(true); });
        ClearReportList();

        const QString printDefault = ReadConfigIni(cSection, QStringLiteral("DEFAULT_REPORT_") + ReportBereich);
        const QString pdfDefault = ReadConfigIni(cSection, QStringLiteral("DEFAULT_PDF_REPORT_") + ReportBereich);
        // Sorted by name as the Windows file systems list a folder; the pattern ignores letter case there too.
        const QFileInfoList files = QDir(sReportOrdner).entryInfoList({QStringLiteral("*.fr3")}, QDir::Files | QDir::Hidden,
                                                                      QDir::Name | QDir::IgnoreCase);
        for (const QFileInfo &file : files) {
            // In the folder's own separators, as every other path of the catalogue.
            const QString path = sReportOrdner + file.fileName();
            // Each template is loaded just to read its name and description. Afterwards the engine
            // holds the last file of the list, not the selected one.
            oReportEngine->LadeReport(path);
            const bool isPrint = file.fileName() == printDefault;
            const bool isPdf = file.fileName() == pdfDefault;
            QString standard;
            // The combined case must be tested first, otherwise a template that is default for
            // both would show only "Druck".
            if (isPrint && isPdf)
                standard = QStringLiteral("Druck/ PDF");
            else if (isPrint)
                standard = QStringLiteral("Druck");
            else if (isPdf)
                standard = QStringLiteral("PDF");
            QList<QStandardItem *> row;
            // Cuts by characters: a name of 40 keeps its first 35. The cells follow the order
            // Name, Beschreibung, Datei, Standard, and appendRow hands the items to the model.
            row << new QStandardItem(oReportEngine->GibReportBezeichnung().left(cNameSize))
                << new QStandardItem(oReportEngine->GibReportBeschreibung().left(cBeschreibungSize))
                << new QStandardItem(path) << new QStandardItem(standard);
            vtReports->appendRow(row);
        }
        // The list comes in file order; a sort the operator chose on a heading stays in force.
        const QHeaderView *header = grdMain->horizontalHeader();
        // The appended rows are in file order, so the sort has to be repeated after each filling;
        // the selection below then takes the first row as displayed.
        if (grdMain->isSortingEnabled() && header->isSortIndicatorShown() && header->sortIndicatorSection() >= 0)
            vtReports->sort(header->sortIndicatorSection(), header->sortIndicatorOrder());
    }
    if (vtReports->rowCount() > 0)
        grdMain->setCurrentIndex(vtReports->index(0, colName));
    UpdateActions();
}

// Removes rows only, so headings, widths and hidden columns survive a refill, unlike clear() in
// DefineReportTable.
void TfrmReport::ClearReportList()
{
    vtReports->removeRows(0, vtReports->rowCount());
}

// The load comes first because ReadsPersons examines the template now in the engine. With
// AShowPerson set and a template that reads persons, the dataset from PreviewPersons replaces the
// registered one; in other cases GPersonen is passed on unchanged. If no selection function is
// set, PreviewPersonId receives an empty id.
void TfrmReport::PrepareSelectedReport(bool AShowPerson)
{
    oReportEngine->LadeReport(SelectedFile());
    IReportDataset *persons = GPersonen;
    // A card template shows a person, never an empty card. Its "ID" comes first, so the card's filter on <ID>
    // reads the person rather than the catalogue's data id.
    if (AShowPerson && ReadsPersons(dtmReport->frxRep1)) {
        persons = PreviewPersons(GPersonen);
        oReportEngine->VariableHinzu(QStringLiteral("KorvelIT"), QStringLiteral("ID"),
                                     PreviewPersonId(*persons, GSelectedPerson ? GSelectedPerson() : QString()), true);
    }
    oReportEngine->VariableHinzu(QStringLiteral("Daten"), QStringLiteral("ID"), ReportDbID, true);
    oReportEngine->VariableHinzu(QStringLiteral("KorvelIT"), QStringLiteral("FotoPath"),
                                 QString(DataFolder() + QStringLiteral("default.jpg")), true);
    oReportEngine->AddDataSet(persons, QStringLiteral("Personen"));
}

// Column settings belong to the list model's columns, so nothing is done until that model is set.
// The visible widths add up to 200 + 357 + 70 = 627, within the starting width of 680.
void TfrmReport::ApplyColumns()
{
    if (grdMain->model() != vtReports)
        return;
    // The file column is only for the program; no chooser offers it.
    grdMain->setColumnHidden(colDatei, true);
    grdMain->setColumnHidden(colStandard, !bStandardBtn);
    grdMain->setColumnWidth(colName, 200);
    grdMain->setColumnWidth(colBeschreibung, 357);
    grdMain->setColumnWidth(colStandard, 70);
}

void TfrmReport::UpdateActions()
{
    const bool hasRows = vtReports->rowCount() > 0;
    actVorschau->setEnabled(hasRows);
    actDrucken->setEnabled(hasRows);
    actEdit->setEnabled(hasRows);
    actDelete->setEnabled(hasRows);
}

// Falls back to the first row when the grid has no current cell, and gives -1 for an empty list.
int TfrmReport::SelectedRow() const
{
    const int row = grdMain->currentIndex().row();
    if (row >= 0)
        return row;
    return vtReports->rowCount() > 0 ? 0 : -1;
}

// The row can be used directly on vtReports because the grid shows that model itself and sorting
// reorders it; with a sorting proxy in between, the row would need mapping first. Gives an empty
// string when there is no row.
QString TfrmReport::SelectedFile() const
{
    const int row = SelectedRow();
    return row < 0 ? QString() : vtReports->item(row, colDatei)->text();
}

// Area and id must be set before exec, because showing the window opens the area. The call blocks
// until the catalogue is closed, then the form is freed.
void ShowReportCatalogue(const QString &AArea, const QString &ADbId, QWidget *AOwner)
{
    const auto form = std::make_unique<TfrmReport>(AOwner);
    form->ReportBereich = AArea;
    form->ReportDbID = ADbId;
    form->exec();
}
