#include "reports/UReportFunctions.h"

#include "foundation/EBadgoraError.h"
#include "foundation/UHelpers.h"
#include "reports/UReportValues.h"

#include <QLocale>
#include <functional>

namespace {

TReportClock GClock = nullptr;

QDateTime ClockNow()
{
    return GClock ? GClock() : QDateTime::currentDateTime();
}

struct TFunction {
    int iMin;
    int iMax;
    std::function<QVariant(const QVariantList &)> Call;
};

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

QString ArgText(const QVariantList &AArgs, int AIndex)
{
    return ReportValueToText(AArgs.at(AIndex));
}

QVariant EndOfDay(const QDate &ADate)
{
    return QDateTime(ADate, QTime(23, 59, 59, 999));
}

QVariant StartOfDay(const QDate &ADate)
{
    return QDateTime(ADate, QTime(0, 0));
}

// One-argument date function: reads the date, maps its day.
TFunction DateFunction(const QString &AName, QVariant (*AMap)(const QDate &))
{
    return {1, 1, [AName, AMap](const QVariantList &AArgs) { return AMap(ArgDate(AName, AArgs, 0).date()); }};
}

// Date plus a whole count of some unit, on the wall clock.
TFunction IncFunction(const QString &AName, qint64 AUnitMSecs)
{
    return {2, 2, [AName, AUnitMSecs](const QVariantList &AArgs) {
                return QVariant(ReportAddMSecs(ArgDate(AName, AArgs, 0), ArgInteger(AName, AArgs, 1) * AUnitMSecs));
            }};
}

// The date argument of a display function may be null (an empty date field): the result is then empty.
bool OptionalDate(const QString &AName, const QVariantList &AArgs, int AIndex, QDateTime &AValue)
{
    if (AArgs.at(AIndex).isNull() || (ReportIsText(AArgs.at(AIndex)) && AArgs.at(AIndex).toString().isEmpty()))
        return false;
    AValue = ArgDate(AName, AArgs, AIndex);
    return true;
}

const QHash<QString, TFunction> &Functions()
{
    static const QHash<QString, TFunction> functions = [] {
        QHash<QString, TFunction> f;
        f.insert(QStringLiteral("ENDOFTHEYEAR"), DateFunction(QStringLiteral("EndOfTheYear"), [](const QDate &ADate) {
                     return EndOfDay(QDate(ADate.year(), 12, 31));
                 }));
        f.insert(QStringLiteral("ENDOFTHEMONTH"), DateFunction(QStringLiteral("EndOfTheMonth"), [](const QDate &ADate) {
                     return EndOfDay(QDate(ADate.year(), ADate.month(), ADate.daysInMonth()));
                 }));
        f.insert(QStringLiteral("ENDOFTHEWEEK"), DateFunction(QStringLiteral("EndOfTheWeek"), [](const QDate &ADate) {
                     return EndOfDay(ADate.addDays(7 - ADate.dayOfWeek()));
                 }));
        f.insert(QStringLiteral("ENDOFTHEDAY"), DateFunction(QStringLiteral("EndOfTheDay"), EndOfDay));
        f.insert(QStringLiteral("STARTOFTHEMONTH"),
                 DateFunction(QStringLiteral("StartOfTheMonth"),
                              [](const QDate &ADate) { return StartOfDay(QDate(ADate.year(), ADate.month(), 1)); }));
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
                                             return QVariant(QDateTime(now.date(), now.time()));
                                         }});
        f.insert(QStringLiteral("TRIM"),
                 {1, 1, [](const QVariantList &AArgs) { return QVariant(ArgText(AArgs, 0).trimmed()); }});
        f.insert(QStringLiteral("UPPERCASE"),
                 {1, 1, [](const QVariantList &AArgs) { return QVariant(ArgText(AArgs, 0).toUpper()); }});
        f.insert(QStringLiteral("LOWERCASE"),
                 {1, 1, [](const QVariantList &AArgs) { return QVariant(ArgText(AArgs, 0).toLower()); }});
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
                                              const qint64 start =
                                                  qMax<qint64>(1, ArgInteger(QStringLiteral("Copy"), AArgs, 1));
                                              const qint64 count = ArgInteger(QStringLiteral("Copy"), AArgs, 2);
                                              if (start > text.size() || count <= 0)
                                                  return QVariant(QString());
                                              return QVariant(text.mid(start - 1, qMin<qint64>(count, text.size())));
                                          }});
        f.insert(QStringLiteral("IIF"),
                 {3, 3, [](const QVariantList &AArgs) { return AArgs.at(0).toBool() ? AArgs.at(1) : AArgs.at(2); }});
        return f;
    }();
    return functions;
}

} // namespace

QStringList ReportUserFunctionDeclarations()
{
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
    if (it == Functions().constEnd())
        throw EBadgoraError(QStringLiteral("unbekannte Funktion %1").arg(AName));
    return it->Call(AArgs);
}

QString ReportFormatDateTime(const QString &AFormat, const QDateTime &AValue)
{
    static const QLocale german(QLocale::German, QLocale::Germany);
    const QDate date = AValue.date();
    const QTime time = AValue.time();
    QString result;
    bool afterHour = false;
    qsizetype i = 0;
    while (i < AFormat.size()) {
        const QChar c = AFormat.at(i);
        if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            const qsizetype end = AFormat.indexOf(c, i + 1);
            const qsizetype stop = end < 0 ? AFormat.size() : end;
            result += AFormat.mid(i + 1, stop - i - 1);
            i = stop + 1;
            continue;
        }
        const QChar lower = c.toLower();
        qsizetype run = 1;
        while (i + run < AFormat.size() && AFormat.at(i + run).toLower() == lower)
            ++run;
        if (lower == QLatin1Char('d')) {
            if (run == 1)
                result += QString::number(date.day());
            else if (run == 2)
                result += PadLeftZeros(QString::number(date.day()), 2);
            else if (run == 3)
                result += german.dayName(date.dayOfWeek(), QLocale::ShortFormat);
            else
                result += german.dayName(date.dayOfWeek(), QLocale::LongFormat);
            afterHour = false;
        } else if (lower == QLatin1Char('m') || lower == QLatin1Char('n')) {
            if (lower == QLatin1Char('n') || (afterHour && run <= 2)) {
                result += run >= 2 ? PadLeftZeros(QString::number(time.minute()), 2) : QString::number(time.minute());
                run = qMin<qsizetype>(run, 2);
            } else if (run == 1) {
                result += QString::number(date.month());
            } else if (run == 2) {
                result += PadLeftZeros(QString::number(date.month()), 2);
            } else if (run == 3) {
                result += german.monthName(date.month(), QLocale::ShortFormat);
            } else {
                result += german.monthName(date.month(), QLocale::LongFormat);
            }
            afterHour = false;
        } else if (lower == QLatin1Char('y')) {
            result += run <= 2 ? PadLeftZeros(QString::number(date.year() % 100), 2) : QString::number(date.year());
            afterHour = false;
        } else if (lower == QLatin1Char('h')) {
            result += run >= 2 ? PadLeftZeros(QString::number(time.hour()), 2) : QString::number(time.hour());
            run = qMin<qsizetype>(run, 2);
            afterHour = true;
        } else if (lower == QLatin1Char('s')) {
            result += run >= 2 ? PadLeftZeros(QString::number(time.second()), 2) : QString::number(time.second());
            run = qMin<qsizetype>(run, 2);
            afterHour = false;
        } else if (lower == QLatin1Char('z')) {
            result += run >= 3 ? PadLeftZeros(QString::number(time.msec()), 3) : QString::number(time.msec());
            run = qMin<qsizetype>(run, 3);
            afterHour = false;
        } else {
            // Separators and other characters are copied; they do not end the "minutes after hour" rule.
            result += c;
            run = 1;
        }
        i += run;
    }
    return result;
}

void SetReportClock(TReportClock AClock)
{
    GClock = AClock;
}
