#include "reports/UReportBarcode.h"

#include "foundation/EBadgoraError.h"
#include "reports/TReportObject.h"
#include "reports/UReportUnits.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <QScopeGuard>

#include <zint.h>

#include <algorithm>
#include <memory>
#include <new>

namespace {

enum TBarOption { boNone = 0, boOptionalCheckSum = 1, boMatrix = 2, boEan8 = 4, boEan13 = 8 };

struct TBarType {
    const char *Name;
    int Symbology;
    int Options;
};

// The template names of the bar types; Code 128 A and C are drawn with automatic subsets, which scanners read
// as the same text.
constexpr TBarType CBarTypes[] = {
    {"bcCode128", BARCODE_CODE128, boNone},
    {"bcCode128A", BARCODE_CODE128, boNone},
    {"bcCode128B", BARCODE_CODE128B, boNone},
    {"bcCode128C", BARCODE_CODE128, boNone},
    {"bcCode39", BARCODE_CODE39, boOptionalCheckSum},
    {"bcCode39Extended", BARCODE_EXCODE39, boOptionalCheckSum},
    {"bcCode93", BARCODE_CODE93, boNone},
    {"bcCode93Extended", BARCODE_CODE93, boNone},
    {"bcCode2_5_interleaved", BARCODE_C25INTER, boOptionalCheckSum},
    {"bcCode2_5_industrial", BARCODE_C25IND, boOptionalCheckSum},
    {"bcCode2_5_matrix", BARCODE_C25STANDARD, boOptionalCheckSum},
    {"bcCodeCodabar", BARCODE_CODABAR, boNone},
    {"bcCodeEAN8", BARCODE_EANX, boEan8},
    {"bcCodeEAN13", BARCODE_EANX, boEan13},
    {"bcCodeUPC_A", BARCODE_UPCA, boNone},
    {"bcCodeQR", BARCODE_QRCODE, boMatrix},
    {"bcCodeDataMatrix", BARCODE_DATAMATRIX, boMatrix},
    {"bcCodePDF417", BARCODE_PDF417, boMatrix},
    {"bcCodeAztec", BARCODE_AZTEC, boMatrix},
};

const TBarType *FindBarType(const QString &AName)
{
    const auto it = std::find_if(std::begin(CBarTypes), std::end(CBarTypes), [&](const TBarType &AType) {
        return AName.compare(QLatin1String(AType.Name), Qt::CaseInsensitive) == 0;
    });
    return it == std::end(CBarTypes) ? nullptr : it;
}

bool AllDigits(const QString &AText)
{
    return std::all_of(AText.begin(), AText.end(), [](QChar AChar) { return AChar >= u'0' && AChar <= u'9'; });
}

// libzint picks EAN-8 or EAN-13 by the length of the data and takes five digits or fewer as an add-on, so the
// length the template asks for is made explicit here.
bool PrepareEan(const TBarType &AType, QString &AData, int &ASymbology, QString &AError)
{
    if (!AllDigits(AData) || AData.isEmpty())
        return true; // libzint names the fault
    if (AType.Options & boEan8) {
        if (AData.size() > 8) {
            AError = QStringLiteral("EAN-8 hat höchstens 8 Ziffern");
            return false;
        }
        if (AData.size() == 8)
            ASymbology = BARCODE_EANX_CHK;
        else
            AData = AData.rightJustified(7, u'0');
    } else if (AData.size() < 12) {
        AData = AData.rightJustified(12, u'0');
    }
    return true;
}

QFont ViewFont(const TReportObject &AView, int ADefaultHeight)
{
    QFont font(AView.FontName());
    // Font.Height is negative for the character height in pixels at 96 dpi; positive values are treated alike.
    font.setPixelSize(qMax(1, qAbs(static_cast<int>(AView.Integer(QStringLiteral("Font.Height"), ADefaultHeight)))));
    const int style = AView.FontStyle();
    font.setBold(style & TReportObject::fsBold);
    font.setItalic(style & TReportObject::fsItalic);
    font.setUnderline(style & TReportObject::fsUnderline);
    font.setStrikeOut(style & TReportObject::fsStrikeOut);
    return font;
}

QColor TextColor(const TReportObject &AView)
{
    const QColor color = QColor::fromRgba(ReportDelphiColorToArgb(AView.FontColor()));
    return color.alpha() == 0 ? QColor(Qt::black) : color;
}

int NormalizedDegrees(int ADegrees)
{
    return ((ADegrees % 360) + 360) % 360;
}

// Turns the painter so that what is laid out upright in the returned box appears turned by ADegrees
// counter-clockwise about the centre of ARect; at 90 and 270 degrees the box has ARect's height as width.
QRectF TurnPainter(QPainter &APainter, const QRectF &ARect, int ADegrees)
{
    const int degrees = NormalizedDegrees(ADegrees);
    if (degrees == 0)
        return ARect;
    const QSizeF size = degrees == 90 || degrees == 270 ? ARect.size().transposed() : ARect.size();
    APainter.translate(ARect.center());
    // The y axis points down, so a negative angle turns counter-clockwise on the page.
    APainter.rotate(-degrees);
    return QRectF(QPointF(-size.width() / 2, -size.height() / 2), size);
}

// Bars from the box's top left, the human-readable text centred below them.
void DrawLinearBarcode(QPainter &APainter, const TReportObject &AView, const TReportBarcodeSymbol &ASymbol,
                       const QRectF &ABox)
{
    const QFont font = ViewFont(AView, -12);
    bool showText = AView.Flag(QStringLiteral("ShowText"), true) && !ASymbol.Text.isEmpty();
    double textHeight = showText ? QFontMetricsF(font).height() : 0;
    // Bars matter more than their text: a box too low for both gets bars only.
    if (ABox.height() - textHeight < ABox.height() / 3) {
        showText = false;
        textHeight = 0;
    }
    // As the template designer draws it, a module is Zoom pixels wide and the symbol starts at the object's left
    // edge; it shrinks to the object's width when the data are too long, and AutoSize off stretches it to fill.
    const double fitting = ABox.width() / ASymbol.Size.width();
    double module = fitting;
    if (AView.Flag(QStringLiteral("AutoSize"), true)) {
        const double zoom = AView.Number(QStringLiteral("Zoom"), 1);
        module = qMin(zoom > 0 ? zoom : 1.0, fitting);
    }
    const QRectF bars(ABox.left(), ABox.top(), ASymbol.Size.width() * module, ABox.height() - textHeight);
    PaintReportBarcode(APainter, ASymbol, bars, Qt::black);
    if (!showText)
        return;
    APainter.setFont(font);
    APainter.setPen(TextColor(AView));
    APainter.drawText(QRectF(bars.left(), bars.bottom(), bars.width(), textHeight),
                      Qt::AlignHCenter | Qt::AlignTop | Qt::TextDontClip, ASymbol.Text);
}

} // namespace

QStringList ReportBarcodeTypes()
{
    QStringList names;
    for (const TBarType &type : CBarTypes)
        names.append(QLatin1String(type.Name));
    return names;
}

bool EncodeReportBarcode(const QString &ABarType, const QString &AData, bool ACheckSum, TReportBarcodeSymbol &ASymbol,
                         QString &AError)
{
    ASymbol = TReportBarcodeSymbol();
    const TBarType *type = FindBarType(ABarType);
    if (!type) {
        AError = QStringLiteral("die Barcode-Art \"%1\" wird nicht unterstützt").arg(ABarType);
        return false;
    }
    QString data = AData;
    int symbology = type->Symbology;
    if ((type->Options & (boEan8 | boEan13)) && !PrepareEan(*type, data, symbology, AError))
        return false;

    const std::unique_ptr<zint_symbol, decltype(&ZBarcode_Delete)> symbol(ZBarcode_Create(), &ZBarcode_Delete);
    if (!symbol)
        throw std::bad_alloc();
    symbol->symbology = symbology;
    symbol->input_mode = UNICODE_MODE;
    // The renderer writes the text itself in the template's font and the template leaves room around the code.
    symbol->show_hrt = 0;
    symbol->output_options |= BARCODE_NO_QUIET_ZONES;
    if ((type->Options & boOptionalCheckSum) && ACheckSum)
        symbol->option_2 = 1;
    const QByteArray utf8 = data.toUtf8();
    int result = ZBarcode_Encode(symbol.get(), reinterpret_cast<const unsigned char *>(utf8.constData()),
                                 static_cast<int>(utf8.size()));
    if (result < ZINT_ERROR)
        result = ZBarcode_Buffer_Vector(symbol.get(), 0);
    if (result >= ZINT_ERROR || !symbol->vector || symbol->width <= 0) {
        AError = QString::fromUtf8(symbol->errtxt);
        if (AError.isEmpty())
            AError = QStringLiteral("libzint meldet Fehler %1").arg(result);
        return false;
    }

    // Vector coordinates are in a fixed multiple of the module width; the symbol's module count gives it.
    const double unit = symbol->vector->width / symbol->width;
    for (const zint_vector_rect *rect = symbol->vector->rectangles; rect; rect = rect->next)
        ASymbol.Dark.append(QRectF(rect->x / unit, rect->y / unit, rect->width / unit, rect->height / unit));
    ASymbol.Size = QSizeF(symbol->width, symbol->vector->height / unit);
    ASymbol.Matrix = type->Options & boMatrix;
    ASymbol.Text = QString::fromUtf8(reinterpret_cast<const char *>(symbol->text));
    if (ASymbol.Text.isEmpty() && !ASymbol.Matrix)
        ASymbol.Text = data;
    return true;
}

void PaintReportBarcode(QPainter &APainter, const TReportBarcodeSymbol &ASymbol, const QRectF &ATarget,
                        const QColor &AColor)
{
    if (ASymbol.Size.isEmpty() || ATarget.isEmpty())
        return;
    const double scaleX = ATarget.width() / ASymbol.Size.width();
    const double scaleY = ATarget.height() / ASymbol.Size.height();
    // One path for all modules: neighbouring rectangles meet without seams.
    QPainterPath path;
    path.setFillRule(Qt::WindingFill);
    for (const QRectF &dark : ASymbol.Dark)
        path.addRect(QRectF(ATarget.left() + dark.left() * scaleX, ATarget.top() + dark.top() * scaleY,
                            dark.width() * scaleX, dark.height() * scaleY));
    APainter.save();
    // Bar edges snap to whole device pixels on raster devices: grey edges make bars look wider or narrower to a
    // scanner. PDF output stays exact vector geometry.
    APainter.setRenderHint(QPainter::Antialiasing, false);
    APainter.fillPath(path, AColor);
    APainter.restore();
}

void PaintBarcodeView(QPainter &APainter, const TReportObject &AView, const QRectF &ARect, const QString &AData)
{
    const bool twoD = AView.ClassName() == QStringLiteral("TfrxBarcode2DView");
    QString barType = AView.BarType().trimmed();
    if (barType.isEmpty())
        barType = twoD ? QStringLiteral("bcCodeQR") : QStringLiteral("bcCode39");
    TReportBarcodeSymbol symbol;
    QString reason;
    if (!EncodeReportBarcode(barType, AData, AView.Flag(QStringLiteral("CalcCheckSum"), false), symbol, reason))
        throw EBadgoraError(
            QStringLiteral("%1: Der Barcode kann \"%2\" nicht darstellen (%3).").arg(AView.Name(), AData, reason));

    APainter.save();
    const auto restore = qScopeGuard([&] { APainter.restore(); });
    if (NormalizedDegrees(AView.Rotation()) % 90 == 0)
        APainter.setClipRect(ARect);
    const QRectF box = TurnPainter(APainter, ARect, AView.Rotation());
    if (symbol.Matrix) {
        const double scale = qMin(box.width() / symbol.Size.width(), box.height() / symbol.Size.height());
        PaintReportBarcode(APainter, symbol, QRectF(box.topLeft(), symbol.Size * scale), Qt::black);
    } else {
        DrawLinearBarcode(APainter, AView, symbol, box);
    }
}
