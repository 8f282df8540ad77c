#include "ship/UShipAnswer.h"

#include "foundation/UFolders.h"
#include "foundation/UTextFile.h"

#include <QFile>
#include <QFileInfo>

#include <cstring>

namespace {

// Replaces the file's content by ABytes. The file is overwritten and then cut to the new length
// instead of being emptied first: a file system like ext4 flushes a file that is emptied and written
// again at once, which costs milliseconds per answer.
// AOpen, when given, stays open for the next answer and is written over in place then.
bool WriteCopyFile(const QString &APath, const QByteArray &ABytes, QString &AError, QFile *AOpen = nullptr)
{
    QFile own;
    QFile &file = AOpen ? *AOpen : own;
    if (file.isOpen() && file.fileName() != APath)
        file.close();
    if (!file.isOpen())
        file.setFileName(APath);
    if ((!file.isOpen() && !file.open(QIODevice::ReadWrite)) || !file.seek(0) || file.write(ABytes) != ABytes.size() ||
        !file.resize(ABytes.size())) {
        file.close();
        AError = QStringLiteral("Die Datei %1 kann nicht geschrieben werden: %2").arg(APath, file.errorString());
        return false;
    }
    return true;
}

} // namespace

qsizetype FindInAnswer(QByteArrayView AIn, QByteArrayView AWhat, qsizetype AFrom)
{
    AFrom = qMax<qsizetype>(0, AFrom);
    if (AWhat.isEmpty())
        return AFrom <= AIn.size() ? AFrom : -1;
    // Markup is full of '<', '>' and '/': the search jumps from one occurrence of a rarer byte of AWhat
    // to the next (its first capital or '?') and compares there.
    qsizetype anchor = 0;
    for (qsizetype i = 0; i < AWhat.size(); ++i) {
        if ((AWhat[i] >= 'A' && AWhat[i] <= 'Z') || AWhat[i] == '?') {
            anchor = i;
            break;
        }
    }
    const char *const data = AIn.data();
    const qsizetype last = AIn.size() - AWhat.size(); // the last position a match can start at
    qsizetype at = AFrom;
    while (at <= last) {
        const void *hit = std::memchr(data + at + anchor, AWhat[anchor], size_t(last - at + 1));
        if (!hit)
            return -1;
        const qsizetype start = static_cast<const char *>(hit) - data - anchor;
        if (std::memcmp(data + start, AWhat.data(), size_t(AWhat.size())) == 0)
            return start;
        at = start + 1;
    }
    return -1;
}

TShipAnswerReader::TShipAnswerReader(QByteArray &AAnswer, qsizetype AMaxBytes) : FAnswer(AAnswer), FiMaxBytes(AMaxBytes)
{
    FAnswer.resize(0);
}

char *TShipAnswerReader::Reserve(qsizetype ACount)
{
    const qsizetype had = FAnswer.size();
    if (FAnswer.capacity() < had + ACount)
        FAnswer.reserve(qMax<qsizetype>(2 * FAnswer.capacity(), had + ACount));
    FAnswer.resize(had + ACount);
    FiReserved = ACount;
    return FAnswer.data() + had;
}

TShipAnswerReader::TState TShipAnswerReader::Commit(qsizetype AReceived)
{
    FAnswer.resize(FAnswer.size() - FiReserved + qBound<qsizetype>(0, AReceived, FiReserved));
    FiReserved = 0;
    if (FState != TState::Reading)
        return FState;
    const qsizetype pos = FindInAnswer(FAnswer, cEndTag, FiSearchFrom);
    if (pos >= 0) {
        FAnswer.truncate(pos + cEndTag.size());
        FState = TState::Complete;
        return FState;
    }
    // The end tag may begin in these last bytes and end in the next ones.
    FiSearchFrom = qMax<qsizetype>(0, FAnswer.size() - cEndTag.size() + 1);
    if (FAnswer.size() > FiMaxBytes)
        FState = TState::TooLarge;
    return FState;
}

TShipAnswerReader::TState TShipAnswerReader::Append(QByteArrayView ABytes)
{
    if (FState != TState::Reading)
        return FState;
    if (!ABytes.isEmpty())
        std::memcpy(Reserve(ABytes.size()), ABytes.data(), size_t(ABytes.size()));
    return Commit(ABytes.size());
}

QByteArray PeekLastUserID(QByteArrayView AAnswer, int AUsers)
{
    static constexpr QByteArrayView user = "<SaltoDBUser>";
    static constexpr QByteArrayView id = "<ExtUserID>";
    // Real servers say after the list that it ends there ("<EOF>1</EOF>").
    if (AAnswer.last(qMin<qsizetype>(AAnswer.size(), 128)).indexOf("<EOF>1</EOF>") >= 0)
        return QByteArray();
    qsizetype last = -1;
    for (int i = 0; i < AUsers; ++i) {
        last = FindInAnswer(AAnswer, user, last + 1);
        if (last < 0)
            return QByteArray();
    }
    last = qMax(last, AAnswer.lastIndexOf(user));
    const qsizetype from = FindInAnswer(AAnswer, id, last + user.size());
    if (from < 0)
        return QByteArray();
    const qsizetype start = from + id.size();
    qsizetype end = start;
    while (end < AAnswer.size() && AAnswer[end] != '<') {
        const auto c = static_cast<unsigned char>(AAnswer[end]);
        if (c >= 0x80 || c == '&')
            return QByteArray();
        ++end;
    }
    if (end >= AAnswer.size())
        return QByteArray();
    return AAnswer.sliced(start, end - start).toByteArray();
}

QString AnswerTooLargeMessage(qsizetype AMaxBytes)
{
    const qsizetype mb = 1024 * 1024;
    const QString limit = AMaxBytes % mb == 0 ? QStringLiteral("%1 MB").arg(AMaxBytes / mb)
                                              : QStringLiteral("%1 KB").arg(AMaxBytes / 1024);
    return QStringLiteral("Die Antwort von Salto ist größer als %1 und wird nicht weiter gelesen.").arg(limit);
}

bool IsExceptionAnswer(QByteArrayView AAnswer)
{
    return FindInAnswer(AAnswer, "<Exception>") >= 0;
}

namespace {

// Does the answer's XML declaration (the markup its text begins with after the frame header) name
// UTF-8, in any letter case and between either kind of quote?
bool AnswerDeclaresUtf8(QByteArrayView AAnswer)
{
    // The declaration is the first markup; only the frame header stands before it.
    const qsizetype open = AAnswer.indexOf('<');
    if (open < 0 || !AAnswer.sliced(open).startsWith("<?xml"))
        return false;
    const qsizetype close = AAnswer.indexOf("?>", open);
    if (close < 0)
        return false;
    const QByteArrayView declaration = AAnswer.sliced(open, close - open);
    const auto blank = [](char AChar) { return AChar == ' ' || AChar == '\t' || AChar == '\r' || AChar == '\n'; };
    qsizetype i = declaration.indexOf("encoding");
    if (i < 0)
        return false;
    i += 8;
    while (i < declaration.size() && blank(declaration[i]))
        ++i;
    if (i >= declaration.size() || declaration[i] != '=')
        return false;
    ++i;
    while (i < declaration.size() && blank(declaration[i]))
        ++i;
    if (i >= declaration.size() || (declaration[i] != '"' && declaration[i] != '\''))
        return false;
    const qsizetype end = declaration.indexOf(declaration[i], i + 1);
    return end >= 0 && declaration.sliced(i + 1, end - i - 1).toByteArray().toLower() == "utf-8";
}

} // namespace

bool AnswerIsUtf8(QByteArrayView AAnswer)
{
    return AnswerDeclaresUtf8(AAnswer) && AAnswer.isValidUtf8();
}

QString DecodeShipAnswer(QByteArrayView AAnswer)
{
    return AnswerIsUtf8(AAnswer) ? QString::fromUtf8(AAnswer) : QString::fromLatin1(AAnswer);
}

QString CutAtRequestResponse(const QString &AAnswer)
{
    const qsizetype pos = AAnswer.indexOf(QStringLiteral("<RequestResponse>"));
    return pos < 0 ? AAnswer : AAnswer.mid(pos);
}

QString JoinLinesCrLf(const QString &AText)
{
    const QStringList lines = SplitLines(AText);
    return lines.isEmpty() ? QString() : lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n");
}

namespace {

QString TextBeforeRootError()
{
    return QStringLiteral("Die Antwort von Salto ist kein gültiges XML: Text vor dem Wurzelelement.");
}

// The outcome of parsing an answer copy: a parse error names its position, and a document needs a root.
bool CheckParsedAnswer(const pugi::xml_parse_result &AResult, const pugi::xml_document &ADoc, QString &AError)
{
    if (!AResult) {
        AError = QStringLiteral("Die Antwort von Salto ist kein gültiges XML (%1, Position %2).")
                     .arg(QString::fromUtf8(AResult.description()))
                     .arg(AResult.offset);
        return false;
    }
    if (!ADoc.document_element()) {
        AError = QStringLiteral("Die Antwort von Salto enthält kein XML-Dokument.");
        return false;
    }
    return true;
}

} // namespace

bool WriteTempCopy(const QString &AText, const QString &AFileName, QString &APath, QString &AError)
{
    APath = TempFolder() + AFileName;
    return WriteCopyFile(APath, QByteArrayLiteral("\xEF\xBB\xBF") + AText.toUtf8(), AError);
}

bool LoadAnswerDocument(const QString &AAnswer, const QString &AFileName, pugi::xml_document &ADoc,
                        QString &APath, QString &AError)
{
    const QString text = JoinLinesCrLf(CutAtRequestResponse(AAnswer));
    if (!WriteTempCopy(text, AFileName, APath, AError))
        return false;

    // Only markup may stand before the root element: an answer whose root start tag carries
    // attributes is not cut above and still begins with the frame header.
    const qsizetype first = text.indexOf(QLatin1Char('<'));
    if (first < 0 || !QStringView(text).left(first).trimmed().isEmpty() ||
        text.indexOf(QStringLiteral("<?xml"), first + 1) > 0) {
        AError = TextBeforeRootError();
        return false;
    }

    return CheckParsedAnswer(ADoc.load_file(QFile::encodeName(APath).constData()), ADoc, AError);
}

QByteArray AnswerCopyBytes(const QByteArray &AAnswer)
{
    QByteArray copy;
    AnswerCopyBytes(AAnswer, copy);
    return copy;
}

namespace {

// The copy's loop for either reading of the answer's bytes: AUtf8 copies every byte that is not a line
// break as it is; otherwise a byte beyond ASCII is an ISO-8859-1 character and becomes its two UTF-8 bytes.
template <bool AUtf8>
void CopyAnswerLines(const char *p, const char *const end, QByteArray &copy)
{
    bool lineOpen = false; // a line has begun that no line break has ended yet
    while (p < end) {
        // The run up to the next byte that needs more than copying.
        const char *run = p;
        // Eight bytes at a time while none of them is a line break (or, read as ISO-8859-1, beyond ASCII).
        while (end - run >= 8) {
            quint64 word;
            std::memcpy(&word, run, 8);
            constexpr quint64 ones = 0x0101010101010101ULL;
            constexpr quint64 highs = 0x8080808080808080ULL;
            const quint64 cr = word ^ (ones * '\r');
            const quint64 lf = word ^ (ones * '\n');
            // A high bit of the first term marks a CR or LF byte; the word's own high bits mark the bytes
            // beyond ASCII, which stop the run only when they are ISO-8859-1 characters.
            const quint64 breaks = ((cr - ones) & ~cr) | ((lf - ones) & ~lf);
            const quint64 stops = AUtf8 ? breaks : (word | breaks);
            if ((stops & highs) != 0)
                break;
            run += 8;
        }
        while (run < end && (AUtf8 || static_cast<unsigned char>(*run) < 0x80) && *run != '\r' && *run != '\n')
            ++run;
        if (run > p) {
            copy.append(p, run - p);
            lineOpen = true;
            p = run;
            continue;
        }
        const auto c = static_cast<unsigned char>(*p++);
        if (c == '\r' || c == '\n') {
            if (c == '\r' && p < end && *p == '\n')
                ++p;
            copy.append("\r\n", 2);
            lineOpen = false;
        } else {
            const char utf8[2] = {static_cast<char>(0xC0 | (c >> 6)), static_cast<char>(0x80 | (c & 0x3F))};
            copy.append(utf8, 2);
            lineOpen = true;
        }
    }
    if (lineOpen)
        copy.append("\r\n", 2);
}

} // namespace

void AnswerCopyBytes(const QByteArray &AAnswer, QByteArray &ACopy)
{
    const qsizetype root = FindInAnswer(AAnswer, "<RequestResponse>");
    const char *p = AAnswer.constData() + (root < 0 ? 0 : root);
    const char *const end = AAnswer.constData() + AAnswer.size();
    QByteArray &copy = ACopy;
    copy.resize(0);
    copy.reserve(3 + (end - p) + (end - p) / 16 + 2);
    copy.append("\xEF\xBB\xBF", 3);
    if (p == end)
        return;
    if (AnswerIsUtf8(AAnswer))
        CopyAnswerLines<true>(p, end, copy);
    else
        CopyAnswerLines<false>(p, end, copy);
}

bool LoadAnswerBytes(const QByteArray &AAnswer, const QString &AFileName, QByteArray &ACopy, pugi::xml_document &ADoc,
                     QString &APath, QString &AError, QFile *AFile)
{
    AnswerCopyBytes(AAnswer, ACopy);
    const QByteArray &copy = ACopy;
    // The file kept open from the page before is where this copy goes too: the folder was checked then.
    if (AFile && AFile->isOpen() && QFileInfo(AFile->fileName()).fileName() == AFileName)
        APath = AFile->fileName();
    else
        APath = TempFolder() + AFileName;
    if (!WriteCopyFile(APath, copy, AError, AFile))
        return false;

    // Only markup may stand before the root element (see LoadAnswerDocument), blanks as QChar::isSpace
    // knows them. The copy's text starts after the byte-order mark; line breaks stay line breaks in it.
    const QByteArrayView text = QByteArrayView(copy).sliced(3);
    const qsizetype first = text.indexOf('<');
    bool onlyBlanks = first >= 0;
    for (qsizetype i = 0; onlyBlanks && i < first; ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        // Beyond ASCII a character stands there as two bytes; U+0085 and U+00A0 are the blanks among them.
        if (c == 0xC2 && i + 1 < first &&
            (static_cast<unsigned char>(text[i + 1]) == 0x85 || static_cast<unsigned char>(text[i + 1]) == 0xA0))
            ++i;
        else
            onlyBlanks = c == ' ' || (c >= '\t' && c <= '\r');
    }
    if (!onlyBlanks || FindInAnswer(text, "<?xml", first + 1) > 0) {
        AError = TextBeforeRootError();
        return false;
    }

    // In place: the copy's bytes are not needed any more once the file is written.
    return CheckParsedAnswer(
        ADoc.load_buffer_inplace(ACopy.data(), static_cast<size_t>(ACopy.size()), cAnswerParseOptions), ADoc, AError);
}
