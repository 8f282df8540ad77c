#pragma once

#include <QSqlDatabase>
#include <QString>
#include <QStringList>

#include <memory>

class QProcess;
class QTemporaryDir;

// A throwaway PostgreSQL server for tests: its own cluster in a temporary folder under /tmp, trust
// authentication, reachable only through a Unix socket in that folder. As root, the server runs as
// "nobody", since PostgreSQL refuses to run as root. The server is a child of the thread that
// started it and ends with it, so a crashed or killed test leaves no server behind. On Windows no server
// can be made: Start() fails there and says why.
class TPostgresTestServer {
public:
    TPostgresTestServer();
    ~TPostgresTestServer();
    TPostgresTestServer(const TPostgresTestServer &) = delete;
    TPostgresTestServer &operator=(const TPostgresTestServer &) = delete;

    bool Start(QString &AError);
    // Stops the server and removes its folder; does nothing when it is not running.
    void Stop();
    bool IsRunning() const { return FRunning; }
    // Shuts the server down (fast: open sessions are ended) and keeps its cluster, as a server that
    // went away; Resume() starts it again on the same socket and port with the same data.
    void Halt();
    bool Resume(QString &AError);
    // The process id of the running server (the postmaster); 0 when it is not running.
    qint64 ServerPid() const;

    bool CreateDatabase(const QString &AName, QString &AError);

    // The folder of the socket, which is also the folder of the cluster; kept after Stop().
    QString SocketDir() const { return FSocketDir; }
    int Port() const { return FPort; }
    QString User() const { return QStringLiteral("postgres"); }
    // A QPSQL connection to ADatabase of this server, not yet opened; the caller removes it.
    QSqlDatabase AddConnection(const QString &AConnectionName, const QString &ADatabase) const;
    // "host=... port=... user=... dbname=..." for programs that take libpq-style settings.
    QString ConnectInfo(const QString &ADatabase) const;

    // The bin folder of the highest PostgreSQL version under /usr/lib/postgresql; empty when there is none.
    static QString FindBinDir();

private:
    // Runs a program of the bin folder, as the server user when AAsServerUser; false with the output in AError.
    bool Run(const QString &AProgram, const QStringList &AArguments, bool AAsServerUser, int ATimeoutMs,
             QString &AError) const;
    bool StartServer(QString &AError);
    // Waits until the server reports "ready" in postmaster.pid, or ends, or ATimeoutMs pass.
    bool WaitUntilReady(int ATimeoutMs);
    bool IsReady() const;
    void EndServer();
    QString DataDir() const;
    QString LogPath() const;
    QString LogTail() const;

    QString FBinDir;
    std::unique_ptr<QTemporaryDir> FDir;
    std::unique_ptr<QProcess> FServer;
    QString FSocketDir;
    int FPort = 0;
    bool FRunning = false;
    bool FAsRoot = false;
    unsigned FServerUid = 0;
    unsigned FServerGid = 0;
};
