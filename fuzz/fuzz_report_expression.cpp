// Expressions of a template and the memo texts that hold them: any text parses or fails with
// EBadgoraError, and every parsed expression evaluates against a person's row or fails the same way.
#include "foundation/EBadgoraError.h"
#include "reports/IReportContext.h"
#include "reports/TReportExpression.h"
#include "reports/UReportFunctions.h"
#include "reports/UReportMemo.h"
#include "reports/UReportValues.h"

#include <QDateTime>
#include <QHash>

#include <cstdint>

namespace {

// The variables of the card print and one row of the person table.
class TFuzzContext : public IReportContext {
public:
    TFuzzContext()
    {
        FVariables.insert(QStringLiteral("ID"), QStringLiteral("4711"));
        FVariables.insert(QStringLiteral("FOTOPATH"), QStringLiteral("/tmp/foto.jpg"));
        FVariables.insert(QStringLiteral("MENGE"), 7);
        FVariables.insert(QStringLiteral("BETRAG"), 2.5);
        // A null value under a known name: the lookup succeeds and hands over an invalid QVariant,
        // unlike an unknown name, which returns false.
        FVariables.insert(QStringLiteral("LEER"), QVariant());
        FFields.insert(QStringLiteral("Personen.cVorname"), QStringLiteral("Siobhan"));
        FFields.insert(QStringLiteral("Personen.cNachname"), QStringLiteral("O'Neill"));
        FFields.insert(QStringLiteral("Personen.cExtUserID"), QStringLiteral("P000001"));
        FFields.insert(QStringLiteral("Personen.cTitel"), QString());
        // The largest qint64: adding 1 no longer fits the type, and a double cannot hold it
        // exactly.
        FFields.insert(QStringLiteral("Personen.iNummer"), qint64(9223372036854775807LL));
        FFields.insert(QStringLiteral("Personen.dZutrittBis"), QDateTime(QDate(2026, 3, 31), QTime(18, 5, 9)));
        FFields.insert(QStringLiteral("Personen.dGeburt"), QDate(1990, 7, 4));
        FFields.insert(QStringLiteral("Personen.dLeer"), QVariant());
    }

    bool Variable(const QString &AName, QVariant &AValue) const override
    {
        // Variable names match in any case because the keys above are upper case: "menge" becomes
        // "MENGE" and gives 7. A key inserted in lower case would not be found.
        const auto it = FVariables.constFind(AName.toUpper());
        if (it == FVariables.constEnd())
            return false;
        AValue = *it;
        return true;
    }

    // Joins both parts with a dot, so "Personen" and "cTitel" look up "Personen.cTitel". Unlike
    // Variable, case must match exactly; a miss leaves AValue untouched.
    bool Field(const QString &ADataset, const QString &AField, QVariant &AValue) const override
    {
        const auto it = FFields.constFind(ADataset + QLatin1Char('.') + AField);
        if (it == FFields.constEnd())
            return false;
        AValue = *it;
        return true;
    }

private:
    QHash<QString, QVariant> FVariables;
    QHash<QString, QVariant> FFields;
};

QDateTime FixedNow()
{
    return QDateTime(QDate(2026, 12, 14), QTime(9, 30));
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    SetReportClock(FixedNow); // Now, Date and Time give the same value every run
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *AData, size_t ASize)
{
    // Built on the first input and shared by the later ones; being const with read-only lookups,
    // it carries nothing from one input to the next.
    static const TFuzzContext context;
    // Bytes that are not valid UTF-8 become replacement characters, so every input yields some
    // text.
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(AData), qsizetype(ASize));
    try {
        // A parse error thrown here skips both evaluations below, but not the memo test, which has
        // its own try block.
        const TReportExpression expression(text);
        QString dataset, field;
        QVariant other;
        (void)expression.FieldEquality(context, dataset, field, other);
        const QVariant value = expression.Evaluate(context);
        (void)ReportValueToText(value);
    } catch (const EBadgoraError &) {
    }
    // The same text again, now as a memo. Any exception type other than EBadgoraError escapes and
    // ends the run.
    try {
        (void)ExpandReportMemo(text, context);
    } catch (const EBadgoraError &) {
    }
    return 0;
}
