/*
 * Runs a scripted TCP server in an event loop of its own thread. Start waits until run() has tried
 * to listen; after that, every socket handler runs on the server thread. Each connection gets an
 * index that selects its entry in the lists of received bytes, open flags and sent counts. Replies
 * come from one queue shared by all connections, in the order they were queued. The test's thread
 * and the server thread share these containers under FMutex.
 */
#include "TScriptedShipServer.h"

#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

#include <memory>

// A QThread must not be destroyed while it runs, and run() uses this object's members.
TScriptedShipServer::~TScriptedShipServer()
{
    Stop();
}

bool TScriptedShipServer::Start(quint16 APort)
{
    FiRequestedPort = APort;
    // Held across start(), so run() cannot publish the port and signal before wait() has released
    // the mutex; otherwise the wake-up could be missed.
    QMutexLocker lock(&FMutex);
    start();
    FStarted.wait(&FMutex);
    return FiPort != 0;
}

void TScriptedShipServer::Stop()
{
    if (isRunning()) {
        quit();
        wait();
    }
}

void TScriptedShipServer::QueueReply(const QByteArray &ABytes, bool ACloseAfter)
{
    QMutexLocker lock(&FMutex);
    FReplies.enqueue({ABytes, ACloseAfter});
}

void TScriptedShipServer::QueueTrickle(const QByteArray &ABytes, int AIntervalMs)
{
    QMutexLocker lock(&FMutex);
    // The values fill TReply by position: bytes, close, interval, flood. Changing the order of its
    // fields changes what is queued here and in QueueFlood.
    FReplies.enqueue({ABytes, false, AIntervalMs, false});
}

void TScriptedShipServer::QueueFlood(const QByteArray &AHead)
{
    QMutexLocker lock(&FMutex);
    FReplies.enqueue({AHead, false, 0, true});
}

// An index whose connection has not arrived yet gives 0 here, false or empty bytes in the other
// queries, so a test can poll. The index must not be negative.
qint64 TScriptedShipServer::Sent(int AIndex) const
{
    QMutexLocker lock(&FMutex);
    return AIndex < FSent.size() ? FSent.at(AIndex) : 0;
}

int TScriptedShipServer::Connections() const
{
    QMutexLocker lock(&FMutex);
    return FReceived.size();
}

bool TScriptedShipServer::ConnectionOpen(int AIndex) const
{
    QMutexLocker lock(&FMutex);
    return AIndex < FOpen.size() && FOpen.at(AIndex);
}

QByteArray TScriptedShipServer::Received(int AIndex) const
{
    QMutexLocker lock(&FMutex);
    return AIndex < FReceived.size() ? FReceived.at(AIndex) : QByteArray();
}

void TScriptedShipServer::run()
{
    // Created inside run() so that the server and its sockets belong to this thread and get their
    // events from exec().
    QTcpServer server;
    {
        QMutexLocker lock(&FMutex);
        // Port 0 tells Start that listening failed; the waiting thread is woken in that case too.
        FiPort = server.listen(QHostAddress::LocalHost, FiRequestedPort) ? server.serverPort() : 0;
        FStarted.wakeAll();
        if (!FiPort)
            return;
    }
    connect(&server, &QTcpServer::newConnection, &server, [this, &server] {
        while (QTcpSocket *socket = server.nextPendingConnection()) {
            int index = 0;
            {
                QMutexLocker lock(&FMutex);
                // The three lists grow together and never shrink, so the index stays valid after
                // the connection has closed.
                index = FReceived.size();
                FReceived.append(QByteArray());
                FOpen.append(true);
                FSent.append(0);
            }
            connect(socket, &QTcpSocket::bytesWritten, socket, [this, index](qint64 ABytes) {
                QMutexLocker lock(&FMutex);
                FSent[index] += ABytes;
            });
            connect(socket, &QTcpSocket::disconnected, socket, [this, index, socket] {
                QMutexLocker lock(&FMutex);
                FOpen[index] = false;
                // Deleted later because the socket is still emitting this signal; its child timers
                // go with it, which ends a trickle.
                socket->deleteLater();
            });
            // Under Wine the server's socket is not told when the client resets the connection (closes
            // it with unread data); a look at the socket now and then finds it out.
            auto *probe = new QTimer(socket);
            connect(probe, &QTimer::timeout, socket, [socket] {
                if (socket->state() == QAbstractSocket::ConnectedState)
                    socket->waitForReadyRead(0);
            });
            probe->start(50);
            connect(socket, &QTcpSocket::readyRead, socket, [this, index, socket] {
                const QByteArray bytes = socket->readAll();
                TReply reply;
                bool answer = false;
                {
                    QMutexLocker lock(&FMutex);
                    FReceived[index] += bytes;
                    // Looks at everything received so far: a line split over two reads is answered
                    // once its CR LF arrives, while lines that come in one read share one reply.
                    if (FReceived[index].endsWith("\r\n") && !FReplies.isEmpty()) {
                        reply = FReplies.dequeue();
                        answer = true;
                    }
                }
                // The mutex is already released here, because the handlers of bytesWritten and
                // disconnected take it as well.
                if (!answer)
                    return;
                // Empty bytes must not get in here, as the position is taken modulo their size.
                // With three bytes the positions run 0, 1, 2, 0, the first one sent after a full
                // interval.
                if (reply.iTrickleMs > 0 && !reply.Bytes.isEmpty()) {
                    auto *timer = new QTimer(socket);
                    auto next = std::make_shared<qsizetype>(0);
                    connect(timer, &QTimer::timeout, socket, [socket, bytes = reply.Bytes, next] {
                        socket->write(bytes.constData() + *next, 1);
                        *next = (*next + 1) % bytes.size();
                    });
                    timer->start(reply.iTrickleMs);
                    return;
                }
                if (reply.bFlood) {
                    const QByteArray filler(64 * 1024, 'x');
                    // Tops up only below 4 * 64 KiB = 256 KiB of unsent data, so a client that
                    // stops reading does not make the buffer grow without end.
                    const auto more = [socket, filler] {
                        if (socket->state() == QAbstractSocket::ConnectedState &&
                            socket->bytesToWrite() < 4 * filler.size())
                            socket->write(filler);
                    };
                    connect(socket, &QTcpSocket::bytesWritten, socket, more);
                    socket->write(reply.Bytes);
                    // An empty head causes no bytesWritten, so this direct call is what gets the
                    // flood going.
                    more();
                    return;
                }
                socket->write(reply.Bytes);
                // disconnectFromHost still sends what is waiting in the buffer before it closes.
                if (reply.bCloseAfter)
                    socket->disconnectFromHost();
            });
        }
    });
    exec();
}
