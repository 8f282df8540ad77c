#pragma once

#include "reports/TReportTemplate.h"

#include <QHash>
#include <QList>
#include <QPageLayout>
#include <QRectF>
#include <QSet>
#include <QString>

#include <functional>
#include <memory>

class IReportContext;
class IReportDataset;

// A data set's row that is current while a band is drawn.
struct TReportRowRef {
    QString Dataset;
    int Row = -1;
};

// One row a data band printed; aggregates walk these.
struct TReportPrintedRow {
    const TReportObject *Band = nullptr;
    QList<TReportRowRef> Rows; // the band's own row last, the rows of its master bands before it
    bool Visible = true;
};

// A band or a view placed on an output page.
struct TReportPlacement {
    const TReportObject *Object = nullptr; // a band or a view placed directly on the page
    double Left = 0;                       // pixels added to the object's own Left (columns, subreports)
    double Top = 0;                        // pixels below the top margin
    QList<TReportRowRef> Rows;             // rows selected while drawing, outer bands first
    const TReportObject *DataBand = nullptr; // the data band an aggregate without a band name counts
    int Line = 0;                          // Line: the row's number in its band's current run
    int LineAll = 0;                       // Line#: the row's number in the whole report
    int ScopeBegin = 0;                    // printed rows [ScopeBegin, ScopeEnd) an aggregate here sees
    int ScopeEnd = 0;
};

struct TReportOutPage {
    const TReportObject *Page = nullptr;
    QList<TReportPlacement> Items;
    int Number = 1;    // Page: restarts on a template page with ResetPageNumbers
    int Total = 1;     // TotalPages: pages of that numbering run
    int NumberAll = 1; // Page#
    int TotalAll = 1;  // TotalPages#
};

// Lays the bands of a template out on output pages, as the template designer's engine prints them:
// report title and summary, page header and footer, column header and footer, overlays, data bands with
// their headers, footers and group bands, master-detail nesting, child bands, subreports, and columns of
// pages and data bands. Bands keep their designed height (they do not stretch with their content), and
// scripts are not run.
//
// A data band that names a data set which is not bound prints like one over an empty data set: neither
// the band nor its header, footer, group bands or detail bands. A data band without a data set name prints
// RowCount times.
class TReportLayout {
public:
    using TDatasetLookup = std::function<IReportDataset *(const QString &AName)>;
    // How many data fields AContext has read so far; tells whether a filter's compared value depends on the row.
    using TFieldReads = std::function<int()>;

    // AContext evaluates filters and group conditions with the rows the layout selects. Without AFieldReads
    // every row of a filtered band is tested.
    TReportLayout(const TReportTemplate &ATemplate, const IReportContext &AContext, TDatasetLookup ADatasets,
                  TFieldReads AFieldReads = TFieldReads());

    // The printed pages. Throws EBadgoraError naming the band whose filter or condition fails.
    QList<TReportOutPage> Run();
    // Every report page once as the designer shows it: bands once each at their design position, no data.
    QList<TReportOutPage> DesignView();
    // Rows printed by data bands, in printing order, as the placements' scopes count them.
    const QList<TReportPrintedRow> &PrintedRows() const { return FPrinted; }

    // False for what a page or band holds but no printout shows: data sets, queries, dialog controls,
    // subreport frames, hidden views.
    static bool Printable(const TReportObject &AView);
    // What the designer shows: the printable views and the hidden ones, never data sets, queries or dialog controls.
    static bool DesignShown(const TReportObject &AView);
    // The paper of a template page: size and orientation, without margins (the template places its own).
    static QPageLayout PaperLayout(const TReportObject &APage);
    // A view of an output page at its place, in pixels from the paper's top left corner.
    struct TPlacedView {
        const TReportObject *View = nullptr;
        const TReportObject *Band = nullptr; // the band the view lies on; nullptr for a view on the page itself
        QRectF Rect;
    };
    // The views a placement draws: a band's views relative to the band, or the placed view itself.
    static QList<TPlacedView> PlacedViews(const TReportOutPage &APage, const TReportPlacement &AItem);
    // A table object's cells are drawn as memos in the grid of its columns and rows.
    static bool IsTable(const TReportObject &AView);
    struct TTableCell {
        const TReportObject *Cell = nullptr;
        double Left = 0; // relative to the table
        double Top = 0;
        double Width = 0;
        double Height = 0;
    };
    static QList<TTableCell> TableCells(const TReportObject &ATable);
    // A band anywhere in the template by name (letter case ignored); nullptr when there is none.
    static const TReportObject *FindBand(const TReportTemplate &ATemplate, const QString &AName);

private:
    struct TNode;
    struct TPageState;
    struct TFlow {
        int Page = 0;
        int Column = 0;
        double Y = 0;
        double Left = 0; // a subreport's offset
    };

    void RunPage(const TReportObject &APage);
    void BuildTree(const TReportObject &APage, QList<TNode *> &ARoots);
    void RunNode(TNode &ANode, const QList<TReportRowRef> &AOuterRows);
    void RunSubreports(const TReportObject &ABand, double ABandTop);
    void RunSubreportPage(const TReportObject &APage);
    // Places a band and its child bands at the flow, moving to a new column or page when it does not fit.
    void Place(const TReportObject &ABand, const TReportPlacement &AContext, int ADepth = 0);
    // Stacks a band and its child bands at the flow without checking the room (page and column headers).
    void Stack(const TReportObject &ABand, const TReportPlacement &AContext);
    const TReportObject *ChildOf(const TReportObject &ABand) const;
    // The next column, else the next page; ANewPage skips the remaining columns.
    void NewSlot(bool ANewPage);
    int NewPage(bool AFirst);
    void BeginBody();
    void StartColumn(int AColumn);
    bool Fits(double AHeight) const;
    bool AtSlotTop() const;
    double ColumnLeft(int APage, int AColumn) const;
    int ColumnCount(int APage) const;
    void FinishPages();
    // The rows the band prints; ASelected: the data set's row left current, -1 when none.
    void ExpandRows(TNode &ANode, QList<int> &ARows, IReportDataset *&ADataset, int &ASelected);
    // The rows of AMaster's data set its filter can pass, as the data set names them; false when all rows must
    // be tested.
    bool CandidateRows(const TReportObject &AMaster, IReportDataset &ADataset, QList<int> &ARows) const;
    QString GroupValue(const TReportObject &AGroup) const;
    int OpenScope() const;

    const TReportTemplate &FTemplate;
    const IReportContext &FContext;
    TDatasetLookup FDatasets;
    TFieldReads FFieldReads;

    QList<std::shared_ptr<TNode>> FNodes;
    QList<TReportOutPage> FPages;
    QList<std::shared_ptr<TPageState>> FStates; // per output page
    QList<TReportPrintedRow> FPrinted;
    QHash<const TReportObject *, int> FLineAll;
    QHash<QString, const TReportObject *> FPagesByName; // lower-case page name
    QSet<QString> FSubreportPages;                      // lower-case names of pages printed by subreports
    QSet<const TReportObject *> FActiveSubreports;      // guards against a page printing itself

    // The template page now being laid out and its page-level bands.
    const TReportObject *FPage = nullptr;
    QList<const TReportObject *> FFixed;
    QList<const TReportObject *> FPageHeaders;
    QList<const TReportObject *> FPageFooters;
    QList<const TReportObject *> FColumnHeaders;
    QList<const TReportObject *> FColumnFooters;
    QList<const TReportObject *> FOverlays;
    const TReportObject *FTitle = nullptr;
    int FFirstPage = 0; // index of the template page's first output page
    TFlow FFlow;
    QList<int> FScopes;                          // starts of the open data runs and groups
    QList<const TReportObject *> FReprintHeaders; // headers repeated on every new page of their run
    QList<TReportRowRef> FReprintRows;
    int FNumberRun = 0;
};
