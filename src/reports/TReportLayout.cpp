/*
 * Turns a report template into output pages: it walks the data rows and records where each band
 * lands, with the rows and row range it belongs to, but draws nothing. Run handles the template
 * pages one by one. For each, BuildTree nests the data bands, RunNode walks their rows and Place
 * puts bands at the cursor FFlow, calling NewSlot for the next column or page. FPages and FStates
 * grow together and share an index, and row ranges are indexes into FPrinted, which only grows
 * during a run. FinishPages must come last, because page totals, last pages and footer row ranges
 * are not known earlier.
 */
#include "reports/TReportLayout.h"

#include "foundation/EBadgoraError.h"
#include "reports/IReportContext.h"
#include "reports/IReportDataset.h"
#include "reports/TReportExpression.h"
#include "reports/UReportUnits.h"
#include "reports/UReportValues.h"

#include <QPageSize>
#include <QRegularExpression>

#include <algorithm>
#include <memory>

namespace {

// Tolerance in pixels for comparing positions. Heights are summed as doubles and converted from
// millimetres, so a band that fills the page exactly could otherwise miss by a rounding error and
// move to a new page.
constexpr double cEpsilon = 0.01;
// Child bands naming each other in a circle stop here instead of filling pages forever.
constexpr int cMaxChildChain = 64;

const QString cTitle = QStringLiteral("TfrxReportTitle");
const QString cSummary = QStringLiteral("TfrxReportSummary");
const QString cPageHeader = QStringLiteral("TfrxPageHeader");
const QString cPageFooter = QStringLiteral("TfrxPageFooter");
const QString cColumnHeader = QStringLiteral("TfrxColumnHeader");
const QString cColumnFooter = QStringLiteral("TfrxColumnFooter");
const QString cOverlay = QStringLiteral("TfrxOverlay");
const QString cHeader = QStringLiteral("TfrxHeader");
const QString cFooter = QStringLiteral("TfrxFooter");
const QString cGroupHeader = QStringLiteral("TfrxGroupHeader");
const QString cGroupFooter = QStringLiteral("TfrxGroupFooter");
const QString cSubreport = QStringLiteral("TfrxSubreport");
const QString cTable = QStringLiteral("TfrxTableObject");

// Older designers spelled class names in other letter cases.
bool IsClass(const TReportObject &AObject, const QString &AClassName)
{
    return AObject.ClassName().compare(AClassName, Qt::CaseInsensitive) == 0;
}

// The page's band of that class; the last one when a page holds several.
const TReportObject *BandOfClass(const TReportObject &APage, const QString &AClassName)
{
    const TReportObject *found = nullptr;
    for (const TReportObject *object : APage.Objects()) {
        if (IsClass(*object, AClassName))
            found = object;
    }
    return found;
}

// Nesting level of a data band: master 1, detail 2, sub-detail 3 and the engine's deeper data bands.
int DataLevel(const TReportObject &ABand)
{
    // The position in this list is the level minus one, so the order matters: BuildTree nests by
    // comparing these numbers. Zero means the band is not a data band.
    static const QStringList levels = {QStringLiteral("TfrxMasterData"), QStringLiteral("TfrxDetailData"),
                                       QStringLiteral("TfrxSubdetailData"), QStringLiteral("TfrxDataBand4"),
                                       QStringLiteral("TfrxDataBand5"), QStringLiteral("TfrxDataBand6")};
    for (qsizetype i = 0; i < levels.size(); ++i)
        if (IsClass(ABand, levels.at(i)))
            return static_cast<int>(i) + 1;
    return 0;
}

bool IsBandClass(const TReportObject &AObject)
{
    // Data bands are also recognised by their level, so one counts as a band even where IsBand
    // does not say so.
    return AObject.IsBand() || DataLevel(AObject) > 0;
}

bool Visible(const TReportObject &AObject)
{
    return AObject.Flag(QStringLiteral("Visible"), true);
}

QList<const TReportObject *> ByTop(QList<const TReportObject *> AObjects)
{
    // The sort is stable, so bands with the same Top keep their file order. The list came by
    // value, which leaves the caller's own order alone.
    std::stable_sort(AObjects.begin(), AObjects.end(),
                     [](const TReportObject *A, const TReportObject *B) { return A->Top() < B->Top(); });
    return AObjects;
}

const TReportObject *FindBandIn(const TReportObject &AParent, const QString &AName)
{
    // Searches depth first and takes the first match in file order. It descends into pages but not
    // into bands, so a band nested in another band is not found.
    for (const TReportObject &child : AParent.Children()) {
        if (IsBandClass(child) && child.Name().compare(AName, Qt::CaseInsensitive) == 0)
            return &child;
        if (child.Kind() == TReportObject::TKind::Page)
            if (const TReportObject *band = FindBandIn(child, AName))
                return band;
    }
    return nullptr;
}

bool Later(int APage, int AColumn, double AY, int AOtherPage, int AOtherColumn, double AOtherY)
{
    // Compares page first, then column, then height: page 2, column 0, Y 10 is later than page 1,
    // column 1, Y 900. Equal positions are not later.
    if (APage != AOtherPage)
        return APage > AOtherPage;
    if (AColumn != AOtherColumn)
        return AColumn > AOtherColumn;
    return AY > AOtherY;
}

} // namespace

// A data band with the bands that surround it and the data bands nested below it. It describes the
// template, not a row, so a detail node runs again for each row of its master. The pointers to
// nodes do not own them; FNodes does, until the next Run.
struct TReportLayout::TNode {
    const TReportObject *Band = nullptr;
    int Level = 1;
    const TReportObject *Header = nullptr;
    const TReportObject *Footer = nullptr;
    QList<const TReportObject *> GroupHeaders; // outermost first
    QList<const TReportObject *> GroupFooters; // beside their headers; nullptr where a group has none
    QList<TNode *> Details;
};

// Working data of one output page, at the same index as the page in FPages. Positions are pixels
// below the top margin. Filled while the bands flow and read again by FinishPages.
struct TReportLayout::TPageState {
    const TReportObject *Template = nullptr;
    bool First = false;         // the first output page of its template page
    bool Last = false;          // the last one
    double BodyTop = 0;         // below page header and title: where columns begin
    double BodyBottom = 0;      // above column and page footers
    // BodyTop plus the height of the column headers. AtSlotTop compares with it to tell whether
    // the slot is still empty.
    double SlotTop = 0;         // where the current column's bands begin
    int UsedColumns = 1;
    // Indexes into FPrinted, both -1 until a row lands on this page, and set together after that.
    int FirstPrinted = -1;      // printed rows on this page, for page footer aggregates
    int LastPrinted = -1;
    // The first data band that put a row on this page; the page's footers are tied to it.
    const TReportObject *DataBand = nullptr;
    // Pages with the same value are numbered together and share one total.
    int Run = 0;                // page numbering run
};

TReportLayout::TReportLayout(const TReportTemplate &ATemplate, const IReportContext &AContext, TDatasetLookup ADatasets,
                             TFieldReads AFieldReads)
    : FTemplate(ATemplate), FContext(AContext), FDatasets(std::move(ADatasets)), FFieldReads(std::move(AFieldReads))
{
}

bool TReportLayout::Printable(const TReportObject &AView)
{
    // Decides what can appear on paper. Hidden views are out, and a subreport is out because its
    // page's content is placed instead of the object itself.
    if (!AView.IsView() || !Visible(AView))
        return false;
    if (IsClass(AView, cSubreport))
        return false;
    const QString name = AView.ClassName();
    // Data access and dialog components: the engine keeps them in the file but never prints them.
    static const QStringList nonVisualEndings = {
        QStringLiteral("Query"),    QStringLiteral("Table"),     QStringLiteral("Database"),
        QStringLiteral("DataSet"),  QStringLiteral("Dataset"),   QStringLiteral("Connection"),
        QStringLiteral("StoredProc"), QStringLiteral("Control"), QStringLiteral("Components"),
        QStringLiteral("Command")};
    // Only the end of the name counts: TfrxTableObject ends with Object and prints, while a class
    // whose name ends with Table is taken for data access.
    for (const QString &ending : nonVisualEndings)
        if (name.endsWith(ending, Qt::CaseInsensitive))
            return false;
    return true;
}

bool TReportLayout::DesignShown(const TReportObject &AView)
{
    // Accepts hidden views too, which Printable alone would reject, so that the design view can
    // show them.
    return AView.IsView() && (Printable(AView) || !Visible(AView));
}

QPageLayout TReportLayout::PaperLayout(const TReportObject &APage)
{
    // The paper width and height of a page already follow its orientation.
    const QSizeF size(APage.PaperWidth(), APage.PaperHeight());
    // The page size is handed over upright and turned by the orientation: 297 x 210 mm becomes 210
    // x 297 with Landscape. Passing the wide size together with Landscape would turn it twice.
    const bool landscape = size.width() > size.height();
    const QSizeF portrait(qMin(size.width(), size.height()), qMax(size.width(), size.height()));
    // The margins are zero because PlacedViews already adds the template's margins to each
    // position.
    return QPageLayout(QPageSize(portrait, QPageSize::Millimeter, QString(), QPageSize::ExactMatch),
                       landscape ? QPageLayout::Landscape : QPageLayout::Portrait, QMarginsF(0, 0, 0, 0),
                       QPageLayout::Millimeter);
}

QList<TReportLayout::TPlacedView> TReportLayout::PlacedViews(const TReportOutPage &APage, const TReportPlacement &AItem)
{
    // Converts a placement, which counts from the margins, into rectangles that count from the
    // paper's edge, all in pixels. The placement must have an object.
    const TReportObject &object = *AItem.Object;
    const double left = ReportMmToPixels(APage.Page->LeftMargin()) + AItem.Left;
    const double top = ReportMmToPixels(APage.Page->TopMargin()) + AItem.Top;
    QList<TPlacedView> views;
    // A view placed on the page stands at the placement; a band's views stand where they lie on the band.
    if (object.IsView()) {
        // The object's Left is added but its Top is not, because the placement's Top already
        // contains it. A view designed at Top 20 has a placement at 20 and would end up at 40
        // otherwise.
        views.append(TPlacedView{&object, nullptr, QRectF(left + object.Left(), top, object.Width(), object.Height())});
        return views;
    }
    // The band's own Left counts, but its designed Top does not: the flow has chosen the height,
    // and that is in the placement.
    for (const TReportObject *view : object.Objects())
        views.append(
            TPlacedView{view, &object,
                        QRectF(left + object.Left() + view->Left(), top + view->Top(), view->Width(), view->Height())});
    return views;
}

bool TReportLayout::IsTable(const TReportObject &AView)
{
    return IsClass(AView, cTable);
}

QList<TReportLayout::TTableCell> TReportLayout::TableCells(const TReportObject &ATable)
{
    // Columns are collected before any row is looked at, because a cell needs their left edges and
    // widths. All positions are relative to the table's top left corner.
    QList<double> lefts;
    QList<double> widths;
    double x = 0;
    for (const TReportObject &child : ATable.Children())
        if (IsClass(child, QStringLiteral("TfrxTableColumn"))) {
            lefts.append(x);
            widths.append(child.Width());
            x += child.Width();
        }
    QList<TTableCell> cells;
    double y = 0;
    for (const TReportObject &row : ATable.Children()) {
        if (row.ClassName().compare(QStringLiteral("TfrxTableRow"), Qt::CaseInsensitive) != 0)
            continue;
        // Counts the cells of the row, covered ones included, so that it stays equal to the index
        // of the table column.
        int column = 0;
        for (const TReportObject &cell : row.Children()) {
            if (cell.ClassName().compare(QStringLiteral("TfrxTableCell"), Qt::CaseInsensitive) != 0)
                continue;
            // Cells beyond the last column have no width to take and are dropped.
            if (column >= lefts.size())
                break;
            // A cell spanning columns takes their widths; the cells it covers stay in the file, empty.
            const int span = qBound(1, static_cast<int>(cell.Integer(QStringLiteral("ColSpan"), 1)),
                                    static_cast<int>(lefts.size()) - column);
            // With columns of 50, 80 and 30, a cell in the second column with ColSpan 5 is cut to
            // a span of 2 and becomes 110 wide, starting at 50.
            double width = 0;
            for (int i = 0; i < span; ++i)
                width += widths.at(column + i);
            cells.append(TTableCell{&cell, lefts.at(column), y, width, row.Height()});
            // Moves on by one and not by the span, because the covered cells follow as elements of
            // their own and are counted in turn.
            column += 1;
        }
        y += row.Height();
    }
    return cells;
}

QList<TReportOutPage> TReportLayout::Run()
{
    // Drops the results of an earlier run. The node lists and row indexes below all refer to these
    // containers, so they have to be emptied together.
    FPages.clear();
    FStates.clear();
    FPrinted.clear();
    FLineAll.clear();
    FPagesByName.clear();
    FSubreportPages.clear();
    FNodes.clear();
    const QList<const TReportObject *> pages = FTemplate.Pages();
    for (const TReportObject *page : pages) {
        // Page names are stored in lower case, and each lookup lowers its key too, so a subreport
        // finds its page in any spelling.
        FPagesByName.insert(page->Name().toLower(), page);
        // Looks for subreports at every depth below the page. It is a std::function because the
        // lambda has to call itself.
        std::function<void(const TReportObject &)> collect = [&](const TReportObject &AObject) {
            for (const TReportObject &child : AObject.Children()) {
                if (IsClass(child, cSubreport))
                    FSubreportPages.insert(child.Attribute(QStringLiteral("Page")).toLower());
                collect(child);
            }
        };
        // All subreport links must be known before the first page runs: a page that fills a
        // subreport may stand in the file ahead of the page that uses it.
        collect(*page);
    }
    for (const TReportObject *page : pages) {
        // A page that only fills a subreport prints there, not on its own.
        if (FSubreportPages.contains(page->Name().toLower()))
            continue;
        RunPage(*page);
    }
    FinishPages();
    return FPages;
}

QList<TReportOutPage> TReportLayout::DesignView()
{
    // Shows each template page once as it was designed, without reading data. Pages that fill
    // subreports appear here too, unlike in Run.
    QList<TReportOutPage> result;
    const QList<const TReportObject *> pages = FTemplate.Pages();
    for (const TReportObject *page : pages) {
        TReportOutPage out;
        out.Page = page;
        for (const TReportObject *object : page->Objects()) {
            // Only views are filtered; bands are taken whether visible or not, so hidden ones can
            // be seen.
            if (object->IsView() && !DesignShown(*object))
                continue;
            TReportPlacement item;
            item.Object = object;
            item.Top = object->Top();
            out.Items.append(item);
        }
        result.append(out);
    }
    // The total is known only once all pages are in, so numbering is a second pass. No separate
    // numbering runs exist here, so both pairs of numbers are equal.
    for (int i = 0; i < result.size(); ++i) {
        result[i].Number = result[i].NumberAll = i + 1;
        result[i].Total = result[i].TotalAll = static_cast<int>(result.size());
    }
    return result;
}

void TReportLayout::BuildTree(const TReportObject &APage, QList<TNode *> &ARoots)
{
    // Headers and group headers belong to the data band below them, footers to the nearest one above that has
    // none yet, group footers to the innermost open group; the file's element order does not matter, Top does.
    QList<const TReportObject *> bands;
    // Titles, page bands and overlays are collected here as well but match none of the branches
    // below; the callers deal with them.
    for (const TReportObject *object : APage.Objects())
        if (IsBandClass(*object))
            bands.append(object);
    const QList<const TReportObject *> sorted = ByTop(bands);
    const TReportObject *header = nullptr;
    QList<const TReportObject *> groups;
    // The data bands still open, outermost first. Their levels rise strictly from bottom to top.
    QList<TNode *> stack;
    for (const TReportObject *band : sorted) {
        const int level = DataLevel(*band);
        // Bands marked Vertical take no part in the tree, whatever their class.
        if (band->Flag(QStringLiteral("Vertical"), false))
            continue;
        if (level > 0) {
            auto node = std::make_shared<TNode>();
            FNodes.append(node);
            node->Band = band;
            node->Level = level;
            node->Header = header;
            node->GroupHeaders = groups;
            // One slot for each group header, so that the same index finds a group's header and
            // its footer.
            node->GroupFooters = QList<const TReportObject *>(groups.size(), nullptr);
            // The header and groups collected so far are used up now. Left in place, they would
            // also attach to the next data band.
            header = nullptr;
            groups.clear();
            // Closes bands of the same or a deeper level. With levels 1, 2, 3, 2 the second detail
            // closes the sub-detail and the first detail, then hangs below the master.
            while (!stack.isEmpty() && stack.last()->Level >= level)
                stack.removeLast();
            if (stack.isEmpty())
                ARoots.append(node.get());
            else
                stack.last()->Details.append(node.get());
            stack.append(node.get());
        } else if (IsClass(*band, cHeader)) {
            // Of several headers ahead of one data band, the lowest on the page wins.
            header = band;
        } else if (IsClass(*band, cGroupHeader)) {
            groups.append(band);
        } else if (IsClass(*band, cFooter)) {
            // Goes from the innermost open band outwards. After a master and its detail, the first
            // footer goes to the detail and the second to the master.
            for (qsizetype i = stack.size() - 1; i >= 0; --i)
                if (!stack.at(i)->Footer) {
                    stack.at(i)->Footer = band;
                    break;
                }
        } else if (IsClass(*band, cGroupFooter)) {
            // Searches the innermost data band first and its groups from inside to outside, so
            // footers pair with headers like closing brackets. A footer that finds no free group
            // is left out.
            bool placed = false;
            for (qsizetype i = stack.size() - 1; i >= 0 && !placed; --i)
                for (qsizetype g = stack.at(i)->GroupHeaders.size() - 1; g >= 0 && !placed; --g)
                    if (!stack.at(i)->GroupFooters.at(g)) {
                        stack.at(i)->GroupFooters[g] = band;
                        placed = true;
                    }
        }
    }
}

void TReportLayout::RunPage(const TReportObject &APage)
{
    // Must be set before NewPage, which takes paper size and margins from it. It stays on this
    // page while subreports run, so their overflow gets this page's headers and footers.
    FPage = &APage;
    FFixed.clear();
    FPageHeaders.clear();
    FPageFooters.clear();
    FColumnHeaders.clear();
    FColumnFooters.clear();
    FOverlays.clear();
    FTitle = nullptr;
    const TReportObject *summary = nullptr;
    for (const TReportObject *object : APage.Objects()) {
        if (IsClass(*object, cTitle))
            FTitle = object;
        else if (IsClass(*object, cSummary))
            summary = object;
        else if (IsClass(*object, cPageHeader))
            FPageHeaders.append(object);
        else if (IsClass(*object, cPageFooter))
            FPageFooters.append(object);
        else if (IsClass(*object, cColumnHeader))
            FColumnHeaders.append(object);
        else if (IsClass(*object, cColumnFooter))
            FColumnFooters.append(object);
        else if (IsClass(*object, cOverlay))
            FOverlays.append(object);
        else if (object->IsView() && Printable(*object))
            FFixed.append(object);
    }
    // The order in the file says nothing about position, so bands that stack are sorted by their
    // designed Top.
    FPageHeaders = ByTop(FPageHeaders);
    FPageFooters = ByTop(FPageFooters);
    FColumnHeaders = ByTop(FColumnHeaders);
    FColumnFooters = ByTop(FColumnFooters);
    // Starts a new numbering run on the first output page and wherever the template page asks for
    // it; otherwise the page continues the numbers of the one before.
    if (FPages.isEmpty() || APage.Flag(QStringLiteral("ResetPageNumbers"), false))
        ++FNumberRun;

    FFirstPage = static_cast<int>(FPages.size());
    // The first page comes without its headers, because the title may have to stand above them.
    // Later pages get theirs inside NewPage.
    FFlow = TFlow{NewPage(true), 0, 0, 0};
    const bool titleBeforeHeader = APage.Flag(QStringLiteral("TitleBeforeHeader"), true);
    const auto placeHeaders = [this] {
        for (const TReportObject *header : FPageHeaders)
            if (header->Flag(QStringLiteral("PrintOnFirstPage"), true))
                Place(*header, TReportPlacement());
    };
    if (FTitle && titleBeforeHeader)
        Place(*FTitle, TReportPlacement());
    placeHeaders();
    if (FTitle && !titleBeforeHeader)
        Place(*FTitle, TReportPlacement());
    // Called after title and headers, since the current height now becomes the top of all columns
    // on this page.
    BeginBody();

    QList<TNode *> roots;
    BuildTree(APage, roots);
    for (TNode *root : roots)
        RunNode(*root, {});
    if (summary) {
        // Binds the summary to the first top-level data band. Place ends its range at the last row
        // printed so far, so it has to follow all the nodes.
        TReportPlacement context;
        context.DataBand = roots.isEmpty() ? nullptr : roots.first()->Band;
        Place(*summary, context);
    }
    // Only now is it known which output page is the last of this template page. FinishPages needs
    // that for footers with PrintOnLastPage switched off.
    for (int i = FFirstPage; i < FStates.size(); ++i)
        FStates.at(i)->Last = i == FStates.size() - 1;
}

int TReportLayout::NewPage(bool AFirst)
{
    const int index = static_cast<int>(FPages.size());
    auto state = std::make_shared<TPageState>();
    state->Template = FPage;
    state->First = AFirst;
    state->Run = FNumberRun;
    // Room for the footers is held back before any band is placed, because FinishPages adds them
    // only at the end. Column footers stand side by side, so their height counts once, not once
    // per column.
    double footers = 0;
    for (const TReportObject *footer : FPageFooters)
        if (!AFirst || footer->Flag(QStringLiteral("PrintOnFirstPage"), true))
            footers += footer->Height();
    for (const TReportObject *footer : FColumnFooters)
        footers += footer->Height();
    // On 297 mm paper with margins of 10 mm above and below, the body ends 277 mm below the top
    // margin, less the footers.
    state->BodyBottom =
        ReportMmToPixels(FPage->PaperHeight() - FPage->TopMargin() - FPage->BottomMargin()) - footers;
    TReportOutPage out;
    out.Page = FPage;
    // Overlays without PrintOnTop enter the list before everything else. Those with it are
    // appended by FinishPages after all other items.
    for (const TReportObject *overlay : FOverlays)
        if (Visible(*overlay) && !overlay->Flag(QStringLiteral("PrintOnTop"), false)) {
            TReportPlacement item;
            item.Object = overlay;
            item.Top = overlay->Top();
            out.Items.append(item);
        }
    // Views lying directly on the page repeat on every output page at their design place.
    for (const TReportObject *view : FFixed) {
        TReportPlacement item;
        item.Object = view;
        item.Top = view->Top();
        out.Items.append(item);
    }
    // Page and state must be in their lists before the headers below are stacked, because Stack
    // writes to the page through its index.
    FPages.append(out);
    FStates.append(state);
    if (!AFirst) {
        // Page headers span the page even when a subreport's rows asked for the new page.
        const double left = FFlow.Left;
        // The saved Left returns after the headers, so that a subreport's remaining rows go on
        // below its own left edge.
        FFlow = TFlow{index, 0, 0, 0};
        // Uses Stack rather than Place: Place may ask for a new slot, and that could lead straight
        // back here.
        for (const TReportObject *header : FPageHeaders)
            Stack(*header, TReportPlacement());
        BeginBody();
        FFlow.Left = left;
    }
    return index;
}

void TReportLayout::BeginBody()
{
    TPageState &state = *FStates.at(FFlow.Page);
    // Every later column of this page starts at this height again, below the page headers and, on
    // a first page, the title.
    state.BodyTop = FFlow.Y;
    StartColumn(0);
}

void TReportLayout::StartColumn(int AColumn)
{
    // Opens a column on the current page. The page must already have its BodyTop from BeginBody.
    TPageState &state = *FStates.at(FFlow.Page);
    FFlow.Column = AColumn;
    FFlow.Y = state.BodyTop;
    // FinishPages draws column footers only under columns counted here. Opening column 1 makes the
    // count 2.
    state.UsedColumns = qMax(state.UsedColumns, AColumn + 1);
    const double left = FFlow.Left;
    // Column headers line up with the column itself, not with a subreport that happens to be
    // running.
    FFlow.Left = 0;
    for (const TReportObject *header : FColumnHeaders)
        Stack(*header, TReportPlacement());
    FFlow.Left = left;
    // Taken after the column headers, so a column that holds nothing else still counts as empty.
    state.SlotTop = FFlow.Y;
}

void TReportLayout::Stack(const TReportObject &ABand, const TReportPlacement &AContext)
{
    // Places a band and its chain of children without checking for room and without running
    // subreports. Meant for headers at the top of a page or column, where a break would be wrong.
    const TReportObject *band = &ABand;
    for (int depth = 0; band && depth < cMaxChildChain; ++depth) {
        // A hidden band takes no room, but its chain goes on with the child.
        if (Visible(*band)) {
            TReportPlacement item = AContext;
            item.Object = band;
            item.Left = FFlow.Left + ColumnLeft(FFlow.Page, FFlow.Column);
            item.Top = FFlow.Y;
            item.ScopeBegin = OpenScope();
            item.ScopeEnd = static_cast<int>(FPrinted.size());
            FPages[FFlow.Page].Items.append(item);
            FFlow.Y += band->Height();
        }
        band = ChildOf(*band);
    }
}

const TReportObject *TReportLayout::ChildOf(const TReportObject &ABand) const
{
    // The child is looked up by name in the whole template, not just on the band's own page. Null
    // when none is named or no such band exists.
    const QString name = ABand.Attribute(QStringLiteral("Child")).trimmed();
    return name.isEmpty() ? nullptr : FindBandIn(FTemplate.Root(), name);
}

int TReportLayout::ColumnCount(int APage) const
{
    const TReportObject &page = *FStates.at(APage)->Template;
    // At least one, so that ColumnLeft can divide by it even when the template holds zero.
    return qMax(1, static_cast<int>(page.Integer(QStringLiteral("Columns"), 1)));
}

double TReportLayout::ColumnLeft(int APage, int AColumn) const
{
    // Distance from the left margin in pixels. The first column starts at the margin, whatever the
    // list of positions says.
    if (AColumn <= 0)
        return 0;
    const TReportObject &page = *FStates.at(APage)->Template;
    // ColumnPositions lists each column's left edge in millimetres; without it the columns stand side by side.
    const QStringList positions =
        page.Attribute(QStringLiteral("ColumnPositions.Text")).split(QRegularExpression(QStringLiteral("[\\r\\n]+")),
                                                                     Qt::SkipEmptyParts);
    double position = 0;
    if (AColumn < positions.size() && ReportParseNumber(positions.at(AColumn).trimmed(), position))
        return ReportMmToPixels(position);
    // Without a ColumnWidth the printable width is shared equally: 210 mm paper with margins of 10
    // mm and two columns gives 95 mm each.
    double width = page.Number(QStringLiteral("ColumnWidth"));
    if (width <= 0)
        width = (page.PaperWidth() - page.LeftMargin() - page.RightMargin()) / ColumnCount(APage);
    return ReportMmToPixels(width) * AColumn;
}

bool TReportLayout::Fits(double AHeight) const
{
    // A band may end exactly at the body's edge. With BodyBottom 1000 and the cursor at 900, a
    // height of 100 fits and 101 does not.
    return FFlow.Y + AHeight <= FStates.at(FFlow.Page)->BodyBottom + cEpsilon;
}

bool TReportLayout::AtSlotTop() const
{
    // True while the slot holds nothing but column headers. Place relies on it to avoid leaving
    // empty columns and pages behind.
    return FFlow.Y <= FStates.at(FFlow.Page)->SlotTop + cEpsilon;
}

void TReportLayout::NewSlot(bool ANewPage)
{
    // The next column is taken only when the caller does not insist on a new page.
    if (!ANewPage && FFlow.Column + 1 < ColumnCount(FFlow.Page)) {
        StartColumn(FFlow.Column + 1);
    } else if (FFlow.Page + 1 < FPages.size() && FStates.at(FFlow.Page + 1)->Template == FPage) {
        // A subreport beside another one continues on the page the other one already began.
        const int next = FFlow.Page + 1;
        // The other subreport has already printed the headers there, so only the cursor moves, to
        // the top of the first column. FFlow.Left keeps its value.
        FFlow.Page = next;
        FFlow.Column = 0;
        FFlow.Y = FStates.at(next)->SlotTop;
    } else {
        // NewPage moves the cursor itself and prints the page and column headers.
        NewPage(false);
    }
    // Headers that ask for it repeat at the top of every page their data continues on.
    for (const TReportObject *header : FReprintHeaders) {
        // Outer headers come first, as they were added first. One list of rows serves them all: it
        // was set by the innermost run that has such a header, and it starts with the rows of the
        // runs around it.
        TReportPlacement context;
        context.Rows = FReprintRows;
        Stack(*header, context);
    }
}

void TReportLayout::Place(const TReportObject &ABand, const TReportPlacement &AContext, int ADepth)
{
    // The depth grows by one for each child and stops a chain that runs in a circle.
    if (ADepth > cMaxChildChain)
        return;
    const TReportObject *child = ChildOf(ABand);
    // A hidden band takes no room and runs no subreports. Its child is dropped with it unless the
    // band asks for the child to print anyway.
    if (!Visible(ABand)) {
        if (child && ABand.Flag(QStringLiteral("PrintChildIfInvisible"), false))
            Place(*child, AContext, ADepth + 1);
        return;
    }
    const double height = ABand.Height();
    // At the top of the first column StartNewPage has nothing to do, which avoids an empty page
    // ahead of the band. A band taller than the slot is likewise placed at the top and runs over,
    // since no other slot would hold it either.
    if (ABand.Flag(QStringLiteral("StartNewPage"), false) && !(AtSlotTop() && FFlow.Column == 0))
        NewSlot(true);
    else if (!Fits(height) && !AtSlotTop())
        NewSlot(false);
    TReportPlacement item = AContext;
    item.Object = &ABand;
    // Read only after a possible NewSlot, which may have changed page, column and height.
    item.Left = FFlow.Left + ColumnLeft(FFlow.Page, FFlow.Column);
    item.Top = FFlow.Y;
    // Bands of a data run bring the scope of their run or group; the others count what is open now.
    item.ScopeBegin = AContext.DataBand ? AContext.ScopeBegin : OpenScope();
    // The end is exclusive. RunNode adds a row to FPrinted before placing its band, so the row's
    // own values are in the range.
    item.ScopeEnd = static_cast<int>(FPrinted.size());
    FPages[FFlow.Page].Items.append(item);
    // Subreports are positioned from the band's upper edge, so that is kept before the cursor
    // moves.
    const double top = FFlow.Y;
    // The cursor moves below the band before its subreports run. RunSubreports takes this as the
    // least height to go on from.
    FFlow.Y += height;
    RunSubreports(ABand, top);
    // The child comes after the subreports and therefore stands below the longest of them.
    if (child)
        Place(*child, AContext, ADepth + 1);
}

void TReportLayout::RunSubreports(const TReportObject &ABand, double ABandTop)
{
    QList<const TReportObject *> subreports;
    for (const TReportObject &child : ABand.Children())
        if (IsClass(child, cSubreport) && Visible(child))
            subreports.append(&child);
    if (subreports.isEmpty())
        return;
    // Below the band: each subreport starts from this page and column again, and so they print
    // beside each other.
    const TFlow start = FFlow;
    TFlow end = start;
    for (const TReportObject *subreport : subreports) {
        const TReportObject *page = FPagesByName.value(subreport->Attribute(QStringLiteral("Page")).toLower());
        // Skips a subreport whose page does not exist or is already being filled further out; a
        // page containing itself would not come to an end.
        if (!page || FActiveSubreports.contains(page))
            continue;
        FActiveSubreports.insert(page);
        // Left edges add up through nested subreports: that of the surrounding flow, the band's
        // and the subreport's own.
        FFlow = TFlow{start.Page, start.Column, ABandTop + subreport->Top(), start.Left + ABand.Left() + subreport->Left()};
        RunSubreportPage(*page);
        // The page is blocked only while it runs, so two subreports may use the same page one
        // after the other.
        FActiveSubreports.remove(page);
        // Keeps the furthest end. For a band from 100 to 120 whose subreports end at 180 and 150,
        // the flow goes on at 180; with short subreports it stays at 120.
        if (Later(FFlow.Page, FFlow.Column, FFlow.Y, end.Page, end.Column, end.Y))
            end = FFlow;
    }
    // The outer flow continues at the furthest point but with its own left edge.
    FFlow = TFlow{end.Page, end.Column, end.Y, start.Left};
}

void TReportLayout::RunSubreportPage(const TReportObject &APage)
{
    // Views lying on the subreport's page stand at its origin; its page bands have no page of their own.
    for (const TReportObject *object : APage.Objects()) {
        if (!object->IsView() || !Printable(*object))
            continue;
        TReportPlacement item;
        item.Object = object;
        item.Left = FFlow.Left + ColumnLeft(FFlow.Page, FFlow.Column);
        // These views do not move the cursor, so the bands below start at the same height. The
        // object's Left is left to PlacedViews, which adds it.
        item.Top = FFlow.Y + object->Top();
        FPages[FFlow.Page].Items.append(item);
    }
    const TReportObject *title = BandOfClass(APage, cTitle);
    const TReportObject *summary = BandOfClass(APage, cSummary);
    if (title)
        Place(*title, TReportPlacement());
    QList<TNode *> roots;
    BuildTree(APage, roots);
    // Passed no outer rows: the placements name only rows of the subreport's own bands, not those
    // of the band it lies on.
    for (TNode *root : roots)
        RunNode(*root, {});
    if (summary)
        Place(*summary, TReportPlacement());
}

int TReportLayout::OpenScope() const
{
    // Where the innermost open run or group begins in FPrinted. With none open, the count starts
    // at the first row of the report.
    return FScopes.isEmpty() ? 0 : FScopes.last();
}

// Collects the rows the band prints. ASelected returns the row tested last, even if the filter
// rejected it, or -1 if none was tested; RunNode uses it to skip a needless selection.
void TReportLayout::ExpandRows(TNode &ANode, QList<int> &ARows, IReportDataset *&ADataset, int &ASelected)
{
    ASelected = -1;
    const TReportObject &band = *ANode.Band;
    const QString datasetName = band.DataSetName();
    ADataset = datasetName.isEmpty() ? nullptr : FDatasets(datasetName);
    // A data set that is named but not found gives no rows, so the band drops out together with
    // its header and footer.
    if (!datasetName.isEmpty() && !ADataset)
        return;
    // Without a data set the band prints as often as its own row count says.
    const int rows = ADataset ? ADataset->RowCount() : band.RowCount();
    const QString filterText = band.Filter().trimmed();
    QList<int> candidates;
    // The candidates only shorten the walk. The filter still decides on each of them, so a
    // candidate list that is too long does no harm.
    const bool someRows = rows > 0 && ADataset && !filterText.isEmpty() && CandidateRows(band, *ADataset, candidates);
    const int tests = someRows ? static_cast<int>(candidates.size()) : rows;
    std::unique_ptr<TReportExpression> filter;
    for (int test = 0; test < tests; ++test) {
        const int row = someRows ? candidates.at(test) : test;
        // The filter reads the current row, so the row must be selected before it is evaluated.
        if (ADataset)
            ADataset->SetCurrentRow(row);
        ASelected = row;
        if (!filterText.isEmpty()) {
            try {
                // Parsed at the first tested row and reused for the others. Doing it inside the
                // try gives a syntax error the band's name as well.
                if (!filter)
                    filter = std::make_unique<TReportExpression>(filterText);
                const QVariant value = filter->Evaluate(FContext);
                double number = 0;
                // A filter passes with True or with a number other than zero. A value that is not
                // a number rejects the row.
                const bool pass = value.typeId() == QMetaType::Bool ? value.toBool()
                                                                    : (ReportToNumber(value, number) && number != 0);
                if (!pass)
                    continue;
            } catch (const EBadgoraError &error) {
                throw EBadgoraError(band.Name() + QStringLiteral(": ") + error.Message());
            }
        }
        // Rows are added in the order tested, which is ascending for the candidates too.
        ARows.append(row);
    }
}

bool TReportLayout::CandidateRows(const TReportObject &AMaster, IReportDataset &ADataset, QList<int> &ARows) const
{
    // False means that all rows must be tested; true with an empty list means that none match.
    // Without the read counter the check below is impossible, so the walk is used.
    if (!FFieldReads)
        return false;
    // A filter that cannot be read is left to the walk, which reports it with the band's name.
    std::unique_ptr<TReportExpression> filter;
    try {
        filter = std::make_unique<TReportExpression>(AMaster.Filter().trimmed());
    } catch (const EBadgoraError &) {
        return false;
    }
    QString datasetName;
    QString field;
    QVariant value;
    // The compared value must be the same on every row, so it may read no data field, not even through a
    // template variable; then only text compares as text with a text field.
    const int readsBefore = FFieldReads();
    // FieldEquality evaluates the other operand, so a counter that has moved shows that a field
    // was read. In <Personen."cExtUserID"> = <ID> a text ID can be looked up directly, while a
    // number is left to the walk. The field must also belong to this band's own data set.
    if (!filter->FieldEquality(FContext, datasetName, field, value) || FFieldReads() != readsBefore ||
        FDatasets(datasetName) != &ADataset || !ReportIsText(value))
        return false;
    if (!ADataset.RowsWithText(field, value.toString(), ARows))
        return false;
    const int rows = ADataset.RowCount();
    // Brings the list into the form the walk would give: with 10 rows, 7, 3, 3, -1 becomes 3, 7. A
    // doubled row would print twice, and a wrong order would split groups.
    ARows.removeIf([rows](int ARow) { return ARow < 0 || ARow >= rows; });
    std::sort(ARows.begin(), ARows.end());
    ARows.erase(std::unique(ARows.begin(), ARows.end()), ARows.end());
    return true;
}

QString TReportLayout::GroupValue(const TReportObject &AGroup) const
{
    // Evaluates the group's condition on the current row, which the caller has to select first.
    // Values are compared as text, so a group breaks when its text changes.
    QString condition = AGroup.Attribute(QStringLiteral("Condition")).trimmed();
    if (condition.startsWith(QLatin1Char('[')) && condition.endsWith(QLatin1Char(']')))
        condition = condition.mid(1, condition.size() - 2).trimmed();
    // Without a condition the value is the same for every row, so such a group does not break by
    // itself.
    if (condition.isEmpty())
        return QString();
    try {
        return ReportValueToText(TReportExpression::Evaluate(condition, FContext));
    } catch (const EBadgoraError &error) {
        throw EBadgoraError(AGroup.Name() + QStringLiteral(": ") + error.Message());
    }
}

void TReportLayout::RunNode(TNode &ANode, const QList<TReportRowRef> &AOuterRows)
{
    const TReportObject &band = *ANode.Band;
    IReportDataset *dataset = nullptr;
    QList<int> rows;
    int current = -1;
    ExpandRows(ANode, rows, dataset, current);
    // Without rows nothing prints, neither header nor footer nor groups.
    if (rows.isEmpty())
        return;
    const QString datasetName = band.DataSetName();
    const auto rowRefs = [&](int ARow) {
        // The rows of the masters come first and the band's own last. A band without a data set
        // adds none.
        QList<TReportRowRef> refs = AOuterRows;
        if (dataset)
            refs.append(TReportRowRef{datasetName, ARow});
        return refs;
    };
    // The filter walk leaves its last row current; a row is selected again only when something else may have
    // moved the data set, so a card's one person is looked at once.
    const auto select = [&](int ARow) {
        if (dataset && ARow != current)
            dataset->SetCurrentRow(ARow);
        current = ARow;
    };
    const auto context = [&](const QList<TReportRowRef> &ARows, int AScopeBegin) {
        // Common part of the placements of this run. Setting DataBand makes Place keep the given
        // ScopeBegin instead of using the open scope.
        TReportPlacement item;
        item.Rows = ARows;
        item.DataBand = &band;
        item.ScopeBegin = AScopeBegin;
        return item;
    };

    // Rows of this run will stand in FPrinted from this index on. The scope stays open until after
    // the footer, so each exit of a group below has to remove exactly what it added.
    const int runBegin = static_cast<int>(FPrinted.size());
    FScopes.append(runBegin);
    const qsizetype reprintBefore = FReprintHeaders.size();
    const QList<TReportRowRef> reprintRowsBefore = FReprintRows;
    if (ANode.Header) {
        // A subreport in the header evaluates against the current row, so the first row is
        // selected before the header is placed.
        select(rows.first());
        Place(*ANode.Header, context(rowRefs(rows.first()), runBegin));
        if (ANode.Header->Flag(QStringLiteral("ReprintOnNewPage"), false)) {
            // Registered only after the header was placed; otherwise a page break caused by the
            // header itself would print it twice.
            FReprintHeaders.append(ANode.Header);
            FReprintRows = rowRefs(rows.first());
        }
    }

    const qsizetype groups = ANode.GroupHeaders.size();
    QStringList values(groups);
    QList<int> groupBegins(groups, runBegin);
    QList<TReportRowRef> previous;
    const int columns = qMax(1, static_cast<int>(band.Integer(QStringLiteral("Columns"), 1)));
    // Rows go across the band's columns only where nothing hangs below a row.
    const bool across = columns > 1 && ANode.Details.isEmpty() && ChildOf(band) == nullptr &&
                        ANode.GroupHeaders.isEmpty();
    // Distance between two columns of the band. A width of 600 in 3 columns with a gap of 10 gives
    // 210 when no ColumnWidth is set.
    const double columnStep = (band.Number(QStringLiteral("ColumnWidth")) > 0 ? band.Number(QStringLiteral("ColumnWidth"))
                                                                               : band.Width() / columns) +
                              band.Number(QStringLiteral("ColumnGap"));
    int line = 0;
    for (int i = 0; i < rows.size(); ++i) {
        const int row = rows.at(i);
        select(row);
        const QList<TReportRowRef> refs = rowRefs(row);
        QStringList currentValues(groups);
        for (qsizetype g = 0; g < groups; ++g)
            currentValues[g] = GroupValue(*ANode.GroupHeaders.at(g));
        // Index of the outermost group to reopen; the number of groups means none. On the first
        // row it is 0, so all of them open.
        qsizetype changed = i == 0 ? 0 : groups;
        for (qsizetype g = 0; i > 0 && g < groups; ++g)
            if (currentValues.at(g) != values.at(g)) {
                // A change further out also ends the groups inside it. With two groups, A/1 to A/2
                // gives 1 and reopens only the inner one; A/2 to B/2 gives 0 and reopens both.
                changed = g;
                break;
            }
        if (i > 0 && changed < groups) {
            // Groups close from the inside out. Their footers get the previous row, because the
            // row that caused the break belongs to the next group.
            for (qsizetype g = groups - 1; g >= changed; --g) {
                if (const TReportObject *footer = ANode.GroupFooters.at(g))
                    Place(*footer, context(previous, groupBegins.at(g)));
                // Removed even when the group has no footer, to match the entry added when it was
                // opened.
                FScopes.removeLast();
            }
            // A subreport in a footer may have moved the data set. Forgetting the row forces a
            // fresh selection.
            current = -1;
            select(row);
        }
        for (qsizetype g = changed; g < groups; ++g) {
            // Taken before the row is added to FPrinted, so the new group's range starts with this
            // row.
            groupBegins[g] = static_cast<int>(FPrinted.size());
            FScopes.append(groupBegins.at(g));
            Place(*ANode.GroupHeaders.at(g), context(refs, groupBegins.at(g)));
        }
        values = currentValues;

        ++line;
        // Counts this band's rows over the whole report, whereas line starts again with each run,
        // for example for each master row.
        const int lineAll = ++FLineAll[&band];
        // Rows of a hidden band are recorded too, together with their visibility. This must
        // precede the placement so that the row falls within its own range.
        FPrinted.append(TReportPrintedRow{&band, refs, Visible(band)});
        // The open scope is the innermost group, or the whole run if the band has no groups.
        TReportPlacement item = context(refs, OpenScope());
        item.Line = line;
        item.LineAll = lineAll;
        const int column = across ? (line - 1) % columns : 0;
        if (column > 0 && Visible(band)) {
            item.Object = &band;
            item.Left = FFlow.Left + ColumnLeft(FFlow.Page, FFlow.Column) + column * columnStep;
            // The first band of this row has already moved the cursor down, so its neighbours go
            // back up by one band height and do not move it again.
            item.Top = FFlow.Y - band.Height();
            item.ScopeEnd = static_cast<int>(FPrinted.size());
            FPages[FFlow.Page].Items.append(item);
        } else {
            Place(band, item);
            current = -1; // a subreport in the band may have moved the data set
        }
        // Looked up after placing, because Place may have moved to another page. The row counts
        // for the page on which the cursor now stands.
        TPageState &state = *FStates.at(FFlow.Page);
        if (state.FirstPrinted < 0)
            state.FirstPrinted = static_cast<int>(FPrinted.size()) - 1;
        state.LastPrinted = static_cast<int>(FPrinted.size()) - 1;
        if (!state.DataBand)
            state.DataBand = &band;

        for (TNode *detail : ANode.Details) {
            // Details receive this row as their outer row. They may move the data set, so the row
            // is selected again afterwards for the next detail.
            RunNode(*detail, refs);
            current = -1;
            select(row);
        }
        previous = refs;
    }
    // Closes the groups still open after the last row, again from the inside out.
    for (qsizetype g = groups - 1; g >= 0; --g) {
        if (const TReportObject *footer = ANode.GroupFooters.at(g))
            Place(*footer, context(previous, groupBegins.at(g)));
        FScopes.removeLast();
    }
    // Done before the footer, so that a page started only for the footer does not repeat this
    // run's header. Headers of outer runs stay registered.
    FReprintHeaders.resize(reprintBefore);
    FReprintRows = reprintRowsBefore;
    if (ANode.Footer)
        Place(*ANode.Footer, context(previous, runBegin));
    FScopes.removeLast();
}

void TReportLayout::FinishPages()
{
    // Total needs the size of a numbering run before its first page is numbered, so the sizes are
    // counted in a pass of their own.
    QHash<int, int> runSizes;
    for (const auto &state : FStates)
        ++runSizes[state->Run];
    QHash<int, int> runNumbers;
    for (int i = 0; i < FPages.size(); ++i) {
        TReportOutPage &page = FPages[i];
        const TPageState &state = *FStates.at(i);
        page.NumberAll = i + 1;
        page.TotalAll = static_cast<int>(FPages.size());
        // With runs of 3 and 2 pages, the fifth page has Number 2 of 2 and NumberAll 5 of 5.
        page.Number = ++runNumbers[state.Run];
        page.Total = runSizes.value(state.Run);

        const TReportObject &templatePage = *state.Template;
        QList<const TReportObject *> pageFooters;
        QList<const TReportObject *> columnFooters;
        QList<const TReportObject *> overlays;
        // Footers are read from the page's own template again, because the member lists hold only
        // the bands of the template page that ran last.
        for (const TReportObject *object : templatePage.Objects()) {
            if (IsClass(*object, cPageFooter) && Visible(*object))
                pageFooters.append(object);
            else if (IsClass(*object, cColumnFooter) && Visible(*object))
                columnFooters.append(object);
            else if (IsClass(*object, cOverlay) && Visible(*object) &&
                     object->Flag(QStringLiteral("PrintOnTop"), false))
                overlays.append(object);
        }
        // The range covers the rows printed on this page, with an exclusive end. A page without
        // rows gets an empty range.
        const int scopeBegin = state.FirstPrinted < 0 ? 0 : state.FirstPrinted;
        const int scopeEnd = state.FirstPrinted < 0 ? 0 : state.LastPrinted + 1;
        // Column footers close every column used, just above the page footers.
        for (int column = 0; column < state.UsedColumns; ++column) {
            // NewPage held back the room that starts here, so the footers do not cover any band
            // that fitted the body.
            double top = state.BodyBottom;
            for (const TReportObject *footer : ByTop(columnFooters)) {
                TReportPlacement item;
                item.Object = footer;
                item.Left = ColumnLeft(i, column);
                item.Top = top;
                item.DataBand = state.DataBand;
                item.ScopeBegin = scopeBegin;
                item.ScopeEnd = scopeEnd;
                page.Items.append(item);
                top += footer->Height();
            }
        }
        // Starts at the bottom margin and moves up by each printed footer, then the second loop
        // goes down again. With a height of 1000 and footers of 30 and 20 they stand at 950 and
        // 980.
        double top = ReportMmToPixels(templatePage.PaperHeight() - templatePage.TopMargin() - templatePage.BottomMargin());
        QList<const TReportObject *> printed;
        for (const TReportObject *footer : ByTop(pageFooters)) {
            if (state.First && !footer->Flag(QStringLiteral("PrintOnFirstPage"), true))
                continue;
            // NewPage could not know that this would be the last page, so the room reserved for
            // such a footer stays empty here.
            if (state.Last && !footer->Flag(QStringLiteral("PrintOnLastPage"), true))
                continue;
            printed.append(footer);
            top -= footer->Height();
        }
        for (const TReportObject *footer : printed) {
            TReportPlacement item;
            item.Object = footer;
            item.Top = top;
            item.DataBand = state.DataBand;
            item.ScopeBegin = scopeBegin;
            item.ScopeEnd = scopeEnd;
            page.Items.append(item);
            top += footer->Height();
        }
        // Appended after everything else on the page, at their designed height.
        for (const TReportObject *overlay : overlays) {
            TReportPlacement item;
            item.Object = overlay;
            item.Top = overlay->Top();
            page.Items.append(item);
        }
    }
}

const TReportObject *TReportLayout::FindBand(const TReportTemplate &ATemplate, const QString &AName)
{
    // Starts at the template's root, so bands on every page are found, by name in any letter case.
    // Null when there is none.
    return FindBandIn(ATemplate.Root(), AName);
}
