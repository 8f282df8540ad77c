#pragma once

#include "reports/IReportFrontEnd.h"

#include <QString>

#include <functional>
#include <optional>

class QPrintDialog;
class QWidget;

// The report engine's front end on Qt: printing through Qt Print Support (CUPS on Linux), the preview
// window and the template file dialog.
class TQtReportFrontEnd : public IReportFrontEnd {
public:
    // Answers the print dialog instead of the operator: receives the dialog, whose printer() is set up, and
    // returns true to print. Tests install one so that no modal dialog ever waits for a person.
    using TPrintDialogHook = std::function<bool(QPrintDialog &ADialog)>;
    static void SetPrintDialogHook(TPrintDialogHook AHook);
    // Test hook: the answer of the next template file dialog (empty text: cancelled); used once, then the
    // dialog is back.
    static void SetNextReportFileName(std::optional<QString> AFileName);

    bool Print(TReportRenderer &ARenderer, const TReportPrintOptions &AOptions) override;
    void Preview(TReportRenderer &ARenderer, const TReportPrintOptions &AOptions) override;
    bool Design(TReportTemplate &ATemplate, QString &AFileName, const QString &ADefaultFolder,
                const IReportContext &AVariables, const TReportDatasetList &ADatasets) override;
    QString ChooseReportFile(const QString &AFilter) override;

    // Print() with the dialog over AParent; the preview's print button goes this way too.
    static bool PrintReport(TReportRenderer &ARenderer, const TReportPrintOptions &AOptions, QWidget *AParent);
};

// Installs TQtReportFrontEnd as the report engine's front end.
void InstallQtReportFrontEnd();
