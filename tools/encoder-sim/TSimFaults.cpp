/*
 * Decides whether a command is disturbed, and how, from entries in the environment and in a file.
 * Take hands the entries one by one to Match, which answers None for whatever does not apply, so
 * the search goes on until a real fault ends it. Entries behind that one are not looked at and
 * give no warnings. Match only interprets text and reports "once" through AOnce; changing the file
 * is left to Take.
 */
#include "TSimFaults.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QSaveFile>

namespace {

const QString cFaultFile = QStringLiteral("fault");

struct TModeName {
    const char *Name;
    TSimFault Mode;
    const char *OnlyFor; // the one command where the mode means something; nullptr: every device command
};

// Match compares these names with a lower-cased mode, so a new name must be in lower case here. A
// mode met by a command other than its OnlyFor is passed over without a warning: "noid" does
// nothing to a feed.
constexpr TModeName cModes[] = {
    {"hang", TSimFault::Hang, nullptr},       {"fail", TSimFault::Fail, nullptr},
    {"crash", TSimFault::Crash, nullptr},     {"noid", TSimFault::NoId, "getid"},
    {"badtype", TSimFault::BadType, "getid"}, {"emptyhopper", TSimFault::EmptyHopper, "feed"},
    {"damaged", TSimFault::Damaged, nullptr}, {"empty", TSimFault::Empty, nullptr}};

} // namespace

TSimFault TSimFaults::Match(const QString &AEntry, const QString &ACommand, bool &AOnce, QStringList &AWarnings)
{
    // Take passes the same variable for entry after entry; without this reset a "once" would carry
    // over to a later entry that lacks it.
    AOnce = false;
    // Text from "#" on is a comment. Trimming also removes the CR of a file with CR LF line ends,
    // and a blank line counts as no entry, without a warning.
    const QString entry = AEntry.section(QLatin1Char('#'), 0, 0).trimmed();
    if (entry.isEmpty())
        return TSimFault::None;
    const QStringList words = entry.split(QRegularExpression(QStringLiteral("\\s+")));
    for (const QString &word : words.mid(1)) {
        if (word.compare(QLatin1String("once"), Qt::CaseInsensitive) != 0) {
            AWarnings.append(QStringLiteral("fault entry \"%1\": unknown word \"%2\"").arg(entry, word));
            return TSimFault::None;
        }
        AOnce = true;
    }
    const QString mode = words.first().section(QLatin1Char(':'), 0, 0).toLower();
    // "fail:encode once" gives the mode "fail" and the command "encode"; a bare "fail" leaves the
    // command empty, which stands for each command the mode makes sense for.
    const QString command = words.first().section(QLatin1Char(':'), 1).toLower();
    static const QStringList commands = {QStringLiteral("listencoders"), QStringLiteral("feed"),
                                         QStringLiteral("getid"), QStringLiteral("encode")};
    if (!command.isEmpty() && !commands.contains(command)) {
        AWarnings.append(QStringLiteral("fault entry \"%1\": unknown command \"%2\"").arg(entry, command));
        return TSimFault::None;
    }
    for (const TModeName &known : cModes) {
        if (mode != QLatin1String(known.Name))
            continue;
        // ACommand is compared as it is, so it must be in lower case, the form in which
        // TToolCommand::Parse stores the name.
        const bool forCommand = command.isEmpty() || command == ACommand;
        const bool meaningful = !known.OnlyFor || ACommand == QLatin1String(known.OnlyFor);
        return forCommand && meaningful ? known.Mode : TSimFault::None;
    }
    AWarnings.append(QStringLiteral("fault entry \"%1\": unknown mode \"%2\"").arg(entry, mode));
    return TSimFault::None;
}

TSimFault TSimFaults::Take(const QString &AStateFolder, const QString &ACommand, QStringList &AWarnings)
{
    bool once = false;
    const QStringList variable =
        qEnvironmentVariable("BADGORA_ENCODER_SIM_FAULT").split(QRegularExpression(QStringLiteral("[;\\n]")));
    for (const QString &entry : variable) {
        // "once" cannot take an entry out of the environment; it is accepted and has no effect.
        const TSimFault fault = Match(entry, ACommand, once, AWarnings);
        if (fault != TSimFault::None)
            return fault;
    }

    const QString path = QDir(AStateFolder).filePath(cFaultFile);
    QFile file(path);
    // No fault file is the normal case, so it gives no warning.
    if (!file.open(QIODevice::ReadOnly))
        return TSimFault::None;
    QStringList lines = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'));
    file.close();
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const TSimFault fault = Match(lines.at(i), ACommand, once, AWarnings);
        if (fault == TSimFault::None)
            continue;
        // Only the matching line goes. With "fail once" above "hang", the first command fails and
        // the file then holds just "hang" for the next one.
        if (once) {
            lines.removeAt(i);
            const QString rest = lines.join(QLatin1Char('\n'));
            if (rest.trimmed().isEmpty()) {
                QFile::remove(path);
            } else {
                QSaveFile out(path);
                // A failed rewrite is only a warning: the fault still takes effect now, and the
                // entry stays in the file.
                if (!out.open(QIODevice::WriteOnly) || out.write(rest.toUtf8()) < 0 || !out.commit())
                    AWarnings.append(QStringLiteral("%1: %2").arg(path, out.errorString()));
            }
        }
        return fault;
    }
    return TSimFault::None;
}

void TSimFaults::Clear(const QString &AStateFolder)
{
    QFile::remove(QDir(AStateFolder).filePath(cFaultFile));
}
