// badgora-start.exe and badgoractl-start.exe: start the installed badgora.exe or badgoractl.exe with the
// user's own program folder (TUserProgramFolder), since the installation in Program Files is read-only.
// The arguments are passed on unchanged.
#include "TUserProgramFolder.h"

#include <QCoreApplication>
#include <QProcess>
#include <QTextStream>

#ifdef Q_OS_WIN
#include <windows.h>
#endif

namespace {

// BADGORA_START_PROGRAM names the program; BADGORA_START_CONSOLE says it runs in the caller's console,
// which the launcher then waits for, so that its output and exit code reach the caller.
const QString cProgram = QStringLiteral(BADGORA_START_PROGRAM);

int Fail(const QString &AMessage)
{
#if defined(Q_OS_WIN) && !BADGORA_START_CONSOLE
    // Started from the start menu there is no console to write to.
    MessageBoxW(nullptr, reinterpret_cast<const wchar_t *>(AMessage.utf16()), L"Badgora", MB_OK | MB_ICONERROR);
#else
    QTextStream(stderr) << cProgram << "-start: " << AMessage << Qt::endl;
#endif
    return 1;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QString installDir = QCoreApplication::applicationDirPath();
    QString home;
    QString message;
    if (!TUserProgramFolder::HomeFromEnvironment(home, message))
        return Fail(message);
    TUserProgramFolder folder(installDir, home);
    if (!folder.Fill(message))
        return Fail(message);

    QProcess program;
    program.setProgram(installDir + QLatin1Char('/') + cProgram + QStringLiteral(".exe"));
    program.setArguments(app.arguments().mid(1));
    program.setProcessEnvironment(folder.Environment());
#if BADGORA_START_CONSOLE
    program.setProcessChannelMode(QProcess::ForwardedChannels);
    program.setInputChannelMode(QProcess::ForwardedInputChannel);
    program.start();
    if (!program.waitForStarted(-1))
        return Fail(QStringLiteral("%1 kann nicht gestartet werden: %2").arg(program.program(), program.errorString()));
    program.waitForFinished(-1);
    return program.exitStatus() == QProcess::NormalExit ? program.exitCode() : 1;
#else
    program.setWorkingDirectory(home);
    if (!program.startDetached())
        return Fail(QStringLiteral("%1 kann nicht gestartet werden: %2").arg(program.program(), program.errorString()));
    return 0;
#endif
}
