/*
 * Renders one page of a report template into an image and shows it with page buttons, a page label
 * and an error line. ShowTemplate and ShowPage only set what is to be shown; Render then builds a
 * fresh renderer, fills FImage, FiPageCount and FcError, and UpdateControls copies these into the
 * widgets. For a template that reads persons, Render first settles which data set and which ID to
 * use, and lays TPreviewContext over the caller's variables if the ID differs from the given one.
 * Exceptions derived from std::exception, and the program's own error type, end as text in
 * FcError.
 */
#include "ui/TReportDesignerPreview.h"

#include "foundation/EBadgoraError.h"
#include "reports/TReportRenderer.h"
#include "ui/UReportPreviewPerson.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPixmap>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

#include <exception>

namespace {

// About this many pixels across, so a card is as readable as an A4 page.
constexpr double cPreviewWidth = 700;

// The caller's variables, with "ID" naming the person the preview shows when the caller's person is not there.
class TPreviewContext : public IReportContext {
public:
    // Keeps a reference, so the wrapped context has to outlive this one.
    explicit TPreviewContext(const IReportContext &AVariables) : FVariables(AVariables) {}
    void SetPersonId(const QString &AId) { FcPersonId = AId; }

    bool Variable(const QString &AName, QVariant &AValue) const override
    {
        // A null ID means no replacement, and the question goes on to the caller's context. The
        // name is matched without regard to letter case, as in GivenId.
        if (!FcPersonId.isNull() && AName.compare(QStringLiteral("ID"), Qt::CaseInsensitive) == 0) {
            AValue = FcPersonId;
            return true;
        }
        return FVariables.Variable(AName, AValue);
    }
    bool Field(const QString &ADataset, const QString &AField, QVariant &AValue) const override
    {
        return FVariables.Field(ADataset, AField, AValue);
    }
    bool SystemVariable(const QString &AName, QVariant &AValue) const override
    {
        return FVariables.SystemVariable(AName, AValue);
    }
    bool Aggregate(const QString &AFunction, const QString &AExpression, const QString &ABand, int AFlags,
                   QVariant &AValue, QString &AError) const override
    {
        return FVariables.Aggregate(AFunction, AExpression, ABand, AFlags, AValue, AError);
    }

private:
    const IReportContext &FVariables;
    QString FcPersonId;
};

// The ID the caller gives: its own variable, else the template's, a text literal as the engine stores it.
QString GivenId(const IReportContext &AVariables, const TReportTemplate &ATemplate)
{
    QVariant value;
    // The caller's variable wins even when its value is empty; the template is asked only if the
    // caller has none.
    if (AVariables.Variable(QStringLiteral("ID"), value))
        return value.toString();
    for (const TReportTemplate::TVariable &variable : ATemplate.Variables()) {
        if (variable.Name.compare(QStringLiteral("ID"), Qt::CaseInsensitive) != 0)
            continue;
        // The stored value is source text, so a literal loses its outer quotes and its doubled
        // inner ones: 'O''Neil' becomes O'Neil. The length test keeps a lone quote from counting
        // as both ends. Text that is no literal is returned as it stands, not evaluated.
        const QString text = variable.Value.trimmed();
        if (text.size() >= 2 && text.startsWith(QLatin1Char('\'')) && text.endsWith(QLatin1Char('\'')))
            return text.mid(1, text.size() - 2).replace(QStringLiteral("''"), QStringLiteral("'"));
        return text;
    }
    return QString();
}

} // namespace

TReportDesignerPreview::TReportDesignerPreview(const IReportContext &AVariables, const TReportDatasetList &ADatasets,
                                               QWidget *AParent)
    : QWidget(AParent), FVariables(AVariables), FDatasets(ADatasets)
{
    btnPreviewPrior = new QToolButton(this);
    btnPreviewPrior->setObjectName(QStringLiteral("btnPreviewPrior"));
    btnPreviewPrior->setText(QStringLiteral("◀ Vorige Seite"));
    btnPreviewNext = new QToolButton(this);
    btnPreviewNext->setObjectName(QStringLiteral("btnPreviewNext"));
    btnPreviewNext->setText(QStringLiteral("Nächste Seite ▶"));
    lblPreviewPage = new QLabel(this);
    lblPreviewPage->setObjectName(QStringLiteral("lblPreviewPage"));
    lblPreviewError = new QLabel(this);
    lblPreviewError->setObjectName(QStringLiteral("lblPreviewError"));
    lblPreviewError->setWordWrap(true);
    lblPreviewError->setStyleSheet(QStringLiteral("color: #B00000;"));
    lblPreviewError->setTextInteractionFlags(Qt::TextSelectableByMouse);
    lblPreviewImage = new QLabel(this);
    lblPreviewImage->setObjectName(QStringLiteral("lblPreviewImage"));
    lblPreviewImage->setAlignment(Qt::AlignCenter);
    scrPreview = new QScrollArea(this);
    scrPreview->setObjectName(QStringLiteral("scrPreview"));
    scrPreview->setAlignment(Qt::AlignCenter);
    scrPreview->setBackgroundRole(QPalette::Dark);
    scrPreview->setWidget(lblPreviewImage);
    // Lets the label grow to the size of the viewport, so its own centring places a small page in
    // the middle; a larger page still scrolls.
    scrPreview->setWidgetResizable(true);

    auto *navigation = new QHBoxLayout;
    navigation->addWidget(btnPreviewPrior);
    navigation->addWidget(lblPreviewPage);
    navigation->addWidget(btnPreviewNext);
    navigation->addStretch();
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(navigation);
    layout->addWidget(lblPreviewError);
    layout->addWidget(scrPreview, 1);

    // The slots need no range check, as ShowPage ignores an index outside the report.
    connect(btnPreviewPrior, &QToolButton::clicked, this, [this] { ShowPage(FiPage - 1); });
    connect(btnPreviewNext, &QToolButton::clicked, this, [this] { ShowPage(FiPage + 1); });
    // Puts the controls into their state without a page, before any template has been shown.
    UpdateControls();
}

// The page index is kept, so showing an edited template again stays on the same page; Render
// limits it if the report has become shorter.
void TReportDesignerPreview::ShowTemplate(const TReportTemplate &ATemplate)
{
    FTemplate = ATemplate;
    Render();
}

void TReportDesignerPreview::ShowPage(int AIndex)
{
    // Checked against the page count of the last rendering, so nothing happens while that count is
    // 0.
    if (AIndex < 0 || AIndex >= FiPageCount || AIndex == FiPage)
        return;
    FiPage = AIndex;
    Render();
}

void TReportDesignerPreview::Render()
{
    // Results of the last run go first, so a failure on the way cannot leave an old page or its
    // texts beside the new error.
    FDrawnTexts.clear();
    FImage = QImage();
    FcError.clear();
    FiPageCount = 0;
    // A template the renderer cannot handle becomes the preview's message in place of the page.
    try {
        // A card bound to the persons shows the caller's person, else the table's first, else a sample person.
        TPreviewContext context(FVariables);
        // A copy, so a person data set added below serves this rendering only and FDatasets stays
        // as it was.
        TReportDatasetList datasets = FDatasets;
        if (ReadsPersons(FTemplate)) {
            // Stays null if there is no such entry or the entry has no data set; if several match,
            // the last one counts.
            IReportDataset *bound = nullptr;
            for (const auto &[name, dataset] : std::as_const(datasets))
                if (name.compare(QStringLiteral("Personen"), Qt::CaseInsensitive) == 0)
                    bound = dataset;
            IReportDataset *persons = PreviewPersons(bound);
            if (persons != bound)
                datasets.append({QStringLiteral("Personen"), persons});
            const QString given = GivenId(FVariables, FTemplate);
            const QString shown = PreviewPersonId(*persons, given);
            // The ID is overridden only if another person is shown than the one asked for;
            // otherwise the variables work as the caller supplied them.
            if (shown != given)
                context.SetPersonId(shown);
        }
        // The renderer is declared after the context and the data set list, so it is destroyed
        // before them.
        TReportRenderer renderer(FTemplate, context);
        for (const auto &[name, dataset] : std::as_const(datasets))
            if (dataset)
                renderer.AddDataset(name, dataset);
        FiPageCount = renderer.PageCount();
        // The report may have become shorter since the last run: page index 4 with three pages
        // becomes 2. The inner qMax keeps the upper bound from dropping below 0 when there are no
        // pages.
        FiPage = qBound(0, FiPage, qMax(0, FiPageCount - 1));
        if (FiPageCount > 0) {
            const double widthMm = renderer.PageLayout(FiPage).fullRect(QPageLayout::Millimeter).width();
            // A page 210 mm wide is about 8.27 inches, giving some 85 dpi. A width of 55 mm would
            // need 323 dpi and is held at 300, while 297 mm would give 60 and is raised to 72, so
            // the image becomes wider than 700 pixels. A page without a width falls back to 96.
            const double dpi = widthMm > 0 ? qBound(72.0, cPreviewWidth / (widthMm / 25.4), 300.0) : 96.0;
            FImage = renderer.RenderPageImage(FiPage, dpi);
            FDrawnTexts = renderer.DrawnTexts();
        }
    } catch (const EBadgoraError &error) {
        FcError = error.Message();
    } catch (const std::exception &error) {
        // The designer stays usable whatever a half-edited template does to the renderer.
        FcError = QStringLiteral("Die Vorschau ist fehlgeschlagen: ") + QString::fromLocal8Bit(error.what());
    }
    // An error can also come after the image was made, when the texts are read; image and message
    // are not shown together.
    if (!FcError.isEmpty())
        FImage = QImage();
    UpdateControls();
}

// Works only from the stored results, so it serves the constructor as well as a rendering that
// succeeded or failed.
void TReportDesignerPreview::UpdateControls()
{
    lblPreviewError->setText(FcError);
    lblPreviewError->setVisible(!FcError.isEmpty());
    if (FImage.isNull())
        lblPreviewImage->clear();
    else
        lblPreviewImage->setPixmap(QPixmap::fromImage(FImage));
    // FiPage counts from 0 and the label from 1: index 0 of three pages reads "Seite 1 von 3".
    lblPreviewPage->setText(FiPageCount > 0 ? QStringLiteral("Seite %1 von %2").arg(FiPage + 1).arg(FiPageCount)
                                            : QStringLiteral("Keine Seite"));
    btnPreviewPrior->setEnabled(FiPage > 0);
    btnPreviewNext->setEnabled(FiPage + 1 < FiPageCount);
}
