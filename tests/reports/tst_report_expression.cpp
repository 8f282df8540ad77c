#include "foundation/EBadgoraError.h"
#include "reports/IReportContext.h"
#include "reports/TReportExpression.h"
#include "reports/UReportFunctions.h"
#include "reports/UReportMemo.h"

#include <QHash>
#include <QTest>

namespace {

// Variables and one row of the person table, as the card print hands them over.
class TMapContext : public IReportContext {
public:
    QHash<QString, QVariant> Variables; // keys upper-cased
    QHash<QString, QVariant> Fields;    // "Personen.cVorname"

    bool Variable(const QString &AName, QVariant &AValue) const override
    {
        const auto it = Variables.constFind(AName.toUpper());
        if (it == Variables.constEnd())
            return false;
        AValue = *it;
        return true;
    }

    bool Field(const QString &ADataset, const QString &AField, QVariant &AValue) const override
    {
        const auto it = Fields.constFind(ADataset + QLatin1Char('.') + AField);
        if (it == Fields.constEnd())
            return false;
        AValue = *it;
        return true;
    }
};

TMapContext PersonContext()
{
    TMapContext context;
    context.Variables.insert(QStringLiteral("ID"), QStringLiteral("4711"));
    context.Variables.insert(QStringLiteral("MENGE"), 7);
    context.Fields.insert(QStringLiteral("Personen.cVorname"), QStringLiteral("Siobhan"));
    context.Fields.insert(QStringLiteral("Personen.cNachname"), QStringLiteral("O'Neill"));
    context.Fields.insert(QStringLiteral("Personen.dZutrittBis"), QDateTime(QDate(2026, 3, 31), QTime(18, 5, 9)));
    context.Fields.insert(QStringLiteral("Personen.dGeburt"), QDate(1990, 7, 4));
    context.Fields.insert(QStringLiteral("Personen.dLeer"), QVariant());
    return context;
}

QDateTime FixedNow()
{
    return QDateTime(QDate(2026, 12, 14), QTime(9, 30));
}

QString Text(const QString &AExpression)
{
    const TMapContext context = PersonContext();
    return TReportExpression::Evaluate(AExpression, context).toString();
}

// Runs the expression and returns the error message, or "<kein Fehler>".
QString ErrorOf(const QString &AExpression)
{
    const TMapContext context = PersonContext();
    try {
        TReportExpression::Evaluate(AExpression, context);
    } catch (const EBadgoraError &error) {
        return error.Message();
    }
    return QStringLiteral("<kein Fehler>");
}

} // namespace

class TestReportExpression : public QObject {
    Q_OBJECT

private slots:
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
};

void TestReportExpression::userFunctions_data()
{
    QTest::addColumn<QString>("expression");
    QTest::addColumn<QVariant>("expected");

    const QTime endOfDay(23, 59, 59, 999);
    // 14.05.2025 is a Wednesday.
    const QString wednesday = QStringLiteral("'14.05.2025 10:20:30'");
    auto row = [](const char *AName, const QString &AExpression, const QVariant &AExpected) {
        QTest::newRow(AName) << AExpression << AExpected;
    };
    row("EndOfTheYear gives 31 December 23:59:59.999", QStringLiteral("EndOfTheYear(%1)").arg(wednesday),
        QDateTime(QDate(2025, 12, 31), endOfDay));
    row("EndOfTheMonth of February in a leap year", QStringLiteral("EndOfTheMonth('10.02.2024')"),
        QDateTime(QDate(2024, 2, 29), endOfDay));
    row("EndOfTheWeek of a Wednesday is its Sunday", QStringLiteral("EndOfTheWeek(%1)").arg(wednesday),
        QDateTime(QDate(2025, 5, 18), endOfDay));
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
    row("StartOfTheWeek of a Sunday goes back six days", QStringLiteral("StartOfTheWeek('18.05.2025')"),
        QDateTime(QDate(2025, 5, 12), QTime(0, 0)));
    row("StartOfTheDay cuts the time off", QStringLiteral("StartOfTheDay(%1)").arg(wednesday),
        QDateTime(QDate(2025, 5, 14), QTime(0, 0)));
    row("StartOfTheYear is 1 January 00:00", QStringLiteral("StartOfTheYear(%1)").arg(wednesday),
        QDateTime(QDate(2025, 1, 1), QTime(0, 0)));
    row("IncMinute crosses midnight", QStringLiteral("IncMinute('31.12.2025 23:50', 15)"),
        QDateTime(QDate(2026, 1, 1), QTime(0, 5)));
    row("IncMinute with a negative count goes back", QStringLiteral("IncMinute(%1, -30)").arg(wednesday),
        QDateTime(QDate(2025, 5, 14), QTime(9, 50, 30)));
    row("IncWeek adds seven days a week", QStringLiteral("IncWeek(%1, 3)").arg(wednesday),
        QDateTime(QDate(2025, 6, 4), QTime(10, 20, 30)));
    row("IncWeek with a negative count goes back", QStringLiteral("IncWeek(%1, -1)").arg(wednesday),
        QDateTime(QDate(2025, 5, 7), QTime(10, 20, 30)));
    row("IncDay of 31 January gives 1 February same time", QStringLiteral("IncDay('31.01.2025 07:45', 1)"),
        QDateTime(QDate(2025, 2, 1), QTime(7, 45)));
    row("IncDay across the DST change keeps the time of day", QStringLiteral("IncDay('29.03.2025 12:00', 1)"),
        QDateTime(QDate(2025, 3, 30), QTime(12, 0)));
    row("IncDay with a negative count goes back", QStringLiteral("IncDay('01.03.2024', -1)"),
        QDateTime(QDate(2024, 2, 29), QTime(0, 0)));
    row("MinuteToTimeStr 0", QStringLiteral("MinuteToTimeStr(0)"), QStringLiteral("00:00"));
    row("MinuteToTimeStr 59", QStringLiteral("MinuteToTimeStr(59)"), QStringLiteral("00:59"));
    row("MinuteToTimeStr 60", QStringLiteral("MinuteToTimeStr(60)"), QStringLiteral("01:00"));
    row("MinuteToTimeStr 90", QStringLiteral("MinuteToTimeStr(90)"), QStringLiteral("01:30"));
    row("MinuteToTimeStr 1500 goes past 24 hours", QStringLiteral("MinuteToTimeStr(1500)"), QStringLiteral("25:00"));
    row("MinuteToTimeStr 6000 has three hour digits", QStringLiteral("MinuteToTimeStr(6000)"),
        QStringLiteral("100:00"));
    row("MinuteToTimeStr -90 truncates toward zero", QStringLiteral("MinuteToTimeStr(-90)"), QStringLiteral("-1:-30"));
    row("user function names ignore letter case", QStringLiteral("minutetotimestr(125)"), QStringLiteral("02:05"));
}

void TestReportExpression::userFunctions()
{
    QFETCH(QString, expression);
    QFETCH(QVariant, expected);
    const TMapContext context = PersonContext();
    const QVariant result = TReportExpression::Evaluate(expression, context);
    if (expected.metaType().id() == QMetaType::QDateTime)
        QCOMPARE(result.toDateTime(), expected.toDateTime());
    else
        QCOMPARE(result.toString(), expected.toString());
}

void TestReportExpression::userFunctionDeclarationsAreTheTwelve()
{
    const QStringList declarations = ReportUserFunctionDeclarations();
    QCOMPARE(declarations.size(), 12);
    QVERIFY(declarations.contains(
        QStringLiteral("function IncDay(const AValue: TDateTime; const ANumberOfDays: Integer): TDateTime;")));
    for (const QString &declaration : declarations) {
        const QString name = declaration.section(QLatin1Char(' '), 1).section(QLatin1Char('('), 0, 0);
        int minArgs = 0;
        int maxArgs = 0;
        QVERIFY2(FindReportFunction(name, minArgs, maxArgs), qPrintable(name));
        QCOMPARE(maxArgs, name.startsWith(QStringLiteral("Inc")) ? 2 : 1);
    }
}

void TestReportExpression::dateNumbersCountFrom1899()
{
    // A number where a date is expected is a day count; the fraction is the time of day.
    QCOMPARE(Text(QStringLiteral("DateToStr(2)")), QStringLiteral("01.01.1900"));
    QCOMPARE(Text(QStringLiteral("FormatDateTime('dd.mm.yyyy hh:nn', 45000.75)")), QStringLiteral("15.03.2023 18:00"));
    QCOMPARE(Text(QStringLiteral("FormatDateTime('dd.mm.yyyy hh:nn', -1.25)")), QStringLiteral("29.12.1899 06:00"));
    QCOMPARE(Text(QStringLiteral("FormatDateTime('dd.mm.yyyy hh:nn:ss.zzz', EndOfTheDay(0))")),
             QStringLiteral("30.12.1899 23:59:59.999"));
}

void TestReportExpression::operators_data()
{
    QTest::addColumn<QString>("expression");
    QTest::addColumn<QString>("expected");

    QTest::newRow("multiplication before addition") << QStringLiteral("2 + 3 * 4") << QStringLiteral("14");
    QTest::newRow("parentheses first") << QStringLiteral("(2 + 3) * 4") << QStringLiteral("20");
    QTest::newRow("subtraction is left-associative") << QStringLiteral("10 - 3 - 2") << QStringLiteral("5");
    QTest::newRow("division gives a decimal") << QStringLiteral("7 / 2") << QStringLiteral("3.5");
    QTest::newRow("div and mod are whole") << QStringLiteral("7 div 2 + 7 mod 2") << QStringLiteral("4");
    QTest::newRow("decimal literal") << QStringLiteral("1.25 * 2") << QStringLiteral("2.5");
    QTest::newRow("unary minus") << QStringLiteral("-3 + 5") << QStringLiteral("2");
    QTest::newRow("texts concatenate") << QStringLiteral("'a' + 'b'") << QStringLiteral("ab");
    QTest::newRow("text with number concatenates") << QStringLiteral("'Nr. ' + 5") << QStringLiteral("Nr. 5");
    QTest::newRow("number with text concatenates") << QStringLiteral("1 + 2 + 'x'") << QStringLiteral("3x");
    QTest::newRow("doubled quote in a literal") << QStringLiteral("'O''Neill'") << QStringLiteral("O'Neill");
    QTest::newRow("comparison below arithmetic") << QStringLiteral("1 + 1 = 2") << QStringLiteral("true");
    QTest::newRow("unequal") << QStringLiteral("1 <> 2") << QStringLiteral("true");
    QTest::newRow("less or equal") << QStringLiteral("3 <= 2") << QStringLiteral("false");
    QTest::newRow("greater or equal") << QStringLiteral("2 >= 2") << QStringLiteral("true");
    QTest::newRow("text comparison") << QStringLiteral("'abc' < 'abd'") << QStringLiteral("true");
    QTest::newRow("and binds tighter than or") << QStringLiteral("1 = 1 or 1 = 2 and 1 = 2") << QStringLiteral("true");
    QTest::newRow("parentheses around or") << QStringLiteral("(1 = 1 or 1 = 2) and 1 = 2") << QStringLiteral("false");
    QTest::newRow("not applies to the comparison") << QStringLiteral("not 1 = 2") << QStringLiteral("true");
    QTest::newRow("word operators ignore case") << QStringLiteral("NOT (1 = 1) OR True") << QStringLiteral("true");
    QTest::newRow("date plus days") << QStringLiteral("DateToStr(<Personen.\"dGeburt\"> + 30)")
                                    << QStringLiteral("03.08.1990");
    QTest::newRow("date minus date gives days")
        << QStringLiteral("StartOfTheDay(<Personen.\"dZutrittBis\">) - StartOfTheMonth(<Personen.\"dZutrittBis\">)")
        << QStringLiteral("30");
    QTest::newRow("dates compare") << QStringLiteral("<Personen.\"dZutrittBis\"> > <Personen.\"dGeburt\">")
                                   << QStringLiteral("true");
    QTest::newRow("empty field equals empty text")
        << QStringLiteral("<Personen.\"dLeer\"> = ''") << QStringLiteral("true");
}

void TestReportExpression::operators()
{
    QFETCH(QString, expression);
    QFETCH(QString, expected);
    QCOMPARE(Text(expression), expected);
}

void TestReportExpression::fieldsAndVariables_data()
{
    QTest::addColumn<QString>("expression");
    QTest::addColumn<QString>("expected");

    QTest::newRow("field in angle brackets") << QStringLiteral("<Personen.\"cVorname\">") << QStringLiteral("Siobhan");
    QTest::newRow("field without angle brackets")
        << QStringLiteral("Personen.\"cVorname\"") << QStringLiteral("Siobhan");
    QTest::newRow("field followed by >= is not misread")
        << QStringLiteral("<Personen.\"cVorname\">>='S'") << QStringLiteral("true");
    QTest::newRow("variable by bare name") << QStringLiteral("ID") << QStringLiteral("4711");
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

void TestReportExpression::quoteInFieldStaysOneQuote()
{
    const TMapContext context = PersonContext();
    QCOMPARE(TReportExpression::Evaluate(QStringLiteral("UpperCase(<Personen.\"cNachname\">)"), context).toString(),
             QStringLiteral("O'NEILL"));
    QCOMPARE(ExpandReportMemo(QStringLiteral("[Personen.\"cVorname\"] [Personen.\"cNachname\"]"), context),
             QStringLiteral("Siobhan O'Neill"));
    QCOMPARE(TReportExpression::Evaluate(QStringLiteral("<Personen.\"cNachname\"> = 'O''Neill'"), context).toBool(),
             true);
}

void TestReportExpression::formatDateTime_data()
{
    QTest::addColumn<QString>("format");
    QTest::addColumn<QString>("expected");

    // The value is 31.03.2026 18:05:09, a Tuesday.
    QTest::newRow("German date") << QStringLiteral("dd.mm.yyyy") << QStringLiteral("31.03.2026");
    QTest::newRow("short forms without zeros") << QStringLiteral("d.m.yy") << QStringLiteral("31.3.26");
    QTest::newRow("nn is minutes") << QStringLiteral("hh:nn:ss") << QStringLiteral("18:05:09");
    QTest::newRow("mm after hh is minutes") << QStringLiteral("hh:mm") << QStringLiteral("18:05");
    QTest::newRow("mm after a date is the month again")
        << QStringLiteral("hh:mm dd.mm.") << QStringLiteral("18:05 31.03.");
    QTest::newRow("upper-case letters work too") << QStringLiteral("DD.MM.YYYY") << QStringLiteral("31.03.2026");
    QTest::newRow("quoted text is copied") << QStringLiteral("'Stand: 'dd.mm.") << QStringLiteral("Stand: 31.03.");
    QTest::newRow("month and day names in German")
        << QStringLiteral("dddd, d. mmmm") << QStringLiteral("Dienstag, 31. März");
}

void TestReportExpression::formatDateTime()
{
    QFETCH(QString, format);
    QFETCH(QString, expected);
    QString literal = format;
    literal.replace(QLatin1Char('\''), QStringLiteral("''"));
    QCOMPARE(Text(QStringLiteral("FormatDateTime('%1', <Personen.\"dZutrittBis\">)").arg(literal)), expected);
}

void TestReportExpression::builtIns_data()
{
    QTest::addColumn<QString>("expression");
    QTest::addColumn<QString>("expected");

    QTest::newRow("DateToStr is German") << QStringLiteral("DateToStr(<Personen.\"dGeburt\">)")
                                         << QStringLiteral("04.07.1990");
    QTest::newRow("DateToStr of an empty date is empty")
        << QStringLiteral("DateToStr(<Personen.\"dLeer\">)") << QString();
    QTest::newRow("FormatDateTime of an empty date is empty")
        << QStringLiteral("FormatDateTime('dd.mm.yyyy', <Personen.\"dLeer\">)") << QString();
    QTest::newRow("Trim") << QStringLiteral("'[' + Trim('  a b  ') + ']'") << QStringLiteral("[a b]");
    QTest::newRow("UpperCase and LowerCase")
        << QStringLiteral("UpperCase('äb') + LowerCase('CD')") << QStringLiteral("ÄBcd");
    QTest::newRow("Copy is one-based") << QStringLiteral("Copy('Badgora', 2, 3)") << QStringLiteral("adg");
    QTest::newRow("Copy past the end stops at the end")
        << QStringLiteral("Copy('Badgora', 5, 99)") << QStringLiteral("ora");
    QTest::newRow("Copy from beyond the end is empty") << QStringLiteral("Copy('abc', 4, 1)") << QString();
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
    QCOMPARE(Text(QStringLiteral("IIF(True, 'ok', 1 / 0)")), QStringLiteral("ok"));
    QVERIFY(ErrorOf(QStringLiteral("IIF(False, 'ok', 1 / 0)")).contains(QStringLiteral("Division durch Null")));
}

void TestReportExpression::parsedExpressionRunsAgainstChangingRows()
{
    const TReportExpression expression(QStringLiteral("UpperCase(Personen.\"cVorname\")"));
    TMapContext context = PersonContext();
    QCOMPARE(expression.Evaluate(context).toString(), QStringLiteral("SIOBHAN"));
    context.Fields.insert(QStringLiteral("Personen.cVorname"), QStringLiteral("Jörg"));
    QCOMPARE(expression.Evaluate(context).toString(), QStringLiteral("JÖRG"));
}

void TestReportExpression::memoExpansion_data()
{
    QTest::addColumn<QString>("memo");
    QTest::addColumn<QString>("expected");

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
    QTest::newRow("date-time value prints its time")
        << QStringLiteral("[<Personen.\"dZutrittBis\">]") << QStringLiteral("31.03.2026 18:05:09");
    QTest::newRow("decimal without trailing zeros")
        << QStringLiteral("[2.50 * 1] / [10 / 4] / [6 / 3]") << QStringLiteral("2,5 / 2,5 / 2");
    QTest::newRow("brackets inside a text literal")
        << QStringLiteral("a[Copy('[x]]', 1, 3)]b") << QStringLiteral("a[x]b");
    QTest::newRow("nested brackets belong to the outer expression")
        << QStringLiteral("<[UpperCase('[' + ID + ']')]>") << QStringLiteral("<[4711]>");
    QTest::newRow("unclosed bracket stays as it is") << QStringLiteral("Preis [ID") << QStringLiteral("Preis [ID");
    QTest::newRow("empty field prints nothing") << QStringLiteral("x[Personen.\"dLeer\"]x") << QStringLiteral("xx");
    QTest::newRow("boolean prints True") << QStringLiteral("[1 = 1]") << QStringLiteral("True");
}

void TestReportExpression::memoExpansion()
{
    QFETCH(QString, memo);
    QFETCH(QString, expected);
    QCOMPARE(ExpandReportMemo(memo, PersonContext()), expected);
}

void TestReportExpression::errorsNameTheExpression_data()
{
    QTest::addColumn<QString>("expression");
    QTest::addColumn<QString>("reason");

    QTest::newRow("unknown variable") << QStringLiteral("Vorname + 'x'")
                                      << QStringLiteral("unbekannte Variable Vorname");
    QTest::newRow("unknown field") << QStringLiteral("<Personen.\"cTitel\">")
                                   << QStringLiteral("unbekanntes Feld Personen.\"cTitel\"");
    QTest::newRow("unknown function") << QStringLiteral("Gibts('a')") << QStringLiteral("unbekannte Funktion Gibts");
    QTest::newRow("too few arguments") << QStringLiteral("IncDay('01.01.2025')")
                                       << QStringLiteral("IncDay erwartet 2 Argument(e), erhalten 1");
    QTest::newRow("too many arguments") << QStringLiteral("Trim('a', 'b')")
                                        << QStringLiteral("Trim erwartet 1 Argument(e), erhalten 2");
    QTest::newRow("missing closing parenthesis") << QStringLiteral("(1 + 2") << QStringLiteral("')' erwartet");
    QTest::newRow("unterminated text") << QStringLiteral("'abc") << QStringLiteral("nicht abgeschlossene Zeichenkette");
    QTest::newRow("dangling operator") << QStringLiteral("1 +") << QStringLiteral("unerwartetes Ende");
    QTest::newRow("trailing garbage") << QStringLiteral("1 2") << QStringLiteral("unerwartetes Zeichen '2'");
    QTest::newRow("no date for a date function")
        << QStringLiteral("EndOfTheDay('morgen')") << QStringLiteral("EndOfTheDay: 'morgen' ist kein gültiges Datum");
    QTest::newRow("no whole number for minutes")
        << QStringLiteral("MinuteToTimeStr(1.5)") << QStringLiteral("MinuteToTimeStr: 1,5 ist keine ganze Zahl");
    QTest::newRow("text times number") << QStringLiteral("'a' * 2") << QStringLiteral("Operator * passt nicht");
    QTest::newRow("division by zero") << QStringLiteral("Menge div 0") << QStringLiteral("Division durch Null");
}

void TestReportExpression::errorsNameTheExpression()
{
    QFETCH(QString, expression);
    QFETCH(QString, reason);
    const QString message = ErrorOf(expression);
    QVERIFY2(message.startsWith(QStringLiteral("Fehler im Ausdruck \"[%1]\": ").arg(expression)), qPrintable(message));
    QVERIFY2(message.contains(reason), qPrintable(message));
}

QTEST_GUILESS_MAIN(TestReportExpression)
#include "tst_report_expression.moc"
