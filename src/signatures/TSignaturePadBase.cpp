/*
 * Keeps a pad's display texts and captured strokes in display pixels and turns them into a screen
 * view, a picture or ISO data. DeviceOpen has to succeed before SignatureStart, which empties the
 * strokes and lets BeginStroke and AddPoint fill them. The two data readers refuse until the
 * capture has ended with at least one point. New texts and points, a start and a cancel are
 * announced through the handler given to SetChangedHandler.
 */
#include "signatures/TSignaturePadBase.h"

#include "signatures/USignatureIso.h"

#include <QBuffer>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>

namespace {

// Ink of the pad when the dialog leaves the colour to it.
const QColor cDefaultInk(0, 0, 139);

int TextFlags(int AAlignment)
{
    switch (AAlignment) {
    case 1: return Qt::AlignHCenter;
    case 2: return Qt::AlignRight;
    default: return Qt::AlignLeft;
    }
}

// AScale applies to the coordinates only; APenWidth must already be in the painter's units.
void DrawStrokes(QPainter &APainter, const QList<TSignatureStroke> &AStrokes, double AScale, double APenWidth)
{
    for (const TSignatureStroke &stroke : AStrokes) {
        if (stroke.Points.isEmpty())
            continue;
        // A lone point has no segment to draw, so without this branch a tap of the pen would
        // vanish.
        if (stroke.Points.size() == 1) {
            const TSignaturePoint &point = stroke.Points.first();
            APainter.drawPoint(QPointF(point.X * AScale, point.Y * AScale));
            continue;
        }
        for (int i = 1; i < stroke.Points.size(); ++i) {
            const TSignaturePoint &from = stroke.Points.at(i - 1);
            const TSignaturePoint &to = stroke.Points.at(i);
            // A firmer pen gives a broader line, as ink does.
            QPen pen = APainter.pen();
            // The pressure at the segment's end sets its width: 0.5 gives the nominal width, 0
            // half of it and 1 one and a half times. Points without pressure use the nominal
            // width.
            pen.setWidthF(to.fPressure ? APenWidth * (0.5 + *to.fPressure) : APenWidth);
            APainter.setPen(pen);
            APainter.drawLine(QPointF(from.X * AScale, from.Y * AScale), QPointF(to.X * AScale, to.Y * AScale));
        }
    }
}

} // namespace

TSignaturePadBase::TSignaturePadBase() : FFont(QStringLiteral("Arial")), FPenColor(cDefaultInk)
{
    FFont.setPixelSize(16);
}

bool TSignaturePadBase::DeviceOpen(int AIndex)
{
    // The count comes from the derived pad. A failed attempt also closes a pad that was open
    // before.
    FbOpen = AIndex >= 0 && AIndex < DeviceGetCount();
    return FbOpen;
}

void TSignaturePadBase::SignatureCancel()
{
    FbCapturing = false;
    FbStrokeOpen = false;
    FStrokes.clear();
    // The texts go along with the strokes, but the pad stays open, so a new capture can start
    // without another DeviceOpen.
    FTexts.clear();
    Changed();
}

void TSignaturePadBase::DisplaySetTarget(int)
{
    // The display has one layer; every target draws on it.
}

void TSignaturePadBase::DisplaySetFont(const QString &AName, int ASize, int AOptions)
{
    FFont = QFont(AName);
    // Qt requires a pixel size above 0, hence the lower limit of 1.
    FFont.setPixelSize(std::max(ASize, 1));
    FFont.setBold((AOptions & 1) != 0);
    FFont.setItalic((AOptions & 2) != 0);
}

int TSignaturePadBase::DisplayWidth() const
{
    return cDisplayWidth;
}

int TSignaturePadBase::DisplayHeight() const
{
    return cDisplayHeight;
}

void TSignaturePadBase::DisplaySetTextInRect(int ALeft, int ATop, int AWidth, int AHeight, int AAlignment,
                                             const QString &AText)
{
    TDisplayText text;
    text.bInRect = true;
    text.Rect = QRect(ALeft, ATop, AWidth, AHeight);
    text.iAlignment = AAlignment;
    text.cText = AText;
    // The font is copied with the text, so a later DisplaySetFont affects only texts added after
    // it. Texts accumulate until SignatureCancel.
    text.Font = FFont;
    FTexts.append(text);
    Changed();
}

void TSignaturePadBase::DisplaySetText(int AXPos, int AYPos, int AAlignment, const QString &AText)
{
    TDisplayText text;
    // bInRect stays false, which makes PaintControl place the text by its anchor.
    text.Anchor = QPoint(AXPos, AYPos);
    text.iAlignment = AAlignment;
    text.cText = AText;
    text.Font = FFont;
    FTexts.append(text);
    Changed();
}

void TSignaturePadBase::DisplayConfigPen(int AWidth, quint32 AColor)
{
    FiPenWidth = std::max(AWidth, 1);
    // Colour and width are not stored per stroke, so the next repaint applies them to strokes
    // already written too. No change is announced here.
    FPenColor = AColor > 0xFFFFFF ? cDefaultInk : QColor(QRgb(AColor));
}

bool TSignaturePadBase::SignatureStart()
{
    if (!FbOpen)
        return false;
    // Starting again during a capture discards the strokes so far; the display texts stay.
    FStrokes.clear();
    FbStrokeOpen = false;
    FbCapturing = true;
    Changed();
    return true;
}

bool TSignaturePadBase::SignatureStop()
{
    if (!FbCapturing)
        return false;
    FbCapturing = false;
    FbStrokeOpen = false;
    // This is the time that RenderSignature prints. A stop without a running capture returns
    // earlier and leaves it alone.
    FSigned = QDateTime::currentDateTime();
    return true;
}

bool TSignaturePadBase::HasSamples() const
{
    return std::any_of(FStrokes.cbegin(), FStrokes.cend(),
                       [](const TSignatureStroke &AStroke) { return !AStroke.Points.isEmpty(); });
}

QImage TSignaturePadBase::RenderSignature(int AResolution, bool ATimeStamp, int APenWidth) const
{
    // At 300 dpi this gives 11.81 dots per millimetre and a scale of 2.36, so the picture measures
    // 755 x 377 pixels. The limits of 50 and 1200 bound the size of the image.
    const double dotsPerMm = std::clamp(AResolution, 50, 1200) / 25.4;
    const double scale = cDisplayMmPerPixel * dotsPerMm;
    QImage image(int(cDisplayWidth * scale), int(cDisplayHeight * scale), QImage::Format_RGB32);
    image.fill(Qt::white);
    // Storing the density lets the picture print at the display's physical size.
    image.setDotsPerMeterX(int(dotsPerMm * 1000));
    image.setDotsPerMeterY(int(dotsPerMm * 1000));
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    // Width 0: half a millimetre, whatever the resolution.
    const double penWidth = APenWidth > 0 ? APenWidth : std::max(1.0, 0.5 * dotsPerMm);
    // Half a millimetre is 5.9 pixels at 300 dpi but only 0.98 at 50 dpi, where the minimum of 1
    // applies. A width given by the caller is in picture pixels and does not grow with the
    // resolution.
    painter.setPen(QPen(Qt::black, penWidth, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    DrawStrokes(painter, FStrokes, scale, penWidth);
    if (ATimeStamp && FSigned.isValid()) {
        QFont font(QStringLiteral("Arial"));
        font.setPixelSize(std::max(8, int(2.5 * dotsPerMm)));
        painter.setFont(font);
        painter.setPen(Qt::darkGray);
        painter.drawText(image.rect().adjusted(4, 4, -4, -4), Qt::AlignLeft | Qt::AlignBottom,
                         FSigned.toString(QStringLiteral("dd.MM.yyyy HH:mm:ss")));
    }
    return image;
}

bool TSignaturePadBase::SignatureSaveAsStream(int AResolution, bool ATimeStamp, int AFileType, int APenWidth,
                                              QByteArray &AStream)
{
    // Cleared first, so a refusal leaves no data from an earlier call.
    AStream.clear();
    if (FbCapturing || !HasSamples())
        return false;
    const char *format = nullptr;
    switch (AFileType) {
    case 1: format = "PNG"; break;
    case 2: format = "BMP"; break;
    case 3: format = "JPG"; break;
    default: return false;
    }
    QBuffer buffer(&AStream);
    buffer.open(QIODevice::WriteOnly);
    return RenderSignature(AResolution, ATimeStamp, APenWidth).save(&buffer, format, 90);
}

bool TSignaturePadBase::SignatureGetIsoData(int, const QByteArray &ACustomData, int ACustomDataBlocks,
                                            QByteArray &AData)
{
    AData.clear();
    if (FbCapturing || !HasSamples())
        return false;
    // The arguments are 10 units per pixel and 10 / 0.2 = 50 units per millimetre, so both follow
    // from the display constants.
    TIsoSignature iso = IsoSignatureOfStrokes(FStrokes, cIsoUnitsPerPixel, cIsoUnitsPerPixel / cDisplayMmPerPixel);
    // The block count only decides whether the custom data is attached; with 0 the data is
    // ignored.
    if (ACustomDataBlocks > 0)
        iso.ExtendedData = ACustomData;
    AData = WriteSignatureIso(iso);
    return true;
}

void TSignaturePadBase::PaintControl(QPainter &APainter, const QRect &ARect) const
{
    APainter.save();
    APainter.fillRect(ARect, Qt::white);
    APainter.translate(ARect.topLeft());
    // The smaller ratio keeps the proportions and fits the whole display: a 640 x 240 area gives
    // min(2, 1.5) = 1.5, and the rest stays white. Moving the origin before scaling keeps the
    // offset in the caller's pixels.
    const double scale = std::min(double(ARect.width()) / cDisplayWidth, double(ARect.height()) / cDisplayHeight);
    APainter.scale(scale, scale);
    APainter.setRenderHint(QPainter::Antialiasing);
    APainter.setRenderHint(QPainter::TextAntialiasing);
    APainter.setPen(Qt::black);
    for (const TDisplayText &text : FTexts) {
        APainter.setFont(text.Font);
        if (text.bInRect) {
            APainter.drawText(text.Rect, TextFlags(text.iAlignment) | Qt::AlignTop | Qt::TextWordWrap, text.cText);
            continue;
        }
        // One line whose anchor is its left edge, centre or right edge, at the top of the line.
        const QRect area(text.iAlignment == 2   ? text.Anchor.x() - cDisplayWidth
                         : text.iAlignment == 1 ? text.Anchor.x() - cDisplayWidth / 2
                                                : text.Anchor.x(),
                         text.Anchor.y(), cDisplayWidth, cDisplayHeight);
        // The area is one display width wide and shifted to suit the alignment: centred at 160 it
        // spans 0 to 320, and right-aligned at 310 it starts at -10 and ends at 310.
        APainter.drawText(area, TextFlags(text.iAlignment) | Qt::AlignTop | Qt::TextSingleLine, text.cText);
    }
    APainter.setPen(QPen(FPenColor, FiPenWidth * 1.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    // The scale is 1.0 because the painter is already scaled, which widens the pen as well.
    DrawStrokes(APainter, FStrokes, 1.0, FiPenWidth * 1.5);
    APainter.restore();
}

void TSignaturePadBase::SetChangedHandler(std::function<void()> AHandler)
{
    FChanged = std::move(AHandler);
}

void TSignaturePadBase::Changed() const
{
    // Without a handler changes pass silently; calling an empty std::function would throw.
    if (FChanged)
        FChanged();
}

void TSignaturePadBase::BeginStroke(const TSignaturePoint &APoint)
{
    if (!FbCapturing)
        return;
    FStrokes.append(TSignatureStroke());
    // Must be set before AddPoint, which ignores points while no stroke is open.
    FbStrokeOpen = true;
    AddPoint(APoint);
}

void TSignaturePadBase::AddPoint(const TSignaturePoint &APoint)
{
    if (!FbCapturing || !FbStrokeOpen)
        return;
    TSignaturePoint point = APoint;
    // Points beyond the edge are moved onto it rather than dropped: X = 325 becomes 319.
    point.X = std::clamp(point.X, 0.0, double(cDisplayWidth - 1));
    point.Y = std::clamp(point.Y, 0.0, double(cDisplayHeight - 1));
    FStrokes.last().Points.append(point);
    Changed();
}

void TSignaturePadBase::EndStroke()
{
    // The stroke's points are kept; further points are ignored until the next BeginStroke.
    FbStrokeOpen = false;
}
