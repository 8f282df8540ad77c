// Printing from a program without windows: the print plugin, loaded at the first job, prints a report's
// pages on a CUPS queue; failures come back as messages.
#include "TCupsTestServer.h"
#include "TReportFixture.h"
#include "UPdfText.h"

#include "print/TPrintPlugin.h"
#include "reports/IReportFrontEnd.h"
#include "reports/TRendererPages.h"
#include "reports/TReportRenderer.h"
#include "reports/TReportTemplate.h"

#include <QTemporaryDir>
#include <QtTest>

#include <memory>

namespace {

const QString cPrinter = QStringLiteral("Badgora_PDF");
// Jobs go through ghostscript in the cups-pdf backend; a few seconds each, more on a busy machine.
constexpr int cJobTimeoutMs = 60000;

// Each call loads the template anew, so a test owns its report for as long as its TRendererPages
// refers to the renderer inside it. The name passed here is the text that
// bothSidesArriveAtTheQueue looks for in the printed PDF.
std::unique_ptr<TReportFixture> CardFixture()
{
    return LoadCardFixture(QStringLiteral(TEST_DATA "/card_two_sides.fr3"), QStringLiteral("Max Muster"));
}

TReportPrintOptions Options(const QString &APrinter)
{
    TReportPrintOptions options;
    options.Printer = APrinter;
    options.JobName = QStringLiteral("Karte");
    return options;
}

QString CardText(const QString &APath)
{
    // A PDF without readable text becomes an empty string, so the caller's contains() checks fail
    // instead of crashing. simplified() turns line breaks and runs of blanks into single blanks,
    // so a name split over two lines is still found.
    return PdfText(APath).value_or(QString()).simplified();
}

} // namespace

class TestPrintPlugin : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // CUPS_SERVER must be set before libcups is first used, which the plugin does.
        TPrintPlugin::SetFolder(qEnvironmentVariable("BADGORA_BIN"));
        // An empty reason means that a server can be started. Otherwise the text is kept, because
        // the tests that need a real queue show it when they skip.
        FSkipReason = TCupsTestServer::Unavailable();
        if (FSkipReason.isEmpty()) {
            FServer = std::make_unique<TCupsTestServer>();
            QString error;
            QVERIFY2(FServer->Start(cPrinter, error), qPrintable(error));
        } else {
            QVERIFY(FNoServerDir.isValid());
            // Points CUPS at a socket that nobody creates, inside a fresh folder. The "unknown
            // printer" row can thus run without a server and without reaching the queues of the
            // machine.
            qputenv("CUPS_SERVER", QFile::encodeName(FNoServerDir.filePath(QStringLiteral("keiner.sock"))));
        }
    }

    // Ends the server with the tests of this class; the test object itself lives on in main until
    // the program ends.
    void cleanupTestCase() { FServer.reset(); }

    void bothSidesArriveAtTheQueue()
    {
        if (!FServer)
            QSKIP(qPrintable(FSkipReason));
        auto report = CardFixture();
        TRendererPages pages(report->Renderer);
        // Counted before printing, so the wait below looks for growth and does not take entries of
        // an earlier job for this one.
        const qsizetype logged = FServer->PageLog().size();
        QString error;
        QVERIFY2(TPrintPlugin::Print(pages, Options(cPrinter), error), qPrintable(error));

        // The job is finished by the backend after Print has returned. Looking for the output file
        // before the page log has grown could find nothing.
        QVERIFY2(QTest::qWaitFor([&] { return FServer->PageLog().size() > logged; }, cJobTimeoutMs),
                 "CUPS hat den Auftrag nicht beendet");
        const QStringList files = FServer->OutputFiles();
        QVERIFY(!files.isEmpty());
        const QString text = CardText(files.constLast());
        // One text stands on each side of the card, so a job that lost either page fails here.
        QVERIFY2(text.contains(QStringLiteral("Max Muster")) && text.contains(QStringLiteral("Rückseite 4711")),
                 qPrintable(text));
    }

    void failuresComeBackAsMessages_data()
    {
        QTest::addColumn<bool>("broken");
        QTest::addColumn<QString>("printer");
        QTest::addColumn<QString>("message");
        QTest::newRow("unknown printer") << false << QStringLiteral("Gibt es nicht")
                                         << QStringLiteral("Der Drucker \"Gibt es nicht\" ist nicht vorhanden.");
        QTest::newRow("a page that cannot be drawn stops before a job exists")
            << true << cPrinter << QStringLiteral("Memo1: ");
    }

    void failuresComeBackAsMessages()
    {
        QFETCH(bool, broken);
        QFETCH(QString, printer);
        QFETCH(QString, message);
        // The broken card is sent to the real queue name and needs the server to prove that no job
        // was made; the unknown printer fails without one.
        if (broken && !FServer)
            QSKIP(qPrintable(FSkipReason));
        auto report = broken ? BrokenCardFixture() : CardFixture();
        TRendererPages pages(report->Renderer);
        const int jobsBefore = FServer ? FServer->JobCount() : 0;
        QString error;
        QVERIFY(!TPrintPlugin::Print(pages, Options(printer), error));
        // Compares the beginning only: for the broken card just the name of the failing view is
        // fixed, and the rest of the message stays open.
        QVERIFY2(error.startsWith(message), qPrintable(error));
        // A failure while drawing must not leave a started job behind, so the count has to be the
        // same as before the call.
        if (FServer)
            QCOMPARE(FServer->JobCount(), jobsBefore);
    }

private:
    std::unique_ptr<TCupsTestServer> FServer;
    QString FSkipReason;
    // A member and not a local of initTestCase, since the folder is deleted with its object and
    // CUPS_SERVER names a path in it during the later tests.
    QTemporaryDir FNoServerDir;
};

// Runs first, in a process of its own, before the plugin is loaded from the program folder.
class TestMissingPrintPlugin : public QObject {
    Q_OBJECT

private slots:
    void missingPluginIsAMessage()
    {
        QTemporaryDir empty;
        QVERIFY(empty.isValid());
        // The folder exists but is empty, so loading fails for want of the plugin and not because
        // of a bad path.
        TPrintPlugin::SetFolder(empty.path());
        auto report = CardFixture();
        TRendererPages pages(report->Renderer);
        QString error;
        QVERIFY(!TPrintPlugin::Print(pages, Options(cPrinter), error));
        QVERIFY2(error.startsWith(QStringLiteral("Das Druckmodul ")), qPrintable(error));
        QString name;
        // Asking for the default printer needs the plugin as well, and has to report the failed
        // load in the same way as Print.
        QVERIFY(!TPrintPlugin::DefaultPrinter(name, error));
        QVERIFY2(error.contains(QStringLiteral("kann nicht geladen werden")), qPrintable(error));
    }
};

int main(int argc, char *argv[])
{
    QGuiApplication app(argc, argv);
    TestMissingPrintPlugin missing;
    TestPrintPlugin plugin;
    // A bitwise or evaluates both runs, where a logical one would skip the second after a failure.
    // qExec returns the number of failed tests, so the result is 0 only if both classes passed.
    return QTest::qExec(&missing, argc, argv) | QTest::qExec(&plugin, argc, argv);
}

#include "tst_print_plugin.moc"
