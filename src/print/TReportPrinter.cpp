#include "print/TReportPrinter.h"

#include "reports/IReportPages.h"

#include <QImage>
#include <QPainter>
#include <QPrinterInfo>
#include <QtDebug>

TReportPrinter::TReportPrinter(IReportPages &APages, const TReportPrintOptions &AOptions)
    : FPages(APages), FOptions(AOptions)
{
}

// Queue names are matched as CUPS matches them, without regard to letter case; the spooler's spelling is used.
QString TReportPrinter::InstalledPrinter(const QString &AName)
{
    const QStringList names = QPrinterInfo::availablePrinterNames();
    for (const QString &name : names) {
        if (name.compare(AName, Qt::CaseInsensitive) == 0)
            return name;
    }
    return QString();
}

QString TReportPrinter::DefaultPrinter()
{
    return QPrinterInfo::defaultPrinterName();
}

bool TReportPrinter::Prepare(QString &AError)
{
    if (!FOptions.Printer.isEmpty()) {
        const QString name = InstalledPrinter(FOptions.Printer);
        if (name.isEmpty()) {
            AError = QStringLiteral("Der Drucker \"%1\" ist nicht vorhanden.").arg(FOptions.Printer);
            return false;
        }
        FPrinter.setPrinterName(name);
    } else {
        QString name = FOptions.PreferredPrinter.isEmpty() ? QString() : InstalledPrinter(FOptions.PreferredPrinter);
        if (name.isEmpty())
            name = DefaultPrinter();
        if (!name.isEmpty())
            FPrinter.setPrinterName(name);
    }
    FPrinter.setDocName(FOptions.JobName);
    FPrinter.setCopyCount(qMax(1, FOptions.Copies));
    // Card printers print one side per job; a back side is a page of its own.
    FPrinter.setDuplex(QPrinter::DuplexNone);
    if (FPages.PageCount() > 0)
        SetPage(FPages.PageLayout(0));
    return true;
}

// Paper of the template page, painted from its very corner: the template places its own margins.
void TReportPrinter::SetPage(const QPageLayout &ALayout)
{
    FPrinter.setPageLayout(ALayout);
    FPrinter.setFullPage(true);
    FPrinter.setPageMargins(QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter);
    const QSizeF wanted = ALayout.fullRectPoints().size();
    const QSizeF got = FPrinter.pageLayout().fullRectPoints().size();
    // A driver without free paper sizes keeps its own paper; the card then lies in its top left corner.
    if (qAbs(wanted.width() - got.width()) > 1 || qAbs(wanted.height() - got.height()) > 1)
        qWarning().noquote() << QStringLiteral("Drucker %1 nimmt das Papierformat %2 x %3 pt nicht an")
                                    .arg(FPrinter.printerName())
                                    .arg(wanted.width())
                                    .arg(wanted.height());
}

// Qt cannot take back a CUPS job once painting has begun (QPrinter::abort does nothing there and ending the
// painter sends the job), so every page is drawn once where nothing is printed: a page that cannot be drawn
// then stops the print before a job exists.
bool TReportPrinter::CheckPages(int AFirst, int ALast, QString &AError)
{
    QImage scratch(1, 1, QImage::Format_ARGB32_Premultiplied);
    QPainter painter(&scratch);
    for (int i = AFirst; i <= ALast; ++i) {
        if (!FPages.PaintPage(painter, i, 96, AError))
            return false;
    }
    return true;
}

bool TReportPrinter::PrintPages(QString &AError)
{
    const int pageCount = FPages.PageCount();
    if (pageCount == 0)
        return true;

    int first = 0;
    int last = pageCount - 1;
    if (FPrinter.printRange() == QPrinter::PageRange && FPrinter.fromPage() > 0) {
        first = qBound(0, FPrinter.fromPage() - 1, last);
        if (FPrinter.toPage() > 0)
            last = qBound(first, FPrinter.toPage() - 1, last);
    }
    if (!CheckPages(first, last, AError))
        return false;

    // The dialog may have put its own paper into the printer; each page goes out on the template's paper.
    SetPage(FPages.PageLayout(first));
    QPainter painter;
    if (!painter.begin(&FPrinter)) {
        AError = QStringLiteral("Der Druck auf \"%1\" kann nicht beginnen.").arg(FPrinter.printerName());
        return false;
    }
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    QString failure;
    for (int i = first; i <= last && failure.isEmpty(); ++i) {
        if (i > first) {
            SetPage(FPages.PageLayout(i));
            if (!FPrinter.newPage()) {
                failure = QStringLiteral("Der Drucker \"%1\" beginnt keine neue Seite.").arg(FPrinter.printerName());
                break;
            }
        }
        FPages.PaintPage(painter, i, FPrinter.resolution(), failure);
    }
    if (!failure.isEmpty()) {
        const bool aborted = FPrinter.abort();
        painter.end();
        AError = failure + QLatin1Char('\n') +
                 (aborted ? QStringLiteral("Der Druckauftrag wurde abgebrochen.")
                          : QStringLiteral("Der Druckauftrag ist unvollständig beim Drucker angekommen."));
        return false;
    }
    if (!painter.end() || FPrinter.printerState() == QPrinter::Error) {
        AError = QStringLiteral("Der Druck auf \"%1\" ist gescheitert.").arg(FPrinter.printerName());
        return false;
    }
    return true;
}
