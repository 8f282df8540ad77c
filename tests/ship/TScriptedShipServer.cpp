#include "TScriptedShipServer.h"

#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>

TScriptedShipServer::~TScriptedShipServer()
{
    // The thread must have ended before the members go, since its handlers use FMutex and the
    // lists.
    Stop();
}

bool TScriptedShipServer::Start(quint16 APort)
{
    FiRequestedPort = APort;
    // Locked before start() and released only inside wait(), so run cannot signal before this
    // thread is waiting for it.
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
    QTcpServer server;
    {
        QMutexLocker lock(&FMutex);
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
                index = FReceived.size();
                FReceived.append(QByteArray());
                FOpen.append(true);
            }
            connect(socket, &QTcpSocket::disconnected, socket, [this, index, socket] {
                QMutexLocker lock(&FMutex);
                FOpen[index] = false;
                socket->deleteLater();
            });
            connect(socket, &QTcpSocket::readyRead, socket, [this, index, socket] {
                const QByteArray bytes = socket->readAll();
                TReply reply;
                bool answer = false;
                {
                    QMutexLocker lock(&FMutex);
                    FReceived[index] += bytes;
                    if (FReceived[index].endsWith("\r\n") && !FReplies.isEmpty()) {
                        reply = FReplies.dequeue();
                        answer = true;
                    }
                }
                if (!answer)
                    return;
                socket->write(reply.Bytes);
                if (reply.bCloseAfter)
                    socket->disconnectFromHost();
            });
        }
    });
    exec();
}
