#pragma once

#include <QString>

#include <pugixml.hpp>

// From answer text to document: the text from the first "<RequestResponse>" on (the whole text
// when there is none), written line by line with CR LF as UTF-8 with byte-order mark to
// TempFolder() + AFileName, then loaded from that file. On failure the file stays for inspection.
bool LoadAnswerDocument(const QString &AAnswer, const QString &AFileName, pugi::xml_document &ADoc,
                        QString &APath, QString &AError);

// The answer text from its first "<RequestResponse>" on.
QString CutAtRequestResponse(const QString &AAnswer);

// Reads a child element as a decimal integer; an absent or empty element or a text that is not
// an integer fails with a German message.
bool ReadXmlInteger(const pugi::xml_node &AParent, const char *AName, int &AValue, QString &AError);
// The text of a child element; the empty text when it is absent.
QString ReadXmlText(const pugi::xml_node &AParent, const char *AName);
