#pragma once

#include "UCtlCommands.h"

#include <QStringList>

// The part of the command line that belongs to no command: --home, wherever it stands.
struct TCtlGlobalArgs {
    bool bHasHome = false;
    QString cHome;
    QStringList Rest; // the other arguments in their order, the command word first
};

// Takes --home out of AArgs (the arguments without the program's name); false when it has no value or comes
// twice. AGlobal.Rest is filled either way.
bool ReadGlobalArgs(const QStringList &AArgs, TCtlGlobalArgs &AGlobal);
// The application that the command of AArgs needs; the plain one for an unknown command.
TCtlApplication ApplicationFor(const QStringList &AArgs);
// The overview of every command on standard output.
void PrintUsage();
// Runs the command of AArgs (the command word first); a wrong call prints the command's call on standard error
// and ends with 2.
int RunCtlCommand(const QStringList &AArgs);
