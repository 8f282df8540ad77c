/*
 * Feeds the expression evaluator and the template reader with input beyond their limits and just
 * within them. Refusals are recognised by an EBadgoraError whose text is compared; accepted input
 * is compared by value or by a round trip through ToXml and FromXml. The later tests cover numbers
 * at the edge of qint64 and attribute text with control characters. No test depends on another,
 * and where a slot has a partner ending in _data, that partner supplies its rows.
 */
#include "foundation/EBadgoraError.h"
#include "reports/IReportContext.h"
#include "reports/TReportExpression.h"
#include "reports/TReportTemplate.h"

#include <QTest>

namespace {

class TEmptyContext : public IReportContext {
public:
    // Both lookups answer "not found", so the results below come from literals, operators and
    // built-in functions alone.
    bool Variable(const QString &, QVariant &) const override { return false; }
    bool Field(const QString &, const QString &, QVariant &) const override { return false; }
};

QString Repeated(const QString &AText, int ACount)
{
    return AText.repeated(ACount);
}

} // namespace

// Damaged or hostile templates nest without end; they are refused with a message instead of
// exhausting the stack, and templates of any sensible depth still work.
class TestReportLimits : public QObject {
    Q_OBJECT

private slots:
    void deepExpressionIsRefused_data();
    void deepExpressionIsRefused();
    void nestingWithinTheLimitEvaluates_data();
    void nestingWithinTheLimitEvaluates();
    void deepTemplateIsRefused();
    void templateWithinTheLimitLoads();
    void wholeNumbersBeyondTheRange_data();
    void wholeNumbersBeyondTheRange();
    void integerAttributeBeyondTheRange_data();
    void integerAttributeBeyondTheRange();
    void lineBreaksInAttributesSurviveSaving();
};

void TestReportLimits::deepExpressionIsRefused_data()
{
    QTest::addColumn<QString>("expression");
    QTest::addColumn<QString>("reason");
    const QString nested = QStringLiteral("zu tief geschachtelt (mehr als 200 Ebenen)");
    // The brackets are balanced around a valid number, so depth is the one thing wrong with this
    // expression.
    QTest::newRow("brackets") << Repeated(QStringLiteral("("), 50000) + QStringLiteral("1") +
                                     Repeated(QStringLiteral(")"), 50000)
                              << nested;
    // Nothing is ever closed here. The depth message is still expected, so the limit has to strike
    // while the calls are being opened, before the missing end is noticed.
    QTest::newRow("unclosed calls") << Repeated(QStringLiteral("Copy("), 30000) << nested;
    // Prefix operators nest without any bracket, so they have to count towards the same 200
    // levels.
    QTest::newRow("signs") << Repeated(QStringLiteral("-"), 60000) + QStringLiteral("1") << nested;
    QTest::newRow("not") << Repeated(QStringLiteral("not "), 30000) + QStringLiteral("True") << nested;
    // A flat chain has its own limit of 500 and its own wording, separate from the nesting limit.
    QTest::newRow("chain of plus") << QStringLiteral("1") + Repeated(QStringLiteral("+1"), 40000)
                                   << QStringLiteral("zu viele Operatoren hintereinander (mehr als 500 Ebenen)");
}

void TestReportLimits::deepExpressionIsRefused()
{
    QFETCH(QString, expression);
    QFETCH(QString, reason);
    try {
        TReportExpression::Evaluate(expression, TEmptyContext());
        // Reached when Evaluate returns normally; QFAIL records the failure and leaves the
        // function.
        QFAIL("the expression was accepted");
    } catch (const EBadgoraError &error) {
        // The message is checked at its two ends. Failure output is cut to 80 and 120 characters
        // because the expressions run up to 150000 characters (30000 times "Copy(").
        QVERIFY2(error.Message().startsWith(QStringLiteral("Fehler im Ausdruck \"[")), qPrintable(error.Message().left(80)));
        QVERIFY2(error.Message().endsWith(reason), qPrintable(error.Message().right(120)));
    }
}

void TestReportLimits::nestingWithinTheLimitEvaluates_data()
{
    QTest::addColumn<QString>("expression");
    QTest::addColumn<QVariant>("value");
    // The rows stay under the limits asserted above: 150 of 200 bracket levels, 400 of 500 chained
    // operators, 60 nested calls.
    QTest::newRow("150 brackets") << Repeated(QStringLiteral("("), 150) + QStringLiteral("7") +
                                         Repeated(QStringLiteral(")"), 150)
                                  << QVariant(qint64(7));
    QTest::newRow("400 additions") << QStringLiteral("0") + Repeated(QStringLiteral("+1"), 400) << QVariant(qint64(400));
    QTest::newRow("nested calls") << Repeated(QStringLiteral("Trim("), 60) + QStringLiteral("' x '") +
                                         Repeated(QStringLiteral(")"), 60)
                                  << QVariant(QStringLiteral("x"));
}

void TestReportLimits::nestingWithinTheLimitEvaluates()
{
    QFETCH(QString, expression);
    QFETCH(QVariant, value);
    const QVariant result = TReportExpression::Evaluate(expression, TEmptyContext());
    // Compared as text, so a result of another numeric type would pass here;
    // wholeNumbersBeyondTheRange checks the type.
    QCOMPARE(result.toString(), value.toString());
}

void TestReportLimits::deepTemplateIsRefused()
{
    // Well-formed XML, so the refusal can come from the depth alone.
    const QByteArray xml = "<TfrxReport>" + QByteArray("<a>").repeated(40000) + QByteArray("</a>").repeated(40000) +
                           "</TfrxReport>";
    try {
        TReportTemplate::FromXml(xml, QStringLiteral("tief.fr3"));
        QFAIL("the template was accepted");
    } catch (const EBadgoraError &error) {
        QCOMPARE(error.Message(), QStringLiteral("Die Berichtsvorlage \"tief.fr3\" ist beschädigt (mehr als 100 Ebenen ineinander)."));
    }
}

void TestReportLimits::templateWithinTheLimitLoads()
{
    // The root and 99 levels below it.
    const QByteArray xml = "<TfrxReport>" + QByteArray("<a>").repeated(99) + QByteArray("</a>").repeated(99) +
                           "</TfrxReport>";
    const TReportTemplate report = TReportTemplate::FromXml(xml, QStringLiteral("flach.fr3"));
    const TReportObject *object = &report.Root();
    // Counting starts at 1 for the root; the 99 nested elements add one step each, which gives
    // exactly the permitted 100.
    int levels = 1;
    while (!object->Children().isEmpty()) {
        object = &object->Children().first();
        ++levels;
    }
    QCOMPARE(levels, 100);
    // What is written at the full depth must be readable again and compare equal.
    QVERIFY(TReportTemplate::FromXml(report.ToXml()) == report);
}

void TestReportLimits::wholeNumbersBeyondTheRange_data()
{
    QTest::addColumn<QString>("expression");
    QTest::addColumn<QVariant>("value");
    const QString max = QStringLiteral("9223372036854775807");
    // The smallest qint64 is written as a difference because its digits without the sign,
    // 9223372036854775808, are already one beyond the largest value.
    const QString min = QStringLiteral("(-9223372036854775807 - 1)");
    // Results outside qint64 are expected as double. Doubles of this size are more than 1 apart,
    // so the exact sum 2^63 is representable, while the next row's -2^63 - 1 rounds to -2^63.
    QTest::newRow("sum") << max + QStringLiteral(" + 1") << QVariant(9223372036854775808.0);
    QTest::newRow("difference") << min + QStringLiteral(" - 1") << QVariant(-9223372036854775809.0);
    QTest::newRow("product") << max + QStringLiteral(" * 2") << QVariant(18446744073709551614.0);
    QTest::newRow("negation") << QStringLiteral("-") + min << QVariant(9223372036854775808.0);
    QTest::newRow("div by -1") << min + QStringLiteral(" div -1") << QVariant(9223372036854775808.0);
    // The remainder is 0 and stays whole, although the matching quotient, 2^63, does not fit into
    // qint64.
    QTest::newRow("mod by -1") << min + QStringLiteral(" mod -1") << QVariant(qint64(0));
    QTest::newRow("within the range stays whole") << max + QStringLiteral(" - 1") << QVariant(qint64(9223372036854775806));
}

void TestReportLimits::wholeNumbersBeyondTheRange()
{
    QFETCH(QString, expression);
    QFETCH(QVariant, value);
    const QVariant result = TReportExpression::Evaluate(expression, TEmptyContext());
    // QVariant may compare numbers of different types as equal, so the type is checked on its own
    // first.
    QCOMPARE(result.typeId(), value.typeId());
    QCOMPARE(result, value);
}

void TestReportLimits::integerAttributeBeyondTheRange_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<qint64>("value");
    // The expected value is 2^63 - 1024, the largest double below 2^63. Out-of-range numbers are
    // clamped to it, and the negative side mirrors it.
    QTest::newRow("huge") << QStringLiteral("1e300") << qint64(9223372036854774784);
    QTest::newRow("huge negative") << QStringLiteral("-1e300") << qint64(-9223372036854774784);
    // A comma is read as the decimal mark, and 12.5 rounds to 13. The next row holds no number and
    // yields the fallback 10 passed to Integer.
    QTest::newRow("decimal comma") << QStringLiteral("12,5") << qint64(13);
    QTest::newRow("no number") << QStringLiteral("zwölf") << qint64(10);
}

void TestReportLimits::integerAttributeBeyondTheRange()
{
    QFETCH(QString, text);
    QFETCH(qint64, value);
    TReportObject object(QStringLiteral("TfrxMemoView"));
    object.SetAttribute(QStringLiteral("Font.Size"), text);
    QCOMPARE(object.Integer(QStringLiteral("Font.Size"), 10), value);
}

void TestReportLimits::lineBreaksInAttributesSurviveSaving()
{
    // The control characters are written as character references, since an XML parser turns
    // literal line breaks and tabs in attribute values into spaces.
    const QByteArray xml = "<TfrxReport><TfrxReportPage Name=\"Page1\"><TfrxMemoView Name=\"Memo1\" "
                           "Text=\"Zeile 1&#13;&#10;Zeile 2&#9;Ende\"/></TfrxReportPage></TfrxReport>";
    const TReportTemplate report = TReportTemplate::FromXml(xml);
    const TReportObject &memo = report.Root().Children().first().Children().first();
    QCOMPARE(memo.Attribute(QStringLiteral("Text")), QStringLiteral("Zeile 1\r\nZeile 2\tEnde"));
    const QByteArray saved = report.ToXml();
    // An unedited value is written with the bytes it was read with.
    QVERIFY2(saved.contains("Zeile 1&#13;&#10;Zeile 2&#9;Ende"), saved.constData());
    // A second reading proves that the saved bytes still carry the line break and the tab, not
    // just that they look the same.
    const TReportTemplate again = TReportTemplate::FromXml(saved);
    QCOMPARE(again.Root().Children().first().Children().first().Attribute(QStringLiteral("Text")),
             QStringLiteral("Zeile 1\r\nZeile 2\tEnde"));
    QVERIFY(again == report);
}

QTEST_GUILESS_MAIN(TestReportLimits)
#include "tst_report_limits.moc"
