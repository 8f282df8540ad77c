#pragma once

#include <QByteArray>
#include <QList>
#include <QMutex>
#include <QQueue>
#include <QThread>
#include <QWaitCondition>

// A TCP server on its own thread that records what a client sends and answers each request
// (a line ending in CR LF) from a script. The client under test blocks its thread while it
// waits, so the server must not share it.
class TScriptedShipServer : public QThread {
    Q_OBJECT
public:
    struct TReply {
        QByteArray Bytes;
        bool bCloseAfter = false;
    };

    ~TScriptedShipServer() override;

    // Listens on 127.0.0.1 (port 0: any free port); false when the port is taken.
    bool Start(quint16 APort = 0);
    void Stop();
    quint16 Port() const { return FiPort; }

    void QueueReply(const QByteArray &ABytes, bool ACloseAfter = false);

    int Connections() const;
    bool ConnectionOpen(int AIndex) const;
    QByteArray Received(int AIndex) const;

protected:
    void run() override;

private:
    mutable QMutex FMutex;
    QWaitCondition FStarted;
    bool FbStarted = false;
    quint16 FiRequestedPort = 0;
    quint16 FiPort = 0;
    QQueue<TReply> FReplies;
    QList<QByteArray> FReceived;
    QList<bool> FOpen;
};
