#pragma once

#include "reports/IReportContext.h"
#include "reports/IReportDataset.h"
#include "reports/TReportLayout.h"
#include "reports/TReportTemplate.h"
#include "reports/UReportPdf.h"

#include <QHash>
#include <QImage>
#include <QPageLayout>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <memory>

class QPagedPaintDevice;
class QPainter;

// Lays out a loaded template with its variables and bound data sets and paints the pages with QPainter,
// into images or a PDF file; no widgets are involved. Template geometry is in pixels at 96 dpi.
class TReportRenderer {
public:
    // Template, variables and data sets must outlive the renderer.
    TReportRenderer(const TReportTemplate &ATemplate, const IReportContext &AVariables);
    ~TReportRenderer();
    TReportRenderer(const TReportRenderer &) = delete;
    TReportRenderer &operator=(const TReportRenderer &) = delete;

    // Binds a data set to the name master bands and <Name."Field"> expressions use (letter case ignored).
    void AddDataset(const QString &AName, IReportDataset *ADataset);

    // Pages after layout; lays out on first use. Throws EBadgoraError when a filter cannot be evaluated.
    int PageCount();
    // White page of the template's paper size at ADpi. Throws EBadgoraError on expression errors and on
    // barcodes that cannot hold their data.
    QImage RenderPageImage(int APageIndex, double ADpi = 96);
    // ExportReportPdf (UReportPdf.h) for this renderer.
    bool ExportPdf(const QString &APath, QString &AError, const TReportPdfInfo &AInfo = TReportPdfInfo());
    // Paper size and orientation of an output page, without margins (the template places its own).
    QPageLayout PageLayout(int APageIndex);
    // Paints an output page onto any device (a printer, a preview widget) whose painter maps one unit to
    // one device pixel at ADeviceDpi; the page's top left corner lies at the painter's origin.
    // Throws EBadgoraError on expression errors and on barcodes that cannot hold their data.
    void PaintPage(QPainter &APainter, int APageIndex, double ADeviceDpi);
    // Paints every output page onto a paged device (a PDF file) as PaintPage does, through a painter begun on
    // it with the first page's layout; each further page starts on its own paper. DrawnTexts then holds the
    // texts of all pages. Throws EBadgoraError like PaintPage, and when the device begins no new page.
    void PaintAllPages(QPainter &APainter, QPagedPaintDevice &ADevice, double ADeviceDpi);

    // Texts of memos and barcodes drawn by the last render call, in drawing order; lets tests be exact.
    const QStringList &DrawnTexts() const { return FDrawnTexts; }

    using TPlacement = TReportPlacement;
    using TOutPage = TReportOutPage;

    // Design view: every report page once as the designer shows it, bands once each at their design place,
    // texts and bar codes as written, nothing evaluated and no data needed. Set before the first render call.
    void SetDesignView(bool AValue);
    // Objects the design view could not draw (drawn as hatched boxes instead), each once, "Name: reason".
    const QStringList &DesignErrors() const { return FDesignErrors; }

private:
    class TRowContext;

    void Layout();
    // Paints an output page at ADeviceDpi: in the design view as the designer shows it, else evaluated.
    void DrawPage(QPainter &APainter, const TOutPage &APage, double ADeviceDpi);
    void DrawView(QPainter &APainter, const TReportObject &AView, const QRectF &ARect);
    // A memo's expanded text, a barcode's data or a picture's file path from the current row; throws
    // EBadgoraError naming the view when an expression fails.
    QString ViewText(const TReportObject &AView);
    IReportDataset *Dataset(const QString &AName) const;
    void SelectRows(const QList<TReportRowRef> &ARows) const;
    // Draws a table object's cells as memos in its grid.
    void DrawTable(QPainter &APainter, const TReportObject &ATable, double ALeft, double ATop);
    // What the design view shows of a view: its text or bar code data as written, no linked picture.
    static QString DesignText(const TReportObject &AView);
    void DrawDesignView(QPainter &APainter, const TReportObject &AView, const QRectF &ARect, const QString &AText);
    bool SystemVariable(const QString &AName, QVariant &AValue) const;
    bool Aggregate(const QString &AFunction, const QString &AExpression, const QString &ABand, int AFlags,
                   QVariant &AValue, QString &AError) const;

    const TReportTemplate &FTemplate;
    const IReportContext &FVariables;
    QHash<QString, IReportDataset *> FDatasets; // by lower-case name
    std::unique_ptr<TRowContext> FContext;
    bool FbLaidOut = false;
    QList<TOutPage> FPages;
    QList<TReportPrintedRow> FPrinted;
    // The page and placement being drawn; system variables and aggregates read them.
    const TOutPage *FCurrentPage = nullptr;
    const TPlacement *FCurrentItem = nullptr;
    bool FbDesignView = false;
    QStringList FDesignErrors;
    QStringList FDrawnTexts;
    QSet<QString> FReportedUnknown;
};
