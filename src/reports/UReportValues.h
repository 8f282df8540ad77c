#pragma once

#include <QDateTime>
#include <QString>
#include <QVariant>

// Conversions between the values an expression handles: texts, whole and decimal numbers, booleans and
// date-times. Numbers stand for day counts since 30 December 1899 wherever a date is expected.

bool ReportIsText(const QVariant &AValue);
// The day that day count 0 stands for: 30 December 1899; a date-time on it is a time of day alone.
const QDate &ReportDayZero();
bool ReportIsDate(const QVariant &AValue);
bool ReportIsInteger(const QVariant &AValue);
// Whole and decimal numbers and booleans; texts and dates are not numbers here.
bool ReportIsNumber(const QVariant &AValue);

// Day count (fraction = time of day) of a date-time; before 1899 the fraction counts forward as in Delphi.
double ReportDaysFromDateTime(const QDateTime &AValue);
QDateTime ReportDateTimeFromDays(double ADays);
// Moves a date-time by wall-clock milliseconds, so that adding whole days keeps the time of day across DST.
QDateTime ReportAddMSecs(const QDateTime &AValue, qint64 AMSecs);

// False when the value is null or cannot be read as a date (texts: dd.MM.yyyy [hh:mm[:ss]] or ISO).
bool ReportToDateTime(const QVariant &AValue, QDateTime &AResult);
// False when the value cannot be read as a number (texts take "." or "," as decimal separator).
bool ReportToNumber(const QVariant &AValue, double &AResult);
bool ReportToInteger(const QVariant &AValue, qint64 &AResult);

// The number conventions of the formatting routines (Delphi's format settings). The desk runs on German
// computers, so texts come out as a German Windows prints them, whatever computer made the template.
struct TReportFormatSettings {
    QChar cDecimalSeparator = QLatin1Char(',');
    QChar cThousandSeparator = QLatin1Char('.');
};

// Delphi's FloatToStr: at most APrecision significant digits, no trailing zeros, scientific ("1E20",
// "1,5E-7") from 10^APrecision up and below 0,0001.
QString ReportFloatToStr(double AValue, int APrecision = 15, const TReportFormatSettings &ASettings = {});

// The printed form: dates dd.MM.yyyy (with hh:mm:ss when there is a time; a time alone when the date part
// is 30.12.1899, as the engine's variants print Time), numbers as FloatToStr, booleans True/False, null as
// empty text.
QString ReportValueToText(const QVariant &AValue);
// A short description of a value for error messages (texts in quotes).
QString ReportValueForMessage(const QVariant &AValue);
