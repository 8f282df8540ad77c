#pragma once

#include <QString>
#include <QStringList>

// The working files exchanged with the encoder tool.

// The lines of a text file the tool wrote: a byte-order mark selects UTF-8 or UTF-16, otherwise
// Windows-1252; a line ends at CR, LF or both. False when the file cannot be read.
bool ReadToolFile(const QString &APath, QStringList &ALines);

// "code.dat": the key data followed by CR LF, UTF-8 with byte-order mark, replacing any earlier file.
// Readable and writable by its owner only; nothing is left of it when writing fails.
bool WriteCodeFile(const QString &APath, const QString &AData);

// The outcome of "error.dat".
struct TToolResult {
    bool bSuccess = false;
    int iCode = 0;
    QString cMessage;
};
// A failure without a message of the tool's own gets one: the code, or the damaged first line.
TToolResult EvaluateResultFile(const QString &APath);

// True for an ID as the encoder reads it from a card: hexadecimal digits only, at most 20 of them.
bool IsCardId(const QString &ACardId);

// "uid.dat": line 1 the card's ID, line 2 (optional) the card type (0 when it is not a number).
// False when the file is missing, has no line or its first line is blank.
bool ReadUidFile(const QString &APath, QString &ACardId, int &ACardType, bool &AHasType);

// The card's ID as SALTO receives it: padded to 14 digits (DESFire on the left, Mifare on the
// right with "0"), then its seven byte groups in reverse order.
QString CardIdForShip(const QString &ACardId, int ACardType);
