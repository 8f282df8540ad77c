// What the SALTO stand-in reads from a client: the bytes of a connection, cut into frames and each
// request answered. The first byte of the input chooses how many bytes arrive per read. However they
// arrive, the frames cut out are the same, nothing is waited for beyond the request limit, and every
// request gets an answer document.
#include "FuzzFiles.h"

#include "TShipSimServer.h"
#include "TSimUserGenerator.h"

#include <QCoreApplication>

#include <cstdint>
#include <memory>

namespace {

TSaltoSimulator &Simulator()
{
    static std::unique_ptr<TSaltoSimulator> simulator = [] {
        QString error;
        std::optional<TSimUsers> users = TSimUsers::FromList(TSimUserGenerator::Generate(5), error);
        if (!users)
            FuzzFiles::Broken("no users", error);
        return std::make_unique<TSaltoSimulator>(std::move(*users));
    }();
    return *simulator;
}

struct TCut {
    QList<QByteArray> Requests;
    bool bInvalid = false;
    qsizetype iLeft = 0;
};

TCut CutFrames(QByteArrayView AStream, qsizetype AChunk)
{
    TShipFrameReader reader;
    TCut cut;
    for (qsizetype used = 0; used < AStream.size() && !cut.bInvalid; used += AChunk) {
        reader.Append(AStream.sliced(used, qMin(AChunk, AStream.size() - used)));
        for (;;) {
            QByteArray request;
            const TShipFrameReader::TResult result = reader.Next(request);
            if (result == TShipFrameReader::TResult::NeedMore)
                break;
            if (result == TShipFrameReader::TResult::Invalid) {
                cut.bInvalid = true;
                if (reader.Buffered() != 0)
                    FuzzFiles::Broken("an invalid frame leaves bytes behind");
                break;
            }
            if (request.size() > TShipFrameReader::cMaxRequestBytes)
                FuzzFiles::Broken("request beyond the limit");
            cut.Requests.append(request);
        }
    }
    cut.iLeft = reader.Buffered();
    return cut;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *AArgc, char ***AArgv)
{
    static QCoreApplication app(*AArgc, *AArgv);
    qputenv("TEMP", FuzzFiles::Folder().path().toLocal8Bit());
    Simulator();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *AData, size_t ASize)
{
    if (ASize < 1)
        return 0;
    const QByteArrayView stream(reinterpret_cast<const char *>(AData) + 1, qsizetype(ASize) - 1);
    const TCut pieces = CutFrames(stream, 1 + AData[0] % 32);
    const TCut whole = CutFrames(stream, qMax<qsizetype>(1, stream.size()));
    // Frames do not depend on how the bytes were split, up to an invalid header: pieces may stop at it
    // a frame earlier than the whole, never later.
    if (pieces.bInvalid != whole.bInvalid || pieces.Requests != whole.Requests ||
        (!whole.bInvalid && pieces.iLeft != whole.iLeft))
        FuzzFiles::Broken("frames depend on how the bytes arrive", QString::number(pieces.Requests.size()) +
                                                                       QStringLiteral(" / ") +
                                                                       QString::number(whole.Requests.size()));
    for (const QByteArray &request : whole.Requests) {
        // As the server reads a request: in the encoding its declaration names, without the declaration.
        const TSimReply reply = Simulator().Reply(TShipSimServer::RequestText(request));
        if (!reply.Document.startsWith(QStringLiteral("<RequestResponse>")) ||
            !reply.Document.endsWith(QStringLiteral("</RequestResponse>")))
            FuzzFiles::Broken("reply is no answer document", reply.Document.left(80));
        // Both styles frame it; the real one counts the bytes of the UTF-8 document.
        (void)TShipSimServer::FramedAnswer(reply.Document, TSimStyle::Classic);
        const QByteArray real = TShipSimServer::FramedAnswer(reply.Document, TSimStyle::Real);
        const qsizetype slash = real.indexOf('/', 7);
        if (slash < 0 || real.mid(7, slash - 7).toLongLong() != real.size() - slash - 1)
            FuzzFiles::Broken("real frame length is not the document's bytes", QString::fromLatin1(real.left(40)));
    }
    return 0;
}
