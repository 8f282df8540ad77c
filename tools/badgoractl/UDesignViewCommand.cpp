#include "UDesignViewCommand.h"

#include "UCtlSupport.h"
#include "reports/IReportContext.h"
#include "reports/TReportRenderer.h"
#include "reports/TReportTemplate.h"
#include "reports/UReportFonts.h"

#include <QCommandLineParser>
#include <QDir>
#include <QFileInfo>
#include <QImage>

namespace {

// The design view evaluates nothing, so it needs neither variables nor data.
class TNoReportValues : public IReportContext {
public:
    bool Variable(const QString &, QVariant &) const override { return false; }
    bool Field(const QString &, const QString &, QVariant &) const override { return false; }
};

// The font names the template's objects use, each once, in file order.
void CollectFontNames(const TReportObject &AObject, QStringList &ANames)
{
    const QString name = AObject.Attribute(QStringLiteral("Font.Name")).trimmed();
    if (!name.isEmpty() && !ANames.contains(name))
        ANames.append(name);
    for (const TReportObject &child : AObject.Children())
        CollectFontNames(child, ANames);
}

} // namespace

int CmdReportDesignView(const QStringList &AValues, const QCommandLineParser &AOptions)
{
    const QString pdf = AOptions.value(QStringLiteral("pdf"));
    // A file that is no template fails here with a message naming it.
    const TReportTemplate report = TReportTemplate::Load(AValues.first());
    const TNoReportValues values;
    TReportRenderer renderer(report, values);
    renderer.SetDesignView(true);
    if (renderer.PageCount() == 0) {
        Err() << "Fehler: Die Vorlage \"" << QDir::toNativeSeparators(AValues.first()) << "\" hat keine Berichtsseite."
              << Qt::endl;
        return 1;
    }
    QString error;
    if (!renderer.ExportPdf(pdf, error)) {
        Err() << "Fehler: " << error << Qt::endl;
        return 1;
    }
    Out() << "PDF: " << QDir::toNativeSeparators(QFileInfo(pdf).absoluteFilePath()) << '\n';
    if (AOptions.isSet(QStringLiteral("png")) && !WriteFirstPage(renderer, AOptions.value(QStringLiteral("png"))))
        return 1;
    // What could not be drawn shows as a hatched box in the output; the reasons follow, one per line.
    Out() << "Seiten: " << renderer.PageCount() << '\n';
    Out() << "Objektfehler: " << renderer.DesignErrors().size() << '\n';
    for (const QString &objectError : renderer.DesignErrors())
        Out() << "  " << objectError << '\n';
    // Text in a font without a metric-compatible stand-in may run longer or shorter than designed.
    QStringList fonts;
    CollectFontNames(report.Root(), fonts);
    for (const QString &font : fonts)
        if (!ReportFontSameMetrics(font))
            Out() << "Ersatzschrift: " << font << " -> " << ReportFontStandIn(font) << '\n';
    Out().flush();
    return 0;
}
