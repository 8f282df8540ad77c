/*
 * Finds a template's path by exact, case-sensitive designation; the first match wins.
 */
#include "desk/IReportSelection.h"

#include "foundation/EBadgoraError.h"

QString ReportPathOf(const TReportList &AReportLst, const QString &ADesignation)
{
    for (const auto &entry : AReportLst)
        if (entry.first == ADesignation)
            return entry.second;
    return QString();
}
