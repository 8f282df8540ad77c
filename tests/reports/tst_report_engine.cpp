/*
 * Drives the report engine from loading a template to printing, previewing and PDF export, with
 * the operator's side replaced by recorders. Before a test, init sets up the report module,
 * registers a recording front end and scripted dialogs, and fills a table with three persons. A
 * test then loads a template, adds variables and datasets through oReportEngine, starts an output
 * and reads back what the front end recorded, or looks into dtmReport directly. Loading comes
 * before adding variables, because a freshly loaded report holds none. cleanup unregisters both
 * recorders before the module is freed.
 */
#include "TRecordingReportFrontEnd.h"
#include "TScriptedDialogs.h"
#include "desk/TPersonDataset.h"
#include "foundation/EBadgoraError.h"
#include "foundation/UOperatorDialogs.h"
#include "persons/TPersonTable.h"
#include "reports/IReportFrontEnd.h"
#include "reports/TReportEngine.h"
#include "reports/TReportRenderer.h"
#include "reports/TdtmReport.h"

#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QTemporaryDir>
#include <QTest>

namespace {

// TEST_DATA has to be a string literal from the build, because it is joined with the slash at
// compile time. The path is not checked here, so a test can also ask for a file that does not
// exist.
QString DataFile(const QString &AName)
{
    return QStringLiteral(TEST_DATA "/") + AName;
}

// Same scheme for the folder SHIPPED_REPORTS. The tests compare names and printed texts of these
// templates, so editing a template there can make them fail.
QString ShippedTemplate(const QString &AName)
{
    return QStringLiteral(SHIPPED_REPORTS "/") + AName;
}

// Sets the four columns the tests look at and leaves the rest of the record at its defaults. The
// end date is the same for each person, so only the names tell printed persons apart.
void AddPerson(TPersonTable &ATable, const QString &AId, const QString &AFirst, const QString &ALast)
{
    TPersonRecord record;
    record.cExtUserID = AId;
    record.cVorname = AFirst;
    record.cNachname = ALast;
    record.dZutrittBis = QDate(2027, 3, 31);
    ATable.AppendRecord(record);
}

} // namespace

// Qt Test calls the private slots in turn; a slot ending in _data supplies the rows for the slot
// of the same name without that ending. Q_OBJECT in a .cpp file is why the .moc file is included
// at the end.
class TestReportEngine : public QObject {
    Q_OBJECT

private slots:
    // Runs before each test function, and again before each row of a data-driven one, so counters,
    // variables and dialogs of one run cannot leak into the next.
    void init()
    {
        // Has to come first: the tests use oReportEngine and dtmReport without creating them.
        CreateReportModule();
        FDialogs = std::make_shared<TScriptedDialogs>();
        SetOperatorDialogs(FDialogs);
        SetReportFrontEnd(&FFrontEnd);
        // Resets the counters and options by assigning in place. The object keeps its address, so
        // the pointer registered just above stays valid.
        FFrontEnd = TRecordingReportFrontEnd();
        FTable = std::make_unique<TPersonTable>();
        FTable->Open();
        AddPerson(*FTable, QStringLiteral("1001"), QStringLiteral("Anna"), QStringLiteral("Albrecht"));
        AddPerson(*FTable, QStringLiteral("1002"), QStringLiteral("Seamus"), QStringLiteral("O'Neill"));
        AddPerson(*FTable, QStringLiteral("1003"), QStringLiteral("Carla"), QStringLiteral("Conrad"));
        // Built last because it reads from the table; at this point the table is open and holds
        // its three rows.
        FDataset = std::make_unique<TPersonDataset>(*FTable);
    }

    // Also runs after a failed test. Both recorders are taken out while the module still exists,
    // so nothing stays registered that belongs to this test object.
    void cleanup()
    {
        SetReportFrontEnd(nullptr);
        SetOperatorDialogs(nullptr);
        FreeReportModule();
    }

    // The card print job: template, the person's id and photo, the person table as "Personen".
    void cardShowsOnlyThePersonOfTheId()
    {
        // Loading goes first, so the report's variables afterwards are exactly the two added
        // below.
        oReportEngine->LadeReport(ShippedTemplate(QStringLiteral("Auswertungen/Ausweis.fr3")));
        QCOMPARE(oReportEngine->GibReportBezeichnung(), QStringLiteral("Mitarbeiterausweis"));
        oReportEngine->VariableHinzu(QStringLiteral("KorvelIT"), QStringLiteral("ID"), QStringLiteral("1002"), true);
        oReportEngine->VariableHinzu(QStringLiteral("KorvelIT"), QStringLiteral("FotoPath"), QString(), true);
        // Only the plain pointer is handed over; FDataset stays the owner and outlives the print.
        oReportEngine->AddDataSet(FDataset.get(), QStringLiteral("Personen"));
        // The job name is left empty, so the job takes the name of the template, as the JobName
        // check below shows.
        QVERIFY(oReportEngine->DruckeReport(1, QStringLiteral("Kartendrucker"), QString()));

        QCOMPARE(FFrontEnd.FPrints, 1);
        QVERIFY(FFrontEnd.FTexts.contains(QStringLiteral("Seamus")));
        // The quote doubled for the engine prints as one quote.
        QVERIFY(FFrontEnd.FTexts.contains(QStringLiteral("O'Neill")));
        QVERIFY(FFrontEnd.FTexts.contains(QStringLiteral("Gültig bis 31.03.2027")));
        // The dataset holds three rows, but the id 1002 must select one. The two negative checks
        // catch a card that prints the whole table.
        QVERIFY(!FFrontEnd.FTexts.contains(QStringLiteral("Anna")));
        QVERIFY(!FFrontEnd.FTexts.contains(QStringLiteral("Carla")));
        QCOMPARE(FFrontEnd.FOptions.Printer, QStringLiteral("Kartendrucker"));
        QCOMPARE(FFrontEnd.FOptions.Copies, 1);
        QVERIFY(!FFrontEnd.FOptions.Duplex);
        QCOMPARE(FFrontEnd.FOptions.JobName, QStringLiteral("Mitarbeiterausweis"));
        // A successful print must not have shown the operator anything.
        QVERIFY(FDialogs->Calls().isEmpty());
    }

    // A variable's value is kept as expression source, not as plain text. With the last argument
    // true, the value is put in quotes and inner quotes are doubled: Seamus O'Neill becomes
    // 'Seamus O''Neill'. Without the doubling the literal would end after the O.
    void quotedVariableIsOneLiteral()
    {
        oReportEngine->LadeReport(ShippedTemplate(QStringLiteral("Info/SignaturInfo.fr3")));
        oReportEngine->VariableHinzu(QStringLiteral("korvel"), QStringLiteral("Name"), QStringLiteral("Seamus O'Neill"), true);
        const QList<TReportTemplate::TVariable> variables = dtmReport->frxRep1.Variables();
        QCOMPARE(variables.size(), 1);
        QCOMPARE(variables.first().Category, QStringLiteral("korvel"));
        QCOMPARE(variables.first().Value, QStringLiteral("'Seamus O''Neill'"));
    }

    void signatureSheetShowsItsFourVariables()
    {
        // The folder is deleted when dir goes out of scope, so it must live until the preview has
        // read the picture.
        QTemporaryDir dir;
        QImage signature(200, 80, QImage::Format_RGB32);
        signature.fill(Qt::white);
        const QString picture = dir.filePath(QStringLiteral("pad.jpg"));
        // QImage picks the file format from the ending .jpg. Checking the result here keeps a
        // failed save from looking like a report error later.
        QVERIFY(signature.save(picture));
        oReportEngine->LadeReport(ShippedTemplate(QStringLiteral("Info/SignaturInfo.fr3")));
        oReportEngine->VariableHinzu(QStringLiteral("korvel"), QStringLiteral("Name"), QStringLiteral("Anna Berg"), true);
        oReportEngine->VariableHinzu(QStringLiteral("korvel"), QStringLiteral("Datum"), QStringLiteral("05.03.24 14:07:09"), true);
        oReportEngine->VariableHinzu(QStringLiteral("korvel"), QStringLiteral("Bild"), picture, true);
        oReportEngine->VariableHinzu(QStringLiteral("korvel"), QStringLiteral("SigText"), QStringLiteral("Ich bestätige den Empfang."), true);
        oReportEngine->VorschauReport();
        QCOMPARE(FFrontEnd.FPreviews, 1);
        for (const QString &text : {QStringLiteral("Anna Berg"), QStringLiteral("05.03.24 14:07:09"),
                                    QStringLiteral("Ich bestätige den Empfang.")})
            QVERIFY2(FFrontEnd.FTexts.contains(text), qPrintable(text));
    }

    // The file name "-" is a marker: it makes the test call LadeReport with an empty name. An
    // empty entry skips that call, so those rows test the number of copies alone.
    void guardedCallsShowTheirMessageAndDoNothing_data()
    {
        QTest::addColumn<int>("copies");
        QTest::addColumn<QString>("fileName");
        QTest::addColumn<QString>("message");
        QTest::newRow("0 copies") << 0 << QString() << QStringLiteral("Die Anzahl der Ausdrucke muss größer als 0 sein.");
        QTest::newRow("-1 copies") << -1 << QString() << QStringLiteral("Die Anzahl der Ausdrucke muss größer als 0 sein.");
        QTest::newRow("empty template name") << 1 << QStringLiteral("-") << QStringLiteral("Bitte erst einen Dateinamen übergeben.");
    }

    void guardedCallsShowTheirMessageAndDoNothing()
    {
        QFETCH(int, copies);
        QFETCH(QString, fileName);
        QFETCH(QString, message);
        LoadCard(QStringLiteral("1001"));
        if (fileName == QStringLiteral("-"))
            oReportEngine->LadeReport(QString());
        // The print call runs for each row, as it is the left operand. For 0 and -1 copies it must
        // return false; for 1 copy the result is left open here and the FPrints check decides.
        QVERIFY(!oReportEngine->DruckeReport(copies, QStringLiteral("Kartendrucker"), QString()) || copies > 0);
        // Compares the whole list, so a second message would fail as well as a missing one.
        QCOMPARE(FDialogs->Texts(TScriptedDialogs::TKind::Error), QStringList({message}));
        // In the row with the empty name the card is still loaded, so its one copy is printed; the
        // other rows print nothing.
        QCOMPARE(FFrontEnd.FPrints, copies > 0 ? 1 : 0);
        // An empty file name leaves the loaded template and its variables as they were.
        QCOMPARE(oReportEngine->GibReportBezeichnung(), QStringLiteral("Mitarbeiterausweis"));
        // The two are ID and FotoPath from LoadCard.
        QCOMPARE(dtmReport->frxRep1.Variables().size(), 2);
    }

    void nameOfTheJobReplacesTheTemplateName()
    {
        LoadCard(QStringLiteral("1001"));
        // The job name is trimmed before use: "  Besucherkarte " becomes "Besucherkarte", which
        // then serves both as the report's name and as the name of the job.
        QVERIFY(oReportEngine->DruckeReport(2, QString(), QStringLiteral("  Besucherkarte ")));
        QCOMPARE(oReportEngine->GibReportBezeichnung(), QStringLiteral("Besucherkarte"));
        QCOMPARE(FFrontEnd.FOptions.JobName, QStringLiteral("Besucherkarte"));
        QCOMPARE(FFrontEnd.FOptions.Copies, 2);
        QVERIFY(FFrontEnd.FOptions.Printer.isEmpty());

        FFrontEnd.FPrintResult = false; // the operator cancels the print dialog
        // Blanks trim to nothing, so the name from the first print stays. The false from the front
        // end is passed on as the result of DruckeReport.
        QVERIFY(!oReportEngine->DruckeReport(1, QString(), QStringLiteral("   ")));
        QCOMPARE(oReportEngine->GibReportBezeichnung(), QStringLiteral("Besucherkarte"));
    }

    void loadingRemovesTheTemplatesOwnVariables()
    {
        // The fixture brings "Kopfzeile", "ID", "FotoPath" and "Kopien" in two categories.
        oReportEngine->LadeReport(DataFile(QStringLiteral("id1_card.fr3")));
        // Categories are checked along with the variables: a leftover one would show up beside
        // those added later.
        QVERIFY(dtmReport->frxRep1.Variables().isEmpty());
        QVERIFY(dtmReport->frxRep1.Categories().isEmpty());
        QVERIFY(dtmReport->bDoublePass);
        oReportEngine->VariableHinzu(QStringLiteral("Daten"), QStringLiteral("ID"), QStringLiteral("0"), true);
        // The category was not there after loading, so adding its first variable has to create it.
        QCOMPARE(dtmReport->frxRep1.Categories(), QStringList({QStringLiteral("Daten")}));
    }

    void missingOrDamagedTemplateRaisesAndKeepsTheCurrentOne_data()
    {
        QTest::addColumn<QString>("file");
        QTest::newRow("missing") << DataFile(QStringLiteral("gibt_es_nicht.fr3"));
        QTest::newRow("damaged") << DataFile(QStringLiteral("damaged.fr3"));
    }

    void missingOrDamagedTemplateRaisesAndKeepsTheCurrentOne()
    {
        QFETCH(QString, file);
        // Gives the engine a current template first; without it there would be nothing to keep
        // when the second load fails.
        oReportEngine->LadeReport(ShippedTemplate(QStringLiteral("Auswertungen/Ausweis.fr3")));
        // Written as try and catch because the text of the error is checked too: it must name the
        // file, without its folder.
        try {
            oReportEngine->LadeReport(file);
            QFAIL("no error raised");
        } catch (const EBadgoraError &error) {
            QVERIFY2(error.Message().contains(QFileInfo(file).fileName()), qPrintable(error.Message()));
        }
        QCOMPARE(oReportEngine->GibReportBezeichnung(), QStringLiteral("Mitarbeiterausweis"));
    }

    void pdfExportReplacesAnExistingFile()
    {
        QTemporaryDir dir;
        const QString pdf = dir.filePath(QStringLiteral("karte.pdf"));
        {
            QFile old(pdf);
            QVERIFY(old.open(QIODevice::WriteOnly));
            // Leaves recognisable old content. If the export did not replace it, the file would
            // not start with %PDF.
            old.write("alter Inhalt, der ersetzt werden muss");
        }
        LoadCard(QStringLiteral("1001"));
        oReportEngine->AddDataSet(FDataset.get(), QStringLiteral("Personen"));
        oReportEngine->DruckeReportAsPDF(pdf);
        QByteArray bytes;
        {
            // Closed again before the next export: Windows removes no file that is still open.
            QFile written(pdf);
            QVERIFY(written.open(QIODevice::ReadOnly));
            bytes = written.readAll();
        }
        QVERIFY(bytes.startsWith("%PDF"));
        // The author travels in the document's XMP metadata.
        QVERIFY(bytes.contains("<dc:creator><rdf:Seq><rdf:li>KorvelIT</rdf:li></rdf:Seq></dc:creator>"));
        // The PDF path must not go through the front end, neither as a print nor as a preview.
        QCOMPARE(FFrontEnd.FPrints + FFrontEnd.FPreviews, 0);
        QCOMPARE(dtmReport->frxPDFExport.Author, QStringLiteral("KorvelIT"));

        // A folder that does not exist raises; the engine stays usable.
        QVERIFY_THROWS_EXCEPTION(EBadgoraError, oReportEngine->DruckeReportAsPDF(dir.filePath(QStringLiteral("fehlt/karte.pdf"))));
        // Writes over the PDF from the first export, so this also shows that replacing works twice
        // in a row after an error in between.
        oReportEngine->DruckeReportAsPDF(pdf);
#ifdef Q_OS_WIN
        // A file someone still holds open (QFile shares no deletion) cannot be replaced on Windows: the export
        // raises and the file stays as it was.
        QFile reader(pdf);
        QVERIFY(reader.open(QIODevice::ReadOnly));
        QVERIFY_THROWS_EXCEPTION(EBadgoraError, oReportEngine->DruckeReportAsPDF(pdf));
        QVERIFY(reader.readAll().startsWith("%PDF"));
#endif
    }

    void withoutWindowsPrintingRaisesButPdfWorks()
    {
        // Takes back the front end that init registered. Printing and preview then have nowhere to
        // go and raise, while the PDF export does without it.
        SetReportFrontEnd(nullptr);
        LoadCard(QStringLiteral("1001"));
        QVERIFY_THROWS_EXCEPTION(EBadgoraError, oReportEngine->DruckeReport(1, QStringLiteral("Kartendrucker"), QString()));
        QVERIFY_THROWS_EXCEPTION(EBadgoraError, oReportEngine->VorschauReport());
        QTemporaryDir dir;
        oReportEngine->DruckeReportAsPDF(dir.filePath(QStringLiteral("karte.pdf")));
        QVERIFY(QFile::exists(dir.filePath(QStringLiteral("karte.pdf"))));
    }

    void searchAndStartLoadsTheChosenTemplate()
    {
        // Plays the file the operator picks in the open dialog.
        FFrontEnd.FNextFile = DataFile(QStringLiteral("comma_decimals.fr3"));
        // Added before a template is loaded, so the dataset has to survive the load inside
        // SucheUndStarteReport.
        oReportEngine->AddDataSet(FDataset.get(), QStringLiteral("Personen"));
        // The first argument chooses preview or print, the second gives the copies: true with 1
        // raises FPreviews, false with 3 below prints with Copies 3.
        oReportEngine->SucheUndStarteReport(true, 1);
        QCOMPARE(FFrontEnd.FPreviews, 1);
        QCOMPARE(oReportEngine->GibReportBezeichnung(), QStringLiteral("Besucher"));
        QVERIFY(!FFrontEnd.FTexts.isEmpty());
        QVERIFY(FFrontEnd.FTexts.first().startsWith(QStringLiteral("Besucher: ")));
        oReportEngine->SucheUndStarteReport(false, 3);
        QCOMPARE(FFrontEnd.FPrints, 1);
        QCOMPARE(FFrontEnd.FOptions.Copies, 3);

        FFrontEnd.FNextFile.clear(); // cancelled
        oReportEngine->SucheUndStarteReport(true, 1);
        // Still 1 from the first call, so a cancelled choice starts no output.
        QCOMPARE(FFrontEnd.FPreviews, 1);
        QCOMPARE(oReportEngine->SucheReport(), QString());
    }

    void newPagesGetUniqueNamesAndA4()
    {
        // Starts from a report without pages; the two calls that follow must then give exactly
        // two.
        oReportEngine->NeuerReport();
        oReportEngine->AddPageToReport();
        oReportEngine->AddPageToReport();
        const QList<const TReportObject *> pages = dtmReport->frxRep1.Pages();
        QCOMPARE(pages.size(), 2);
        QCOMPARE(pages.at(0)->Name(), QStringLiteral("Page1"));
        QCOMPARE(pages.at(1)->Name(), QStringLiteral("Page2"));
        QCOMPARE(pages.at(1)->PaperSize(), 9);
        // A4 upright is 210 by 297 millimetres.
        QCOMPARE(pages.at(1)->PaperWidth(), 210.0);
        QCOMPARE(pages.at(1)->PaperHeight(), 297.0);
        QCOMPARE(pages.at(1)->Orientation(), TReportObject::TOrientation::Portrait);
    }

    void descriptionIsTrimmed()
    {
        // Sets the attribute directly on the root, so no template is needed. Only the outer blanks
        // and line breaks go; the break between the two lines stays.
        dtmReport->frxRep1.Root().SetAttribute(QStringLiteral("ReportOptions.Description.Text"),
                                               QStringLiteral("  Zeile 1\r\nZeile 2\r\n"));
        QCOMPARE(oReportEngine->GibReportBeschreibung(), QStringLiteral("Zeile 1\r\nZeile 2"));
    }

    void userFunctionsAreRegisteredOnceAndAnswered()
    {
        // A second registration of the same functions would double this count.
        QCOMPARE(dtmReport->UserFunctions.size(), 12);
        QCOMPARE(dtmReport->UserFunctions.first().Category, QStringLiteral("KorvelIT"));
        // A marker value: after the call with an unknown name it must still be there, so a refused
        // call leaves the result alone.
        QVariant result = QStringLiteral("unberührt");
        QVERIFY(!dtmReport->frxRep1UserFunction(QStringLiteral("Unbekannt"), {1}, result));
        QCOMPARE(result, QVariant(QStringLiteral("unberührt")));
        // The lower-case name must be found too. -90 minutes split into -1 hour and -30 minutes,
        // and both parts keep their sign.
        QVERIFY(dtmReport->frxRep1UserFunction(QStringLiteral("minutetotimestr"), {-90}, result));
        QCOMPARE(result.toString(), QStringLiteral("-1:-30"));
        // 31 January 2024 06:00 plus one day.
        const double january31 = 45322.25;
        QVERIFY(dtmReport->frxRep1UserFunction(QStringLiteral("IncDay"), {january31, 1}, result));
        QCOMPARE(result.toDouble(), january31 + 1);
        QVERIFY_THROWS_EXCEPTION(EBadgoraError,
                                 dtmReport->frxRep1UserFunction(QStringLiteral("INCDAY"), {QStringLiteral("kein Datum"), 1}, result));
    }

private:
    // The card template with the two variables the card print job always sets.
    void LoadCard(const QString &AId)
    {
        // The order matters for the callers that count on exactly two variables afterwards.
        oReportEngine->LadeReport(ShippedTemplate(QStringLiteral("Auswertungen/Ausweis.fr3")));
        oReportEngine->VariableHinzu(QStringLiteral("KorvelIT"), QStringLiteral("ID"), AId, true);
        oReportEngine->VariableHinzu(QStringLiteral("KorvelIT"), QStringLiteral("FotoPath"), QString(), true);
    }

    // Registered by address in init, so it is a member and not a local of one test.
    TRecordingReportFrontEnd FFrontEnd;
    // Shared with the dialog registration, so a test can still read the recorded messages through
    // this pointer.
    std::shared_ptr<TScriptedDialogs> FDialogs;
    std::unique_ptr<TPersonTable> FTable;
    // Declared after FTable, so it is destroyed before the table it was built on.
    std::unique_ptr<TPersonDataset> FDataset;
};

// The tests draw pictures and render pages, so they run with the application object of QTEST_MAIN
// and not with the guiless one.
QTEST_MAIN(TestReportEngine)
#include "tst_report_engine.moc"
