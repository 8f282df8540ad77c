#include "TShipSimServer.h"

#include <QDateTime>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTextStream>
#include <QTimer>

namespace {

const QByteArray cFramePrefix = QByteArrayLiteral("STP/00/");

// Parses "STP/00/<n>/" at the start of ABuffer: the header length and n, or false while incomplete.
// AValid turns false when the bytes cannot be a frame header.
bool ParseHeader(const QByteArray &ABuffer, qsizetype &AHeaderLength, qsizetype &ALength, bool &AValid)
{
    AValid = true;
    const qsizetype compare = qMin(ABuffer.size(), cFramePrefix.size());
    if (ABuffer.left(compare) != cFramePrefix.left(compare)) {
        AValid = false;
        return false;
    }
    const qsizetype slash = ABuffer.indexOf('/', cFramePrefix.size());
    if (slash < 0) {
        if (ABuffer.size() > cFramePrefix.size() + 10)
            AValid = false;
        return false;
    }
    bool ok = false;
    ALength = ABuffer.mid(cFramePrefix.size(), slash - cFramePrefix.size()).toLongLong(&ok);
    if (!ok || ALength < 0) {
        AValid = false;
        return false;
    }
    AHeaderLength = slash + 1;
    return true;
}

} // namespace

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

QByteArray TShipSimServer::FramedAnswer(const QString &ADocument)
{
    const QString text = QStringLiteral("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>") + ADocument;
    QString length = QString::number(text.size());
    if (length.size() < 2)
        length.prepend(QLatin1Char('0'));
    return (QStringLiteral("STP/00/") + length + QLatin1Char('/') + text).toLatin1();
}

void TShipSimServer::OnNewConnection()
{
    while (QTcpSocket *socket = FServer->nextPendingConnection()) {
        socket->setParent(this);
        FWaiting.enqueue(socket);
    }
    if (!FCurrent)
        ServeNext();
}

void TShipSimServer::ServeNext()
{
    FBuffer.clear();
    while (!FWaiting.isEmpty()) {
        QTcpSocket *socket = FWaiting.dequeue();
        if (!socket)
            continue;
        FCurrent = socket;
        connect(socket, &QTcpSocket::readyRead, this, &TShipSimServer::OnReadyRead);
        connect(socket, &QTcpSocket::disconnected, this, &TShipSimServer::OnDisconnected);
        if (socket->state() != QAbstractSocket::ConnectedState) {
            OnDisconnected();
            return;
        }
        if (socket->bytesAvailable() > 0)
            OnReadyRead();
        return;
    }
}

void TShipSimServer::OnDisconnected()
{
    auto *socket = qobject_cast<QTcpSocket *>(sender());
    if (!socket)
        socket = FCurrent;
    if (socket != FCurrent)
        return;
    FCurrent = nullptr;
    if (socket)
        socket->deleteLater();
    ServeNext();
}

void TShipSimServer::OnReadyRead()
{
    if (!FCurrent)
        return;
    FBuffer += FCurrent->readAll();
    for (;;) {
        // Line ends between requests belong to the previous frame.
        while (FBuffer.startsWith('\r') || FBuffer.startsWith('\n'))
            FBuffer.remove(0, 1);
        if (FBuffer.isEmpty())
            return;
        qsizetype headerLength = 0;
        qsizetype length = 0;
        bool valid = true;
        if (!ParseHeader(FBuffer, headerLength, length, valid)) {
            if (!valid) {
                LogLine(
                    QStringLiteral("invalid frame from %1, connection closed").arg(FCurrent->peerAddress().toString()));
                FCurrent->write(FramedAnswer(FSimulator->Answer(QString())));
                FCurrent->disconnectFromHost();
                FBuffer.clear();
            }
            return;
        }
        if (FBuffer.size() < headerLength + length)
            return;
        const QByteArray request = FBuffer.mid(headerLength, length);
        FBuffer.remove(0, headerLength + length);
        HandleRequest(request);
        if (!FCurrent)
            return;
    }
}

void TShipSimServer::HandleRequest(const QByteArray &ARequest)
{
    // The frame carries ISO-8859-1; the document after the declaration is the request.
    QString document = QString::fromLatin1(ARequest);
    const qsizetype root = document.indexOf(QStringLiteral("<RequestResponse"));
    if (root > 0)
        document = document.mid(root);
    const TSimReply reply = FSimulator->Reply(document);
    const QString &name = reply.RequestName;
    ++FiRequests;
    QString what = name.isEmpty() ? QStringLiteral("?") : name;
    if (!reply.Detail.isEmpty())
        what += QLatin1Char(' ') + reply.Detail;
    LogLine(QStringLiteral("%1 %2 (%3 bytes)").arg(FCurrent->peerAddress().toString(), what).arg(ARequest.size()));

    const QByteArray answer = FramedAnswer(reply.Document);
    switch (FOptions.Fault) {
    case TSimFault::None: FCurrent->write(answer); break;
    case TSimFault::Silent: break;
    case TSimFault::CloseEarly:
        FCurrent->write(answer.left(answer.size() / 2));
        FCurrent->disconnectFromHost();
        break;
    case TSimFault::Garbage:
        FCurrent->write(QByteArrayLiteral("\x00\xff garbage \x01\x02 <Request"));
        FCurrent->disconnectFromHost();
        break;
    case TSimFault::Slow: SendSlowly(answer); break;
    }
    emit RequestServed(name);
}

void TShipSimServer::SendSlowly(QByteArray AData)
{
    if (!FCurrent || AData.isEmpty())
        return;
    FCurrent->write(AData.left(FOptions.iSlowChunk));
    AData.remove(0, FOptions.iSlowChunk);
    if (AData.isEmpty())
        return;
    QPointer<QTcpSocket> socket = FCurrent;
    QTimer::singleShot(FOptions.iSlowPauseMs, this, [this, socket, AData] {
        if (socket && socket == FCurrent)
            SendSlowly(AData);
    });
}

void TShipSimServer::LogLine(const QString &AText)
{
    if (!FLog)
        return;
    *FLog << QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz")) << QLatin1Char(' ')
          << AText << Qt::endl;
}
