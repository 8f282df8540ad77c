/*
 * Answers SHIP requests from a simulator, over plain TCP frames or over HTTPS posts, on one thread
 * driven by Qt's signals. A new socket gets its own reader in a hash; arriving bytes are appended
 * there and whole requests are cut out in a loop. A request is decoded by the encoding it declares
 * and passed to the simulator, and the resulting document goes back framed or as an HTTP body.
 * Listen must succeed before clients can connect. Handling a request may close the socket, which
 * drops its reader, so both loops look the reader up again on each pass.
 */
#include "TShipSimServer.h"

#include <QDateTime>
#include <QFile>
#include <QRegularExpression>
#include <QSslKey>
#include <QSslServer>
#include <QSslSocket>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTextStream>
#include <QTimer>

#include <memory>

namespace {

const QByteArray cFramePrefix = QByteArrayLiteral("STP/00/");
const QByteArray cFramePrefix01 = QByteArrayLiteral("STP/01/");

// What the request log shows of an answered request, whichever transport brought it.
QString ServedText(const TSimReply &AReply)
{
    QString what = AReply.RequestName.isEmpty() ? QStringLiteral("?") : AReply.RequestName;
    if (!AReply.Detail.isEmpty())
        what += QLatin1Char(' ') + AReply.Detail;
    return what;
}

// Parses "STP/00/<n>/" or "STP/01/<n>/" at the start of ABuffer: the header length and n, or false while
// incomplete. AValid turns false when the bytes cannot be a frame header: n is one to ten decimal digits,
// no more than cMaxRequestBytes. The bytes alone decide, not how many of them have come so far.
bool ParseHeader(const QByteArray &ABuffer, qsizetype &AHeaderLength, qsizetype &ALength, bool &AValid)
{
    // Ten digits reach at most 9999999999, which a qint64 holds, so the sum below cannot overflow
    // before the size limit is checked. An eleventh digit ends the loop and is refused because it
    // is not the slash.
    constexpr qsizetype maxDigits = 10;
    AValid = true;
    // Only the bytes that have come are compared, up to the seven of a prefix: "STP/0" fits both
    // prefixes and waits for more, while "STX" is refused at once.
    const qsizetype compare = qMin(ABuffer.size(), cFramePrefix.size());
    if (ABuffer.left(compare) != cFramePrefix.left(compare) && ABuffer.left(compare) != cFramePrefix01.left(compare)) {
        AValid = false;
        return false;
    }
    // Both prefixes have the same length, so one start index serves either. When the buffer is
    // still shorter than that, the digit loop is skipped and the check after it reports an
    // incomplete header.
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
    // The byte at this index exists, because the check above has returned otherwise. "STP/00//"
    // fails for want of a digit, and "STP/00/16777217/" for being one byte over the limit.
    if (ABuffer.at(at) != '/' || digits == 0 || length > TShipFrameReader::cMaxRequestBytes) {
        AValid = false;
        return false;
    }
    // Set only on success. For "STP/00/12/" the slash is at index 9, so the header takes 10 bytes
    // and the request 12.
    ALength = length;
    AHeaderLength = at + 1;
    return true;
}

} // namespace

// Delivers at most one request per call, so the caller repeats until it gets something other than
// Request. After NeedMore the unfinished frame stays buffered, and its header is parsed again on
// the next call.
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
        // After a bad header there is no telling where the next frame would begin, so everything
        // buffered is dropped.
        FBuffer.clear();
        return TResult::Invalid;
    }
    if (FBuffer.size() < headerLength + length)
        return TResult::NeedMore;
    // With "STP/00/5/hello" in front, the header is 9 bytes and the request 5, so 14 bytes leave
    // the buffer and a following frame starts at index 0. A length of 0 gives an empty request,
    // which still counts as Request.
    ARequest = FBuffer.mid(headerLength, length);
    FBuffer.remove(0, headerLength + length);
    return TResult::Request;
}

// Nothing is taken from the buffer until head and body are both complete; until then each call
// parses the head afresh. ARequest is assigned only on success, and bytes after the body stay for
// the next call.
THttpRequestReader::TResult THttpRequestReader::Next(TRequest &ARequest)
{
    const qsizetype headEnd = FBuffer.indexOf("\r\n\r\n");
    if (headEnd < 0) {
        // Without the empty line the head might grow for ever, so waiting ends once more than
        // cMaxHeadBytes are buffered.
        if (FBuffer.size() <= cMaxHeadBytes)
            return TResult::NeedMore;
        FBuffer.clear();
        return TResult::Invalid;
    }
    // Splitting at the line feed leaves a carriage return on the lines; the trimming of the start
    // line and of the header values removes it.
    const QList<QByteArray> lines = FBuffer.left(headEnd).split('\n');
    const QList<QByteArray> start = lines.first().trimmed().split(' ');
    TRequest request;
    if (start.size() != 3 || !start.at(2).startsWith("HTTP/1.")) {
        FBuffer.clear();
        return TResult::Invalid;
    }
    request.Method = start.at(0);
    // Names are stored in lower case, so lookups must use lower case too. A repeated header keeps
    // its last value, and a line without a name before the colon is passed over.
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const qsizetype colon = lines.at(i).indexOf(':');
        if (colon > 0)
            request.Headers.insert(lines.at(i).left(colon).trimmed().toLower(), lines.at(i).mid(colon + 1).trimmed());
    }
    bool ok = true;
    // A missing length counts as 0, so such a request has an empty body. A length that is present
    // but not a number clears ok and makes the request invalid.
    const QByteArray lengthText = request.Headers.value("content-length", "0");
    const qint64 length = lengthText.toLongLong(&ok);
    // Our clients always send a length; a chunked body is not taken.
    if (!ok || length < 0 || length > TShipFrameReader::cMaxRequestBytes || request.Headers.contains("transfer-encoding")) {
        FBuffer.clear();
        return TResult::Invalid;
    }
    // The 4 is the length of the "\r\n\r\n" that ends the head, which indexOf does not count in
    // headEnd.
    if (FBuffer.size() < headEnd + 4 + length)
        return TResult::NeedMore;
    request.Body = FBuffer.mid(headEnd + 4, length);
    FBuffer.remove(0, headEnd + 4 + length);
    ARequest = std::move(request);
    return TResult::Request;
}

// A null ASimulator is replaced by a default one, so FSimulator can be used without a check.
// FServer is a child of this object and is deleted with it; its class follows bHttps, and Listen
// relies on that for its casts.
TShipSimServer::TShipSimServer(const TSimOptions &AOptions, std::unique_ptr<TSaltoSimulator> ASimulator,
                               QObject *AParent)
    : QObject(AParent), FOptions(AOptions),
      FSimulator(ASimulator ? std::move(ASimulator) : std::make_unique<TSaltoSimulator>()),
      FServer(AOptions.bHttps ? new QSslServer(this) : new QTcpServer(this))
{
    // A TLS connection is taken once its handshake is through, which QSslServer tells by this signal.
    if (FOptions.bHttps)
        connect(FServer, &QTcpServer::pendingConnectionAvailable, this, &TShipSimServer::OnNewConnection);
    else
        connect(FServer, &QTcpServer::newConnection, this, &TShipSimServer::OnNewConnection);
}

TShipSimServer::~TShipSimServer() = default;

bool TShipSimServer::Listen(QString &AError)
{
    if (FOptions.bHttps) {
        QFile certFile(FOptions.CertFile);
        QFile keyFile(FOptions.KeyFile);
        // The key file is opened only if the certificate file opened, so the open state of the
        // latter tells which of the two errors to report.
        if (!certFile.open(QIODevice::ReadOnly) || !keyFile.open(QIODevice::ReadOnly)) {
            AError = QStringLiteral("cannot read the certificate or key file: ") +
                     (certFile.isOpen() ? keyFile.errorString() : certFile.errorString());
            return false;
        }
        const QList<QSslCertificate> chain = QSslCertificate::fromData(certFile.readAll(), QSsl::Pem);
        const QByteArray keyBytes = keyFile.readAll();
        // The key's algorithm has to be named when it is read, so RSA is tried first and EC
        // second; the key stays null when neither fits.
        QSslKey key(keyBytes, QSsl::Rsa, QSsl::Pem);
        if (key.isNull())
            key = QSslKey(keyBytes, QSsl::Ec, QSsl::Pem);
        if (chain.isEmpty() || key.isNull()) {
            AError = chain.isEmpty() ? QStringLiteral("no PEM certificate in ") + FOptions.CertFile
                                     : QStringLiteral("no PEM private key in ") + FOptions.KeyFile;
            return false;
        }
        // Checked before listening, so an unusable key shows as a start error and not as a failed
        // handshake for each client.
        if (!BackendServesKey(QSslSocket::activeBackend(), key.algorithm(), AError))
            return false;
        QSslConfiguration config = QSslConfiguration::defaultConfiguration();
        config.setLocalCertificateChain(chain);
        config.setPrivateKey(key);
        // Clients are not asked for a certificate of their own; the key header is checked per
        // request instead, when one is set.
        config.setPeerVerifyMode(QSslSocket::VerifyNone);
        static_cast<QSslServer *>(FServer)->setSslConfiguration(config);
        static_cast<QSslServer *>(FServer)->setHandshakeTimeout(10000);
    }
    // With iPort 0 the system picks a free port, which Port() then returns.
    if (FServer->listen(FOptions.Bind, FOptions.iPort))
        return true;
    AError = FServer->errorString();
    return false;
}

bool TShipSimServer::BackendServesKey(const QString &ABackend, QSsl::KeyAlgorithm AAlgorithm, QString &AError)
{
    // Schannel (Qt on Windows) hands the key to the system as a PKCS#12 bundle, which Qt builds for RSA
    // and DSA keys only: with an EC key the server would listen and fail every handshake.
    if (ABackend == QStringLiteral("schannel") && AAlgorithm != QSsl::Rsa && AAlgorithm != QSsl::Dsa) {
        AError = QStringLiteral("the TLS backend schannel serves only with an RSA or DSA key (e.g. openssl req "
                                "-newkey rsa:2048), not with this key");
        return false;
    }
    return true;
}

quint16 TShipSimServer::Port() const
{
    return FServer->serverPort();
}

QByteArray TShipSimServer::AnswerBytes(const QString &ADocument, TSimStyle AStyle)
{
    return AStyle == TSimStyle::Real
               ? QByteArrayLiteral("<?xml version='1.0' encoding='utf-8'?>") + ADocument.toUtf8()
               : (QStringLiteral("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>") + ADocument).toLatin1();
}

// The length covers the declaration as well as the document. A classic document of 100 characters
// follows a declaration of 43, so the frame starts with "STP/00/143/". Requests that came as
// "STP/01/" are answered with "STP/00/" too.
QByteArray TShipSimServer::FramedAnswer(const QString &ADocument, TSimStyle AStyle)
{
    const QByteArray text = AnswerBytes(ADocument, AStyle);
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
        // The readers go at once, but the socket is deleted later, because this signal can arise
        // while a handler further up the stack is still using the pointer.
        connect(socket, &QTcpSocket::disconnected, this, [this, socket] {
            FFrames.remove(socket);
            FHttpRequests.remove(socket);
            socket->deleteLater();
        });
        if (FOptions.bHttps) {
            FHttpRequests.insert(socket, THttpRequestReader());
            connect(socket, &QTcpSocket::readyRead, this, [this, socket] { OnHttpsReadyRead(socket); });
            // Bytes may have arrived before readyRead was connected, and no signal would come for
            // them, so they are handled here. The reader must already be in the hash by then.
            if (socket->bytesAvailable() > 0)
                OnHttpsReadyRead(socket);
            continue;
        }
        FFrames.insert(socket, TShipFrameReader());
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] { OnReadyRead(socket); });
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
            // The simulator's answer to an empty request serves as the error reply.
            // disconnectFromHost lets pending bytes go out before it closes.
            ASocket->write(FramedAnswer(FSimulator->Answer(QString()), FSimulator->Settings().Style));
            ASocket->disconnectFromHost();
            return;
        case TShipFrameReader::TResult::Request: break;
        }
        HandleRequest(ASocket, request);
        // After a handler has begun to close the connection, requests still in the buffer are left
        // unanswered.
        if (ASocket->state() != QAbstractSocket::ConnectedState)
            return;
    }
}

void TShipSimServer::HandleRequest(QTcpSocket *ASocket, const QByteArray &ARequest)
{
    const TSimReply reply = FSimulator->Reply(RequestText(ARequest));
    const QString &name = reply.RequestName;
    // Requests count even when the fault leaves them without an answer.
    ++FiRequests;
    LogLine(QStringLiteral("%1 %2 (%3 bytes)").arg(ASocket->peerAddress().toString(), ServedText(reply)).arg(ARequest.size()));

    const QByteArray answer = FramedAnswer(reply.Document, FSimulator->Settings().Style);
    switch (FOptions.Fault) {
    case TSimFault::None: ASocket->write(answer); break;
    case TSimFault::Silent: break;
    case TSimFault::CloseEarly:
        ASocket->write(answer.left(answer.size() / 2));
        ASocket->disconnectFromHost();
        break;
    case TSimFault::Garbage:
        // QByteArrayLiteral takes its size from the literal, so the leading zero byte does not cut
        // the text short.
        ASocket->write(QByteArrayLiteral("\x00\xff garbage \x01\x02 <Request"));
        ASocket->disconnectFromHost();
        break;
    case TSimFault::Slow: SendSlowly(ASocket, answer); break;
    case TSimFault::Trickle: Trickle(ASocket, answer); break;
    case TSimFault::Flood: Flood(ASocket, answer); break;
    }
    // For Slow, Trickle and Flood this comes when the answer has only begun, since the rest is
    // sent from the event loop.
    emit RequestServed(name);
}

void TShipSimServer::OnHttpsReadyRead(QTcpSocket *ASocket)
{
    auto requests = FHttpRequests.find(ASocket);
    if (requests == FHttpRequests.end())
        return;
    requests->Append(ASocket->readAll());
    for (;;) {
        requests = FHttpRequests.find(ASocket);
        if (requests == FHttpRequests.end())
            return;
        THttpRequestReader::TRequest request;
        switch (requests->Next(request)) {
        case THttpRequestReader::TResult::NeedMore: return;
        case THttpRequestReader::TResult::Invalid:
            LogLine(QStringLiteral("invalid HTTP request from %1, connection closed").arg(ASocket->peerAddress().toString()));
            ASocket->write("HTTP/1.1 400 Bad Request\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
            ASocket->disconnectFromHost();
            return;
        case THttpRequestReader::TResult::Request: break;
        }
        HandleHttpsRequest(ASocket, request);
        if (ASocket->state() != QAbstractSocket::ConnectedState)
            return;
    }
}

void TShipSimServer::HandleHttpsRequest(QTcpSocket *ASocket, const THttpRequestReader::TRequest &ARequest)
{
    // Content-Length lets the client find the end of the reply on a connection that stays open. It
    // is closed only when the request said "Connection: close".
    const auto reply = [ASocket, &ARequest](const QByteArray &AStatus, const QByteArray &ABody,
                                            const QByteArray &AContentType) {
        QByteArray head = "HTTP/1.1 " + AStatus + "\r\nContent-Length: " + QByteArray::number(ABody.size()) + "\r\n";
        if (!AContentType.isEmpty())
            head += "Content-Type: " + AContentType + "\r\n";
        const bool close = ARequest.Headers.value("connection").toLower() == "close";
        if (close)
            head += "Connection: close\r\n";
        ASocket->write(head + "\r\n" + ABody);
        if (close)
            ASocket->disconnectFromHost();
    };
    const QString peer = ASocket->peerAddress().toString();
    if (ARequest.Method != "POST") {
        LogLine(QStringLiteral("%1 %2 refused: only POST").arg(peer, QString::fromLatin1(ARequest.Method)));
        reply("405 Method Not Allowed", QByteArray(), QByteArray());
        return;
    }
    const QByteArray type = ARequest.Headers.value("content-type");
    // Only the start is compared, so a parameter such as "; charset=utf-8" may follow. The body is
    // still decoded by its XML declaration, not by that parameter. Refused requests are logged,
    // but neither counted nor signalled.
    if (!type.toLower().startsWith(cShipContentType.toByteArray())) {
        LogLine(QStringLiteral("%1 refused: Content-Type %2").arg(peer, QString::fromLatin1(type)));
        reply("415 Unsupported Media Type", QByteArray(), QByteArray());
        return;
    }
    // The key is compared, never written to the log.
    if (!FOptions.ShipKey.isEmpty() && ARequest.Headers.value("salto-ship-key") != FOptions.ShipKey.toUtf8()) {
        LogLine(QStringLiteral("%1 refused: %2 Salto-SHIP-Key")
                    .arg(peer, ARequest.Headers.contains("salto-ship-key") ? QStringLiteral("wrong")
                                                                           : QStringLiteral("no")));
        reply("401 Unauthorized", QByteArray(), QByteArray());
        return;
    }
    const TSimReply answer = FSimulator->Reply(RequestText(ARequest.Body));
    ++FiRequests;
    LogLine(QStringLiteral("%1 %2 (%3 bytes, HTTPS)").arg(peer, ServedText(answer)).arg(ARequest.Body.size()));
    const TSimStyle style = FSimulator->Settings().Style;
    reply("200 OK", AnswerBytes(answer.Document, style),
          cShipContentType.toByteArray() +
              (style == TSimStyle::Real ? QByteArray("; charset=utf-8") : QByteArray("; charset=iso-8859-1")));
    emit RequestServed(answer.RequestName);
}

// Sends one piece and schedules itself for the rest: 40 bytes with a chunk of 16 go as 16, 16 and
// 8. The QPointer turns null if the socket is deleted during a pause, which ends the chain.
// iSlowChunk must be above 0, or the data would never shrink.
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
    // The position is shared through a pointer because the lambda cannot change its own captured
    // copies.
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
    // The 8 is the length of "<Params>", so the cut falls just behind the tag. Without that tag
    // half of the answer is sent.
    ASocket->write(params < 0 ? AAnswer.left(AAnswer.size() / 2) : AAnswer.left(params + 8));
    const QByteArray filler(64 * 1024, 'x');
    QPointer<QTcpSocket> socket = ASocket;
    const auto more = [socket, filler] {
        // Filler is added only while less than 256 KiB waits, so a slow client does not make the
        // send buffer grow without end. Each bytesWritten signal asks for more; the direct call
        // below starts the cycle.
        if (socket && socket->state() == QAbstractSocket::ConnectedState && socket->bytesToWrite() < 4 * filler.size())
            socket->write(filler);
    };
    connect(ASocket, &QTcpSocket::bytesWritten, ASocket, more);
    more();
}

void TShipSimServer::LogLine(const QString &AText)
{
    // The stream is not owned and must outlive its use here. Qt::endl flushes, so a line is
    // visible as soon as it is written.
    if (!FLog)
        return;
    *FLog << QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz")) << QLatin1Char(' ')
          << AText << Qt::endl;
}
