/*
 * Finds the image file inside stored picture data, turns it into an image to draw, and builds the
 * stored form from a PNG. ReportPictureFile removes the property wrapper with BinaryProperty if
 * there is one; GraphicFile then peels off class name and size and asks ReportPictureFormat after
 * each step whether an image begins there. The bytes decide, and the class name is only skipped,
 * not compared. ReportPictureImage decodes the file found, or draws a placeholder for a metafile.
 */
#include "reports/UReportPicture.h"

#include <QPainter>
#include <QtEndian>

namespace {

constexpr char cVaBinary = 0x0A;
// The graphic's payload sits within the first bytes; a longer search would only find chance matches.
constexpr int cScanBytes = 64;

// Does not check the range: the caller must make sure that four bytes exist at AOffset.
quint32 Int32At(const QByteArray &AData, qsizetype AOffset)
{
    return qFromLittleEndian<quint32>(AData.constData() + AOffset);
}

// A Delphi short string of identifier characters at AOffset: its length, else 0.
int IdentifierAt(const QByteArray &AData, qsizetype AOffset)
{
    if (AOffset >= AData.size())
        return 0;
    const int length = static_cast<unsigned char>(AData.at(AOffset));
    // The last character sits at AOffset + length, so that index must exist: a name of 4 at offset
    // 0 needs 5 bytes.
    if (length < 2 || length > 63 || AOffset + length >= AData.size())
        return 0;
    for (int i = 1; i <= length; ++i) {
        const char c = AData.at(AOffset + i);
        if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_'))
            return 0;
    }
    return length;
}

// A property stream of one binary property (name, vaBinary, size, bytes): the bytes, else null.
QByteArray BinaryProperty(const QByteArray &AData)
{
    const int length = IdentifierAt(AData, 0);
    // For "Data" the length is 4: the name fills bytes 1 to 4, the type is byte 5, the size bytes
    // 6 to 9, and the value starts at 10, which is length + 6.
    if (length == 0 || AData.size() < length + 6 || AData.at(length + 1) != cVaBinary)
        return QByteArray();
    const quint32 size = Int32At(AData, length + 2);
    // The check above keeps the subtraction from going negative. Bytes left over after the value
    // are ignored.
    if (size > static_cast<quint32>(AData.size() - length - 6))
        return QByteArray();
    return AData.mid(length + 6, size);
}

// Gives AData back if it begins like a known image, else an empty array; AFormat is overwritten in
// both cases.
QByteArray Recognised(const QByteArray &AData, TReportPictureFormat &AFormat)
{
    AFormat = ReportPictureFormat(AData);
    return AFormat == TReportPictureFormat::None || AFormat == TReportPictureFormat::Unknown ? QByteArray() : AData;
}

// The graphic of a TPicture stream: the class name, then the file, or a 4-byte size and the file.
QByteArray GraphicFile(const QByteArray &AData, TReportPictureFormat &AFormat)
{
    QByteArray file = Recognised(AData, AFormat);
    if (!file.isEmpty())
        return file;
    const int length = IdentifierAt(AData, 0);
    if (length > 0) {
        const QByteArray rest = AData.mid(length + 1);
        file = Recognised(rest, AFormat);
        if (!file.isEmpty())
            return file;
        // Only when no image follows the class name directly are the next four bytes read as a
        // size. A size larger than the data is not used as a limit; the rest is then taken whole.
        if (rest.size() > 4) {
            const quint32 size = Int32At(rest, 0);
            file = Recognised(rest.mid(4, size <= static_cast<quint32>(rest.size() - 4) ? qsizetype(size) : -1), AFormat);
            if (!file.isEmpty())
                return file;
        }
    }
    // Layouts not known here: the first image signature near the start.
    for (qsizetype i = 1; i < qMin<qsizetype>(cScanBytes, AData.size()); ++i) {
        // Offset 0 was tried first. A WMF or BMP hit does not end the search, so another format
        // further on can still be found.
        file = Recognised(AData.mid(i), AFormat);
        if (!file.isEmpty() && AFormat != TReportPictureFormat::Wmf && AFormat != TReportPictureFormat::Bmp)
            return file;
    }
    // The last attempt left its own result in AFormat, so it is set anew for the failure.
    AFormat = AData.isEmpty() ? TReportPictureFormat::None : TReportPictureFormat::Unknown;
    return QByteArray();
}

// The size a metafile states for itself, in pixels at 96 dpi; empty when it states none.
QSize MetafileSize(const QByteArray &AFile, TReportPictureFormat AFormat)
{
    if (AFormat == TReportPictureFormat::Emf && AFile.size() >= 24) {
        const qint32 left = static_cast<qint32>(Int32At(AFile, 8));
        const qint32 top = static_cast<qint32>(Int32At(AFile, 12));
        const qint32 right = static_cast<qint32>(Int32At(AFile, 16));
        const qint32 bottom = static_cast<qint32>(Int32At(AFile, 20));
        // The bounds include their last pixel, hence the 1: 0 to 99 is 100 wide.
        return QSize(right - left + 1, bottom - top + 1);
    }
    if (AFormat == TReportPictureFormat::Wmf && AFile.size() >= 16 && static_cast<uchar>(AFile.at(0)) == 0xD7) {
        const auto word = [&AFile](int AOffset) { return qFromLittleEndian<qint16>(AFile.constData() + AOffset); };
        // The coordinates are signed, but the units per inch are not, so this word is converted
        // back. A width of 1440 at 1440 units per inch gives 96 pixels.
        const int inch = static_cast<quint16>(word(14));
        if (inch > 0)
            return QSize((word(10) - word(6)) * 96 / inch, (word(12) - word(8)) * 96 / inch);
    }
    return QSize();
}

QImage Placeholder(QSize ASize)
{
    // Also catches the invalid size that MetafileSize returns when none is stated, and keeps a
    // damaged header from asking for a huge image.
    if (ASize.width() < 8 || ASize.height() < 8 || ASize.width() > 4000 || ASize.height() > 4000)
        ASize = QSize(160, 120);
    QImage image(ASize, QImage::Format_ARGB32_Premultiplied);
    image.fill(QColor(0xE6, 0xE6, 0xE6));
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    // Moved in by half a pixel so the one-pixel pen falls on whole pixels at the edge.
    const QRectF frame = QRectF(image.rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    painter.setPen(QPen(QColor(0x80, 0x80, 0x80), 1));
    painter.drawRect(frame);
    painter.drawLine(frame.topLeft(), frame.bottomRight());
    painter.drawLine(frame.bottomLeft(), frame.topRight());
    return image;
}

} // namespace

TReportPictureFormat ReportPictureFormat(const QByteArray &AFile)
{
    if (AFile.isEmpty())
        return TReportPictureFormat::None;
    if (AFile.startsWith("\x89PNG\r\n\x1a\n"))
        return TReportPictureFormat::Png;
    if (AFile.startsWith("\xFF\xD8\xFF"))
        return TReportPictureFormat::Jpeg;
    if (AFile.startsWith("GIF87a") || AFile.startsWith("GIF89a"))
        return TReportPictureFormat::Gif;
    if (AFile.size() >= 18 && AFile.startsWith("BM")) {
        // Two letters alone prove little, so the header size that follows must be a known one too;
        // reading it takes 18 bytes.
        const quint32 header = Int32At(AFile, 14);
        if (header == 12 || header == 40 || header == 52 || header == 56 || header == 64 || header == 108 || header == 124)
            return TReportPictureFormat::Bmp;
    }
    if (AFile.size() >= 44 && Int32At(AFile, 0) == 1 && AFile.mid(40, 4) == " EMF")
        return TReportPictureFormat::Emf;
    // The lengths are given because these signatures contain zero bytes, at which a plain literal
    // would end.
    if (AFile.startsWith("\xD7\xCD\xC6\x9A") || AFile.startsWith(QByteArray("\x01\x00\x09\x00\x00\x03", 6))
        || AFile.startsWith(QByteArray("\x02\x00\x09\x00\x00\x03", 6)))
        return TReportPictureFormat::Wmf;
    return TReportPictureFormat::Unknown;
}

QByteArray ReportPictureFile(const QByteArray &AData, TReportPictureFormat *AFormat)
{
    TReportPictureFormat format = TReportPictureFormat::None;
    QByteArray file;
    const QByteArray property = BinaryProperty(AData);
    file = GraphicFile(property.isNull() ? AData : property, format);
    if (AFormat)
        *AFormat = format;
    return file;
}

QImage ReportPictureImage(const QByteArray &AData)
{
    TReportPictureFormat format = TReportPictureFormat::None;
    const QByteArray file = ReportPictureFile(AData, &format);
    if (format == TReportPictureFormat::Emf || format == TReportPictureFormat::Wmf)
        return Placeholder(MetafileSize(file, format));
    QImage image;
    if (!file.isEmpty())
        image.loadFromData(file);
    return image;
}

QByteArray ReportPictureData(const QByteArray &APng)
{
    // The leading bytes are the name lengths, 10 here and 4 for "Data". The stored size includes
    // the class name: a PNG of 100 bytes gives 111, and 121 bytes in total.
    const QByteArray graphic = QByteArray(1, '\x0A') + QByteArrayLiteral("TPNGObject") + APng;
    QByteArray size(4, '\0');
    qToLittleEndian<quint32>(static_cast<quint32>(graphic.size()), size.data());
    return QByteArray(1, '\x04') + QByteArrayLiteral("Data") + QByteArray(1, cVaBinary) + size + graphic;
}
