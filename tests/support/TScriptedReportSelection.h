#pragma once

#include "desk/IReportSelection.h"

#include <QList>
#include <QString>
#include <QStringList>

// Answers from a script and records every call; a choice without a scripted answer throws, so a test
// sees an unexpected question at once.
class TScriptedReportSelection : public IReportSelection {
public:
    struct TCall {
        TReportList ReportLst;
        QString cDefaultReport;
    };

    // The designation the operator picks; an empty text cancels.
    void QueueChoice(const QString &ADesignation) { FChoices.append(ADesignation); }
    const QList<TCall> &Calls() const { return FCalls; }

    QString ChooseReport(const TReportList &AReportLst, const QString &ADefaultReport) override;

private:
    QStringList FChoices;
    QList<TCall> FCalls;
};
