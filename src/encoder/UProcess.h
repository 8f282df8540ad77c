#pragma once

#include <QString>
#include <QStringList>

// Splits a parameter text into arguments as a shell would: blanks separate, double quotes keep
// blanks inside a value and are removed. No other character is special.
QStringList SplitParameters(const QString &AText);

class QProcess;

// The process that a RunAndWait call started, with every process it starts in turn: on POSIX its
// own session and process group, on Windows a job object. A tool run through an interpreter does
// not carry the tool's name, so a watchdog ends the wait through this group, not by name.
class TProcessGroup {
public:
    TProcessGroup() = default;
    ~TProcessGroup();
    TProcessGroup(const TProcessGroup &) = delete;
    TProcessGroup &operator=(const TProcessGroup &) = delete;

    // True while a wait on a started process goes on.
    bool Active() const { return FiLeader != 0; }
    // Kills every process of the group; false when no wait goes on or nothing could be killed.
    bool Terminate();

private:
    friend bool RunAndWait(const QString &, const QString &, bool, QString *, TProcessGroup *);
    void Attach(const QProcess &AProcess);
    void Detach();

    qint64 FiLeader = 0; // the started process; on POSIX also the id of its group
#ifdef Q_OS_WIN
    void *FhJob = nullptr;
#endif
};

// Starts the program with the parameter text and waits for its end in steps of at most 50 ms,
// letting the user interface process its events between the steps. No time limit of its own; a
// program that cannot be started returns false at once, with the reason in AError when given.
// The program runs in a process group of its own; AGroup, when given, holds it during the wait.
bool RunAndWait(const QString &AProgram, const QString &AParameters, bool AVisible, QString *AError = nullptr,
                TProcessGroup *AGroup = nullptr);

// True when a process whose executable file name (without folder) or full path equals AName,
// letter case ignored, is running.
bool ProcessRunning(const QString &AName);
// Terminates every such process and waits (up to a few seconds) until they have ended and given
// back their files, then lets pending events run; the outcome of the last termination, false when
// nothing matched.
bool KillProcessByName(const QString &AName);
