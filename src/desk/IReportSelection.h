#pragma once

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

// The card templates offered before a print: designation -> full path of the template file, in the order
// the files were found; each designation once.
using TReportList = QList<QPair<QString, QString>>;

// The path stored under ADesignation; empty text when the list has no such designation.
QString ReportPathOf(const TReportList &AReportLst, const QString &ADesignation);

// Lets the operator choose the card template before a card is printed. The main window answers with its
// report-selection dialog, tests with a script, so the print job stays free of widgets.
class IReportSelection {
public:
    virtual ~IReportSelection() = default;
    // The path of the chosen template, with the designation of ADefaultReport preselected when the list
    // holds that path; empty text when the operator cancelled.
    virtual QString ChooseReport(const TReportList &AReportLst, const QString &ADefaultReport) = 0;
};
