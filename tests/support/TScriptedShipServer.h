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
        int iTrickleMs = 0; // > 0: one byte of Bytes per interval, over and over, until the client closes
        bool bFlood = false; // Bytes, then filler as fast as the client reads, until it closes
    };

    ~TScriptedShipServer() override;

    // Listens on 127.0.0.1 (port 0: any free port); false when the port is taken.
    bool Start(quint16 APort = 0);
    void Stop();
    quint16 Port() const { return FiPort; }

    void QueueReply(const QByteArray &ABytes, bool ACloseAfter = false);
    void QueueTrickle(const QByteArray &ABytes, int AIntervalMs);
    void QueueFlood(const QByteArray &AHead);

    int Connections() const;
    bool ConnectionOpen(int AIndex) const;
    QByteArray Received(int AIndex) const;
    // Bytes written to the connection so far.
    qint64 Sent(int AIndex) const;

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
    QList<qint64> FSent;
};
