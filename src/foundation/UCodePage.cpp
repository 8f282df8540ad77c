/*
 * Converts between Unicode text and single-byte Windows-1252 through one table for bytes 0x80 to
 * 0x9F, and decodes bytes in other character sets by name. Both Windows-1252 directions work one
 * UTF-16 unit to one byte and share that table, so what one writes the other reads back. Named
 * character sets go to Qt's decoder first; on Windows, names Qt does not accept are turned into a
 * code page number for the system's own conversion.
 */
#include "foundation/UCodePage.h"

#include <QHash>
#include <QStringDecoder>

#include <array>

#ifdef Q_OS_WIN
#include <windows.h>
#endif

namespace {

// Bytes 0x80..0x9F; the undefined ones map to the C1 control of the same value.
constexpr std::array<char16_t, 32> cHighTable = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

// The byte of a character; -1 when Windows-1252 has none.
int ByteOf(char16_t AChar)
{
    // Only these ranges have equal code and byte. U+0080 to U+009F must go through the table:
    // U+0080 is not in it and yields -1, while U+20AC sits at index 0 and yields 0x80.
    if (AChar < 0x80 || (AChar >= 0xA0 && AChar <= 0xFF))
        return AChar;
    for (std::size_t i = 0; i < cHighTable.size(); ++i) {
        if (cHighTable[i] == AChar)
            return int(0x80 + i);
    }
    return -1;
}

char EncodeChar(char16_t AChar)
{
    const int byte = ByteOf(AChar);
    return byte < 0 ? '?' : static_cast<char>(byte);
}

} // namespace

QByteArray ToAnsi(const QString &AText)
{
    QByteArray bytes;
    bytes.resize(AText.size());
    // A character outside the basic plane is two UTF-16 units and so becomes two question marks.
    for (qsizetype i = 0; i < AText.size(); ++i)
        bytes[i] = EncodeChar(AText.at(i).unicode());
    return bytes;
}

bool FitsAnsi(QStringView AText)
{
    for (const QChar c : AText)
        if (ByteOf(c.unicode()) < 0)
            return false;
    return true;
}

QString FromAnsi(const QByteArray &ABytes)
{
    QString text;
    text.resize(ABytes.size());
    for (qsizetype i = 0; i < ABytes.size(); ++i) {
        // Plain char may be signed; without the cast, bytes from 0x80 up could turn negative and
        // miss the table.
        const auto byte = static_cast<unsigned char>(ABytes.at(i));
        text[i] = (byte >= 0x80 && byte < 0xA0) ? QChar(cHighTable[byte - 0x80]) : QChar(char16_t(byte));
    }
    return text;
}

#ifdef Q_OS_WIN
namespace {

// The Windows code page of a name; 0 when there is none.
unsigned WindowsCodePage(const QByteArray &AName)
{
    const QByteArray name = AName.toLower();
    for (const char *prefix : {"windows-", "cp"}) {
        if (name.startsWith(prefix)) {
            bool ok = false;
            const unsigned number = name.mid(qsizetype(qstrlen(prefix))).toUInt(&ok);
            return ok ? number : 0;
        }
    }
    if (name.startsWith("iso-8859-")) {
        bool ok = false;
        const unsigned part = name.mid(9).toUInt(&ok);
        // Part 15, for example, gives 28605; 0 tells the callers that no code page fits.
        return ok && part >= 1 && part <= 15 ? 28590 + part : 0;
    }
    static const QHash<QByteArray, unsigned> names{{"shift_jis", 932}, {"sjis", 932},           {"gbk", 936},
                                                   {"gb2312", 936},    {"gb18030", 54936},      {"big5", 950},
                                                   {"euc-kr", 949},    {"ks_c_5601-1987", 949}, {"koi8-r", 20866},
                                                   {"koi8-u", 21866}};
    return names.value(name, 0);
}

} // namespace
#endif

bool DecodeCodePage(const QByteArray &AName, QByteArrayView ABytes, QString &AText)
{
    // Stateless makes a sequence cut off at the end of the bytes an error instead of keeping it
    // for a next call.
    QStringDecoder decoder(AName.constData(), QStringDecoder::Flag::Stateless);
    if (decoder.isValid()) {
        AText = decoder(ABytes);
        // Malformed input returns false, yet AText has already been overwritten.
        return !decoder.hasError();
    }
#ifdef Q_OS_WIN
    const unsigned codePage = WindowsCodePage(AName);
    if (codePage == 0 || !IsValidCodePage(codePage))
        return false;
    // MultiByteToWideChar fails on a length of 0, so empty input is answered here, after the name
    // has been checked.
    if (ABytes.isEmpty()) {
        AText.clear();
        return true;
    }
    const int size = int(ABytes.size());
    // This first call only measures the length in UTF-16 units; invalid bytes make it return 0.
    const int length = MultiByteToWideChar(codePage, MB_ERR_INVALID_CHARS, ABytes.data(), size, nullptr, 0);
    if (length <= 0)
        return false;
    AText.resize(length);
    return MultiByteToWideChar(codePage, MB_ERR_INVALID_CHARS, ABytes.data(), size,
                               reinterpret_cast<wchar_t *>(AText.data()), length) == length;
#else
    return false;
#endif
}

bool CodePageKnown(const QByteArray &AName)
{
    if (QStringDecoder(AName.constData()).isValid())
        return true;
#ifdef Q_OS_WIN
    const unsigned codePage = WindowsCodePage(AName);
    return codePage != 0 && IsValidCodePage(codePage);
#else
    return false;
#endif
}
