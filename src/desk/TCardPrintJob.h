#pragma once

#include "desk/IReportSelection.h"

#include <QString>

#include <functional>
#include <memory>

class TPersonDataset;
class TPersonTable;
class TPrintedList;

// The ID card print job of the main window: finds the card template (the default one, or one the operator
// chooses from the report list), hands it the person's ExtUserID, photo and the person table, prints or
// previews the card, waits for the card printer and marks the person as printed. GUI-free: the template
// choice goes through IReportSelection, messages and progress through the foundation's interfaces.
class TCardPrintJob {
public:
    // Waits the given number of seconds after a printed card; tests record instead of waiting.
    using TWait = std::function<void(int ASeconds)>;

    TCardPrintJob(TPersonTable &ATable, TPrintedList &APrinted, IReportSelection &ASelection);
    ~TCardPrintJob();
    TCardPrintJob(const TCardPrintJob &) = delete;
    TCardPrintJob &operator=(const TCardPrintJob &) = delete;

    // The default card template path as LoadReportList last set it.
    QString sDefaultReport;
    // Designation -> template path; filled only while [Badgora] UsingReportSelector is on.
    TReportList oReportLst;

    // Program folder + reports_benutzer + Auswertungen, with trailing separator.
    static QString ReportFolder();
    // ReportFolder + [REPORTE] DEFAULT_REPORT_Auswertungen as the settings are now; the folder itself
    // when no file name is stored.
    static QString DefaultReportPath();
    // [Badgora] TimerPrint: 20 when absent or not a whole number, 0 for a negative value, at most
    // cMaxTimerPrintSeconds.
    static int TimerPrintSeconds();

    // Prints (or previews) the card of one person; an empty AReportPath means the default card template.
    // False with AError when the template file is missing; false with an empty AError when the operator
    // cancelled the print dialog (nothing was printed).
    bool PrintIdCard(const QString &AExtUserID, TPersonTable &ATable, QString &AError, const QString &AReportPath,
                     bool APreview);
    // Chooses the template when several are offered, prints the card and marks the person as printed;
    // reports its own errors. A cancelled choice prints nothing and says nothing. True when a card was printed.
    bool PrintCardAndMark(const QString &AExtUserID);
    // The chosen template path; empty when the operator cancels.
    QString SelectReport();
    // Sets sDefaultReport and fills oReportLst from the *.fr3 files directly in ReportFolder.
    void LoadReportList();
    // Loads the template into the report engine and reads its designation; true when the file exists and
    // the designation is not empty.
    static bool ReportDesignation(const QString &AReportPath, QString &ADesignation);

    void SetWait(TWait AWait) { FWait = std::move(AWait); }
    // The wait in use by default: the event loop keeps running (the windows repaint, timers fire), but the
    // operator's input waits, so no other action starts in between.
    static void WaitProcessingEvents(int ASeconds);

private:
    // The report data set over ATable, made anew when the job prints from another table.
    TPersonDataset &PersonenOf(TPersonTable &ATable);

    TPersonTable &FTable;
    TPrintedList &FPrinted;
    IReportSelection &FSelection;
    TWait FWait;
    std::unique_ptr<TPersonDataset> FPersonen;
    const TPersonTable *FPersonenTable = nullptr;
};
