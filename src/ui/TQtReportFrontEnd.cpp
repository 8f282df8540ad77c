#include "ui/TQtReportFrontEnd.h"

#include "foundation/EBadgoraError.h"
#include "print/TReportPrinter.h"
#include "reports/TRendererPages.h"
#include "reports/TReportRenderer.h"
#include "ui/TfrmReportDesigner.h"
#include "ui/TfrmReportPreview.h"

#include <QApplication>
#include <QFileDialog>
#include <QPrintDialog>

namespace {

TQtReportFrontEnd::TPrintDialogHook &PrintDialogHook()
{
    static TQtReportFrontEnd::TPrintDialogHook hook;
    return hook;
}

std::optional<QString> &NextReportFileName()
{
    static std::optional<QString> name;
    return name;
}

} // namespace

void TQtReportFrontEnd::SetPrintDialogHook(TPrintDialogHook AHook)
{
    PrintDialogHook() = std::move(AHook);
}

void TQtReportFrontEnd::SetNextReportFileName(std::optional<QString> AFileName)
{
    NextReportFileName() = std::move(AFileName);
}

bool TQtReportFrontEnd::Print(TReportRenderer &ARenderer, const TReportPrintOptions &AOptions)
{
    return PrintReport(ARenderer, AOptions, QApplication::activeWindow());
}

bool TQtReportFrontEnd::PrintReport(TReportRenderer &ARenderer, const TReportPrintOptions &AOptions, QWidget *AParent)
{
    TRendererPages pages(ARenderer);
    TReportPrinter job(pages, AOptions);
    QString error;
    if (!job.Prepare(error))
        throw EBadgoraError(error);
    if (AOptions.Printer.isEmpty()) {
        QPrintDialog dialog(&job.Printer(), AParent);
        dialog.setObjectName(QStringLiteral("dlgPrint"));
        dialog.setWindowTitle(QStringLiteral("Drucken"));
        // No paper choice: every page goes out on the paper of its template page.
        dialog.setOptions(QAbstractPrintDialog::PrintToFile | QAbstractPrintDialog::PrintPageRange
                          | QAbstractPrintDialog::PrintCollateCopies);
        dialog.setMinMax(1, qMax(1, pages.PageCount()));
        const TPrintDialogHook &hook = PrintDialogHook();
        const bool accepted = hook ? hook(dialog) : dialog.exec() == QDialog::Accepted;
        if (!accepted)
            return false;
    }
    if (!job.PrintPages(error))
        throw EBadgoraError(error);
    return true;
}

void TQtReportFrontEnd::Preview(TReportRenderer &ARenderer, const TReportPrintOptions &AOptions)
{
    TfrmReportPreview frm(ARenderer, AOptions, QApplication::activeWindow());
    frm.exec();
}

bool TQtReportFrontEnd::Design(TReportTemplate &ATemplate, QString &AFileName, const QString &ADefaultFolder,
                               const IReportContext &AVariables, const TReportDatasetList &ADatasets)
{
    return ExecReportDesigner(QApplication::activeWindow(), ATemplate, AFileName, ADefaultFolder, AVariables, ADatasets);
}

QString TQtReportFrontEnd::ChooseReportFile(const QString &AFilter)
{
    if (std::optional<QString> &next = NextReportFileName(); next) {
        const QString name = *next;
        next.reset();
        return name;
    }
    return QFileDialog::getOpenFileName(QApplication::activeWindow(), QStringLiteral("Vorlage öffnen"), QString(),
                                        AFilter);
}

void InstallQtReportFrontEnd()
{
    static TQtReportFrontEnd frontEnd;
    SetReportFrontEnd(&frontEnd);
}
