#include "reports/TReportRenderer.h"

#include "foundation/EBadgoraError.h"
#include "reports/TReportExpression.h"
#include "reports/TReportViewPainter.h"
#include "reports/UReportBarcode.h"
#include "reports/UReportMemo.h"
#include "reports/UReportUnits.h"
#include "reports/UReportValues.h"

#include <QFile>
#include <QDir>
#include <QFileInfo>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QScopeGuard>
#include <QtDebug>

#include <algorithm>

namespace {

constexpr double cTemplateDpi = 96.0;
constexpr double cPdfDpi = 300.0;

QSizeF PaperSizeMm(const TReportObject &APage)
{
    // The paper width and height of a page already follow its orientation.
    return QSizeF(APage.PaperWidth(), APage.PaperHeight());
}

QPageLayout PageLayoutOf(const TReportObject &APage)
{
    const QSizeF size = PaperSizeMm(APage);
    const bool landscape = size.width() > size.height();
    const QSizeF portrait(qMin(size.width(), size.height()), qMax(size.width(), size.height()));
    return QPageLayout(QPageSize(portrait, QPageSize::Millimeter, QString(), QPageSize::ExactMatch),
                       landscape ? QPageLayout::Landscape : QPageLayout::Portrait, QMarginsF(0, 0, 0, 0),
                       QPageLayout::Millimeter);
}

QString XmlEscaped(const QString &AText)
{
    return AText.toHtmlEscaped();
}

QByteArray PdfXmpMetadata(const TReportPdfInfo &AInfo)
{
    QString xmp = QStringLiteral("<?xpacket begin=\"\xFEFF\" id=\"W5M0MpCehiHzreSzNTczkc9d\"?>\n"
                                 "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\">\n"
                                 "<rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">\n"
                                 "<rdf:Description rdf:about=\"\" xmlns:dc=\"http://purl.org/dc/elements/1.1/\">\n");
    if (!AInfo.Author.isEmpty())
        xmp += QStringLiteral("<dc:creator><rdf:Seq><rdf:li>%1</rdf:li></rdf:Seq></dc:creator>\n").arg(XmlEscaped(AInfo.Author));
    if (!AInfo.Title.isEmpty())
        xmp += QStringLiteral("<dc:title><rdf:Alt><rdf:li xml:lang=\"x-default\">%1</rdf:li></rdf:Alt></dc:title>\n")
                   .arg(XmlEscaped(AInfo.Title));
    if (!AInfo.Subject.isEmpty())
        xmp += QStringLiteral("<dc:description><rdf:Alt><rdf:li xml:lang=\"x-default\">%1</rdf:li></rdf:Alt></dc:description>\n")
                   .arg(XmlEscaped(AInfo.Subject));
    xmp += QStringLiteral("</rdf:Description>\n"
                          "<rdf:Description rdf:about=\"\" xmlns:xmp=\"http://ns.adobe.com/xap/1.0/\">"
                          "<xmp:CreatorTool>Badgora</xmp:CreatorTool></rdf:Description>\n"
                          "</rdf:RDF>\n</x:xmpmeta>\n<?xpacket end=\"w\"?>");
    return xmp.toUtf8();
}

// Restores the painter state also when an expression error leaves a view half drawn.
class TPainterStateGuard {
public:
    explicit TPainterStateGuard(QPainter &APainter) : FPainter(APainter) { FPainter.save(); }
    ~TPainterStateGuard() { FPainter.restore(); }
    TPainterStateGuard(const TPainterStateGuard &) = delete;
    TPainterStateGuard &operator=(const TPainterStateGuard &) = delete;

private:
    QPainter &FPainter;
};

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
        if (FEvaluating.contains(key))
            return false;
        QString text;
        const TReportExpression *parsed = nullptr;
        if (!TemplateVariable(AName, text, parsed))
            return false;
        if (text.trimmed().isEmpty()) {
            AValue = QString();
            return true;
        }
        FEvaluating.insert(key);
        try {
            AValue = parsed ? parsed->Evaluate(*this) : TReportExpression::Evaluate(text, *this);
        } catch (...) {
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
            if (value.isValid()) {
                AValue = value;
                return true;
            }
        }
        return FOwner.FVariables.Field(ADataset, AField, AValue);
    }

    // How often a field was asked for; tells whether an expression depends on the current row.
    int FieldReads() const { return FiFieldReads; }

    // While held, the template's variables are read and parsed once instead of for every row of a layout
    // pass; the template cannot change during a pass, but may between the calls of the renderer's owner.
    void HoldTemplateVariables(bool AHold)
    {
        FbHold = AHold;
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
        AParsed = it->Parsed.get();
        return true;
    }

    const TReportRenderer &FOwner;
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

void TReportRenderer::SelectRow(const QString &ADataset, int ARow)
{
    if (ARow < 0)
        return;
    if (IReportDataset *dataset = Dataset(ADataset))
        dataset->SetCurrentRow(ARow);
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
    FContext->HoldTemplateVariables(true);
    const auto release = qScopeGuard([this] { FContext->HoldTemplateVariables(false); });
    for (const TReportObject *page : FTemplate.Pages()) {
        const double printable = ReportMmToPixels(page->PaperHeight() - page->TopMargin() - page->BottomMargin());
        // Views lying directly on the page and bands without a flow of their own repeat on every output page
        // at their design place; page headers and footers repeat at the top and bottom of the printable area.
        QList<TPlacement> fixed;
        QList<const TReportObject *> headers;
        QList<const TReportObject *> footers;
        QList<const TReportObject *> masters;
        const TReportObject *title = nullptr;
        for (const TReportObject *object : page->Objects()) {
            switch (object->Kind()) {
            case TReportObject::TKind::MasterData: masters.append(object); break;
            case TReportObject::TKind::ReportTitle: title = object; break;
            case TReportObject::TKind::PageHeader: headers.append(object); break;
            case TReportObject::TKind::PageFooter: footers.append(object); break;
            default:
                if (object->Kind() == TReportObject::TKind::OtherBand || object->IsView())
                    fixed.append(TPlacement{object, object->Top(), QString(), -1});
                break;
            }
        }
        double footerHeight = 0;
        for (const TReportObject *footer : footers)
            footerHeight += footer->Height();
        const double bodyBottom = printable - footerHeight;
        const bool titleBeforeHeader = page->Flag(QStringLiteral("TitleBeforeHeader"), true);

        TOutPage current;
        double y = 0;
        bool masterOnPage = false;
        const auto place = [&](const TReportObject *ABand, const QString &ADataset, int ARow) {
            current.Items.append(TPlacement{ABand, y, ADataset, ARow});
            y += ABand->Height();
        };
        const auto beginPage = [&](bool AFirst) {
            current = TOutPage{page, fixed};
            y = 0;
            masterOnPage = false;
            if (AFirst && title && titleBeforeHeader)
                place(title, QString(), -1);
            for (const TReportObject *header : headers)
                place(header, QString(), -1);
            if (AFirst && title && !titleBeforeHeader)
                place(title, QString(), -1);
        };
        const auto endPage = [&]() {
            double footerTop = bodyBottom;
            for (const TReportObject *footer : footers) {
                current.Items.append(TPlacement{footer, footerTop, QString(), -1});
                footerTop += footer->Height();
            }
            FPages.append(current);
        };

        beginPage(true);
        for (const TReportObject *master : masters) {
            const QString datasetName = master->DataSetName();
            IReportDataset *dataset = Dataset(datasetName);
            // A band without data prints as often as its RowCount says, at least never.
            const int rows = dataset ? dataset->RowCount() : master->RowCount();
            std::unique_ptr<TReportExpression> filter;
            const QString filterText = master->Filter().trimmed();
            // The rows to test: all of them, or those a data set can name for the filter (a card's person).
            QList<int> candidates;
            const bool someRows =
                rows > 0 && dataset && !filterText.isEmpty() && CandidateRows(*master, *dataset, candidates);
            const int tests = someRows ? static_cast<int>(candidates.size()) : rows;
            for (int test = 0; test < tests; ++test) {
                const int row = someRows ? candidates.at(test) : test;
                if (dataset)
                    dataset->SetCurrentRow(row);
                if (!filterText.isEmpty()) {
                    try {
                        if (!filter)
                            filter = std::make_unique<TReportExpression>(filterText);
                        const QVariant value = filter->Evaluate(*FContext);
                        double number = 0;
                        const bool pass = value.typeId() == QMetaType::Bool ? value.toBool()
                                                                            : (ReportToNumber(value, number) && number != 0);
                        if (!pass)
                            continue;
                    } catch (const EBadgoraError &error) {
                        throw EBadgoraError(master->Name() + QStringLiteral(": ") + error.Message());
                    }
                }
                // A band taller than a whole page still prints once per page instead of never.
                if (masterOnPage && y + master->Height() > bodyBottom) {
                    endPage();
                    beginPage(false);
                }
                place(master, dataset ? datasetName : QString(), dataset ? row : -1);
                masterOnPage = true;
            }
        }
        endPage();
    }
    FbLaidOut = true;
}

bool TReportRenderer::CandidateRows(const TReportObject &AMaster, IReportDataset &ADataset, QList<int> &ARows)
{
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
    const int readsBefore = FContext->FieldReads();
    if (!filter->FieldEquality(*FContext, datasetName, field, value) || FContext->FieldReads() != readsBefore ||
        Dataset(datasetName) != &ADataset || !ReportIsText(value))
        return false;
    if (!ADataset.RowsWithText(field, value.toString(), ARows))
        return false;
    const int rows = ADataset.RowCount();
    ARows.removeIf([rows](int ARow) { return ARow < 0 || ARow >= rows; });
    std::sort(ARows.begin(), ARows.end());
    ARows.erase(std::unique(ARows.begin(), ARows.end()), ARows.end());
    return true;
}

QImage TReportRenderer::RenderPageImage(int APageIndex, double ADpi)
{
    Layout();
    FDrawnTexts.clear();
    if (APageIndex < 0 || APageIndex >= FPages.size())
        return QImage();
    const TOutPage &page = FPages.at(APageIndex);
    const QSizeF mm = PaperSizeMm(*page.Page);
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
    try {
        Layout();
        FDrawnTexts.clear();
        if (QFile::exists(APath) && !QFile::remove(APath)) {
            AError = QStringLiteral("Die Datei \"%1\" kann nicht ersetzt werden.").arg(APath);
            return false;
        }
        if (!QFileInfo(APath).absoluteDir().exists()) {
            AError = QStringLiteral("Der Ordner für \"%1\" existiert nicht.").arg(APath);
            return false;
        }
        QPdfWriter writer(APath);
        writer.setResolution(static_cast<int>(cPdfDpi));
        writer.setCreator(QStringLiteral("Badgora"));
        writer.setTitle(AInfo.Title);
        // Qt's document information has no author or subject; the XMP metadata carries all three.
        writer.setDocumentXmpMetadata(PdfXmpMetadata(AInfo));
        if (!FPages.isEmpty())
            writer.setPageLayout(PageLayoutOf(*FPages.first().Page));
        QPainter painter;
        if (!painter.begin(&writer)) {
            AError = QStringLiteral("Die PDF-Datei \"%1\" kann nicht geschrieben werden.").arg(APath);
            return false;
        }
        try {
            for (int i = 0; i < FPages.size(); ++i) {
                if (i > 0) {
                    writer.setPageLayout(PageLayoutOf(*FPages.at(i).Page));
                    writer.newPage();
                }
                const TPainterStateGuard guard(painter);
                painter.scale(cPdfDpi / cTemplateDpi, cPdfDpi / cTemplateDpi);
                DrawPage(painter, FPages.at(i));
            }
        } catch (const EBadgoraError &) {
            // No half-written file is left behind.
            painter.end();
            QFile::remove(APath);
            throw;
        }
        painter.end();
        return true;
    } catch (const EBadgoraError &error) {
        AError = error.Message();
        return false;
    }
}

QPageLayout TReportRenderer::PageLayout(int APageIndex)
{
    Layout();
    if (APageIndex < 0 || APageIndex >= FPages.size())
        return QPageLayout();
    return PageLayoutOf(*FPages.at(APageIndex).Page);
}

void TReportRenderer::PaintPage(QPainter &APainter, int APageIndex, double ADeviceDpi)
{
    Layout();
    FDrawnTexts.clear();
    if (APageIndex < 0 || APageIndex >= FPages.size())
        return;
    const TPainterStateGuard guard(APainter);
    APainter.scale(ADeviceDpi / cTemplateDpi, ADeviceDpi / cTemplateDpi);
    DrawPage(APainter, FPages.at(APageIndex));
}

void TReportRenderer::DrawPage(QPainter &APainter, const TOutPage &APage)
{
    const double left = ReportMmToPixels(APage.Page->LeftMargin());
    const double top = ReportMmToPixels(APage.Page->TopMargin());
    TReportViewPainter::PaintPageBackground(APainter, *APage.Page);
    for (const TPlacement &item : APage.Items) {
        SelectRow(item.Dataset, item.Row);
        const TReportObject &object = *item.Object;
        if (object.IsView()) {
            DrawView(APainter, object, left + object.Left(), top + item.Top);
            continue;
        }
        // Views of a band are placed relative to the band.
        for (const TReportObject *view : object.Objects())
            if (view->IsView())
                DrawView(APainter, *view, left + object.Left() + view->Left(), top + item.Top + view->Top());
    }
}

void TReportRenderer::DrawView(QPainter &APainter, const TReportObject &AView, double ALeft, double ATop)
{
    if (!TReportViewPainter::Paints(AView)) {
        if (!FReportedUnknown.contains(AView.ClassName())) {
            FReportedUnknown.insert(AView.ClassName());
            qInfo().noquote() << QStringLiteral("Bericht: Objektart %1 wird nicht gedruckt.").arg(AView.ClassName());
        }
        return;
    }
    const QString text = ViewText(AView);
    const TPainterStateGuard guard(APainter);
    TReportViewPainter::Paint(APainter, AView, QRectF(ALeft, ATop, AView.Width(), AView.Height()), text);
}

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
