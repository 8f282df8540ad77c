/*
 * Converts whole text files between bytes and QString and cuts text into lines. DecodeText chooses
 * the encoding by the byte-order mark and reports it; handing that value to EncodeText writes the
 * text back in the same encoding with the same mark.
 */
#include "foundation/UTextFile.h"

#include "foundation/UCodePage.h"

#include <QStringDecoder>
#include <QStringEncoder>

namespace {

const QByteArray cBomUtf8 = QByteArrayLiteral("\xEF\xBB\xBF");
const QByteArray cBomUtf16LE = QByteArrayLiteral("\xFF\xFE");
const QByteArray cBomUtf16BE = QByteArrayLiteral("\xFE\xFF");

QString Decode(QStringConverter::Encoding AEncoding, QByteArrayView ABytes)
{
    // The whole text comes in one call, so an incomplete sequence at its end counts as an error
    // and is not held back for a next call.
    QStringDecoder decoder(AEncoding, QStringConverter::Flag::Stateless);
    return decoder.decode(ABytes);
}

QByteArray Encode(QStringConverter::Encoding AEncoding, const QString &AText)
{
    QStringEncoder encoder(AEncoding, QStringConverter::Flag::Stateless);
    return encoder.encode(AText);
}

} // namespace

QString DecodeText(const QByteArray &ABytes, TTextEncoding *AEncoding)
{
    TTextEncoding encoding = TTextEncoding::Ansi;
    QString text;
    if (ABytes.startsWith(cBomUtf8)) {
        encoding = TTextEncoding::Utf8;
        // The mark is cut off so that it does not become part of the text; a file holding nothing
        // else gives an empty text.
        text = Decode(QStringConverter::Utf8, QByteArrayView(ABytes).sliced(cBomUtf8.size()));
    } else if (ABytes.startsWith(cBomUtf16LE)) {
        encoding = TTextEncoding::Utf16LE;
        text = Decode(QStringConverter::Utf16LE, QByteArrayView(ABytes).sliced(cBomUtf16LE.size()));
    } else if (ABytes.startsWith(cBomUtf16BE)) {
        encoding = TTextEncoding::Utf16BE;
        text = Decode(QStringConverter::Utf16BE, QByteArrayView(ABytes).sliced(cBomUtf16BE.size()));
    } else {
        // Without a mark the content is not examined: UTF-8 bytes C3 A9 are read as two
        // characters, not as "é".
        text = FromAnsi(ABytes);
    }
    if (AEncoding)
        *AEncoding = encoding;
    return text;
}

QByteArray EncodeText(const QString &AText, TTextEncoding AEncoding)
{
    switch (AEncoding) {
    case TTextEncoding::Ansi: return ToAnsi(AText);
    case TTextEncoding::Utf8: return cBomUtf8 + Encode(QStringConverter::Utf8, AText);
    case TTextEncoding::Utf16LE: return cBomUtf16LE + Encode(QStringConverter::Utf16LE, AText);
    case TTextEncoding::Utf16BE: return cBomUtf16BE + Encode(QStringConverter::Utf16BE, AText);
    }
    return QByteArray();
}

QStringList SplitLines(const QString &AText)
{
    QStringList lines;
    const qsizetype n = AText.size();
    qsizetype start = 0;
    // Each pass takes one line: "a\r\n\rb" gives "a", "" and "b", while "a\n" stops after "a"
    // because start has reached n.
    while (start < n) {
        qsizetype end = start;
        while (end < n && AText.at(end) != QLatin1Char('\r') && AText.at(end) != QLatin1Char('\n'))
            ++end;
        lines.append(AText.mid(start, end - start));
        // Steps over the LF of a CR LF pair, which would otherwise add an empty line. The bounds
        // test comes first and also covers a last line without a break, where end equals n.
        if (end + 1 < n && AText.at(end) == QLatin1Char('\r') && AText.at(end + 1) == QLatin1Char('\n'))
            ++end;
        start = end + 1;
    }
    return lines;
}
