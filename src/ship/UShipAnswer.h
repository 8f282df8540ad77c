#pragma once

#include "ship/xmlShipBase.h"

#include <QString>

// The answer text from its first "<RequestResponse>" on; the whole text when there is none.
QString CutAtRequestResponse(const QString &AAnswer);
// The lines of the text (split at CR, LF or CR LF), each followed by CR LF.
QString JoinLinesCrLf(const QString &AText);
// Writes the text as UTF-8 with byte-order mark to TempFolder() + AFileName, replacing the file.
bool WriteTempCopy(const QString &AText, const QString &AFileName, QString &APath, QString &AError);

// From answer text to document: the text from its first "<RequestResponse>" on, written line by
// line as a TEMP copy under AFileName, loaded from that file. The file stays where it is; the caller
// deletes it when the Part that reads it says so.
bool LoadAnswerDocument(const QString &AAnswer, const QString &AFileName, pugi::xml_document &ADoc,
                        QString &APath, QString &AError);
