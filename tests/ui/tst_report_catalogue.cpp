/*
 * Drives the report catalogue window in a temporary home folder, with scripted answers in place of
 * dialogs and a recorder in place of preview, print and designer. init builds these surroundings
 * anew for each test and data row, and cleanup takes them down. Most tests copy templates into the
 * area folder, set defaults in the configuration, open the window and trigger an action; they then
 * check the window's model, the files, the configuration and the recorded calls. Templates and
 * defaults have to be in place before the window is shown, since its list is filled by then. The
 * selector dialog is tested by itself, with a list passed in directly.
 */
#include "TScriptedDialogs.h"
#include "desk/TPersonDataset.h"
#include "foundation/UBusyCursor.h"
#include "foundation/UFolders.h"
#include "foundation/UOperatorDialogs.h"
#include "foundation/USettings.h"
#include "persons/TPersonTable.h"
#include "reports/IReportFrontEnd.h"
#include "reports/TReportEngine.h"
#include "reports/TReportRenderer.h"
#include "reports/TReportTemplate.h"
#include "reports/TdtmReport.h"
#include "ui/TDataGrid.h"
#include "ui/TfrmReport.h"
#include "ui/TfrmReportSelector.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QHeaderView>
#include <QFile>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScopeGuard>
#include <QStandardItemModel>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>

#include <memory>

using TInputs = QList<QPair<bool, QString>>; // the operator's answers to the input box: confirmed?, text
using TVariables = QList<TReportTemplate::TVariable>;

namespace {

// Serves as the folder name below ReportsFolder() and as the ending of configuration keys such as
// DEFAULT_REPORT_Auswertungen. Those keys are spelled out in the tests, so a change here must be
// made there too.
const QString CArea = QStringLiteral("Auswertungen");
// Finding this text in the list proves that the window read the file again after the designer had
// saved it.
const QString CDescriptionFromDesigner = QStringLiteral("im Designer geändert");

QString UiData(const QString &AName)
{
    // TEST_DATA must be a macro holding a string literal, because the compiler joins it to the
    // slash; the same goes for SHIPPED_REPORTS below.
    return QStringLiteral(TEST_DATA "/") + AName;
}

QString ShippedTemplate(const QString &AName)
{
    return QStringLiteral(SHIPPED_REPORTS "/") + AName;
}

// What one call of the front end saw of the report module at that moment.
struct TEngineCall {
    QString Kind; // "Vorschau", "Drucken", "Designer"
    QString FileName;
    QString ReportName;
    // Copied at the time of the call, so later changes to the engine's template do not alter what
    // a test compares.
    TVariables Variables;
    // The list is a copy, but its entries still point to the datasets: RowCount() answers for the
    // moment the test asks, and the dataset must still exist then.
    TReportDatasetList Datasets;
    TReportPrintOptions Options;
    int PageCount = 0;
    // Filled by Design alone; it stays empty for preview and print.
    QString PaperSize;
    QStringList Texts; // drawn on page 1 of a preview, when the test asks for it
};

// Stands in for preview, print and designer; the designer saves a changed description, as an operator would.
class TRecordingFrontEnd : public IReportFrontEnd {
public:
    QList<TEngineCall> Calls;
    // Must be set before the action is triggered. Left off, a preview is recorded without drawing,
    // and Texts stays empty.
    bool bRenderPreview = false;

    bool Print(TReportRenderer &, const TReportPrintOptions &AOptions) override
    {
        // The interface hands over a renderer but no template, so the state is taken from the
        // report module's frxRep1. The returned true tells the caller that printing went through.
        Record(QStringLiteral("Drucken"), dtmReport->frxRep1).Options = AOptions;
        return true;
    }
    void Preview(TReportRenderer &ARenderer, const TReportPrintOptions &AOptions) override
    {
        TEngineCall &call = Record(QStringLiteral("Vorschau"), dtmReport->frxRep1);
        call.Options = AOptions;
        // Page 0 may be drawn only if the report has a page at all.
        if (bRenderPreview && ARenderer.PageCount() > 0) {
            // The image is thrown away; the page is drawn so that DrawnTexts() has something to
            // report.
            ARenderer.RenderPageImage(0, 96);
            call.Texts = ARenderer.DrawnTexts();
        }
    }
    bool Design(TReportTemplate &ATemplate, QString &AFileName, const QString &, const IReportContext &,
                const TReportDatasetList &) override
    {
        // Recorded before the description is changed below, so the call shows the template as the
        // designer received it.
        TEngineCall &call = Record(QStringLiteral("Designer"), ATemplate);
        call.FileName = AFileName;
        // value(0) yields a null pointer for a template without pages, where first() would not be
        // allowed.
        const TReportObject *page = ATemplate.Pages().value(0);
        call.PaperSize = page ? page->Attribute(QStringLiteral("PaperSize")) : QString();
        ATemplate.Root().SetAttribute(QStringLiteral("ReportOptions.Description.Text"), CDescriptionFromDesigner);
        // Writes the file for real, because the window can learn of the change only from disk.
        ATemplate.Save(AFileName);
        return true;
    }
    QString ChooseReportFile(const QString &) override { return QString(); }

private:
    // Takes down what preview, print and designer have in common and returns a reference into
    // Calls, so that the caller can add its own details. The reference holds only until the next
    // append, which may move the entries.
    TEngineCall &Record(const QString &AKind, const TReportTemplate &ATemplate)
    {
        TEngineCall call;
        call.Kind = AKind;
        // Design replaces this with the file name it was given.
        call.FileName = dtmReport->cReportFileName;
        call.ReportName = ATemplate.Name();
        call.Variables = ATemplate.Variables();
        call.Datasets = dtmReport->Datasets();
        call.PageCount = int(ATemplate.Pages().size());
        Calls.append(call);
        return Calls.last();
    }
};

// Reads the texts in the model's row order, which is also the displayed order once a heading has
// been sorted. Each row must have an item in AColumn, since item() returns null for an empty cell.
QStringList Column(const QStandardItemModel *AModel, int AColumn)
{
    QStringList texts;
    for (int row = 0; row < AModel->rowCount(); ++row)
        texts.append(AModel->item(row, AColumn)->text());
    return texts;
}

QStringList FilesIn(const QString &AFolder)
{
    // Subfolders are left out, and sorting by name makes two listings comparable with ==.
    return QDir(AFolder).entryList(QDir::Files, QDir::Name);
}

} // namespace

class TestReportCatalogue : public QObject {
    Q_OBJECT

private slots:
    void init()
    {
        FHome = std::make_unique<QTemporaryDir>();
        QVERIFY(FHome->isValid());
        // Set before the report module is created and the person table opened, so that folders
        // looked up from here on belong to this test's home.
        qputenv("BADGORA_HOME", FHome->path().toLocal8Bit());
        FDialogs = std::make_shared<TScriptedDialogs>();
        // The test keeps its own share of the dialogs, through which it queues answers and reads
        // back what was shown.
        SetOperatorDialogs(FDialogs);
        CreateReportModule();
        FFrontEnd = std::make_unique<TRecordingFrontEnd>();
        // The module gets a plain pointer and FFrontEnd stays the owner, so the pointer has to be
        // withdrawn before the object goes.
        SetReportFrontEnd(FFrontEnd.get());
        // The table object outlives the single test, but it is opened again for every one, in that
        // test's new home.
        FPersons.Open();
        FPersonen = std::make_unique<TPersonDataset>(FPersons);
        TfrmReport::SetPersonenDataSet(FPersonen.get());
    }

    void cleanup()
    {
        // The window goes first, because it works with the dataset, front end and dialogs that are
        // withdrawn next. QtTest runs cleanup after a failed test too, so nothing here may rely on
        // the test having reached its end.
        FForm.reset();
        TfrmReport::SetPersonenDataSet(nullptr);
        SetReportFrontEnd(nullptr);
        FreeReportModule();
        SetOperatorDialogs(nullptr);
        // The hook one test installs refers to that test's local variables, so it must not stay
        // behind.
        SetBusyCursorHook(nullptr);
        // Released before the table it was built on is closed.
        FPersonen.reset();
        FPersons.Close();
        // Destroying the QTemporaryDir deletes the folder. It comes last because Windows does not
        // delete files that are still open.
        FHome.reset();
    }

    void listsTheTemplatesDirectlyInTheAreaFolder()
    {
        AddTemplate(ShippedTemplate(QStringLiteral("Auswertungen/Ausweis.fr3")), QStringLiteral("Ausweis.fr3"));
        AddTemplate(UiData(QStringLiteral("catalogue_visitor.fr3")), QStringLiteral("Besucher.fr3"));
        // Neither this template in a subfolder nor the .bak copy below may appear: of four files
        // two are listed.
        AddTemplate(UiData(QStringLiteral("catalogue_visitor.fr3")), QStringLiteral("Archiv/Alt.fr3"));
        AddTemplate(UiData(QStringLiteral("catalogue_visitor.fr3")), QStringLiteral("Besucher.fr3.bak"));
        Open(CArea, QStringLiteral("0"));

        // The folder ends in a separator, so a file name can be appended to it as it is.
        QCOMPARE(FForm->sReportOrdner, ReportsFolder() + CArea + QDir::separator());
        QCOMPARE(FForm->pnlOrdner->text(), QDir::toNativeSeparators(FForm->sReportOrdner));
        // The rows follow the file names, Ausweis before Besucher. The titles would sort the other
        // way round, so this order cannot have come from them.
        QCOMPARE(Column(FForm->vtReports, TfrmReport::colName),
                 QStringList({QStringLiteral("Mitarbeiterausweis"), QStringLiteral("Besucherausweis")}));
        QCOMPARE(FForm->vtReports->item(1, TfrmReport::colBeschreibung)->text(),
                 QStringLiteral("Tagesausweis für Besucher mit der Nummer des Vorgangs."));
        // The full path identifies a row's template, yet the operator does not see it: the column
        // is filled but hidden.
        QCOMPARE(Column(FForm->vtReports, TfrmReport::colDatei),
                 QStringList({AreaFile(QStringLiteral("Ausweis.fr3")), AreaFile(QStringLiteral("Besucher.fr3"))}));
        QVERIFY(FForm->grdMain->isColumnHidden(TfrmReport::colDatei));
        QVERIFY(!FForm->grdMain->isColumnHidden(TfrmReport::colStandard));
        // A row is current straight after opening, and that is why the four actions below are
        // enabled without a click.
        QCOMPARE(FForm->grdMain->currentIndex().row(), 0);
        for (QAction *action : {FForm->actVorschau, FForm->actDrucken, FForm->actEdit, FForm->actDelete})
            QVERIFY2(action->isEnabled(), qPrintable(action->text()));
        QVERIFY(FDialogs->Calls().isEmpty());
    }

    void toolBarOffersTheActionsInOrder()
    {
        Open(CArea, QStringLiteral("0"));
        QStringList texts;
        // Separators are written as a bar, so that one comparison covers the grouping as well as
        // the order.
        for (const QAction *action : FForm->ToolBarMain->actions())
            texts.append(action->isSeparator() ? QStringLiteral("|") : action->text());
        QCOMPARE(texts, QStringList({QStringLiteral("Schlie&ßen"), QStringLiteral("|"), QStringLiteral("Vorschau"),
                                     QStringLiteral("Hinzufügen (F4)"), QStringLiteral("Bearbeiten (F5)"),
                                     QStringLiteral("Löschen (F6)"), QStringLiteral("|"), QStringLiteral("Standard"),
                                     QStringLiteral("Standard PDF")}));
        // isVisible() is true only once the window itself is shown, so these checks depend on Open
        // having shown it.
        QVERIFY(FForm->docTop->isVisible());
        QVERIFY(!FForm->pnlBottom->isVisible());
        QCOMPARE(FForm->actInsert->shortcut(), QKeySequence(Qt::Key_F4));
        QCOMPARE(FForm->actEdit->shortcut(), QKeySequence(Qt::Key_F5));
        QCOMPARE(FForm->actDelete->shortcut(), QKeySequence(Qt::Key_F6));
    }

    void missingAreaFolderIsCreatedEmpty()
    {
        const QString folder = ReportsFolder() + QStringLiteral("Neu");
        QVERIFY(!QDir(folder).exists());
        Open(QStringLiteral("Neu"), QStringLiteral("0"));

        QVERIFY(QDir(folder).exists());
        QCOMPARE(FForm->vtReports->rowCount(), 0);
        // These four need a template to work on, and an empty list has none.
        for (QAction *action : {FForm->actVorschau, FForm->actDrucken, FForm->actEdit, FForm->actDelete})
            QVERIFY2(!action->isEnabled(), qPrintable(action->text()));
        // The default buttons stay usable on an empty list, where they clear the stored default;
        // see standardOnEmptyListRemovesTheDefault.
        QVERIFY(FForm->actSetDefault->isEnabled());
        QVERIFY(FForm->actSetDefaultPDF->isEnabled());
        // A double click on the empty list previews nothing.
        emit FForm->grdMain->doubleClicked(QModelIndex());
        QVERIFY(FFrontEnd->Calls.isEmpty());
        QVERIFY(FDialogs->Calls().isEmpty());
    }

    void standardSwitchedOffHidesButtonsAndColumn()
    {
        // Built by hand instead of with Open, because bStandardBtn has to be set between creating
        // the window and showing it.
        FForm = std::make_unique<TfrmReport>();
        FForm->ReportBereich = CArea;
        FForm->bStandardBtn = false;
        FForm->show();
        QVERIFY(!FForm->actSetDefault->isVisible());
        QVERIFY(!FForm->actSetDefaultPDF->isVisible());
        QVERIFY(!FForm->sepStandard->isVisible());
        QVERIFY(FForm->grdMain->isColumnHidden(TfrmReport::colStandard));
    }

    void defaultColumn_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("printDefault");
        QTest::addColumn<QString>("pdfDefault");
        QTest::addColumn<QString>("shown");
        // QtTest stores a plain literal as a QString, so it fits the columns declared above.
        QTest::newRow("print default shows Druck") << "Ausweis.fr3" << "Ausweis.fr3" << "" << "Druck";
        // The print default names a file that is not in the folder. It adds no row and no mark,
        // and just the PDF default shows.
        QTest::newRow("PDF default shows PDF") << "Ausweis.fr3" << "Besucher.fr3" << "Ausweis.fr3" << "PDF";
        QTest::newRow("both defaults show Druck/ PDF") << "Ausweis.fr3" << "Ausweis.fr3" << "Ausweis.fr3" << "Druck/ PDF";
        QTest::newRow("no default shows nothing") << "Ausweis.fr3" << "" << "" << "";
        // The file still gets its row with the ending in capitals, but defaults are matched letter
        // by letter: Ausweis.fr3 does not mark Ausweis.FR3.
        QTest::newRow("default in other letter case is not shown") << "Ausweis.FR3" << "Ausweis.fr3" << "ausweis.FR3" << "";
    }

    void defaultColumn()
    {
        QFETCH(QString, file);
        QFETCH(QString, printDefault);
        QFETCH(QString, pdfDefault);
        QFETCH(QString, shown);
        AddTemplate(ShippedTemplate(QStringLiteral("Auswertungen/Ausweis.fr3")), file);
        // For a row without a default this stores an empty value, which the window must treat like
        // no default.
        WriteConfigIni(QStringLiteral("REPORTE"), QStringLiteral("DEFAULT_REPORT_Auswertungen"), printDefault);
        WriteConfigIni(QStringLiteral("REPORTE"), QStringLiteral("DEFAULT_PDF_REPORT_Auswertungen"), pdfDefault);
        Open(CArea, QStringLiteral("0"));

        QCOMPARE(FForm->vtReports->rowCount(), 1);
        QCOMPARE(FForm->vtReports->item(0, TfrmReport::colStandard)->text(), shown);
    }

    void standardButtonsWriteTheDefaults()
    {
        AddTemplate(ShippedTemplate(QStringLiteral("Auswertungen/Ausweis.fr3")), QStringLiteral("Ausweis.fr3"));
        AddTemplate(UiData(QStringLiteral("catalogue_visitor.fr3")), QStringLiteral("Besucher.fr3"));
        WriteConfigIni(QStringLiteral("REPORTE"), QStringLiteral("DEFAULT_REPORT_Auswertungen"), QStringLiteral("Ausweis.fr3"));
        WriteConfigIni(QStringLiteral("REPORTE"), QStringLiteral("DEFAULT_PDF_REPORT_Auswertungen"), QStringLiteral("Ausweis.fr3"));
        Open(CArea, QStringLiteral("0"));
        // The starting point is one template holding both defaults, so that the two buttons can be
        // seen to move them separately.
        QCOMPARE(Column(FForm->vtReports, TfrmReport::colStandard), QStringList({QStringLiteral("Druck/ PDF"), QString()}));

        SelectRow(1);
        FForm->actSetDefault->trigger();
        QCOMPARE(ReadConfigIni(QStringLiteral("REPORTE"), QStringLiteral("DEFAULT_REPORT_Auswertungen")),
                 QStringLiteral("Besucher.fr3"));
        // The print default has moved to row 1 while the PDF default stays on row 0, which turns
        // "Druck/ PDF" into one mark each.
        QCOMPARE(Column(FForm->vtReports, TfrmReport::colStandard),
                 QStringList({QStringLiteral("PDF"), QStringLiteral("Druck")}));

        // Setting a default fills the list anew, so the row is chosen again instead of counting on
        // the selection to survive.
        SelectRow(1);
        FForm->actSetDefaultPDF->trigger();
        QCOMPARE(ReadConfigIni(QStringLiteral("REPORTE"), QStringLiteral("DEFAULT_PDF_REPORT_Auswertungen")),
                 QStringLiteral("Besucher.fr3"));
        // Now both defaults are on row 1 and the first row has lost its last mark.
        QCOMPARE(Column(FForm->vtReports, TfrmReport::colStandard), QStringList({QString(), QStringLiteral("Druck/ PDF")}));
        QVERIFY(FDialogs->Calls().isEmpty());
    }

    void sortOnAHeadingSurvivesARefill()
    {
        AddTemplate(ShippedTemplate(QStringLiteral("Auswertungen/Ausweis.fr3")), QStringLiteral("Ausweis.fr3"));
        AddTemplate(UiData(QStringLiteral("catalogue_visitor.fr3")), QStringLiteral("Besucher.fr3"));
        Open(CArea, QStringLiteral("0"));
        // The file order (Ausweis.fr3, Besucher.fr3) is not the order of the names.
        const QStringList byName{QStringLiteral("Besucherausweis"), QStringLiteral("Mitarbeiterausweis")};
        // Has the effect of a click on the heading: the header reports the new sort order and the
        // grid sorts by it.
        FForm->grdMain->horizontalHeader()->setSortIndicator(TfrmReport::colName, Qt::AscendingOrder);
        QCOMPARE(Column(FForm->vtReports, TfrmReport::colName), byName);

        // Setting the default refills the list from the folder; the heading's sort stays in force, and the
        // default lands on the template that was selected.
        SelectRow(1);
        FForm->actSetDefault->trigger();
        QCOMPARE(Column(FForm->vtReports, TfrmReport::colName), byName);
        // In the sorted list row 1 is Mitarbeiterausweis, stored in Ausweis.fr3. Had the row
        // number been applied to the file order, Besucher.fr3 would stand here.
        QCOMPARE(ReadConfigIni(QStringLiteral("REPORTE"), QStringLiteral("DEFAULT_REPORT_Auswertungen")),
                 QStringLiteral("Ausweis.fr3"));
        QCOMPARE(Column(FForm->vtReports, TfrmReport::colStandard), QStringList({QString(), QStringLiteral("Druck")}));
    }

    void standardOnEmptyListRemovesTheDefault_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<QString>("key");
        QTest::newRow("Standard") << "actSetDefault" << "DEFAULT_REPORT_Neu";
        QTest::newRow("Standard PDF") << "actSetDefaultPDF" << "DEFAULT_PDF_REPORT_Neu";
    }

    void standardOnEmptyListRemovesTheDefault()
    {
        QFETCH(QString, action);
        QFETCH(QString, key);
        // A default is stored first, so an empty result afterwards can only come from the button.
        WriteConfigIni(QStringLiteral("REPORTE"), key, QStringLiteral("Alt.fr3"));
        Open(QStringLiteral("Neu"), QStringLiteral("0"));
        // The action is looked up by its object name, so the name in the data row must match the
        // one set in the window.
        FForm->findChild<QAction *>(action)->trigger();
        // The fallback "fehlt" tells an emptied key from an absent one: the key must still be
        // there, with nothing in it.
        QCOMPARE(ReadConfigIni(QStringLiteral("REPORTE"), key, QStringLiteral("fehlt")), QString());
    }

    void insertAsksForAName_data()
    {
        const QString taken = QStringLiteral("Es gibt bereits einen Report mit diesem Namen. Nutzen Sie bitte einen anderen Name.");
        // Just the beginning of the message, which is enough because the test compares with
        // startsWith.
        const QString notAFileName = QStringLiteral("Der Report-Name wird als Dateiname verwendet");
        QTest::addColumn<TInputs>("inputs");
        QTest::addColumn<QStringList>("errors"); // the beginnings of the error boxes, in order
        QTest::addColumn<QString>("created");    // file name of the new template; empty: none

        // The text typed before cancelling must not be used.
        QTest::newRow("cancel creates nothing") << TInputs{{false, QStringLiteral("Gäste")}} << QStringList() << QString();
        QTest::newRow("empty answer creates nothing") << TInputs{{true, QString()}} << QStringList() << QString();
        QTest::newRow("blank answer creates nothing") << TInputs{{true, QStringLiteral("   ")}} << QStringList() << QString();
        // A refused name brings the input box back, so each row with an error needs one more
        // answer to end the questions, here a cancel.
        QTest::newRow("existing name asks again, cancel keeps folder")
            << TInputs{{true, QStringLiteral("Ausweis")}, {false, QString()}} << QStringList{taken} << QString();
        QTest::newRow("existing name asks again, a free name is created")
            << TInputs{{true, QStringLiteral("Ausweis")}, {true, QStringLiteral("Gäste")}} << QStringList{taken}
            << QStringLiteral("Gäste.fr3");
        // AUSWEIS and Ausweis would be the same file on Windows, so the check for a taken name
        // ignores letter case, unlike the match of defaults.
        QTest::newRow("existing name in other letter case asks again")
            << TInputs{{true, QStringLiteral("AUSWEIS")}, {false, QString()}} << QStringList{taken} << QString();
        // As a path this would lead out of the area folder, to a file beside it.
        QTest::newRow("parent folder rejected")
            << TInputs{{true, QStringLiteral("../Fremd")}, {false, QString()}} << QStringList{notAFileName} << QString();
        QTest::newRow("two dots rejected")
            << TInputs{{true, QStringLiteral("..")}, {false, QString()}} << QStringList{notAFileName} << QString();
        // The doubled backslash is a single one in the answer. It separates folders on Windows and
        // must be refused on other systems too.
        QTest::newRow("backslash rejected")
            << TInputs{{true, QStringLiteral("Archiv\\Neu")}, {false, QString()}} << QStringList{notAFileName} << QString();
        QTest::newRow("forbidden character rejected, then accepted")
            << TInputs{{true, QStringLiteral("Ausweis?")}, {true, QStringLiteral("Ausweis 2")}}
            << QStringList{notAFileName} << QStringLiteral("Ausweis 2.fr3");
        // Windows reserves device names in any letter case, and this message quotes the name as it
        // was typed.
        QTest::newRow("device name rejected")
            << TInputs{{true, QStringLiteral("con")}, {false, QString()}}
            << QStringList{QStringLiteral("Der Name \"con\" ist unter Windows ein Gerätename")} << QString();
    }

    void insertAsksForAName()
    {
        QFETCH(TInputs, inputs);
        QFETCH(QStringList, errors);
        QFETCH(QString, created);
        AddTemplate(ShippedTemplate(QStringLiteral("Auswertungen/Ausweis.fr3")), QStringLiteral("Ausweis.fr3"));
        Open(CArea, QStringLiteral("0815"));
        const QStringList before = FilesIn(FForm->sReportOrdner);
        // Also takes stock one level up, to notice a file that a name like ../Fremd would put
        // beside the area folder.
        const QStringList reportsBefore = QDir(ReportsFolder()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
        // All answers are queued before the action starts, since trigger() returns only after the
        // last question has been dealt with.
        for (const auto &input : inputs)
            FDialogs->QueueInput(input.first, input.second);

        FForm->actInsert->trigger();

        const QList<TScriptedDialogs::TCall> &calls = FDialogs->Calls();
        // As many boxes as answers: no answer was left over and no question came unexpectedly. It
        // also makes sure that calls has a first entry.
        QCOMPARE(FDialogs->Texts(TScriptedDialogs::TKind::Input).size(), inputs.size());
        QCOMPARE(calls.first().cText, QStringLiteral("Geben Sie einen Report-Namen ein!"));
        QCOMPARE(calls.first().Captions, QStringList{QStringLiteral("Report-Name")});
        const QStringList shown = FDialogs->Texts(TScriptedDialogs::TKind::Error);
        QCOMPARE(shown.size(), errors.size());
        for (int i = 0; i < errors.size(); ++i)
            QVERIFY2(shown.at(i).startsWith(errors.at(i)), qPrintable(shown.at(i)));
        QCOMPARE(QDir(ReportsFolder()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), reportsBefore);

        // When nothing is created, the folder, the front end and the list must all be as they
        // were.
        if (created.isEmpty()) {
            QCOMPARE(FilesIn(FForm->sReportOrdner), before);
            QVERIFY(FFrontEnd->Calls.isEmpty());
            QCOMPARE(FForm->vtReports->rowCount(), 1);
            return;
        }
        const QString fileName = FForm->sReportOrdner + created;
        QCOMPARE(FFrontEnd->Calls.size(), 1);
        const TEngineCall &design = FFrontEnd->Calls.first();
        QCOMPARE(design.Kind, QStringLiteral("Designer"));
        QCOMPARE(design.FileName, fileName);
        // The last answer is the accepted one; refused names before it leave no trace in the
        // report.
        QCOMPARE(design.ReportName, inputs.last().second);
        // The data id arrives in quotes, as text, so 0815 keeps its leading zero. Nothing else is
        // set for a new template.
        QCOMPARE(design.Variables, TVariables({{QStringLiteral("Daten"), QStringLiteral("ID"), QStringLiteral("'0815'")}}));
        QCOMPARE(design.PageCount, 1);
        QCOMPARE(design.PaperSize, QStringLiteral("9"));
        // The list is rebuilt after the designer: the new template with what the designer saved.
        QCOMPARE(FForm->vtReports->rowCount(), 2);
        const QStringList files = Column(FForm->vtReports, TfrmReport::colDatei);
        // The row is searched by path, because its position depends on the name: "Ausweis 2.fr3"
        // and "Gäste.fr3" need not land on the same side of Ausweis.fr3.
        const int row = files.indexOf(fileName);
        QVERIFY(row >= 0);
        QCOMPARE(FForm->vtReports->item(row, TfrmReport::colName)->text(), inputs.last().second);
        QCOMPARE(FForm->vtReports->item(row, TfrmReport::colBeschreibung)->text(), CDescriptionFromDesigner);
    }

    void deleteAsksFirst_data()
    {
        QTest::addColumn<bool>("yes");
        QTest::newRow("yes deletes the file, the default stays") << true;
        QTest::newRow("no keeps the file") << false;
    }

    void deleteAsksFirst()
    {
        QFETCH(bool, yes);
        AddTemplate(ShippedTemplate(QStringLiteral("Auswertungen/Ausweis.fr3")), QStringLiteral("Ausweis.fr3"));
        AddTemplate(UiData(QStringLiteral("catalogue_visitor.fr3")), QStringLiteral("Besucher.fr3"));
        WriteConfigIni(QStringLiteral("REPORTE"), QStringLiteral("DEFAULT_REPORT_Auswertungen"), QStringLiteral("Besucher.fr3"));
        Open(CArea, QStringLiteral("0"));
        // Row 1 is Besucher.fr3, the very template stored as the default.
        SelectRow(1);
        // The answer has to wait in the queue before the action asks.
        FDialogs->QueueYesNo(yes);

        FForm->actDelete->trigger();

        QCOMPARE(FDialogs->Texts(TScriptedDialogs::TKind::YesNo),
                 QStringList{QStringLiteral("Wollen Sie den Report wirklich entfernen?")});
        QCOMPARE(QFileInfo::exists(AreaFile(QStringLiteral("Besucher.fr3"))), !yes);
        QVERIFY(QFileInfo::exists(AreaFile(QStringLiteral("Ausweis.fr3"))));
        QCOMPARE(FForm->vtReports->rowCount(), yes ? 1 : 2);
        // Deleting touches the file alone: the configuration keeps naming Besucher.fr3 even after
        // the file has gone.
        QCOMPARE(ReadConfigIni(QStringLiteral("REPORTE"), QStringLiteral("DEFAULT_REPORT_Auswertungen")),
                 QStringLiteral("Besucher.fr3"));
    }

    void actionsHandTheSelectedTemplateToTheEngine_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<QString>("kind");
        QTest::newRow("Vorschau previews") << "actVorschau" << "Vorschau";
        // An empty action name stands for the double click, which has no QAction to look up.
        QTest::newRow("double click previews") << "" << "Vorschau";
        QTest::newRow("Drucken prints with the print dialog") << "actDrucken" << "Drucken";
        QTest::newRow("Bearbeiten opens the designer") << "actEdit" << "Designer";
    }

    void actionsHandTheSelectedTemplateToTheEngine()
    {
        QFETCH(QString, action);
        QFETCH(QString, kind);
        AddTemplate(ShippedTemplate(QStringLiteral("Auswertungen/Ausweis.fr3")), QStringLiteral("Ausweis.fr3"));
        AddTemplate(UiData(QStringLiteral("catalogue_visitor.fr3")), QStringLiteral("Besucher.fr3"));
        Open(CArea, QStringLiteral("4711"));
        // The second row is taken because the first is already current after opening; an action
        // that ignored the selection would hand over Ausweis.fr3.
        SelectRow(1);

        if (action.isEmpty())
            emit FForm->grdMain->doubleClicked(FForm->vtReports->index(1, TfrmReport::colName));
        else
            FForm->findChild<QAction *>(action)->trigger();

        // Checked before the calls, so that an error box fails the test here and not as a missing
        // call.
        QVERIFY(FDialogs->Calls().isEmpty());
        QCOMPARE(FFrontEnd->Calls.size(), 1);
        const TEngineCall &call = FFrontEnd->Calls.first();
        QCOMPARE(call.Kind, kind);
        QCOMPARE(call.FileName, AreaFile(QStringLiteral("Besucher.fr3")));
        // The template's own value of ID is gone; the catalogue's data id and the default photo are set.
        const TVariables expected = {
            {QStringLiteral("Daten"), QStringLiteral("ID"), QStringLiteral("'4711'")},
            {QStringLiteral("KorvelIT"), QStringLiteral("FotoPath"), QLatin1Char('\'') + DataFolder() + QStringLiteral("default.jpg'")}};
        // Comparing the lists also fixes the order and rules out extra variables, such as one left
        // over from the template.
        QCOMPARE(call.Variables, expected);
        QCOMPARE(call.Datasets.size(), 1);
        QCOMPARE(call.Datasets.first().first, QStringLiteral("Personen"));
        // The cast gives both sides the interface type, which QCOMPARE needs to compare them.
        QCOMPARE(call.Datasets.first().second, static_cast<IReportDataset *>(FPersonen.get()));
        if (kind == QStringLiteral("Drucken")) {
            QCOMPARE(call.Options.Copies, 1);
            QCOMPARE(call.Options.Printer, QString()); // empty: the print dialog asks
        }
        // The designer saved to disk, so seeing its text in the row shows that the list was filled
        // again.
        if (kind == QStringLiteral("Designer"))
            QCOMPARE(FForm->vtReports->item(1, TfrmReport::colBeschreibung)->text(), CDescriptionFromDesigner);
    }

    // A card template shows a person in the preview and the designer, never an empty card.
    void cardShowsTheSelectedOrFirstOrASamplePerson_data()
    {
        QTest::addColumn<bool>("withPersons");
        QTest::addColumn<QString>("selected");
        QTest::addColumn<QString>("id");
        QTest::addColumn<QString>("name");
        // The second person is selected on purpose: falling back to the first one would show Anna
        // and fail.
        QTest::newRow("the selected person") << true << QStringLiteral("1002") << QStringLiteral("1002")
                                             << QStringLiteral("Bernd");
        QTest::newRow("no selection shows the first person")
            << true << QString() << QStringLiteral("1001") << QStringLiteral("Anna");
        QTest::newRow("a selection not in the table shows the first person")
            << true << QStringLiteral("4711") << QStringLiteral("1001") << QStringLiteral("Anna");
        QTest::newRow("an empty table shows a sample person")
            << false << QString() << QStringLiteral("0000") << QStringLiteral("Erika");
    }

    void cardShowsTheSelectedOrFirstOrASamplePerson()
    {
        QFETCH(bool, withPersons);
        QFETCH(QString, selected);
        QFETCH(QString, id);
        QFETCH(QString, name);
        // Without persons the table stays as init opened it, empty in its new home.
        if (withPersons) {
            for (const auto &[extId, first] : {std::pair{QStringLiteral("1001"), QStringLiteral("Anna")},
                                               std::pair{QStringLiteral("1002"), QStringLiteral("Bernd")}}) {
                TPersonRecord record;
                record.cExtUserID = extId;
                record.cVorname = first;
                record.cNachname = QStringLiteral("Muster");
                FPersons.AppendRecord(record);
            }
        }
        // The window asks this function for the selected number. The lambda holds its own copy of
        // the text and can be called at any time.
        TfrmReport::SetSelectedPerson([selected] { return selected; });
        // The function is static and would reach into later tests. The guard removes it even if a
        // failed check leaves the test early.
        const auto unselect = qScopeGuard([] { TfrmReport::SetSelectedPerson(nullptr); });
        AddTemplate(ShippedTemplate(QStringLiteral("Auswertungen/Ausweis.fr3")), QStringLiteral("Ausweis.fr3"));
        Open(CArea, QStringLiteral("0"));
        FFrontEnd->bRenderPreview = true;

        // Preview comes before the designer, so the recorded calls are at 0 and 1 in that order.
        FForm->actVorschau->trigger();
        FForm->actEdit->trigger();

        QVERIFY(FDialogs->Texts(TScriptedDialogs::TKind::Error).isEmpty());
        QCOMPARE(FFrontEnd->Calls.size(), 2);
        const TEngineCall &preview = FFrontEnd->Calls.at(0);
        // Only the preview is drawn, so the name can be looked for there; for the designer the
        // variables below have to suffice.
        QVERIFY2(preview.Texts.contains(name), qPrintable(preview.Texts.join(QLatin1Char('|'))));
        for (const TEngineCall &call : FFrontEnd->Calls) {
            // The person comes first, so the card's filter on <ID> reads it; the data id stays as given.
            QCOMPARE(call.Variables.value(0),
                     (TReportTemplate::TVariable{QStringLiteral("KorvelIT"), QStringLiteral("ID"),
                                                 QLatin1Char('\'') + id + QLatin1Char('\'')}));
            // Two variables are called ID and differ by category: the person's under KorvelIT, the
            // data id '0' under Daten.
            QVERIFY(call.Variables.contains(
                TReportTemplate::TVariable{QStringLiteral("Daten"), QStringLiteral("ID"), QStringLiteral("'0'")}));
            QCOMPARE(call.Datasets.size(), 1);
            // Two persons were entered, while the empty table is replaced by a dataset of one
            // sample row. The count is read after the actions have returned, so that dataset must
            // still exist.
            QCOMPARE(call.Datasets.first().second->RowCount(), withPersons ? 2 : 1);
        }
    }

    void damagedTemplateKeepsTheRowsReadBefore()
    {
        int busy = 0;
        int maxBusy = 0;
        // Counts how deeply the busy cursor is nested: each switch-on adds one, each switch-off
        // takes one away.
        SetBusyCursorHook([&](bool AOn) {
            busy += AOn ? 1 : -1;
            maxBusy = std::max(maxBusy, busy);
        });
        AddTemplate(ShippedTemplate(QStringLiteral("Auswertungen/Ausweis.fr3")), QStringLiteral("Ausweis.fr3"));
        // Zerstört.fr3 sorts after Ausweis.fr3, so the good template has been read by the time the
        // damaged one fails.
        AddTemplate(UiData(QStringLiteral("catalogue_damaged.fr3")), QStringLiteral("Zerstört.fr3"));
        Open(CArea, QStringLiteral("0"));

        const QStringList errors = FDialogs->Texts(TScriptedDialogs::TKind::Error);
        QCOMPARE(errors.size(), 1);
        QVERIFY2(errors.first().contains(QStringLiteral("Zerstört.fr3")), qPrintable(errors.first()));
        QCOMPARE(Column(FForm->vtReports, TfrmReport::colName), QStringList{QStringLiteral("Mitarbeiterausweis")});
        // The grid must be able to repaint again although the filling broke off with an error.
        QVERIFY(FForm->grdMain->updatesEnabled());
        // A highest count of 1 means that the cursor was switched on without nesting, and the
        // final 0 that the error did not leave it on.
        QCOMPARE(maxBusy, 1);
        QCOMPARE(busy, 0);
    }

    void showReportCatalogueRunsModallyAndFreesTheWindow()
    {
        AddTemplate(ShippedTemplate(QStringLiteral("Auswertungen/Ausweis.fr3")), QStringLiteral("Ausweis.fr3"));
        // Becomes null by itself when the window is deleted, which the last check relies on.
        QPointer<TfrmReport> seen;
        QString area, id;
        int rows = -1;
        // ShowReportCatalogue does not return until the window is closed, so the test's steps are
        // queued beforehand and run inside the modal event loop.
        QTimer::singleShot(0, this, [&] {
            seen = qobject_cast<TfrmReport *>(QApplication::activeModalWidget());
            // With no catalogue as the modal window, area and rows keep their starting values and
            // the comparisons below fail, instead of the test hanging.
            if (!seen) {
                // Never leave a window waiting for a person: close whatever catalogue is open.
                for (QWidget *widget : QApplication::topLevelWidgets())
                    if (auto *form = qobject_cast<TfrmReport *>(widget))
                        form->close();
                return;
            }
            // Copied out here, because the window no longer exists when the values are compared.
            area = seen->ReportBereich;
            id = seen->ReportDbID;
            rows = seen->vtReports->rowCount();
            // Ends the modal loop and lets ShowReportCatalogue return.
            seen->actClose->trigger();
        });
        QWidget owner;
        ShowReportCatalogue(CArea, QStringLiteral("0"), &owner);

        QCOMPARE(area, CArea);
        QCOMPARE(id, QStringLiteral("0"));
        QCOMPARE(rows, 1);
        // The owner is still alive at this point, so the window was freed by the call itself and
        // not along with its parent.
        QVERIFY(seen.isNull());
    }

    void selectorPreselectsTheDefault_data()
    {
        QTest::addColumn<QString>("defaultPath");
        QTest::addColumn<int>("selected");
        QTest::newRow("default path present is selected") << "/r/Besucher.fr3" << 1;
        // An unknown default gives -1, no selection, and does not fall back to the first report.
        QTest::newRow("default path missing selects nothing") << "/r/Fehlt.fr3" << -1;
        QTest::newRow("empty default selects nothing") << "" << -1;
        // Paths are compared letter by letter, as in the catalogue's default column.
        QTest::newRow("path in other letter case selects nothing") << "/r/besucher.fr3" << -1;
    }

    void selectorPreselectsTheDefault()
    {
        QFETCH(QString, defaultPath);
        QFETCH(int, selected);
        // Aushilfe stands last against the alphabet, so the names checked below show whether the
        // given order is kept.
        const TfrmReportSelector::TReportList reports = {
            {QStringLiteral("Mitarbeiterausweis"), QStringLiteral("/r/Ausweis.fr3")},
            {QStringLiteral("Besucherausweis"), QStringLiteral("/r/Besucher.fr3")},
            {QStringLiteral("Aushilfe"), QStringLiteral("/r/Aushilfe.fr3")}};
        TfrmReportSelector form;
        // A second Init replaces what the first one offered.
        form.Init(QMap<QString, QString>{{QStringLiteral("Alt"), QStringLiteral("/r/Alt.fr3")}}, QStringLiteral("/r/Alt.fr3"));
        // Had the earlier entry stayed, there would be four names and every index would be off by
        // one.
        form.Init(reports, defaultPath);
        form.show();

        QStringList names;
        for (int i = 0; i < form.cobReports->count(); ++i)
            names.append(form.cobReports->itemText(i));
        QCOMPARE(names, QStringList({QStringLiteral("Mitarbeiterausweis"), QStringLiteral("Besucherausweis"),
                                     QStringLiteral("Aushilfe")}));
        QCOMPARE(form.cobReports->currentIndex(), selected);
        // A list that cannot be edited limits the operator to the offered reports.
        QVERIFY(!form.cobReports->isEditable());
        QCOMPARE(form.windowTitle(), QStringLiteral("Report auswählen"));
        QVERIFY(form.btnOk->isVisible());
        QVERIFY(form.btnCancel->isVisible());
        // Set up this way the dialog offers OK and Cancel; its two other buttons stay hidden.
        QVERIFY(!form.btnUebernehmen->isVisible());
        QVERIFY(!form.btnDrucken->isVisible());
    }

private:
    // ReportsFolder() is asked anew on each use, because every test has its own home; its result
    // already ends in a separator.
    QString AreaFile(const QString &AName) const { return ReportsFolder() + CArea + QDir::separator() + AName; }

    void AddTemplate(const QString &ASource, const QString &ATarget)
    {
        // ATarget may contain a subfolder, as in Archiv/Alt.fr3, and the next line creates
        // whatever is missing of the path.
        const QString target = AreaFile(ATarget);
        QVERIFY(QDir().mkpath(QFileInfo(target).path()));
        // QFile::copy does not overwrite, so a target name can be used once per test. A failed
        // check here leaves just this helper: the test is marked as failed but runs on.
        QVERIFY2(QFile::copy(ASource, target), qPrintable(ASource));
        // The copy takes over the source's permissions. A read-only source would otherwise keep
        // the designer from saving.
        QFile::setPermissions(target, QFile::ReadOwner | QFile::WriteOwner);
    }

    void Open(const QString &AArea, const QString &ADbId)
    {
        // Replaces a window left from an earlier call. The area and id are plain fields, so they
        // have to be set before show().
        FForm = std::make_unique<TfrmReport>();
        FForm->ReportBereich = AArea;
        FForm->ReportDbID = ADbId;
        FForm->show();
    }

    void SelectRow(int ARow)
    {
        // Makes the row current, which is what the actions go by. ARow counts in the model's
        // present order, so after a sort it means the sorted row.
        FForm->grdMain->setCurrentIndex(FForm->vtReports->index(ARow, TfrmReport::colName));
    }

    // Members are destroyed from the bottom up: the window before the dataset, the dataset before
    // the table, the temporary folder last.
    std::unique_ptr<QTemporaryDir> FHome;
    std::shared_ptr<TScriptedDialogs> FDialogs;
    std::unique_ptr<TRecordingFrontEnd> FFrontEnd;
    // Held by value and shared by all tests; init and cleanup open and close it around each one.
    TPersonTable FPersons;
    std::unique_ptr<TPersonDataset> FPersonen;
    std::unique_ptr<TfrmReport> FForm;
};

QTEST_MAIN(TestReportCatalogue)
#include "tst_report_catalogue.moc"
