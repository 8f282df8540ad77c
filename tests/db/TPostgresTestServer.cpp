/*
 * Runs a throwaway PostgreSQL cluster for tests, using server programs installed on the machine.
 * Start picks the binaries, creates a temporary folder for data, log and socket, and then calls
 * initdb and pg_ctl. Each of these tools goes through Run, which relies on the folder, binary path
 * and user ids that Start stored beforehand. ConnectInfo and CreateDatabase reach the server
 * through that folder and the chosen port. Stop shuts the server down before the folder is
 * deleted, and the destructor calls it too.
 */
#include "TPostgresTestServer.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QVersionNumber>

#include <atomic>

#include <pwd.h>
#include <unistd.h>

namespace {

const QString cPostgresRoot = QStringLiteral("/usr/lib/postgresql");
const int cFirstPort = 54000;
const int cPortAttempts = 5;

// Two servers of one process take different ports, so their logs and sockets are told apart.
std::atomic<int> gInstance{0};

QProcessEnvironment ServerEnvironment(const QString &AHome)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // A developer's own PostgreSQL settings must not redirect the tools to another server.
    for (const QString &key : env.keys()) {
        // Drops variables such as PGHOST, PGPORT and PGDATA. keys() returns a separate list, so
        // removing entries does not disturb the loop.
        if (key.startsWith(QStringLiteral("PG")))
            env.remove(key);
    }
    env.insert(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8"));
    env.insert(QStringLiteral("HOME"), AHome);
    return env;
}

} // namespace

TPostgresTestServer::TPostgresTestServer() = default;

TPostgresTestServer::~TPostgresTestServer()
{
    Stop();
}

QString TPostgresTestServer::FindBinDir()
{
    QVersionNumber best;
    QString result;
    const QStringList versions = QDir(cPostgresRoot).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString &version : versions) {
        const QString bin = cPostgresRoot + QLatin1Char('/') + version + QStringLiteral("/bin");
        // Versions compare numerically: 10 beats 9.6, although it sorts lower as text. A folder
        // name without a leading number gives a null version and is skipped.
        const QVersionNumber number = QVersionNumber::fromString(version);
        if (number.isNull() || !QFile::exists(bin + QStringLiteral("/initdb")) ||
            !QFile::exists(bin + QStringLiteral("/pg_ctl")))
            continue;
        if (result.isEmpty() || number > best) {
            best = number;
            result = bin;
        }
    }
    return result;
}

// A subfolder, because initdb wants a missing or empty directory while the log and socket lie
// beside it.
QString TPostgresTestServer::DataDir() const
{
    return FSocketDir + QStringLiteral("/data");
}

QString TPostgresTestServer::ConnectInfo(const QString &ADatabase) const
{
    // An absolute path as host makes libpq use the Unix socket there; the port is still needed
    // because it is part of the socket's file name.
    return QStringLiteral("host=%1 port=%2 user=%3 dbname=%4").arg(FSocketDir).arg(FPort).arg(User(), ADatabase);
}

QString TPostgresTestServer::LogTail() const
{
    QFile log(FSocketDir + QStringLiteral("/server.log"));
    if (!log.open(QIODevice::ReadOnly))
        return QString();
    const QByteArray text = log.readAll();
    // Keeps the last 2000 bytes, so the first line shown may be cut.
    return QString::fromLocal8Bit(text.right(2000)).trimmed();
}

// Blocks until the tool ends or the timeout expires. AError is written only on failure and then
// holds the tool's own output where there is any.
bool TPostgresTestServer::Run(const QString &AProgram, const QStringList &AArguments, bool AAsServerUser,
                              int ATimeoutMs, QString &AError) const
{
    QString program = FBinDir + QLatin1Char('/') + AProgram;
    QStringList arguments = AArguments;
    if (AAsServerUser && FAsRoot) {
        // setpriv needs neither a login shell nor a home, which "nobody" lacks.
        arguments.prepend(program);
        // Yields, for uid 65534, "setpriv --reuid=65534 ... -- <bin>/initdb -D ...". Clearing the
        // groups drops root's supplementary groups, and "--" keeps the tool's options from being
        // read by setpriv.
        arguments = QStringList{QStringLiteral("--reuid=%1").arg(FServerUid), QStringLiteral("--regid=%1").arg(FServerGid),
                                QStringLiteral("--clear-groups"), QStringLiteral("--")} +
                    arguments;
        program = QStringLiteral("setpriv");
    }
    QProcess process;
    process.setProcessEnvironment(ServerEnvironment(FSocketDir));
    // The server user cannot enter the caller's working folder, and initdb and pg_ctl look at it.
    process.setWorkingDirectory(FSocketDir);
    // Error output joins standard output, so the readAll() below also picks up the tool's error
    // messages.
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, arguments);
    if (!process.waitForStarted()) {
        AError = QStringLiteral("%1 startet nicht: %2").arg(program, process.errorString());
        return false;
    }
    if (!process.waitForFinished(ATimeoutMs)) {
        process.kill();
        // Waits for the killed process to be gone before QProcess is destroyed.
        process.waitForFinished();
        AError = QStringLiteral("%1 endet nicht innerhalb von %2 s").arg(AProgram).arg(ATimeoutMs / 1000);
        return false;
    }
    // The exit code means something only after a normal exit, so a crash is checked separately.
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        AError = QStringLiteral("%1 scheitert (Exit-Code %2): %3")
                     .arg(AProgram)
                     .arg(process.exitCode())
                     .arg(QString::fromLocal8Bit(process.readAll()).trimmed());
        return false;
    }
    return true;
}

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
    // Start's failures from here on leave through this helper, which also deletes the temporary
    // folder.
    auto fail = [this, &AError](const QString &AMessage) {
        AError = AMessage;
        FDir.reset();
        return false;
    };

    // PostgreSQL refuses to run as root, so under root the server tools run as "nobody".
    FAsRoot = geteuid() == 0;
    if (FAsRoot) {
        const passwd *nobody = getpwnam("nobody");
        if (!nobody)
            return fail(QStringLiteral("Benutzer nobody fehlt; PostgreSQL läuft nicht als root"));
        // getpwnam returns static storage that a later call may overwrite, so the ids are copied
        // at once.
        FServerUid = nobody->pw_uid;
        FServerGid = nobody->pw_gid;
        // QTemporaryDir gives access to its owner alone, so the server user has to own the folder.
        if (::chown(QFile::encodeName(FSocketDir).constData(), FServerUid, FServerGid) != 0)
            return fail(QStringLiteral("Ordner %1 nicht an nobody übertragbar").arg(FSocketDir));
    }

    QString error;
    if (!Run(QStringLiteral("initdb"),
             {QStringLiteral("-D"), DataDir(), QStringLiteral("-U"), User(), QStringLiteral("--auth=trust"),
              QStringLiteral("-E"), QStringLiteral("UTF8"), QStringLiteral("--locale=C.UTF-8"),
              QStringLiteral("--no-sync")},
             true, 60000, error))
        return fail(error);

    // Taken once per start, so all attempts below share one instance number.
    const int instance = gInstance.fetch_add(1);
    for (int attempt = 0; attempt < cPortAttempts; ++attempt) {
        // Stays within 54000 to 54999. Process 12345, instance 1, attempt 2: 12345 + 7 + 262 =
        // 12614, modulo 1000 is 614, giving port 54614. The attempts differ by at most 524, so no
        // port repeats within one start.
        FPort = cFirstPort + (int(QCoreApplication::applicationPid()) + instance * 7 + attempt * 131) % 1000;
        // A test cluster need not survive a crash, so durability is traded for speed.
        const QString options = QStringLiteral("-k %1 -p %2 -c listen_addresses='' -c fsync=off "
                                               "-c synchronous_commit=off -c full_page_writes=off")
                                    .arg(FSocketDir)
                                    .arg(FPort);
        // With -w, pg_ctl returns once the server is ready. Its 30 s limit lies below the 40 s of
        // Run, so pg_ctl can report its own failure before being killed.
        if (Run(QStringLiteral("pg_ctl"),
                {QStringLiteral("start"), QStringLiteral("-w"), QStringLiteral("-t"), QStringLiteral("30"),
                 QStringLiteral("-D"), DataDir(), QStringLiteral("-l"), FSocketDir + QStringLiteral("/server.log"),
                 QStringLiteral("-o"), options},
                true, 40000, error)) {
            FRunning = true;
            return true;
        }
    }
    // LogTail() is evaluated before fail() runs, so the log is read while its folder still exists.
    return fail(QStringLiteral("PostgreSQL startet nicht: %1\n%2").arg(error, LogTail()));
}

// May be called repeatedly or without a successful Start; it then merely releases the folder, if
// any.
void TPostgresTestServer::Stop()
{
    if (FRunning) {
        QString error;
        // Fast mode disconnects clients instead of waiting for them, so a connection left open by
        // a test does not block the shutdown.
        if (!Run(QStringLiteral("pg_ctl"),
                 {QStringLiteral("stop"), QStringLiteral("-D"), DataDir(), QStringLiteral("-m"), QStringLiteral("fast"),
                  QStringLiteral("-w"), QStringLiteral("-t"), QStringLiteral("30")},
                 true, 40000, error)) {
            qWarning("TPostgresTestServer: %s", qPrintable(error));
            // Immediate mode skips the orderly shutdown, which is acceptable for data about to be
            // deleted. Its result is not evaluated.
            Run(QStringLiteral("pg_ctl"),
                {QStringLiteral("stop"), QStringLiteral("-D"), DataDir(), QStringLiteral("-m"),
                 QStringLiteral("immediate"), QStringLiteral("-w")},
                true, 40000, error);
        }
        FRunning = false;
    }
    FDir.reset();
}

bool TPostgresTestServer::CreateDatabase(const QString &AName, QString &AError)
{
    if (!FRunning) {
        AError = QStringLiteral("PostgreSQL läuft nicht");
        return false;
    }
    // createdb is a client program that may run as root, so it keeps the caller's user. "--" lets
    // a name starting with a dash pass as a name; an existing database makes the call fail.
    return Run(QStringLiteral("createdb"),
               {QStringLiteral("-h"), FSocketDir, QStringLiteral("-p"), QString::number(FPort), QStringLiteral("-U"),
                User(), QStringLiteral("--"), AName},
               false, 30000, AError);
}
