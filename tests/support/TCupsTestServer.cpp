/*
 * Runs a private CUPS server through a shell script and reports what became of the jobs printed to
 * it. Starting creates a temporary folder, lets the script set up the queue there and then
 * redirects CUPS_SERVER; stopping undoes these steps. The query methods read the server's output
 * folder, its page log and lpstat, all located through the stored folder path. That path outlives
 * the folder, so after a stop they find nothing rather than fail hard.
 */
#include "TCupsTestServer.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <algorithm>

#include <unistd.h>

namespace {

constexpr int cScriptTimeoutMs = 60000;

} // namespace

TCupsTestServer::TCupsTestServer() = default;

TCupsTestServer::~TCupsTestServer()
{
    Stop();
}

QString TCupsTestServer::ScriptPath()
{
    return QStringLiteral(BADGORA_SOURCE_DIR "/scripts/cups-pdf-server.sh");
}

QString TCupsTestServer::Unavailable()
{
    if (::geteuid() != 0)
        return QStringLiteral("der private CUPS-Server braucht root (das cups-pdf-Backend läuft als root)");
    // The search covers /usr/sbin alone, so lpadmin is found even when that folder is missing from
    // PATH.
    if (!QFile::exists(QStringLiteral("/usr/sbin/cupsd")) || QStandardPaths::findExecutable(QStringLiteral("lpadmin"),
                                                                                           {QStringLiteral("/usr/sbin")})
                                                                 .isEmpty())
        return QStringLiteral("cupsd oder lpadmin fehlt (Paket cups)");
    if (!QFile::exists(QStringLiteral("/usr/lib/cups/backend/cups-pdf")))
        return QStringLiteral("cups-pdf fehlt (Paket printer-driver-cups-pdf)");
    return QString();
}

// On success AOutput holds the script's trimmed standard output; on failure it holds a message
// ready to show, which Start() passes on as its error.
bool TCupsTestServer::RunScript(const QStringList &AArguments, QString &AOutput) const
{
    QProcess process;
    process.start(QStringLiteral("/bin/sh"), QStringList{ScriptPath()} + AArguments);
    if (!process.waitForStarted()) {
        AOutput = process.errorString();
        return false;
    }
    if (!process.waitForFinished(cScriptTimeoutMs)) {
        process.kill();
        // Waits for the killed shell to end, so that the QProcess is not destroyed while its
        // process still runs.
        process.waitForFinished();
        AOutput = QStringLiteral("cups-pdf-server.sh endet nicht");
        return false;
    }
    AOutput = QString::fromLocal8Bit(process.readAllStandardOutput()).trimmed();
    const QString errors = QString::fromLocal8Bit(process.readAllStandardError()).trimmed();
    // Both checks are needed, because the exit code only means something after a normal exit.
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        AOutput = QStringLiteral("cups-pdf-server.sh %1 scheitert (Exit-Code %2): %3")
                      .arg(AArguments.value(0))
                      .arg(process.exitCode())
                      .arg(errors);
        return false;
    }
    return true;
}

bool TCupsTestServer::Start(const QString &APrinter, QString &AError)
{
    // A second call while running succeeds without looking at APrinter; the first queue stays in
    // use.
    if (FRunning)
        return true;
    // Under /tmp, not $TMPDIR: filters running as lp must reach the spool, and a socket path is short.
    FDir = std::make_unique<QTemporaryDir>(QStringLiteral("/tmp/badgora-cups-XXXXXX"));
    if (!FDir->isValid()) {
        AError = QStringLiteral("Temporärer Ordner nicht anlegbar: %1").arg(FDir->errorString());
        FDir.reset();
        return false;
    }
    FDirPath = FDir->path();
    QString output;
    if (!RunScript({QStringLiteral("start"), FDirPath, APrinter}, output)) {
        AError = output;
        FDir.reset();
        return false;
    }
    FPrinter = APrinter;
    FRunning = true;
    // Remembered separately because qgetenv returns an empty array both for an unset and for an
    // empty variable, and Stop() has to tell them apart.
    FHadCupsServer = qEnvironmentVariableIsSet("CUPS_SERVER");
    FOldCupsServer = qgetenv("CUPS_SERVER");
    qputenv("CUPS_SERVER", QFile::encodeName(SocketPath()));
    return true;
}

void TCupsTestServer::Stop()
{
    if (!FRunning)
        return;
    QString output;
    // Must run before FDir is reset, since the script is handed the folder that the reset deletes.
    // A failure is only logged, so the environment is restored regardless.
    if (!RunScript({QStringLiteral("stop"), FDirPath}, output))
        qWarning("TCupsTestServer: %s", qPrintable(output));
    if (FHadCupsServer)
        qputenv("CUPS_SERVER", FOldCupsServer);
    else
        qunsetenv("CUPS_SERVER");
    FRunning = false;
    FDir.reset();
}

QStringList TCupsTestServer::OutputFiles() const
{
    QStringList files;
    if (FDirPath.isEmpty())
        return files;
    // QDir::Time sorts newest first; Reversed turns that into oldest first.
    const QFileInfoList entries =
        QDir(OutDir()).entryInfoList({QStringLiteral("*.pdf")}, QDir::Files, QDir::Time | QDir::Reversed);
    for (const QFileInfo &entry : entries)
        files.append(entry.filePath());
    return files;
}

int TCupsTestServer::JobCount() const
{
    QProcess process;
    // The socket is named explicitly, so the count does not depend on CUPS_SERVER. "-W all"
    // includes completed jobs.
    process.start(QStringLiteral("lpstat"), {QStringLiteral("-h"), SocketPath(), QStringLiteral("-W"),
                                             QStringLiteral("all"), QStringLiteral("-o"), FPrinter});
    if (!process.waitForFinished(cScriptTimeoutMs) || process.exitCode() != 0)
        return -1;
    const QList<QByteArray> lines = process.readAllStandardOutput().split('\n');
    // Output ending in a newline splits into one extra empty piece: "a\nb\n" gives three pieces
    // but counts as two jobs.
    return int(std::count_if(lines.begin(), lines.end(),
                             [](const QByteArray &ALine) { return !ALine.trimmed().isEmpty(); }));
}

QStringList TCupsTestServer::PageLog() const
{
    QFile log(FDirPath + QStringLiteral("/log/page_log"));
    if (!log.open(QIODevice::ReadOnly))
        return {};
    return QString::fromLocal8Bit(log.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}
