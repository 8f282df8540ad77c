#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantList>

// The functions an expression of a template can call: the twelve user functions of the engine (category
// "KorvelIT") and the everyday built-ins of a card. Names ignore letter case.

// The declarations the engine registers for its user functions, exactly as templates see them.
QStringList ReportUserFunctionDeclarations();

// False when no function of that name exists; otherwise the allowed argument counts.
bool FindReportFunction(const QString &AName, int &AMinArgs, int &AMaxArgs);
// Calls a known function with already evaluated arguments. Throws EBadgoraError with a German reason
// (without the expression) when an argument cannot be converted. IIF is lazy and lives in the evaluator.
QVariant CallReportFunction(const QString &AName, const QVariantList &AArgs);

// Delphi's FormatDateTime letters: d dd ddd dddd m mm mmm mmmm yy yyyy h hh n nn s ss z zzz, quoted text
// literal; m/mm right after an hour means minutes, as in Delphi.
QString ReportFormatDateTime(const QString &AFormat, const QDateTime &AValue);

// Where Date and Now read the clock; tests set a fixed one, nullptr restores the system clock.
using TReportClock = QDateTime (*)();
void SetReportClock(TReportClock AClock);
