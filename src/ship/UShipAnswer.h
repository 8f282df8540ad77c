#pragma once

#include "ship/xmlShipBase.h"

#include <QString>

class QFile;

// The first AWhat in AIn from AFrom on, -1 when there is none; what QByteArrayView::indexOf gives,
// many times faster on long answers.
qsizetype FindInAnswer(QByteArrayView AIn, QByteArrayView AWhat, qsizetype AFrom = 0);

// Collects one answer as its bytes come off the connection, straight into AAnswer (whose memory may
// serve answer after answer): it is complete with the first "</RequestResponse>", which ends it (bytes
// after it are dropped), and too large once more than AMaxBytes have come without the end tag.
class TShipAnswerReader {
public:
    enum class TState { Reading, Complete, TooLarge };

    static constexpr QByteArrayView cEndTag = "</RequestResponse>";

    // Empties AAnswer, keeping its memory.
    TShipAnswerReader(QByteArray &AAnswer, qsizetype AMaxBytes);
    // Room for ACount more bytes at the end of the answer, to read into; Commit then tells how many
    // arrived there (none at all is fine: it looks at what is there).
    char *Reserve(qsizetype ACount);
    TState Commit(qsizetype AReceived);
    // Reserve, copy and Commit in one.
    TState Append(QByteArrayView ABytes);
    qsizetype MaxBytes() const { return FiMaxBytes; }

private:
    QByteArray &FAnswer;
    qsizetype FiMaxBytes;
    qsizetype FiSearchFrom = 0;
    qsizetype FiReserved = 0;
    TState FState = TState::Reading;
};

// The ExtUserID of the last user in a user list answer, read from its bytes before the answer is parsed:
// the text of the first "<ExtUserID>" after the last "<SaltoDBUser>". Empty when the answer holds fewer
// than AUsers users or says that it ends the list ("<EOF>1</EOF>"), or when the text is not plain ASCII
// (an entity, a character beyond ASCII): only the parser reads those right. A guess the parse confirms
// or not; nothing may rely on it.
QByteArray PeekLastUserID(QByteArrayView AAnswer, int AUsers);

// The message for an answer that went beyond AMaxBytes without its end tag.
QString AnswerTooLargeMessage(qsizetype AMaxBytes);
// Does a complete answer report an error (an "<Exception>" anywhere in it)?
bool IsExceptionAnswer(QByteArrayView AAnswer);

// Are the answer's bytes UTF-8? Only when its declaration says so and they are valid UTF-8: real
// SALTO servers write UTF-8, while an answer without that declaration, or one that names it but
// carries other bytes, is read as ISO-8859-1, each byte the character of the same code.
bool AnswerIsUtf8(QByteArrayView AAnswer);
// The answer's characters, read as AnswerIsUtf8 decides.
QString DecodeShipAnswer(QByteArrayView AAnswer);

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

// The TEMP copy of an answer straight from its bytes, in one pass: byte-order mark, then the text from
// the first "<RequestResponse>" on as UTF-8, every line followed by CR LF. The same bytes as
// WriteTempCopy writes for JoinLinesCrLf(CutAtRequestResponse(DecodeShipAnswer(answer))): UTF-8 bytes
// are copied as they are, ISO-8859-1 bytes beyond ASCII become two. The second form writes them into
// ACopy, reusing its memory.
QByteArray AnswerCopyBytes(const QByteArray &AAnswer);
void AnswerCopyBytes(const QByteArray &AAnswer, QByteArray &ACopy);
// How LoadAnswerBytes parses: element texts are kept in the element itself, which saves a node per
// text; the readers read texts through xml_node::text(), which finds them either way.
inline constexpr unsigned int cAnswerParseOptions = pugi::parse_default | pugi::parse_embed_pcdata;
// LoadAnswerDocument for the answer's bytes as they came off the wire: the same TEMP copy and the same
// checks. The copy's bytes go to ACopy and the document is parsed in them, in place: ACopy must
// outlive ADoc and stay as it is while ADoc is read. AFile, when given, keeps the copy's file open from
// one answer to the next (the pages of a load), which saves opening and closing it for every page.
bool LoadAnswerBytes(const QByteArray &AAnswer, const QString &AFileName, QByteArray &ACopy, pugi::xml_document &ADoc,
                     QString &APath, QString &AError, QFile *AFile = nullptr);
