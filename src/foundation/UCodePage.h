#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringView>

// Windows-1252, the code page of the files that travel between installations (CONFIG.INI,
// printed.txt, the encoder tool's files). The five bytes that Windows-1252 leaves undefined
// map to U+0081, U+008D, U+008F, U+0090 and U+009D and back, as Windows does, so every byte
// survives a round trip. Characters without a byte become "?".
QByteArray ToAnsi(const QString &AText);
// Whether Windows-1252 has a byte for every character of the text, so ToAnsi writes no "?" for it.
bool FitsAnsi(QStringView AText);
QString FromAnsi(const QByteArray &ABytes);

// Text in the code page of that name, as XML declarations and the charsets of Windows fonts name them
// ("windows-1251", "GBK", "Shift_JIS", "ISO-8859-2"); false when the code page is unknown here or the
// bytes are not valid in it. Qt on Windows is built without ICU, so there the system's own code pages
// decode them.
bool DecodeCodePage(const QByteArray &AName, QByteArrayView ABytes, QString &AText);
bool CodePageKnown(const QByteArray &AName);
