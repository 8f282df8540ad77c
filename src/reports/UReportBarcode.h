#pragma once

#include <QColor>
#include <QList>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <QStringList>

class IReportContext;
class QPainter;
class TReportObject;

// Barcodes of the templates' bar types (bcCode128, bcCode_2_5_interleaved, bcCodeEAN13, bcCodeQR, …) through
// libzint, kept as dark rectangles in module units so that any painter (image, PDF, printer, designer) draws
// them sharp at its own resolution.

struct TReportBarcodeSymbol {
    QList<QRectF> Dark;  // dark areas in modules (narrow bar widths), x to the right and y down
    QSizeF Size;         // the whole symbol in modules, without quiet zones
    bool Matrix = false; // 2D and stacked codes, whose modules must keep their aspect ratio
    QString Text;        // human-readable text as the code carries it, e.g. with the EAN check digit
};

// What a view's attributes ask of the symbol itself (its placement on the card is PaintBarcodeView's).
struct TReportBarcodeOptions {
    bool CheckSum = false;   // CalcCheckSum: add the optional check digit, compute the one of EAN and UPC
    double WideBarRatio = 2; // WideBarRatio: width of the wide elements of two-width codes, in narrow ones
    QString Encoding;        // BarProperties.Encoding of QR codes: qrAuto, qrUTF8BOM, qrUTF8NoBOM, qrISO88591, …
    QString ErrorLevel;      // BarProperties.ErrorLevels of QR codes: ecL, ecM, ecQ, ecH
};

// The bar types EncodeReportBarcode can draw, in the templates' spelling, for the designer's choice list: those
// of the linear view (TfrxBarcodeView) or of the 2D view (TfrxBarcode2DView), as the original designer keeps
// them apart. Older spellings of this system (bcCode2_5_interleaved, …) are read as well but not offered.
QStringList ReportBarcodeTypes(bool ATwoDimensional);

// Is the view a 2D bar code (TfrxBarcode2DView), letter case ignored?
bool IsReportBarcode2DView(const TReportObject &AView);

// The options written in AView's attributes.
TReportBarcodeOptions ReportBarcodeOptions(const TReportObject &AView);

// Encodes AData. EAN-8, EAN-13, UPC-A and UPC-E data without the check digit are padded with leading zeros
// and get theirs; a given check digit is drawn as written, even when it is not the right one, unless
// AOptions.CheckSum asks to compute it anew (as the template designer does). They may carry an add-on after "+".
// False with the reason in AError (libzint's own words where it gives one) when the bar type is unknown or
// the symbology cannot hold the data.
bool EncodeReportBarcode(const QString &ABarType, const QString &AData, const TReportBarcodeOptions &AOptions,
                         TReportBarcodeSymbol &ASymbol, QString &AError);

// Fills the dark areas of ASymbol in AColor, its whole Size stretched onto ATarget (painter units).
void PaintReportBarcode(QPainter &APainter, const TReportBarcodeSymbol &ASymbol, const QRectF &ATarget,
                        const QColor &AColor);

// The bar code's data as written in the template, which the designer and the design view show: its Text,
// or for a 2D view the HexData its designer stores (UTF-16 in hex digits).
QString ReportBarcodeDesignText(const TReportObject &AView);

// Sets the design text as the template designer stores it: HexData for a 2D view (an old Text attribute is
// dropped, as it would win), Text for a linear one.
void SetReportBarcodeDesignText(TReportObject &AView, const QString &AText);

// The data a printed bar code carries: the value of its Expression, else of its DataField in its data set,
// else its design text with [expressions] expanded. Throws EBadgoraError when an expression fails.
QString ReportBarcodeData(const TReportObject &AView, const IReportContext &AContext);

// Paints the bar code view AView with the data AData into ARect (painter units = template pixels): the symbol
// of its bar type turned by its rotation, and below it the human-readable text. Fill and frame are the
// caller's. Empty data draw nothing, except for a linear code whose fixed text is empty. Throws EBadgoraError
// "<Name>: Der Barcode kann …" when the bar type cannot hold AData.
void PaintBarcodeView(QPainter &APainter, const TReportObject &AView, const QRectF &ARect, const QString &AData);
