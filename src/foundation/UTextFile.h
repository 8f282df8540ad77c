#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

// Text files that travel between installations: Windows-1252 unless a byte-order mark names
// UTF-8 or UTF-16, lines ended by CR, LF or both.
enum class TTextEncoding { Ansi, Utf8, Utf16LE, Utf16BE };

// Decodes the bytes after their byte-order mark; AEncoding (when given) tells which one was found.
QString DecodeText(const QByteArray &ABytes, TTextEncoding *AEncoding = nullptr);
// Encodes with the encoding's byte-order mark (none for Windows-1252).
QByteArray EncodeText(const QString &AText, TTextEncoding AEncoding);
// The lines of a text; CR LF, LF and CR each end a line, and the empty piece after a final line
// break is no line. Empty lines in between are kept.
QStringList SplitLines(const QString &AText);
