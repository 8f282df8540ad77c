// A program the encoder tests start where the platform offers no shell script and no copy of sleep, as a
// process of a name of its own or in the encoder tool's place:
//   encoder_tool_double SECONDS    sleeps, as sleep(1) does
//   encoder_tool_double spawn DIR  writes DIR/ready, waits for DIR/go, starts a copy of itself that sleeps
//                                  90 s, writes its process id to DIR/child.pid and waits for it
// Copied as Badgora_CLI.exe it acts as the tool when BADGORA_TOOL_DOUBLE names a role:
//   spawn  on getid does what "spawn" does, in BADGORA_TOOL_DOUBLE_DIR, the child being the program
//          BADGORA_TOOL_DOUBLE_PROGRAM (a name other than the tool's); other commands end at once
//   wrap   on encode notes who may read the file BADGORA_TOOL_DOUBLE_WATCH (below) in
//          BADGORA_TOOL_DOUBLE_DIR/code-mode.txt; then runs the tool BADGORA_TOOL_DOUBLE_PROGRAM with the
//          same arguments and ends with its exit code
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSaveFile>
#include <QThread>

#include <cstdio>

#ifdef Q_OS_WIN
#include "UFileAccess.h"
#endif

namespace {

// How long the double waits for the test's go.
constexpr int cGoWaitMs = 60000;

bool WriteWhole(const QString &APath, const QByteArray &ABytes)
{
    // A test waits for the file to appear and reads it at once: it must never be seen half-written.
    QSaveFile file(APath);
    return file.open(QIODevice::WriteOnly) && file.write(ABytes) == ABytes.size() && file.commit();
}

// Who may read the file. On Linux the three octal digits of owner, group and others, as stat -c %a prints
// them; on Windows "user only" when its access list names no reader but the user and the system's own
// accounts, else "also " and the others.
QByteArray AccessOf(const QString &APath)
{
#ifdef Q_OS_WIN
    QStringList readers;
    QString error;
    if (!FileReaders(APath, readers, error))
        return error.toUtf8();
    const QStringList others = OtherReaders(readers);
    return others.isEmpty() ? QByteArray("user only") : "also " + others.join(QLatin1Char(' ')).toUtf8();
#else
    const QFileDevice::Permissions permissions = QFileInfo(APath).permissions();
    const auto digit = [permissions](QFileDevice::Permission ARead, QFileDevice::Permission AWrite,
                                     QFileDevice::Permission AExe) {
        return char('0' + (permissions.testFlag(ARead) ? 4 : 0) + (permissions.testFlag(AWrite) ? 2 : 0) +
                    (permissions.testFlag(AExe) ? 1 : 0));
    };
    QByteArray mode;
    mode += digit(QFileDevice::ReadOwner, QFileDevice::WriteOwner, QFileDevice::ExeOwner);
    mode += digit(QFileDevice::ReadGroup, QFileDevice::WriteGroup, QFileDevice::ExeGroup);
    mode += digit(QFileDevice::ReadOther, QFileDevice::WriteOther, QFileDevice::ExeOther);
    return mode;
#endif
}

// The child is started only on the test's go, so that the test decides when it comes: after the process
// joined whatever group the test wants it in.
int Spawn(const QString &ADir, const QString &AChild)
{
    const QDir dir(ADir);
    if (!WriteWhole(dir.filePath(QStringLiteral("ready")), "ready\n"))
        return 3;
    const QDeadlineTimer deadline(cGoWaitMs);
    while (!QFile::exists(dir.filePath(QStringLiteral("go")))) {
        if (deadline.hasExpired())
            return 4;
        QThread::msleep(10);
    }
    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedChannels);
    // The child only sleeps, whatever role this process plays.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.remove(QStringLiteral("BADGORA_TOOL_DOUBLE"));
    child.setProcessEnvironment(environment);
    child.start(AChild, {QStringLiteral("90")});
    if (!child.waitForStarted(-1))
        return 5;
    if (!WriteWhole(dir.filePath(QStringLiteral("child.pid")), QByteArray::number(child.processId()) + '\n'))
        return 6;
    child.waitForFinished(-1);
    return 0;
}

int Wrap(const QStringList &AArguments)
{
    if (AArguments.value(0) == QLatin1String("encode")) {
        const QString modeFile =
            QDir(qEnvironmentVariable("BADGORA_TOOL_DOUBLE_DIR")).filePath(QStringLiteral("code-mode.txt"));
        if (!WriteWhole(modeFile, AccessOf(qEnvironmentVariable("BADGORA_TOOL_DOUBLE_WATCH")) + '\n'))
            return 3;
    }
    QProcess tool;
    tool.setProcessChannelMode(QProcess::ForwardedChannels);
    tool.start(qEnvironmentVariable("BADGORA_TOOL_DOUBLE_PROGRAM"), AArguments);
    if (!tool.waitForStarted(-1) || !tool.waitForFinished(-1) || tool.exitStatus() != QProcess::NormalExit)
        return 5;
    return tool.exitCode();
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList arguments = app.arguments().mid(1);
    const QString role = qEnvironmentVariable("BADGORA_TOOL_DOUBLE");
    if (role == QLatin1String("spawn")) {
        if (arguments.value(0) != QLatin1String("getid"))
            return 0;
        return Spawn(qEnvironmentVariable("BADGORA_TOOL_DOUBLE_DIR"),
                     qEnvironmentVariable("BADGORA_TOOL_DOUBLE_PROGRAM"));
    }
    if (role == QLatin1String("wrap"))
        return Wrap(arguments);
    if (arguments.size() == 2 && arguments.at(0) == QLatin1String("spawn"))
        return Spawn(arguments.at(1), QCoreApplication::applicationFilePath());
    bool isNumber = false;
    const int seconds = arguments.value(0).toInt(&isNumber);
    if (arguments.size() != 1 || !isNumber || seconds < 0) {
        std::fprintf(stderr, "usage: encoder_tool_double SECONDS | spawn DIR\n");
        return 2;
    }
    QThread::sleep(static_cast<unsigned long>(seconds));
    return 0;
}
