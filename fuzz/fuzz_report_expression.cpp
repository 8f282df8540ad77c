// Expressions of a template and the memo texts that hold them: any text parses or fails with
// EBadgoraError, and every parsed expression evaluates against a person's row or fails the same way.
#include "foundation/EBadgoraError.h"
#include "reports/IReportContext.h"
#include "reports/TReportExpression.h"
#include "reports/UReportFunctions.h"
#include "reports/UReportMemo.h"
#include "reports/UReportValues.h"

#include "TTestVariables.h"

#include <QDateTime>

#include <cstdint>

namespace {

// The variables of the card print and one row of the person table.
TTestVariables FuzzContext()
{
    TTestVariables context;
    context.Set(QStringLiteral("ID"), QStringLiteral("4711"));
    context.Set(QStringLiteral("FOTOPATH"), QStringLiteral("/tmp/foto.jpg"));
    context.Set(QStringLiteral("MENGE"), 7);
    context.Set(QStringLiteral("BETRAG"), 2.5);
    context.Set(QStringLiteral("LEER"), QVariant());
    const QString persons = QStringLiteral("Personen");
    context.SetField(persons, QStringLiteral("cVorname"), QStringLiteral("Siobhan"));
    context.SetField(persons, QStringLiteral("cNachname"), QStringLiteral("O'Neill"));
    context.SetField(persons, QStringLiteral("cExtUserID"), QStringLiteral("P000001"));
    context.SetField(persons, QStringLiteral("cTitel"), QString());
    context.SetField(persons, QStringLiteral("iNummer"), qint64(9223372036854775807LL));
    context.SetField(persons, QStringLiteral("dZutrittBis"), QDateTime(QDate(2026, 3, 31), QTime(18, 5, 9)));
    context.SetField(persons, QStringLiteral("dGeburt"), QDate(1990, 7, 4));
    context.SetField(persons, QStringLiteral("dLeer"), QVariant());
    return context;
}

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
    static const TTestVariables context = FuzzContext();
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(AData), qsizetype(ASize));
    try {
        const TReportExpression expression(text);
        QString dataset, field;
        QVariant other;
        (void)expression.FieldEquality(context, dataset, field, other);
        const QVariant value = expression.Evaluate(context);
        (void)ReportValueToText(value);
    } catch (const EBadgoraError &) {
    }
    try {
        (void)ExpandReportMemo(text, context);
    } catch (const EBadgoraError &) {
    }
    return 0;
}
