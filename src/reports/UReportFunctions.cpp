/*
 * Evaluates the functions that report expressions call and formats values as text. A table maps
 * each upper-case name to its argument limits and a callable. FindReportFunction hands out the
 * limits and CallReportFunction runs the callable without checking the count, so a caller must
 * compare the two first. The table's formatting entries lead to the same public formatters that
 * ReportFormatValue picks from by kind. Unusable arguments end in an EBadgoraError with a German
 * message. The replaceable clock is the one piece of changeable shared state.
 */
#include "reports/UReportFunctions.h"

#include "foundation/EBadgoraError.h"
#include "foundation/UHelpers.h"
#include "reports/UReportValues.h"

#include <QLocale>
#include <QRegularExpression>
#include <cmath>
#include <functional>
#include <limits>

namespace {

// Null means the system time. The pointer is read anew at each use and has no lock, so it has to
// be set while no other thread evaluates reports.
TReportClock GClock = nullptr;

// DATE, NOW, TIME and the year rules of TextToDate take the time from here, so one fixed clock
// makes all of them repeatable.
QDateTime ClockNow()
{
    return GClock ? GClock() : QDateTime::currentDateTime();
}

// One table entry. iMin and iMax are inclusive and count all arguments, a format text included.
// Call reads its arguments with at(), so it must be given at least iMin of them.
struct TFunction {
    int iMin;
    int iMax;
    std::function<QVariant(const QVariantList &)> Call;
};

// AName is the spelling shown in the error message, not the table key. A null date has to be
// sorted out before this call where an empty result is wanted; OptionalDate does that.
QDateTime ArgDate(const QString &AName, const QVariantList &AArgs, int AIndex)
{
    QDateTime value;
    if (!ReportToDateTime(AArgs.at(AIndex), value))
        throw EBadgoraError(
            QStringLiteral("%1: %2 ist kein gültiges Datum").arg(AName, ReportValueForMessage(AArgs.at(AIndex))));
    return value;
}

qint64 ArgInteger(const QString &AName, const QVariantList &AArgs, int AIndex)
{
    qint64 value = 0;
    if (!ReportToInteger(AArgs.at(AIndex), value))
        throw EBadgoraError(
            QStringLiteral("%1: %2 ist keine ganze Zahl").arg(AName, ReportValueForMessage(AArgs.at(AIndex))));
    return value;
}

// Text functions take a value of any type, because it is turned into text here first; there is no
// type error to report and so no function name to pass.
QString ArgText(const QVariantList &AArgs, int AIndex)
{
    return ReportValueToText(AArgs.at(AIndex));
}

// The last millisecond of the day, the finest step QTime knows, so a comparison with <= still
// includes a value at 23:59:59.999.
QVariant EndOfDay(const QDate &ADate)
{
    return QDateTime(ADate, QTime(23, 59, 59, 999));
}

// Together with EndOfDay this is handed to DateFunction as a plain function pointer, so both must
// keep the signature that takes a QDate and returns a QVariant.
QVariant StartOfDay(const QDate &ADate)
{
    return QDateTime(ADate, QTime(0, 0));
}

// One-argument date function: reads the date, maps its day.
TFunction DateFunction(const QString &AName, QVariant (*AMap)(const QDate &))
{
    // The name is captured by value because the entry outlives this call. AMap is a function
    // pointer, so only lambdas without captures can be passed for it. The time of day of the
    // argument is dropped before the mapping.
    return {1, 1, [AName, AMap](const QVariantList &AArgs) { return AMap(ArgDate(AName, AArgs, 0).date()); }};
}

// Date plus a whole count of some unit, on the wall clock.
TFunction IncFunction(const QString &AName, qint64 AUnitMSecs)
{
    return {2, 2, [AName, AUnitMSecs](const QVariantList &AArgs) {
                // Negative counts go back in time: IncDay with -2 adds -2 * 86400000 = -172800000
                // milliseconds.
                return QVariant(ReportAddMSecs(ArgDate(AName, AArgs, 0), ArgInteger(AName, AArgs, 1) * AUnitMSecs));
            }};
}

// Delphi's number texts: blanks around, a decimal comma or point, an exponent; no thousands separators.
bool TextToFloat(const QString &AText, double &AResult)
{
    // AResult is meaningful only after a true result; some failures leave it alone and others
    // overwrite it.
    QString text = AText.trimmed();
    // Text with both a comma and a point is refused, as one of them would have to be a thousands
    // separator: '1234,5' gives 1234.5, '1.234,5' fails. A lone point is a decimal point, so
    // '1.234' is a little more than one.
    if (text.isEmpty() || (text.contains(QLatin1Char(',')) && text.contains(QLatin1Char('.'))))
        return false;
    text.replace(QLatin1Char(','), QLatin1Char('.'));
    bool ok = false;
    AResult = QLocale::c().toDouble(text, &ok);
    // The parser also accepts words such as "inf" and "nan"; the finite check turns them away, so
    // callers receive ordinary numbers only.
    return ok && std::isfinite(AResult);
}

double ArgNumber(const QString &AName, const QVariantList &AArgs, int AIndex)
{
    double value = 0;
    const QVariant &arg = AArgs.at(AIndex);
    // Text follows the rules of TextToFloat, so '2,5' works as a numeric argument; other types are
    // converted by ReportToNumber.
    if (ReportIsText(arg) ? !TextToFloat(arg.toString(), value) : !ReportToNumber(arg, value))
        throw EBadgoraError(QStringLiteral("%1: %2 ist keine Zahl").arg(AName, ReportValueForMessage(arg)));
    return value;
}

// A whole number of a double within the 64-bit range, else the failure names the function.
qint64 WholeNumber(const QString &AName, double AValue)
{
    // The limit lies just under 2^63 (about 9.223e18). Casting a double outside the 64-bit range
    // is undefined in C++, so the check must come before the cast.
    if (!std::isfinite(AValue) || std::fabs(AValue) >= 9.2e18)
        throw EBadgoraError(
            QStringLiteral("%1: %2 liegt außerhalb des Zahlenbereichs").arg(AName, ReportFloatToStr(AValue)));
    // The cast cuts off a fraction, so rounding has to happen before: Round and Trunc pass values
    // that are already whole.
    return static_cast<qint64>(AValue);
}

// Delphi's StrToInt: blanks before, a sign, decimal digits or $ and hex digits, 32 bits.
bool TextToInt(const QString &AText, qint64 &AResult)
{
    QString text = AText;
    // Everything up to the blank in character order goes, so tabs and line breaks in front are
    // skipped as well.
    while (!text.isEmpty() && text.at(0) <= QLatin1Char(' '))
        text.remove(0, 1);
    bool negative = false;
    // The sign is taken off by hand so that it may stand before the dollar sign: '-$10' gives -16.
    // A second sign is not a digit, so '--5' fails in the branches below.
    if (text.startsWith(QLatin1Char('-')) || text.startsWith(QLatin1Char('+'))) {
        negative = text.at(0) == QLatin1Char('-');
        text.remove(0, 1);
    }
    bool ok = false;
    qint64 value = 0;
    if (text.startsWith(QLatin1Char('$')))
        value = text.mid(1).toLongLong(&ok, 16);
    else if (!text.isEmpty() && text.at(0).isDigit())
        value = text.toLongLong(&ok, 10);
    // ok starts as false, so empty text and text that begins with neither $ nor a digit end here
    // without any conversion, and so does a $ with nothing after it.
    if (!ok)
        return false;
    AResult = negative ? -value : value;
    // The range is tested after the sign is applied, because the negative side reaches one
    // further: '-2147483648' is accepted, '2147483648' is not. AResult is already written when
    // this returns false.
    return AResult >= std::numeric_limits<qint32>::min() && AResult <= std::numeric_limits<qint32>::max();
}

// Delphi's StrToDate on a German computer: d.m.y (two-digit years within 50 years before now and after)
// or d.m for this year; no time.
bool TextToDate(const QString &AText, QDateTime &AResult)
{
    // The year is an optional third group, and its length matters below: one or two digits are
    // completed with a century, three or four are taken as they stand.
    static const QRegularExpression pattern(QStringLiteral("^\\s*(\\d{1,2})\\.(\\d{1,2})(?:\\.(\\d{1,4}))?\\s*$"));
    const QRegularExpressionMatch match = pattern.match(AText);
    if (!match.hasMatch())
        return false;
    const int currentYear = ClockNow().date().year();
    int year = currentYear;
    if (match.hasCaptured(3)) {
        year = match.captured(3).toInt();
        if (match.capturedLength(3) <= 2) {
            // Places a short year in the hundred years that start 50 years ago. With 2020 as the
            // current year the base is 1970 and its century 1900: '70' becomes 1970 and stays,
            // '69' becomes 1969, lies before the base and moves to 2069.
            const int centuryBase = currentYear - 50;
            year += centuryBase / 100 * 100;
            if (year < centuryBase)
                year += 100;
        }
    }
    // QDate decides whether the day exists, so 31.2. fails, and 29.2. without a year is accepted
    // only when the current year is a leap year.
    const QDate date(year, match.captured(2).toInt(), match.captured(1).toInt());
    if (!date.isValid())
        return false;
    AResult = QDateTime(date, QTime(0, 0));
    return true;
}

// Sections of a FormatFloat format, split at ';' outside quotes.
QStringList FormatSections(const QString &AFormat)
{
    // Starts with one empty section, so the result has at least one entry and ReportFormatFloat
    // may read the first without a check.
    QStringList sections{QString()};
    QChar quote;
    for (const QChar c : AFormat) {
        // A null quote means outside quotes. Only the character that opened a quote closes it, so
        // a double quote within single quotes is plain text.
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
        } else if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            quote = c;
        } else if (c == QLatin1Char(';')) {
            sections.append(QString());
            continue;
        }
        // The quotes are kept in the section, since FormatFloatSection needs them to tell literal
        // text from placeholders; only the separating semicolon is dropped.
        sections.last() += c;
    }
    return sections;
}

// The decimal digits of a non-negative value rounded half away from zero to ADecimals places, after
// reducing it to 15 significant digits: the whole part without leading zeros, the fraction ADecimals long.
void DecimalDigits(double AAbs, int ADecimals, QString &AWhole, QString &AFraction)
{
    // Fifteen significant digits hide the binary error of a double, so a half that looks exact in
    // decimal rounds up. 1234.565 to two places gives the digits 123456500000000, the first
    // dropped digit is 5, and the result is 1234 and 57.
    const QString scientific = QString::number(AAbs, 'e', 14);
    const qsizetype e = scientific.indexOf(QLatin1Char('e'));
    QString digits = scientific.left(e).remove(QLatin1Char('.'));
    // The number of digits before the decimal point; zero or negative for values below one.
    // 1234.565 has exponent 3, so the point follows the fourth digit.
    const int point = scientific.mid(e + 1).toInt() + 1;
    // Fills the gap between the digits and the point with zeros. 0.05 has exponent -2, so point is
    // -1 and one zero goes in front, giving the fraction 05. 1e20 has point 21 and gets six zeros
    // after its fifteen digits.
    if (point <= 0)
        digits.prepend(QString(-point, QLatin1Char('0')));
    else if (point > digits.size())
        digits.append(QString(point - digits.size(), QLatin1Char('0')));
    const qsizetype wholeLength = qMax(point, 0);
    QString all = digits.left(wholeLength);
    QString fraction = digits.mid(wholeLength);
    // Only the first dropped digit decides, which is half away from zero as the value carries no
    // sign. It must be read before the fraction is shortened in the next step.
    const bool roundUp = fraction.size() > ADecimals && fraction.at(ADecimals) >= QLatin1Char('5');
    fraction = fraction.left(ADecimals).leftJustified(ADecimals, QLatin1Char('0'));
    all += fraction;
    if (roundUp) {
        // Carries the one to the left through all nines. 9.996 to two places is 999 with a carry,
        // turns into 000 and gets a leading 1, so it ends as 10 and 00. The digit string can be
        // empty, as for 0.7 without decimals, and then becomes just 1.
        qsizetype i = all.size() - 1;
        for (; i >= 0 && all.at(i) == QLatin1Char('9'); --i)
            all[i] = QLatin1Char('0');
        if (i < 0)
            all.prepend(QLatin1Char('1'));
        else
            all[i] = QChar(all.at(i).unicode() + 1);
    }
    // Splitting from the right keeps the fraction at its length when the carry has added a digit
    // in front.
    AWhole = all.left(all.size() - ADecimals);
    AFraction = all.right(ADecimals);
    // A value below one ends with an empty whole part. The callers add the zero themselves:
    // FixedText one zero, FormatFloatSection as many as the format demands.
    while (AWhole.startsWith(QLatin1Char('0')))
        AWhole.remove(0, 1);
}

// One section of a FormatFloat format applied to a non-negative value; AZero tells whether the printed
// digits are all zero.
QString FormatFloatSection(const QString &ASection, double AAbs, const TReportFormatSettings &ASettings, bool &AZero)
{
    // The section is read twice: this pass counts the placeholders, the later one writes. For
    // "#,##0.0#" the counts are 4 whole places with the first 0 at index 3, 2 decimals of which 1
    // is required, and grouping on; 1234.5 then prints as 1.234,5 with German separators.
    int wholeCount = 0;
    int firstWholeZero = -1;
    int fractionCount = 0;
    int fractionZeros = 0;
    bool point = false;
    bool thousands = false;
    bool scientific = false;
    for (qsizetype i = 0; i < ASection.size(); ++i) {
        const QChar c = ASection.at(i);
        if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            const qsizetype end = ASection.indexOf(c, i + 1);
            // Quoted text is skipped so that a 0 or # in it does not count as a placeholder; a
            // quote that is never closed runs to the end of the section. The writing pass must
            // follow the same rule or the counts no longer fit.
            i = end < 0 ? ASection.size() : end;
        } else if (c == QLatin1Char('0') || c == QLatin1Char('#')) {
            if (!point) {
                if (c == QLatin1Char('0') && firstWholeZero < 0)
                    firstWholeZero = wholeCount;
                ++wholeCount;
            } else {
                ++fractionCount;
                // Ends as the position of the last 0 after the point, which is the least number of
                // decimals printed: "0.0#0" requires all three.
                if (c == QLatin1Char('0'))
                    fractionZeros = fractionCount;
            }
        } else if (c == QLatin1Char('.')) {
            point = true;
        } else if (c == QLatin1Char(',')) {
            // A comma switches grouping on wherever it stands among the placeholders; its place
            // does not say where separators go.
            thousands = true;
        } else if ((c == QLatin1Char('E') || c == QLatin1Char('e')) && i + 1 < ASection.size() &&
                   (ASection.at(i + 1) == QLatin1Char('+') || ASection.at(i + 1) == QLatin1Char('-'))) {
            // The zeros after the E set the width of the exponent and must not be counted as
            // placeholders, so counting stops here.
            scientific = true;
            break;
        }
    }
    QString whole;
    QString fraction;
    int exponent = 0;
    if (scientific) {
        // Beyond 18 significant digits the places print zeros, as Delphi's digits end there.
        const int mantissaWhole = qMax(wholeCount, 1);
        // The e format takes the digits after the first one, hence the minus one. 12345 in
        // "00.0E+0" needs three digits and gives 1.23e+04; the whole part becomes 12, the fraction
        // 3.
        const QString text = QString::number(AAbs, 'e', qMin(mantissaWhole + fractionCount, 18) - 1);
        const qsizetype e = text.indexOf(QLatin1Char('e'));
        const QString digits =
            text.left(e).remove(QLatin1Char('.')).leftJustified(mantissaWhole + fractionCount, QLatin1Char('0'));
        whole = digits.left(mantissaWhole);
        fraction = digits.mid(mantissaWhole);
        // Each whole place beyond the first lowers the exponent by one, so the 12345 above prints
        // as 12,3E+3. Zero keeps exponent 0, where the subtraction would give -1.
        exponent = AAbs == 0 ? 0 : text.mid(e + 1).toInt() - (mantissaWhole - 1);
    } else {
        DecimalDigits(AAbs, fractionCount, whole, fraction);
    }
    // Zeros at the end disappear only in places marked with #, back to the last place marked with
    // 0.
    while (fraction.size() > fractionZeros && fraction.endsWith(QLatin1Char('0')))
        fraction.chop(1);
    // Judged on the rounded digits, so 0.004 in "0.00" counts as zero. An empty part counts as
    // zero too, since both sides of the comparison are then 0.
    AZero = whole.count(QLatin1Char('0')) == whole.size() && fraction.count(QLatin1Char('0')) == fraction.size();
    // A 0 makes all the places from it to the point mandatory, even those marked with #: "0##"
    // prints 5 as 005.
    const int minWhole = firstWholeZero < 0 ? 0 : wholeCount - firstWholeZero;
    if (whole.size() < minWhole)
        whole.prepend(QString(minWhole - whole.size(), QLatin1Char('0')));

    QString result;
    // Writes the whole digits from AFrom up to but not including ATo. A separator follows a digit
    // when a multiple of three digits remains to its right, counted over the entire number, so
    // grouping stays right when the digits are written in several calls.
    auto putWhole = [&](qsizetype AFrom, qsizetype ATo) {
        for (qsizetype p = AFrom; p < ATo; ++p) {
            result += whole.at(p);
            const qsizetype rest = whole.size() - 1 - p;
            if (thousands && rest > 0 && rest % 3 == 0)
                result += ASettings.cThousandSeparator;
        }
    };
    int wholeSeen = 0;
    int fractionSeen = 0;
    bool pointDone = false;
    for (qsizetype i = 0; i < ASection.size(); ++i) {
        const QChar c = ASection.at(i);
        if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            const qsizetype end = ASection.indexOf(c, i + 1);
            const qsizetype stop = end < 0 ? ASection.size() : end;
            result += ASection.mid(i + 1, stop - i - 1);
            i = stop;
        } else if (c == QLatin1Char('0') || c == QLatin1Char('#')) {
            if (!pointDone) {
                // The first placeholder takes every digit beyond the placeholders, the others one each.
                const qsizetype fromRight = wholeCount - 1 - wholeSeen++;
                // fromRight is the number of places still to come. With "00-00" and 12345 the
                // first place has three after it and takes 12, the next takes 3, then the dash is
                // copied and 45 follows: 123-45. With too few digits a place prints nothing, so 12
                // in "#-##" gives -12.
                if (wholeSeen == 1)
                    putWhole(0, qMax<qsizetype>(whole.size() - fromRight, 0));
                else if (whole.size() > fromRight)
                    putWhole(whole.size() - 1 - fromRight, whole.size() - fromRight);
            } else if (fractionSeen < fraction.size()) {
                result += fraction.at(fractionSeen++);
            }
        } else if (c == QLatin1Char('.')) {
            if (!pointDone) {
                // A format such as ".00" has no place for the whole digits, so they are written
                // before the point: 12.5 gives 12,50 and 0.5 gives ,50.
                if (wholeCount == 0)
                    putWhole(0, whole.size());
                // The separator depends on the digits that are left, so "0.##" prints 3 without a
                // trailing comma.
                if (!fraction.isEmpty())
                    result += ASettings.cDecimalSeparator;
                // From here on placeholders take decimals. Further points in the section are
                // dropped without output.
                pointDone = true;
            }
        } else if (c == QLatin1Char(',')) {
            continue;
        } else if ((c == QLatin1Char('E') || c == QLatin1Char('e')) && scientific && i + 1 < ASection.size() &&
                   (ASection.at(i + 1) == QLatin1Char('+') || ASection.at(i + 1) == QLatin1Char('-'))) {
            // Counts the zeros after the sign, which give the least width of the exponent:
            // exponent 4 prints as E+04 for "E+00". Padding stops at four digits, although all the
            // zeros are consumed.
            int digits = 0;
            qsizetype j = i + 2;
            for (; j < ASection.size() && ASection.at(j) == QLatin1Char('0'); ++j)
                ++digits;
            result += c;
            // A minus is printed for both E+ and E-, a plus only for E+.
            if (exponent < 0)
                result += QLatin1Char('-');
            else if (ASection.at(i + 1) == QLatin1Char('+'))
                result += QLatin1Char('+');
            result += PadLeftZeros(QString::number(std::abs(exponent)), qMin(digits, 4));
            // The loop adds one itself, so this continues with the first character after the
            // exponent zeros.
            i = j - 1;
            scientific = false; // a second E is text
        } else {
            result += c;
        }
    }
    return result;
}

// The fixed form of Format's f, n and m: AAbs with APrecision decimals.
QString FixedText(double AAbs, int APrecision, bool AThousands, const TReportFormatSettings &ASettings)
{
    // Expects a value without sign; ReportFormat puts the minus in front of the result, ahead of
    // the grouped digits.
    QString whole;
    QString fraction;
    DecimalDigits(AAbs, APrecision, whole, fraction);
    // DecimalDigits strips leading zeros, so 0.5 arrives here with an empty whole part.
    if (whole.isEmpty())
        whole = QStringLiteral("0");
    // Works from right to left so that the positions still to come do not shift: 1234567 gets its
    // separators at 4 and then at 1, giving 1.234.567.
    if (AThousands)
        for (qsizetype p = whole.size() - 3; p > 0; p -= 3)
            whole.insert(p, ASettings.cThousandSeparator);
    return fraction.isEmpty() ? whole : whole + ASettings.cDecimalSeparator + fraction;
}

// Windows' German names, which differ from the Unicode data Qt carries ("Mrz", not "März"; no points).
const QStringList &GermanShortMonths()
{
    static const QStringList names{QStringLiteral("Jan"), QStringLiteral("Feb"), QStringLiteral("Mrz"),
                                   QStringLiteral("Apr"), QStringLiteral("Mai"), QStringLiteral("Jun"),
                                   QStringLiteral("Jul"), QStringLiteral("Aug"), QStringLiteral("Sep"),
                                   QStringLiteral("Okt"), QStringLiteral("Nov"), QStringLiteral("Dez")};
    return names;
}

// Like the short names these start at index 0 for January, so they are read with the month minus
// one.
const QStringList &GermanLongMonths()
{
    static const QStringList names{QStringLiteral("Januar"),  QStringLiteral("Februar"),  QStringLiteral("März"),
                                   QStringLiteral("April"),   QStringLiteral("Mai"),      QStringLiteral("Juni"),
                                   QStringLiteral("Juli"),    QStringLiteral("August"),   QStringLiteral("September"),
                                   QStringLiteral("Oktober"), QStringLiteral("November"), QStringLiteral("Dezember")};
    return names;
}

// Monday comes first because QDate numbers the days from 1 for Monday to 7 for Sunday; the lists
// are read with that number minus one.
const QStringList &GermanShortDays()
{
    static const QStringList names{QStringLiteral("Mo"), QStringLiteral("Di"), QStringLiteral("Mi"),
                                   QStringLiteral("Do"), QStringLiteral("Fr"), QStringLiteral("Sa"),
                                   QStringLiteral("So")};
    return names;
}

const QStringList &GermanLongDays()
{
    static const QStringList names{QStringLiteral("Montag"),     QStringLiteral("Dienstag"), QStringLiteral("Mittwoch"),
                                   QStringLiteral("Donnerstag"), QStringLiteral("Freitag"),  QStringLiteral("Samstag"),
                                   QStringLiteral("Sonntag")};
    return names;
}

// The date argument of a display function may be null (an empty date field): the result is then empty.
bool OptionalDate(const QString &AName, const QVariantList &AArgs, int AIndex, QDateTime &AValue)
{
    // Only null and truly empty text count as no date. Text made of blanks goes on to ArgDate,
    // which decides whether it fails. AValue stays untouched when the result is false.
    if (AArgs.at(AIndex).isNull() || (ReportIsText(AArgs.at(AIndex)) && AArgs.at(AIndex).toString().isEmpty()))
        return false;
    AValue = ArgDate(AName, AArgs, AIndex);
    return true;
}

const QHash<QString, TFunction> &Functions()
{
    // Built once on the first call and only read afterwards. The keys must be upper case, as the
    // lookups convert the name before searching. ReportFunctionNames does not read this table, so
    // a new entry has to be listed there as well.
    static const QHash<QString, TFunction> functions = [] {
        QHash<QString, TFunction> f;
        f.insert(QStringLiteral("ENDOFTHEYEAR"), DateFunction(QStringLiteral("EndOfTheYear"), [](const QDate &ADate) {
                     return EndOfDay(QDate(ADate.year(), 12, 31));
                 }));
        f.insert(QStringLiteral("ENDOFTHEMONTH"), DateFunction(QStringLiteral("EndOfTheMonth"), [](const QDate &ADate) {
                     return EndOfDay(QDate(ADate.year(), ADate.month(), ADate.daysInMonth()));
                 }));
        // The week ends on Sunday: a Wednesday is day 3 and moves 4 days on, a Sunday is day 7 and
        // stays.
        f.insert(QStringLiteral("ENDOFTHEWEEK"), DateFunction(QStringLiteral("EndOfTheWeek"), [](const QDate &ADate) {
                     return EndOfDay(ADate.addDays(7 - ADate.dayOfWeek()));
                 }));
        f.insert(QStringLiteral("ENDOFTHEDAY"), DateFunction(QStringLiteral("EndOfTheDay"), EndOfDay));
        f.insert(QStringLiteral("STARTOFTHEMONTH"),
                 DateFunction(QStringLiteral("StartOfTheMonth"),
                              [](const QDate &ADate) { return StartOfDay(QDate(ADate.year(), ADate.month(), 1)); }));
        // Back to Monday: a Wednesday is day 3 and moves by 1 - 3 = -2 days, a Monday stays.
        f.insert(QStringLiteral("STARTOFTHEWEEK"),
                 DateFunction(QStringLiteral("StartOfTheWeek"),
                              [](const QDate &ADate) { return StartOfDay(ADate.addDays(1 - ADate.dayOfWeek())); }));
        f.insert(QStringLiteral("STARTOFTHEDAY"), DateFunction(QStringLiteral("StartOfTheDay"), StartOfDay));
        f.insert(QStringLiteral("STARTOFTHEYEAR"),
                 DateFunction(QStringLiteral("StartOfTheYear"),
                              [](const QDate &ADate) { return StartOfDay(QDate(ADate.year(), 1, 1)); }));
        f.insert(QStringLiteral("INCMINUTE"), IncFunction(QStringLiteral("IncMinute"), 60000));
        f.insert(QStringLiteral("INCWEEK"), IncFunction(QStringLiteral("IncWeek"), 7LL * 86400000));
        f.insert(QStringLiteral("INCDAY"), IncFunction(QStringLiteral("IncDay"), 86400000));
        f.insert(QStringLiteral("MINUTETOTIMESTR"),
                 {1, 1, [](const QVariantList &AArgs) {
                      // Minutes read as hours and minutes by the
                      // minutes-and-seconds helper: -90 gives -1:-30.
                      return QVariant(SecondsToMinSec(int(ArgInteger(QStringLiteral("MinuteToTimeStr"), AArgs, 0))));
                  }});

        // The format is the first argument and the date the second. An empty date gives empty text
        // even when the format holds quoted words.
        f.insert(QStringLiteral("FORMATDATETIME"),
                 {2, 2, [](const QVariantList &AArgs) {
                      QDateTime value;
                      if (!OptionalDate(QStringLiteral("FormatDateTime"), AArgs, 1, value))
                          return QVariant(QString());
                      return QVariant(ReportFormatDateTime(ArgText(AArgs, 0), value));
                  }});
        f.insert(QStringLiteral("DATETOSTR"), {1, 1, [](const QVariantList &AArgs) {
                                                   QDateTime value;
                                                   if (!OptionalDate(QStringLiteral("DateToStr"), AArgs, 0, value))
                                                       return QVariant(QString());
                                                   // This is a Qt format, where MM is the month and mm
                                                   // the minutes; in the formats of
                                                   // ReportFormatDateTime mm can be either.
                                                   return QVariant(value.toString(QStringLiteral("dd.MM.yyyy")));
                                               }});
        f.insert(QStringLiteral("DATETIMETOSTR"),
                 {1, 1, [](const QVariantList &AArgs) {
                      QDateTime value;
                      if (!OptionalDate(QStringLiteral("DateTimeToStr"), AArgs, 0, value))
                          return QVariant(QString());
                      return QVariant(ReportValueToText(value));
                  }});
        f.insert(QStringLiteral("DATE"), {0, 0, [](const QVariantList &) { return QVariant(ClockNow().date()); }});
        f.insert(QStringLiteral("NOW"), {0, 0, [](const QVariantList &) {
                                             const QDateTime now = ClockNow();
                                             // Rebuilt from date and time alone, so the result is
                                             // plain local wall-clock time like the other dates
                                             // here, whatever time zone the clock's value carries.
                                             return QVariant(QDateTime(now.date(), now.time()));
                                         }});
        f.insert(QStringLiteral("TIME"), {0, 0, [](const QVariantList &) {
                                              // A time of day alone: the date part is day zero.
                                              return QVariant(QDateTime(ReportDayZero(), ClockNow().time()));
                                          }});
        f.insert(QStringLiteral("TRIM"), {1, 1, [](const QVariantList &AArgs) {
                                              // Delphi's Trim drops blanks and control characters only.
                                              const QString text = ArgText(AArgs, 0);
                                              // Done by hand because QString::trimmed would also
                                              // remove Unicode blanks such as the no-break space.
                                              // For text made only of blanks both positions meet
                                              // at the end and the result is empty.
                                              qsizetype start = 0;
                                              qsizetype end = text.size();
                                              while (start < end && text.at(start) <= QLatin1Char(' '))
                                                  ++start;
                                              while (end > start && text.at(end - 1) <= QLatin1Char(' '))
                                                  --end;
                                              return QVariant(text.mid(start, end - start));
                                          }});
        f.insert(QStringLiteral("UPPERCASE"),
                 {1, 1, [](const QVariantList &AArgs) { return QVariant(ArgText(AArgs, 0).toUpper()); }});
        f.insert(QStringLiteral("LOWERCASE"),
                 {1, 1, [](const QVariantList &AArgs) { return QVariant(ArgText(AArgs, 0).toLower()); }});
        // Counts UTF-16 units, the same unit in which Copy, Pos, Delete and Insert number their
        // positions; a character outside the basic plane counts as two.
        f.insert(QStringLiteral("LENGTH"),
                 {1, 1, [](const QVariantList &AArgs) { return QVariant(qint64(ArgText(AArgs, 0).size())); }});
        f.insert(QStringLiteral("INTTOSTR"),
                 {1, 1, [](const QVariantList &AArgs) {
                      return QVariant(QString::number(ArgInteger(QStringLiteral("IntToStr"), AArgs, 0)));
                  }});
        f.insert(QStringLiteral("COPY"), {3, 3, [](const QVariantList &AArgs) {
                                              // Delphi's Copy: a start below 1 counts from 1, a count past the
                                              // end stops at the end.
                                              const QString text = ArgText(AArgs, 0);
                                              // Raising the start does not shorten the count:
                                              // Copy('abc', -1, 2) gives 'ab'.
                                              const qint64 start =
                                                  qMax<qint64>(1, ArgInteger(QStringLiteral("Copy"), AArgs, 1));
                                              const qint64 count = ArgInteger(QStringLiteral("Copy"), AArgs, 2);
                                              if (start > text.size() || count <= 0)
                                                  return QVariant(QString());
                                              // The count is limited before it is passed on, so a
                                              // huge one meant as "the rest" is harmless; mid()
                                              // then stops at the end of the text.
                                              return QVariant(text.mid(start - 1, qMin<qint64>(count, text.size())));
                                          }});
        f.insert(QStringLiteral("POS"),
                 {2, 2, [](const QVariantList &AArgs) {
                      const QString part = ArgText(AArgs, 0);
                      // Positions start at 1 and 0 means not found, which the added one makes of
                      // indexOf's -1. An empty part needs its own case, as indexOf finds it at 0
                      // and would report position 1. Upper and lower case differ.
                      return QVariant(part.isEmpty() ? qint64(0) : qint64(ArgText(AArgs, 1).indexOf(part) + 1));
                  }});
        f.insert(QStringLiteral("DELETE"), {3, 3, [](const QVariantList &AArgs) {
                                                // Nothing happens for a start outside the text; a count past
                                                // the end deletes to the end.
                                                QString text = ArgText(AArgs, 0);
                                                const qint64 start = ArgInteger(QStringLiteral("Delete"), AArgs, 1);
                                                const qint64 count = ArgInteger(QStringLiteral("Delete"), AArgs, 2);
                                                // The shortened text is returned as the result; the
                                                // argument of the expression keeps its value. A
                                                // start outside the text returns it whole.
                                                if (start >= 1 && start <= text.size() && count > 0)
                                                    text.remove(start - 1, qMin<qint64>(count, text.size()));
                                                return QVariant(text);
                                            }});
        f.insert(QStringLiteral("INSERT"), {3, 3, [](const QVariantList &AArgs) {
                                                // Insert(part, text, index): before the index-th character;
                                                // below 1 at the start, past the end appended.
                                                QString text = ArgText(AArgs, 1);
                                                const qint64 index = ArgInteger(QStringLiteral("Insert"), AArgs, 2);
                                                // Turns the position into an offset between 0 and
                                                // the length. For 'abc' the limits are 1 and 4:
                                                // index 2 inserts at offset 1, index 0 at the start,
                                                // index 99 at offset 3, which is the end.
                                                text.insert(qBound<qint64>(1, index, text.size() + 1) - 1,
                                                            ArgText(AArgs, 0));
                                                return QVariant(text);
                                            }});
        f.insert(QStringLiteral("NAMECASE"), {1, 1, [](const QVariantList &AArgs) {
                                                  // Upper case at the start and after a blank, lower case elsewhere.
                                                  QString text = ArgText(AArgs, 0).toLower();
                                                  for (qsizetype i = 0; i < text.size(); ++i)
                                                      if (i == 0 || text.at(i - 1) == QLatin1Char(' '))
                                                          text[i] = text.at(i).toUpper();
                                                  return QVariant(text);
                                              }});
        f.insert(QStringLiteral("COMPARETEXT"), {2, 2, [](const QVariantList &AArgs) {
                                                     // Delphi: only A to Z ignore their case; the result is the
                                                     // difference of the first unequal characters or lengths.
                                                     const QString a = ArgText(AArgs, 0);
                                                     const QString b = ArgText(AArgs, 1);
                                                     // Gives an int, so the difference below can be
                                                     // negative: 'a' against 'B' is 65 - 66 = -1. Umlauts
                                                     // keep their case and so compare as different.
                                                     auto upper = [](QChar AChar) {
                                                         const char16_t c = AChar.unicode();
                                                         return c >= u'a' && c <= u'z' ? c - 32 : c;
                                                     };
                                                     for (qsizetype i = 0; i < qMin(a.size(), b.size()); ++i)
                                                         if (upper(a.at(i)) != upper(b.at(i)))
                                                             return QVariant(qint64(upper(a.at(i))) - upper(b.at(i)));
                                                     return QVariant(qint64(a.size() - b.size()));
                                                 }});
        f.insert(QStringLiteral("CHR"),
                 {1, 1, [](const QVariantList &AArgs) {
                      const qint64 code = ArgInteger(QStringLiteral("Chr"), AArgs, 0);
                      // The limit is that of a single UTF-16 unit, which is what one QChar holds.
                      if (code < 0 || code > 0xFFFF)
                          throw EBadgoraError(QStringLiteral("Chr: %1 ist kein Zeichencode").arg(code));
                      return QVariant(QString(QChar(char16_t(code))));
                  }});
        f.insert(QStringLiteral("ORD"), {1, 1, [](const QVariantList &AArgs) {
                                             const QVariant &arg = AArgs.at(0);
                                             // A value that is not text already counts as its own
                                             // code and is returned as a whole number; for text
                                             // only the first character matters.
                                             if (!ReportIsText(arg))
                                                 return QVariant(ArgInteger(QStringLiteral("Ord"), AArgs, 0));
                                             const QString text = arg.toString();
                                             if (text.isEmpty())
                                                 throw EBadgoraError(QStringLiteral("Ord: '' ist kein Zeichen"));
                                             return QVariant(qint64(text.at(0).unicode()));
                                         }});
        f.insert(QStringLiteral("FORMAT"),
                 {1, 64, [](const QVariantList &AArgs) {
                      // Format('…', [a, b]) as in Delphi, or the values one by one.
                      QVariantList values = AArgs.mid(1);
                      // A list in brackets arrives as a single argument that is itself a list and
                      // is unpacked here. The limit of 64 counts the format text too, so 63 values
                      // can be passed one by one, while a list counts as one.
                      if (AArgs.size() == 2 && AArgs.at(1).metaType().id() == QMetaType::QVariantList)
                          values = AArgs.at(1).toList();
                      return QVariant(ReportFormat(ArgText(AArgs, 0), values));
                  }});
        f.insert(QStringLiteral("FORMATFLOAT"),
                 {2, 2, [](const QVariantList &AArgs) {
                      return QVariant(
                          ReportFormatFloat(ArgText(AArgs, 0), ArgNumber(QStringLiteral("FormatFloat"), AArgs, 1)));
                  }});
        f.insert(QStringLiteral("FORMATMASKTEXT"),
                 {2, 2, [](const QVariantList &AArgs) {
                      return QVariant(ReportFormatMaskText(ArgText(AArgs, 0), ArgText(AArgs, 1)));
                  }});
        f.insert(QStringLiteral("ROUND"),
                 {1, 1, [](const QVariantList &AArgs) {
                      // Delphi rounds a half to the even neighbour: 2,5 gives 2.
                      const QString name = QStringLiteral("Round");
                      // nearbyint follows the current floating-point rounding mode; the
                      // half-to-even result relies on the default mode being in force. 3,5 gives 4
                      // and -2,5 gives -2.
                      return QVariant(WholeNumber(name, std::nearbyint(ArgNumber(name, AArgs, 0))));
                  }});
        f.insert(QStringLiteral("TRUNC"),
                 {1, 1, [](const QVariantList &AArgs) {
                      const QString name = QStringLiteral("Trunc");
                      return QVariant(WholeNumber(name, std::trunc(ArgNumber(name, AArgs, 0))));
                  }});
        f.insert(QStringLiteral("INT"), {1, 1, [](const QVariantList &AArgs) {
                                             // Cuts toward zero like Trunc but stays a
                                             // floating-point value, so the 64-bit limit of
                                             // WholeNumber does not apply.
                                             return QVariant(std::trunc(ArgNumber(QStringLiteral("Int"), AArgs, 0)));
                                         }});
        f.insert(QStringLiteral("FRAC"), {1, 1, [](const QVariantList &AArgs) {
                                              const double value = ArgNumber(QStringLiteral("Frac"), AArgs, 0);
                                              // The fraction keeps the sign of the number: -2,75
                                              // gives -0,75.
                                              return QVariant(value - std::trunc(value));
                                          }});
        f.insert(QStringLiteral("ABS"),
                 {1, 1, [](const QVariantList &AArgs) {
                      const QVariant &arg = AArgs.at(0);
                      // Whole numbers stay whole, so large ones lose no digits in a double. The
                      // smallest 64-bit value has no positive counterpart and goes through the
                      // floating-point path instead.
                      if (ReportIsInteger(arg) && arg.toLongLong() != std::numeric_limits<qint64>::min())
                          return QVariant(qAbs(arg.toLongLong()));
                      return QVariant(std::fabs(ArgNumber(QStringLiteral("Abs"), AArgs, 0)));
                  }});
        f.insert(QStringLiteral("STRTOFLOAT"),
                 {1, 1, [](const QVariantList &AArgs) {
                      double value = 0;
                      if (!TextToFloat(ArgText(AArgs, 0), value))
                          throw EBadgoraError(QStringLiteral("StrToFloat: %1 ist keine gültige Gleitkommazahl")
                                                  .arg(ReportValueForMessage(ArgText(AArgs, 0))));
                      return QVariant(value);
                  }});
        f.insert(QStringLiteral("FLOATTOSTR"),
                 {1, 1, [](const QVariantList &AArgs) {
                      return QVariant(ReportFloatToStr(ArgNumber(QStringLiteral("FloatToStr"), AArgs, 0)));
                  }});
        f.insert(QStringLiteral("STRTOINT"),
                 {1, 1, [](const QVariantList &AArgs) {
                      qint64 value = 0;
                      if (!TextToInt(ArgText(AArgs, 0), value))
                          throw EBadgoraError(QStringLiteral("StrToInt: %1 ist kein gültiger ganzzahliger Wert")
                                                  .arg(ReportValueForMessage(ArgText(AArgs, 0))));
                      return QVariant(value);
                  }});
        f.insert(QStringLiteral("VARTOSTR"),
                 {1, 1, [](const QVariantList &AArgs) { return QVariant(ArgText(AArgs, 0)); }});
        f.insert(QStringLiteral("DAYOF"),
                 {1, 1, [](const QVariantList &AArgs) {
                      return QVariant(qint64(ArgDate(QStringLiteral("DayOf"), AArgs, 0).date().day()));
                  }});
        f.insert(QStringLiteral("MONTHOF"),
                 {1, 1, [](const QVariantList &AArgs) {
                      return QVariant(qint64(ArgDate(QStringLiteral("MonthOf"), AArgs, 0).date().month()));
                  }});
        f.insert(QStringLiteral("YEAROF"),
                 {1, 1, [](const QVariantList &AArgs) {
                      return QVariant(qint64(ArgDate(QStringLiteral("YearOf"), AArgs, 0).date().year()));
                  }});
        f.insert(QStringLiteral("INCMONTH"),
                 {1, 2, [](const QVariantList &AArgs) {
                      // The day stays unless the month is shorter: then its last day.
                      const QString name = QStringLiteral("IncMonth");
                      const QDateTime value = ArgDate(name, AArgs, 0);
                      // With one argument the date moves on by a single month. A 31 January then
                      // lands on 28 or 29 February, as addMonths shortens the day.
                      const qint64 months = AArgs.size() > 1 ? ArgInteger(name, AArgs, 1) : 1;
                      // The limit of 120000 months is 10000 years; it also guarantees that the
                      // conversion to int below loses nothing.
                      if (std::llabs(months) > 120000)
                          throw EBadgoraError(QStringLiteral("IncMonth: %1 Monate sind zu viele").arg(months));
                      return QVariant(QDateTime(value.date().addMonths(int(months)), value.time()));
                  }});
        f.insert(QStringLiteral("DAYSBETWEEN"),
                 {2, 2, [](const QVariantList &AArgs) {
                      // Whole days apart, never negative; a day less than 24 hours
                      // apart counts nothing.
                      const QString name = QStringLiteral("DaysBetween");
                      // Counts milliseconds on the wall clock from the day number, so a day on
                      // which the clocks change still has 24 hours. From noon on the 1st to 11:00
                      // on the 3rd are 47 hours, which is one whole day.
                      auto msecs = [](const QDateTime &AValue) {
                          return AValue.date().toJulianDay() * 86400000LL + AValue.time().msecsSinceStartOfDay();
                      };
                      const qint64 span = std::llabs(msecs(ArgDate(name, AArgs, 0)) - msecs(ArgDate(name, AArgs, 1)));
                      return QVariant(qint64(span / 86400000LL));
                  }});
        f.insert(QStringLiteral("STRTODATE"),
                 {1, 1, [](const QVariantList &AArgs) {
                      QDateTime value;
                      if (!TextToDate(ArgText(AArgs, 0), value))
                          throw EBadgoraError(QStringLiteral("StrToDate: %1 ist kein gültiges Datum")
                                                  .arg(ReportValueForMessage(ArgText(AArgs, 0))));
                      return QVariant(value);
                  }});
        f.insert(QStringLiteral("TIMETOSTR"), {1, 1, [](const QVariantList &AArgs) {
                                                   QDateTime value;
                                                   if (!OptionalDate(QStringLiteral("TimeToStr"), AArgs, 0, value))
                                                       return QVariant(QString());
                                                   return QVariant(value.time().toString(QStringLiteral("HH:mm:ss")));
                                               }});
        // The three Valid functions run the same parsers as StrToInt, StrToFloat and StrToDate and
        // throw away the value, so true means that the matching conversion accepts the text.
        f.insert(QStringLiteral("VALIDINT"), {1, 1, [](const QVariantList &AArgs) {
                                                  qint64 value = 0;
                                                  return QVariant(TextToInt(ArgText(AArgs, 0), value));
                                              }});
        f.insert(QStringLiteral("VALIDFLOAT"), {1, 1, [](const QVariantList &AArgs) {
                                                    double value = 0;
                                                    return QVariant(TextToFloat(ArgText(AArgs, 0), value));
                                                }});
        f.insert(QStringLiteral("VALIDDATE"), {1, 1, [](const QVariantList &AArgs) {
                                                   QDateTime value;
                                                   return QVariant(TextToDate(ArgText(AArgs, 0), value));
                                               }});
        // Both alternatives are already evaluated when this runs, so an error in the one not
        // chosen is not avoided. The condition follows QVariant: text is false when it is empty,
        // '0' or 'false', and true otherwise.
        f.insert(QStringLiteral("IIF"),
                 {3, 3, [](const QVariantList &AArgs) { return AArgs.at(0).toBool() ? AArgs.at(1) : AArgs.at(2); }});
        return f;
    }();
    return functions;
}

} // namespace

QStringList ReportUserFunctionDeclarations()
{
    // ReportFunctionNames cuts the name out of these texts, so each must begin with one word and a
    // blank and have its parenthesis right after the name.
    return {
        QStringLiteral("function EndOfTheYear(ADate : TDateTime): TDateTime"),
        QStringLiteral("function EndOfTheMonth(ADate : TDateTime): TDateTime"),
        QStringLiteral("function EndOfTheWeek(ADate : TDateTime): TDateTime"),
        QStringLiteral("function EndOfTheDay(ADate : TDateTime): TDateTime"),
        QStringLiteral("function StartOfTheMonth(ADate : TDateTime): TDateTime"),
        QStringLiteral("function StartOfTheWeek(ADate : TDateTime): TDateTime"),
        QStringLiteral("function StartOfTheDay(ADate : TDateTime): TDateTime"),
        QStringLiteral("function StartOfTheYear(ADate : TDateTime): TDateTime"),
        QStringLiteral("function IncMinute(ADate : TDateTime; AMin: Integer): TDateTime"),
        QStringLiteral("function IncWeek(const AValue: TDateTime; const ANumberOfWeeks: Integer): TDateTime;"),
        QStringLiteral("function IncDay(const AValue: TDateTime; const ANumberOfDays: Integer): TDateTime;"),
        QStringLiteral("function MinuteToTimeStr(AMinute: Integer): string"),
    };
}

// Upper and lower case of the name do not matter. The limits are written only when the function
// exists; after false they keep their old values.
bool FindReportFunction(const QString &AName, int &AMinArgs, int &AMaxArgs)
{
    const auto it = Functions().constFind(AName.toUpper());
    if (it == Functions().constEnd())
        return false;
    AMinArgs = it->iMin;
    AMaxArgs = it->iMax;
    return true;
}

QVariant CallReportFunction(const QString &AName, const QVariantList &AArgs)
{
    const auto it = Functions().constFind(AName.toUpper());
    // The aggregates that ReportFunctionNames lists (AVG, COUNT, MAX, MIN, SUM) have no table
    // entry, so calling one of them here ends in this error.
    if (it == Functions().constEnd())
        throw EBadgoraError(QStringLiteral("unbekannte Funktion %1").arg(AName));
    return it->Call(AArgs);
}

// Walks through the format in runs of one letter, whose length picks the form. AValue must be a
// valid date, because the name lists are indexed with its day of the week and month less one.
QString ReportFormatDateTime(const QString &AFormat, const QDateTime &AValue)
{
    const QDate date = AValue.date();
    const QTime time = AValue.time();
    // am/pm anywhere turns the hours to the twelve-hour clock.
    const bool twelve = AFormat.contains(QStringLiteral("am/pm"), Qt::CaseInsensitive) ||
                        AFormat.contains(QStringLiteral("a/p"), Qt::CaseInsensitive) ||
                        AFormat.contains(QStringLiteral("ampm"), Qt::CaseInsensitive);
    QString result;
    // True while the last letter seen was an h; an m then means minutes. In "hh:mm dd.mm" the
    // first mm prints minutes and the second the month, because the d has ended the rule.
    bool afterHour = false;
    qsizetype i = 0;
    while (i < AFormat.size()) {
        const QChar c = AFormat.at(i);
        // Quoted text is copied as it stands, up to the end if the quote is never closed. It
        // leaves afterHour alone, so the mm in "hh'h'mm" still prints minutes.
        if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            const qsizetype end = AFormat.indexOf(c, i + 1);
            const qsizetype stop = end < 0 ? AFormat.size() : end;
            result += AFormat.mid(i + 1, stop - i - 1);
            i = stop + 1;
            continue;
        }
        const QChar lower = c.toLower();
        // Handled before the runs are counted, because these markers mix different letters. An a
        // that starts none of them is copied as text.
        if (lower == QLatin1Char('a')) {
            const QStringView rest = QStringView(AFormat).mid(i);
            const bool pm = time.hour() >= 12;
            if (rest.startsWith(QStringLiteral("am/pm"), Qt::CaseInsensitive)) {
                // The marker is cut from the format itself and so keeps its spelling: "AM/PM"
                // prints PM, "am/pm" prints pm. The ampm form below prints capitals in any case.
                const QString text = pm ? rest.mid(3, 2).toString() : rest.left(2).toString();
                result += text;
                i += 5;
            } else if (rest.startsWith(QStringLiteral("a/p"), Qt::CaseInsensitive)) {
                result += pm ? rest.at(2) : rest.at(0);
                i += 3;
            } else if (rest.startsWith(QStringLiteral("ampm"), Qt::CaseInsensitive)) {
                result += pm ? QStringLiteral("PM") : QStringLiteral("AM");
                i += 4;
            } else {
                result += c;
                ++i;
            }
            afterHour = false;
            continue;
        }
        // The comparison ignores case, so "dD" is a run of two.
        qsizetype run = 1;
        while (i + run < AFormat.size() && AFormat.at(i + run).toLower() == lower)
            ++run;
        const bool letter = lower >= QLatin1Char('a') && lower <= QLatin1Char('z');
        if (lower == QLatin1Char('c')) {
            result += ReportFormatDateTime(QStringLiteral("dd.mm.yyyy"), AValue);
            // The time is left out at exact midnight, judged down to the millisecond.
            if (time != QTime(0, 0))
                result += QLatin1Char(' ') + ReportFormatDateTime(QStringLiteral("hh:nn:ss"), AValue);
            // Each c stands alone, so the run is reset and a second c prints everything again.
            run = 1;
        } else if (lower == QLatin1Char('d')) {
            // Wednesday, 5 March 2025 prints as 5, 05, Mi, Mittwoch, 05.03.2025 and "Mittwoch, 5.
            // März 2025" for one to six letters. The nested calls use at most four d in a row, so
            // the recursion ends at once.
            if (run == 1)
                result += QString::number(date.day());
            else if (run == 2)
                result += PadLeftZeros(QString::number(date.day()), 2);
            else if (run == 3)
                result += GermanShortDays().at(date.dayOfWeek() - 1);
            else if (run == 4)
                result += GermanLongDays().at(date.dayOfWeek() - 1);
            else if (run == 5)
                result += ReportFormatDateTime(QStringLiteral("dd.mm.yyyy"), AValue);
            else
                result += ReportFormatDateTime(QStringLiteral("dddd, d. mmmm yyyy"), AValue);
            // A run longer than the longest form is cut back here and in the branches below, and
            // the letters left over start a new run in the next round.
            run = qMin<qsizetype>(run, 6);
        } else if (lower == QLatin1Char('m') || lower == QLatin1Char('n')) {
            if (lower == QLatin1Char('n') || afterHour) {
                result += run >= 2 ? PadLeftZeros(QString::number(time.minute()), 2) : QString::number(time.minute());
                run = qMin<qsizetype>(run, 2);
            } else if (run == 1) {
                result += QString::number(date.month());
            } else if (run == 2) {
                result += PadLeftZeros(QString::number(date.month()), 2);
            } else if (run == 3) {
                result += GermanShortMonths().at(date.month() - 1);
            } else {
                result += GermanLongMonths().at(date.month() - 1);
                run = qMin<qsizetype>(run, 4);
            }
        } else if (lower == QLatin1Char('y')) {
            // One or two letters print the last two digits, so 2007 gives 07; three or more print
            // the full year.
            result += run <= 2 ? PadLeftZeros(QString::number(date.year() % 100), 2) : QString::number(date.year());
            run = qMin<qsizetype>(run, 4);
        } else if (lower == QLatin1Char('h')) {
            int hour = time.hour();
            // Midnight and noon both print 12, since 0 and 12 leave no remainder; 13 prints 1.
            if (twelve)
                hour = hour % 12 == 0 ? 12 : hour % 12;
            result += run >= 2 ? PadLeftZeros(QString::number(hour), 2) : QString::number(hour);
            run = qMin<qsizetype>(run, 2);
        } else if (lower == QLatin1Char('s')) {
            result += run >= 2 ? PadLeftZeros(QString::number(time.second()), 2) : QString::number(time.second());
            run = qMin<qsizetype>(run, 2);
        } else if (lower == QLatin1Char('z')) {
            // Only three letters pad: 7 milliseconds print as 007 for zzz, but as 7 for z and zz.
            result += run >= 3 ? PadLeftZeros(QString::number(time.msec()), 3) : QString::number(time.msec());
            run = qMin<qsizetype>(run, 3);
        } else if (lower == QLatin1Char('t')) {
            // The nested call sees only its own format, so t prints the 24-hour time even if an
            // am/pm stands elsewhere in AFormat.
            result += ReportFormatDateTime(run == 1 ? QStringLiteral("hh:nn") : QStringLiteral("hh:nn:ss"), AValue);
            run = qMin<qsizetype>(run, 2);
        } else if (c == QLatin1Char('/')) {
            // The date separator of the computer, which is a point on the desk.
            result += QLatin1Char('.');
            run = 1;
        } else {
            // Separators and other characters are copied; only letters end the "minutes after hour" rule.
            result += c;
            run = 1;
        }
        // Set after the branches because the m branch has to see the letter before it.
        if (letter)
            afterHour = lower == QLatin1Char('h');
        i += run;
    }
    return result;
}

QStringList ReportFunctionNames()
{
    static const QStringList names = [] {
        QStringList list;
        // Takes what lies between the first blank and the parenthesis: "function IncDay(const
        // AValue ..." gives IncDay. Semicolons at the end of a declaration therefore do no harm.
        for (const QString &declaration : ReportUserFunctionDeclarations())
            list.append(declaration.section(QLatin1Char(' '), 1).section(QLatin1Char('('), 0, 0));
        list << QStringLiteral("Abs") << QStringLiteral("AVG") << QStringLiteral("Chr") << QStringLiteral("CompareText")
             << QStringLiteral("Copy") << QStringLiteral("COUNT") << QStringLiteral("Date")
             << QStringLiteral("DateTimeToStr") << QStringLiteral("DateToStr") << QStringLiteral("DayOf")
             << QStringLiteral("DaysBetween") << QStringLiteral("Delete") << QStringLiteral("FloatToStr")
             << QStringLiteral("Format") << QStringLiteral("FormatDateTime") << QStringLiteral("FormatFloat")
             << QStringLiteral("FormatMaskText") << QStringLiteral("Frac") << QStringLiteral("IIF")
             << QStringLiteral("IncMonth") << QStringLiteral("Insert") << QStringLiteral("Int")
             << QStringLiteral("IntToStr") << QStringLiteral("Length") << QStringLiteral("LowerCase")
             << QStringLiteral("MAX") << QStringLiteral("MIN") << QStringLiteral("MonthOf")
             << QStringLiteral("NameCase") << QStringLiteral("Now") << QStringLiteral("Ord") << QStringLiteral("Pos")
             << QStringLiteral("Round") << QStringLiteral("StrToDate") << QStringLiteral("StrToFloat")
             << QStringLiteral("StrToInt") << QStringLiteral("SUM") << QStringLiteral("Time")
             << QStringLiteral("TimeToStr") << QStringLiteral("Trim") << QStringLiteral("Trunc")
             << QStringLiteral("UpperCase") << QStringLiteral("ValidDate") << QStringLiteral("ValidFloat")
             << QStringLiteral("ValidInt") << QStringLiteral("VarToStr") << QStringLiteral("YearOf");
        return list;
    }();
    return names;
}

QString ReportFormatFloat(const QString &AFormat, double AValue, const TReportFormatSettings &ASettings)
{
    // Beyond 18 digits and for an empty format Delphi prints the general form.
    if (AFormat.isEmpty() || !std::isfinite(AValue) || std::fabs(AValue) >= 1.0e18)
        return ReportFloatToStr(AValue, 15, ASettings);
    // As Delphi, the first section's rounding decides whether the value counts as zero; an empty section
    // falls back to the first.
    const QStringList sections = FormatSections(AFormat);
    bool zero = false;
    // The first section is always worked out, even for values that print through another one,
    // because its rounding sets the zero flag.
    const QString positive = FormatFloatSection(sections.at(0), std::fabs(AValue), ASettings, zero);
    // A negative value that rounds to zero loses its minus here: -0.004 in "0.00" prints as 0,00.
    if (zero)
        return sections.size() > 2 && !sections.at(2).isEmpty() ? FormatFloatSection(sections.at(2), 0, ASettings, zero)
                                                                : positive;
    if (AValue >= 0)
        return positive;
    // The second section gets the value without sign and no minus is added, so the format shows
    // the sign itself: -5 in "0.00;(0.00)" prints as (5,00).
    if (sections.size() > 1 && !sections.at(1).isEmpty())
        return FormatFloatSection(sections.at(1), std::fabs(AValue), ASettings, zero);
    // The minus goes before the entire section, so also before any literal text at its start.
    return QLatin1Char('-') + positive;
}

QString ReportFormat(const QString &AFormat, const QVariantList &AArgs, const TReportFormatSettings &ASettings)
{
    QString result;
    // The argument that the next specifier or star will take. It runs on across the whole format
    // unless a specifier gives an index.
    int next = 0;
    qsizetype i = 0;
    while (i < AFormat.size()) {
        const QChar c = AFormat.at(i++);
        if (c != QLatin1Char('%')) {
            result += c;
            continue;
        }
        if (i < AFormat.size() && AFormat.at(i) == QLatin1Char('%')) {
            result += c;
            ++i;
            continue;
        }
        // Position of the percent sign, kept so that error messages can quote the specifier from
        // its beginning.
        const qsizetype start = i - 1;
        // Returns the exception instead of throwing it, so the throw stands visibly at each place
        // of use.
        auto invalid = [&]() {
            return EBadgoraError(QStringLiteral("Format '%1' ungültig oder passt nicht zum Argument")
                                     .arg(AFormat.mid(start, qMin(i, AFormat.size()) - start + 1)));
        };
        // Hands out the next argument and moves on. The reference points into AArgs, so it stays
        // valid during this call.
        auto argument = [&]() -> const QVariant & {
            if (next >= AArgs.size())
                throw EBadgoraError(
                    QStringLiteral("Kein Argument für Format '%1'").arg(AFormat.mid(start, i - start + 1)));
            return AArgs.at(next++);
        };
        // A number of the specifier, "*" takes it from the arguments; -1 when absent.
        auto number = [&]() -> int {
            if (i < AFormat.size() && AFormat.at(i) == QLatin1Char('*')) {
                ++i;
                qint64 value = 0;
                if (!ReportToInteger(argument(), value))
                    throw invalid();
                // Stars and written numbers are both limited to 1000, which bounds the padding; a
                // negative value from the arguments becomes 0.
                return int(qBound(qint64(0), value, qint64(1000)));
            }
            const qsizetype from = i;
            while (i < AFormat.size() && AFormat.at(i).isDigit())
                ++i;
            return i == from ? -1 : qMin(AFormat.mid(from, i - from).toInt(), 1000);
        };
        // The first number can be an index or a width, and only a colon after it tells which. In
        // "%1:s" it is the index, counted from 0; in "%8d" it stays the width.
        int width = number();
        if (i < AFormat.size() && AFormat.at(i) == QLatin1Char(':')) {
            ++i;
            // Later specifiers continue from the chosen argument: "%1:s %s" prints the second and
            // the third. The width is reset so that it can be read after the colon.
            next = qMax(width, 0);
            width = -1;
        }
        bool left = false;
        if (i < AFormat.size() && AFormat.at(i) == QLatin1Char('-')) {
            left = true;
            ++i;
        }
        // Read only now because the minus comes before the width: in "%-10s" the first attempt
        // found no digits.
        if (width < 0)
            width = number();
        int precision = -1;
        if (i < AFormat.size() && AFormat.at(i) == QLatin1Char('.')) {
            ++i;
            // A point without digits means precision 0, whereas -1 says that no precision was
            // given and each type uses its default.
            precision = qMax(number(), 0);
        }
        if (i >= AFormat.size())
            throw invalid();
        const QChar type = AFormat.at(i).toLower();
        // Taken after width and precision, because stars use up the arguments before the value:
        // "%*d" takes the width first, then the number.
        const QVariant &value = argument();
        QString text;
        if (type == QLatin1Char('d') || type == QLatin1Char('u') || type == QLatin1Char('x')) {
            qint64 whole = 0;
            if (!ReportToInteger(value, whole))
                throw invalid();
            if (type == QLatin1Char('d')) {
                // Without sign for now, so that the zeros of the precision go between minus and
                // digits: -5 with "%.3d" gives -005.
                text = QString::number(std::llabs(whole));
            } else {
                // Negative numbers as their unsigned 32-bit (or 64-bit) pattern.
                const quint64 bits = whole < 0 && whole >= std::numeric_limits<qint32>::min()
                                         ? quint64(quint32(qint32(whole)))
                                         : quint64(whole);
                text = type == QLatin1Char('u') ? QString::number(bits) : QString::number(bits, 16).toUpper();
            }
            if (precision > text.size())
                text.prepend(QString(precision - text.size(), QLatin1Char('0')));
            if (type == QLatin1Char('d') && whole < 0)
                text.prepend(QLatin1Char('-'));
        } else if (type == QLatin1Char('e') || type == QLatin1Char('f') || type == QLatin1Char('g') ||
                   type == QLatin1Char('n') || type == QLatin1Char('m')) {
            // Within this block the name hides the lambda that reads numbers of the specifier, so
            // width and precision must be complete before.
            double number = 0;
            if (ReportIsText(value) ? !TextToFloat(value.toString(), number) : !ReportToNumber(value, number))
                throw invalid();
            const QString sign = number < 0 ? QStringLiteral("-") : QString();
            if (!std::isfinite(number)) {
                text = ReportFloatToStr(number, 15, ASettings);
            } else if (type == QLatin1Char('e')) {
                // The precision counts significant digits, not decimals: 1234.5 with "%.3e" keeps
                // three digits and gives 1,23E+003 with a decimal comma.
                const int digits = qBound(1, precision < 0 ? 15 : precision, 18);
                const QString scientific = QString::number(std::fabs(number), 'e', digits - 1);
                const qsizetype e = scientific.indexOf(QLatin1Char('e'));
                const int exponent = scientific.mid(e + 1).toInt();
                text = sign + scientific.left(e).replace(QLatin1Char('.'), ASettings.cDecimalSeparator) +
                       (exponent < 0 ? QStringLiteral("E-") : QStringLiteral("E+")) +
                       PadLeftZeros(QString::number(std::abs(exponent)), 3);
            } else if (type == QLatin1Char('g')) {
                // The sign stays in the number here, as ReportFloatToStr receives the value
                // itself; the precision again counts significant digits, at least one.
                text = ReportFloatToStr(number, precision < 0 ? 15 : qMax(precision, 1), ASettings);
            } else if (type == QLatin1Char('m')) {
                // German currency: "1.234,56 €", "-1.234,56 €".
                text = sign + FixedText(std::fabs(number), precision < 0 ? 2 : qMin(precision, 18), true, ASettings) +
                       QStringLiteral(" €");
            } else {
                // f and n differ only in the thousands separators: -1234.5 gives -1234,50 for f
                // and -1.234,50 for n with German separators. Without a precision there are two
                // decimals, and never more than 18.
                text = sign + FixedText(std::fabs(number), precision < 0 ? 2 : qMin(precision, 18),
                                        type == QLatin1Char('n'), ASettings);
            }
        } else if (type == QLatin1Char('s')) {
            text = ReportValueToText(value);
            // For text the precision is a maximum length, so "%.3s" keeps the first three
            // characters.
            if (precision >= 0)
                text = text.left(precision);
        } else {
            throw invalid();
        }
        ++i;
        // The width is a minimum: shorter text is filled with blanks, on the left by default and
        // on the right after a minus, and longer text is not cut.
        if (width > text.size())
            text = left ? text.leftJustified(width) : text.rightJustified(width);
        result += text;
    }
    return result;
}

QString ReportFormatMaskText(const QString &AMask, const QString &AValue)
{
    // The fields: the mask, whether the value holds the literals ('0': it does not), the blank character.
    QStringList fields{QString()};
    for (qsizetype i = 0; i < AMask.size(); ++i) {
        if (AMask.at(i) == QLatin1Char('\\') && i + 1 < AMask.size()) {
            // The backslash stays with its character, so an escaped semicolon does not split the
            // fields and the loop below can still recognise the escape.
            fields.last() += AMask.mid(i, 2);
            ++i;
        } else if (AMask.at(i) == QLatin1Char(';')) {
            fields.append(QString());
        } else {
            fields.last() += AMask.at(i);
        }
    }
    // Only the last two fields are settings; a mask may hold more semicolons when they are not fields.
    const QString mask = fields.size() <= 3 ? fields.at(0) : fields.mid(0, fields.size() - 2).join(QLatin1Char(';'));
    // Without a second field the value is taken to hold the literals. With "00/00;0;_" the value
    // 1203 prints as 12.03; with 1 in place of the 0 the value has to be 12.03 already, and its
    // point is skipped when the literal is printed.
    const bool valueHasLiterals =
        fields.size() < 2 || fields.at(fields.size() >= 3 ? fields.size() - 2 : 1) != QLatin1String("0");
    // Delphi's FormatMaskText fills missing characters with blanks, whatever the mask's blank character.
    const QChar blank = QLatin1Char(' ');
    // The kinds of placeholder are treated alike: each takes the next character of the value
    // without checking whether it is a letter or a digit.
    static const QString placeholders = QStringLiteral("LlAaCc09#");
    QString result;
    qsizetype offset = 0;
    for (qsizetype i = 0; i < mask.size(); ++i) {
        QChar c = mask.at(i);
        // These mask characters print nothing, and the case of the value is not changed. An
        // escaped one does print, because the branch for the backslash below takes it together
        // with its escape.
        if (c == QLatin1Char('!') || c == QLatin1Char('>') || c == QLatin1Char('<'))
            continue;
        bool literal = true;
        if (c == QLatin1Char('\\') && i + 1 < mask.size()) {
            // Taken as it is, so an escaped slash stays a slash and an escaped placeholder is
            // plain text.
            c = mask.at(++i);
        } else if (placeholders.contains(c)) {
            literal = false;
        } else if (c == QLatin1Char('/')) {
            c = QLatin1Char('.');
        } else if (c == QLatin1Char('_')) {
            c = QLatin1Char(' ');
        }
        if (literal) {
            result += c;
            // The value's character at this place is skipped without being compared; what is
            // printed is the mask's literal.
            if (valueHasLiterals && offset < AValue.size())
                ++offset;
        } else {
            // Once the value is used up the offset stays at its end, and the places that remain
            // print blanks.
            result += offset < AValue.size() ? AValue.at(offset++) : blank;
        }
    }
    // Characters beyond the mask stay, as in Delphi.
    return result + AValue.mid(offset);
}

QString ReportFormatValue(QChar AKind, const QString &AFormat, const QVariant &AValue,
                          const TReportFormatSettings &ASettings)
{
    // Null prints as empty text for every kind, before the format is looked at, so an empty field
    // neither raises a conversion error nor prints as zero or false.
    if (AValue.isNull() || !AValue.isValid())
        return QString();
    const QChar kind = AKind.toUpper();
    if (kind == QLatin1Char('N')) {
        // A percent sign selects the Format syntax, as in "%2.2f"; any other format is read as
        // FormatFloat sections.
        if (AFormat.contains(QLatin1Char('%')))
            return ReportFormat(AFormat, {AValue}, ASettings);
        double number = 0;
        if (ReportIsText(AValue) ? !TextToFloat(AValue.toString(), number) : !ReportToNumber(AValue, number))
            throw EBadgoraError(QStringLiteral("%1 ist keine Zahl").arg(ReportValueForMessage(AValue)));
        return ReportFormatFloat(AFormat, number, ASettings);
    }
    // Both kinds work alike; whether a date or a time is printed depends on the format alone.
    if (kind == QLatin1Char('D') || kind == QLatin1Char('T')) {
        QDateTime value;
        if (!ReportToDateTime(AValue, value))
            throw EBadgoraError(QStringLiteral("%1 ist kein gültiges Datum").arg(ReportValueForMessage(AValue)));
        return ReportFormatDateTime(AFormat, value);
    }
    if (kind == QLatin1Char('B')) {
        // The text for false comes first, as in "Nein,Ja". The text for true is everything after
        // the first comma, further commas included, and is empty when there is no comma.
        const QString no = AFormat.section(QLatin1Char(','), 0, 0);
        const QString yes = AFormat.section(QLatin1Char(','), 1);
        double number = 0;
        if (AValue.metaType().id() == QMetaType::Bool)
            return AValue.toBool() ? yes : no;
        if (ReportIsNumber(AValue) && ReportToNumber(AValue, number))
            return number != 0 ? yes : no;
        // Text counts as a truth value only when it spells True or False in any case; other text
        // is printed unchanged.
        const QString text = ReportValueToText(AValue);
        if (!text.compare(QStringLiteral("True"), Qt::CaseInsensitive))
            return yes;
        if (!text.compare(QStringLiteral("False"), Qt::CaseInsensitive))
            return no;
        return text;
    }
    // For all other kinds the format is ignored and the value prints in its usual text form.
    return ReportValueToText(AValue);
}

// Applies to every later evaluation in the process until it is set again; null brings back the
// system time.
void SetReportClock(TReportClock AClock)
{
    GClock = AClock;
}
