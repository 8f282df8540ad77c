#include "encoder/UProcess.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QScopeGuard>
#include <QThread>

#ifdef Q_OS_WIN
#include <windows.h>
#include <tlhelp32.h>
#else
#include <csignal>
#include <sys/types.h>
#include <unistd.h>
#endif

#include <vector>

namespace {

constexpr int cWaitStepMs = 50;
// How long a kill waits for the killed tools to be gone.
constexpr int cKillWaitMs = 5000;

bool NameMatches(const QString &AExecutable, const QString &AName)
{
    if (AExecutable.isEmpty())
        return false;
    return QFileInfo(AExecutable).fileName().compare(AName, Qt::CaseInsensitive) == 0 ||
           AExecutable.compare(AName, Qt::CaseInsensitive) == 0;
}

#ifdef Q_OS_WIN
// The snapshot names a process's executable without its folder; a name with a folder is held against the
// full path of the process's image.
bool EntryMatches(const PROCESSENTRY32W &AEntry, const QString &AName)
{
    if (NameMatches(QString::fromWCharArray(AEntry.szExeFile), AName))
        return true;
    if (!AName.contains(QLatin1Char('/')) && !AName.contains(QLatin1Char('\\')))
        return false;
    HANDLE process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, AEntry.th32ProcessID);
    if (!process)
        return false;
    wchar_t path[MAX_PATH * 4];
    DWORD size = MAX_PATH * 4;
    const bool known = QueryFullProcessImageNameW(process, 0, path, &size) != 0;
    CloseHandle(process);
    return known &&
           QDir::cleanPath(QDir::fromNativeSeparators(QString::fromWCharArray(path, static_cast<qsizetype>(size))))
                   .compare(QDir::cleanPath(QDir::fromNativeSeparators(AName)), Qt::CaseInsensitive) == 0;
}
#else
// Is the process still running? A process that has ended but is not yet collected by its parent
// (a zombie) has closed its files and counts as gone.
bool ProcessAlive(pid_t APid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(APid));
    if (!stat.open(QIODevice::ReadOnly))
        return false;
    const QByteArray line = stat.readAll();
    // "pid (name) state ...": the name may hold blanks and brackets, the state follows the last ')'.
    const qsizetype close = line.lastIndexOf(')');
    return close >= 0 && close + 2 < line.size() && line.at(close + 2) != 'Z' && line.at(close + 2) != 'X';
}

// The processes whose executable or first argument carries the name.
std::vector<pid_t> MatchingProcesses(const QString &AName)
{
    std::vector<pid_t> pids;
    const pid_t self = static_cast<pid_t>(QCoreApplication::applicationPid());
    const QStringList entries = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString &entry : entries) {
        bool isPid = false;
        const pid_t pid = static_cast<pid_t>(entry.toLongLong(&isPid));
        if (!isPid || pid == self)
            continue;
        QString exe = QFileInfo(QStringLiteral("/proc/%1/exe").arg(pid)).symLinkTarget();
        exe.remove(QStringLiteral(" (deleted)"));
        QFile cmdline(QStringLiteral("/proc/%1/cmdline").arg(pid));
        QString first;
        if (cmdline.open(QIODevice::ReadOnly))
            first = QFile::decodeName(cmdline.readAll().split('\0').value(0));
        if (NameMatches(exe, AName) || NameMatches(first, AName))
            pids.push_back(pid);
    }
    return pids;
}
#endif

} // namespace

QStringList SplitParameters(const QString &AText)
{
    QStringList arguments;
    QString current;
    bool inQuotes = false;
    bool hasArgument = false;
    for (const QChar c : AText) {
        if (c == QLatin1Char('"')) {
            inQuotes = !inQuotes;
            hasArgument = true;
        } else if (c == QLatin1Char(' ') && !inQuotes) {
            if (hasArgument)
                arguments.append(current);
            current.clear();
            hasArgument = false;
        } else {
            current += c;
            hasArgument = true;
        }
    }
    if (hasArgument)
        arguments.append(current);
    return arguments;
}

TProcessGroup::~TProcessGroup()
{
    Detach();
}

void TProcessGroup::Attach(const QProcess &AProcess)
{
    Detach();
    FiLeader = AProcess.processId();
#ifdef Q_OS_WIN
    // A child the tool starts before it joins the job escapes it; the stop by name still finds the tool.
    HANDLE job = CreateJobObjectW(nullptr, nullptr);
    HANDLE process = OpenProcess(PROCESS_SET_QUOTA | PROCESS_TERMINATE, FALSE, static_cast<DWORD>(FiLeader));
    if (job && process && AssignProcessToJobObject(job, process)) {
        FhJob = job;
    } else if (job) {
        CloseHandle(job);
    }
    if (process)
        CloseHandle(process);
#endif
}

void TProcessGroup::Detach()
{
#ifdef Q_OS_WIN
    if (FhJob)
        CloseHandle(static_cast<HANDLE>(FhJob));
    FhJob = nullptr;
#endif
    FiLeader = 0;
}

bool TProcessGroup::Terminate()
{
    if (!Active())
        return false;
#ifdef Q_OS_WIN
    if (FhJob)
        return TerminateJobObject(static_cast<HANDLE>(FhJob), 0) != 0;
    HANDLE process = OpenProcess(PROCESS_TERMINATE, FALSE, static_cast<DWORD>(FiLeader));
    const bool result = process && TerminateProcess(process, 0);
    if (process)
        CloseHandle(process);
    return result;
#else
    // The system hands out no group's id anew while any member of that group lives.
    return ::kill(-static_cast<pid_t>(FiLeader), SIGKILL) == 0;
#endif
}

bool RunAndWait(const QString &AProgram, const QString &AParameters, bool AVisible, QString *AError,
                TProcessGroup *AGroup)
{
    QProcess process;
    process.setProgram(AProgram);
    process.setArguments(SplitParameters(AParameters));
#ifndef Q_OS_WIN
    // Its own session: the group id is the tool's process id, and the group holds whatever it starts.
    process.setChildProcessModifier([] { ::setsid(); });
#endif
    if (!AVisible) {
        process.setStandardOutputFile(QProcess::nullDevice());
        process.setStandardErrorFile(QProcess::nullDevice());
    }
    process.setStandardInputFile(QProcess::nullDevice());
    process.start();
    if (!process.waitForStarted(-1)) {
        if (AError)
            *AError = process.errorString();
        return false;
    }
    TProcessGroup ownGroup;
    TProcessGroup &group = AGroup ? *AGroup : ownGroup;
    group.Attach(process);
    const auto detach = qScopeGuard([&group] { group.Detach(); });
    while (process.state() != QProcess::NotRunning) {
        if (process.waitForFinished(cWaitStepMs))
            break;
        QCoreApplication::processEvents(QEventLoop::AllEvents);
    }
    return true;
}

bool ProcessRunning(const QString &AName)
{
#ifdef Q_OS_WIN
    HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    if (snapshot == INVALID_HANDLE_VALUE)
        return false;
    PROCESSENTRY32W entry;
    entry.dwSize = sizeof(entry);
    bool found = false;
    for (BOOL more = Process32FirstW(snapshot, &entry); more && !found; more = Process32NextW(snapshot, &entry))
        found = EntryMatches(entry, AName);
    CloseHandle(snapshot);
    return found;
#else
    return !MatchingProcesses(AName).empty();
#endif
}

bool KillProcessByName(const QString &AName)
{
    bool result = false;
#ifdef Q_OS_WIN
    HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    if (snapshot != INVALID_HANDLE_VALUE) {
        PROCESSENTRY32W entry;
        entry.dwSize = sizeof(entry);
        const QDeadlineTimer deadline(cKillWaitMs);
        for (BOOL more = Process32FirstW(snapshot, &entry); more; more = Process32NextW(snapshot, &entry)) {
            if (!EntryMatches(entry, AName))
                continue;
            HANDLE process = OpenProcess(PROCESS_TERMINATE | SYNCHRONIZE, FALSE, entry.th32ProcessID);
            result = process && TerminateProcess(process, 0);
            // Termination goes on after the call returns; until it ends the tool holds its files.
            if (result)
                WaitForSingleObject(process, static_cast<DWORD>(qMax<qint64>(0, deadline.remainingTime())));
            if (process)
                CloseHandle(process);
        }
        CloseHandle(snapshot);
    }
#else
    // A hanging tool may ignore a polite request, so it is killed outright.
    std::vector<pid_t> killed;
    for (const pid_t pid : MatchingProcesses(AName)) {
        result = ::kill(pid, SIGKILL) == 0;
        if (result)
            killed.push_back(pid);
    }
    // The kill takes effect a moment later, and until then the tool still holds its files: a tool
    // started right away would find them taken.
    const QDeadlineTimer deadline(cKillWaitMs);
    for (const pid_t pid : killed) {
        while (ProcessAlive(pid) && !deadline.hasExpired())
            QThread::msleep(1);
    }
#endif
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    return result;
}
