#pragma once

#include "reports/IReportContext.h"

#include <QString>

// Replaces every [expression] of a memo text by its value as printed text (see ReportValueToText). Brackets
// inside quoted texts and nested brackets belong to their expression; an opening bracket without its closing
// one stays as it is. Throws EBadgoraError naming the expression that failed.
QString ExpandReportMemo(const QString &AText, const IReportContext &AContext);
