/*
 * Turns the QVariant values of report expressions into texts, numbers and date-times and back. The
 * type tests come first in the conversions, and their order decides how a value is read. Dates and
 * numbers meet in a day count from ReportDayZero, with the time of day as the fraction.
 * ReportToInteger builds on ReportToNumber, which reads dates through ReportToDateTime, while
 * printing runs through ReportValueToText and ReportFloatToStr. The functions share no state
 * besides the constant day zero.
 */
#include "reports/UReportValues.h"

#include <QLocale>
#include <cmath>

namespace {

constexpr qint64 MSecsPerDay = 86400000;

const QDate &DayZero()
{
    return ReportDayZero();
}

// Rounds towards minus infinity, where C++ division rounds towards zero. ReportAddMSecs needs this
// for steps back past midnight: -1 ms gives day -1, not day 0.
qint64 FloorDiv(qint64 A, qint64 B)
{
    qint64 q = A / B;
    if ((A % B != 0) && ((A < 0) != (B < 0)))
        --q;
    return q;
}

} // namespace

const QDate &ReportDayZero()
{
    static const QDate date(1899, 12, 30);
    return date;
}

QString ReportFloatToStr(double AValue, int APrecision, const TReportFormatSettings &ASettings)
{
    if (std::isnan(AValue))
        return QStringLiteral("NAN");
    if (std::isinf(AValue))
        return AValue > 0 ? QStringLiteral("INF") : QStringLiteral("-INF");
    if (AValue == 0)
        return QStringLiteral("0");
    // The 'e' format takes the digits after the first one, so a precision below 1 would turn
    // negative there.
    APrecision = qBound(1, APrecision, 18);
    // d.ddd…e±x rounded to the precision: the digits and the exponent of the first one.
    const QString scientific = QString::number(std::fabs(AValue), 'e', APrecision - 1);
    // Qt has rounded already, so a carry is in the exponent: 9.99 at precision 2 arrives as
    // "1.0e+01" and comes out as "10".
    const qsizetype e = scientific.indexOf(QLatin1Char('e'));
    QString digits = scientific.left(e).remove(QLatin1Char('.'));
    const int exponent = scientific.mid(e + 1).toInt();
    while (digits.size() > 1 && digits.endsWith(QLatin1Char('0')))
        digits.chop(1);
    QString result = AValue < 0 ? QStringLiteral("-") : QString();
    if (exponent >= APrecision || exponent < -4) {
        result += digits.left(1);
        if (digits.size() > 1)
            result += ASettings.cDecimalSeparator + digits.mid(1);
        return result + QLatin1Char('E') + QString::number(exponent);
    }
    // The value 0.00015 has the digits "15" and exponent -4, which gives "0,", three zeros and
    // "15".
    if (exponent < 0)
        return result + QLatin1Char('0') + ASettings.cDecimalSeparator + QString(-exponent - 1, QLatin1Char('0')) +
               digits;
    // Digits before the separator: 1234.5 has the digits "12345" and exponent 3, so four go in
    // front. For 1200 only "12" is left after stripping, and two zeros fill it up again.
    const qsizetype whole = exponent + 1;
    if (digits.size() <= whole)
        return result + digits + QString(whole - digits.size(), QLatin1Char('0'));
    return result + digits.left(whole) + ASettings.cDecimalSeparator + digits.mid(whole);
}

bool ReportIsText(const QVariant &AValue)
{
    const int id = AValue.metaType().id();
    return id == QMetaType::QString || id == QMetaType::QChar || id == QMetaType::QByteArray;
}

bool ReportIsDate(const QVariant &AValue)
{
    const int id = AValue.metaType().id();
    return id == QMetaType::QDate || id == QMetaType::QDateTime;
}

bool ReportIsInteger(const QVariant &AValue)
{
    switch (AValue.metaType().id()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::Bool: return true;
    default: return false;
    }
}

bool ReportIsNumber(const QVariant &AValue)
{
    const int id = AValue.metaType().id();
    return ReportIsInteger(AValue) || id == QMetaType::Double || id == QMetaType::Float;
}

double ReportDaysFromDateTime(const QDateTime &AValue)
{
    const double days = static_cast<double>(DayZero().daysTo(AValue.date()));
    const double fraction = static_cast<double>(AValue.time().msecsSinceStartOfDay()) / MSecsPerDay;
    // The fraction is taken away from a negative day count: 29.12.1899 06:00 is -1.25, not -0.75.
    // ReportDateTimeFromDays undoes this with the absolute value of the fraction.
    return days >= 0 ? days + fraction : days - fraction;
}

QDateTime ReportDateTimeFromDays(double ADays)
{
    const double whole = std::trunc(ADays);
    qint64 msecs = std::llround(std::fabs(ADays - whole) * MSecsPerDay);
    // A fraction just below 1 can round up to a full day, which QTime cannot hold; it stays at
    // 23:59:59.999 of the same day.
    if (msecs >= MSecsPerDay)
        msecs = MSecsPerDay - 1;
    return QDateTime(DayZero().addDays(static_cast<qint64>(whole)), QTime::fromMSecsSinceStartOfDay(int(msecs)));
}

QDateTime ReportAddMSecs(const QDateTime &AValue, qint64 AMSecs)
{
    const qint64 total = AValue.time().msecsSinceStartOfDay() + AMSecs;
    const qint64 days = FloorDiv(total, MSecsPerDay);
    // Adding -1 ms to midnight gives total -1 and days -1, so the time becomes 86399999 ms, which
    // is 23:59:59.999 of the day before.
    return QDateTime(AValue.date().addDays(days), QTime::fromMSecsSinceStartOfDay(int(total - days * MSecsPerDay)));
}

bool ReportToDateTime(const QVariant &AValue, QDateTime &AResult)
{
    if (AValue.isNull() || !AValue.isValid())
        return false;
    switch (AValue.metaType().id()) {
    case QMetaType::QDateTime:
        // Rebuilding from date and time drops a time zone or offset and keeps the wall-clock
        // reading.
        AResult = QDateTime(AValue.toDateTime().date(), AValue.toDateTime().time());
        return AResult.isValid();
    case QMetaType::QDate: AResult = QDateTime(AValue.toDate(), QTime(0, 0)); return AResult.isValid();
    default: break;
    }
    // Booleans count as numbers here, so True becomes 31.12.1899.
    if (ReportIsNumber(AValue)) {
        AResult = ReportDateTimeFromDays(AValue.toDouble());
        return AResult.isValid();
    }
    if (!ReportIsText(AValue))
        return false;
    const QString text = AValue.toString().trimmed();
    for (const QString &format :
         {QStringLiteral("dd.MM.yyyy HH:mm:ss"), QStringLiteral("dd.MM.yyyy HH:mm"), QStringLiteral("d.M.yyyy")}) {
        const QDateTime parsed = QDateTime::fromString(text, format);
        if (parsed.isValid()) {
            AResult = parsed;
            return true;
        }
    }
    const QDateTime iso = QDateTime::fromString(text, Qt::ISODateWithMs);
    if (iso.isValid()) {
        AResult = QDateTime(iso.date(), iso.time());
        return true;
    }
    const QDate isoDate = QDate::fromString(text, Qt::ISODate);
    if (isoDate.isValid()) {
        AResult = QDateTime(isoDate, QTime(0, 0));
        return true;
    }
    return false;
}

bool ReportToNumber(const QVariant &AValue, double &AResult)
{
    if (ReportIsNumber(AValue)) {
        AResult = AValue.toDouble();
        return true;
    }
    if (ReportIsDate(AValue)) {
        QDateTime value;
        if (!ReportToDateTime(AValue, value))
            return false;
        AResult = ReportDaysFromDateTime(value);
        return true;
    }
    if (!ReportIsText(AValue))
        return false;
    QString text = AValue.toString().trimmed();
    // Thousand separators are not understood: "1.234,5" becomes "1.234.5" and fails, while "1,234"
    // reads as 1.234.
    text.replace(QLatin1Char(','), QLatin1Char('.'));
    bool ok = false;
    AResult = QLocale::c().toDouble(text, &ok);
    return ok;
}

bool ReportToInteger(const QVariant &AValue, qint64 &AResult)
{
    if (ReportIsInteger(AValue)) {
        AResult = AValue.toLongLong();
        return true;
    }
    double number = 0;
    // Up to 9.0e15 a double still holds whole numbers exactly. NaN fails the comparison with its
    // own truncation, and infinity fails the limit.
    if (!ReportToNumber(AValue, number) || number != std::trunc(number) || std::fabs(number) > 9.0e15)
        return false;
    AResult = static_cast<qint64>(number);
    return true;
}

QString ReportValueToText(const QVariant &AValue)
{
    if (AValue.isNull() || !AValue.isValid())
        return QString();
    const int id = AValue.metaType().id();
    // Must come before the integer test, which accepts booleans too and would print 1 or 0.
    if (id == QMetaType::Bool)
        return AValue.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    if (id == QMetaType::QDate)
        return AValue.toDate().toString(QStringLiteral("dd.MM.yyyy"));
    if (id == QMetaType::QDateTime) {
        const QDateTime value = AValue.toDateTime();
        // Midnight on day zero is not taken for a time alone and prints as 30.12.1899.
        if (value.date() == DayZero() && value.time() != QTime(0, 0))
            return value.toString(QStringLiteral("HH:mm:ss"));
        return value.time() == QTime(0, 0) ? value.toString(QStringLiteral("dd.MM.yyyy"))
                                           : value.toString(QStringLiteral("dd.MM.yyyy HH:mm:ss"));
    }
    if (ReportIsInteger(AValue))
        return QString::number(AValue.toLongLong());
    if (ReportIsNumber(AValue))
        return ReportFloatToStr(AValue.toDouble());
    return AValue.toString();
}

QString ReportValueForMessage(const QVariant &AValue)
{
    if (AValue.isNull() || !AValue.isValid())
        return QStringLiteral("Null");
    if (ReportIsText(AValue))
        return QLatin1Char('\'') + AValue.toString() + QLatin1Char('\'');
    return ReportValueToText(AValue);
}
