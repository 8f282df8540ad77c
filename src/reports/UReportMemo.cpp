#include "reports/UReportMemo.h"

#include "reports/TReportExpression.h"
#include "reports/UReportValues.h"

namespace {

// Index of the bracket that closes the one at AOpen, or -1.
qsizetype ClosingBracket(const QString &AText, qsizetype AOpen)
{
    int depth = 0;
    QChar quote;
    for (qsizetype i = AOpen; i < AText.size(); ++i) {
        const QChar c = AText.at(i);
        if (!quote.isNull()) {
            // A doubled quote inside a text reads as leaving and re-entering it, which gives the same result.
            if (c == quote)
                quote = QChar();
        } else if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            quote = c;
        } else if (c == QLatin1Char('[')) {
            ++depth;
        } else if (c == QLatin1Char(']') && --depth == 0) {
            return i;
        }
    }
    return -1;
}

} // namespace

QString ExpandReportMemo(const QString &AText, const IReportContext &AContext)
{
    QString result;
    qsizetype pos = 0;
    for (;;) {
        const qsizetype open = AText.indexOf(QLatin1Char('['), pos);
        const qsizetype close = open < 0 ? -1 : ClosingBracket(AText, open);
        if (close < 0) {
            result += QStringView(AText).mid(pos);
            return result;
        }
        result += QStringView(AText).mid(pos, open - pos);
        const QString expression = AText.mid(open + 1, close - open - 1);
        result += ReportValueToText(TReportExpression::Evaluate(expression, AContext));
        pos = close + 1;
    }
}
