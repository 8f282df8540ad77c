#include "ui/TQtReportFrontEnd.h"

#include "foundation/EBadgoraError.h"
#include "reports/TReportRenderer.h"
#include "ui/TfrmReportDesigner.h"
#include "ui/TfrmReportPreview.h"

#include <QApplication>
#include <QFileDialog>
#include <QImage>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QPrinterInfo>
#include <QtDebug>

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

// Queue names are matched as CUPS matches them, without regard to letter case; the spooler's spelling is used.
QString InstalledPrinter(const QString &AName)
{
    const QStringList names = QPrinterInfo::availablePrinterNames();
    for (const QString &name : names) {
        if (name.compare(AName, Qt::CaseInsensitive) == 0)
            return name;
    }
    return QString();
}

// Paper of the template page, painted from its very corner: the template places its own margins.
void SetPage(QPrinter &APrinter, const QPageLayout &ALayout)
{
    APrinter.setPageLayout(ALayout);
    APrinter.setFullPage(true);
    APrinter.setPageMargins(QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter);
    const QSizeF wanted = ALayout.fullRectPoints().size();
    const QSizeF got = APrinter.pageLayout().fullRectPoints().size();
    // A driver without free paper sizes keeps its own paper; the card then lies in its top left corner.
    if (qAbs(wanted.width() - got.width()) > 1 || qAbs(wanted.height() - got.height()) > 1)
        qWarning().noquote() << QStringLiteral("Drucker %1 nimmt das Papierformat %2 x %3 pt nicht an")
                                    .arg(APrinter.printerName())
                                    .arg(wanted.width())
                                    .arg(wanted.height());
}

// Qt cannot take back a CUPS job once painting has begun (QPrinter::abort does nothing there and ending the
// painter sends the job), so every page is drawn once where nothing is printed: an expression error then
// stops the print before a job exists.
void CheckPages(TReportRenderer &ARenderer, int AFirst, int ALast)
{
    QImage scratch(1, 1, QImage::Format_ARGB32_Premultiplied);
    QPainter painter(&scratch);
    for (int i = AFirst; i <= ALast; ++i)
        ARenderer.PaintPage(painter, i, 96);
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
    const int pageCount = ARenderer.PageCount();
    QPrinter printer(QPrinter::HighResolution);
    if (!AOptions.Printer.isEmpty()) {
        const QString name = InstalledPrinter(AOptions.Printer);
        if (name.isEmpty())
            throw EBadgoraError(QStringLiteral("Der Drucker \"%1\" ist nicht vorhanden.").arg(AOptions.Printer));
        printer.setPrinterName(name);
    } else {
        QString name = AOptions.PreferredPrinter.isEmpty() ? QString() : InstalledPrinter(AOptions.PreferredPrinter);
        if (name.isEmpty())
            name = QPrinterInfo::defaultPrinterName();
        if (!name.isEmpty())
            printer.setPrinterName(name);
    }
    printer.setDocName(AOptions.JobName);
    printer.setCopyCount(qMax(1, AOptions.Copies));
    // Card printers print one side per job; a back side is a page of its own.
    printer.setDuplex(QPrinter::DuplexNone);
    if (pageCount > 0)
        SetPage(printer, ARenderer.PageLayout(0));

    if (AOptions.Printer.isEmpty()) {
        QPrintDialog dialog(&printer, AParent);
        dialog.setObjectName(QStringLiteral("dlgPrint"));
        dialog.setWindowTitle(QStringLiteral("Drucken"));
        // No paper choice: every page goes out on the paper of its template page.
        dialog.setOptions(QAbstractPrintDialog::PrintToFile | QAbstractPrintDialog::PrintPageRange
                          | QAbstractPrintDialog::PrintCollateCopies);
        dialog.setMinMax(1, qMax(1, pageCount));
        const TPrintDialogHook &hook = PrintDialogHook();
        const bool accepted = hook ? hook(dialog) : dialog.exec() == QDialog::Accepted;
        if (!accepted)
            return false;
    }
    if (pageCount == 0)
        return true;

    int first = 0;
    int last = pageCount - 1;
    if (printer.printRange() == QPrinter::PageRange && printer.fromPage() > 0) {
        first = qBound(0, printer.fromPage() - 1, last);
        if (printer.toPage() > 0)
            last = qBound(first, printer.toPage() - 1, last);
    }
    CheckPages(ARenderer, first, last);

    // The dialog may have put its own paper into the printer; each page goes out on the template's paper.
    SetPage(printer, ARenderer.PageLayout(first));
    QPainter painter;
    if (!painter.begin(&printer))
        throw EBadgoraError(QStringLiteral("Der Druck auf \"%1\" kann nicht beginnen.").arg(printer.printerName()));
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    // A page that fails ends the job first; the message goes on, saying what became of the job.
    try {
        for (int i = first; i <= last; ++i) {
            if (i > first) {
                SetPage(printer, ARenderer.PageLayout(i));
                if (!printer.newPage())
                    throw EBadgoraError(
                        QStringLiteral("Der Drucker \"%1\" beginnt keine neue Seite.").arg(printer.printerName()));
            }
            ARenderer.PaintPage(painter, i, printer.resolution());
        }
    } catch (const EBadgoraError &error) {
        const bool aborted = printer.abort();
        painter.end();
        throw EBadgoraError(error.Message() + QLatin1Char('\n')
                            + (aborted ? QStringLiteral("Der Druckauftrag wurde abgebrochen.")
                                       : QStringLiteral("Der Druckauftrag ist unvollständig beim Drucker angekommen.")));
    }
    if (!painter.end() || printer.printerState() == QPrinter::Error)
        throw EBadgoraError(QStringLiteral("Der Druck auf \"%1\" ist gescheitert.").arg(printer.printerName()));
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
