#include "desk/IReportSelection.h"

#include "foundation/EBadgoraError.h"

QString ReportPathOf(const TReportList &AReportLst, const QString &ADesignation)
{
    for (const auto &entry : AReportLst)
        if (entry.first == ADesignation)
            return entry.second;
    return QString();
}

QString TScriptedReportSelection::ChooseReport(const TReportList &AReportLst, const QString &ADefaultReport)
{
    FCalls.append(TCall{AReportLst, ADefaultReport});
    if (FChoices.isEmpty())
        throw EBadgoraError(QStringLiteral("Keine Antwort für die Reportauswahl vorgesehen."));
    return ReportPathOf(AReportLst, FChoices.takeFirst());
}
