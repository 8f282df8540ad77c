#include "reports/TReportViewPainter.h"

#include "reports/TReportObject.h"
#include "reports/UReportBarcode.h"
#include "reports/UReportMemo.h"
#include "reports/UReportPainting.h"
#include "reports/UReportPicture.h"
#include "reports/UReportUnits.h"

#include <QCache>
#include <QImage>
#include <QLinearGradient>
#include <QMutex>
#include <QMutexLocker>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>

#include <cmath>

namespace {

using TKind = TReportObject::TKind;

// Delphi colour constants as templates write them.
constexpr qint64 cClBlack = 0;
constexpr qint64 cClWhite = 0xFFFFFF;
constexpr qint64 cClGray = 0x808080;

constexpr double cHatchStep = 8;        // pixels between hatch lines, as the Windows hatch brushes have them
constexpr double cShadowWidth = 4;      // the designer's default drop shadow
constexpr double cArrowLength = 20;     // the designer's default arrow head
constexpr double cArrowWidth = 5;

const QString cGradientView = QStringLiteral("TfrxGradientView");

QColor ColorAttribute(const TReportObject &AView, const QString &AName, qint64 ADefault)
{
    return ReportColor(AView.Integer(AName, ADefault));
}

// One line of a frame, a line view or a shape outline.
struct TLineStyle {
    QColor Color;
    double Width = 1;
    QString Style; // fsSolid, fsDash, fsDot, fsDashDot, fsDashDotDot, fsDouble, fsAltDot
};

// A side's own line (Frame.LeftLine.Color …) where the template writes one, else the frame's.
TLineStyle FrameLine(const TReportObject &AView, const QString &ASide)
{
    const QString prefix = QStringLiteral("Frame.") + ASide + QStringLiteral("Line.");
    const auto own = [&](const QString &AName) -> QString {
        return ASide.isEmpty() || !AView.HasAttribute(prefix + AName) ? QStringLiteral("Frame.") + AName
                                                                       : prefix + AName;
    };
    TLineStyle line;
    line.Color = ColorAttribute(AView, own(QStringLiteral("Color")), cClBlack);
    line.Width = AView.Number(own(QStringLiteral("Width")), 1);
    line.Style = AView.Attribute(own(QStringLiteral("Style")), QStringLiteral("fsSolid")).trimmed();
    return line;
}

// Dashes keep their length in pixels on thin lines and grow with thick ones, so a 0.5 px dashed frame still
// shows its gaps; the caps are flat so a dot stays a dot.
QPen StyledPen(const TLineStyle &ALine)
{
    QPen pen(ALine.Color, qMax(0.0, ALine.Width));
    QList<qreal> pixels;
    if (ALine.Style == QStringLiteral("fsDash"))
        pixels = {6, 3};
    else if (ALine.Style == QStringLiteral("fsDot"))
        pixels = {1, 2};
    else if (ALine.Style == QStringLiteral("fsAltDot"))
        pixels = {1, 1};
    else if (ALine.Style == QStringLiteral("fsDashDot"))
        pixels = {6, 2, 1, 2};
    else if (ALine.Style == QStringLiteral("fsDashDotDot"))
        pixels = {6, 2, 1, 2, 1, 2};
    if (pixels.isEmpty())
        return pen;
    const double unit = ALine.Width > 0 ? ALine.Width : 1;
    const double scale = qMax(1.0, unit) / unit;
    for (qreal &length : pixels)
        length *= scale;
    pen.setCapStyle(Qt::FlatCap);
    pen.setDashPattern(pixels);
    return pen;
}

// A double line is two lines of the given width, one width apart on each side of where a single one would lie.
void DrawStyledLine(QPainter &APainter, const QLineF &ALine, const TLineStyle &AStyle)
{
    if (AStyle.Style != QStringLiteral("fsDouble")) {
        APainter.setPen(StyledPen(AStyle));
        APainter.drawLine(ALine);
        return;
    }
    TLineStyle solid = AStyle;
    solid.Style = QStringLiteral("fsSolid");
    APainter.setPen(StyledPen(solid));
    const double length = ALine.length();
    if (length <= 0)
        return;
    const double width = AStyle.Width > 0 ? AStyle.Width : 1;
    const QPointF normal = QPointF(-ALine.dy(), ALine.dx()) / length * width;
    APainter.drawLine(ALine.translated(normal));
    APainter.drawLine(ALine.translated(-normal));
}

void PaintHatch(QPainter &APainter, const QRectF &ARect, const QString &AStyle, const QColor &AColor)
{
    const bool horizontal = AStyle == QStringLiteral("bsHorizontal") || AStyle == QStringLiteral("bsCross");
    const bool vertical = AStyle == QStringLiteral("bsVertical") || AStyle == QStringLiteral("bsCross");
    // Forward diagonals run down to the right, backward ones up to the right, as the Windows hatches do.
    const bool forward = AStyle == QStringLiteral("bsFDiagonal") || AStyle == QStringLiteral("bsDiagCross");
    const bool backward = AStyle == QStringLiteral("bsBDiagonal") || AStyle == QStringLiteral("bsDiagCross");
    if (!(horizontal || vertical || forward || backward) || ARect.isEmpty())
        return;
    QList<QLineF> lines;
    // Lines lie on pixel centres, so that at 96 dpi each is one sharp pixel wide.
    const double first = cHatchStep / 2 - 0.5;
    if (horizontal)
        for (double y = ARect.top() + first; y < ARect.bottom(); y += cHatchStep)
            lines.append(QLineF(ARect.left(), y, ARect.right(), y));
    if (vertical)
        for (double x = ARect.left() + first; x < ARect.right(); x += cHatchStep)
            lines.append(QLineF(x, ARect.top(), x, ARect.bottom()));
    // Diagonals start on whole pixels, so that they run through pixel centres instead of between two pixels,
    // where screen and image painters would round them to different sides.
    const double height = ARect.height();
    const double diagonal = cHatchStep / 2;
    if (forward)
        for (double x = ARect.left() - height + diagonal; x < ARect.right(); x += cHatchStep)
            lines.append(QLineF(x, ARect.top(), x + height, ARect.bottom()));
    if (backward)
        for (double x = ARect.left() + diagonal; x < ARect.right() + height; x += cHatchStep)
            lines.append(QLineF(x, ARect.top(), x - height, ARect.bottom()));
    const TPainterStateGuard guard(APainter);
    APainter.setClipRect(ARect, Qt::IntersectClip);
    APainter.setPen(QPen(AColor, 1));
    APainter.drawLines(lines);
}

// Begin colour at the start (or at the edges for the centred, elliptic and rectangular kinds), end colour at
// the end (or in the middle).
void PaintGradient(QPainter &APainter, const QRectF &ARect, const QColor &ABegin, const QColor &AEnd,
                   const QString &AStyle)
{
    if (ARect.isEmpty())
        return;
    const TPainterStateGuard guard(APainter);
    APainter.setPen(Qt::NoPen);
    if (AStyle == QStringLiteral("gsElliptic")) {
        APainter.fillRect(ARect, ABegin);
        // A circle in a unit square stretched over the rectangle becomes the ellipse that touches its sides.
        APainter.translate(ARect.center());
        APainter.scale(ARect.width() / 2, ARect.height() / 2);
        QRadialGradient gradient(QPointF(0, 0), 1);
        gradient.setColorAt(0, AEnd);
        gradient.setColorAt(1, ABegin);
        APainter.fillRect(QRectF(-1, -1, 2, 2), gradient);
        return;
    }
    if (AStyle == QStringLiteral("gsRectangle")) {
        // Four triangles from the sides to the centre, each shading from its side inwards.
        const QPointF centre = ARect.center();
        const QPointF corners[] = {ARect.topLeft(), ARect.topRight(), ARect.bottomRight(), ARect.bottomLeft()};
        APainter.setRenderHint(QPainter::Antialiasing, false); // seams between the triangles would show
        for (int i = 0; i < 4; ++i) {
            const QPointF a = corners[i];
            const QPointF b = corners[(i + 1) % 4];
            QLinearGradient gradient((a + b) / 2, i % 2 == 0 ? QPointF((a.x() + b.x()) / 2, centre.y())
                                                             : QPointF(centre.x(), (a.y() + b.y()) / 2));
            gradient.setColorAt(0, ABegin);
            gradient.setColorAt(1, AEnd);
            APainter.setBrush(gradient);
            APainter.drawPolygon(QPolygonF({a, b, centre}));
        }
        return;
    }
    const bool vertical = AStyle == QStringLiteral("gsVertical") || AStyle == QStringLiteral("gsVertCenter");
    const bool centred = AStyle == QStringLiteral("gsVertCenter") || AStyle == QStringLiteral("gsHorizCenter");
    QLinearGradient gradient(ARect.topLeft(), vertical ? ARect.bottomLeft() : ARect.topRight());
    gradient.setColorAt(0, ABegin);
    if (centred) {
        gradient.setColorAt(0.5, AEnd);
        gradient.setColorAt(1, ABegin);
    } else {
        gradient.setColorAt(1, AEnd);
    }
    APainter.fillRect(ARect, gradient);
}

// The glass fill: one half in the colour, the other lightened by the blend towards white.
void PaintGlass(QPainter &APainter, const TReportObject &AView, const QRectF &ARect)
{
    const QColor color = ColorAttribute(AView, QStringLiteral("Fill.Color"), cClWhite);
    if (color.alpha() == 0)
        return;
    const double blend = qBound(0.0, AView.Number(QStringLiteral("Fill.Blend"), 0.5), 1.0);
    const QColor light = QColor::fromRgbF(color.redF() + (1 - color.redF()) * blend,
                                          color.greenF() + (1 - color.greenF()) * blend,
                                          color.blueF() + (1 - color.blueF()) * blend);
    const bool horizontal = AView.Attribute(QStringLiteral("Fill.Direction")).startsWith(QStringLiteral("foHorizontal"));
    APainter.fillRect(ARect, color);
    const QRectF half = horizontal ? QRectF(ARect.left(), ARect.top(), ARect.width() / 2, ARect.height())
                                   : QRectF(ARect.left(), ARect.top(), ARect.width(), ARect.height() / 2);
    APainter.fillRect(half, light);
}

// Decoded pictures by their stored text: the designer repaints often, and a card prints many times. Metafiles
// come as a grey placeholder of their size, as they are not drawn.
QImage DecodedPicture(const TReportObject &AObject, const QString &AAttribute)
{
    static QMutex mutex;
    static QCache<QString, QImage> cache(24);
    const QString key = AObject.Attribute(AAttribute);
    if (key.isEmpty())
        return QImage();
    {
        const QMutexLocker locker(&mutex);
        if (const QImage *found = cache.object(key))
            return *found;
    }
    const QImage image = ReportPictureImage(AObject.PictureData(AAttribute));
    const QMutexLocker locker(&mutex);
    cache.insert(key, new QImage(image));
    return image;
}

void PaintPicture(QPainter &APainter, const TReportObject &AView, const QRectF &ARect, const QString &AFile)
{
    QImage image;
    if (!AFile.trimmed().isEmpty())
        image.load(AFile.trimmed());
    if (image.isNull())
        image = DecodedPicture(AView, QStringLiteral("Picture.PropData"));
    // A missing or unreadable picture leaves its area empty, as a card without photo is still printable.
    if (!image.isNull())
        TReportViewPainter::PaintPictureImage(APainter, AView, ARect, image);
}

QPainterPath ShapePath(const TReportObject &AView, const QString &AKind, const QRectF &ARect)
{
    QPainterPath path;
    if (AKind == QStringLiteral("skEllipse")) {
        path.addEllipse(ARect);
    } else if (AKind == QStringLiteral("skRoundRectangle")) {
        // Curve gives the corner's size in tenths of the designer's units; without it the corner follows the size.
        const double curve = AView.Number(QStringLiteral("Curve"));
        const double shorter = qMin(ARect.width(), ARect.height());
        const double radius = curve > 0 ? qMin(curve * 5, shorter / 2) : shorter / 8;
        path.addRoundedRect(ARect, radius, radius);
    } else if (AKind == QStringLiteral("skTriangle")) {
        path.addPolygon(QPolygonF({QPointF(ARect.center().x(), ARect.top()), ARect.bottomRight(), ARect.bottomLeft()}));
        path.closeSubpath();
    } else if (AKind == QStringLiteral("skDiamond")) {
        const QPointF c = ARect.center();
        path.addPolygon(QPolygonF({QPointF(c.x(), ARect.top()), QPointF(ARect.right(), c.y()),
                                   QPointF(c.x(), ARect.bottom()), QPointF(ARect.left(), c.y())}));
        path.closeSubpath();
    } else {
        path.addRect(ARect);
    }
    return path;
}

void PaintShape(QPainter &APainter, const TReportObject &AView, const QRectF &ARect)
{
    const QString kind = AView.Attribute(QStringLiteral("Shape"), QStringLiteral("skRectangle")).trimmed();
    TLineStyle outline = FrameLine(AView, QString());
    if (outline.Style == QStringLiteral("fsDouble"))
        outline.Style = QStringLiteral("fsSolid");
    // The diagonals are lines only: bottom left to top right, and top left to bottom right.
    if (kind == QStringLiteral("skDiagonal1") || kind == QStringLiteral("skDiagonal2")) {
        DrawStyledLine(APainter, kind == QStringLiteral("skDiagonal1") ? QLineF(ARect.bottomLeft(), ARect.topRight())
                                                                       : QLineF(ARect.topLeft(), ARect.bottomRight()),
                       outline);
        return;
    }
    const QPainterPath path = ShapePath(AView, kind, ARect);
    {
        const TPainterStateGuard guard(APainter);
        APainter.setClipPath(path, Qt::IntersectClip);
        TReportViewPainter::PaintFill(APainter, AView, ARect);
    }
    APainter.setPen(StyledPen(outline));
    APainter.setBrush(Qt::NoBrush);
    APainter.drawPath(path);
}

void PaintArrow(QPainter &APainter, const QPointF &ATip, const QPointF &AFrom, const TReportObject &AView,
                const TLineStyle &AStyle)
{
    const QLineF back(ATip, AFrom);
    if (back.length() <= 0)
        return;
    const double length = AView.Number(QStringLiteral("ArrowLength"), cArrowLength);
    const double width = AView.Number(QStringLiteral("ArrowWidth"), cArrowWidth);
    const QPointF along = (AFrom - ATip) / back.length();
    const QPointF across(-along.y(), along.x());
    const QPointF base = ATip + along * length;
    const QPolygonF head({base + across * width, ATip, base - across * width});
    QPen pen(AStyle.Color, qMax(0.0, AStyle.Width));
    APainter.setPen(pen);
    if (AView.Flag(QStringLiteral("ArrowSolid"), false)) {
        APainter.setBrush(AStyle.Color);
        APainter.drawPolygon(head);
    } else {
        APainter.setBrush(Qt::NoBrush);
        APainter.drawPolyline(head);
    }
}

// From the line's start (Left, Top) to its end (Left + Width, Top + Height); the size may be negative.
void PaintLine(QPainter &APainter, const TReportObject &AView, const QRectF &ARect)
{
    TLineStyle style = FrameLine(AView, QString());
    if (!AView.HasAttribute(QStringLiteral("Frame.Color")) && AView.HasAttribute(QStringLiteral("Color")))
        style.Color = ColorAttribute(AView, QStringLiteral("Color"), cClBlack);
    const QLineF line(ARect.topLeft(), ARect.bottomRight());
    DrawStyledLine(APainter, line, style);
    if (AView.Flag(QStringLiteral("ArrowEnd"), false))
        PaintArrow(APainter, line.p2(), line.p1(), AView, style);
    if (AView.Flag(QStringLiteral("ArrowStart"), false))
        PaintArrow(APainter, line.p1(), line.p2(), AView, style);
}

void PaintShadow(QPainter &APainter, const TReportObject &AView, const QRectF &AContent, double AWidth)
{
    const QColor color = ColorAttribute(AView, QStringLiteral("Frame.ShadowColor"), cClBlack);
    if (color.alpha() == 0)
        return;
    APainter.fillRect(QRectF(AContent.right(), AContent.top() + AWidth, AWidth, AContent.height()), color);
    APainter.fillRect(QRectF(AContent.left() + AWidth, AContent.bottom(), AContent.width(), AWidth), color);
}

// A box standing in for an object: filled, hatched and outlined one screen pixel wide, with a centred text.
struct TBoxStyle {
    QColor Fill;
    QColor Hatch;
    QColor Outline;
    QColor Text;
    int TextPixels = 9;
    bool Clip = false; // the text stays inside the box
};

void PaintHatchedBox(QPainter &APainter, const QRectF &ARect, const TBoxStyle &AStyle, const QString &AText)
{
    const TPainterStateGuard guard(APainter);
    APainter.fillRect(ARect, AStyle.Fill);
    APainter.fillRect(ARect, QBrush(AStyle.Hatch, Qt::BDiagPattern));
    QPen outline(AStyle.Outline);
    outline.setCosmetic(true);
    APainter.setPen(outline);
    APainter.setBrush(Qt::NoBrush);
    APainter.drawRect(ARect);
    QFont font = APainter.font();
    font.setPixelSize(AStyle.TextPixels);
    APainter.setFont(font);
    APainter.setPen(AStyle.Text);
    if (AStyle.Clip)
        APainter.setClipRect(ARect, Qt::IntersectClip);
    APainter.drawText(ARect, Qt::AlignCenter | Qt::TextWordWrap, AText);
}

} // namespace

bool TReportViewPainter::Paints(const TReportObject &AView)
{
    switch (AView.Kind()) {
    case TKind::Memo:
    case TKind::Picture:
    case TKind::Line:
    case TKind::Shape:
    case TKind::Barcode:
        return true;
    default: return AView.ClassName() == cGradientView;
    }
}

void TReportViewPainter::Paint(QPainter &APainter, const TReportObject &AView, const QRectF &ARect,
                               const QString &AText)
{
    if (!Paints(AView))
        return;
    const TPainterStateGuard guard(APainter);
    const TKind kind = AView.Kind();
    if (kind == TKind::Line) {
        PaintLine(APainter, AView, ARect);
        return;
    }
    if (kind == TKind::Shape) {
        PaintShape(APainter, AView, ARect.normalized());
        return;
    }
    // The drop shadow lies inside the object: the view itself gives up the shadow's width right and below.
    QRectF content = ARect.normalized();
    const double shadow = AView.Flag(QStringLiteral("Frame.DropShadow"), false)
                              ? qMax(0.0, AView.Number(QStringLiteral("Frame.ShadowWidth"), cShadowWidth))
                              : 0;
    content.setWidth(qMax(0.0, content.width() - shadow));
    content.setHeight(qMax(0.0, content.height() - shadow));

    if (AView.ClassName() == cGradientView) {
        PaintGradient(APainter, content, ColorAttribute(AView, QStringLiteral("BeginColor"), cClGray),
                      ColorAttribute(AView, QStringLiteral("EndColor"), cClWhite),
                      AView.Attribute(QStringLiteral("Style"), QStringLiteral("gsHorizontal")).trimmed());
    } else {
        // A memo with AutoWidth is as wide as its text; fill and frame follow it.
        if (kind == TKind::Memo)
            content = ReportMemoRect(AView, content, AText);
        PaintFill(APainter, AView, content);
        const TPainterStateGuard contentGuard(APainter);
        switch (kind) {
        case TKind::Memo: PaintMemoView(APainter, AView, content, AText); break;
        case TKind::Barcode: PaintBarcodeView(APainter, AView, content, AText); break;
        case TKind::Picture: PaintPicture(APainter, AView, content, AText); break;
        default: break;
        }
    }
    PaintFrame(APainter, AView, content);
    if (shadow > 0)
        PaintShadow(APainter, AView, content, shadow);
}

void TReportViewPainter::PaintFill(QPainter &APainter, const TReportObject &AView, const QRectF &ARect)
{
    const QString type = AView.Attribute(QStringLiteral("FillType")).trimmed();
    if (type == QStringLiteral("ftGradient")) {
        PaintGradient(APainter, ARect, ColorAttribute(AView, QStringLiteral("Fill.StartColor"), cClWhite),
                      ColorAttribute(AView, QStringLiteral("Fill.EndColor"), cClBlack),
                      AView.Attribute(QStringLiteral("Fill.GradientStyle"), QStringLiteral("gsHorizontal")).trimmed());
        return;
    }
    if (type == QStringLiteral("ftGlass")) {
        PaintGlass(APainter, AView, ARect);
        return;
    }
    // Older templates write the brush as BrushStyle beside Color.
    const QString style = (AView.HasAttribute(QStringLiteral("Fill.Style"))
                               ? AView.Attribute(QStringLiteral("Fill.Style"))
                               : AView.Attribute(QStringLiteral("BrushStyle"), QStringLiteral("bsSolid")))
                              .trimmed();
    if (style == QStringLiteral("bsClear"))
        return;
    const QColor back = ReportColor(AView.FillColor());
    if (back.alpha() > 0)
        APainter.fillRect(ARect, back);
    if (!style.isEmpty() && style != QStringLiteral("bsSolid"))
        PaintHatch(APainter, ARect, style, ColorAttribute(AView, QStringLiteral("Fill.ForeColor"), cClBlack));
}

void TReportViewPainter::PaintFrame(QPainter &APainter, const TReportObject &AView, const QRectF &ARect)
{
    const int sides = AView.FrameTyp();
    if (sides == 0)
        return;
    const TPainterStateGuard guard(APainter);
    APainter.setBrush(Qt::NoBrush);
    if (sides & TReportObject::ftLeft)
        DrawStyledLine(APainter, QLineF(ARect.topLeft(), ARect.bottomLeft()), FrameLine(AView, QStringLiteral("Left")));
    if (sides & TReportObject::ftRight)
        DrawStyledLine(APainter, QLineF(ARect.topRight(), ARect.bottomRight()), FrameLine(AView, QStringLiteral("Right")));
    if (sides & TReportObject::ftTop)
        DrawStyledLine(APainter, QLineF(ARect.topLeft(), ARect.topRight()), FrameLine(AView, QStringLiteral("Top")));
    if (sides & TReportObject::ftBottom)
        DrawStyledLine(APainter, QLineF(ARect.bottomLeft(), ARect.bottomRight()),
                       FrameLine(AView, QStringLiteral("Bottom")));
}

void TReportViewPainter::PaintPictureImage(QPainter &APainter, const TReportObject &AView, const QRectF &ARect,
                                           const QImage &AImage)
{
    QRectF target(ARect.topLeft(), QSizeF(AImage.size())); // unstretched: its own pixel size at 96 dpi
    if (AView.Stretched())
        target.setSize(AView.KeepAspectRatio() ? QSizeF(AImage.size()).scaled(ARect.size(), Qt::KeepAspectRatio)
                                               : ARect.size());
    if (AView.Center())
        target.moveCenter(ARect.center());
    const TPainterStateGuard guard(APainter);
    APainter.setClipRect(ARect, Qt::IntersectClip);
    APainter.setRenderHint(QPainter::SmoothPixmapTransform);
    APainter.drawImage(target, AImage);
}

QRectF TReportViewPainter::PrintableRect(const TReportObject &APage)
{
    return QRectF(ReportMmToPixels(APage.LeftMargin()), ReportMmToPixels(APage.TopMargin()),
                  ReportMmToPixels(APage.PaperWidth() - APage.LeftMargin() - APage.RightMargin()),
                  ReportMmToPixels(APage.PaperHeight() - APage.TopMargin() - APage.BottomMargin()));
}

void TReportViewPainter::PaintPageBackground(QPainter &APainter, const TReportObject &APage)
{
    if (!APage.Flag(QStringLiteral("BackPictureVisible"), true))
        return;
    const QImage image = DecodedPicture(APage, QStringLiteral("BackPicture.PropData"));
    if (image.isNull())
        return;
    const QRectF printable = PrintableRect(APage);
    // Stretched over the printable area unless the page says otherwise; then at its own size in the corner.
    const QRectF target = APage.Flag(QStringLiteral("BackPictureStretched"), true)
                              ? printable
                              : QRectF(printable.topLeft(), QSizeF(image.size()));
    const TPainterStateGuard guard(APainter);
    APainter.setClipRect(printable, Qt::IntersectClip);
    APainter.setRenderHint(QPainter::SmoothPixmapTransform);
    APainter.drawImage(target, image);
}

void TReportViewPainter::PaintFailed(QPainter &APainter, const QRectF &ARect, const QString &AMessage)
{
    PaintHatchedBox(APainter, ARect,
                    TBoxStyle{QColor(0xFF, 0xE8, 0xE8), QColor(0xD0, 0x40, 0x40), QColor(0xC0, 0x30, 0x30),
                              QColor(0x60, 0x00, 0x00), 9, true},
                    AMessage);
}

void TReportViewPainter::PaintUnknown(QPainter &APainter, const TReportObject &AView, const QRectF &ARect)
{
    // Even a tiny or empty object of an unknown kind stays visible and can be grabbed.
    QRectF rect = ARect;
    if (rect.width() < 8)
        rect.setWidth(8);
    if (rect.height() < 8)
        rect.setHeight(8);
    PaintHatchedBox(APainter, rect,
                    TBoxStyle{QColor(0xE4, 0xE4, 0xE4), QColor(0x90, 0x90, 0x90), QColor(0x70, 0x70, 0x70),
                              QColor(0x30, 0x30, 0x30), 11, false},
                    AView.ClassName());
}
