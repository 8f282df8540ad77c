// The SHIP client's answer reader: bytes arrive in pieces (the first two bytes of the input choose the
// limit and the piece sizes). Whatever the pieces, the reader must end where the first end tag of the
// whole stream ends, stop as too large only when more than the limit came without one, and the
// Exception test and the quick search must find what a plain search finds.
#include "FuzzFiles.h"

#include "ship/UShipAnswer.h"

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *AData, size_t ASize)
{
    if (ASize < 2)
        return 0;
    const qsizetype limit = 1 + qsizetype(AData[0]) * 64;
    const qsizetype chunk = 1 + AData[1] % 64;
    const QByteArrayView stream(reinterpret_cast<const char *>(AData) + 2, qsizetype(ASize) - 2);
    const QByteArrayView endTag = TShipAnswerReader::cEndTag;

    QByteArray answer("left over from the last answer");
    TShipAnswerReader reader(answer, limit);
    if (!answer.isEmpty())
        FuzzFiles::Broken("the reader starts with bytes of the last answer");
    qsizetype used = 0;
    TShipAnswerReader::TState state = reader.Commit(0);
    // Pieces of varying size, some of them read into a larger room than what arrives.
    for (int turn = 0; used < stream.size() && state == TShipAnswerReader::TState::Reading; ++turn) {
        const qsizetype size = qMin(stream.size() - used, chunk + turn % 3);
        if (turn % 2 == 0) {
            state = reader.Append(stream.sliced(used, size));
        } else {
            char *room = reader.Reserve(size + 7);
            std::memcpy(room, stream.data() + used, size_t(size));
            state = reader.Commit(size);
        }
        used += size;
    }

    const qsizetype end = stream.indexOf(endTag);
    switch (state) {
    case TShipAnswerReader::TState::Complete:
        if (end < 0 || answer != stream.first(end + endTag.size()))
            FuzzFiles::Broken("complete answer is not the stream up to its first end tag");
        if (IsExceptionAnswer(answer) != (QByteArrayView(answer).indexOf("<Exception>") >= 0))
            FuzzFiles::Broken("Exception test differs from a plain search");
        break;
    case TShipAnswerReader::TState::TooLarge:
        if (answer.size() <= limit || (end >= 0 && end + endTag.size() <= used))
            FuzzFiles::Broken("too large without cause", QString::number(answer.size()));
        if (answer != stream.first(used))
            FuzzFiles::Broken("too large answer lost bytes");
        break;
    case TShipAnswerReader::TState::Reading:
        if (end >= 0 || answer != stream || answer.size() > limit)
            FuzzFiles::Broken("still reading, but the answer is there or too large");
        break;
    }

    // The quick search against a plain one, from a few starting points, for a needle out of the stream.
    if (stream.size() >= 4) {
        const qsizetype from = AData[0] % (stream.size() + 1);
        const qsizetype length = 1 + AData[1] % qMin<qsizetype>(24, stream.size());
        const QByteArrayView needle = stream.sliced(stream.size() - length);
        for (const qsizetype at : {qsizetype(0), from, stream.size() + 3}) {
            if (FindInAnswer(stream, needle, at) != stream.indexOf(needle, at))
                FuzzFiles::Broken("quick search differs from a plain one", QString::number(at));
        }
        for (const QByteArrayView tag : {QByteArrayView("<RequestResponse>"), endTag, QByteArrayView("<?xml")}) {
            if (FindInAnswer(stream, tag, from) != stream.indexOf(tag, from))
                FuzzFiles::Broken("quick search of a tag differs from a plain one");
        }
    }
    return 0;
}
