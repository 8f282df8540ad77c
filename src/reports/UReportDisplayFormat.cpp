/*
 * Chooses the format of one memo expression and turns a value into text with it.
 * ReportMemoDisplayFormat picks the attributes to read, either an item of Formats or the memo's
 * own with a prefix, and ReadFormat fills the gaps with defaults. ReportFormatDisplayValue then
 * maps the kind to a one-letter code for ReportFormatValue and falls back to ReportValueToText
 * when there is nothing to apply or the format fails.
 */
#include "reports/UReportDisplayFormat.h"

#include "foundation/EBadgoraError.h"
#include "reports/TReportObject.h"
#include "reports/UReportFunctions.h"
#include "reports/UReportValues.h"

#include <cmath>

namespace {

QString Attr(const TReportObject &AObject, const QString &APrefix, const char *AName)
{
    return AObject.Attribute(APrefix + QLatin1String(AName));
}

// An empty APrefix reads a Formats item, whose attributes carry bare names; the memo's own start
// with "DisplayFormat.".
TReportDisplayFormat ReadFormat(const TReportObject &AObject, const QString &APrefix)
{
    TReportDisplayFormat format;
    format.Kind = Attr(AObject, APrefix, "Kind").trimmed();
    if (format.Kind.isEmpty())
        format.Kind = QStringLiteral("fkText");
    format.FormatStr = Attr(AObject, APrefix, "FormatStr");
    const QString decimal = Attr(AObject, APrefix, "DecimalSeparator");
    const QString thousand = Attr(AObject, APrefix, "ThousandSeparator");
    format.DecimalSeparator = decimal.isEmpty() ? QLatin1Char(',') : decimal.at(0);
    // The default depends on the decimal separator so that the two differ: "." for decimals gives
    // "," for thousands.
    if (!thousand.isEmpty())
        format.ThousandSeparator = thousand.at(0);
    else
        format.ThousandSeparator = format.DecimalSeparator == QLatin1Char('.') ? QLatin1Char(',') : QLatin1Char('.');
    return format;
}

bool HasFormatAttributes(const TReportObject &AObject, const QString &APrefix)
{
    for (const TReportObject::TAttribute &attribute : AObject.Attributes())
        if (attribute.first.startsWith(APrefix))
            return true;
    return false;
}

} // namespace

TReportDisplayFormat ReportMemoDisplayFormat(const TReportObject &AMemo, int AIndex)
{
    // <Formats> holds one <item> per expression; an item without attributes is plain text.
    if (const TReportObject *formats = AMemo.Child(QStringLiteral("Formats"))) {
        const QList<TReportObject> &items = formats->Children();
        if (AIndex >= 0 && AIndex < items.size() && !items.at(AIndex).Attributes().isEmpty())
            return ReadFormat(items.at(AIndex), QString());
        // Reached when AIndex has no item or its item is bare. The memo's own attributes then
        // still apply; without them an empty object yields the fkText defaults.
        if (!HasFormatAttributes(AMemo, QStringLiteral("DisplayFormat.")))
            return ReadFormat(TReportObject(), QString());
    }
    return ReadFormat(AMemo, QStringLiteral("DisplayFormat."));
}

QString ReportFormatDisplayValue(const TReportDisplayFormat &AFormat, const QVariant &AValue)
{
    if (AValue.isNull() || !AValue.isValid())
        return QString();
    const QString kind = AFormat.Kind.trimmed().toLower();
    QChar code;
    if (kind == QStringLiteral("fknumeric"))
        code = QLatin1Char('N');
    else if (kind == QStringLiteral("fkdatetime"))
        code = QLatin1Char('D');
    else if (kind == QStringLiteral("fkboolean"))
        code = QLatin1Char('B');
    // The code stays null for fkText and for unknown kinds, so these ignore FormatStr.
    if (code.isNull() || AFormat.FormatStr.isEmpty())
        return ReportValueToText(AValue);
    // Under fkNumeric, "%d" turns 2.6 into 3, as llround rounds to nearest; text values are left
    // unconverted.
    QVariant value = AValue;
    double number = 0;
    // As the report engine does: a format with d or u gets the value as a whole number.
    if (code == QLatin1Char('N') && AFormat.FormatStr.contains(QLatin1Char('%')) &&
        (AFormat.FormatStr.contains(QLatin1Char('d')) || AFormat.FormatStr.contains(QLatin1Char('u'))) &&
        !ReportIsText(AValue) && ReportToNumber(AValue, number))
        value = QVariant::fromValue<qint64>(std::llround(number));
    TReportFormatSettings settings;
    settings.cDecimalSeparator = AFormat.DecimalSeparator;
    settings.cThousandSeparator = AFormat.ThousandSeparator;
    try {
        return ReportFormatValue(code, AFormat.FormatStr, value, settings);
    } catch (const EBadgoraError &) {
        // A value the format does not fit prints as it is, as in the template designer's preview.
        return ReportValueToText(AValue);
    }
}
