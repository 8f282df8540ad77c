/*
 * Logs each question before looking for its answer, then uses up one scripted choice, so even an
 * unanswered question is recorded.
 */
#include "TScriptedReportSelection.h"

#include "foundation/EBadgoraError.h"

QString TScriptedReportSelection::ChooseReport(const TReportList &AReportLst, const QString &ADefaultReport)
{
    FCalls.append(TCall{AReportLst, ADefaultReport});
    if (FChoices.isEmpty())
        throw EBadgoraError(QStringLiteral("Keine Antwort für die Reportauswahl vorgesehen."));
    return ReportPathOf(AReportLst, FChoices.takeFirst());
}
