#pragma once

#include "reports/UReportValues.h"

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantList>

// The functions an expression of a template can call: the twelve user functions of the engine (category
// "KorvelIT") and the engine's usual library (texts, numbers, dates, conversions) with Delphi's meaning.
// Names ignore letter case. Texts are formatted the German way (TReportFormatSettings): decimal comma,
// thousands point, dd.mm.yyyy, hh:nn:ss, as on the desk's computers; a "/" in a date format prints ".".
// StrToFloat, ValidFloat and the number conversions accept a decimal point as well, since templates come
// from computers with either setting. Delete and Insert give the changed text (in scripts they change a
// variable). The aggregates SUM, MIN, MAX, AVG and COUNT live in the evaluator: they need the report.

// The declarations the engine registers for its user functions, exactly as templates see them.
QStringList ReportUserFunctionDeclarations();

// False when no function of that name exists; otherwise the allowed argument counts.
bool FindReportFunction(const QString &AName, int &AMinArgs, int &AMaxArgs);
// Calls a known function with already evaluated arguments. Throws EBadgoraError with a German reason
// (without the expression) when an argument cannot be converted. IIF is lazy and lives in the evaluator.
QVariant CallReportFunction(const QString &AName, const QVariantList &AArgs);

// The function names an expression can call, as the designer lists them.
QStringList ReportFunctionNames();

// Delphi's FormatFloat: 0 # . , E+ E- 'text' "text" and up to three sections (positive;negative;zero).
// Rounds half away from zero after reducing the value to 15 significant digits, so 1,005 gives 1,01.
QString ReportFormatFloat(const QString &AFormat, double AValue, const TReportFormatSettings &ASettings = {});
// Delphi's Format: %[index:][-][width][.precision]type with d u e f g n m s x and %%. Throws EBadgoraError
// when a conversion does not fit its argument or an argument is missing.
QString ReportFormat(const QString &AFormat, const QVariantList &AArgs, const TReportFormatSettings &ASettings = {});
// Delphi's FormatMaskText: the edit mask "mask;save literals;blank" laid over the value; missing characters
// become blanks.
QString ReportFormatMaskText(const QString &AMask, const QString &AValue);
// A value in one of the engine's display formats: AKind 'N' numbers (a format with % through Format, else
// FormatFloat), 'D' or 'T' dates and times (FormatDateTime), 'B' booleans ("text for False,text for True");
// another kind gives the printed form. Null gives an empty text. Throws EBadgoraError when the value does
// not fit the kind.
QString ReportFormatValue(QChar AKind, const QString &AFormat, const QVariant &AValue,
                          const TReportFormatSettings &ASettings = {});

// Delphi's FormatDateTime letters: c d dd ddd dddd ddddd dddddd m mm mmm mmmm yy yyyy h hh n nn s ss z zzz
// t tt am/pm a/p ampm / :, quoted text literal; m/mm right after an hour means minutes, as in Delphi.
QString ReportFormatDateTime(const QString &AFormat, const QDateTime &AValue);

// Where Date and Now read the clock; tests set a fixed one, nullptr restores the system clock.
using TReportClock = QDateTime (*)();
void SetReportClock(TReportClock AClock);
