#include "TShipSimServer.h"

#include <QDateTime>
#include <QRegularExpression>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTextStream>
#include <QTimer>

#include <memory>

namespace {

const QByteArray cFramePrefix = QByteArrayLiteral("STP/00/");
const QByteArray cFramePrefix01 = QByteArrayLiteral("STP/01/");

// Parses "STP/00/<n>/" or "STP/01/<n>/" at the start of ABuffer: the header length and n, or false while
// incomplete. AValid turns false when the bytes cannot be a frame header: n is one to ten decimal digits,
// no more than cMaxRequestBytes. The bytes alone decide, not how many of them have come so far.
bool ParseHeader(const QByteArray &ABuffer, qsizetype &AHeaderLength, qsizetype &ALength, bool &AValid)
{
    constexpr qsizetype maxDigits = 10;
    AValid = true;
    const qsizetype compare = qMin(ABuffer.size(), cFramePrefix.size());
    if (ABuffer.left(compare) != cFramePrefix.left(compare) && ABuffer.left(compare) != cFramePrefix01.left(compare)) {
        AValid = false;
        return false;
    }
    qsizetype at = cFramePrefix.size();
    qint64 length = 0;
    while (at < ABuffer.size() && ABuffer.at(at) >= '0' && ABuffer.at(at) <= '9' &&
           at - cFramePrefix.size() < maxDigits) {
        length = length * 10 + (ABuffer.at(at) - '0');
        ++at;
    }
    if (at >= ABuffer.size())
        return false; // the header is still coming
    const qsizetype digits = at - cFramePrefix.size();
    if (ABuffer.at(at) != '/' || digits == 0 || length > TShipFrameReader::cMaxRequestBytes) {
        AValid = false;
        return false;
    }
    ALength = length;
    AHeaderLength = at + 1;
    return true;
}

} // namespace

TShipFrameReader::TResult TShipFrameReader::Next(QByteArray &ARequest)
{
    // Line ends between requests belong to the previous frame; dropped in one go.
    qsizetype skip = 0;
    while (skip < FBuffer.size() && (FBuffer.at(skip) == '\r' || FBuffer.at(skip) == '\n'))
        ++skip;
    FBuffer.remove(0, skip);
    if (FBuffer.isEmpty())
        return TResult::NeedMore;
    qsizetype headerLength = 0;
    qsizetype length = 0;
    bool valid = true;
    if (!ParseHeader(FBuffer, headerLength, length, valid)) {
        if (valid)
            return TResult::NeedMore;
        FBuffer.clear();
        return TResult::Invalid;
    }
    if (FBuffer.size() < headerLength + length)
        return TResult::NeedMore;
    ARequest = FBuffer.mid(headerLength, length);
    FBuffer.remove(0, headerLength + length);
    return TResult::Request;
}

TShipSimServer::TShipSimServer(const TSimOptions &AOptions, std::unique_ptr<TSaltoSimulator> ASimulator,
                               QObject *AParent)
    : QObject(AParent), FOptions(AOptions),
      FSimulator(ASimulator ? std::move(ASimulator) : std::make_unique<TSaltoSimulator>()),
      FServer(new QTcpServer(this))
{
    connect(FServer, &QTcpServer::newConnection, this, &TShipSimServer::OnNewConnection);
}

TShipSimServer::~TShipSimServer() = default;

bool TShipSimServer::Listen(QString &AError)
{
    if (FServer->listen(FOptions.Bind, FOptions.iPort))
        return true;
    AError = FServer->errorString();
    return false;
}

quint16 TShipSimServer::Port() const
{
    return FServer->serverPort();
}

QByteArray TShipSimServer::FramedAnswer(const QString &ADocument, TSimStyle AStyle)
{
    const QByteArray text =
        AStyle == TSimStyle::Real
            ? QByteArrayLiteral("<?xml version='1.0' encoding='utf-8'?>") + ADocument.toUtf8()
            : (QStringLiteral("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>") + ADocument).toLatin1();
    QByteArray length = QByteArray::number(text.size());
    if (length.size() < 2)
        length.prepend('0');
    return cFramePrefix + length + '/' + text;
}

QString TShipSimServer::RequestText(const QByteArray &ARequest)
{
    // Only the declaration's encoding counts; a UTF-8 byte-order mark says UTF-8 as well.
    static const QRegularExpression declaration(QStringLiteral("^\\s*<\\?xml\\b[^>]*?\\?>"));
    static const QRegularExpression encoding(QStringLiteral("\\bencoding\\s*=\\s*[\"']([^\"']*)[\"']"));
    static const QByteArray bom = QByteArrayLiteral("\xEF\xBB\xBF");
    QByteArrayView bytes(ARequest);
    bool utf8 = bytes.startsWith(bom);
    if (utf8)
        bytes = bytes.sliced(bom.size());
    // The declaration is ASCII in both encodings, so it is found before the bytes are decoded.
    const QString head = QString::fromLatin1(bytes.first(qMin(bytes.size(), qsizetype(200))));
    const QRegularExpressionMatch found = declaration.match(head);
    qsizetype skip = 0;
    if (found.hasMatch()) {
        skip = found.capturedEnd();
        const QString name = encoding.match(found.captured()).captured(1).trimmed().toLower();
        utf8 = utf8 || name == QStringLiteral("utf-8") || name == QStringLiteral("utf8");
    }
    bytes = bytes.sliced(skip);
    return utf8 ? QString::fromUtf8(bytes) : QString::fromLatin1(bytes);
}

void TShipSimServer::OnNewConnection()
{
    // Every client is served on its own connection at once, as a SALTO server does: a desk that keeps its
    // connection open between two exchanges holds up nobody else.
    while (QTcpSocket *socket = FServer->nextPendingConnection()) {
        socket->setParent(this);
        FFrames.insert(socket, TShipFrameReader());
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] { OnReadyRead(socket); });
        connect(socket, &QTcpSocket::disconnected, this, [this, socket] {
            FFrames.remove(socket);
            socket->deleteLater();
        });
        if (socket->bytesAvailable() > 0)
            OnReadyRead(socket);
    }
}

void TShipSimServer::OnReadyRead(QTcpSocket *ASocket)
{
    auto frames = FFrames.find(ASocket);
    if (frames == FFrames.end())
        return;
    frames->Append(ASocket->readAll());
    for (;;) {
        QByteArray request;
        // The reader is looked up anew: answering may have closed the connection.
        frames = FFrames.find(ASocket);
        if (frames == FFrames.end())
            return;
        switch (frames->Next(request)) {
        case TShipFrameReader::TResult::NeedMore: return;
        case TShipFrameReader::TResult::Invalid:
            LogLine(QStringLiteral("invalid frame from %1, connection closed").arg(ASocket->peerAddress().toString()));
            ASocket->write(FramedAnswer(FSimulator->Answer(QString()), FSimulator->Settings().Style));
            ASocket->disconnectFromHost();
            return;
        case TShipFrameReader::TResult::Request: break;
        }
        HandleRequest(ASocket, request);
        if (ASocket->state() != QAbstractSocket::ConnectedState)
            return;
    }
}

void TShipSimServer::HandleRequest(QTcpSocket *ASocket, const QByteArray &ARequest)
{
    const TSimReply reply = FSimulator->Reply(RequestText(ARequest));
    const QString &name = reply.RequestName;
    ++FiRequests;
    QString what = name.isEmpty() ? QStringLiteral("?") : name;
    if (!reply.Detail.isEmpty())
        what += QLatin1Char(' ') + reply.Detail;
    LogLine(QStringLiteral("%1 %2 (%3 bytes)").arg(ASocket->peerAddress().toString(), what).arg(ARequest.size()));

    const QByteArray answer = FramedAnswer(reply.Document, FSimulator->Settings().Style);
    switch (FOptions.Fault) {
    case TSimFault::None: ASocket->write(answer); break;
    case TSimFault::Silent: break;
    case TSimFault::CloseEarly:
        ASocket->write(answer.left(answer.size() / 2));
        ASocket->disconnectFromHost();
        break;
    case TSimFault::Garbage:
        ASocket->write(QByteArrayLiteral("\x00\xff garbage \x01\x02 <Request"));
        ASocket->disconnectFromHost();
        break;
    case TSimFault::Slow: SendSlowly(ASocket, answer); break;
    case TSimFault::Trickle: Trickle(ASocket, answer); break;
    case TSimFault::Flood: Flood(ASocket, answer); break;
    }
    emit RequestServed(name);
}

void TShipSimServer::SendSlowly(QPointer<QTcpSocket> ASocket, QByteArray AData)
{
    if (!ASocket || ASocket->state() != QAbstractSocket::ConnectedState || AData.isEmpty())
        return;
    ASocket->write(AData.left(FOptions.iSlowChunk));
    AData.remove(0, FOptions.iSlowChunk);
    if (AData.isEmpty())
        return;
    QTimer::singleShot(FOptions.iSlowPauseMs, this, [this, ASocket, AData] { SendSlowly(ASocket, AData); });
}

void TShipSimServer::Trickle(QTcpSocket *ASocket, const QByteArray &AAnswer)
{
    // The answer without its end tag, over and over, one byte at a time; the timer goes with the socket.
    const QByteArray bytes = AAnswer.left(AAnswer.lastIndexOf("</RequestResponse>"));
    if (bytes.isEmpty())
        return;
    auto *timer = new QTimer(ASocket);
    auto next = std::make_shared<qsizetype>(0);
    QPointer<QTcpSocket> socket = ASocket;
    connect(timer, &QTimer::timeout, timer, [socket, bytes, next] {
        if (!socket || socket->state() != QAbstractSocket::ConnectedState)
            return;
        socket->write(bytes.constData() + *next, 1);
        *next = (*next + 1) % bytes.size();
    });
    timer->start(qMax(1, FOptions.iSlowPauseMs));
}

void TShipSimServer::Flood(QTcpSocket *ASocket, const QByteArray &AAnswer)
{
    // The answer up to its data, then filler whenever the client has taken most of what was sent.
    const qsizetype params = AAnswer.indexOf("<Params>");
    ASocket->write(params < 0 ? AAnswer.left(AAnswer.size() / 2) : AAnswer.left(params + 8));
    const QByteArray filler(64 * 1024, 'x');
    QPointer<QTcpSocket> socket = ASocket;
    const auto more = [socket, filler] {
        if (socket && socket->state() == QAbstractSocket::ConnectedState && socket->bytesToWrite() < 4 * filler.size())
            socket->write(filler);
    };
    connect(ASocket, &QTcpSocket::bytesWritten, ASocket, more);
    more();
}

void TShipSimServer::LogLine(const QString &AText)
{
    if (!FLog)
        return;
    *FLog << QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz")) << QLatin1Char(' ')
          << AText << Qt::endl;
}
