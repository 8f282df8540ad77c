/*
 * Holds an editable report template as a tree of objects and sends its changes through one gate:
 * the methods that add or delete build a lambda, Edit runs it on FTemplate, keeps the earlier
 * state in FUndo and emits Changed. Objects are reached by index paths resolved from the root on
 * each use, so a path fits only the tree it was taken from. PaintOrder feeds Bands and Views, and
 * through them FindOnPage, which turns a name back into a path after the tree has changed. Undo
 * and Redo move whole templates between the two stacks and share AfterRestore, which brings page,
 * selection and merge key back in line.
 */
#include "ui/TReportDesignerDocument.h"

#include "reports/UReportUnits.h"

#include <QSet>

namespace {

using TKind = TReportObject::TKind;

const QString cName = QStringLiteral("Name");

// These kinds come first in PaintOrder, together with the views placed straight on the page.
bool IsFixedBand(TKind AKind)
{
    return AKind == TKind::PageHeader || AKind == TKind::PageFooter || AKind == TKind::OtherBand;
}

// Gathers the names in lower case, so a lookup has to lower the name it tests as well. A container
// ends the descent: nothing below it is collected either.
void CollectNames(const TReportObject &AObject, QSet<QString> &ANames)
{
    // Variables and data set items carry names of their own that are no object names.
    if (AObject.Kind() == TKind::Container)
        return;
    if (AObject.HasAttribute(cName))
        ANames.insert(AObject.Name().toLower());
    for (const TReportObject &child : AObject.Children())
        CollectNames(child, ANames);
}

// Starting values of a new view. Sizes are in millimetres until AddView converts them to template
// pixels; attributes are stored as text, in the order listed.
struct TViewDefaults {
    QString ClassName;
    QString Prefix;
    double WidthMm;
    double HeightMm;
    QList<TReportObject::TAttribute> Attributes;
};

TViewDefaults DefaultsOf(TReportDesignerDocument::TNewView AKind)
{
    using TNewView = TReportDesignerDocument::TNewView;
    // Shared by memo and barcode, which each join it to attributes of their own.
    const QList<TReportObject::TAttribute> font = {{QStringLiteral("Font.Charset"), QStringLiteral("1")},
                                                   {QStringLiteral("Font.Color"), QStringLiteral("0")},
                                                   {QStringLiteral("Font.Height"), QStringLiteral("-13")},
                                                   {QStringLiteral("Font.Name"), QStringLiteral("Arial")},
                                                   {QStringLiteral("Font.Style"), QStringLiteral("0")}};
    switch (AKind) {
    case TNewView::Memo:
        return {QStringLiteral("TfrxMemoView"), QStringLiteral("Memo"), 30, 5,
                font + QList<TReportObject::TAttribute>{{QStringLiteral("Frame.Typ"), QStringLiteral("0")},
                                                        {QStringLiteral("Text"), QString()}}};
    case TNewView::Picture:
        return {QStringLiteral("TfrxPictureView"),
                QStringLiteral("Picture"),
                20,
                25,
                {{QStringLiteral("Stretched"), QStringLiteral("True")},
                 {QStringLiteral("KeepAspectRatio"), QStringLiteral("True")},
                 {QStringLiteral("Center"), QStringLiteral("False")},
                 {QStringLiteral("Frame.Typ"), QStringLiteral("0")}}};
    // The height of 0 makes the new line a horizontal one, 30 mm long.
    case TNewView::Line:
        return {QStringLiteral("TfrxLineView"),
                QStringLiteral("Line"),
                30,
                0,
                {{QStringLiteral("Color"), QStringLiteral("0")}, {QStringLiteral("Frame.Width"), QStringLiteral("1")}}};
    case TNewView::Shape:
        return {QStringLiteral("TfrxShapeView"),
                QStringLiteral("Shape"),
                20,
                10,
                {{QStringLiteral("Shape"), QStringLiteral("skRectangle")}}};
    case TNewView::Barcode:
        // FastReport spells the prefix of its barcode objects "BarCode".
        return {QStringLiteral("TfrxBarcodeView"), QStringLiteral("BarCode"), 40, 12,
                QList<TReportObject::TAttribute>{{QStringLiteral("BarType"), QStringLiteral("bcCode128")},
                                                 {QStringLiteral("Expression"), QString()},
                                                 {QStringLiteral("Rotation"), QStringLiteral("0")},
                                                 {QStringLiteral("Text"), QStringLiteral("12345678")},
                                                 {QStringLiteral("WideBarRatio"), QStringLiteral("2")},
                                                 {QStringLiteral("Zoom"), QStringLiteral("1")}} +
                    font};
    }
    return {};
}

// Where the report engine keeps its list of data sets: before the variables and the pages.
TReportObject &DatasetsElement(TReportObject &ARoot)
{
    // An existing list is reused, so repeated calls do not add a second one. The returned
    // reference points into the root's child list and holds only until that list changes.
    if (TReportObject *element = ARoot.Child(QStringLiteral("Datasets")))
        return *element;
    QList<TReportObject> &children = ARoot.Children();
    // Starts at the end, so a root with neither variables nor pages gets the list appended. With
    // the children Variables and Page the insert lands at 0 and the page moves from index 1 to 2,
    // which makes paths taken earlier point at the wrong child.
    qsizetype position = children.size();
    for (qsizetype i = 0; i < children.size(); ++i)
        if (children.at(i).ClassName() == QStringLiteral("Variables") || children.at(i).Kind() == TKind::Page) {
            position = i;
            break;
        }
    children.insert(position, TReportObject(QStringLiteral("Datasets")));
    return children[position];
}

} // namespace

TReportDesignerDocument::TReportDesignerDocument(const TReportTemplate &ATemplate, QObject *AParent)
    : QObject(AParent), FTemplate(ATemplate), FSaved(ATemplate)
{
}

const TReportObject *TReportDesignerDocument::Object(const TPath &APath) const
{
    // An empty path stands for no object, not for the root, so an empty selection gives nullptr.
    if (APath.isEmpty())
        return nullptr;
    const TReportObject *object = &FTemplate.Root();
    for (int index : APath) {
        // A path left over from an earlier tree may run past the children, and then ends in
        // nullptr instead of an access out of range.
        if (index < 0 || index >= object->Children().size())
            return nullptr;
        object = &object->Children().at(index);
    }
    return object;
}

// Same walk as Object, but on the template handed in, so a lambda run by Edit changes the copy it
// was given. The pointer must not be kept across a change to a child list on its path.
TReportObject *TReportDesignerDocument::MutableObject(TReportTemplate &ATemplate, const TPath &APath) const
{
    if (APath.isEmpty())
        return nullptr;
    TReportObject *object = &ATemplate.Root();
    for (int index : APath) {
        if (index < 0 || index >= object->Children().size())
            return nullptr;
        object = &object->Children()[index];
    }
    return object;
}

int TReportDesignerDocument::PageCount() const
{
    return static_cast<int>(FTemplate.Pages().size());
}

void TReportDesignerDocument::SetCurrentPage(int AIndex)
{
    if (AIndex == FiPage || AIndex < 0 || AIndex >= PageCount())
        return;
    // The old selection lies on the page being left, so it goes too. Changed is emitted although
    // the template is the same, because Page, Bands and Views now answer for another page.
    FiPage = AIndex;
    FSelection.clear();
    emit SelectionChanged();
    emit Changed();
}

// Translates the page number into an index among all root children, as pages share that list with
// other elements. With Datasets, Variables, Page, Page and FiPage 1, the first page raises the
// counter to 1 and the second gives {3}.
TReportDesignerDocument::TPath TReportDesignerDocument::PagePath() const
{
    const QList<TReportObject> &children = FTemplate.Root().Children();
    int page = 0;
    for (int i = 0; i < children.size(); ++i)
        if (children.at(i).Kind() == TKind::Page && page++ == FiPage)
            return {i};
    return {};
}

// Sorts the page's direct children into three groups, each keeping its order in the template. A
// child that is neither a view nor one of the band kinds tested here is left out, and so is
// missing from Bands, Views and FindOnPage too.
QList<TReportDesignerDocument::TPath> TReportDesignerDocument::PaintOrder() const
{
    const TPath pagePath = PagePath();
    const TReportObject *page = Object(pagePath);
    if (!page)
        return {};
    QList<TPath> fixed;
    QList<TPath> titles;
    QList<TPath> data;
    for (int i = 0; i < page->Children().size(); ++i) {
        const TReportObject &child = page->Children().at(i);
        const TKind kind = child.Kind();
        if (child.IsView() || IsFixedBand(kind))
            fixed.append(pagePath + TPath{i});
        else if (kind == TKind::ReportTitle)
            titles.append(pagePath + TPath{i});
        else if (kind == TKind::MasterData)
            data.append(pagePath + TPath{i});
    }
    return fixed + titles + data;
}

QList<TReportDesignerDocument::TPath> TReportDesignerDocument::Bands() const
{
    QList<TPath> bands;
    for (const TPath &path : PaintOrder())
        if (Object(path)->IsBand())
            bands.append(path);
    return bands;
}

QList<TReportDesignerDocument::TPath> TReportDesignerDocument::Views() const
{
    QList<TPath> views;
    for (const TPath &path : PaintOrder()) {
        const TReportObject *object = Object(path);
        if (object->IsView()) {
            views.append(path);
            continue;
        }
        // Goes one level into a band; a view nested inside another view is not listed.
        for (int i = 0; i < object->Children().size(); ++i)
            if (object->Children().at(i).IsView())
                views.append(path + TPath{i});
    }
    return views;
}

QRectF TReportDesignerDocument::PaperRect(const TPath &APath) const
{
    const TReportObject *object = Object(APath);
    const TReportObject *page = Object(APath.mid(0, 1));
    // A path of one index is the page itself, which gets an empty rectangle like a missing object.
    if (!object || !page || APath.size() < 2)
        return QRectF();
    double left = ReportMmToPixels(page->LeftMargin());
    double top = ReportMmToPixels(page->TopMargin());
    // Positions are relative to the parent. With a top margin of 10 mm (about 37.8 pixels), a band
    // at 100 and a view in it at 20, the view's top is about 157.8.
    if (APath.size() > 2)
        if (const TReportObject *band = Object(ParentPath(APath))) {
            left += band->Left();
            top += band->Top();
        }
    return QRectF(left + object->Left(), top + object->Top(), object->Width(), object->Height());
}

void TReportDesignerDocument::Select(const TPath &APath)
{
    // A path that leads nowhere clears the selection instead of being stored.
    const TPath path = Object(APath) ? APath : TPath();
    if (path == FSelection)
        return;
    FSelection = path;
    emit SelectionChanged();
}

void TReportDesignerDocument::Edit(const std::function<void(TReportTemplate &)> &AChange, const QString &AMergeKey)
{
    // Taken before the change, since it serves both to notice an edit without effect and as the
    // undo snapshot.
    const TReportTemplate before = FTemplate;
    AChange(FTemplate);
    // Returns before the merge key is touched, so an edit without effect does not break a run of
    // merging ones.
    if (FTemplate == before)
        return;
    // Only the first edit of a run stores a snapshot. Three drag steps with the same key add one
    // entry, the state before the first, while keys A, B, A add three.
    if (AMergeKey.isEmpty() || AMergeKey != FLastMergeKey || FUndo.isEmpty()) {
        FUndo.append(before);
        while (FUndo.size() > UndoLimit)
            FUndo.removeFirst();
    }
    FLastMergeKey = AMergeKey;
    // A merged edit drops the redo steps as well, because they were taken from a state that no
    // longer follows from the current one.
    FRedo.clear();
    emit Changed();
}

void TReportDesignerDocument::EditObject(const TPath &APath, const std::function<void(TReportObject &)> &AChange,
                                         const QString &AMergeKey)
{
    // The path is resolved inside the edit; if it leads nowhere, nothing changes and Edit records
    // no step.
    Edit(
        [&](TReportTemplate &ATemplate) {
            if (TReportObject *object = MutableObject(ATemplate, APath))
                AChange(*object);
        },
        AMergeKey);
}

// Common end of Undo and Redo, called once FTemplate has been replaced. All state is settled
// before the first signal, so listeners to Changed already see a valid page and selection.
void TReportDesignerDocument::AfterRestore(const QString &ASelectedName)
{
    // Otherwise the next edit with the same key would merge into the step now on top of the stack
    // and get no snapshot of its own.
    FLastMergeKey.clear();
    // The restored template may have fewer pages: with page index 1 and one page left it becomes
    // 0, and it stays 0 when there are none.
    if (FiPage >= PageCount())
        FiPage = qMax(0, PageCount() - 1);
    // Undo may have removed or moved the selected object; it stays selected when it is still there.
    const TPath selection = ASelectedName.isEmpty() ? TPath() : FindOnPage(ASelectedName);
    const bool selectionChanged = selection != FSelection;
    FSelection = selection;
    emit Changed();
    if (selectionChanged)
        emit SelectionChanged();
}

void TReportDesignerDocument::Undo()
{
    if (FUndo.isEmpty())
        return;
    // The name has to be read before the swap, while the selection path still fits the tree it was
    // made for.
    const QString selected = Selected() ? Selected()->Name() : QString();
    FRedo.append(FTemplate);
    FTemplate = FUndo.takeLast();
    AfterRestore(selected);
}

void TReportDesignerDocument::Redo()
{
    if (FRedo.isEmpty())
        return;
    const QString selected = Selected() ? Selected()->Name() : QString();
    // Needs no check against UndoLimit: redo entries come only from Undo, so both stacks together
    // never hold more steps than Edit allowed.
    FUndo.append(FTemplate);
    FTemplate = FRedo.takeLast();
    AfterRestore(selected);
}

void TReportDesignerDocument::MarkSaved()
{
    // The undo stack stays, so undo can go back past a save, and Modified then reports a
    // difference again.
    FSaved = FTemplate;
    // The next edit starts a step of its own, so undo can return exactly to the saved state.
    FLastMergeKey.clear();
    emit Changed();
}

// A selected band takes the new view itself, and a view inside a band passes it to that band. A
// view lying directly on the page, the page itself or no selection leads to the page.
TReportDesignerDocument::TPath TReportDesignerDocument::InsertionParent() const
{
    if (const TReportObject *selected = Selected()) {
        if (selected->IsBand())
            return FSelection;
        if (FSelection.size() > 2)
            return ParentPath(FSelection);
    }
    return PagePath();
}

void TReportDesignerDocument::AddView(TNewView AKind, const QString &AMergeKey)
{
    const TPath parentPath = InsertionParent();
    const TReportObject *parent = Object(parentPath);
    if (!parent)
        return;
    const TViewDefaults defaults = DefaultsOf(AKind);
    TReportObject view(defaults.ClassName);
    view.SetAttribute(cName, UniqueName(defaults.Prefix));
    // Placed diagonally off any view already sitting there, so a new object never hides another one.
    const double step = ReportMmToPixels(5);
    double position = step;
    for (bool taken = true; taken;) {
        // The scan starts over after each shift, as the new place may be taken by a sibling
        // already passed. With views at 5 mm and 10 mm on the diagonal, the new one lands at 15
        // mm.
        taken = false;
        for (const TReportObject &sibling : parent->Children())
            if (sibling.IsView() && qAbs(sibling.Left() - position) < 0.5 && qAbs(sibling.Top() - position) < 0.5) {
                taken = true;
                position += step;
                break;
            }
    }
    view.SetGeometry(position, position, ReportMmToPixels(defaults.WidthMm), ReportMmToPixels(defaults.HeightMm));
    for (const TReportObject::TAttribute &attribute : defaults.Attributes)
        view.SetAttribute(attribute.first, attribute.second);
    // Appending leaves the other indices alone, so the old child count is the new view's index.
    const int index = static_cast<int>(parent->Children().size());
    EditObject(parentPath, [&](TReportObject &AParent) { AParent.Children().append(view); }, AMergeKey);
    Select(parentPath + TPath{index});
}

void TReportDesignerDocument::AddMasterBand(const QString &ADataset)
{
    const TPath pagePath = PagePath();
    const TReportObject *page = Object(pagePath);
    if (!page)
        return;
    // Takes the lowest bottom edge of the page's bands, not the last band in the list: with bands
    // ending at 175 and 75 the new one starts at 175.
    double top = 0;
    for (const TPath &band : Bands())
        top = qMax(top, Object(band)->Top() + Object(band)->Height());
    TReportObject band(QStringLiteral("TfrxMasterData"));
    band.SetAttribute(cName, UniqueName(QStringLiteral("MasterData")));
    band.SetGeometry(0, top, ReportMmToPixels(page->PaperWidth() - page->LeftMargin() - page->RightMargin()),
                     ReportMmToPixels(20));
    if (!ADataset.isEmpty()) {
        band.SetAttribute(QStringLiteral("DataSet"), ADataset);
        band.SetAttribute(QStringLiteral("DataSetName"), ADataset);
    }
    // A row count of 1 makes the band without a data set print once; with a data set the count is
    // 0 and the data decides.
    band.SetAttribute(QStringLiteral("RowCount"), ADataset.isEmpty() ? QStringLiteral("1") : QStringLiteral("0"));
    // Band and data set entry go into one edit, so one undo removes both. The band is appended
    // first, because pagePath no longer fits once a list is inserted ahead of the page.
    Edit([&](TReportTemplate &ATemplate) {
        MutableObject(ATemplate, pagePath)->Children().append(band);
        if (ADataset.isEmpty())
            return;
        for (const TReportTemplate::TDataset &known : ATemplate.Datasets())
            if (known.DataSetName.compare(ADataset, Qt::CaseInsensitive) == 0)
                return;
        TReportObject item(QStringLiteral("item"));
        item.SetAttribute(QStringLiteral("DataSet"), ADataset);
        item.SetAttribute(QStringLiteral("DataSetName"), ADataset);
        DatasetsElement(ATemplate.Root()).Children().append(item);
    });
    // Found by name, as a new data set list before the page moves the page's index.
    Select(FindOnPage(band.Name()));
}

void TReportDesignerDocument::DeleteSelected()
{
    // The page itself is not deleted here.
    if (FSelection.size() < 2 || !Selected())
        return;
    const TPath path = FSelection;
    // Removing a band takes the views in it along, as they are its children.
    EditObject(ParentPath(path), [&path](TReportObject &AParent) { AParent.Children().removeAt(path.last()); });
    // The old path would now address the next sibling, if there is one.
    Select({});
}

// Searches the whole report, not just the page shown, and fills gaps: with Memo1 and memo3 present
// the result is Memo2.
QString TReportDesignerDocument::UniqueName(const QString &APrefix) const
{
    QSet<QString> names;
    CollectNames(FTemplate.Root(), names);
    for (int number = 1;; ++number) {
        const QString name = APrefix + QString::number(number);
        if (!names.contains(name.toLower()))
            return name;
    }
}

// An object's own current name counts as used too, so a caller renaming an object has to allow for
// that.
bool TReportDesignerDocument::NameInUse(const QString &AName) const
{
    QSet<QString> names;
    CollectNames(FTemplate.Root(), names);
    return names.contains(AName.toLower());
}

// Compares with letter case, unlike NameInUse. The page itself is not among the candidates.
TReportDesignerDocument::TPath TReportDesignerDocument::FindOnPage(const QString &AName) const
{
    for (const TPath &path : Bands() + Views())
        if (Object(path)->Name() == AName)
            return path;
    return {};
}
