#pragma once

#include <QString>

class QImage;
class QPainter;
class QRectF;
class TReportObject;

// Paints one view of a template into a rectangle the way the template designer shows it: fill, content
// (text, bar code, picture, shape, line, gradient), frame and drop shadow. Printing, the preview, the PDF
// export, the design view and the designer's canvas all draw through it, so what is designed is what is
// printed. Painter units are template pixels (96 dpi).
class TReportViewPainter {
public:
    // AText: a memo's expanded text or a barcode's data; in the design view and the designer the text as
    // written. For a picture the path of its linked file (empty or unreadable: the embedded picture).
    // Throws EBadgoraError when a bar code cannot hold its data.
    static void Paint(QPainter &APainter, const TReportObject &AView, const QRectF &ARect, const QString &AText);
    // Whether Paint draws this kind of object; other kinds are kept in the template but not drawn.
    static bool Paints(const TReportObject &AView);
    // The page's background picture over its printable area, to be drawn before anything else on the page.
    static void PaintPageBackground(QPainter &APainter, const TReportObject &APage);
    // What cannot be drawn as written (a bar code whose text its type cannot hold): a red hatched box
    // with the reason, so that the designer and the design view show where it lies.
    static void PaintFailed(QPainter &APainter, const QRectF &ARect, const QString &AMessage);
    // An object of a kind Paint does not draw, as the designer shows it: a grey hatched box with its class
    // name, at least 8 pixels each way.
    static void PaintUnknown(QPainter &APainter, const TReportObject &AView, const QRectF &ARect);
    // The page's area inside its margins, in template pixels from the paper's top left corner.
    static QRectF PrintableRect(const TReportObject &APage);

    // Pieces of Paint, for callers that draw parts of a view themselves.
    static void PaintFill(QPainter &APainter, const TReportObject &AView, const QRectF &ARect);
    static void PaintFrame(QPainter &APainter, const TReportObject &AView, const QRectF &ARect);
    // A picture view's image in its rectangle: stretched (keeping the aspect ratio when asked) or at its own
    // size, centred when asked, clipped to the rectangle.
    static void PaintPictureImage(QPainter &APainter, const TReportObject &AView, const QRectF &ARect,
                                  const QImage &AImage);
};
