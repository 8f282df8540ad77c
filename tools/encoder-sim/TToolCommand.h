#pragma once

#include <QChar>
#include <QMap>
#include <QString>
#include <QStringList>

#include <optional>

// One device command line as Badgora passes it: the command word, then options "-X VALUE", each
// value one argument (quoted values arrive whole, without their quotes).
class TToolCommand {
public:
    // AArgs without the program name. The command word is taken without regard to case. An option
    // at the end or directly followed by another option of the command counts as given with an
    // empty value, so that an empty quoted value lost on the way still reads as empty. Fails with a
    // German text on an unknown command, an unknown, repeated or missing option, a stray word or a
    // -t that is not a number of seconds.
    static std::optional<TToolCommand> Parse(const QStringList &AArgs, QString &AError);

    QString Name() const { return FcName; }
    bool Has(QChar AOption) const { return FValues.contains(AOption); }
    QString Value(QChar AOption) const { return FValues.value(AOption); }
    // -t in milliseconds; -1 when not given (no limit).
    int TimeoutMs() const { return FiTimeoutMs; }

private:
    QString FcName;
    QMap<QChar, QString> FValues;
    int FiTimeoutMs = -1;
};
