#pragma once

#include <QList>
#include <QString>
#include <QStringList>

class QCommandLineParser;

// A command's routine: its values (the positional arguments without the command's words) and its options as the
// parser read them. Returns the exit code, or cWrongCall for arguments it cannot use.
using TCtlRunner = int (*)(const QStringList &AValues, const QCommandLineParser &AOptions);

// One option of a command, as its call shows it.
struct TCtlOption {
    enum class TKind {
        Optional, // [--name VALUE]
        Required, // --name VALUE
        Repeated, // [--name VALUE]..., as often as wanted
        Selects   // --name, a switch that chooses this form of the command
    };
    QString cName{};      // without the dashes
    QString cValueName{}; // empty for a switch
    TKind Kind = TKind::Optional;
};

// Options that the overview explains in one line.
struct TCtlOptionGroup {
    QList<TCtlOption> Options{};
    QString cHelp{};
};

// The application a command runs in. Cards are rendered with fonts, which needs the GUI application (a card for a
// printer goes through the print plugin, which needs no more); the other commands run without any display plugin.
enum class TCtlApplication { Core, Gui };

// One form of a command: its call, its lines in the overview and its routine. A command with sub-commands
// ("config get") has a form for each word, a switch that turns a command into another ("report --design-view")
// a form of its own.
struct TCtlCommand {
    QString cName{};
    QString cWord{};   // the sub-command word, or empty
    QString cValues{}; // the positional arguments as the call shows them; a last "NAME..." takes one or more
    QList<TCtlOption> Options{};
    bool bShip = false;      // a SALTO command: takes the SHIP options too
    bool bAnyValues = false; // an argument that begins with two dashes is a value as well
    TCtlApplication Application = TCtlApplication::Core;
    TCtlRunner Run = nullptr;
    QString cHelp{}; // the overview's lines, separated by '\n'
};

// Every form of every command, in the order of the overview.
const QList<TCtlCommand> &CtlCommands();
// --home, which every command takes.
const TCtlOptionGroup &HomeOptions();
// --host and --port, which every SALTO command takes.
const TCtlOptionGroup &ShipOptions();
