#include "TPortraitRenderer.h"

#include <QBuffer>
#include <QFont>
#include <QPainter>
#include <QPainterPath>

namespace {

// FNV-1a with a final mix: qHash is seeded per process, but a user's colour must not change between
// runs; the mix gives neighbours such as P000003 and P000007 clearly different colours.
quint32 StableHash(const QString &AText)
{
    quint32 hash = 2166136261u;
    for (QChar c : AText) {
        hash ^= c.unicode();
        hash *= 16777619u;
    }
    hash ^= hash >> 16;
    hash *= 0x85EBCA6Bu;
    hash ^= hash >> 13;
    hash *= 0xC2B2AE35u;
    return hash ^ (hash >> 16);
}

QString InitialOf(const QString &AName)
{
    const QString trimmed = AName.trimmed();
    return trimmed.isEmpty() ? QString() : trimmed.left(1).toUpper();
}

// Head and shoulders, so that the picture reads as a portrait even when shrunk on a card.
void DrawSilhouette(QPainter &APainter, const QColor &AColour)
{
    using R = TPortraitRenderer;
    APainter.setPen(Qt::NoPen);
    APainter.setBrush(AColour);
    APainter.drawEllipse(QPointF(R::cWidth / 2.0, 165.0), 82.0, 95.0);
    QPainterPath shoulders;
    shoulders.moveTo(25.0, R::cHeight);
    shoulders.cubicTo(30.0, 285.0, 90.0, 262.0, R::cWidth / 2.0, 262.0);
    shoulders.cubicTo(210.0, 262.0, 270.0, 285.0, R::cWidth - 25.0, R::cHeight);
    shoulders.closeSubpath();
    APainter.drawPath(shoulders);
}

QFont PixelFont(int APixelSize, bool ABold)
{
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(APixelSize);
    font.setBold(ABold);
    return font;
}

} // namespace

QImage TPortraitRenderer::Portrait(const QString &AFirstName, const QString &ALastName, const QString &AExtUserID)
{
    const int hue = int(StableHash(AExtUserID) % 360u);
    QImage image(cWidth, cHeight, QImage::Format_RGB32);
    image.fill(QColor::fromHsv(hue, 110, 170));
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    DrawSilhouette(painter, QColor::fromHsv(hue, 70, 215));

    painter.setPen(QColor::fromHsv(hue, 160, 90));
    painter.setFont(PixelFont(96, true));
    painter.drawText(QRect(0, 70, cWidth, 190), Qt::AlignCenter, InitialOf(AFirstName) + InitialOf(ALastName));
    painter.setFont(PixelFont(22, false));
    painter.drawText(QRect(0, cHeight - 50, cWidth, 40), Qt::AlignCenter, AExtUserID);
    return image;
}

QImage TPortraitRenderer::NoPhoto()
{
    QImage image(cWidth, cHeight, QImage::Format_RGB32);
    image.fill(QColor(0xE4, 0xE4, 0xE4));
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    DrawSilhouette(painter, QColor(0xBD, 0xBD, 0xBD));
    painter.setPen(QColor(0x6E, 0x6E, 0x6E));
    painter.setFont(PixelFont(24, false));
    painter.drawText(QRect(0, cHeight - 50, cWidth, 40), Qt::AlignCenter, QStringLiteral("Kein Foto"));
    return image;
}

QByteArray TPortraitRenderer::Encode(const QImage &AImage, const char *AFormat)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    if (qstrcmp(AFormat, "PNG") == 0) {
        // A palette image with light compression: a third of the pixel data and no filtering, so
        // that writing 100,000 users is not spent in zlib. The portraits have few colours, so it is exact.
        const QImage indexed = AImage.convertToFormat(QImage::Format_Indexed8, Qt::ThresholdDither | Qt::AvoidDither);
        if (!indexed.save(&buffer, AFormat, cPngQuality))
            return QByteArray();
    } else if (!AImage.save(&buffer, AFormat, cJpegQuality)) {
        return QByteArray();
    }
    return bytes;
}
