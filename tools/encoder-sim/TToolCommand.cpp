/*
 * Turns an argument list into a checked command with its options, guided by a table of option
 * letters for each command. Parse finds the command first, because the command decides what counts
 * as an option; then it collects options from left to right, looks for missing ones and converts
 * -t last. The first problem ends it with a German text in AError.
 */
#include "TToolCommand.h"

#include <QtNumeric>

namespace {

// Allowed and Required are sets of option letters, one character each. They must be in lower case,
// as OptionLetter returns them, and a required letter must also be allowed or the command could
// never be parsed.
struct TCommandOptions {
    QString Name;
    QString Allowed;
    QString Required;
};

const QList<TCommandOptions> &Commands()
{
    static const QList<TCommandOptions> commands{
        {QStringLiteral("listencoders"), QString(), QString()},
        {QStringLiteral("feed"), QStringLiteral("p"), QStringLiteral("p")},
        {QStringLiteral("getid"), QStringLiteral("et"), QStringLiteral("e")},
        {QStringLiteral("encode"), QStringLiteral("epuabt"), QStringLiteral("epu")}};
    return commands;
}

// "-e" gives 'e'; anything else a null character.
QChar OptionLetter(const QString &AArg)
{
    return AArg.size() == 2 && AArg.at(0) == QLatin1Char('-') ? AArg.at(1).toLower() : QChar();
}

} // namespace

std::optional<TToolCommand> TToolCommand::Parse(const QStringList &AArgs, QString &AError)
{
    if (AArgs.isEmpty()) {
        AError = QStringLiteral("Kein Befehl angegeben");
        return std::nullopt;
    }
    const QString name = AArgs.first().toLower();
    const TCommandOptions *known = nullptr;
    for (const TCommandOptions &command : Commands()) {
        if (command.Name == name)
            known = &command;
    }
    if (!known) {
        AError = QStringLiteral("Unbekannter Befehl \"%1\"").arg(AArgs.first());
        return std::nullopt;
    }

    TToolCommand result;
    result.FcName = name;
    for (qsizetype i = 1; i < AArgs.size(); ++i) {
        const QChar option = OptionLetter(AArgs.at(i));
        if (option.isNull() || !known->Allowed.contains(option)) {
            AError = option.isNull() ? QStringLiteral("Unerwarteter Parameter \"%1\"").arg(AArgs.at(i))
                                     : QStringLiteral("Unbekannte Option %1 für %2").arg(AArgs.at(i), name);
            return std::nullopt;
        }
        if (result.FValues.contains(option)) {
            AError = QStringLiteral("Option -%1 mehrfach angegeben").arg(option);
            return std::nullopt;
        }
        // Only letters this command allows end a value. In "encode -a -b X", -a is empty and -b is
        // "X"; in "feed -p -e", feed has no -e, so "-e" becomes the value of -p. Taking a value
        // advances i past it.
        const bool emptyValue = i + 1 >= AArgs.size() || known->Allowed.contains(OptionLetter(AArgs.at(i + 1)));
        result.FValues.insert(option, emptyValue ? QString() : AArgs.at(++i));
    }
    for (const QChar option : known->Required) {
        if (!result.FValues.contains(option)) {
            AError = QStringLiteral("Option -%1 fehlt").arg(option);
            return std::nullopt;
        }
    }
    // An empty -t (an unset timeout setting) means no limit.
    const QString timeout = result.FValues.value(QLatin1Char('t')).trimmed();
    if (!timeout.isEmpty()) {
        bool ok = false;
        const double seconds = timeout.toDouble(&ok);
        if (!ok || !qIsFinite(seconds) || seconds < 0 || seconds > 24 * 3600) {
            AError = QStringLiteral("Ungültige Zeit für -t: \"%1\"").arg(timeout);
            return std::nullopt;
        }
        // "1.5" gives 1500. A given 0 stays 0 and is distinct from the -1 for no limit.
        result.FiTimeoutMs = int(seconds * 1000);
    }
    return result;
}
