#include "UCtlCommandLine.h"

#include "UCtlSupport.h"

#include <QCommandLineParser>

#include <algorithm>

namespace {

// The overview's help column, and the widest call that still has its help beside it rather than under it.
constexpr qsizetype cHelpColumn = 36;
constexpr qsizetype cWidestCallBeside = 44;
// Where the explanation of the global options starts.
constexpr qsizetype cOptionHelpColumn = 16;

const TCtlOption *FindOption(const QList<TCtlOption> &AOptions, const QString &AName)
{
    const auto found = std::find_if(AOptions.begin(), AOptions.end(),
                                    [&AName](const TCtlOption &AOption) { return AOption.cName == AName; });
    return found == AOptions.end() ? nullptr : &*found;
}

// QCommandLineParser takes every argument that begins with a dash for an option. badgoractl never did: only one that
// begins with two dashes is an option, so "-1" or "-" are values. With AOnlyKnown an unknown "--x" is a value as
// well, for the part of the line that belongs to the command while --home is read, and where any text is a value.
// An option's value is the next argument, whatever it looks like.
bool ParseArguments(QCommandLineParser &AParser, const QList<TCtlOption> &AOptions, const QStringList &AArgs,
                    bool AOnlyKnown)
{
    for (const TCtlOption &option : AOptions)
        AParser.addOption(option.cValueName.isEmpty() ? QCommandLineOption(option.cName)
                                                      : QCommandLineOption(option.cName, QString(), option.cValueName));
    QStringList options, values;
    bool complete = true;
    for (qsizetype i = 0; i < AArgs.size(); ++i) {
        const QString &arg = AArgs.at(i);
        const bool dashed = arg.size() > 2 && arg.startsWith(QStringLiteral("--"));
        const TCtlOption *option = dashed ? FindOption(AOptions, arg.mid(2).section(QLatin1Char('='), 0, 0)) : nullptr;
        if (!dashed || (AOnlyKnown && !option)) {
            values.append(arg);
        } else if (!option || option->cValueName.isEmpty() || arg.contains(QLatin1Char('='))) {
            options.append(arg);
        } else if (i + 1 < AArgs.size()) {
            options << arg << AArgs.at(++i);
        } else {
            // Handed on, it would take the "--" below for its value.
            complete = false;
        }
    }
    const bool parsed =
        AParser.parse(QStringList{QStringLiteral("badgoractl")} + options + QStringList{QStringLiteral("--")} + values);
    return parsed && complete;
}

// Each option at most once, but for those that may repeat; the required ones there.
bool OptionsFit(const QCommandLineParser &AParser, const QList<TCtlOption> &AOptions)
{
    const QStringList found = AParser.optionNames();
    for (const QString &name : found) {
        const TCtlOption *option = FindOption(AOptions, name);
        if (!option ||
            (!option->cValueName.isEmpty() && option->Kind != TCtlOption::TKind::Repeated && found.count(name) > 1))
            return false;
    }
    return std::all_of(AOptions.begin(), AOptions.end(), [&found](const TCtlOption &AOption) {
        return AOption.Kind != TCtlOption::TKind::Required || found.contains(AOption.cName);
    });
}

// As many values as the call shows, or at least as many when its last one repeats.
bool ValuesFit(const TCtlCommand &ACommand, const QStringList &AValues)
{
    const QStringList names = ACommand.cValues.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    if (!names.isEmpty() && names.last().endsWith(QStringLiteral("...")))
        return AValues.size() >= names.size();
    return AValues.size() == names.size();
}

QList<TCtlOption> OptionsOf(const TCtlCommand &ACommand)
{
    return ACommand.bShip ? ACommand.Options + ShipOptions().Options : ACommand.Options;
}

QList<const TCtlCommand *> FormsOf(const QString &AName)
{
    QList<const TCtlCommand *> forms;
    for (const TCtlCommand &command : CtlCommands()) {
        if (command.cName == AName)
            forms.append(&command);
    }
    return forms;
}

// A sub-command by its word; else the form whose switch is there, or the one without a switch.
const TCtlCommand *ChosenForm(const QList<const TCtlCommand *> &AForms, const QCommandLineParser &AParser,
                              const QStringList &AValues)
{
    const TCtlCommand *plain = nullptr;
    for (const TCtlCommand *form : AForms) {
        if (!form->cWord.isEmpty()) {
            if (form->cWord == AValues.value(0))
                return form;
            continue;
        }
        const auto selects = std::find_if(form->Options.begin(), form->Options.end(), [](const TCtlOption &AOption) {
            return AOption.Kind == TCtlOption::TKind::Selects;
        });
        if (selects == form->Options.end())
            plain = form;
        else if (AParser.isSet(selects->cName))
            return form;
    }
    return plain;
}

QString OptionCall(const TCtlOption &AOption)
{
    const QString call =
        QStringLiteral("--") + AOption.cName + (AOption.cValueName.isEmpty() ? QString() : u' ' + AOption.cValueName);
    switch (AOption.Kind) {
    case TCtlOption::TKind::Required:
    case TCtlOption::TKind::Selects: return call;
    case TCtlOption::TKind::Repeated: return u'[' + call + QStringLiteral("]...");
    case TCtlOption::TKind::Optional: break;
    }
    return u'[' + call + u']';
}

// The form's call; with AWithShip the SHIP options of a SALTO command as well.
QString CallOf(const TCtlCommand &ACommand, bool AWithShip)
{
    QStringList parts{ACommand.cName, ACommand.cWord, ACommand.cValues};
    for (const TCtlOption &option : ACommand.Options)
        parts.append(OptionCall(option));
    if (AWithShip && ACommand.bShip) {
        for (const TCtlOption &option : ShipOptions().Options)
            parts.append(OptionCall(option));
    }
    parts.removeAll(QString());
    return parts.join(u' ');
}

// What a wrong call shows: the form's call, or every sub-command of its command.
QString UsageOf(const TCtlCommand &ACommand)
{
    if (ACommand.cWord.isEmpty())
        return CallOf(ACommand, true);
    QStringList calls;
    for (const TCtlCommand *form : FormsOf(ACommand.cName))
        calls.append(CallOf(*form, true));
    return calls.join(QStringLiteral(" | "));
}

// The overview names the SHIP options only at a command that takes nothing else; its last lines say that every
// SALTO command takes them.
void PrintOverviewLines(const TCtlCommand &ACommand)
{
    const bool withShip = ACommand.cValues.isEmpty() && ACommand.Options.isEmpty();
    const QString call = QStringLiteral("  ") + CallOf(ACommand, withShip);
    QStringList help = ACommand.cHelp.split(u'\n');
    QString text = call;
    if (call.size() + 2 <= cHelpColumn)
        text = call.leftJustified(cHelpColumn) + help.takeFirst();
    else if (call.size() <= cWidestCallBeside)
        text = call + QStringLiteral("  ") + help.takeFirst();
    for (const QString &line : std::as_const(help))
        text += u'\n' + QString(cHelpColumn, u' ') + line;
    Out() << text << '\n';
}

// "--home ORDNER", or the names of several options that share a line: "--host, --port".
QString GroupLabel(const TCtlOptionGroup &AGroup)
{
    if (AGroup.Options.size() == 1)
        return QStringLiteral("--") + AGroup.Options.first().cName + u' ' + AGroup.Options.first().cValueName;
    QStringList names;
    for (const TCtlOption &option : AGroup.Options)
        names.append(QStringLiteral("--") + option.cName);
    return names.join(QStringLiteral(", "));
}

} // namespace

bool ReadGlobalArgs(const QStringList &AArgs, TCtlGlobalArgs &AGlobal)
{
    const QList<TCtlOption> &options = HomeOptions().Options;
    QCommandLineParser parser;
    const bool parsed = ParseArguments(parser, options, AArgs, true);
    AGlobal.Rest = parser.positionalArguments();
    AGlobal.bHasHome = parser.isSet(QStringLiteral("home"));
    AGlobal.cHome = parser.value(QStringLiteral("home"));
    return parsed && OptionsFit(parser, options);
}

TCtlApplication ApplicationFor(const QStringList &AArgs)
{
    TCtlGlobalArgs global;
    ReadGlobalArgs(AArgs, global);
    const QList<const TCtlCommand *> forms = FormsOf(global.Rest.value(0));
    return forms.isEmpty() ? TCtlApplication::Core : forms.first()->Application;
}

void PrintUsage()
{
    Out() << "Aufruf: badgoractl " << OptionCall(HomeOptions().Options.first()) << " BEFEHL [OPTIONEN]\n"
          << "\n"
          << "Befehle:\n";
    for (const TCtlCommand &command : CtlCommands())
        PrintOverviewLines(command);
    Out() << '\n';
    for (const TCtlOptionGroup *group : {&HomeOptions(), &ShipOptions()})
        Out() << GroupLabel(*group).leftJustified(cOptionHelpColumn - 2) << "  " << group->cHelp << '\n';
    Out().flush();
}

int RunCtlCommand(const QStringList &AArgs)
{
    const QString name = AArgs.value(0);
    const QList<const TCtlCommand *> forms = FormsOf(name);
    if (forms.isEmpty()) {
        Err() << "Unbekannter Befehl: " << name << Qt::endl;
        PrintUsage();
        return 2;
    }
    // One parser for all forms of the command, so the options choose the form.
    QList<TCtlOption> options;
    for (const TCtlCommand *form : forms) {
        for (const TCtlOption &option : OptionsOf(*form)) {
            if (!FindOption(options, option.cName))
                options.append(option);
        }
    }
    QCommandLineParser parser;
    const bool parsed = ParseArguments(parser, options, AArgs.mid(1), forms.first()->bAnyValues);
    QStringList values = parser.positionalArguments();
    const TCtlCommand *command = ChosenForm(forms, parser, values);
    if (!command)
        return Usage(UsageOf(*forms.first()));
    if (!command->cWord.isEmpty())
        values.removeFirst();
    if (!parsed || !OptionsFit(parser, OptionsOf(*command)) || !ValuesFit(*command, values))
        return Usage(UsageOf(*command));
    const int exitCode = command->Run(values, parser);
    return exitCode == cWrongCall ? Usage(UsageOf(*command)) : exitCode;
}
