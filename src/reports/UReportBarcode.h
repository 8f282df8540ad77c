#pragma once

#include <QColor>
#include <QList>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <QStringList>

class QPainter;
class TReportObject;

// Barcodes of the templates' bar types (bcCode128, bcCodeEAN13, bcCodeQR, …) through libzint, kept as dark
// rectangles in module units so that any painter (image, PDF, printer, designer) draws them sharp at its
// own resolution.

struct TReportBarcodeSymbol {
    QList<QRectF> Dark;  // dark areas in modules (narrow bar widths), x to the right and y down
    QSizeF Size;         // the whole symbol in modules, without quiet zones
    bool Matrix = false; // 2D and stacked codes, whose modules must keep their aspect ratio
    QString Text;        // human-readable text as the code carries it, e.g. with the EAN check digit
};

// The bar types EncodeReportBarcode can draw, in the templates' spelling (for the designer's choice list).
QStringList ReportBarcodeTypes();

// Encodes AData. ACheckSum adds the optional check digit of Code 39 and 2 of 5; EAN and Code 128 always carry
// theirs (EAN: computed for 7 or 12 digits, checked for 8 or 13; shorter EAN data is padded with zeros).
// False with the reason in AError (libzint's own words where it gives one) when the bar type is unknown or
// the symbology cannot hold the data.
bool EncodeReportBarcode(const QString &ABarType, const QString &AData, bool ACheckSum, TReportBarcodeSymbol &ASymbol,
                         QString &AError);

// Fills the dark areas of ASymbol in AColor, its whole Size stretched onto ATarget (painter units).
void PaintReportBarcode(QPainter &APainter, const TReportBarcodeSymbol &ASymbol, const QRectF &ATarget,
                        const QColor &AColor);

// Paints the bar code view AView with the data AData into ARect (painter units = template pixels): the symbol
// of its bar type turned by its rotation, and below linear bars the human-readable text. Fill and frame are
// the caller's. Throws EBadgoraError "<Name>: Der Barcode kann …" when the bar type cannot hold AData.
void PaintBarcodeView(QPainter &APainter, const TReportObject &AView, const QRectF &ARect, const QString &AData);
