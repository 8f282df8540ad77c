#pragma once

#include <QString>
#include <QStringList>

// Splits a parameter text into arguments as a shell would: blanks separate, double quotes keep
// blanks inside a value and are removed. No other character is special.
QStringList SplitParameters(const QString &AText);

// Starts the program with the parameter text and waits for its end in steps of at most 50 ms,
// letting the user interface process its events between the steps. No time limit of its own; a
// program that cannot be started returns false at once, with the reason in AError when given.
bool RunAndWait(const QString &AProgram, const QString &AParameters, bool AVisible, QString *AError = nullptr);

// True when a process whose executable file name (without folder) or full path equals AName,
// letter case ignored, is running.
bool ProcessRunning(const QString &AName);
// Terminates every such process, then lets pending events run; the outcome of the last
// termination, false when nothing matched.
bool KillProcessByName(const QString &AName);
