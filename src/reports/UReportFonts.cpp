#include "reports/UReportFonts.h"

#include "reports/TReportObject.h"
#include "reports/UReportUnits.h"

#include <QFontDatabase>
#include <QFontInfo>
#include <QGuiApplication>
#include <QHash>
#include <QMutex>

namespace {

struct TFontStandIn {
    const char *Name;   // the Windows font, lower case
    const char *Family; // the installed family that prints it
    int Stretch;        // horizontal stretch in percent
    bool SameMetrics;   // the family was made with the Windows font's widths
};

// Liberation (fonts-liberation2) and Carlito/Caladea (fonts-crosextra-*) were made with the widths of the fonts
// they stand for. The others have no such twin; the closest installed family keeps lines about as long.
// A name may have several rows: the first installed family wins.
constexpr TFontStandIn cStandIns[] = {
    {"arial", "Liberation Sans", 100, true},
    {"helvetica", "Liberation Sans", 100, true},
    {"times new roman", "Liberation Serif", 100, true},
    {"times", "Liberation Serif", 100, true},
    {"courier new", "Liberation Mono", 100, true},
    {"courier", "Liberation Mono", 100, true},
    {"calibri", "Carlito", 100, true},
    {"cambria", "Caladea", 100, true},
    // Arial Narrow has Helvetica Narrow's widths; without a narrow family installed, Arial at 82 percent.
    {"arial narrow", "Liberation Sans Narrow", 100, true},
    {"arial narrow", "Nimbus Sans Narrow", 100, true},
    {"arial narrow", "Liberation Sans", 82, false},
    {"tahoma", "Liberation Sans", 100, false},
    {"ms sans serif", "Liberation Sans", 100, false},
    {"microsoft sans serif", "Liberation Sans", 100, false},
    {"segoe ui", "Liberation Sans", 100, false},
    {"verdana", "DejaVu Sans", 100, false},
    {"georgia", "DejaVu Serif", 100, false},
    {"lucida console", "Liberation Mono", 100, false},
    {"consolas", "Liberation Mono", 100, false},
};

struct TResolved {
    QString Family;
    int Stretch = 100;
    bool SameMetrics = false;
};

bool HaveFontDatabase()
{
    return qobject_cast<QGuiApplication *>(QCoreApplication::instance()) != nullptr;
}

TResolved Resolve(const QString &ATemplateFontName)
{
    // Windows writes "@Name" for the vertical variant of an East Asian font; the glyphs are the same.
    QString name = ATemplateFontName.trimmed();
    if (name.startsWith(QLatin1Char('@')))
        name.remove(0, 1);
    if (name.isEmpty())
        name = QStringLiteral("Arial");
    const bool database = HaveFontDatabase();
    const QString key = name.toLower();
    for (const TFontStandIn &standIn : cStandIns) {
        if (key != QLatin1String(standIn.Name))
            continue;
        const QString family = QString::fromLatin1(standIn.Family);
        if (!database || QFontDatabase::hasFamily(family))
            return {family, standIn.Stretch, standIn.SameMetrics};
    }
    if (!database || QFontDatabase::hasFamily(name))
        return {name, 100, true};
    return {QFontInfo(QFont(name)).family(), 100, false};
}

// Looked up once per name: the font database answers slowly and memos ask for every line they print.
TResolved Resolved(const QString &ATemplateFontName)
{
    static QMutex mutex;
    static QHash<QString, TResolved> cache;
    const QMutexLocker lock(&mutex);
    const auto it = cache.constFind(ATemplateFontName);
    if (it != cache.constEnd())
        return it.value();
    const TResolved resolved = Resolve(ATemplateFontName);
    if (HaveFontDatabase())
        cache.insert(ATemplateFontName, resolved);
    return resolved;
}

} // namespace

QString ReportFontStandIn(const QString &ATemplateFontName)
{
    return Resolved(ATemplateFontName).Family;
}

bool ReportFontSameMetrics(const QString &ATemplateFontName)
{
    return Resolved(ATemplateFontName).SameMetrics;
}

QFont ReportFont(const QString &ATemplateFontName)
{
    const TResolved resolved = Resolved(ATemplateFontName);
    QFont font(resolved.Family);
    if (resolved.Stretch != 100)
        font.setStretch(resolved.Stretch);
    font.setHintingPreference(QFont::PreferNoHinting);
    return font;
}

QFont ReportViewFont(const TReportObject &AView, int ADefaultHeight)
{
    // Dot-matrix views print in the printer's own font: fixed pitch, ten characters per inch (9.6 pixels,
    // Courier New at 16 pixels) on their character grid, whatever the view says.
    if (AView.ClassName().startsWith(QStringLiteral("TfrxDMP"), Qt::CaseInsensitive)) {
        QFont font = ReportFont(QStringLiteral("Courier New"));
        font.setPixelSize(16);
        return font;
    }
    QFont font = ReportFont(AView.FontName());
    // Font.Height is negative for the character height in pixels at 96 dpi; positive values are treated alike.
    font.setPixelSize(qMax(1, qAbs(static_cast<int>(AView.Integer(QStringLiteral("Font.Height"), ADefaultHeight)))));
    const int style = AView.FontStyle();
    font.setBold(style & TReportObject::fsBold);
    font.setItalic(style & TReportObject::fsItalic);
    font.setUnderline(style & TReportObject::fsUnderline);
    font.setStrikeOut(style & TReportObject::fsStrikeOut);
    return font;
}

QColor ReportTextColor(const TReportObject &AView)
{
    return ReportInkColor(AView.FontColor());
}

bool ReportInheritedFontView(const TReportObject &AView, const QList<const TReportObject *> &AAncestors,
                             TReportObject &AResult)
{
    if (!AView.Flag(QStringLiteral("ParentFont"), true))
        return false;
    static const QStringList cFontAttributes{QStringLiteral("Font.Charset"), QStringLiteral("Font.Color"),
                                             QStringLiteral("Font.Height"), QStringLiteral("Font.Name"),
                                             QStringLiteral("Font.Style")};
    bool inherited = false;
    TReportObject result = AView;
    for (const QString &name : cFontAttributes) {
        if (AView.HasAttribute(name))
            continue;
        for (const TReportObject *ancestor : AAncestors) {
            if (ancestor != nullptr && ancestor->HasAttribute(name)) {
                result.SetAttribute(name, ancestor->Attribute(name));
                inherited = true;
                break;
            }
        }
    }
    if (inherited)
        AResult = std::move(result);
    return inherited;
}
