#include "reports/UReportFonts.h"

#include "reports/TReportObject.h"
#include "reports/UReportUnits.h"

QString ReportFontStandIn(const QString &ATemplateFontName)
{
    return ATemplateFontName;
}

QFont ReportViewFont(const TReportObject &AView, int ADefaultHeight)
{
    QFont font(ReportFontStandIn(AView.FontName()));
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
    const QColor color = QColor::fromRgba(ReportDelphiColorToArgb(AView.FontColor()));
    return color.alpha() == 0 ? QColor(Qt::black) : color;
}
