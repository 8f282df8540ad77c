/*
 * Converts the lengths, numbers and colours of templates into the forms used for drawing, and
 * back. Template lengths are pixels at 96 per inch. Colours pass through ReportDelphiColorToArgb,
 * where an alpha of 0 stands for no colour; ReportColor hands that on, while ReportInkColor makes
 * it black.
 */
#include "reports/UReportUnits.h"

#include <QColor>

namespace {
constexpr double cPixelsPerInch = 96.0;
constexpr double cMmPerInch = 25.4;

// Without the full alpha, black would be 0 and could not be told from no colour.
quint32 Opaque(quint32 ARgb)
{
    return 0xFF000000u | ARgb;
}
} // namespace

double ReportPixelsToMm(double APixels)
{
    return APixels * cMmPerInch / cPixelsPerInch;
}

double ReportMmToPixels(double AMm)
{
    return AMm * cPixelsPerInch / cMmPerInch;
}

// Takes a decimal comma or point, but no thousands separators: "1.234,5" becomes "1.234.5" and is
// refused. On failure AResult keeps its old value.
bool ReportParseNumber(const QString &AText, double &AResult)
{
    QString text = AText.trimmed();
    text.replace(QLatin1Char(','), QLatin1Char('.'));
    if (text.isEmpty())
        return false;
    bool ok = false;
    const double value = text.toDouble(&ok);
    if (ok)
        AResult = value;
    return ok;
}

// Fifteen digits hide binary rounding, so 0.1 + 0.2 gives "0.3". The decimal sign is a point in
// every locale.
QString ReportFormatNumber(double AValue)
{
    return QString::number(AValue, 'g', 15);
}

quint32 ReportDelphiColorToArgb(qint64 AColor)
{
    // clNone and clDefault (which leaves the colour to the object's default: none for fills).
    if (AColor == ReportColorNone || AColor == ReportColorDefault)
        return 0;
    if (AColor >= 0) {
        // BGR in the low three bytes.
        const quint32 bgr = static_cast<quint32>(AColor) & 0xFFFFFFu;
        // Red sits in the lowest byte: 0x804020 has red 20, green 40 and blue 80, and gives
        // 0xFF204080.
        const quint32 r = bgr & 0xFF;
        const quint32 g = (bgr >> 8) & 0xFF;
        const quint32 b = (bgr >> 16) & 0xFF;
        return Opaque((r << 16) | (g << 8) | b);
    }
    // System colours: clXxx = 0xFF000000 | index; mapped to the usual Windows defaults.
    switch (static_cast<quint32>(AColor) & 0xFFu) {
    case 0:  return Opaque(0xC8C8C8); // clScrollBar
    case 1:  return Opaque(0x000000); // clBackground
    case 2:  return Opaque(0x99B4D1); // clActiveCaption
    case 3:  return Opaque(0xBFCDDB); // clInactiveCaption
    case 4:  return Opaque(0xF0F0F0); // clMenu
    case 5:  return Opaque(0xFFFFFF); // clWindow
    case 6:  return Opaque(0x646464); // clWindowFrame
    case 7:  return Opaque(0x000000); // clMenuText
    case 8:  return Opaque(0x000000); // clWindowText
    case 9:  return Opaque(0x000000); // clCaptionText
    case 10: return Opaque(0xB4B4B4); // clActiveBorder
    case 11: return Opaque(0xF4F7FC); // clInactiveBorder
    case 12: return Opaque(0xABABAB); // clAppWorkSpace
    case 13: return Opaque(0x0078D7); // clHighlight
    case 14: return Opaque(0xFFFFFF); // clHighlightText
    case 15: return Opaque(0xF0F0F0); // clBtnFace
    case 16: return Opaque(0xA0A0A0); // clBtnShadow
    case 17: return Opaque(0x6D6D6D); // clGrayText
    case 18: return Opaque(0x000000); // clBtnText
    case 19: return Opaque(0x000000); // clInactiveCaptionText
    case 20: return Opaque(0xFFFFFF); // clBtnHighlight
    case 21: return Opaque(0x696969); // cl3DDkShadow
    case 22: return Opaque(0xE3E3E3); // cl3DLight
    case 23: return Opaque(0x000000); // clInfoText
    case 24: return Opaque(0xFFFFE1); // clInfoBk
    case 26: return Opaque(0x0066CC); // clHotLight
    case 27: return Opaque(0xB9D1EA); // clGradientActiveCaption
    case 28: return Opaque(0xD7E4F2); // clGradientInactiveCaption
    case 29: return Opaque(0x3399FF); // clMenuHighlight
    case 30: return Opaque(0xF0F0F0); // clMenuBar
    // Index 25 and those above 30 have no entry and count as no colour.
    default: return 0;
    }
}

QColor ReportColor(qint64 AColor)
{
    // fromRgba keeps the alpha; the QColor constructor for a QRgb ignores it and would make opaque
    // black out of no colour.
    return QColor::fromRgba(ReportDelphiColorToArgb(AColor));
}

QColor ReportInkColor(qint64 AColor)
{
    const QColor color = ReportColor(AColor);
    return color.alpha() == 0 ? QColor(Qt::black) : color;
}

qint64 ReportDelphiColor(const QColor &AColor)
{
    // Only full transparency survives the way back, as ReportColorNone; a partial alpha is
    // dropped. A system colour returns as its plain colour value, not as its index.
    if (!AColor.isValid() || AColor.alpha() == 0)
        return ReportColorNone;
    return AColor.red() | (AColor.green() << 8) | (AColor.blue() << 16);
}
