/*
 * Checks that a report template ends up as correct card pages, both on paper and in the preview
 * window. The print tests send a loaded fixture through the front end to a private CUPS queue,
 * wait for its page log to grow, then read the resulting PDF back with external tools. The preview
 * tests click the real buttons and compare label texts, pixmap sizes and exported files. Hooks and
 * scripted answers take the place of the operator, and they are static, so they have to be set
 * before the call that needs them and cleared afterwards.
 */
#include "TCupsTestServer.h"
#include "TReportFixture.h"
#include "TScriptedDialogs.h"
#include "UPdfText.h"

#include "foundation/EBadgoraError.h"
#include "foundation/UOperatorDialogs.h"
#include "reports/IReportContext.h"
#include "reports/TReportRenderer.h"
#include "reports/TReportTemplate.h"
#include "ui/TQtReportFrontEnd.h"
#include "ui/TfrmReportPreview.h"
#include "TTestVariables.h"

#include <QApplication>
#include <QFile>
#include <QFileDialog>
#include <QHash>
#include <QLabel>
#include <QPrintDialog>
#include <QPrinter>
#include <QPrinterInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QScrollArea>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>
#include <QtTest>

#include <functional>
#include <memory>

namespace {

// Name under which the private server sets up its queue. The same constant goes into the print
// options, so a job cannot end up in another queue by a spelling mistake.
const QString cPrinter = QStringLiteral("Badgora_PDF");
// Jobs go through ghostscript in the cups-pdf backend; a few seconds each, more on a busy machine.
constexpr int cJobTimeoutMs = 60000;
// 85.6 mm x 54 mm in points.
const QSizeF cCardLandscape(242.65, 153.07);
const QSizeF cCardPortrait(153.07, 242.65);

// TEST_DATA has to be defined by the build as a string literal, because it is joined with "/" at
// compile time.
QString DataFile(const QString &AName)
{
    return QStringLiteral(TEST_DATA "/") + AName;
}

// The caller owns the fixture and has to keep it while a front end or preview works with its
// Renderer. AName is the text the tests later look for in the output.
std::unique_ptr<TReportFixture> LoadFixture(const QString &AFile, const QString &AName)
{
    return LoadCardFixture(DataFile(AFile), AName);
}

// Returns the program's standard output, or an empty string when it does not start, takes longer
// than 30 seconds or ends with a nonzero exit code. Callers cannot tell these cases from a program
// that printed nothing.
QString RunTool(const QString &AProgram, const QStringList &AArguments)
{
    QProcess process;
    process.start(AProgram, AArguments);
    if (!process.waitForFinished(30000) || process.exitCode() != 0)
        return QString();
    return QString::fromUtf8(process.readAllStandardOutput());
}

// Page sizes in points, in page order; the list is empty when pdfinfo fails. The -f and -l options
// make pdfinfo print one line per page, such as "Page    1 size: 242.65 x 153.07 pts". Without
// them it prints a single "Page size:" line with no number, which the pattern does not match.
// Pages after the 99th are not listed.
QList<QSizeF> PdfPageSizes(const QString &APath)
{
    const QString info =
        RunTool(QStringLiteral("pdfinfo"), {QStringLiteral("-f"), QStringLiteral("1"), QStringLiteral("-l"),
                                            QStringLiteral("99"), APath});
    QList<QSizeF> sizes;
    QRegularExpression pattern(QStringLiteral("Page +\\d+ size: +([0-9.]+) x ([0-9.]+) pts"));
    for (const QRegularExpressionMatch &match : pattern.globalMatch(info))
        sizes.append(QSizeF(match.captured(1).toDouble(), match.captured(2).toDouble()));
    return sizes;
}

// The file's text on one line, empty when it cannot be read.
QString CardText(const QString &APath)
{
    // simplified() turns line breaks and runs of blanks into single blanks, so a name that the PDF
    // breaks as "Erika" and "Mustermann" on two lines is still found by contains().
    return PdfText(APath).value_or(QString()).simplified();
}

// The tolerance of 3 points, about 1 mm, absorbs rounding to whole points: 243 x 153 still counts
// as 242.65 x 153.07. The two card orientations differ by almost 90 points in each direction, so
// they cannot be mistaken for each other.
bool NearlyEqual(const QSizeF &AActual, const QSizeF &AExpected)
{
    return qAbs(AActual.width() - AExpected.width()) < 3 && qAbs(AActual.height() - AExpected.height()) < 3;
}

// CUPS media are portrait: the spooler turns a landscape card onto the card media, so what the
// queue writes is card sized in either orientation.
bool IsCard(const QSizeF &ASize)
{
    return NearlyEqual(ASize, cCardLandscape) || NearlyEqual(ASize, cCardPortrait);
}

// Only used for failure messages, for example "242.65 x 153.07, 153.07 x 242.65". An empty list
// gives an empty text.
QString Describe(const QList<QSizeF> &ASizes)
{
    QStringList parts;
    for (const QSizeF &size : ASizes)
        parts.append(QStringLiteral("%1 x %2").arg(size.width()).arg(size.height()));
    return parts.join(QStringLiteral(", "));
}

// Runs AAction on the modal window once it is open, so that a modal dialog never waits for a person.
void OnModal(std::function<void(QWidget *)> AAction)
{
    // A modal call blocks its caller, so this has to be called before it; the timer then fires
    // inside the dialog's own event loop. The timer belongs to qApp and deletes itself when it is
    // done.
    auto *timer = new QTimer(qApp);
    timer->setInterval(10);
    auto tries = std::make_shared<int>(0);
    QObject::connect(timer, &QTimer::timeout, timer, [timer, tries, AAction] {
        QWidget *modal = QApplication::activeModalWidget();
        // Only polls that find no window are counted. After 1000 of them at 10 ms, about 10
        // seconds, the timer gives up without running AAction, so callers have to check a result
        // that AAction sets.
        if (!modal && ++*tries < 1000)
            return;
        // Stopped before AAction runs, because the action may start an event loop of its own in
        // which the timer would fire again. deleteLater() rather than delete, since this lambda
        // belongs to the timer that is just calling it.
        timer->stop();
        timer->deleteLater();
        if (modal)
            AAction(modal);
    });
    timer->start();
}

// Searches the whole tree below AParent, not just direct children. A missing name or a child of
// another type gives nullptr, and the warning puts the name into the test log.
template <typename T> T *Child(QWidget *AParent, const QString &AName)
{
    T *child = AParent->findChild<T *>(AName);
    if (!child)
        qWarning("no child %s", qPrintable(AName));
    return child;
}

} // namespace

// Each private slot is a test, apart from initTestCase, cleanupTestCase, cleanup and the _data
// function, which QtTest calls by name. A failed QVERIFY or QCOMPARE returns from the slot at
// once, so later lines may rely on what was checked before.
class TestReportPrint : public QObject {
    Q_OBJECT

private slots:
    // Decides once for the whole run whether there is a server. A failed check in here makes
    // QtTest leave out the tests that follow.
    void initTestCase()
    {
        // CUPS_SERVER must be set before libcups is first used, which QPrinterInfo does.
        FSkipReason = TCupsTestServer::Unavailable();
        if (FSkipReason.isEmpty()) {
            FServer = std::make_unique<TCupsTestServer>();
            QString error;
            QVERIFY2(FServer->Start(cPrinter, error), qPrintable(error));
            // Asks Qt rather than the server: the front end can only print to a queue that Qt
            // sees. The message lists the names that were found instead.
            QVERIFY2(QPrinterInfo::availablePrinterNames().contains(cPrinter),
                     qPrintable(QPrinterInfo::availablePrinterNames().join(QStringLiteral(", "))));
        } else {
            // Never the machine's own printers: a socket where no server listens means no printers at all.
            QVERIFY(FNoServerDir.isValid());
            // The file is never created. It lies in a directory of its own, so nothing else can be
            // listening at that path.
            qputenv("CUPS_SERVER", QFile::encodeName(FNoServerDir.filePath(QStringLiteral("keiner.sock"))));
        }
        // From here on messages to the operator are recorded in FDialogs instead of opening a
        // window that would block the run.
        SetOperatorDialogs(FDialogs);
    }

    // Without a server the pointer is empty and reset() does nothing.
    void cleanupTestCase() { FServer.reset(); }

    // Runs after each test, also after a failed or skipped one. The print hook captures locals of
    // the test by reference and would point to dead variables if it stayed set. An answer that was
    // not used up would otherwise be given to the next test.
    void cleanup()
    {
        TQtReportFrontEnd::SetPrintDialogHook({});
        TQtReportFrontEnd::SetNextReportFileName(std::nullopt);
        TfrmReportPreview::SetNextPdfFileName(std::nullopt);
        FDialogs->Clear();
    }

    // With a printer name in the options, Print goes straight to that queue without asking.
    void printByNameArrivesAsCardPdf()
    {
        if (!FServer)
            QSKIP(qPrintable(FSkipReason));
        auto report = LoadFixture(QStringLiteral("card_name.fr3"), QStringLiteral("Erika Mustermann"));
        TQtReportFrontEnd frontEnd;
        bool dialogShown = false;
        // The assignment records the call and at the same time returns true, so a dialog shown by
        // mistake is accepted and the check after Print reports it.
        TQtReportFrontEnd::SetPrintDialogHook([&](QPrintDialog &) { return dialogShown = true; });
        // Taken before Print. If it were read afterwards, a quick job could already be in the log,
        // and WaitForPdf would wait for a second one until the timeout.
        const qsizetype logged = FServer->PageLog().size();
        QVERIFY(frontEnd.Print(report->Renderer, Options(cPrinter, QStringLiteral("Namenskarte"))));
        QVERIFY(!dialogShown);

        const QString pdf = WaitForPdf(logged);
        QVERIFY2(!pdf.isEmpty(), "cups-pdf hat keine PDF-Datei geschrieben");
        QVERIFY2(CardText(pdf).contains(QStringLiteral("Erika Mustermann")), qPrintable(CardText(pdf)));
        const QList<QSizeF> sizes = PdfPageSizes(pdf);
        // Has to come before sizes.first(), which must not be called on an empty list.
        QCOMPARE(sizes.size(), 1);
        QVERIFY2(IsCard(sizes.first()), qPrintable(Describe(sizes)));
    }

    // Needs no server, since the output goes to a file, and therefore does not skip.
    void eachPageGoesOutOnItsOwnPaper()
    {
        // Printed to a file from the dialog, Qt writes the pages as they are painted: a landscape front and a
        // portrait back show whether every page got the paper of its template page.
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString path = dir.filePath(QStringLiteral("beide.pdf"));
        auto report = LoadFixture(QStringLiteral("card_two_sides.fr3"), QStringLiteral("Max Muster"));
        TQtReportFrontEnd frontEnd;
        // The empty printer name in the options leads Print to the dialog. The hook changes the
        // printer as an operator would by choosing a file, and true stands for accepting.
        TQtReportFrontEnd::SetPrintDialogHook([&](QPrintDialog &ADialog) {
            ADialog.printer()->setOutputFileName(path);
            return true;
        });
        QVERIFY(frontEnd.Print(report->Renderer, Options(QString(), QStringLiteral("Zwei Seiten"))));

        const QList<QSizeF> sizes = PdfPageSizes(path);
        QCOMPARE(sizes.size(), 2);
        // Checks the exact orientation instead of using IsCard, because no spooler has turned the
        // pages here: the front must be landscape and the back portrait.
        QVERIFY2(NearlyEqual(sizes.at(0), cCardLandscape), qPrintable(Describe(sizes)));
        QVERIFY2(NearlyEqual(sizes.at(1), cCardPortrait), qPrintable(Describe(sizes)));
        const QString text = CardText(path);
        QVERIFY2(text.contains(QStringLiteral("Max Muster")) && text.contains(QStringLiteral("Rückseite 4711")),
                 qPrintable(text));
    }

    // The same two-sided card through the real queue. IsCard has to accept both orientations here,
    // and finding both texts in one file shows that front and back were sent as one job.
    void bothSidesReachTheQueue()
    {
        if (!FServer)
            QSKIP(qPrintable(FSkipReason));
        auto report = LoadFixture(QStringLiteral("card_two_sides.fr3"), QStringLiteral("Max Muster"));
        TQtReportFrontEnd frontEnd;
        const qsizetype logged = FServer->PageLog().size();
        QVERIFY(frontEnd.Print(report->Renderer, Options(cPrinter, QStringLiteral("Zwei Seiten"))));

        const QString pdf = WaitForPdf(logged);
        QVERIFY2(!pdf.isEmpty(), "cups-pdf hat keine PDF-Datei geschrieben");
        const QList<QSizeF> sizes = PdfPageSizes(pdf);
        QCOMPARE(sizes.size(), 2);
        QVERIFY2(IsCard(sizes.at(0)) && IsCard(sizes.at(1)), qPrintable(Describe(sizes)));
        const QString text = CardText(pdf);
        QVERIFY2(text.contains(QStringLiteral("Max Muster")) && text.contains(QStringLiteral("Rückseite 4711")),
                 qPrintable(text));
    }

    void copiesReachTheSpooler()
    {
        // Qt asks CUPS for collated copies; the spooler then prints them itself, and cups-pdf writes them as the
        // pages of one file.
        if (!FServer)
            QSKIP(qPrintable(FSkipReason));
        auto report = LoadFixture(QStringLiteral("card_name.fr3"), QStringLiteral("Zwei Kopien"));
        TQtReportFrontEnd frontEnd;
        TReportPrintOptions options = Options(cPrinter, QStringLiteral("Kopien"));
        options.Copies = 2;
        const qsizetype logged = FServer->PageLog().size();
        QVERIFY(frontEnd.Print(report->Renderer, options));

        const QString pdf = WaitForPdf(logged);
        QVERIFY2(!pdf.isEmpty(), "cups-pdf hat keine PDF-Datei geschrieben");
        // The template has one page, so two copies make 1 x 2 = 2 pages, and the name has to
        // appear once on each of them.
        QCOMPARE(PdfPageSizes(pdf).size(), 2);
        QCOMPARE(CardText(pdf).count(QStringLiteral("Zwei Kopien")), 2);
        // Checks CUPS's own count for the job as well. The log cannot be empty here, because
        // WaitForPdf returns a file only after the log has grown.
        QVERIFY2(FServer->PageLog().constLast().contains(QStringLiteral(" total 2 ")),
                 qPrintable(FServer->PageLog().join(QLatin1Char('\n'))));
    }

    // Also runs without a server: then no printers exist at all, the name is just as unknown, and
    // both job counts are 0.
    void unknownPrinterThrowsAndPrintsNothing()
    {
        auto report = LoadFixture(QStringLiteral("card_name.fr3"), QStringLiteral("Niemand"));
        TQtReportFrontEnd frontEnd;
        const int jobsBefore = JobCount();
        try {
            frontEnd.Print(report->Renderer, Options(QStringLiteral("Gibt es nicht"), QStringLiteral("Unbekannt")));
            // Reached only when Print did not throw. QFAIL records the failure and returns from
            // the test; it throws nothing itself, so the catch below does not see it.
            QFAIL("kein Fehler");
        } catch (const EBadgoraError &error) {
            QCOMPARE(error.Message(), QStringLiteral("Der Drucker \"Gibt es nicht\" ist nicht vorhanden."));
        }
        QCOMPARE(JobCount(), jobsBefore);
    }

    // The printer is valid here, so the error can only come from the report. The message begins
    // with the name of the object whose expression failed.
    void expressionErrorStopsBeforeAJobExists()
    {
        if (!FServer)
            QSKIP(qPrintable(FSkipReason));
        auto report = BrokenCardFixture();
        TQtReportFrontEnd frontEnd;
        const int jobsBefore = JobCount();
        try {
            frontEnd.Print(report->Renderer, Options(cPrinter, QStringLiteral("Fehlerhaft")));
            QFAIL("kein Fehler");
        } catch (const EBadgoraError &error) {
            QVERIFY2(error.Message().startsWith(QStringLiteral("Memo1: ")), qPrintable(error.Message()));
        }
        QCOMPARE(JobCount(), jobsBefore);
    }

    // An empty Printer makes Print ask, and PreferredPrinter only sets what the dialog starts
    // with. Refusing the dialog makes Print return false, which is not an error.
    void cancelledDialogPrintsNothing()
    {
        if (!FServer)
            QSKIP(qPrintable(FSkipReason));
        auto report = LoadFixture(QStringLiteral("card_name.fr3"), QStringLiteral("Abgebrochen"));
        TQtReportFrontEnd frontEnd;
        TReportPrintOptions options = Options(QString(), QStringLiteral("Abbruch"));
        options.PreferredPrinter = cPrinter;
        options.Copies = 3;
        // Both start with values that differ from the expected ones, so the comparisons below also
        // fail when the hook was never called.
        QString preselected;
        int copies = 0;
        TQtReportFrontEnd::SetPrintDialogHook([&](QPrintDialog &ADialog) {
            preselected = ADialog.printer()->printerName();
            copies = ADialog.printer()->copyCount();
            return false;
        });
        const int jobsBefore = JobCount();
        QVERIFY(!frontEnd.Print(report->Renderer, options));
        QCOMPARE(preselected, cPrinter);
        QCOMPARE(copies, 3);
        QCOMPARE(JobCount(), jobsBefore);
    }

    void acceptedDialogStillPrintsOnCardPaper()
    {
        // The dialog applies its own paper to the printer when accepted; the card must win.
        if (!FServer)
            QSKIP(qPrintable(FSkipReason));
        auto report = LoadFixture(QStringLiteral("card_name.fr3"), QStringLiteral("Dialog Druck"));
        TQtReportFrontEnd frontEnd;
        TReportPrintOptions options = Options(QString(), QStringLiteral("Mit Dialog"));
        options.PreferredPrinter = cPrinter;
        // Calls the dialog's real accept() instead of just returning true, because that is the
        // step in which the dialog writes its own settings to the printer.
        TQtReportFrontEnd::SetPrintDialogHook([](QPrintDialog &ADialog) {
            ADialog.accept();
            return ADialog.result() == QDialog::Accepted;
        });
        const qsizetype logged = FServer->PageLog().size();
        QVERIFY(frontEnd.Print(report->Renderer, options));

        const QString pdf = WaitForPdf(logged);
        QVERIFY2(!pdf.isEmpty(), "cups-pdf hat keine PDF-Datei geschrieben");
        QVERIFY2(CardText(pdf).contains(QStringLiteral("Dialog Druck")), qPrintable(CardText(pdf)));
        const QList<QSizeF> sizes = PdfPageSizes(pdf);
        QCOMPARE(sizes.size(), 1);
        QVERIFY2(IsCard(sizes.first()), qPrintable(Describe(sizes)));
    }

    // Unlike a direct Print with a printer name, the preview's button opens the dialog even though
    // the job names its printer; that name and the copies become the preselection.
    void previewPrintButtonAsksWithTheJobsPrinter()
    {
        if (!FServer)
            QSKIP(qPrintable(FSkipReason));
        auto report = LoadFixture(QStringLiteral("card_name.fr3"), QStringLiteral("Aus der Vorschau"));
        TReportPrintOptions options = Options(cPrinter, QStringLiteral("Vorschaudruck"));
        options.Copies = 2;
        TfrmReportPreview frm(report->Renderer, options);
        frm.show();
        QString preselected;
        int copies = 0;
        TQtReportFrontEnd::SetPrintDialogHook([&](QPrintDialog &ADialog) {
            preselected = ADialog.printer()->printerName();
            copies = ADialog.printer()->copyCount();
            return false;
        });
        const int jobsBefore = JobCount();
        // The click is handled before mouseClick returns, hook included, so the results can be
        // compared at once.
        QTest::mouseClick(Child<QToolButton>(&frm, QStringLiteral("btnPrint")), Qt::LeftButton);
        QCOMPARE(preselected, cPrinter);
        QCOMPARE(copies, 2);
        QCOMPARE(JobCount(), jobsBefore);
        // Cancelling must not be reported to the operator as an error.
        QVERIFY(FDialogs->Calls().isEmpty());
    }

    void previewShowsPagesAndMovesOn()
    {
        auto report = LoadFixture(QStringLiteral("card_two_sides.fr3"), QStringLiteral("Max Muster"));
        TfrmReportPreview frm(report->Renderer, Options(QString(), QStringLiteral("Karte 4711")));
        frm.show();
        QVERIFY(QTest::qWaitForWindowExposed(&frm));
        QCOMPARE(frm.windowTitle(), QStringLiteral("Vorschau – Karte 4711"));
        auto *lblPage = Child<QLabel>(&frm, QStringLiteral("lblPage"));
        auto *imgPage = Child<QLabel>(&frm, QStringLiteral("imgPage"));
        auto *btnNext = Child<QToolButton>(&frm, QStringLiteral("btnNext"));
        auto *btnPrior = Child<QToolButton>(&frm, QStringLiteral("btnPrior"));
        QVERIFY(lblPage && imgPage && btnNext && btnPrior);

        QCOMPARE(lblPage->text(), QStringLiteral("Seite 1 von 2"));
        QVERIFY(!btnPrior->isEnabled());
        // The landscape front at 100 %: 85.6 mm x 54 mm at the screen's 96 dpi.
        QCOMPARE(PixmapSize(imgPage), QSize(324, 204));
        // The list holds only the texts of the page drawn last: here the front alone, after the
        // click on btnNext the back alone.
        QCOMPARE(report->Renderer.DrawnTexts(), QStringList{QStringLiteral("Max Muster")});

        QTest::mouseClick(btnNext, Qt::LeftButton);
        QCOMPARE(lblPage->text(), QStringLiteral("Seite 2 von 2"));
        // The portrait back swaps the two sides, so the pixmap takes its size from the page shown
        // and not from the first one.
        QCOMPARE(PixmapSize(imgPage), QSize(204, 324));
        QCOMPARE(report->Renderer.DrawnTexts(), QStringList{QStringLiteral("Rückseite 4711")});
        QVERIFY(!btnNext->isEnabled());
        QVERIFY(btnPrior->isEnabled());

        QTest::mouseClick(btnPrior, Qt::LeftButton);
        QCOMPARE(lblPage->text(), QStringLiteral("Seite 1 von 2"));
    }

    // Zooms by steps, to the whole page and back to 100 %, checking the pixmap as well as the
    // label.
    void previewZooms()
    {
        auto report = LoadFixture(QStringLiteral("card_name.fr3"), QStringLiteral("Zoom"));
        TfrmReportPreview frm(report->Renderer, Options(QString(), QStringLiteral("Zoom")));
        frm.resize(800, 600);
        frm.show();
        QVERIFY(QTest::qWaitForWindowExposed(&frm));
        auto *imgPage = Child<QLabel>(&frm, QStringLiteral("imgPage"));
        auto *lblZoom = Child<QLabel>(&frm, QStringLiteral("lblZoom"));
        auto *scbPage = Child<QScrollArea>(&frm, QStringLiteral("scbPage"));
        QVERIFY(imgPage && lblZoom && scbPage);
        QCOMPARE(lblZoom->text(), QStringLiteral("100 %"));

        QTest::mouseClick(Child<QToolButton>(&frm, QStringLiteral("btnZoomIn")), Qt::LeftButton);
        QCOMPARE(lblZoom->text(), QStringLiteral("150 %"));
        // Computed from the unrounded page size: 85.6 / 25.4 x 96 x 1.5 = 485.3 and 54 / 25.4 x 96
        // x 1.5 = 306.1. Scaling the rounded 324 pixels would give 486.
        QCOMPARE(PixmapSize(imgPage), QSize(485, 306));

        QTest::mouseClick(Child<QToolButton>(&frm, QStringLiteral("btnZoomOut")), Qt::LeftButton);
        QTest::mouseClick(Child<QToolButton>(&frm, QStringLiteral("btnZoomOut")), Qt::LeftButton);
        QCOMPARE(lblZoom->text(), QStringLiteral("75 %"));

        // The whole card fits the window and fills it in one direction.
        QTest::mouseClick(Child<QToolButton>(&frm, QStringLiteral("btnWholePage")), Qt::LeftButton);
        // Read after the click, since scroll bars that come or go with the zoom change the size of
        // the viewport.
        const QSize room = scbPage->viewport()->size();
        const QSize page = PixmapSize(imgPage);
        QVERIFY2(page.width() <= room.width() && page.height() <= room.height(),
                 qPrintable(QStringLiteral("%1x%2 in %3x%4").arg(page.width()).arg(page.height()).arg(room.width()).arg(room.height())));
        // One direction is enough, as the card and the viewport have different proportions. The 40
        // pixels leave room for a margin around the page.
        QVERIFY2(page.width() > room.width() - 40 || page.height() > room.height() - 40,
                 qPrintable(QStringLiteral("%1x%2 in %3x%4").arg(page.width()).arg(page.height()).arg(room.width()).arg(room.height())));
        // The fit must also enlarge a small page. At 150 % the card is just 485 pixels wide in a
        // window of 800; the width would allow at most about 800 / 323.5 = 2.47.
        QVERIFY(frm.Zoom() > 1.5);

        QTest::mouseClick(Child<QToolButton>(&frm, QStringLiteral("btnZoom100")), Qt::LeftButton);
        QCOMPARE(PixmapSize(imgPage), QSize(324, 204));
    }

    // QtTest finds this function by its name and runs previewExportsPdf once for each row.
    void previewExportsPdf_data()
    {
        QTest::addColumn<bool>("existing");
        QTest::newRow("new file is written") << false;
        QTest::newRow("existing file is replaced") << true;
    }

    void previewExportsPdf()
    {
        QFETCH(bool, existing);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString path = dir.filePath(QStringLiteral("karte.pdf"));
        // The old file is filled with a long run of x that the check further down would find again
        // if the export wrote over the beginning and left the rest. The inner block closes the
        // file before the export opens it.
        if (existing) {
            QFile old(path);
            QVERIFY(old.open(QIODevice::WriteOnly));
            old.write(QByteArray(50000, 'x'));
        }
        auto report = LoadFixture(QStringLiteral("card_two_sides.fr3"), QStringLiteral("Export Muster"));
        TfrmReportPreview frm(report->Renderer, Options(QString(), QStringLiteral("Export")));
        frm.show();
        // Answers the question for the file name in advance, so it has to stand before the click.
        TfrmReportPreview::SetNextPdfFileName(path);
        QTest::mouseClick(Child<QToolButton>(&frm, QStringLiteral("btnExportPdf")), Qt::LeftButton);

        // Empty in both rows: neither an error nor a question about replacing the file went to the
        // operator.
        QVERIFY(FDialogs->Calls().isEmpty());
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray content = file.readAll();
        QVERIFY(content.startsWith("%PDF"));
        QVERIFY(!content.contains(QByteArray(1000, 'x')));
        QCOMPARE(PdfPageSizes(path).size(), 2);
        QVERIFY(CardText(path).contains(QStringLiteral("Export Muster")));
    }

    // The folder does not exist, so the file cannot be created. The failure has to arrive as
    // exactly one error message naming the path, so that the operator knows which file is meant.
    void previewExportFailureGoesToTheOperator()
    {
        auto report = LoadFixture(QStringLiteral("card_name.fr3"), QStringLiteral("Kein Ordner"));
        TfrmReportPreview frm(report->Renderer, Options(QString(), QStringLiteral("Export")));
        frm.show();
        TfrmReportPreview::SetNextPdfFileName(QStringLiteral("/gibt/es/nicht/karte.pdf"));
        QTest::mouseClick(Child<QToolButton>(&frm, QStringLiteral("btnExportPdf")), Qt::LeftButton);
        const QStringList errors = FDialogs->Texts(TScriptedDialogs::TKind::Error);
        QCOMPARE(errors.size(), 1);
        QVERIFY2(errors.first().contains(QStringLiteral("/gibt/es/nicht/karte.pdf")), qPrintable(errors.first()));
    }

    // Where Print throws for the same fixture, the preview opens and shows the message in a label.
    // Printing and exporting are disabled, as there is no complete page to put out.
    void previewShowsExpressionErrorInTheWindow()
    {
        auto report = BrokenCardFixture();
        TfrmReportPreview frm(report->Renderer, Options(QString(), QStringLiteral("Fehlerhaft")));
        frm.show();
        QVERIFY(QTest::qWaitForWindowExposed(&frm));
        auto *lblError = Child<QLabel>(&frm, QStringLiteral("lblError"));
        QVERIFY(lblError);
        QVERIFY(lblError->isVisible());
        QVERIFY2(lblError->text().contains(QStringLiteral("Memo1: ")), qPrintable(lblError->text()));
        QVERIFY(!Child<QToolButton>(&frm, QStringLiteral("btnPrint"))->isEnabled());
        QVERIFY(!Child<QToolButton>(&frm, QStringLiteral("btnExportPdf"))->isEnabled());
    }

    void previewRunsModalUntilClosed()
    {
        auto report = LoadFixture(QStringLiteral("card_name.fr3"), QStringLiteral("Modal"));
        TQtReportFrontEnd frontEnd;
        QString title;
        // Has to be set up before Preview, which returns only after the window is closed.
        OnModal([&](QWidget *AModal) {
            title = AModal->windowTitle();
            // Falls back to closing the window itself, so that a missing or renamed button does
            // not leave Preview waiting forever.
            if (auto *btnClose = AModal->findChild<QToolButton *>(QStringLiteral("btnClose")))
                btnClose->click();
            else
                AModal->close();
        });
        frontEnd.Preview(report->Renderer, Options(QString(), QStringLiteral("Modale Vorschau")));
        // Also proves that the action ran: the title would still be empty otherwise.
        QCOMPARE(title, QStringLiteral("Vorschau – Modale Vorschau"));
    }

    void chooseReportFile()
    {
        TQtReportFrontEnd frontEnd;
        TQtReportFrontEnd::SetNextReportFileName(QStringLiteral("/vorlagen/karte.fr3"));
        QCOMPARE(frontEnd.ChooseReportFile(QStringLiteral("Fast-Reports (*.fr3)")), QStringLiteral("/vorlagen/karte.fr3"));

        // The answer is used once; then the real dialog comes, with the engine's filter.
        QStringList filters;
        OnModal([&](QWidget *AModal) {
            // If another kind of window opened, filters stays empty and the last comparison fails.
            if (auto *dialog = qobject_cast<QFileDialog *>(AModal))
                filters = dialog->nameFilters();
            AModal->close();
        });
        // Closing the dialog counts as cancelling, which gives an empty file name.
        QCOMPARE(frontEnd.ChooseReportFile(QStringLiteral("Fast-Reports (*.fr3)")), QString());
        QCOMPARE(filters, QStringList{QStringLiteral("Fast-Reports (*.fr3)")});
    }

private:
    // Leaves the other options at their defaults; tests that need copies or a preferred printer
    // set them afterwards. An empty APrinter means that Print asks through the dialog.
    static TReportPrintOptions Options(const QString &APrinter, const QString &AJobName)
    {
        TReportPrintOptions options;
        options.Printer = APrinter;
        options.JobName = AJobName;
        return options;
    }

    // Size in logical pixels, so the expected numbers hold on scaled screens too: a pixmap of 648
    // x 408 with a device pixel ratio of 2 gives 324 x 204.
    static QSize PixmapSize(const QLabel *ALabel)
    {
        const QPixmap pixmap = ALabel->pixmap();
        return pixmap.deviceIndependentSize().toSize();
    }

    // Jobs the private server has seen; 0 without a server, where no job can be queued anywhere.
    int JobCount() const { return FServer ? FServer->JobCount() : 0; }

    // Waits until CUPS has finished a job after the AJobsBefore it had logged, and returns the newest PDF;
    // empty when none came.
    QString WaitForPdf(qsizetype AJobsBefore)
    {
        // qWaitFor keeps processing events while it waits and returns as soon as the log has
        // grown, so the full timeout is only spent when no job comes through.
        if (!QTest::qWaitFor([&] { return FServer->PageLog().size() > AJobsBefore; }, cJobTimeoutMs))
            return QString();
        const QStringList files = FServer->OutputFiles();
        return files.isEmpty() ? QString() : files.constLast();
    }

    // Empty when no server can be run here; the tests that need a queue check this pointer and
    // skip.
    std::unique_ptr<TCupsTestServer> FServer;
    // Empty exactly when a server can be used, otherwise the text shown for each skipped test.
    QString FSkipReason;
    // A member rather than a local of initTestCase, because the directory is removed with the
    // object while CUPS_SERVER keeps pointing into it for the whole run.
    QTemporaryDir FNoServerDir;
    // Handed to SetOperatorDialogs and kept here as well, so that the tests can read what was
    // recorded.
    std::shared_ptr<TScriptedDialogs> FDialogs = std::make_shared<TScriptedDialogs>();
};

// Creates the QApplication that the widgets and qApp in OnModal need, then runs the slots. The moc
// file has to be included below because the Q_OBJECT class is declared in a .cpp file.
QTEST_MAIN(TestReportPrint)
#include "tst_report_print.moc"
