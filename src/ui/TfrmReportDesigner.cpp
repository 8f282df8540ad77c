/*
 * Runs the modal window in which a report template is edited, previewed and saved. Canvas,
 * property panel and object tree work on one TReportDesignerDocument, which also does undo and
 * redo. Its Changed signal leads to AfterChange, which brings actions, status line, title, page
 * selector, tree, zoom and an open preview in line with the document; SelectionChanged touches
 * only the delete action and the tree selection. FTemplate receives the edited template only in
 * WriteFile, after the file was written, so edits that were never saved do not get there.
 */
#include "ui/TfrmReportDesigner.h"

#include "foundation/EBadgoraError.h"
#include "foundation/UOperatorDialogs.h"
#include "ui/TReportDesignerCanvas.h"
#include "ui/TReportDesignerDocument.h"
#include "ui/TReportDesignerPreview.h"
#include "ui/TReportDesignerProperties.h"
#include "ui/TfrmParent.h"

#include "reports/IReportDataset.h"
#include "reports/UReportFunctions.h"

#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QDoubleSpinBox>
#include <QDropEvent>
#include <QEvent>
#include <QHash>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QPushButton>
#include <QScopedValueRollback>
#include <QScrollArea>
#include <QSplitter>
#include <QTabWidget>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

// The values are the item indexes of cobZoom, so their order must match the texts added in
// BuildLayout: 0 is "Ganze Seite", 1 is "100 %", 2 is "200 %".
enum TZoom { zmFit, zm100, zm200 };
// These are the page indexes of tabMain and must follow the order of the addTab calls in
// BuildLayout.
enum TTab { tbDesign, tbPreview };

// Shared by all designer windows, because the static lives as long as the program. The reference
// lets SetNextSaveFileName store a name and AskFileName read and clear it.
QString &NextSaveFileName()
{
    static QString name;
    return name;
}

// AParent owns the action. The default empty key sequence means that the action has no shortcut.
QAction *NewAction(QObject *AParent, const QString &AName, const QString &AText,
                   const QKeySequence &AShortcut = QKeySequence())
{
    auto *action = new QAction(AText, AParent);
    action->setObjectName(AName);
    action->setShortcut(AShortcut);
    return action;
}

// What the data tree hands to the canvas: the expression of one entry, as a memo writes it.
const QString cExpressionMime = QStringLiteral("application/x-badgora-expression");
// Set in column 0 of the data entries. Groups leave it unset; it then reads as an empty string,
// which mimeData skips.
constexpr int cExpressionRole = Qt::UserRole + 1;

// Entries with an expression can be dragged; the drag carries it as plain text too, so the memo's text
// field takes it where the cursor is.
class TDataTree : public QTreeWidget {
public:
    using QTreeWidget::QTreeWidget;

protected:
    // Hands over only the first entry that has an expression, since a drop takes a single one.
    // Returning nullptr for a group makes the view start no drag at all.
    QMimeData *mimeData(const QList<QTreeWidgetItem *> &AItems) const override
    {
        for (const QTreeWidgetItem *item : AItems) {
            const QString expression = item->data(0, cExpressionRole).toString();
            if (expression.isEmpty())
                continue;
            auto *data = new QMimeData;
            data->setText(expression);
            data->setData(cExpressionMime, expression.toUtf8());
            return data;
        }
        return nullptr;
    }
};

// Stores the expression apart from the visible text, so that the entry can show a plain field name
// while the drag carries the bracketed form. The flags leave out editing and dropping.
QTreeWidgetItem *NewDataItem(QTreeWidgetItem *AParent, const QString &AText, const QString &AExpression,
                             const QString &AValue = QString())
{
    auto *item = new QTreeWidgetItem(AParent, {AText, AValue});
    item->setData(0, cExpressionRole, AExpression);
    item->setToolTip(0, AExpression);
    item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsDragEnabled);
    return item;
}

// Without AParent the group becomes a top-level entry of ATree; with one, ATree is not used. A
// group is only enabled, so it can be opened but neither selected nor dragged.
QTreeWidgetItem *NewDataGroup(QTreeWidget *ATree, QTreeWidgetItem *AParent, const QString &AText)
{
    auto *item = AParent ? new QTreeWidgetItem(AParent, {AText}) : new QTreeWidgetItem(ATree, {AText});
    item->setFlags(Qt::ItemIsEnabled);
    return item;
}

QString ItemText(const TReportObject &AObject)
{
    // Cutting four characters removes the class prefix: a TfrxMemoView named Memo1 is shown as
    // "Memo1 (MemoView)". An object without a name shows its whole class name.
    return AObject.Name().isEmpty()
               ? AObject.ClassName()
               : AObject.Name() + QStringLiteral(" (") + AObject.ClassName().mid(4) + QLatin1Char(')');
}

} // namespace

// Blocks until the window is closed. The result tells whether the template was written at least
// once, not how the window was closed: saving, editing further and then discarding those edits
// still gives true.
bool ExecReportDesigner(QWidget *AParent, TReportTemplate &ATemplate, QString &AFileName, const QString &ADefaultFolder,
                        const IReportContext &AVariables, const TReportDatasetList &ADatasets)
{
    TfrmReportDesigner form(ATemplate, AFileName, ADefaultFolder, AVariables, ADatasets, AParent);
    form.exec();
    return form.SavedOnce();
}

TfrmReportDesigner::TfrmReportDesigner(TReportTemplate &ATemplate, QString &AFileName, const QString &ADefaultFolder,
                                       const IReportContext &AVariables, const TReportDatasetList &ADatasets,
                                       QWidget *AParent)
    : QDialog(AParent), FTemplate(ATemplate), FFileName(AFileName), FDefaultFolder(ADefaultFolder),
      FDatasets(ADatasets)
{
    setModal(true);
    setObjectName(QStringLiteral("frmReportDesigner"));
    setWindowFlag(Qt::WindowMaximizeButtonHint);
    FDocument = new TReportDesignerDocument(ATemplate, this);

    QStringList datasets;
    for (const auto &[name, dataset] : ADatasets)
        datasets.append(name);
    // The document must exist by now, since canvas and property panel take it by reference. The
    // canvas in turn must exist before BuildActions and BuildLayout, which read its grid settings.
    pbxCanvas = new TReportDesignerCanvas(*FDocument, this);
    pbxCanvas->setObjectName(QStringLiteral("pbxCanvas"));
    pnlProperties = new TReportDesignerProperties(*FDocument, datasets, this);
    pnlProperties->setObjectName(QStringLiteral("pnlProperties"));
    pnlPreview = new TReportDesignerPreview(AVariables, ADatasets, this);
    pnlPreview->setObjectName(QStringLiteral("pnlPreview"));

    // The actions come before the layout, because menus and toolbar are filled with them and
    // BuildLayout asks actAddBand whether it has a menu.
    BuildActions(ADatasets);
    BuildLayout();

    // Connected only after BuildLayout, because AfterChange uses the status label, the page
    // selector, the tree and the zoom box.
    connect(FDocument, &TReportDesignerDocument::Changed, this, &TfrmReportDesigner::AfterChange);
    connect(FDocument, &TReportDesignerDocument::SelectionChanged, this, [this] {
        // Deleting needs a path of at least two indexes; an empty selection or a path of one index
        // leaves the action off. AfterChange applies the same rule.
        actDelete->setEnabled(FDocument->Selection().size() >= 2);
        SelectTreeItem();
    });
    // AfterChange does not rebuild the data tree, so it is filled here. The direct call of
    // AfterChange then gives all other controls their first state, without waiting for an edit.
    RefreshDataTree();
    AfterChange();
    // Desks have screens down to 1366 x 768: the window opens no larger than the screen.
    FitStartingSize(this, QSize(1280, 800), tlbMain);
}

TfrmReportDesigner::~TfrmReportDesigner() = default;

// The name serves for one save only: the next AskFileName takes it instead of opening the file
// dialog and clears it, even if writing then fails. An empty name leaves the dialog in place.
void TfrmReportDesigner::SetNextSaveFileName(const QString &AFileName)
{
    NextSaveFileName() = AFileName;
}

void TfrmReportDesigner::BuildActions(const TReportDatasetList &ADatasets)
{
    actSave = NewAction(this, QStringLiteral("actSave"), QStringLiteral("&Speichern"), QKeySequence::Save);
    actSaveAs = NewAction(this, QStringLiteral("actSaveAs"), QStringLiteral("Speichern &unter…"), QKeySequence::SaveAs);
    actClose = NewAction(this, QStringLiteral("actClose"), QStringLiteral("S&chließen"));
    actUndo = NewAction(this, QStringLiteral("actUndo"), QStringLiteral("&Rückgängig"), QKeySequence::Undo);
    actRedo = NewAction(this, QStringLiteral("actRedo"), QStringLiteral("&Wiederherstellen"), QKeySequence::Redo);
    actDelete = NewAction(this, QStringLiteral("actDelete"), QStringLiteral("&Löschen"), QKeySequence::Delete);
    actAddMemo = NewAction(this, QStringLiteral("actAddMemo"), QStringLiteral("&Text"));
    actAddPicture = NewAction(this, QStringLiteral("actAddPicture"), QStringLiteral("&Bild"));
    actAddLine = NewAction(this, QStringLiteral("actAddLine"), QStringLiteral("&Linie"));
    actAddShape = NewAction(this, QStringLiteral("actAddShape"), QStringLiteral("&Form"));
    actAddBarcode = NewAction(this, QStringLiteral("actAddBarcode"), QStringLiteral("Bar&code"));
    actAddBand = NewAction(this, QStringLiteral("actAddBand"), QStringLiteral("&Datenband"));
    actSnap = NewAction(this, QStringLiteral("actSnap"), QStringLiteral("Am &Raster ausrichten"));
    actSnap->setCheckable(true);
    // The canvas decides the first state. The toggled signal is connected further down, so setting
    // the check mark here does not call back into the canvas.
    actSnap->setChecked(pbxCanvas->SnapToGrid());

    connect(actSave, &QAction::triggered, this, &TfrmReportDesigner::Save);
    connect(actSaveAs, &QAction::triggered, this, &TfrmReportDesigner::SaveAs);
    connect(actClose, &QAction::triggered, this, &TfrmReportDesigner::reject);
    connect(actUndo, &QAction::triggered, FDocument, &TReportDesignerDocument::Undo);
    connect(actRedo, &QAction::triggered, FDocument, &TReportDesignerDocument::Redo);
    connect(actDelete, &QAction::triggered, FDocument, &TReportDesignerDocument::DeleteSelected);
    const QList<QPair<QAction *, TReportDesignerDocument::TNewView>> views = {
        {actAddMemo, TReportDesignerDocument::TNewView::Memo},
        {actAddPicture, TReportDesignerDocument::TNewView::Picture},
        {actAddLine, TReportDesignerDocument::TNewView::Line},
        {actAddShape, TReportDesignerDocument::TNewView::Shape},
        {actAddBarcode, TReportDesignerDocument::TNewView::Barcode}};
    // Each action captures its own kind by value, because the lambdas run long after this loop and
    // its list are gone.
    for (const auto &[action, kind] : views)
        connect(action, &QAction::triggered, this,
                [this, kind] { Insert([this, kind] { FDocument->AddView(kind); }); });

    // The first data set is the usual one; the menu offers the others.
    const QString firstDataset = ADatasets.isEmpty() ? QString() : ADatasets.first().first;
    // Without any data set the name is empty and the band is still added, with that empty name.
    connect(actAddBand, &QAction::triggered, this,
            [this, firstDataset] { Insert([this, firstDataset] { FDocument->AddMasterBand(firstDataset); }); });
    // With one data set a plain button is enough. From two on, the menu lists all of them, the
    // first one included, and BuildLayout turns the toolbar button into a split button.
    if (ADatasets.size() > 1) {
        auto *menu = new QMenu(this);
        menu->setObjectName(QStringLiteral("mnuAddBand"));
        for (const auto &[name, dataset] : ADatasets) {
            const QString datasetName = name;
            menu->addAction(QStringLiteral("Datenband für ") + datasetName, this, [this, datasetName] {
                Insert([this, datasetName] { FDocument->AddMasterBand(datasetName); });
            });
        }
        actAddBand->setMenu(menu);
    }
    connect(actSnap, &QAction::toggled, pbxCanvas, &TReportDesignerCanvas::SetSnapToGrid);

    // Added to the dialog itself, so the shortcuts work wherever the focus is.
    addActions({actSave, actSaveAs, actUndo, actRedo, actDelete});
}

void TfrmReportDesigner::BuildLayout()
{
    mnuMain = new QMenuBar(this);
    mnuMain->setObjectName(QStringLiteral("mnuMain"));
    QMenu *file = mnuMain->addMenu(QStringLiteral("&Datei"));
    file->addActions({actSave, actSaveAs});
    file->addSeparator();
    file->addAction(actClose);
    QMenu *edit = mnuMain->addMenu(QStringLiteral("&Bearbeiten"));
    edit->addActions({actUndo, actRedo});
    edit->addSeparator();
    edit->addAction(actDelete);
    QMenu *insert = mnuMain->addMenu(QStringLiteral("&Einfügen"));
    insert->addActions({actAddMemo, actAddPicture, actAddLine, actAddShape, actAddBarcode});
    insert->addSeparator();
    insert->addAction(actAddBand);
    QMenu *view = mnuMain->addMenu(QStringLiteral("&Ansicht"));
    view->addAction(actSnap);

    cobPage = new QComboBox(this);
    cobPage->setObjectName(QStringLiteral("cobPage"));
    cobZoom = new QComboBox(this);
    cobZoom->setObjectName(QStringLiteral("cobZoom"));
    cobZoom->addItems({QStringLiteral("Ganze Seite"), QStringLiteral("100 %"), QStringLiteral("200 %")});
    edtGrid = new QDoubleSpinBox(this);
    edtGrid->setObjectName(QStringLiteral("edtGrid"));
    // Range and decimals are set before the value, because the spin box clamps and rounds what it
    // is given to the settings in force at that moment.
    edtGrid->setRange(0.5, 20);
    edtGrid->setDecimals(1);
    edtGrid->setSingleStep(0.5);
    edtGrid->setSuffix(QStringLiteral(" mm"));
    // Set before the connection to SetGridMm is made, so that a value rounded to one decimal for
    // display is not written back to the canvas.
    edtGrid->setValue(pbxCanvas->GridMm());
    edtGrid->setToolTip(QStringLiteral("Rasterweite"));

    tlbMain = new QToolBar(this);
    tlbMain->setObjectName(QStringLiteral("tlbMain"));
    tlbMain->setToolButtonStyle(Qt::ToolButtonTextOnly);
    tlbMain->addActions({actSave, actUndo, actRedo, actDelete});
    tlbMain->addSeparator();
    tlbMain->addActions({actAddMemo, actAddPicture, actAddLine, actAddShape, actAddBarcode, actAddBand});
    // The button itself adds a band for the first data set, and its arrow opens the menu with the
    // choice. Without a menu the button keeps its normal form.
    if (auto *bandButton = qobject_cast<QToolButton *>(tlbMain->widgetForAction(actAddBand));
        bandButton && actAddBand->menu())
        bandButton->setPopupMode(QToolButton::MenuButtonPopup);
    tlbMain->addSeparator();
    // The action is kept because a widget in a toolbar must be shown and hidden through its
    // action; RefreshPages does this.
    actPageSelector = tlbMain->addWidget(cobPage);
    tlbMain->addWidget(cobZoom);
    tlbMain->addAction(actSnap);
    tlbMain->addWidget(edtGrid);

    treObjects = new QTreeWidget(this);
    treObjects->setObjectName(QStringLiteral("treObjects"));
    treObjects->setHeaderLabel(QStringLiteral("Objekte"));
    treData = new TDataTree(this);
    treData->setObjectName(QStringLiteral("treData"));
    treData->setHeaderLabels({QStringLiteral("Daten"), QStringLiteral("Wert")});
    treData->setToolTip(QStringLiteral("Auf die Karte ziehen: ein neues Textfeld, auf ein Textfeld: in seinen Text. "
                                       "Die Variablen setzt das Programm; im Designer sind sie nur zu sehen."));
    treData->setDragEnabled(true);
    treData->setDragDropMode(QAbstractItemView::DragOnly);
    auto *left = new QSplitter(Qt::Vertical, this);
    left->addWidget(treObjects);
    left->addWidget(treData);

    scrCanvas = new QScrollArea(this);
    scrCanvas->setObjectName(QStringLiteral("scrCanvas"));
    scrCanvas->setBackgroundRole(QPalette::Dark);
    scrCanvas->setAlignment(Qt::AlignCenter);
    // The scroll area is not set to resize its widget, so the canvas keeps the size its zoom gives
    // it and scroll bars appear when it is larger than the view.
    scrCanvas->setWidget(pbxCanvas);
    // The viewport is watched for size changes, which the zoom "Ganze Seite" must follow. The
    // canvas is watched below for expressions dragged from the data tree.
    scrCanvas->viewport()->installEventFilter(this);
    pbxCanvas->setAcceptDrops(true);
    pbxCanvas->installEventFilter(this);

    scrProperties = new QScrollArea(this);
    scrProperties->setObjectName(QStringLiteral("scrProperties"));
    scrProperties->setWidget(pnlProperties);
    scrProperties->setWidgetResizable(true);
    // The panel is fitted to the width of the area and gets no horizontal scroll bar, so the
    // minimum width below has to leave room for its fields.
    scrProperties->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scrProperties->setMinimumWidth(390);

    auto *design = new QSplitter(Qt::Horizontal, this);
    design->addWidget(left);
    design->addWidget(scrCanvas);
    design->addWidget(scrProperties);
    // Only the middle part, the canvas, takes up extra width; the trees and the properties keep
    // theirs when the window grows.
    design->setStretchFactor(1, 1);
    design->setSizes({220, 620, 390});

    tabMain = new QTabWidget(this);
    tabMain->setObjectName(QStringLiteral("tabMain"));
    tabMain->addTab(design, QStringLiteral("Entwurf"));
    tabMain->addTab(pnlPreview, QStringLiteral("Vorschau"));

    lblStatus = new QLabel(this);
    lblStatus->setObjectName(QStringLiteral("lblStatus"));
    btnClose = new QPushButton(QStringLiteral("Schließen"), this);
    btnClose->setObjectName(QStringLiteral("btnClose"));
    // Enter in a property field must not close the designer.
    btnClose->setAutoDefault(false);
    auto *bottom = new QHBoxLayout;
    bottom->addWidget(lblStatus, 1);
    bottom->addWidget(btnClose);

    auto *layout = new QVBoxLayout(this);
    layout->setMenuBar(mnuMain);
    layout->addWidget(tlbMain);
    layout->addWidget(tabMain, 1);
    layout->addLayout(bottom);

    connect(btnClose, &QPushButton::clicked, this, &TfrmReportDesigner::reject);
    // The signal activated comes only from a choice by the user. RefreshPages can therefore set
    // the index without sending the page back to the document.
    connect(cobPage, &QComboBox::activated, FDocument, &TReportDesignerDocument::SetCurrentPage);
    connect(cobZoom, &QComboBox::currentIndexChanged, this, &TfrmReportDesigner::ApplyZoom);
    connect(edtGrid, &QDoubleSpinBox::valueChanged, pbxCanvas, &TReportDesignerCanvas::SetGridMm);
    // The preview is drawn on opening its tab; while it stays open, AfterChange keeps it current.
    // Edits made in the design tab thus cost no preview run.
    connect(tabMain, &QTabWidget::currentChanged, this, [this](int AIndex) {
        if (AIndex == tbPreview)
            RefreshPreview();
    });
    connect(treObjects, &QTreeWidget::itemSelectionChanged, this, [this] {
        // While the tree is rebuilt or its selection is set by the program, the signal must not
        // reach the document, or clearing the tree would clear the document's selection too.
        if (FbSyncingTree)
            return;
        const QList<QTreeWidgetItem *> items = treObjects->selectedItems();
        FDocument->Select(items.isEmpty()
                              ? TReportDesignerDocument::TPath()
                              : items.first()->data(0, Qt::UserRole).value<TReportDesignerDocument::TPath>());
    });
}

// Handles expression drags for the canvas and watches the viewport size. Returning true keeps an
// event from the canvas; drags without the expression format get false and go on to the canvas as
// usual.
bool TfrmReportDesigner::eventFilter(QObject *AWatched, QEvent *AEvent)
{
    if (AWatched == pbxCanvas) {
        switch (AEvent->type()) {
        case QEvent::DragEnter:
        case QEvent::DragMove: {
            // The cast also holds for DragEnter, because QDragEnterEvent derives from
            // QDragMoveEvent.
            auto *drag = static_cast<QDragMoveEvent *>(AEvent);
            if (!drag->mimeData()->hasFormat(cExpressionMime))
                return false;
            drag->acceptProposedAction();
            return true;
        }
        case QEvent::Drop: {
            auto *drop = static_cast<QDropEvent *>(AEvent);
            if (!drop->mimeData()->hasFormat(cExpressionMime))
                return false;
            // The drop is accepted only if the expression found a place. The event counts as
            // handled either way, so the canvas does not see it.
            if (DropExpression(drop->position(), QString::fromUtf8(drop->mimeData()->data(cExpressionMime))))
                drop->acceptProposedAction();
            return true;
        }
        default: break;
        }
    }
    // Only the zoom "Ganze Seite" depends on the viewport size. The event is still passed on,
    // since the scroll area needs it as well.
    if (AWatched == scrCanvas->viewport() && AEvent->type() == QEvent::Resize && cobZoom->currentIndex() == zmFit)
        ApplyZoom();
    return QDialog::eventFilter(AWatched, AEvent);
}

// The fixed steps set factor 1 or 2; everything else, including a box without a current item, fits
// the page to the viewport.
void TfrmReportDesigner::ApplyZoom()
{
    switch (cobZoom->currentIndex()) {
    case zm100: pbxCanvas->SetZoom(1); break;
    case zm200: pbxCanvas->SetZoom(2); break;
    default: pbxCanvas->SetZoom(pbxCanvas->FitZoom(scrCanvas->viewport()->size())); break;
    }
}

// Common path of the insert actions. It switches to the design tab, so that an object added from
// the menu while the preview is open can be seen and moved.
void TfrmReportDesigner::Insert(const std::function<void()> &AAdd)
{
    AAdd();
    tabMain->setCurrentIndex(tbDesign);
    // The arrow keys move the new object at once.
    pbxCanvas->setFocus(Qt::OtherFocusReason);
}

// Run after every change of the document, so each step must be cheap or skip itself: the page list
// and the object tree compare before they rebuild, and the preview is redrawn only while its tab
// is open.
void TfrmReportDesigner::AfterChange()
{
    actUndo->setEnabled(FDocument->CanUndo());
    actRedo->setEnabled(FDocument->CanRedo());
    actDelete->setEnabled(FDocument->Selection().size() >= 2);
    lblStatus->setText(FDocument->Modified() ? QStringLiteral("Geändert – noch nicht gespeichert") : QString());
    UpdateTitle();
    RefreshPages();
    RefreshObjectTree();
    if (cobZoom->currentIndex() == zmFit)
        ApplyZoom();
    if (tabMain->currentIndex() == tbPreview)
        RefreshPreview();
}

// Shows the file name without its folder: "D:/Reports/Karte.fr3" gives "Report-Designer –
// Karte.fr3".
void TfrmReportDesigner::UpdateTitle()
{
    const QString name = FFileName.isEmpty() ? QStringLiteral("(ohne Namen)") : QFileInfo(FFileName).fileName();
    setWindowTitle(QStringLiteral("Report-Designer – ") + name);
}

void TfrmReportDesigner::RefreshPages()
{
    const QList<const TReportObject *> pages = FDocument->Template().Pages();
    QStringList names;
    for (int i = 0; i < pages.size(); ++i)
        names.append(QStringLiteral("Seite %1: %2").arg(i + 1).arg(pages.at(i)->Name()));
    QStringList shown;
    for (int i = 0; i < cobPage->count(); ++i)
        shown.append(cobPage->itemText(i));
    // The box is refilled only when the texts differ, for example after a page was renamed, so
    // ordinary edits leave it alone.
    if (shown != names) {
        cobPage->clear();
        cobPage->addItems(names);
    }
    cobPage->setCurrentIndex(FDocument->CurrentPage());
    // With one page or none there is nothing to choose, so the selector disappears from the
    // toolbar.
    actPageSelector->setVisible(pages.size() > 1);
}

// The signature joins the page index with the name and path of each band and view. On page 0, a
// band Band1 at path 0, 2 gives "0|Band1.0.2". As long as it stays equal, the entries are kept,
// and with them what the user folded or scrolled.
void TfrmReportDesigner::RefreshObjectTree()
{
    // Rebuilt only when objects come, go or are renamed, not on every move.
    QString signature = QString::number(FDocument->CurrentPage());
    const QList<TReportDesignerDocument::TPath> bands = FDocument->Bands();
    const QList<TReportDesignerDocument::TPath> views = FDocument->Views();
    for (const TReportDesignerDocument::TPath &path : bands + views) {
        signature += QLatin1Char('|') + FDocument->Object(path)->Name();
        for (int index : path)
            signature += QLatin1Char('.') + QString::number(index);
    }
    if (signature != FTreeSignature) {
        FTreeSignature = signature;
        // Clearing the tree can emit a selection change, which the handler must ignore. The
        // rollback also resets the flag on the early return below.
        QScopedValueRollback<bool> syncing(FbSyncingTree, true);
        treObjects->clear();
        if (!FDocument->Page())
            return;
        const TReportDesignerDocument::TPath pagePath = FDocument->PagePath();
        auto *pageItem = new QTreeWidgetItem(treObjects, {ItemText(*FDocument->Page())});
        // Each entry carries its document path; the selection handler reads it to select the
        // object, and SelectTreeItem compares it to find the entry.
        pageItem->setData(0, Qt::UserRole, QVariant::fromValue(pagePath));
        QHash<TReportDesignerDocument::TPath, QTreeWidgetItem *> bandItems;
        for (const TReportDesignerDocument::TPath &path : bands) {
            auto *item = new QTreeWidgetItem(pageItem, {ItemText(*FDocument->Object(path))});
            item->setData(0, Qt::UserRole, QVariant::fromValue(path));
            bandItems.insert(path, item);
        }
        for (const TReportDesignerDocument::TPath &path : views) {
            // A view whose parent is not one of the listed bands is placed directly under the
            // page.
            QTreeWidgetItem *parent = bandItems.value(FDocument->ParentPath(path), pageItem);
            auto *item = new QTreeWidgetItem(parent, {ItemText(*FDocument->Object(path))});
            item->setData(0, Qt::UserRole, QVariant::fromValue(path));
        }
        treObjects->expandAll();
    }
    SelectTreeItem();
}

// Carries the document's selection over to the tree, with the flag set so that it does not come
// back as a user's choice. An empty selection leaves nothing marked, and the first entry with an
// equal path ends the search.
void TfrmReportDesigner::SelectTreeItem()
{
    QScopedValueRollback<bool> syncing(FbSyncingTree, true);
    const TReportDesignerDocument::TPath selection = FDocument->Selection();
    treObjects->clearSelection();
    for (QTreeWidgetItemIterator it(treObjects); *it; ++it)
        if ((*it)->data(0, Qt::UserRole).value<TReportDesignerDocument::TPath>() == selection && !selection.isEmpty()) {
            (*it)->setSelected(true);
            treObjects->scrollToItem(*it);
            break;
        }
}

// Builds three groups: fields of the data sets, variables and functions. Each entry holds the
// expression as a memo writes it, so a drop needs no further conversion.
void TfrmReportDesigner::RefreshDataTree()
{
    treData->clear();
    QTreeWidgetItem *datasets = NewDataGroup(treData, nullptr, QStringLiteral("Datensätze"));
    for (const auto &[name, dataset] : std::as_const(FDatasets)) {
        QTreeWidgetItem *group = NewDataGroup(treData, datasets, name);
        // A data set entry without an object still shows its name, just without fields. The field
        // ID of Personen becomes [Personen."ID"].
        if (dataset)
            for (const QString &field : dataset->FieldNames())
                NewDataItem(group, field, QStringLiteral("[%1.\"%2\"]").arg(name, field));
    }

    // The program's variables of the card, also before it has set them, then the template's own.
    QTreeWidgetItem *variables = NewDataGroup(treData, nullptr, QStringLiteral("Variablen"));
    QTreeWidgetItem *korvelIT = NewDataGroup(treData, variables, QStringLiteral("KorvelIT"));
    // These two names are listed even if the template does not have them. The names from the
    // template are added without regard to case: a template variable "id" makes no second entry,
    // but its value appears beside "ID".
    QStringList names = {QStringLiteral("ID"), QStringLiteral("FotoPath")};
    QHash<QString, QString> values;
    for (const TReportTemplate::TVariable &variable : FDocument->Template().Variables()) {
        if (variable.Category.compare(QStringLiteral("KorvelIT"), Qt::CaseInsensitive) != 0)
            continue;
        if (!names.contains(variable.Name, Qt::CaseInsensitive))
            names.append(variable.Name);
        // Keyed in lower case, so that the lookup below finds the value however the template
        // spells the name.
        values.insert(variable.Name.toLower(), variable.Value);
    }
    for (const QString &name : std::as_const(names))
        NewDataItem(korvelIT, name, QLatin1Char('[') + name + QLatin1Char(']'), values.value(name.toLower()));

    QTreeWidgetItem *functions = NewDataGroup(treData, nullptr, QStringLiteral("Funktionen"));
    QStringList functionNames = ReportFunctionNames();
    functionNames.sort(Qt::CaseInsensitive);
    for (const QString &name : std::as_const(functionNames)) {
        // Date, Time and Now are written without brackets, as templates do.
        int minArgs = 0, maxArgs = 1;
        // maxArgs starts at 1 and counts only if the function is found, so an unknown name gets
        // parentheses. With a maximum of 0 the entry becomes [Date], otherwise [Name()].
        const bool noArguments = FindReportFunction(name, minArgs, maxArgs) && maxArgs == 0;
        NewDataItem(functions, name, QLatin1Char('[') + name + (noArguments ? QStringLiteral("]") : QStringLiteral("()]")));
    }

    treData->expandItem(datasets);
    for (int i = 0; i < datasets->childCount(); ++i)
        treData->expandItem(datasets->child(i));
    treData->expandItem(variables);
    treData->expandItem(korvelIT);
    // Measured after expanding, because the view counts only the rows it has laid out. The
    // functions stay folded and do not widen the column.
    treData->resizeColumnToContents(0);
}

// Appends the expression to a memo under the point or creates a new memo there. False means that
// the expression was empty, there is no page, or no memo could be added; the caller then does not
// accept the drop.
bool TfrmReportDesigner::DropExpression(const QPointF &APos, const QString &AExpression)
{
    if (AExpression.isEmpty() || !FDocument->Page())
        return false;
    const QList<TReportDesignerDocument::TPath> views = FDocument->Views();
    // The topmost memo under the point takes the expression into its text.
    for (auto it = views.crbegin(); it != views.crend(); ++it) {
        const TReportObject *view = FDocument->Object(*it);
        if (!pbxCanvas->WidgetRect(*it).contains(APos))
            continue;
        // A picture or line on top hides what lies below it, so the search ends here and a new
        // memo is created instead of changing a covered one.
        if (view->Kind() != TReportObject::TKind::Memo)
            break;
        // The text goes to the attribute the object already uses: "Memo.Text" only if it is there
        // and "Text" is not, otherwise "Text".
        const QString attribute = view->HasAttribute(QStringLiteral("Memo.Text")) && !view->HasAttribute(QStringLiteral("Text"))
                                      ? QStringLiteral("Memo.Text")
                                      : QStringLiteral("Text");
        // Appended without a separator: "Name: " and [Personen."Name"] give "Name:
        // [Personen."Name"]". The place of the drop within the memo does not matter.
        const QString text = view->Text() + AExpression;
        FDocument->EditObject(*it, [&](TReportObject &AView) { AView.SetAttribute(attribute, text); });
        FDocument->Select(*it);
        return true;
    }
    // Else a new memo where it was dropped, inside the band there so that a field has its row.
    TReportDesignerDocument::TPath parent = FDocument->PagePath();
    // There is no break, so if several bands contain the point, the last one in the list wins.
    // Outside all bands the page stays the parent.
    for (const TReportDesignerDocument::TPath &band : FDocument->Bands())
        if (pbxCanvas->WidgetRect(band).contains(APos))
            parent = band;
    // AddView is given no parent, so the target has to be selected before the call.
    FDocument->Select(parent);
    // Added, placed and filled in one undo step.
    static int dropCount = 0;
    // The number rises with each drop across all windows, so two drops never share a key and are
    // not merged with each other.
    const QString mergeKey = QStringLiteral("drop%1").arg(++dropCount);
    FDocument->AddView(TReportDesignerDocument::TNewView::Memo, mergeKey);
    // AddView leaves the new memo selected, which is how its path is found here.
    const TReportDesignerDocument::TPath memo = FDocument->Selection();
    const TReportObject *added = FDocument->Object(memo);
    if (memo.isEmpty() || !added)
        return false;
    // Canvas pixels divided by the zoom give template units. A memo drawn at x 100 and a drop at x
    // 160 with zoom 2 give an offset of 30; with Left 10 the new left is 40 before snapping.
    // Working from the memo's own position avoids having to know where its band starts.
    const QPointF offset = (APos - pbxCanvas->WidgetRect(memo).topLeft()) / pbxCanvas->Zoom();
    const double left = pbxCanvas->Snap(added->Left() + offset.x());
    const double top = pbxCanvas->Snap(added->Top() + offset.y());
    // Carries the same key as AddView, which joins placing and filling with the adding. Width and
    // height stay as AddView chose them.
    FDocument->EditObject(
        memo,
        [&](TReportObject &AView) {
            AView.SetGeometry(left, top, AView.Width(), AView.Height());
            AView.SetAttribute(QStringLiteral("Text"), AExpression);
        },
        mergeKey);
    tabMain->setCurrentIndex(tbDesign);
    pbxCanvas->setFocus(Qt::OtherFocusReason);
    return true;
}

// Uses the document's template and not FTemplate, so the preview shows changes that are not saved
// yet.
void TfrmReportDesigner::RefreshPreview()
{
    pnlPreview->ShowTemplate(FDocument->Template());
}

QString TfrmReportDesigner::AskFileName()
{
    QString name = NextSaveFileName();
    // Cleared at once, so that a preset name cannot answer a later save as well.
    NextSaveFileName().clear();
    if (name.isEmpty())
        name = QFileDialog::getSaveFileName(this, QStringLiteral("Report speichern unter"),
                                            FFileName.isEmpty() ? FDefaultFolder : FFileName,
                                            QStringLiteral("Fast-Reports (*.fr3)"));
    // Only a name without any suffix is completed: "Karte" becomes "Karte.fr3", while "Karte.v2"
    // stays as it is. An empty name means the dialog was cancelled and must stay empty for SaveAs.
    if (!name.isEmpty() && QFileInfo(name).suffix().isEmpty())
        name += QStringLiteral(".fr3");
    return name;
}

// True means that the file was written; ConfirmClose relies on this before it lets the window
// close.
bool TfrmReportDesigner::Save()
{
    if (FFileName.isEmpty())
        return SaveAs();
    return WriteFile(FFileName);
}

bool TfrmReportDesigner::SaveAs()
{
    const QString name = AskFileName();
    if (name.isEmpty() || !WriteFile(name))
        return false;
    // Taken over only after the file was written, so a cancelled dialog or a failed write leaves
    // the old name for the next save. WriteFile does not know the new name, hence the title is set
    // again here.
    FFileName = name;
    UpdateTitle();
    return true;
}

bool TfrmReportDesigner::WriteFile(const QString &AFileName)
{
    // A file that cannot be written is told here; the caller learns it from false and keeps the document.
    try {
        FDocument->Template().Save(AFileName);
    } catch (const EBadgoraError &error) {
        ShowError(error.Message());
        return false;
    }
    // Reached only after a successful write: the caller's template, the result of
    // ExecReportDesigner and the modified mark then change together. After an error all three keep
    // their state.
    FTemplate = FDocument->Template();
    FbSavedOnce = true;
    FDocument->MarkSaved();
    return true;
}

// True lets the window close. With "Yes" it closes only if Save succeeded, so a cancelled file
// dialog or a failed write keeps the window and the edits. "No" drops the changes since the last
// save.
bool TfrmReportDesigner::ConfirmClose()
{
    if (!FDocument->Modified())
        return true;
    // Enter answers "Abbrechen": a stray Enter must not overwrite a template that cards are printed from.
    switch (MessageDlgCaptionsDefault(QStringLiteral("Änderungen am Report speichern?"),
                                      {TMsgDlgBtn::mbYes, TMsgDlgBtn::mbNo, TMsgDlgBtn::mbCancel}, {},
                                      TMsgDlgBtn::mbCancel)) {
    case mrYes: return Save();
    case mrNo: return true;
    default: return false;
    }
}

// The close action, the button, Esc and the window's own close box all end here, since QDialog
// routes the last two to reject. The question about unsaved changes therefore needs to be asked in
// this one place.
void TfrmReportDesigner::reject()
{
    if (ConfirmClose())
        QDialog::reject();
}
