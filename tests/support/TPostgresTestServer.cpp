/*
 * Runs a throwaway PostgreSQL cluster as a child process. Start() finds the binaries, makes a
 * temporary folder, runs initdb in it and tries ports until StartServer() sees a ready server.
 * CreateDatabase(), AddConnection() and ConnectInfo() then reach it through the socket folder and
 * port kept in the object. Halt() ends the process but keeps the folder, so Resume() can start the
 * same cluster again; Stop() removes the folder too. On Windows Start() fails with a message.
 */
#include "TPostgresTestServer.h"

#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileSystemWatcher>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>
#include <QVersionNumber>

#include <atomic>

#ifndef Q_OS_WIN
#include <csignal>

#include <pwd.h>
#include <sys/prctl.h>
#include <unistd.h>
#endif

namespace {

const QString cPostgresRoot = QStringLiteral("/usr/lib/postgresql");
const int cFirstPort = 54000;
// A server that runs but never gets ready costs the full start timeout per attempt, so Start() can
// take 5 * 30 s = 150 s plus the shutdowns.
const int cPortAttempts = 5;
const int cStartTimeoutMs = 30000;
const int cStopTimeoutMs = 30000;

// Two servers of one process take different ports, so their logs and sockets are told apart.
std::atomic<int> gInstance{0};

QProcessEnvironment ServerEnvironment(const QString &AHome)
{
    // A copy: the environment of the test process itself stays as it is.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // A developer's own PostgreSQL settings must not redirect the tools to another server.
    for (const QString &key : env.keys()) {
        if (key.startsWith(QStringLiteral("PG")))
            env.remove(key);
    }
    // LC_ALL overrides LANG and the other LC_ variables, so the caller's locale does not reach the
    // tools.
    env.insert(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8"));
    env.insert(QStringLiteral("HOME"), AHome);
    return env;
}

} // namespace

// Constructor and destructor are defined here because the header only forward-declares QProcess
// and QTemporaryDir, which the unique_ptr members must see complete.
TPostgresTestServer::TPostgresTestServer() = default;

TPostgresTestServer::~TPostgresTestServer()
{
    // Without this the QProcess destructor would kill the server outright; Stop() tries a fast
    // shutdown first.
    Stop();
}

QString TPostgresTestServer::FindBinDir()
{
    QVersionNumber best;
    QString result;
    const QStringList versions = QDir(cPostgresRoot).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString &version : versions) {
        const QString bin = cPostgresRoot + QLatin1Char('/') + version + QStringLiteral("/bin");
        // Versions are compared as numbers: a folder "10" beats a folder "9", which text order
        // would put last.
        const QVersionNumber number = QVersionNumber::fromString(version);
        // A folder whose name does not begin with a number gives a null version and is skipped, as
        // is one with only client programs.
        if (number.isNull() || !QFile::exists(bin + QStringLiteral("/initdb")) ||
            !QFile::exists(bin + QStringLiteral("/postgres")))
            continue;
        if (result.isEmpty() || number > best) {
            best = number;
            result = bin;
        }
    }
    return result;
}

QString TPostgresTestServer::DataDir() const
{
    // A subfolder, so that initdb can create it itself and the socket and log stay outside the
    // cluster.
    return FSocketDir + QStringLiteral("/data");
}

QString TPostgresTestServer::ConnectInfo(const QString &ADatabase) const
{
    // Gives, for example, "host=/tmp/badgora-pg-AbCdEf port=54614 user=postgres dbname=test". The
    // last two values go into one arg() call, so a "%1" in the database name is not taken for a
    // place marker.
    return QStringLiteral("host=%1 port=%2 user=%3 dbname=%4").arg(FSocketDir).arg(FPort).arg(User(), ADatabase);
}

QSqlDatabase TPostgresTestServer::AddConnection(const QString &AConnectionName, const QString &ADatabase) const
{
    // Qt keeps connections in a global list by name; adding a name again replaces the earlier
    // connection. No password is set, since initdb sets up trust authentication.
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), AConnectionName);
    // A host that starts with a slash is the folder of the server's socket.
    db.setHostName(FSocketDir);
    db.setPort(FPort);
    db.setUserName(User());
    db.setDatabaseName(ADatabase);
    return db;
}

QString TPostgresTestServer::LogPath() const
{
    return FSocketDir + QStringLiteral("/server.log");
}

QString TPostgresTestServer::LogTail() const
{
    QFile log(LogPath());
    if (!log.open(QIODevice::ReadOnly))
        return QString();
    // The reason for a failed start stands at the end of the log, so only the last 2000 bytes are
    // returned, or the whole text when it is shorter.
    const QByteArray text = log.readAll();
    return QString::fromLocal8Bit(text.right(2000)).trimmed();
}

// Blocks until the program has ended. Only a normal exit with code 0 counts as success, and AError
// is left untouched then.
bool TPostgresTestServer::Run(const QString &AProgram, const QStringList &AArguments, bool AAsServerUser,
                              int ATimeoutMs, QString &AError) const
{
    QString program = FBinDir + QLatin1Char('/') + AProgram;
    QStringList arguments = AArguments;
    if (AAsServerUser && FAsRoot) {
        // setpriv needs neither a login shell nor a home, which "nobody" lacks.
        arguments.prepend(program);
        // The "--" ends setpriv's own options; what follows is the program with its arguments.
        // --clear-groups drops the supplementary groups of root, which a change of user and group
        // id alone would keep.
        arguments =
            QStringList{QStringLiteral("--reuid=%1").arg(FServerUid), QStringLiteral("--regid=%1").arg(FServerGid),
                        QStringLiteral("--clear-groups"), QStringLiteral("--")} +
            arguments;
        program = QStringLiteral("setpriv");
    }
    QProcess process;
    process.setProcessEnvironment(ServerEnvironment(FSocketDir));
    // The server user cannot enter the caller's working folder, and initdb looks at it.
    process.setWorkingDirectory(FSocketDir);
    // The tools write their errors to stderr; merged, they are part of what readAll() returns for
    // AError below.
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, arguments);
    if (!process.waitForStarted()) {
        AError = QStringLiteral("%1 startet nicht: %2").arg(program, process.errorString());
        return false;
    }
    if (!process.waitForFinished(ATimeoutMs)) {
        process.kill();
        // Waits for the killed process to be gone, so that the QProcess is not destroyed while it
        // still runs.
        process.waitForFinished();
        AError = QStringLiteral("%1 endet nicht innerhalb von %2 s").arg(AProgram).arg(ATimeoutMs / 1000);
        return false;
    }
    // The exit code means something only after a normal exit, so a crash is tested for separately.
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        AError = QStringLiteral("%1 scheitert (Exit-Code %2): %3")
                     .arg(AProgram)
                     .arg(process.exitCode())
                     .arg(QString::fromLocal8Bit(process.readAll()).trimmed());
        return false;
    }
    return true;
}

#ifdef Q_OS_WIN
// The server is made from the Linux packages (initdb, postgres as a child that ends with the test), and the
// Windows build of Qt has no PostgreSQL driver: on Windows no server starts, and the tests say why.
bool TPostgresTestServer::Start(QString &AError)
{
    AError = QStringLiteral("Unter Windows gibt es keinen Wegwerf-PostgreSQL-Server (Serverprogramme und der "
                            "Qt-Treiber QPSQL fehlen dort)");
    return false;
}

// Resume() and Stop() are shared by all platforms and call StartServer() and EndServer(), so both
// need a body here as well.
bool TPostgresTestServer::StartServer(QString &AError)
{
    return Start(AError);
}

void TPostgresTestServer::EndServer()
{
    FServer.reset();
}
#else
// Does nothing when the server already runs. After Halt() it makes a new, empty cluster in a new
// folder; only Resume() brings the old data back.
bool TPostgresTestServer::Start(QString &AError)
{
    if (FRunning)
        return true;
    FBinDir = FindBinDir();
    if (FBinDir.isEmpty()) {
        AError = QStringLiteral("Keine PostgreSQL-Serverprogramme unter %1/<Version>/bin (Paket postgresql fehlt)")
                     .arg(cPostgresRoot);
        return false;
    }
    // Under /tmp, not $TMPDIR: the server user must reach it, and a socket path may not exceed 107 bytes.
    FDir = std::make_unique<QTemporaryDir>(QStringLiteral("/tmp/badgora-pg-XXXXXX"));
    if (!FDir->isValid()) {
        AError = QStringLiteral("Temporärer Ordner nicht anlegbar: %1").arg(FDir->errorString());
        FDir.reset();
        return false;
    }
    FSocketDir = FDir->path();
    // For failures once the folder exists: removes it with all it holds.
    auto fail = [this, &AError](const QString &AMessage) {
        AError = AMessage;
        FDir.reset();
        return false;
    };

    FAsRoot = geteuid() == 0;
    if (FAsRoot) {
        const passwd *nobody = getpwnam("nobody");
        if (!nobody)
            return fail(QStringLiteral("Benutzer nobody fehlt; PostgreSQL läuft nicht als root"));
        // getpwnam() returns static storage that a later call may overwrite, so the ids are
        // copied.
        FServerUid = nobody->pw_uid;
        FServerGid = nobody->pw_gid;
        // Must come before initdb: QTemporaryDir gives access to the owner only, and initdb
        // creates the cluster in here as nobody.
        if (::chown(QFile::encodeName(FSocketDir).constData(), FServerUid, FServerGid) != 0)
            return fail(QStringLiteral("Ordner %1 nicht an nobody übertragbar").arg(FSocketDir));
    }

    QString error;
    // Needed once for all attempts, since the port is given to postgres on its command line and
    // not stored in the cluster.
    if (!Run(QStringLiteral("initdb"),
             {QStringLiteral("-D"), DataDir(), QStringLiteral("-U"), User(), QStringLiteral("--auth=trust"),
              QStringLiteral("-E"), QStringLiteral("UTF8"), QStringLiteral("--locale=C.UTF-8"),
              QStringLiteral("--no-sync")},
             true, 60000, error))
        return fail(error);

    const int instance = gInstance.fetch_add(1);
    for (int attempt = 0; attempt < cPortAttempts; ++attempt) {
        // Ports lie in 54000 to 54999. Process id 12345, instance 1 and attempt 2 give 12345 + 7 +
        // 262 = 12614, and so port 54614. The process id keeps parallel test programs apart, and
        // each retry moves on by 131.
        FPort = cFirstPort + (int(QCoreApplication::applicationPid()) + instance * 7 + attempt * 131) % 1000;
        if (StartServer(error)) {
            FRunning = true;
            return true;
        }
    }
    // LogTail() is evaluated before fail() runs, so the log is read before its folder is deleted.
    return fail(QStringLiteral("PostgreSQL startet nicht: %1\n%2").arg(error, LogTail()));
}

bool TPostgresTestServer::StartServer(QString &AError)
{
    // Not pg_ctl: it detaches the server, which would then outlive a crashed or killed test.
    QString program = FBinDir + QStringLiteral("/postgres");
    // With listen_addresses empty the server opens no TCP port; the socket in the -k folder is the
    // only way in.
    QStringList arguments{QStringLiteral("-D"), DataDir(), QStringLiteral("-k"), FSocketDir, QStringLiteral("-p"),
                          QString::number(FPort), QStringLiteral("-c"), QStringLiteral("listen_addresses="),
                          // A test cluster need not survive a crash, so durability is traded for speed.
                          QStringLiteral("-c"), QStringLiteral("fsync=off"), QStringLiteral("-c"),
                          QStringLiteral("synchronous_commit=off"), QStringLiteral("-c"),
                          QStringLiteral("full_page_writes=off")};
    FServer = std::make_unique<QProcess>();
    if (FAsRoot) {
        // setpriv sets the parent-death signal after changing the user, which would otherwise clear it.
        arguments = QStringList{QStringLiteral("--reuid=%1").arg(FServerUid),
                                QStringLiteral("--regid=%1").arg(FServerGid),
                                QStringLiteral("--clear-groups"),
                                QStringLiteral("--pdeathsig"),
                                QStringLiteral("SIGQUIT"),
                                QStringLiteral("--"),
                                program} +
                    arguments;
        program = QStringLiteral("setpriv");
    } else {
        // Runs in the child between fork and exec; the setting survives the exec. SIGQUIT makes
        // PostgreSQL shut down immediately.
        FServer->setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGQUIT); });
    }
    FServer->setProcessEnvironment(ServerEnvironment(FSocketDir));
    FServer->setWorkingDirectory(FSocketDir);
    // Appending keeps the output of earlier attempts and of the time before a Resume() in one log.
    FServer->setStandardOutputFile(LogPath(), QIODevice::Append);
    FServer->setStandardErrorFile(LogPath(), QIODevice::Append);
    FServer->start(program, arguments);
    if (!FServer->waitForStarted()) {
        AError = QStringLiteral("%1 startet nicht: %2").arg(program, FServer->errorString());
        FServer.reset();
        return false;
    }
    if (WaitUntilReady(cStartTimeoutMs))
        return true;
    // State and exit code are read before EndServer(), which drops FServer.
    AError = FServer->state() == QProcess::Running
                 ? QStringLiteral("nicht bereit nach %1 s").arg(cStartTimeoutMs / 1000)
                 : QStringLiteral("Server beendet (Exit-Code %1)").arg(FServer->exitCode());
    EndServer();
    return false;
}

bool TPostgresTestServer::IsReady() const
{
    // Line 8 of postmaster.pid is the server's state; pg_ctl waits for the same "ready".
    QFile pidFile(DataDir() + QStringLiteral("/postmaster.pid"));
    if (!pidFile.open(QIODevice::ReadOnly))
        return false;
    const QList<QByteArray> lines = pidFile.readAll().split('\n');
    return lines.size() > 7 && lines.at(7).trimmed() == "ready";
}

// Waits in a local event loop that is woken by file changes, the end of the process or the timer.
// Other events of this thread are handled meanwhile.
bool TPostgresTestServer::WaitUntilReady(int ATimeoutMs)
{
    const QString pidPath = DataDir() + QStringLiteral("/postmaster.pid");
    QEventLoop loop;
    QFileSystemWatcher watcher({DataDir()});
    bool ready = false;
    auto check = [&] {
        // The lock file appears in the data folder first and is then rewritten in place.
        if (!watcher.files().contains(pidPath) && QFile::exists(pidPath))
            watcher.addPath(pidPath);
        ready = IsReady();
        if (ready)
            loop.quit();
    };
    QObject::connect(&watcher, &QFileSystemWatcher::directoryChanged, &loop, check);
    QObject::connect(&watcher, &QFileSystemWatcher::fileChanged, &loop, check);
    QObject::connect(FServer.get(), &QProcess::finished, &loop, &QEventLoop::quit);
    // With the loop as context, a timer still pending on return is dropped together with the loop.
    QTimer::singleShot(ATimeoutMs, &loop, &QEventLoop::quit);
    // A file written before the watcher existed raises no signal, so the first look is made by
    // hand. A quit() before exec() has no effect, hence the test of ready and state below.
    check();
    if (!ready && FServer->state() == QProcess::Running)
        loop.exec();
    return ready && FServer->state() == QProcess::Running;
}

void TPostgresTestServer::EndServer()
{
    if (!FServer)
        return;
    // SIGINT is PostgreSQL's fast shutdown: open connections are ended, not waited for.
    const qint64 pid = FServer->processId();
    // setpriv replaces itself with postgres, so this is the server's own pid in both cases. A pid
    // of 0 would send the signal to the whole process group of the test.
    if (FServer->state() == QProcess::Running && pid > 0) {
        ::kill(pid_t(pid), SIGINT);
        if (!FServer->waitForFinished(cStopTimeoutMs)) {
            qWarning("TPostgresTestServer: fast shutdown did not end the server; ending it at once");
            ::kill(pid_t(pid), SIGQUIT);
            if (!FServer->waitForFinished(cStopTimeoutMs)) {
                FServer->kill();
                FServer->waitForFinished();
            }
        }
    }
    FServer.reset();
}
#endif

void TPostgresTestServer::Stop()
{
    // The server must have ended before its data folder is deleted.
    EndServer();
    FRunning = false;
    FDir.reset();
}

void TPostgresTestServer::Halt()
{
    EndServer();
    FRunning = false;
}

bool TPostgresTestServer::Resume(QString &AError)
{
    if (FRunning)
        return true;
    if (!FDir) {
        AError = QStringLiteral("PostgreSQL wurde nie gestartet");
        return false;
    }
    EndServer();
    // Unlike Start() this tries no other port, so existing connection settings stay valid. On
    // failure the folder is kept and Resume() can be called again.
    if (!StartServer(AError)) {
        AError += QLatin1Char('\n') + LogTail();
        return false;
    }
    FRunning = true;
    return true;
}

qint64 TPostgresTestServer::ServerPid() const
{
    return FServer && FServer->state() == QProcess::Running ? FServer->processId() : 0;
}

bool TPostgresTestServer::CreateDatabase(const QString &AName, QString &AError)
{
    if (!FRunning) {
        AError = QStringLiteral("PostgreSQL läuft nicht");
        return false;
    }
    // createdb is only a client, so it runs as the caller even under root. The "--" lets AName
    // begin with a dash.
    return Run(QStringLiteral("createdb"),
               {QStringLiteral("-h"), FSocketDir, QStringLiteral("-p"), QString::number(FPort), QStringLiteral("-U"),
                User(), QStringLiteral("--"), AName},
               false, 30000, AError);
}
