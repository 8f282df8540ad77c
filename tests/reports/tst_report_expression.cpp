/*
 * Checks the expression language of the report templates: operators, fields, variables, functions,
 * aggregates, display formats and the expansion of bracketed expressions in memo texts. Most tests
 * are tables: a _data slot lists expressions with the expected text, and its partner evaluates
 * each one against a TMapContext, which stands in for the report being printed. Results are
 * compared either as the raw value's text or as a memo would print it, and the two differ for
 * decimals and booleans. The clock is fixed for the whole run, so expressions with Date, Time or
 * Now give the same result on any day.
 */
#include "foundation/EBadgoraError.h"
#include "reports/IReportContext.h"
#include "reports/TReportExpression.h"
#include "reports/UReportFunctions.h"
#include "reports/UReportMemo.h"
#include "reports/UReportValues.h"

#include "TTestVariables.h"

#include <QHash>
#include <QTest>

namespace {

// Variables and one row of the person table, as the card print hands them over, and what a report being
// printed answers besides.
class TMapContext : public TTestVariables {
public:
    // The lookup is exact, so an entry has to be spelled the way the evaluator asks for it.
    QHash<QString, QVariant> System;    // "Page#" as the report being printed would answer
    // Aggregates: each request is recorded as "SUM|expression|band|flags" and answered with the result,
    // or refused with the error when one is set.
    mutable QStringList AggregateCalls;
    // The same answer for each request, whatever function, expression or band it names.
    QVariant AggregateResult;
    // A text here turns each answered request into a refusal with that reason.
    QString AggregateError;
    // While false, the context behaves like a place outside a report, where no aggregate can be
    // computed.
    bool bAggregates = false;

    // Returns false for an unknown name and leaves AValue untouched. As the lookup minds the
    // letter case, the row with page# passes only because the evaluator asks for Page#.
    bool SystemVariable(const QString &AName, QVariant &AValue) const override
    {
        const auto it = System.constFind(AName);
        if (it == System.constEnd())
            return false;
        AValue = *it;
        return true;
    }

    bool Aggregate(const QString &AFunction, const QString &AExpression, const QString &ABand, int AFlags,
                   QVariant &AValue, QString &AError) const override
    {
        // Recorded before the answer is decided, so refused requests are listed too. SUM(Menge, A)
        // is kept as SUM|Menge|A|0.
        AggregateCalls.append(QStringLiteral("%1|%2|%3|%4").arg(AFunction, AExpression, ABand).arg(AFlags));
        // Refuses without giving a reason; the evaluator then words the error itself, as the row
        // "aggregate outside a report" expects.
        if (!bAggregates)
            return false;
        AError = AggregateError;
        AValue = AggregateResult;
        // An empty error text means success. With a reason set, the value is filled in as well,
        // but the false tells the caller to use the reason.
        return AError.isEmpty();
    }
};

// Builds a new context on each call, so a test may change its own copy without affecting others.
TMapContext PersonContext()
{
    TMapContext context;
    // ID is text although it looks like a number, so + joins it to other values; MENGE below is a
    // real number and can be computed with.
    context.Set(QStringLiteral("ID"), QStringLiteral("4711"));
    // Stored in capitals while the expressions write Menge, which works because variable names
    // ignore letter case.
    context.Set(QStringLiteral("MENGE"), 7);
    const QString persons = QStringLiteral("Personen");
    context.SetField(persons, QStringLiteral("cVorname"), QStringLiteral("Siobhan"));
    context.SetField(persons, QStringLiteral("cNachname"), QStringLiteral("O'Neill"));
    // Has a time of day on purpose: it tests time formats and shows whether a function keeps or
    // cuts the time. dGeburt is a plain date for contrast.
    context.SetField(persons, QStringLiteral("dZutrittBis"), QDateTime(QDate(2026, 3, 31), QTime(18, 5, 9)));
    context.SetField(persons, QStringLiteral("dGeburt"), QDate(1990, 7, 4));
    // A field that exists but holds no value. This differs from a field that does not exist, such
    // as cTitel, which raises an error.
    context.SetField(persons, QStringLiteral("dLeer"), QVariant());
    return context;
}

// Handed to SetReportClock as a function, so it is asked each time the clock is read. Expected
// values with 14.12.2026 or 09:30 depend on it.
QDateTime FixedNow()
{
    return QDateTime(QDate(2026, 12, 14), QTime(9, 30));
}

// Gives the text of the raw QVariant, which is independent of German formatting: 7 / 2 reads "3.5"
// and a true comparison reads "true".
QString Text(const QString &AExpression)
{
    const TMapContext context = PersonContext();
    return TReportExpression::Evaluate(AExpression, context).toString();
}

// The value as a memo prints it.
QString Printed(const QString &AExpression)
{
    const TMapContext context = PersonContext();
    // The same values come out in the German form here: 2.25 as "2,25" and true as "True".
    // Expected texts have to match the helper a test uses.
    return ReportValueToText(TReportExpression::Evaluate(AExpression, context));
}

// A page of a printed report: page 3 of 7, line 12 of the data band.
TMapContext ReportContext()
{
    TMapContext context = PersonContext();
    // Both spellings are entered, with and without the #, because the map finds exact names only.
    context.System.insert(QStringLiteral("Page"), 3);
    context.System.insert(QStringLiteral("Page#"), 3);
    context.System.insert(QStringLiteral("TotalPages"), 7);
    context.System.insert(QStringLiteral("TotalPages#"), 7);
    context.System.insert(QStringLiteral("Line"), 12);
    context.System.insert(QStringLiteral("Line#"), 12);
    return context;
}

// Runs the expression and returns the error message, or "<kein Fehler>".
QString ErrorOf(const QString &AExpression)
{
    // An error other than EBadgoraError is not caught and fails the test, so wrong error types do
    // not pass as messages.
    const TMapContext context = PersonContext();
    try {
        TReportExpression::Evaluate(AExpression, context);
    } catch (const EBadgoraError &error) {
        return error.Message();
    }
    // Returned as text and not as an empty string, so a test that expected an error shows clearly
    // that none came.
    return QStringLiteral("<kein Fehler>");
}

} // namespace

// The slots are only declared here and defined below in the same order. A data slot must keep the
// name of its test plus _data, or Qt Test runs the test without rows.
class TestReportExpression : public QObject {
    Q_OBJECT

private slots:
    // Runs once before the first test and not before each one; a test that sets another clock
    // would have to put FixedNow back.
    void initTestCase() { SetReportClock(FixedNow); }
    void cleanupTestCase() { SetReportClock(nullptr); }

    void userFunctions_data();
    void userFunctions();
    void userFunctionDeclarationsAreTheTwelve();
    void dateNumbersCountFrom1899();
    void operators_data();
    void operators();
    void fieldsAndVariables_data();
    void fieldsAndVariables();
    void quoteInFieldStaysOneQuote();
    void formatDateTime_data();
    void formatDateTime();
    void builtIns_data();
    void builtIns();
    void iifEvaluatesOnlyTheChosenBranch();
    void parsedExpressionRunsAgainstChangingRows();
    void memoExpansion_data();
    void memoExpansion();
    void errorsNameTheExpression_data();
    void errorsNameTheExpression();
    void systemVariables_data();
    void systemVariables();
    void aggregatesAskTheReport_data();
    void aggregatesAskTheReport();
    void aggregateRefusedByTheReportNamesItsReason();
    void textLibrary_data();
    void textLibrary();
    void numberLibrary_data();
    void numberLibrary();
    void dateLibrary_data();
    void dateLibrary();
    void lexingOfRealTemplates_data();
    void lexingOfRealTemplates();
    void listedFunctionsAreCallable();
};

// Covers the date functions and MinuteToTimeStr. The dates are passed as German text literals, so
// each row also depends on the evaluator turning text into a date.
void TestReportExpression::userFunctions_data()
{
    QTest::addColumn<QString>("expression");
    QTest::addColumn<QVariant>("expected");

    // The last millisecond of a day, which the EndOf functions return; the next one would already
    // belong to the following day.
    const QTime endOfDay(23, 59, 59, 999);
    // 14.05.2025 is a Wednesday.
    const QString wednesday = QStringLiteral("'14.05.2025 10:20:30'");
    auto row = [](const char *AName, const QString &AExpression, const QVariant &AExpected) {
        QTest::newRow(AName) << AExpression << AExpected;
    };
    // The expected QDateTime goes into a QVariant column, so date rows and text rows can share one
    // table.
    row("EndOfTheYear gives 31 December 23:59:59.999", QStringLiteral("EndOfTheYear(%1)").arg(wednesday),
        QDateTime(QDate(2025, 12, 31), endOfDay));
    // 2024 is a leap year, so the month ends on the 29th; a fixed 28 would fail here.
    row("EndOfTheMonth of February in a leap year", QStringLiteral("EndOfTheMonth('10.02.2024')"),
        QDateTime(QDate(2024, 2, 29), endOfDay));
    // Weeks run from Monday to Sunday. From Wednesday the 14th it is four days to Sunday the 18th.
    row("EndOfTheWeek of a Wednesday is its Sunday", QStringLiteral("EndOfTheWeek(%1)").arg(wednesday),
        QDateTime(QDate(2025, 5, 18), endOfDay));
    // The edge of the rule: a Sunday is already the end of its week and must not move on to the
    // 25th.
    row("EndOfTheWeek of a Sunday is that Sunday", QStringLiteral("EndOfTheWeek('18.05.2025 08:00')"),
        QDateTime(QDate(2025, 5, 18), endOfDay));
    row("EndOfTheDay keeps the day", QStringLiteral("EndOfTheDay(%1)").arg(wednesday),
        QDateTime(QDate(2025, 5, 14), endOfDay));
    row("StartOfTheMonth is the first at 00:00", QStringLiteral("StartOfTheMonth(%1)").arg(wednesday),
        QDateTime(QDate(2025, 5, 1), QTime(0, 0)));
    row("StartOfTheWeek of a Wednesday is its Monday", QStringLiteral("StartOfTheWeek(%1)").arg(wednesday),
        QDateTime(QDate(2025, 5, 12), QTime(0, 0)));
    row("StartOfTheWeek of a Monday is that Monday", QStringLiteral("StartOfTheWeek('12.05.2025 23:00')"),
        QDateTime(QDate(2025, 5, 12), QTime(0, 0)));
    // The opposite edge: with a week starting on Sunday the result would be the 18th itself, not
    // Monday the 12th.
    row("StartOfTheWeek of a Sunday goes back six days", QStringLiteral("StartOfTheWeek('18.05.2025')"),
        QDateTime(QDate(2025, 5, 12), QTime(0, 0)));
    row("StartOfTheDay cuts the time off", QStringLiteral("StartOfTheDay(%1)").arg(wednesday),
        QDateTime(QDate(2025, 5, 14), QTime(0, 0)));
    row("StartOfTheYear is 1 January 00:00", QStringLiteral("StartOfTheYear(%1)").arg(wednesday),
        QDateTime(QDate(2025, 1, 1), QTime(0, 0)));
    // 23:50 plus 15 minutes is 00:05, which carries into the next day, month and year at once.
    row("IncMinute crosses midnight", QStringLiteral("IncMinute('31.12.2025 23:50', 15)"),
        QDateTime(QDate(2026, 1, 1), QTime(0, 5)));
    row("IncMinute with a negative count goes back", QStringLiteral("IncMinute(%1, -30)").arg(wednesday),
        QDateTime(QDate(2025, 5, 14), QTime(9, 50, 30)));
    // Three weeks are 21 days: the 14th plus 21 passes the 31 days of May and lands on 4 June,
    // with the time kept.
    row("IncWeek adds seven days a week", QStringLiteral("IncWeek(%1, 3)").arg(wednesday),
        QDateTime(QDate(2025, 6, 4), QTime(10, 20, 30)));
    row("IncWeek with a negative count goes back", QStringLiteral("IncWeek(%1, -1)").arg(wednesday),
        QDateTime(QDate(2025, 5, 7), QTime(10, 20, 30)));
    row("IncDay of 31 January gives 1 February same time", QStringLiteral("IncDay('31.01.2025 07:45', 1)"),
        QDateTime(QDate(2025, 2, 1), QTime(7, 45)));
    // In German time the clocks go forward on the morning of 30.03.2025. Adding 24 elapsed hours
    // would give 13:00; counting in days keeps 12:00.
    row("IncDay across the DST change keeps the time of day", QStringLiteral("IncDay('29.03.2025 12:00', 1)"),
        QDateTime(QDate(2025, 3, 30), QTime(12, 0)));
    row("IncDay with a negative count goes back", QStringLiteral("IncDay('01.03.2024', -1)"),
        QDateTime(QDate(2024, 2, 29), QTime(0, 0)));
    // Hours are the minutes div 60 and minutes the rest, each filled to two digits: 90 gives 1 and
    // 30, printed "01:30".
    row("MinuteToTimeStr 0", QStringLiteral("MinuteToTimeStr(0)"), QStringLiteral("00:00"));
    row("MinuteToTimeStr 59", QStringLiteral("MinuteToTimeStr(59)"), QStringLiteral("00:59"));
    row("MinuteToTimeStr 60", QStringLiteral("MinuteToTimeStr(60)"), QStringLiteral("01:00"));
    row("MinuteToTimeStr 90", QStringLiteral("MinuteToTimeStr(90)"), QStringLiteral("01:30"));
    // The result is a duration and not a time of day, so 1500 div 60 stays 25 and does not wrap
    // round to 01:00.
    row("MinuteToTimeStr 1500 goes past 24 hours", QStringLiteral("MinuteToTimeStr(1500)"), QStringLiteral("25:00"));
    // Two digits are the least, not the most: 6000 div 60 gives 100 and is not cut.
    row("MinuteToTimeStr 6000 has three hour digits", QStringLiteral("MinuteToTimeStr(6000)"),
        QStringLiteral("100:00"));
    // -90 div 60 is -1 and the rest is -30. Each part is printed with its own sign, and neither
    // gets a leading zero as both already have two characters.
    row("MinuteToTimeStr -90 truncates toward zero", QStringLiteral("MinuteToTimeStr(-90)"), QStringLiteral("-1:-30"));
    row("user function names ignore letter case", QStringLiteral("minutetotimestr(125)"), QStringLiteral("02:05"));
}

void TestReportExpression::userFunctions()
{
    QFETCH(QString, expression);
    QFETCH(QVariant, expected);
    const TMapContext context = PersonContext();
    const QVariant result = TReportExpression::Evaluate(expression, context);
    // Dates are compared as date-times and thus to the millisecond, which the 23:59:59.999 rows
    // need; the remaining rows are compared as text.
    if (expected.metaType().id() == QMetaType::QDateTime)
        QCOMPARE(result.toDateTime(), expected.toDateTime());
    else
        QCOMPARE(result.toString(), expected.toString());
}

// Checks that the declared functions and the evaluator's own table agree, both in the names and in
// the number of arguments.
void TestReportExpression::userFunctionDeclarationsAreTheTwelve()
{
    const QStringList declarations = ReportUserFunctionDeclarations();
    QCOMPARE(declarations.size(), 12);
    QVERIFY(declarations.contains(
        QStringLiteral("function IncDay(const AValue: TDateTime; const ANumberOfDays: Integer): TDateTime;")));
    for (const QString &declaration : declarations) {
        // Cuts the name out of the declaration: the part after the first blank is "IncDay(const
        // AValue: ...", and of that the part before the parenthesis is "IncDay".
        const QString name = declaration.section(QLatin1Char(' '), 1).section(QLatin1Char('('), 0, 0);
        int minArgs = 0;
        int maxArgs = 0;
        QVERIFY2(FindReportFunction(name, minArgs, maxArgs), qPrintable(name));
        // The Inc functions take a date and a count, the others a single value. A new function
        // with another number of arguments needs this rule changed.
        QCOMPARE(maxArgs, name.startsWith(QStringLiteral("Inc")) ? 2 : 1);
    }
}

void TestReportExpression::dateNumbersCountFrom1899()
{
    // A number where a date is expected is a day count; the fraction is the time of day.
    QCOMPARE(Text(QStringLiteral("DateToStr(2)")), QStringLiteral("01.01.1900"));
    // Day 45000 is 15.03.2023, and 0.75 of a day is 18 hours.
    QCOMPARE(Text(QStringLiteral("FormatDateTime('dd.mm.yyyy hh:nn', 45000.75)")), QStringLiteral("15.03.2023 18:00"));
    // The whole part counts days back, but the fraction still counts forward within that day: -1
    // is 29.12.1899 and 0.25 is 06:00. Plain subtraction would give 28.12.1899 18:00.
    QCOMPARE(Text(QStringLiteral("FormatDateTime('dd.mm.yyyy hh:nn', -1.25)")), QStringLiteral("29.12.1899 06:00"));
    // Day 0 is 30.12.1899, so 0 is a valid date here and not an empty one.
    QCOMPARE(Text(QStringLiteral("FormatDateTime('dd.mm.yyyy hh:nn:ss.zzz', EndOfTheDay(0))")),
             QStringLiteral("30.12.1899 23:59:59.999"));
}

// The expected texts are raw values, so decimals have a point and booleans are in lower case. Many
// rows are chosen so that a wrong precedence gives another result.
void TestReportExpression::operators_data()
{
    QTest::addColumn<QString>("expression");
    QTest::addColumn<QString>("expected");

    QTest::newRow("multiplication before addition") << QStringLiteral("2 + 3 * 4") << QStringLiteral("14");
    QTest::newRow("parentheses first") << QStringLiteral("(2 + 3) * 4") << QStringLiteral("20");
    // Read from the left this is 7 - 2 = 5; from the right it would be 10 - 1 = 9.
    QTest::newRow("subtraction is left-associative") << QStringLiteral("10 - 3 - 2") << QStringLiteral("5");
    // The slash gives a decimal even for two whole numbers; whole division is the separate
    // operator div.
    QTest::newRow("division gives a decimal") << QStringLiteral("7 / 2") << QStringLiteral("3.5");
    // 7 div 2 is 3 and 7 mod 2 is 1, together 4. Both bind tighter than the plus.
    QTest::newRow("div and mod are whole") << QStringLiteral("7 div 2 + 7 mod 2") << QStringLiteral("4");
    QTest::newRow("decimal literal") << QStringLiteral("1.25 * 2") << QStringLiteral("2.5");
    QTest::newRow("unary minus") << QStringLiteral("-3 + 5") << QStringLiteral("2");
    QTest::newRow("texts concatenate") << QStringLiteral("'a' + 'b'") << QStringLiteral("ab");
    QTest::newRow("text with number concatenates") << QStringLiteral("'Nr. ' + 5") << QStringLiteral("Nr. 5");
    // Evaluated from the left: 1 + 2 is still a number and gives 3, and only then does the text
    // turn + into joining. Joining from the start would give "12x".
    QTest::newRow("number with text concatenates") << QStringLiteral("1 + 2 + 'x'") << QStringLiteral("3x");
    QTest::newRow("doubled quote in a literal") << QStringLiteral("'O''Neill'") << QStringLiteral("O'Neill");
    QTest::newRow("comparison below arithmetic") << QStringLiteral("1 + 1 = 2") << QStringLiteral("true");
    QTest::newRow("unequal") << QStringLiteral("1 <> 2") << QStringLiteral("true");
    QTest::newRow("less or equal") << QStringLiteral("3 <= 2") << QStringLiteral("false");
    QTest::newRow("greater or equal") << QStringLiteral("2 >= 2") << QStringLiteral("true");
    QTest::newRow("text comparison") << QStringLiteral("'abc' < 'abd'") << QStringLiteral("true");
    // The and is taken first, so this is true or false, thus true. The next row forces the other
    // grouping and gets false, which shows that the two really differ.
    QTest::newRow("and binds tighter than or") << QStringLiteral("1 = 1 or 1 = 2 and 1 = 2") << QStringLiteral("true");
    QTest::newRow("parentheses around or") << QStringLiteral("(1 = 1 or 1 = 2) and 1 = 2") << QStringLiteral("false");
    // The not covers the whole comparison, so this is not (1 = 2). In Pascal it would bind tighter
    // than the equals sign.
    QTest::newRow("not applies to the comparison") << QStringLiteral("not 1 = 2") << QStringLiteral("true");
    QTest::newRow("word operators ignore case") << QStringLiteral("NOT (1 = 1) OR True") << QStringLiteral("true");
    // A number added to a date counts days: 4 July plus 30 is 3 August.
    QTest::newRow("date plus days") << QStringLiteral("DateToStr(<Personen.\"dGeburt\"> + 30)")
                                    << QStringLiteral("03.08.1990");
    // From 01.03.2026 to 31.03.2026 are 30 days. Both sides are cut to midnight first, or the
    // 18:05:09 would leave a fraction.
    QTest::newRow("date minus date gives days")
        << QStringLiteral("StartOfTheDay(<Personen.\"dZutrittBis\">) - StartOfTheMonth(<Personen.\"dZutrittBis\">)")
        << QStringLiteral("30");
    QTest::newRow("dates compare") << QStringLiteral("<Personen.\"dZutrittBis\"> > <Personen.\"dGeburt\">")
                                   << QStringLiteral("true");
    // An empty field compares like empty text, so templates can test for it with ''.
    QTest::newRow("empty field equals empty text")
        << QStringLiteral("<Personen.\"dLeer\"> = ''") << QStringLiteral("true");
}

void TestReportExpression::operators()
{
    QFETCH(QString, expression);
    QFETCH(QString, expected);
    QCOMPARE(Text(expression), expected);
}

// Shows the ways a template can name a value: fields with or without angle brackets, variables
// bare or in brackets, and Date or Now with or without parentheses.
void TestReportExpression::fieldsAndVariables_data()
{
    QTest::addColumn<QString>("expression");
    QTest::addColumn<QString>("expected");

    QTest::newRow("field in angle brackets") << QStringLiteral("<Personen.\"cVorname\">") << QStringLiteral("Siobhan");
    QTest::newRow("field without angle brackets")
        << QStringLiteral("Personen.\"cVorname\"") << QStringLiteral("Siobhan");
    // The first > closes the field and the second belongs to >=. Taken differently, the comparison
    // would break. "Siobhan" >= "S" is true because the longer text follows its own beginning.
    QTest::newRow("field followed by >= is not misread")
        << QStringLiteral("<Personen.\"cVorname\">>='S'") << QStringLiteral("true");
    QTest::newRow("variable by bare name") << QStringLiteral("ID") << QStringLiteral("4711");
    // ID and the dash are texts, so the number 7 is joined and not added.
    QTest::newRow("variable ignores letter case") << QStringLiteral("id + '-' + Menge") << QStringLiteral("4711-7");
    QTest::newRow("variable in angle brackets") << QStringLiteral("<ID>") << QStringLiteral("4711");
    QTest::newRow("number variable computes") << QStringLiteral("Menge * 2") << QStringLiteral("14");
    QTest::newRow("fields concatenate") << QStringLiteral("Personen.\"cVorname\" + ' ' + <Personen.\"cNachname\">")
                                        << QStringLiteral("Siobhan O'Neill");
    QTest::newRow("Date without parentheses reads the clock")
        << QStringLiteral("DateToStr(Date)") << QStringLiteral("14.12.2026");
    QTest::newRow("Now with parentheses")
        << QStringLiteral("FormatDateTime('hh:nn', Now())") << QStringLiteral("09:30");
}

void TestReportExpression::fieldsAndVariables()
{
    QFETCH(QString, expression);
    QFETCH(QString, expected);
    QCOMPARE(Text(expression), expected);
}

// Field values are fetched while the expression runs and are not pasted into its source. The quote
// in O'Neill therefore needs no doubling and cannot end a literal.
void TestReportExpression::quoteInFieldStaysOneQuote()
{
    const TMapContext context = PersonContext();
    QCOMPARE(TReportExpression::Evaluate(QStringLiteral("UpperCase(<Personen.\"cNachname\">)"), context).toString(),
             QStringLiteral("O'NEILL"));
    QCOMPARE(ExpandReportMemo(QStringLiteral("[Personen.\"cVorname\"] [Personen.\"cNachname\"]"), context),
             QStringLiteral("Siobhan O'Neill"));
    // The doubling exists only in the source of a literal; the literal's value has one quote and
    // equals the field.
    QCOMPARE(TReportExpression::Evaluate(QStringLiteral("<Personen.\"cNachname\"> = 'O''Neill'"), context).toBool(),
             true);
}

void TestReportExpression::formatDateTime_data()
{
    QTest::addColumn<QString>("format");
    QTest::addColumn<QString>("expected");

    // The value is 31.03.2026 18:05:09, a Tuesday.
    QTest::newRow("German date") << QStringLiteral("dd.mm.yyyy") << QStringLiteral("31.03.2026");
    // One letter gives the number without a leading zero, and yy the last two digits of the year.
    QTest::newRow("short forms without zeros") << QStringLiteral("d.m.yy") << QStringLiteral("31.3.26");
    QTest::newRow("nn is minutes") << QStringLiteral("hh:nn:ss") << QStringLiteral("18:05:09");
    // mm means the month unless it follows the hours; here it prints the minutes 05 and not 03.
    QTest::newRow("mm after hh is minutes") << QStringLiteral("hh:mm") << QStringLiteral("18:05");
    // The same mm has two meanings in one format: after hh it is 05 minutes, after dd it is month
    // 03.
    QTest::newRow("mm after a date is the month again")
        << QStringLiteral("hh:mm dd.mm.") << QStringLiteral("18:05 31.03.");
    QTest::newRow("upper-case letters work too") << QStringLiteral("DD.MM.YYYY") << QStringLiteral("31.03.2026");
    // The quotes keep letters such as d and n in "Stand: " from being read as format letters.
    QTest::newRow("quoted text is copied") << QStringLiteral("'Stand: 'dd.mm.") << QStringLiteral("Stand: 31.03.");
    QTest::newRow("month and day names in German")
        << QStringLiteral("dddd, d. mmmm") << QStringLiteral("Dienstag, 31. März");
}

void TestReportExpression::formatDateTime()
{
    QFETCH(QString, format);
    QFETCH(QString, expected);
    QString literal = format;
    // The format becomes part of a quoted literal in the expression, so its own quotes have to be
    // doubled: 'Stand: ' turns into ''Stand: ''. Without this the literal would end at the first
    // one.
    literal.replace(QLatin1Char('\''), QStringLiteral("''"));
    QCOMPARE(Text(QStringLiteral("FormatDateTime('%1', <Personen.\"dZutrittBis\">)").arg(literal)), expected);
}

// Expected texts are raw values. The edge cases are empty dates and positions outside a text,
// which give empty or shortened results and no error.
void TestReportExpression::builtIns_data()
{
    QTest::addColumn<QString>("expression");
    QTest::addColumn<QString>("expected");

    QTest::newRow("DateToStr is German") << QStringLiteral("DateToStr(<Personen.\"dGeburt\">)")
                                         << QStringLiteral("04.07.1990");
    // An empty date must not count as day 0, which would print 30.12.1899.
    QTest::newRow("DateToStr of an empty date is empty")
        << QStringLiteral("DateToStr(<Personen.\"dLeer\">)") << QString();
    QTest::newRow("FormatDateTime of an empty date is empty")
        << QStringLiteral("FormatDateTime('dd.mm.yyyy', <Personen.\"dLeer\">)") << QString();
    // The brackets around the result make blanks at the ends visible; only the inner one may stay.
    QTest::newRow("Trim") << QStringLiteral("'[' + Trim('  a b  ') + ']'") << QStringLiteral("[a b]");
    QTest::newRow("UpperCase and LowerCase")
        << QStringLiteral("UpperCase('äb') + LowerCase('CD')") << QStringLiteral("ÄBcd");
    // Counted from 1, positions 2 to 4 of Badgora are a, d and g.
    QTest::newRow("Copy is one-based") << QStringLiteral("Copy('Badgora', 2, 3)") << QStringLiteral("adg");
    // Asks for 99 characters from position 5, but only three are left; the count is cut without an
    // error.
    QTest::newRow("Copy past the end stops at the end")
        << QStringLiteral("Copy('Badgora', 5, 99)") << QStringLiteral("ora");
    QTest::newRow("Copy from beyond the end is empty") << QStringLiteral("Copy('abc', 4, 1)") << QString();
    // O'Neill has seven characters, the quote counting as one.
    QTest::newRow("Length") << QStringLiteral("Length(<Personen.\"cNachname\">)") << QStringLiteral("7");
    QTest::newRow("IIF true branch") << QStringLiteral("IIF(Menge > 5, 'viel', 'wenig')") << QStringLiteral("viel");
    QTest::newRow("IIF false branch") << QStringLiteral("iif(Menge > 9, 'viel', 'wenig')") << QStringLiteral("wenig");
}

void TestReportExpression::builtIns()
{
    QFETCH(QString, expression);
    QFETCH(QString, expected);
    QCOMPARE(Text(expression), expected);
}

void TestReportExpression::iifEvaluatesOnlyTheChosenBranch()
{
    // The unused branch would raise a division by zero, so a result proves that it was not
    // evaluated. The next line chooses that branch and proves that it does raise.
    QCOMPARE(Text(QStringLiteral("IIF(True, 'ok', 1 / 0)")), QStringLiteral("ok"));
    QVERIFY(ErrorOf(QStringLiteral("IIF(False, 'ok', 1 / 0)")).contains(QStringLiteral("Division durch Null")));
}

void TestReportExpression::parsedExpressionRunsAgainstChangingRows()
{
    // Parsed once and evaluated twice. The expression must not keep the field's value, or a band
    // would print its first row over and over.
    const TReportExpression expression(QStringLiteral("UpperCase(Personen.\"cVorname\")"));
    TMapContext context = PersonContext();
    QCOMPARE(expression.Evaluate(context).toString(), QStringLiteral("SIOBHAN"));
    context.SetField(QStringLiteral("Personen"), QStringLiteral("cVorname"), QStringLiteral("Jörg"));
    QCOMPARE(expression.Evaluate(context).toString(), QStringLiteral("JÖRG"));
}

// Only what stands in square brackets is evaluated; the text around it is copied. Results are
// printed in the German form, with a decimal comma and dates as dd.mm.yyyy.
void TestReportExpression::memoExpansion_data()
{
    QTest::addColumn<QString>("memo");
    QTest::addColumn<QString>("expected");

    // Angle brackets and quotes mean something only inside square brackets, so this memo comes
    // back unchanged.
    QTest::newRow("text without brackets stays")
        << QStringLiteral("Ausweis 'Gast' <ID>") << QStringLiteral("Ausweis 'Gast' <ID>");
    QTest::newRow("card validity line") << QStringLiteral(
                                               "Gültig bis [FormatDateTime('dd.mm.yyyy', <Personen.\"dZutrittBis\">)]")
                                        << QStringLiteral("Gültig bis 31.03.2026");
    QTest::newRow("two expressions and text between")
        << QStringLiteral("[Personen.\"cVorname\"] [Personen.\"cNachname\"] (Nr. [ID])")
        << QStringLiteral("Siobhan O'Neill (Nr. 4711)");
    QTest::newRow("date value prints as dd.MM.yyyy")
        << QStringLiteral("geb. [<Personen.\"dGeburt\">]") << QStringLiteral("geb. 04.07.1990");
    // The time is printed because the value has one; the date of birth in the row above has none
    // and prints the date alone.
    QTest::newRow("date-time value prints its time")
        << QStringLiteral("[<Personen.\"dZutrittBis\">]") << QStringLiteral("31.03.2026 18:05:09");
    // 2.50 and 10 / 4 both print as 2,5, and 6 / 3 gives a decimal value that prints as 2 without
    // a comma.
    QTest::newRow("decimal without trailing zeros")
        << QStringLiteral("[2.50 * 1] / [10 / 4] / [6 / 3]") << QStringLiteral("2,5 / 2,5 / 2");
    // Brackets within quotes do not end the expression. The first three characters of the literal
    // [x]] are [x], so the memo prints a[x]b.
    QTest::newRow("brackets inside a text literal")
        << QStringLiteral("a[Copy('[x]]', 1, 3)]b") << QStringLiteral("a[x]b");
    QTest::newRow("nested brackets belong to the outer expression")
        << QStringLiteral("<[UpperCase('[' + ID + ']')]>") << QStringLiteral("<[4711]>");
    // Without a closing bracket there is no expression, so the text stays and no error is raised.
    QTest::newRow("unclosed bracket stays as it is") << QStringLiteral("Preis [ID") << QStringLiteral("Preis [ID");
    QTest::newRow("empty field prints nothing") << QStringLiteral("x[Personen.\"dLeer\"]x") << QStringLiteral("xx");
    QTest::newRow("boolean prints True") << QStringLiteral("[1 = 1]") << QStringLiteral("True");
    // The fifteen digits are the significant ones; more would show the inexact end of the binary
    // number.
    QTest::newRow("decimal prints with fifteen digits")
        << QStringLiteral("[1 / 3]") << QStringLiteral("0,333333333333333");
    QTest::newRow("huge number prints in scientific form") << QStringLiteral("[1E20 * 1]") << QStringLiteral("1E20");
    QTest::newRow("time alone prints without a date") << QStringLiteral("um [Time]") << QStringLiteral("um 09:30:00");
    // What follows the # is a display format and not part of the expression; it applies to this
    // one value.
    QTest::newRow("display format after the expression")
        << QStringLiteral("Stand: [Date #dd.mm.yy]") << QStringLiteral("Stand: 14.12.26");
}

void TestReportExpression::memoExpansion()
{
    QFETCH(QString, memo);
    QFETCH(QString, expected);
    QCOMPARE(ExpandReportMemo(memo, PersonContext()), expected);
}

// Each row gives a faulty expression and the part of the message that explains it. The texts are
// what a template's author reads, so changing the wording means changing them here.
void TestReportExpression::errorsNameTheExpression_data()
{
    QTest::addColumn<QString>("expression");
    QTest::addColumn<QString>("reason");

    QTest::newRow("unknown variable") << QStringLiteral("Vorname + 'x'")
                                      << QStringLiteral("unbekannte Variable Vorname");
    QTest::newRow("unknown field") << QStringLiteral("<Personen.\"cTitel\">")
                                   << QStringLiteral("unbekanntes Feld Personen.\"cTitel\"");
    QTest::newRow("unknown function") << QStringLiteral("Gibts('a')") << QStringLiteral("unbekannte Funktion Gibts");
    // The message names the function, the expected number of arguments and the number received.
    QTest::newRow("too few arguments") << QStringLiteral("IncDay('01.01.2025')")
                                       << QStringLiteral("IncDay erwartet 2 Argument(e), erhalten 1");
    QTest::newRow("too many arguments") << QStringLiteral("Trim('a', 'b')")
                                        << QStringLiteral("Trim erwartet 1 Argument(e), erhalten 2");
    QTest::newRow("missing closing parenthesis") << QStringLiteral("(1 + 2") << QStringLiteral("')' erwartet");
    QTest::newRow("unterminated text") << QStringLiteral("'abc") << QStringLiteral("nicht abgeschlossene Zeichenkette");
    QTest::newRow("dangling operator") << QStringLiteral("1 +") << QStringLiteral("unerwartetes Ende");
    // After the first complete expression nothing may follow, so the second number is reported
    // instead of being ignored.
    QTest::newRow("trailing garbage") << QStringLiteral("1 2") << QStringLiteral("unerwartetes Zeichen '2'");
    QTest::newRow("no date for a date function")
        << QStringLiteral("EndOfTheDay('morgen')") << QStringLiteral("EndOfTheDay: 'morgen' ist kein gültiges Datum");
    // The value is printed with a decimal comma, though the expression writes it with a point.
    QTest::newRow("no whole number for minutes")
        << QStringLiteral("MinuteToTimeStr(1.5)") << QStringLiteral("MinuteToTimeStr: 1,5 ist keine ganze Zahl");
    QTest::newRow("text times number") << QStringLiteral("'a' * 2") << QStringLiteral("Operator * passt nicht");
    QTest::newRow("division by zero") << QStringLiteral("Menge div 0") << QStringLiteral("Division durch Null");
    // The person context has no system variables, so page numbers are unknown names and do not
    // silently count as 0.
    QTest::newRow("page number outside a report")
        << QStringLiteral("Page# + 1") << QStringLiteral("unbekannte Variable Page#");
    QTest::newRow("total pages outside a report")
        << QStringLiteral("<TotalPages#>") << QStringLiteral("unbekannte Variable TotalPages#");
    QTest::newRow("aggregate outside a report")
        << QStringLiteral("SUM(Menge, MasterData1)")
        << QStringLiteral("SUM über MasterData1 kann hier nicht berechnet werden");
    // The band is taken as a name and is not computed, so the message quotes 1 + 1 as it was
    // written.
    QTest::newRow("aggregate band that is no name")
        << QStringLiteral("SUM(Menge, 1 + 1)") << QStringLiteral("SUM: Name eines Datenbands erwartet, nicht 1 + 1");
    // The list has one value: the first %d uses it and the second finds none.
    QTest::newRow("Format without its argument")
        << QStringLiteral("Format('%d und %d', [1])") << QStringLiteral("Kein Argument für Format '%d'");
    QTest::newRow("Format number of a text") << QStringLiteral("Format('%d', ['abc'])")
                                             << QStringLiteral("Format '%d' ungültig oder passt nicht zum Argument");
    QTest::newRow("StrToFloat of a word") << QStringLiteral("StrToFloat('zwölf')")
                                          << QStringLiteral("StrToFloat: 'zwölf' ist keine gültige Gleitkommazahl");
    // The text has the shape of a date, but February has no 31st; the day is refused and not
    // carried over into March.
    QTest::newRow("StrToDate of a day that does not exist")
        << QStringLiteral("StrToDate('31.02.2025')")
        << QStringLiteral("StrToDate: '31.02.2025' ist kein gültiges Datum");
    // A date format on a text tries to read the text as a date first, and that fails for 'bald'.
    QTest::newRow("display format that does not fit the value")
        << QStringLiteral("'bald' #dd.mm.yyyy") << QStringLiteral("'bald' ist kein gültiges Datum");
    // Character codes here are 16-bit, so 65535 is the highest and 70000 is out of range.
    QTest::newRow("Chr beyond the characters")
        << QStringLiteral("Chr(70000)") << QStringLiteral("Chr: 70000 ist kein Zeichencode");
}

void TestReportExpression::errorsNameTheExpression()
{
    QFETCH(QString, expression);
    QFETCH(QString, reason);
    const QString message = ErrorOf(expression);
    // The message starts with the whole expression in square brackets, so the author can search
    // for it in the template; the reason may stand anywhere after it.
    QVERIFY2(message.startsWith(QStringLiteral("Fehler im Ausdruck \"[%1]\": ").arg(expression)), qPrintable(message));
    QVERIFY2(message.contains(reason), qPrintable(message));
}

void TestReportExpression::systemVariables_data()
{
    QTest::addColumn<QString>("expression");
    QTest::addColumn<QString>("expected");

    QTest::newRow("Page# of the report") << QStringLiteral("Page#") << QStringLiteral("3");
    QTest::newRow("system variables ignore letter case") << QStringLiteral("page# * 2") << QStringLiteral("6");
    QTest::newRow("Page# in angle brackets") << QStringLiteral("<Page#>") << QStringLiteral("3");
    QTest::newRow("TotalPages# of the report") << QStringLiteral("TotalPages#") << QStringLiteral("7");
    // The texts turn + into joining, so the page numbers are appended as digits.
    QTest::newRow("Page of TotalPages") << QStringLiteral("'Seite ' + Page + ' von ' + TotalPages")
                                        << QStringLiteral("Seite 3 von 7");
    QTest::newRow("Line# counts the rows") << QStringLiteral("Line#") << QStringLiteral("12");
    QTest::newRow("Time without parentheses") << QStringLiteral("Time") << QStringLiteral("09:30:00");
    // The slash stands for the date separator, which is a point in German.
    QTest::newRow("date display format prints the German separator")
        << QStringLiteral("Date #dd/mm/yyyy") << QStringLiteral("14.12.2026");
    // The d right after the # only marks a date format here; no day is printed.
    QTest::newRow("time display format") << QStringLiteral("Time #dhh:mm") << QStringLiteral("09:30");
    // The decimal sign is taken from the format itself: %2.2f prints a point and %2,2f in the next
    // row a comma, whatever the German setting says.
    QTest::newRow("number display format with a decimal point")
        << QStringLiteral("1234.5 #n%2.2f") << QStringLiteral("1234.50");
    QTest::newRow("number display format with a decimal comma")
        << QStringLiteral("1234.5 #n%2,2f") << QStringLiteral("1234,50");
    // Without a % the format follows the rules of FormatFloat: the comma asks for thousands points
    // and the two zeros for fixed decimals.
    QTest::newRow("number display format as FormatFloat")
        << QStringLiteral("1234.5 #n#,##0.00") << QStringLiteral("1.234,50");
    // The text for false comes first and the one for true second; page 3 gives "ja".
    QTest::newRow("boolean display format") << QStringLiteral("Page# = 3 #bnein,ja") << QStringLiteral("ja");
}

void TestReportExpression::systemVariables()
{
    QFETCH(QString, expression);
    QFETCH(QString, expected);
    const TMapContext context = ReportContext();
    QCOMPARE(ReportValueToText(TReportExpression::Evaluate(expression, context)), expected);
}

// The column calls lists the requests the context must receive, in order and joined by semicolons.
// The value is 42 for each request, so these rows test what is asked and not the computing.
void TestReportExpression::aggregatesAskTheReport_data()
{
    QTest::addColumn<QString>("expression");
    QTest::addColumn<QString>("calls");
    QTest::addColumn<QString>("expected");

    // The expression goes to the report as source text and is not evaluated here. The context has
    // no field iBetrag, so evaluating it would raise an error.
    QTest::newRow("SUM over a band") << QStringLiteral("SUM(<Personen.\"iBetrag\"> * 2, MasterData1)")
                                     << QStringLiteral("SUM|<Personen.\"iBetrag\"> * 2|MasterData1|0")
                                     << QStringLiteral("42");
    // The request carries the name in capitals, the expression without its outer blanks, and an
    // empty band.
    QTest::newRow("Sum without a band") << QStringLiteral("Sum( Menge )") << QStringLiteral("SUM|Menge||0")
                                        << QStringLiteral("42");
    // COUNT has no expression to add up, so its first argument is the band and the expression
    // stays empty.
    QTest::newRow("COUNT names only the band")
        << QStringLiteral("COUNT(MasterData1)") << QStringLiteral("COUNT||MasterData1|0") << QStringLiteral("42");
    // Unlike the band, the flags are computed before the request is made: 1 + 2 arrives as 3.
    QTest::newRow("AVG with flags") << QStringLiteral("AVG(Menge, MasterData1, 1 + 2)")
                                    << QStringLiteral("AVG|Menge|MasterData1|3") << QStringLiteral("42");
    // Two requests, asked from left to right, give 42 + 42 = 84.
    QTest::newRow("MIN and MAX in arithmetic")
        << QStringLiteral("MIN(Menge, Band1) + max(Menge, Band1)")
        << QStringLiteral("MIN|Menge|Band1|0;MAX|Menge|Band1|0") << QStringLiteral("84");
    // Menge is 7, so the SUM branch is taken and no request for COUNT may appear.
    QTest::newRow("IIF asks only for the chosen branch") << QStringLiteral("IIF(Menge > 5, SUM(Menge, A), COUNT(B))")
                                                         << QStringLiteral("SUM|Menge|A|0") << QStringLiteral("42");
    QTest::newRow("aggregate inside FormatFloat")
        << QStringLiteral("FormatFloat(',0.00', SUM(Menge, MasterData1))") << QStringLiteral("SUM|Menge|MasterData1|0")
        << QStringLiteral("42,00");
}

void TestReportExpression::aggregatesAskTheReport()
{
    QFETCH(QString, expression);
    QFETCH(QString, calls);
    QFETCH(QString, expected);
    // Not const as in the other tests, because the answers are set here. The list of calls still
    // grows through the const Aggregate, as it is declared mutable.
    TMapContext context = PersonContext();
    context.bAggregates = true;
    context.AggregateResult = 42;
    QCOMPARE(ReportValueToText(TReportExpression::Evaluate(expression, context)), expected);
    QCOMPARE(context.AggregateCalls.join(QLatin1Char(';')), calls);
}

void TestReportExpression::aggregateRefusedByTheReportNamesItsReason()
{
    // The reason set by the context has to appear word for word after the usual beginning that
    // names the expression.
    TMapContext context = PersonContext();
    context.bAggregates = true;
    context.AggregateError = QStringLiteral("Das Datenband Gibtsnicht gibt es nicht");
    try {
        TReportExpression::Evaluate(QStringLiteral("SUM(Menge, Gibtsnicht)"), context);
        // Reached only if no error was raised; without it such a run would pass unnoticed.
        QFAIL("the refused aggregate gave a value");
    } catch (const EBadgoraError &error) {
        QCOMPARE(error.Message(), QStringLiteral("Fehler im Ausdruck \"[SUM(Menge, Gibtsnicht)]\": Das Datenband "
                                                 "Gibtsnicht gibt es nicht"));
    }
}

// Compared as printed text, so decimals show a comma. The rows cover text functions, Format,
// FormatFloat and FormatMaskText, with their behaviour at the edges.
void TestReportExpression::textLibrary_data()
{
    QTest::addColumn<QString>("expression");
    QTest::addColumn<QString>("expected");

    auto row = [](const char *AName, const QString &AExpression, const QString &AExpected) {
        QTest::newRow(AName) << AExpression << AExpected;
    };
    row("Pos is one-based", QStringLiteral("Pos('dg', 'Badgora')"), QStringLiteral("3"));
    row("Pos of a missing part is 0", QStringLiteral("Pos('x', 'Badgora')"), QStringLiteral("0"));
    // An empty part counts as not found, although it could be said to stand at position 1.
    row("Pos of an empty part is 0", QStringLiteral("Pos('', 'abc')"), QStringLiteral("0"));
    // Takes a, d and g away, so B and ora remain. The function returns the new text; it has no
    // variable to change.
    row("Delete removes from the index", QStringLiteral("Delete('Badgora', 2, 3)"), QStringLiteral("Bora"));
    row("Delete past the end stops at the end", QStringLiteral("Delete('Badgora', 5, 99)"), QStringLiteral("Badg"));
    row("Delete outside the text changes nothing", QStringLiteral("Delete('abc', 0, 2)"), QStringLiteral("abc"));
    row("Insert before the index", QStringLiteral("Insert('-', 'AB12', 3)"), QStringLiteral("AB-12"));
    row("Insert past the end appends", QStringLiteral("Insert('!', 'ab', 9)"), QStringLiteral("ab!"));
    // Only a blank starts a new word, so lena after the hyphen stays small. The other letters are
    // made small first, which turns VON into Von.
    row("NameCase after blanks only", QStringLiteral("NameCase('aNNA-lena VON der heide')"),
        QStringLiteral("Anna-lena Von Der Heide"));
    row("CompareText ignores the case", QStringLiteral("CompareText('abc', 'ABC')"), QStringLiteral("0"));
    // Case is ignored, then the first differing letters decide: d follows c by 1. For a shorter
    // text the lengths decide, 2 - 3 = -1.
    row("CompareText gives the difference", QStringLiteral("CompareText('abd', 'ABC')"), QStringLiteral("1"));
    row("CompareText of a shorter text", QStringLiteral("CompareText('ab', 'abc')"), QStringLiteral("-1"));
    row("Chr and Ord", QStringLiteral("Chr(65) + Ord('a')"), QStringLiteral("A97"));
    row("Trim drops control characters", QStringLiteral("'[' + Trim(#9' a '#13#10) + ']'"), QStringLiteral("[a]"));
    // For 7, the precision 3 gives 007 and the width 5 puts two blanks before it. The minus in
    // %-4d puts the filling behind 42 instead.
    row("Format d with width and precision", QStringLiteral("Format('%5.3d|%-4d|', [7, 42])"),
        QStringLiteral("  007|42  |"));
    row("Format f with the decimal comma", QStringLiteral("Format('%.2f', [1234.5])"), QStringLiteral("1234,50"));
    // Without a precision two decimals are printed, so 1234567.891 ends in ,89.
    row("Format n groups thousands", QStringLiteral("Format('%n', [1234567.891])"), QStringLiteral("1.234.567,89"));
    row("Format m is euro", QStringLiteral("Format('%m', [-1234.5])"), QStringLiteral("-1.234,50 €"));
    row("Format e", QStringLiteral("Format('%e', [1234.5])"), QStringLiteral("1,23450000000000E+003"));
    row("Format g", QStringLiteral("Format('%g', [0.5])"), QStringLiteral("0,5"));
    row("Format s with precision", QStringLiteral("Format('%.3s-%s', ['Badgora', 5])"), QStringLiteral("Bad-5"));
    row("Format x and percent", QStringLiteral("Format('%x %%', [255])"), QStringLiteral("FF %"));
    // The number before the colon selects the value, counted from 0, so the order of the list can
    // be reversed.
    row("Format with an index", QStringLiteral("Format('%1:s %0:s', ['a', 'b'])"), QStringLiteral("b a"));
    // The values may also follow directly, without the list brackets.
    row("Format with values one by one", QStringLiteral("Format('%s/%s', 'a', 'b')"), QStringLiteral("a/b"));
    row("FormatFloat thousands and decimals", QStringLiteral("FormatFloat(',0.00', 1234567.891)"),
        QStringLiteral("1.234.567,89"));
    row("FormatFloat optional decimals", QStringLiteral("FormatFloat('0.##', 2.5)"), QStringLiteral("2,5"));
    row("FormatFloat no decimals for a whole number", QStringLiteral("FormatFloat('0.##', 2)"), QStringLiteral("2"));
    // As a binary number 1.005 lies slightly below the half, yet 1,01 is expected, so rounding has
    // to work on the decimal digits. A half goes away from zero, -2.5 to -3, unlike in Round.
    row("FormatFloat rounds half away from zero",
        QStringLiteral("FormatFloat('0.00', 1.005) + ' ' + FormatFloat('0', -2.5)"), QStringLiteral("1,01 -3"));
    // The second section is for negative numbers and replaces the minus sign, here with
    // parentheses.
    row("FormatFloat negative section", QStringLiteral("FormatFloat('0.00;(0.00)', -3.5)"), QStringLiteral("(3,50)"));
    row("FormatFloat zero section", QStringLiteral("'[' + FormatFloat(',0.####;-,0.####; ', 0) + ']'"),
        QStringLiteral("[ ]"));
    // The section is chosen after rounding: -0.04 with one decimal is 0, so the third section
    // prints null.
    row("FormatFloat rounded to zero takes the zero section", QStringLiteral("FormatFloat('0.0;-0.0;null', -0.04)"),
        QStringLiteral("null"));
    // The same number without a third section uses the first one, so neither a minus nor the
    // parentheses appear around a zero.
    row("FormatFloat negative rounded to zero takes the first section",
        QStringLiteral("FormatFloat('0.0;(0.0)', -0.04)"), QStringLiteral("0,0"));
    row("FormatFloat leading zeros", QStringLiteral("FormatFloat('000', 7)"), QStringLiteral("007"));
    row("FormatFloat quoted text", QStringLiteral("FormatFloat('\"Nr. \"0', 5)"), QStringLiteral("Nr. 5"));
    row("FormatFloat scientific", QStringLiteral("FormatFloat('0.00E+00', 12345)"), QStringLiteral("1,23E+04"));
    // The # prints a digit only where there is one to show, and a lone zero does not count; the
    // mask 0 would print it.
    row("FormatFloat # prints nothing for zero", QStringLiteral("'[' + FormatFloat('#', 0) + ']'"),
        QStringLiteral("[]"));
    // Digits fill the places from the right and the literal keeps its position: 34 behind the
    // hyphen, 12 before it.
    row("FormatFloat literals between digits", QStringLiteral("FormatFloat('00-00', 1234)"), QStringLiteral("12-34"));
    // The 0 between the semicolons says that the value comes without the literals, so the points
    // and the hyphen are put in by the mask.
    row("FormatMaskText adds the literals", QStringLiteral("FormatMaskText('000.000.000-00;0;_', '12345678901')"),
        QStringLiteral("123.456.789-01"));
    // The five digits fill 999 and the first two places of 000; the place left over prints as a
    // blank.
    row("FormatMaskText fills with blanks", QStringLiteral("'[' + FormatMaskText('(999) 000;0;_', '12345') + ']'"),
        QStringLiteral("[(123) 45 ]"));
    // With 1 in the middle part, the value already contains the separator. It is printed as a
    // point, the German date separator.
    row("FormatMaskText with literals in the value", QStringLiteral("FormatMaskText('00/00;1;_', '12/34')"),
        QStringLiteral("12.34"));
}

void TestReportExpression::textLibrary()
{
    QFETCH(QString, expression);
    QFETCH(QString, expected);
    QCOMPARE(Printed(expression), expected);
}

// Compared as printed text. The functions that return whole numbers are joined with div in places,
// because div shows that the result really is a whole number.
void TestReportExpression::numberLibrary_data()
{
    QTest::addColumn<QString>("expression");
    QTest::addColumn<QString>("expected");

    auto row = [](const char *AName, const QString &AExpression, const QString &AExpected) {
        QTest::newRow(AName) << AExpression << AExpected;
    };
    // A half goes to the even neighbour: 2.5 down to 2, 3.5 up to 4. FormatFloat rounds the same
    // halves away from zero, so the two must not be exchanged.
    row("Round a half to the even neighbour", QStringLiteral("Round(2.5) + ' ' + Round(3.5) + ' ' + Round(-2.5)"),
        QStringLiteral("2 4 -2"));
    row("Round above the half", QStringLiteral("Round(2.51)"), QStringLiteral("3"));
    row("Trunc toward zero", QStringLiteral("Trunc(-2.7)"), QStringLiteral("-2"));
    row("Round gives a whole number", QStringLiteral("Round(7.2) div 2"), QStringLiteral("3"));
    row("Int toward zero", QStringLiteral("Int(-7.9)"), QStringLiteral("-7"));
    // The whole part goes toward zero, so -7.25 splits into -7 and -0.25, and Int and Frac add up
    // to the number again.
    row("Frac keeps the sign", QStringLiteral("Frac(-7.25)"), QStringLiteral("-0,25"));
    row("Abs of a whole number stays whole", QStringLiteral("Abs(-5) div 2"), QStringLiteral("2"));
    row("Abs of a decimal", QStringLiteral("Abs(-1.5)"), QStringLiteral("1,5"));
    // Reads both the comma and, in the next row, the point as decimal sign; blanks around the
    // number are allowed.
    row("StrToFloat with a decimal comma", QStringLiteral("StrToFloat('1,5') * 2"), QStringLiteral("3"));
    row("StrToFloat with a decimal point", QStringLiteral("StrToFloat(' 2.25 ')"), QStringLiteral("2,25"));
    row("FloatToStr fifteen digits", QStringLiteral("FloatToStr(1 / 3)"), QStringLiteral("0,333333333333333"));
    row("FloatToStr of a large number", QStringLiteral("FloatToStr(1E20)"), QStringLiteral("1E20"));
    // The change to the scientific form lies between these two numbers: 0.0001 is still written
    // out, 0.00001 is not.
    row("FloatToStr of a small number", QStringLiteral("FloatToStr(0.00001) + ' ' + FloatToStr(0.0001)"),
        QStringLiteral("1E-5 0,0001"));
    row("FloatToStr of a whole number", QStringLiteral("FloatToStr(2.0)"), QStringLiteral("2"));
    // The $ marks a hex number: 1 * 16 + 15 is 31.
    row("StrToInt of hex", QStringLiteral("StrToInt('$1F')"), QStringLiteral("31"));
    row("ValidInt", QStringLiteral("ValidInt('12') and not ValidInt('1,5')"), QStringLiteral("True"));
    // A thousands point is not accepted, so a formatted amount such as 1.234,5 does not count as a
    // number.
    row("ValidFloat", QStringLiteral("ValidFloat('1,5') and not ValidFloat('1.234,5')"), QStringLiteral("True"));
    row("ValidDate", QStringLiteral("ValidDate('29.02.2024') and not ValidDate('29.02.2025')"), QStringLiteral("True"));
}

void TestReportExpression::numberLibrary()
{
    QFETCH(QString, expression);
    QFETCH(QString, expected);
    QCOMPARE(Printed(expression), expected);
}

// Compared as printed text, so a result without a time of day shows the date alone.
void TestReportExpression::dateLibrary_data()
{
    QTest::addColumn<QString>("expression");
    QTest::addColumn<QString>("expected");

    // dZutrittBis is 31.03.2026 18:05:09, a Tuesday; the clock says 14.12.2026 09:30.
    const QString until = QStringLiteral("<Personen.\"dZutrittBis\">");
    auto row = [](const char *AName, const QString &AExpression, const QString &AExpected) {
        QTest::newRow(AName) << AExpression << AExpected;
    };
    // One arg call replaces each %1 in the expression. The parts are plain numbers, so March
    // prints as 3 and not as 03.
    row("DayOf MonthOf YearOf", QStringLiteral("DayOf(%1) + '.' + MonthOf(%1) + '.' + YearOf(%1)").arg(until),
        QStringLiteral("31.3.2026"));
    row("IncMonth keeps the time", QStringLiteral("IncMonth(%1, 2)").arg(until), QStringLiteral("31.05.2026 18:05:09"));
    // Without a count one month is added. 31 February does not exist, so the last day of the
    // month, the 29th in 2024, is taken.
    row("IncMonth into a shorter month takes its last day", QStringLiteral("IncMonth('31.01.2024')"),
        QStringLiteral("29.02.2024"));
    // Fourteen months back are one year and two months: March 2025 becomes January 2024.
    row("IncMonth backwards", QStringLiteral("IncMonth('15.03.2025', -14)"), QStringLiteral("15.01.2024"));
    // The two lie 47 hours apart, which is one whole day; the 23 hours left over are dropped,
    // though the dates differ by two.
    row("DaysBetween counts whole days", QStringLiteral("DaysBetween('01.01.2026 12:00', '03.01.2026 11:00')"),
        QStringLiteral("1"));
    row("DaysBetween is never negative", QStringLiteral("DaysBetween('10.01.2026', '01.01.2026')"),
        QStringLiteral("9"));
    row("StrToDate German", QStringLiteral("StrToDate('4.7.1990')"), QStringLiteral("04.07.1990"));
    // Seen from 2026, 2030 is near and stays in this century, while 2080 would be 54 years ahead
    // and is read as 1980.
    row("StrToDate two-digit years within 50 years",
        QStringLiteral("StrToDate('01.02.30') + ' ' + StrToDate('01.02.80')"), QStringLiteral("01.02.2030 01.02.1980"));
    // The missing year comes from the fixed clock, 2026; with the real clock this row would fail
    // in another year.
    row("StrToDate without a year takes this year", QStringLiteral("StrToDate('24.12')"), QStringLiteral("24.12.2026"));
    row("TimeToStr", QStringLiteral("TimeToStr(%1)").arg(until), QStringLiteral("18:05:09"));
    row("FormatDateTime slash prints the date separator", QStringLiteral("FormatDateTime('dd/mm/yyyy', %1)").arg(until),
        QStringLiteral("31.03.2026"));
    // The short name of March is Mrz, not the first three letters of März.
    row("FormatDateTime short names as Windows writes them",
        QStringLiteral("FormatDateTime('ddd, d. mmm', %1)").arg(until), QStringLiteral("Di, 31. Mrz"));
    row("FormatDateTime c", QStringLiteral("FormatDateTime('c', %1)").arg(until),
        QStringLiteral("31.03.2026 18:05:09"));
    // am/pm switches the hours to twelve: 18:05 prints as 6:05 with pm.
    row("FormatDateTime am/pm", QStringLiteral("FormatDateTime('h:nn am/pm', %1)").arg(until),
        QStringLiteral("6:05 pm"));
    row("FormatDateTime tt", QStringLiteral("FormatDateTime('tt', %1)").arg(until), QStringLiteral("18:05:09"));
}

void TestReportExpression::dateLibrary()
{
    QFETCH(QString, expression);
    QFETCH(QString, expected);
    QCOMPARE(Printed(expression), expected);
}

// Collects spellings that are easy to split wrongly into tokens, such as adjoining signs and
// quotes, character codes and nested calls.
void TestReportExpression::lexingOfRealTemplates_data()
{
    QTest::addColumn<QString>("expression");
    QTest::addColumn<QString>("expected");

    auto row = [](const char *AName, const QString &AExpression, const QString &AExpected) {
        QTest::newRow(AName) << AExpression << AExpected;
    };
    row("unequal after a field", QStringLiteral("<Personen.\"cVorname\"> <> ''"), QStringLiteral("True"));
    row("not before a parenthesis", QStringLiteral("not (Length('') > 0)"), QStringLiteral("True"));
    row("text plus numbers", QStringLiteral("'Nr. ' + 4 + '/' + Menge"), QStringLiteral("Nr. 4/7"));
    row("nested IIF with a doubled quote",
        QStringLiteral("IIF(ID = '4711', 'O''Neill: ' + IIF(Menge > 1, 'viele', 'einer'), '')"),
        QStringLiteral("O'Neill: viele"));
    // A text that reads as a number is compared as one; compared as texts, "5" would have to match
    // the number's printed form.
    row("text equal to a number compares as a number", QStringLiteral("'5' = 5"), QStringLiteral("True"));
    row("date unequal to zero", QStringLiteral("<Personen.\"dGeburt\"> <> 0"), QStringLiteral("True"));
    // An empty field equals 0 as well as '', so a template can test an empty date either way.
    row("empty date equals zero", QStringLiteral("<Personen.\"dLeer\"> = 0"), QStringLiteral("True"));
    // Adjoining pieces form one text: a, two control characters and b are 4 characters. #$41 is
    // the character with hex code 41, an A, so the result is "4A".
    row("character codes join texts", QStringLiteral("Length('a'#13#10'b') + #$41"), QStringLiteral("4A"));
    row("hex number", QStringLiteral("$1F + 1"), QStringLiteral("32"));
    row("number with an exponent", QStringLiteral("1.5E3 + 1"), QStringLiteral("1501"));
    // Both sides are true, so xor gives false, where or would give true.
    row("xor", QStringLiteral("(1 = 1) xor (2 = 2)"), QStringLiteral("False"));
    // In square brackets inside an expression stands a list of values, not a nested memo
    // expression.
    row("list in brackets", QStringLiteral("Format('%s-%s', [ID, Menge])"), QStringLiteral("4711-7"));
}

void TestReportExpression::lexingOfRealTemplates()
{
    QFETCH(QString, expression);
    QFETCH(QString, expected);
    QCOMPARE(Printed(expression), expected);
}

void TestReportExpression::listedFunctionsAreCallable()
{
    // The designer lists these names; each must be one the evaluator knows.
    const QStringList names = ReportFunctionNames();
    QVERIFY(names.contains(QStringLiteral("FormatFloat")));
    QVERIFY(names.contains(QStringLiteral("SUM")));
    QVERIFY(names.contains(QStringLiteral("MinuteToTimeStr")));
    // The report answers these five itself, so FindReportFunction need not know them and they are
    // allowed by name.
    const QStringList aggregates{QStringLiteral("SUM"), QStringLiteral("MIN"), QStringLiteral("MAX"),
                                 QStringLiteral("AVG"), QStringLiteral("COUNT")};
    for (const QString &name : names) {
        int minArgs = 0;
        int maxArgs = 0;
        // The argument counts are only filled because the lookup returns them; here it matters
        // just that the name is found.
        QVERIFY2(aggregates.contains(name) || FindReportFunction(name, minArgs, maxArgs), qPrintable(name));
    }
}

// Expressions need no window system, so the core application object is enough and the test runs
// without a display.
QTEST_GUILESS_MAIN(TestReportExpression)
#include "tst_report_expression.moc"
