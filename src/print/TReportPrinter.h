#pragma once

#include "reports/IReportFrontEnd.h"

#include <QPrinter>
#include <QString>

class IReportPages;

// A print job on Qt Print Support without windows: the printer chosen and set up for the report's paper,
// then the page loop. The print dialog, where there is one, works on Printer() between the two steps.
class TReportPrinter {
public:
    TReportPrinter(IReportPages &APages, const TReportPrintOptions &AOptions);

    // Takes the printer the options name (false with a message when it is not installed), else the template's
    // preferred printer or the system's default; job name, copies, one side per job, the first page's paper.
    bool Prepare(QString &AError);
    QPrinter &Printer() { return FPrinter; }

    // Prints the page range the printer holds (every page when none is set). Every page is drawn once where
    // nothing is printed first, so a page that cannot be drawn stops the print before a job exists.
    // False with a German message when a page cannot be drawn or the printer fails.
    bool PrintPages(QString &AError);

    static QString DefaultPrinter();

private:
    // The printer queue of that name as the spooler spells it (letter case ignored); empty when there is none.
    static QString InstalledPrinter(const QString &AName);
    void SetPage(const QPageLayout &ALayout);
    bool CheckPages(int AFirst, int ALast, QString &AError);

    IReportPages &FPages;
    TReportPrintOptions FOptions;
    QPrinter FPrinter{QPrinter::HighResolution};
};
