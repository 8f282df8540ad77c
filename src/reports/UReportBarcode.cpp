#include "reports/UReportBarcode.h"

#include "foundation/EBadgoraError.h"
#include "reports/IReportContext.h"
#include "reports/TReportExpression.h"
#include "reports/TReportObject.h"
#include "reports/UReportEanUpc.h"
#include "reports/UReportFonts.h"
#include "reports/UReportMemo.h"
#include "reports/UReportPainting.h"
#include "reports/UReportUnits.h"
#include "reports/UReportValues.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QStringDecoder>
#include <QStringEncoder>

#include <zint.h>

#include <algorithm>
#include <memory>
#include <new>
#include <utility>
#include <vector>

namespace {

enum TBarOption {
    boNone = 0,
    boCheckOption = 1 << 0, // CalcCheckSum switches libzint's optional check digit on
    boMatrix = 1 << 1,
    boEan8 = 1 << 2,
    boEan13 = 1 << 3,
    boUpcA = 1 << 4,
    boUpcE0 = 1 << 5,
    boUpcE1 = 1 << 6,
    boSupp2 = 1 << 7,
    boSupp5 = 1 << 8,
    boCodabar = 1 << 9,
    boGs1 = 1 << 10,
    boTwoWidth = 1 << 11, // narrow and wide elements only: WideBarRatio applies
    boMsi = 1 << 12,
    boCode11 = 1 << 13,
    boItf14 = 1 << 14,
    boDeutschePost = 1 << 15,
    boOldSpelling = 1 << 16, // read, not offered
};

struct TBarType {
    const char *Name;
    int Symbology;
    int Options;
};

// The template names of the bar types. libzint chooses the Code 128 subsets itself; scanners read the same
// text from them, the symbol may only be shorter than the template designer's.
constexpr TBarType CBarTypes[] = {
    {"bcCode_2_5_interleaved", BARCODE_C25INTER, boCheckOption | boTwoWidth},
    {"bcCode_2_5_industrial", BARCODE_C25IND, boCheckOption | boTwoWidth},
    {"bcCode_2_5_matrix", BARCODE_C25STANDARD, boCheckOption | boTwoWidth},
    {"bcCode_ITF_14", BARCODE_ITF14, boTwoWidth | boItf14},
    {"bcCode11", BARCODE_CODE11, boCode11},
    {"bcCode39", BARCODE_CODE39, boCheckOption | boTwoWidth},
    {"bcCode39Extended", BARCODE_EXCODE39, boCheckOption | boTwoWidth},
    {"bcCode128", BARCODE_CODE128, boNone},
    {"bcCode128A", BARCODE_CODE128, boNone},
    {"bcCode128B", BARCODE_CODE128B, boNone},
    {"bcCode128C", BARCODE_CODE128, boNone},
    {"bcCode93", BARCODE_CODE93, boNone},
    {"bcCode93Extended", BARCODE_CODE93, boNone},
    {"bcCodeMSI", BARCODE_MSI_PLESSEY, boMsi | boTwoWidth},
    {"bcCodePostNet", BARCODE_POSTNET, boNone},
    {"bcCodeCodabar", BARCODE_CODABAR, boCodabar | boTwoWidth},
    {"bcCodeEAN8", BARCODE_EANX, boEan8},
    {"bcCodeEAN13", BARCODE_EANX, boEan13},
    {"bcCodeUPC_A", BARCODE_UPCA, boUpcA},
    {"bcCodeUPC_E0", BARCODE_UPCE, boUpcE0},
    {"bcCodeUPC_E1", BARCODE_UPCE, boUpcE1},
    {"bcCodeUPC_Supp2", BARCODE_EANX, boSupp2},
    {"bcCodeUPC_Supp5", BARCODE_EANX, boSupp5},
    {"bcCodeEAN128", BARCODE_GS1_128, boGs1},
    {"bcCodeEAN128A", BARCODE_GS1_128, boGs1},
    {"bcCodeEAN128B", BARCODE_GS1_128, boGs1},
    {"bcCodeEAN128C", BARCODE_GS1_128, boGs1},
    {"bcGS1Code128", BARCODE_GS1_128, boGs1},
    {"bcCodeUSPSIntelligentMail", BARCODE_USPS_IMAIL, boNone},
    {"bcCodePlessey", BARCODE_PLESSEY, boNone},
    {"bcPharmacode", BARCODE_PHARMA, boNone},
    {"bcDeutsche_Post_Identcode", BARCODE_DPIDENT, boDeutschePost},
    {"bcDeutsche_Post_Leitcode", BARCODE_DPLEIT, boDeutschePost},
    {"bcCodeQR", BARCODE_QRCODE, boMatrix},
    {"bcCodeDataMatrix", BARCODE_DATAMATRIX, boMatrix},
    {"bcCodePDF417", BARCODE_PDF417, boMatrix},
    {"bcCodeAztec", BARCODE_AZTEC, boMatrix},
    {"bcCode2_5_interleaved", BARCODE_C25INTER, boCheckOption | boTwoWidth | boOldSpelling},
    {"bcCode2_5_industrial", BARCODE_C25IND, boCheckOption | boTwoWidth | boOldSpelling},
    {"bcCode2_5_matrix", BARCODE_C25STANDARD, boCheckOption | boTwoWidth | boOldSpelling},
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

// EAN and UPC data drawn with a check digit that is not the right one: the digits as written.
struct TAsWritten {
    TEanUpcKind Kind = TEanUpcKind::Ean13;
    QString Digits; // empty: libzint's symbol as it is
};

// EAN and UPC data may carry an add-on after "+", as libzint reads them.
std::pair<QString, QString> MainAndAddOn(const QString &AData)
{
    const qsizetype plus = AData.indexOf(u'+');
    return plus < 0 ? std::pair(AData, QString()) : std::pair(AData.left(plus), AData.mid(plus));
}

// Brings AData to ADigits digits without the check digit, so that libzint computes the right one. A written check
// digit that is not the right one is drawn as written where AAsWritten allows it (the template designer draws the
// digits it is given unless CalcCheckSum asks to compute the check digit), else refused.
bool DigitsWithoutCheck(const QString &ACodeName, int ADigits, bool ACheckSum, bool AAsWritten, QString &AData,
                        QString &AWritten, QString &AError)
{
    auto [main, addOn] = AAsWritten ? MainAndAddOn(AData) : std::pair(AData, QString());
    if (main.isEmpty() || !AllDigits(main))
        return true; // libzint names the fault
    if (main.size() > ADigits + 1) {
        AError = QStringLiteral("%1 hat höchstens %2 Ziffern").arg(ACodeName).arg(ADigits + 1);
        return false;
    }
    if (main.size() == ADigits + 1) {
        const QString digits = main.left(ADigits);
        const QChar check = Gs1CheckDigit(digits);
        if (!ACheckSum && main.back() != check) {
            if (!AAsWritten) {
                AError = QStringLiteral("die Prüfziffer von %1 ist %2, nicht %3").arg(digits, check, main.back());
                return false;
            }
            AWritten = main;
        }
        main = digits;
    }
    AData = main.rightJustified(ADigits, u'0') + addOn;
    return true;
}

// UPC-E: the number system comes from the bar type (E0 or E1), six digits, the check digit as above. Data of
// seven or eight digits start with a number system digit, which the bar type overrides.
bool PrepareUpcE(const TBarType &AType, bool ACheckSum, QString &AData, QString &AWritten, QString &AError)
{
    auto [main, addOn] = MainAndAddOn(AData);
    if (main.isEmpty() || !AllDigits(main))
        return true;
    const QChar system = AType.Options & boUpcE0 ? u'0' : u'1';
    if (main.size() > 8) {
        AError = QStringLiteral("UPC-E hat höchstens 8 Ziffern");
        return false;
    }
    const QString six = main.size() >= 7 ? main.mid(1, 6) : main.rightJustified(6, u'0');
    AData = system + six + addOn;
    if (main.size() == 8 && !ACheckSum && main.back() != UpcECheckDigit(system + six))
        AWritten = system + six + main.back();
    return true;
}

// GS1-128 (EAN-128): the template designer puts FNC1 before the text as it is. libzint wants application
// identifiers in brackets; "(01)…" is written in brackets, plain digits are read as a two-digit identifier,
// which gives the same symbol.
QString Gs1Input(const QString &AData)
{
    if (AData.startsWith(u'(')) {
        static const QRegularExpression identifier(QStringLiteral("\\((\\d+)\\)"));
        QString data = AData;
        return data.replace(identifier, QStringLiteral("[\\1]"));
    }
    if (AData.startsWith(u'[') || AData.size() < 3)
        return AData;
    return u'[' + AData.left(2) + u']' + AData.mid(2);
}

// Prepares data and libzint's options for the bar type; false with AError when the data cannot fit.
bool PrepareInput(const TBarType &AType, const TReportBarcodeOptions &AOptions, zint_symbol &ASymbol, QString &AData,
                  QString &ADisplay, TAsWritten &AWritten, QString &AError)
{
    const int options = AType.Options;
    if ((options & boCheckOption) && AOptions.CheckSum)
        ASymbol.option_2 = 1;
    const bool checkSum = AOptions.CheckSum;
    QString &written = AWritten.Digits;
    if (options & boEan8) {
        AWritten.Kind = TEanUpcKind::Ean8;
        return DigitsWithoutCheck(QStringLiteral("EAN-8"), 7, checkSum, true, AData, written, AError);
    }
    if (options & boEan13) {
        AWritten.Kind = TEanUpcKind::Ean13;
        return DigitsWithoutCheck(QStringLiteral("EAN-13"), 12, checkSum, true, AData, written, AError);
    }
    if (options & boUpcA) {
        AWritten.Kind = TEanUpcKind::UpcA;
        return DigitsWithoutCheck(QStringLiteral("UPC-A"), 11, checkSum, true, AData, written, AError);
    }
    if (options & boItf14)
        return DigitsWithoutCheck(QStringLiteral("ITF-14"), 13, checkSum, false, AData, written, AError);
    if (options & (boUpcE0 | boUpcE1)) {
        AWritten.Kind = TEanUpcKind::UpcE;
        return PrepareUpcE(AType, checkSum, AData, written, AError);
    }
    if (options & (boSupp2 | boSupp5)) {
        const int digits = options & boSupp2 ? 2 : 5;
        if (AllDigits(AData) && AData.size() > digits) {
            AError = QStringLiteral("der Zusatzcode hat höchstens %1 Ziffern").arg(digits);
            return false;
        }
        // libzint takes five digits or fewer as the add-on alone.
        if (!AData.isEmpty() && AllDigits(AData))
            AData = AData.rightJustified(digits, u'0');
        return true;
    }
    if (options & boCodabar) {
        // Codabar needs start and stop characters; the designer adds A and B when the text has none.
        static const QRegularExpression framed(QStringLiteral("^[A-Da-d].*[A-Da-d]$"));
        if (!AData.isEmpty() && !framed.match(AData).hasMatch())
            AData = u'A' + AData + u'B';
        ADisplay = AData;
        return true;
    }
    if (options & boMsi) {
        ASymbol.option_2 = 1; // the designer always adds the modulo 10 check digit
        return true;
    }
    if (options & boCode11) {
        // Without CalcCheckSum none, with it one, and a second one for texts longer than eight characters.
        ASymbol.option_2 = !AOptions.CheckSum ? 2 : AData.size() > 8 ? 0 : 1;
        return true;
    }
    if (options & boDeutschePost) {
        AData.remove(u'.').remove(u' ');
        return true;
    }
    if (options & boGs1) {
        ASymbol.input_mode = GS1_MODE | GS1NOCHECK_MODE;
        ADisplay = AData;
        AData = Gs1Input(AData);
        return true;
    }
    if (AType.Symbology == BARCODE_QRCODE) {
        static const QStringList levels = {QStringLiteral("ecL"), QStringLiteral("ecM"), QStringLiteral("ecQ"),
                                           QStringLiteral("ecH")};
        const qsizetype level = levels.indexOf(AOptions.ErrorLevel);
        if (level >= 0)
            ASymbol.option_1 = static_cast<int>(level) + 1;
    }
    return true;
}

// The bytes libzint encodes: UTF-8 from which it picks the code's own character set, or, where the
// template names a byte encoding of a QR code, these bytes as they are (a UTF-8 reader on a phone needs them).
QByteArray InputBytes(const TBarType &AType, const TReportBarcodeOptions &AOptions, const QString &AData,
                      zint_symbol &ASymbol)
{
    if (AType.Symbology == BARCODE_QRCODE) {
        if (AOptions.Encoding == QStringLiteral("qrUTF8BOM")) {
            ASymbol.input_mode = DATA_MODE;
            return QByteArray("\xEF\xBB\xBF") + AData.toUtf8();
        }
        if (AOptions.Encoding == QStringLiteral("qrUTF8NoBOM")) {
            ASymbol.input_mode = DATA_MODE;
            return AData.toUtf8();
        }
        if (AOptions.Encoding == QStringLiteral("qrISO88591")) {
            ASymbol.input_mode = DATA_MODE;
            return AData.toLatin1();
        }
    }
    return AData.toUtf8();
}

bool ModuleIsDark(const zint_symbol &ASymbol, int ARow, int AColumn)
{
    return (ASymbol.encoded_data[ARow][AColumn / 8] >> (AColumn % 8)) & 1;
}

// Positions of the module edges 0..width when the wide elements of a two-width code are ARatio narrow ones
// wide: libzint draws them two or three wide. Empty when the row has other widths.
std::vector<double> WideBarEdges(const zint_symbol &ASymbol, double ARatio)
{
    std::vector<int> runs;
    for (int column = 0; column < ASymbol.width; ++column) {
        if (column == 0 || ModuleIsDark(ASymbol, 0, column) != ModuleIsDark(ASymbol, 0, column - 1))
            runs.push_back(0);
        ++runs.back();
    }
    const int wide = runs.empty() ? 1 : *std::max_element(runs.begin(), runs.end());
    if (wide <= 1 || std::any_of(runs.begin(), runs.end(), [&](int ARun) { return ARun != 1 && ARun != wide; }))
        return {};
    std::vector<double> edges(1, 0.0);
    for (int run : runs) {
        const double step = run == wide ? ARatio / wide : 1.0;
        for (int i = 0; i < run; ++i)
            edges.push_back(edges.back() + step);
    }
    return edges;
}

double EdgeAt(const std::vector<double> &AEdges, double AModule)
{
    const int index = std::clamp(static_cast<int>(std::lround(AModule)), 0, static_cast<int>(AEdges.size()) - 1);
    return AEdges[index];
}

// Text as the template designer stores it in HexData: UTF-16 little endian, two hex digits per byte.
QString DecodeHexData(const QString &AHex)
{
    const QByteArray bytes = QByteArray::fromHex(AHex.toLatin1());
    QStringDecoder decoder(QStringDecoder::Utf16LE);
    return decoder.decode(bytes);
}

QColor BarColor(const TReportObject &AView)
{
    return ReportInkColor(AView.Integer(QStringLiteral("ColorBar"), 0));
}

// Left edge of a symbol AWidth wide in ABox by the view's HAlign.
double AlignedLeft(const TReportObject &AView, const QRectF &ABox, double AWidth)
{
    switch (AView.HAlign()) {
    case TReportObject::THAlign::Right: return ABox.right() - AWidth;
    case TReportObject::THAlign::Center: return ABox.left() + (ABox.width() - AWidth) / 2;
    default: return ABox.left();
    }
}

// The human-readable text centred below ASymbolBox, in the view's font.
void DrawHumanReadable(QPainter &APainter, const TReportObject &AView, const QRectF &ASymbolBox, double AHeight,
                       const QString &AText)
{
    APainter.setFont(ReportViewFont(AView, -12));
    APainter.setPen(ReportTextColor(AView));
    APainter.drawText(QRectF(ASymbolBox.left(), ASymbolBox.bottom(), ASymbolBox.width(), AHeight),
                      Qt::AlignHCenter | Qt::AlignTop | Qt::TextDontClip, AText);
}

// Height of the text line below a symbol in ABox, 0 when there is none; bars matter more than their text, so a
// box too low for both gets the symbol only.
double TextHeight(const TReportObject &AView, const QRectF &ABox, bool AShow, const QString &AText)
{
    if (!AShow || AText.isEmpty())
        return 0;
    const double height = QFontMetricsF(ReportViewFont(AView, -12)).height();
    return ABox.height() - height < ABox.height() / 3 ? 0 : height;
}

// Bars from the box's top (left, centre or right by HAlign), the human-readable text centred below them.
void DrawLinearBarcode(QPainter &APainter, const TReportObject &AView, const TReportBarcodeSymbol &ASymbol,
                       const QRectF &ABox)
{
    const double textHeight = TextHeight(AView, ABox, AView.Flag(QStringLiteral("ShowText"), true), ASymbol.Text);
    // As the template designer draws it, a module is Zoom pixels wide and the symbol starts at the object's left
    // edge; it shrinks to the object's width when the data are too long, and AutoSize off stretches it to fill.
    const double fitting = ABox.width() / ASymbol.Size.width();
    double module = fitting;
    if (AView.Flag(QStringLiteral("AutoSize"), true)) {
        const double zoom = AView.Number(QStringLiteral("Zoom"), 1);
        module = qMin(zoom > 0 ? zoom : 1.0, fitting);
    }
    const double width = ASymbol.Size.width() * module;
    const QRectF bars(AlignedLeft(AView, ABox, width), ABox.top(), width, ABox.height() - textHeight);
    PaintReportBarcode(APainter, ASymbol, bars, BarColor(AView));
    if (textHeight > 0)
        DrawHumanReadable(APainter, AView, bars, textHeight, ASymbol.Text);
}

// 2D codes keep their modules' aspect: BarProperties.PixelSize × Zoom pixels each where the template gives a pixel
// size and AutoSize is on (shrunk to the box when the data grow), else as large as the box allows.
// QuietZone keeps that many light modules around the symbol.
void DrawMatrixBarcode(QPainter &APainter, const TReportObject &AView, const TReportBarcodeSymbol &ASymbol,
                       const QRectF &ABox, const QString &AData)
{
    const double quiet = qMax(0.0, AView.Number(QStringLiteral("BarProperties.QuietZone"),
                                                AView.Number(QStringLiteral("QuietZone"), 0)));
    const QSizeF size(ASymbol.Size.width() + 2 * quiet, ASymbol.Size.height() + 2 * quiet);
    // Text under a 2D code only where the template asks for it with ShowText="True".
    const double textHeight = TextHeight(AView, ABox, AView.Flag(QStringLiteral("ShowText"), false), AData);
    const QRectF room(ABox.left(), ABox.top(), ABox.width(), ABox.height() - textHeight);
    double module = qMin(room.width() / size.width(), room.height() / size.height());
    const double pixelSize = AView.Number(QStringLiteral("BarProperties.PixelSize"), 0);
    if (pixelSize > 0 && AView.Flag(QStringLiteral("AutoSize"), true)) {
        const double zoom = AView.Number(QStringLiteral("Zoom"), 1);
        module = qMin(pixelSize * (zoom > 0 ? zoom : 1.0), module);
    }
    const QRectF whole(AlignedLeft(AView, room, size.width() * module), room.top(), size.width() * module,
                       size.height() * module);
    const QRectF symbol = whole.adjusted(quiet * module, quiet * module, -quiet * module, -quiet * module);
    PaintReportBarcode(APainter, ASymbol, symbol, BarColor(AView));
    if (textHeight > 0)
        DrawHumanReadable(APainter, AView, whole, textHeight, AData);
}

} // namespace

QStringList ReportBarcodeTypes(bool ATwoDimensional)
{
    QStringList names;
    for (const TBarType &type : CBarTypes)
        if (!(type.Options & boOldSpelling) && bool(type.Options & boMatrix) == ATwoDimensional)
            names.append(QLatin1String(type.Name));
    return names;
}

TReportBarcodeOptions ReportBarcodeOptions(const TReportObject &AView)
{
    TReportBarcodeOptions options;
    options.CheckSum = AView.Flag(QStringLiteral("CalcCheckSum"), false);
    // Below 2 scanners no longer tell wide from narrow; real templates with a ratio of 1 are drawn at 2 by
    // their designer too (their stored widths show it).
    options.WideBarRatio = qMax(2.0, AView.Number(QStringLiteral("WideBarRatio"), 2));
    options.Encoding = AView.Attribute(QStringLiteral("BarProperties.Encoding"));
    options.ErrorLevel = AView.Attribute(QStringLiteral("BarProperties.ErrorLevels"));
    return options;
}

bool EncodeReportBarcode(const QString &ABarType, const QString &AData, const TReportBarcodeOptions &AOptions,
                         TReportBarcodeSymbol &ASymbol, QString &AError)
{
    ASymbol = TReportBarcodeSymbol();
    const TBarType *type = FindBarType(ABarType);
    if (!type) {
        AError = QStringLiteral("die Barcode-Art \"%1\" wird nicht unterstützt").arg(ABarType);
        return false;
    }
    const std::unique_ptr<zint_symbol, decltype(&ZBarcode_Delete)> symbol(ZBarcode_Create(), &ZBarcode_Delete);
    if (!symbol)
        throw std::bad_alloc();
    symbol->symbology = type->Symbology;
    symbol->input_mode = UNICODE_MODE;
    // The view writes the text itself in the template's font and the template leaves room around the code;
    // ITF-14's bearer frame would cover the object's own frame.
    symbol->show_hrt = 0;
    symbol->output_options |= BARCODE_NO_QUIET_ZONES;
    if (type->Options & boItf14) {
        symbol->output_options |= BARCODE_BIND;
        symbol->border_width = 0;
    }
    QString data = AData;
    QString display;
    TAsWritten written;
    if (!PrepareInput(*type, AOptions, *symbol, data, display, written, AError))
        return false;
    const QByteArray bytes = InputBytes(*type, AOptions, data, *symbol);
    int result = ZBarcode_Encode(symbol.get(), reinterpret_cast<const unsigned char *>(bytes.constData()),
                                 static_cast<int>(bytes.size()));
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
    const std::vector<double> edges = (type->Options & boTwoWidth) && symbol->rows == 1
                                          ? WideBarEdges(*symbol, AOptions.WideBarRatio)
                                          : std::vector<double>();
    for (const zint_vector_rect *rect = symbol->vector->rectangles; rect; rect = rect->next) {
        QRectF dark(rect->x / unit, rect->y / unit, rect->width / unit, rect->height / unit);
        if (!edges.empty()) {
            const double left = EdgeAt(edges, dark.left());
            dark = QRectF(left, dark.top(), EdgeAt(edges, dark.right()) - left, dark.height());
        }
        if (!dark.isEmpty())
            ASymbol.Dark.append(dark);
    }
    ASymbol.Size = QSizeF(edges.empty() ? symbol->width : edges.back(), symbol->vector->height / unit);
    ASymbol.Matrix = type->Options & boMatrix;
    ASymbol.Text = !display.isEmpty() ? display : QString::fromUtf8(reinterpret_cast<const char *>(symbol->text));
    // The designer writes Code 39 without its start and stop asterisks.
    if (type->Symbology == BARCODE_CODE39 && ASymbol.Text.size() >= 2 && ASymbol.Text.startsWith(u'*')
        && ASymbol.Text.endsWith(u'*'))
        ASymbol.Text = ASymbol.Text.mid(1, ASymbol.Text.size() - 2);
    if (ASymbol.Text.isEmpty() && !ASymbol.Matrix)
        ASymbol.Text = data;
    if (!written.Digits.isEmpty()) {
        // libzint drew the right check digit: the same symbol with the digits as written, add-on unchanged.
        TEanUpcModules modules;
        if (!EncodeEanUpc(written.Kind, written.Digits, modules, AError))
            return false;
        ASymbol.Dark = EanUpcDarkAreas(modules, ASymbol.Dark);
        ASymbol.Text = written.Digits + MainAndAddOn(ASymbol.Text).second;
    }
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
    const auto restore = qScopeGuard([&] { APainter.restore(); });
    // Bar edges snap to whole device pixels on raster devices: grey edges make bars look wider or narrower to a
    // scanner. PDF output stays exact vector geometry.
    APainter.setRenderHint(QPainter::Antialiasing, false);
    APainter.fillPath(path, AColor);
}

QString ReportBarcodeDesignText(const TReportObject &AView)
{
    const QString text = AView.Text();
    if (!text.isEmpty() || !AView.HasAttribute(QStringLiteral("HexData")))
        return text;
    return DecodeHexData(AView.Attribute(QStringLiteral("HexData")));
}

void SetReportBarcodeDesignText(TReportObject &AView, const QString &AText)
{
    if (!IsReportBarcode2DView(AView)) {
        AView.SetText(AText);
        return;
    }
    QStringEncoder encoder(QStringEncoder::Utf16LE);
    const QByteArray bytes = encoder.encode(AText);
    AView.SetAttribute(QStringLiteral("HexData"), QString::fromLatin1(bytes.toHex().toUpper()));
    AView.RemoveAttribute(QStringLiteral("Text"));
}

QString ReportBarcodeData(const TReportObject &AView, const IReportContext &AContext)
{
    const QString expression = AView.Expression().trimmed();
    if (!expression.isEmpty())
        return ReportValueToText(TReportExpression::Evaluate(expression, AContext));
    const QString field = AView.Attribute(QStringLiteral("DataField"));
    if (!field.isEmpty())
        return ReportValueToText(
            TReportExpression::Evaluate(QStringLiteral("<%1.\"%2\">").arg(AView.DataSetName(), field), AContext));
    return ExpandReportMemo(ReportBarcodeDesignText(AView), AContext);
}

void PaintBarcodeView(QPainter &APainter, const TReportObject &AView, const QRectF &ARect, const QString &AData)
{
    const bool twoD = IsReportBarcode2DView(AView);
    // A person without the bound value still gets a card; only a fixed empty text of a linear code is a fault
    // of the template and reported.
    const bool bound = !AView.Expression().trimmed().isEmpty() || AView.HasAttribute(QStringLiteral("DataField"));
    if (AData.isEmpty() && (twoD || bound))
        return;
    QString barType = AView.BarType().trimmed();
    if (barType.isEmpty())
        barType = twoD ? QStringLiteral("bcCodeQR") : QStringLiteral("bcCode39");
    TReportBarcodeSymbol symbol;
    QString reason;
    if (!EncodeReportBarcode(barType, AData, ReportBarcodeOptions(AView), symbol, reason))
        throw EBadgoraError(
            QStringLiteral("%1: Der Barcode kann \"%2\" nicht darstellen (%3).").arg(AView.Name(), AData, reason));

    APainter.save();
    const auto restore = qScopeGuard([&] { APainter.restore(); });
    if (NormalizedDegrees(AView.Rotation()) % 90 == 0)
        APainter.setClipRect(ARect);
    const QRectF box = TurnPainter(APainter, ARect, AView.Rotation());
    if (symbol.Matrix)
        DrawMatrixBarcode(APainter, AView, symbol, box, AData);
    else
        DrawLinearBarcode(APainter, AView, symbol, box);
}

bool IsReportBarcode2DView(const TReportObject &AView)
{
    return AView.ClassName().compare(QStringLiteral("TfrxBarcode2DView"), Qt::CaseInsensitive) == 0;
}
