/*
 * Turns a template and its data sets into drawn pages. Layout() caches the pages and, for
 * printing, the list of printed rows; AddDataset() and SetDesignView() discard that result, and
 * the methods that need pages call Layout() themselves. Drawing then goes from DrawPage() to views
 * and table cells, with the data sets first moved to the rows recorded for the placed item, so
 * that expressions read the right values through TRowContext. FCurrentPage and FCurrentItem link
 * the two sides: system variables and aggregates have a value just while DrawPage() runs. Design
 * view shares this path but shows unexpanded texts.
 */
#include "reports/TReportRenderer.h"

#include "foundation/EBadgoraError.h"
#include "reports/TReportExpression.h"
#include "reports/TReportLayout.h"
#include "reports/UReportPainting.h"
#include "reports/TReportViewPainter.h"
#include "reports/UReportBarcode.h"
#include "reports/UReportFonts.h"
#include "reports/UReportMemo.h"
#include "reports/UReportValues.h"

#include <QPageLayout>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QScopeGuard>
#include <QtDebug>

namespace {

// Template lengths are in 1/96 inch; DrawPage() scales them to the device, by 3.125 at 300 dpi.
constexpr double cTemplateDpi = 96.0;

} // namespace

// Variables from the caller, fields from the current row of the bound data sets.
class TReportRenderer::TRowContext : public IReportContext {
public:
    explicit TRowContext(const TReportRenderer &AOwner) : FOwner(AOwner) {}

    bool Variable(const QString &AName, QVariant &AValue) const override
    {
        if (FOwner.FVariables.Variable(AName, AValue))
            return true;
        // Variables the caller does not set keep the value the template gives them; a variable that refers
        // to itself counts as unknown instead of recursing forever.
        const QString key = AName.toLower();
        // Catches loops over several variables too: with a = "b" and b = "a", asking for a
        // evaluates b, which asks for a again and gets false.
        if (FEvaluating.contains(key))
            return false;
        QString text;
        const TReportExpression *parsed = nullptr;
        if (!TemplateVariable(AName, text, parsed))
            return false;
        // A variable without a value is known and yields an empty text; an empty expression is not
        // handed to the parser.
        if (text.trimmed().isEmpty()) {
            AValue = QString();
            return true;
        }
        FEvaluating.insert(key);
        try {
            AValue = parsed ? parsed->Evaluate(*this) : TReportExpression::Evaluate(text, *this);
        } catch (...) {
            // Left in the set after an error, the name would count as unknown in later
            // evaluations.
            FEvaluating.remove(key);
            throw;
        }
        FEvaluating.remove(key);
        return true;
    }

    bool Field(const QString &ADataset, const QString &AField, QVariant &AValue) const override
    {
        ++FiFieldReads;
        if (IReportDataset *dataset = FOwner.Dataset(ADataset)) {
            QVariant value = dataset->Field(AField);
            // An invalid value means the data set has no answer, and the caller's context is asked
            // next. A null value of a valid type passes and is returned as null.
            if (value.isValid()) {
                AValue = value;
                return true;
            }
        }
        return FOwner.FVariables.Field(ADataset, AField, AValue);
    }

    bool SystemVariable(const QString &AName, QVariant &AValue) const override
    {
        return FOwner.SystemVariable(AName, AValue);
    }

    bool Aggregate(const QString &AFunction, const QString &AExpression, const QString &ABand, int AFlags,
                   QVariant &AValue, QString &AError) const override
    {
        return FOwner.Aggregate(AFunction, AExpression, ABand, AFlags, AValue, AError);
    }

    // How often a field was asked for; tells whether an expression depends on the current row.
    int FieldReads() const { return FiFieldReads; }

    // While held, the template's variables are read and parsed once instead of for every row of a layout
    // pass; the template cannot change during a pass, but may between the calls of the renderer's owner.
    void HoldTemplateVariables(bool AHold)
    {
        FbHold = AHold;
        // Starting and ending a hold both drop the cache, so a template edited between two layout
        // passes is read afresh.
        FbHeldRead = false;
        FHeld.clear();
    }

private:
    struct THeldVariable {
        QString Text;
        std::shared_ptr<const TReportExpression> Parsed;
    };

    // The value text of the template's first variable of that name, and its parsed form while held.
    bool TemplateVariable(const QString &AName, QString &AText, const TReportExpression *&AParsed) const
    {
        AParsed = nullptr;
        if (!FbHold) {
            for (const TReportTemplate::TVariable &variable : FOwner.FTemplate.Variables()) {
                if (variable.Name.compare(AName, Qt::CaseInsensitive) == 0) {
                    AText = variable.Value;
                    return true;
                }
            }
            return false;
        }
        if (!FbHeldRead) {
            for (const TReportTemplate::TVariable &variable : FOwner.FTemplate.Variables()) {
                const QString key = variable.Name.toCaseFolded();
                if (!FHeld.contains(key))
                    FHeld.insert(key, THeldVariable{variable.Value, nullptr});
            }
            FbHeldRead = true;
        }
        const auto it = FHeld.find(AName.toCaseFolded());
        if (it == FHeld.end())
            return false;
        AText = it->Text;
        // A value that does not parse is parsed (and fails) again on every use, as without holding.
        if (!it->Parsed && !AText.trimmed().isEmpty())
            it->Parsed = std::make_shared<const TReportExpression>(AText);
        // FHeld keeps ownership. The pointer stays good through nested evaluations, because the
        // table is filled completely before the first lookup and gains no entries afterwards;
        // HoldTemplateVariables() would free it, so it must not be called during an evaluation.
        AParsed = it->Parsed.get();
        return true;
    }

    const TReportRenderer &FOwner;
    // Lower-case names of the template variables under evaluation; mutable, like the counter and
    // the cache, because the context's lookup methods are const.
    mutable QSet<QString> FEvaluating;
    mutable int FiFieldReads = 0;
    bool FbHold = false;
    mutable bool FbHeldRead = false;
    mutable QHash<QString, THeldVariable> FHeld; // by case-folded name
};

TReportRenderer::TReportRenderer(const TReportTemplate &ATemplate, const IReportContext &AVariables)
    : FTemplate(ATemplate), FVariables(AVariables), FContext(std::make_unique<TRowContext>(*this))
{
}

// Defined here because destroying FContext needs the complete TRowContext, which is defined above.
TReportRenderer::~TReportRenderer() = default;

void TReportRenderer::AddDataset(const QString &AName, IReportDataset *ADataset)
{
    FDatasets.insert(AName.toLower(), ADataset);
    FbLaidOut = false;
}

IReportDataset *TReportRenderer::Dataset(const QString &AName) const
{
    return FDatasets.value(AName.toLower(), nullptr);
}

void TReportRenderer::SelectRows(const QList<TReportRowRef> &ARows) const
{
    // An unknown data set or a negative row is skipped, which leaves that data set on the row it
    // had.
    for (const TReportRowRef &row : ARows)
        if (IReportDataset *dataset = Dataset(row.Dataset); dataset && row.Row >= 0)
            dataset->SetCurrentRow(row.Row);
}

void TReportRenderer::SetDesignView(bool AValue)
{
    FbDesignView = AValue;
    FbLaidOut = false;
}

int TReportRenderer::PageCount()
{
    Layout();
    return static_cast<int>(FPages.size());
}

void TReportRenderer::Layout()
{
    if (FbLaidOut)
        return;
    FPages.clear();
    FPrinted.clear();
    FContext->HoldTemplateVariables(true);
    // Runs on an exception as well, so a failed pass does not leave stale variables held.
    const auto release = qScopeGuard([this] { FContext->HoldTemplateVariables(false); });
    TReportLayout layout(
        FTemplate, *FContext, [this](const QString &AName) { return Dataset(AName); },
        [this] { return FContext->FieldReads(); });
    if (FbDesignView) {
        FPages = layout.DesignView();
    } else {
        FPages = layout.Run();
        FPrinted = layout.PrintedRows();
    }
    // Set last: when the layout throws, the flag stays false and the next call starts over.
    FbLaidOut = true;
}

QImage TReportRenderer::RenderPageImage(int APageIndex, double ADpi)
{
    Layout();
    FDrawnTexts.clear();
    if (APageIndex < 0 || APageIndex >= FPages.size())
        return QImage();
    const TOutPage &page = FPages.at(APageIndex);
    // The paper width and height of a page already follow its orientation.
    const QSizeF mm(page.Page->PaperWidth(), page.Page->PaperHeight());
    // Millimetres to pixels: A4 at 96 dpi gives 210 / 25.4 * 96 = 793.7, so 794, by 1123. The
    // lower bound of 1 keeps a tiny or zero paper size from making a null image, which QPainter
    // cannot draw on.
    const QSize size(qMax(1, qRound(mm.width() / 25.4 * ADpi)), qMax(1, qRound(mm.height() / 25.4 * ADpi)));
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.setDotsPerMeterX(qRound(ADpi / 0.0254));
    image.setDotsPerMeterY(qRound(ADpi / 0.0254));
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    PaintPage(painter, APageIndex, ADpi);
    return image;
}

bool TReportRenderer::ExportPdf(const QString &APath, QString &AError, const TReportPdfInfo &AInfo)
{
    return ExportReportPdf(*this, APath, AError, AInfo);
}

QPageLayout TReportRenderer::PageLayout(int APageIndex)
{
    Layout();
    if (APageIndex < 0 || APageIndex >= FPages.size())
        return QPageLayout();
    return TReportLayout::PaperLayout(*FPages.at(APageIndex).Page);
}

void TReportRenderer::PaintPage(QPainter &APainter, int APageIndex, double ADeviceDpi)
{
    Layout();
    FDrawnTexts.clear();
    if (APageIndex < 0 || APageIndex >= FPages.size())
        return;
    DrawPage(APainter, FPages.at(APageIndex), ADeviceDpi);
}

void TReportRenderer::PaintAllPages(QPainter &APainter, QPagedPaintDevice &ADevice, double ADeviceDpi)
{
    Layout();
    // Cleared once before the loop, so the list gathers the texts of the whole report.
    FDrawnTexts.clear();
    for (int i = 0; i < FPages.size(); ++i) {
        // The first page is drawn on the page the device already has, so the caller must give it
        // that page's layout before painting starts; PageLayout(0) supplies it. For later pages
        // the layout has to be set before newPage(), which applies it to the page it begins.
        if (i > 0) {
            ADevice.setPageLayout(TReportLayout::PaperLayout(*FPages.at(i).Page));
            if (!ADevice.newPage())
                throw EBadgoraError(QStringLiteral("Die Seite %1 kann nicht begonnen werden.").arg(i + 1));
        }
        DrawPage(APainter, FPages.at(i), ADeviceDpi);
    }
}

void TReportRenderer::DrawPage(QPainter &APainter, const TOutPage &APage, double ADeviceDpi)
{
    const TPainterStateGuard guard(APainter);
    APainter.scale(ADeviceDpi / cTemplateDpi, ADeviceDpi / cTemplateDpi);
    TReportViewPainter::PaintPageBackground(APainter, *APage.Page);
    FCurrentPage = &APage;
    // The pointers lead into FPages, which the next layout clears. They are reset on an exception
    // too, and outside a drawing call system variables and aggregates are then unknown.
    const auto forget = qScopeGuard([this] {
        FCurrentPage = nullptr;
        FCurrentItem = nullptr;
    });
    for (const TPlacement &item : APage.Items) {
        // Must come before the texts are expanded: the data sets may still stand where the layout
        // or the previous item left them.
        SelectRows(item.Rows);
        FCurrentItem = &item;
        for (const TReportLayout::TPlacedView &placed : TReportLayout::PlacedViews(APage, item)) {
            const TReportObject &view = *placed.View;
            if (FbDesignView ? !TReportLayout::DesignShown(view) : !TReportLayout::Printable(view))
                continue;
            if (TReportLayout::IsTable(view)) {
                DrawTable(APainter, view, placed.Rect.left(), placed.Rect.top());
                continue;
            }
            // A view without a font of its own prints in its band's or page's font.
            TReportObject withFont;
            // The band comes first in the list and the page after it. withFont is declared outside
            // the call because shown may refer to it until the view is drawn.
            const bool inherits = ReportInheritedFontView(
                view, placed.Band ? QList{placed.Band, APage.Page} : QList<const TReportObject *>{APage.Page},
                withFont);
            const TReportObject &shown = inherits ? withFont : view;
            if (FbDesignView)
                DrawDesignView(APainter, shown, placed.Rect, DesignText(shown));
            else
                DrawView(APainter, shown, placed.Rect);
        }
    }
}

void TReportRenderer::DrawView(QPainter &APainter, const TReportObject &AView, const QRectF &ARect)
{
    // Returns before the text is expanded, so the expressions of such a view are not evaluated and
    // cannot fail the print. The notice is logged once per class name.
    if (!TReportViewPainter::Paints(AView)) {
        if (!FReportedUnknown.contains(AView.ClassName())) {
            FReportedUnknown.insert(AView.ClassName());
            qInfo().noquote() << QStringLiteral("Bericht: Objektart %1 wird nicht gedruckt.").arg(AView.ClassName());
        }
        return;
    }
    const QString text = ViewText(AView);
    const TPainterStateGuard guard(APainter);
    TReportViewPainter::Paint(APainter, AView, ARect, text);
}

// Memo and bar code texts are recorded in FDrawnTexts after expansion; the picture's expanded file
// link is passed to the painter but not recorded. Other kinds get an empty text.
QString TReportRenderer::ViewText(const TReportObject &AView)
{
    QString text;
    try {
        switch (AView.Kind()) {
        case TReportObject::TKind::Memo:
            text = ExpandReportMemo(AView, *FContext);
            FDrawnTexts.append(text);
            break;
        case TReportObject::TKind::Barcode:
            text = ReportBarcodeData(AView, *FContext);
            FDrawnTexts.append(text);
            break;
        case TReportObject::TKind::Picture:
            text = ExpandReportMemo(AView.FileLink().trimmed(), *FContext).trimmed();
            break;
        default:
            break;
        }
    } catch (const EBadgoraError &error) {
        throw EBadgoraError(AView.Name() + QStringLiteral(": ") + error.Message());
    }
    return text;
}

void TReportRenderer::DrawTable(QPainter &APainter, const TReportObject &ATable, double ALeft, double ATop)
{
    for (const TReportLayout::TTableCell &cell : TReportLayout::TableCells(ATable)) {
        const QRectF rect(ALeft + cell.Left, ATop + cell.Top, cell.Width, cell.Height);
        QString text;
        try {
            text = FbDesignView ? cell.Cell->Text() : ExpandReportMemo(cell.Cell->Text(), *FContext);
        } catch (const EBadgoraError &error) {
            throw EBadgoraError(cell.Cell->Name() + QStringLiteral(": ") + error.Message());
        }
        if (!FbDesignView)
            FDrawnTexts.append(text);
        // A cell is a memo in all but its class name.
        TReportObject memo(QStringLiteral("TfrxMemoView"));
        // Kind() goes by the class name, so the cell is rebuilt as a memo. Its children are not
        // copied, so a text kept in a child reaches the painter through the text argument alone.
        for (const TReportObject::TAttribute &attribute : cell.Cell->Attributes())
            memo.SetAttribute(attribute.first, attribute.second);
        memo.SetGeometry(rect.left(), rect.top(), rect.width(), rect.height());
        if (FbDesignView) {
            DrawDesignView(APainter, memo, rect, text);
        } else {
            const TPainterStateGuard guard(APainter);
            TReportViewPainter::Paint(APainter, memo, rect, text);
        }
    }
}

QString TReportRenderer::DesignText(const TReportObject &AView)
{
    // A data-bound picture shows its embedded design-time picture; texts and bar codes show what is written.
    switch (AView.Kind()) {
    case TReportObject::TKind::Picture: return QString();
    case TReportObject::TKind::Barcode: return ReportBarcodeDesignText(AView);
    default: return AView.Text();
    }
}

void TReportRenderer::DrawDesignView(QPainter &APainter, const TReportObject &AView, const QRectF &ARect,
                                     const QString &AText)
{
    if (!TReportViewPainter::Paints(AView))
        return;
    try {
        // Lives inside the try block, so the painter is restored before PaintFailed() draws in the
        // handler.
        const TPainterStateGuard guard(APainter);
        TReportViewPainter::Paint(APainter, AView, ARect, AText);
    } catch (const EBadgoraError &error) {
        // What cannot be drawn shows as a hatched box, and the reason is listed once.
        const QString message = error.Message().startsWith(AView.Name() + QStringLiteral(":"))
                                    ? error.Message()
                                    : AView.Name() + QStringLiteral(": ") + error.Message();
        TReportViewPainter::PaintFailed(APainter, ARect, message);
        if (!FDesignErrors.contains(message))
            FDesignErrors.append(message);
    }
}

bool TReportRenderer::SystemVariable(const QString &AName, QVariant &AValue) const
{
    if (!FCurrentPage)
        return false;
    const QString name = AName.trimmed().toLower();
    if (name == QStringLiteral("page"))
        AValue = FCurrentPage->Number;
    else if (name == QStringLiteral("page#"))
        AValue = FCurrentPage->NumberAll;
    else if (name == QStringLiteral("totalpages"))
        AValue = FCurrentPage->Total;
    else if (name == QStringLiteral("totalpages#"))
        AValue = FCurrentPage->TotalAll;
    else if (name == QStringLiteral("line") && FCurrentItem)
        AValue = FCurrentItem->Line;
    else if (name == QStringLiteral("line#") && FCurrentItem)
        AValue = FCurrentItem->LineAll;
    else
        return false;
    return true;
}

// Walks the rows recorded by the layout and, for functions other than COUNT, moves the data sets
// to each matching one and evaluates the expression there. A false result comes with a message in
// AError.
bool TReportRenderer::Aggregate(const QString &AFunction, const QString &AExpression, const QString &ABand,
                                int AFlags, QVariant &AValue, QString &AError) const
{
    const QString function = AFunction.trimmed().toUpper();
    if (!FCurrentItem) {
        AError = QStringLiteral("%1 ist nur beim Drucken eines Bandes bekannt.").arg(function);
        return false;
    }
    const TReportObject *band = FCurrentItem->DataBand;
    if (!ABand.trimmed().isEmpty()) {
        band = TReportLayout::FindBand(FTemplate, ABand.trimmed());
        if (!band) {
            AError = QStringLiteral("%1: Das Datenband \"%2\" gibt es nicht.").arg(function, ABand.trimmed());
            return false;
        }
    }
    if (!band) {
        AError = QStringLiteral("%1: Es ist kein Datenband angegeben.").arg(function);
        return false;
    }
    // Flag 1 counts rows of hidden bands too, flag 2 keeps a running total over the whole report.
    const bool hiddenToo = AFlags & 1;
    // With ScopeBegin 5 and ScopeEnd 8, rows 5 to 7 are taken; with flag 2, rows 0 to 7. The end
    // is the same in both cases, so a running total stops at the current item's scope.
    const int begin = (AFlags & 2) ? 0 : FCurrentItem->ScopeBegin;
    const int end = qMin(FCurrentItem->ScopeEnd, static_cast<int>(FPrinted.size()));
    // Evaluation below moves the data sets. Putting them back on return, error or exception
    // matters because the rest of the current text and the following views of the item read from
    // the same rows.
    const auto restore = qScopeGuard([this] { SelectRows(FCurrentItem->Rows); });
    std::unique_ptr<TReportExpression> expression;
    double sum = 0;
    bool allIntegers = true;
    int count = 0;
    QVariant extreme;
    double extremeNumber = 0;
    try {
        // COUNT ignores AExpression and counts rows; for the others it is parsed once and
        // evaluated per row.
        if (function != QStringLiteral("COUNT"))
            expression = std::make_unique<TReportExpression>(AExpression);
        for (int i = begin; i < end; ++i) {
            const TReportPrintedRow &row = FPrinted.at(i);
            if (row.Band != band || (!row.Visible && !hiddenToo))
                continue;
            ++count;
            if (!expression)
                continue;
            SelectRows(row.Rows);
            const QVariant value = expression->Evaluate(*FContext);
            // A null takes back the count above, so it does not weigh on the average: 4, null and
            // 8 give 12 / 2 = 6.
            if (value.isNull()) {
                --count;
                continue;
            }
            double number = 0;
            const bool numeric = ReportToNumber(value, number);
            if (function == QStringLiteral("SUM") || function == QStringLiteral("AVG")) {
                if (!numeric) {
                    AError = QStringLiteral("%1: %2 ist keine Zahl.").arg(function, ReportValueForMessage(value));
                    return false;
                }
                sum += number;
                // One value that is not an integer turns this off for the whole sum: 2 and 3 give
                // the integer 5, while 2 and 3.5 give the double 5.5.
                allIntegers = allIntegers && ReportIsInteger(value);
            } else if (function == QStringLiteral("MIN") || function == QStringLiteral("MAX")) {
                const bool less = numeric ? number < extremeNumber
                                          : ReportValueToText(value).compare(ReportValueToText(extreme)) < 0;
                // The first value is taken whatever less says, since extremeNumber is still 0
                // then: MAX of -5 and -3 has to start with -5.
                const bool first = !extreme.isValid();
                if (first || (function == QStringLiteral("MIN") ? less : !less && value != extreme)) {
                    extreme = value;
                    extremeNumber = numeric ? number : 0;
                }
            } else {
                AError = QStringLiteral("Die Funktion %1 ist unbekannt.").arg(function);
                return false;
            }
        }
    } catch (const EBadgoraError &error) {
        AError = QStringLiteral("%1: %2").arg(function, error.Message());
        return false;
    }
    // Without a usable row these functions give 0 and not null; the test on count also keeps AVG
    // from dividing by zero.
    if (function == QStringLiteral("COUNT"))
        AValue = count;
    else if (function == QStringLiteral("SUM"))
        AValue = allIntegers ? QVariant(static_cast<qint64>(sum)) : QVariant(sum);
    else if (function == QStringLiteral("AVG"))
        AValue = count > 0 ? sum / count : 0.0;
    else
        AValue = extreme.isValid() ? extreme : QVariant(0);
    return true;
}
