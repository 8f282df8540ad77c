#pragma once

#include <QString>
#include <QVariant>

class TReportObject;

// The display formats of memos: how the value of each [expression] of a memo is printed. A memo keeps one
// format in its DisplayFormat.* attributes and may keep one per expression in a <Formats> element.

struct TReportDisplayFormat {
    QString Kind;             // fkText, fkNumeric, fkDateTime, fkBoolean
    QString FormatStr;        // Delphi Format ("%2.2n"), FormatFloat ("#,##0.00"), FormatDateTime or "No,Yes"
    QChar DecimalSeparator;   // of numbers; ',' when the template names none
    QChar ThousandSeparator;  // of numbers; '.' when the template names none ("," after a decimal point)
};

// The format of the memo's expression number AIndex (counted from 0 in the order of the text).
TReportDisplayFormat ReportMemoDisplayFormat(const TReportObject &AMemo, int AIndex);

// AValue as the format prints it. Values the format does not fit (a text under fkNumeric, a number under
// fkDateTime that is no date) and fkText print as ReportValueToText does.
QString ReportFormatDisplayValue(const TReportDisplayFormat &AFormat, const QVariant &AValue);
