/*
 * Drives TCardPrintJob from the person's row to the printed card, with recording doubles for
 * printer, dialogs, progress window, template choice and waiting time. The database is seeded once
 * for all tests, while init builds a new config file, template folder, person table and job before
 * each one. A test changes settings or templates, calls PrintCardAndMark or PrintIdCard, and then
 * compares what the doubles recorded with the printed list and the table's bGedruckt field.
 * Settings that shape the template list have to be written before LoadReportList, which reads
 * them.
 */
#include "TRecordedProgress.h"
#include "TRecordingReportFrontEnd.h"
#include "TScriptedDialogs.h"
#include "TScriptedReportSelection.h"
#include "db/TdtmDB.h"
#include "desk/IReportSelection.h"
#include "desk/TCardPrintJob.h"
#include "foundation/EBadgoraError.h"
#include "foundation/UOperatorDialogs.h"
#include "foundation/UProgress.h"
#include "foundation/USettings.h"
#include "persons/TPersonTable.h"
#include "persons/TPrintedList.h"
#include "reports/IReportFrontEnd.h"
#include "reports/TReportEngine.h"
#include "reports/TReportRenderer.h"
#include "reports/TdtmReport.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace {

const QString cPrinter = QStringLiteral("Kartendrucker");
// Must equal the designation inside the shipped template: WriteTemplate searches for this text,
// and the tests expect it as the job name.
const QString cMitarbeiter = QStringLiteral("Mitarbeiterausweis");
const QString cBesucher = QStringLiteral("Besucherausweis");

// The persons of the desk; the seeded SALTO database holds a JPEG photo for P000003 and P000006, a PNG
// photo for P000007 and none for the others.
struct TDeskPerson {
    const char *cId;
    const char *cVorname;
    const char *cNachname;
};
// The order counts, as one test prints the first five entries. The seed tool is run for seven
// users to match this list.
constexpr TDeskPerson cPersons[] = {
    {"P000001", "Anna", "Albrecht"}, {"P000002", "Bernd", "Berger"}, {"P000003", "Clara", "Conrad"},
    {"P000004", "Dora", "Dietz"},    {"P000005", "Emil", "Engel"},   {"P000006", "Frieda", "Fuchs"},
    {"P000007", "Gustav", "Graf"},
};

// The photo files in the data folder now.
QStringList PhotoFiles()
{
    // The pattern leaves out default.jpg, so the list is empty for a person without a photo as
    // well as after the job has removed its file. Sorting by name keeps comparisons stable.
    return QDir(QString::fromLocal8Bit(qgetenv("BADGORA_HOME")) + QStringLiteral("/Data"))
        .entryList({QStringLiteral("id.*")}, QDir::Files, QDir::Name);
}

// Stands in for the printer and the preview window: records each job and renders its pages.
class TRecordingFrontEnd : public TRecordingReportFrontEnd {
public:
    // Gets an entry for previews as well as prints, in the order in which the jobs ran.
    QStringList FJobNames;
    QStringList FPhotoFiles;                      // id.* files in the data folder while the last job ran
    QList<TReportTemplate::TVariable> FVariables; // the template's variables while the last job ran

    QString Variable(const QString &AName) const
    {
        for (const TReportTemplate::TVariable &variable : FVariables)
            if (variable.Category == QStringLiteral("KorvelIT") && variable.Name == AName)
                return variable.Value;
        return QStringLiteral("<none>");
    }

protected:
    void RecordMore(const TReportPrintOptions &AOptions) override
    {
        FJobNames.append(AOptions.JobName);
        // Both snapshots have to be taken while the job runs: the tests expect the photo file to
        // be gone once the print call returns.
        FVariables = dtmReport->frxRep1.Variables();
        FPhotoFiles = PhotoFiles();
    }
};

} // namespace

class TestCardPrintJob : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void cleanupTestCase();

    void missingTemplateIsReportedAndNotMarked_data();
    void missingTemplateIsReportedAndNotMarked();
    void cardCarriesThePersonAndThePhoto_data();
    void cardCarriesThePersonAndThePhoto();
    void personWithoutAnEndDateGetsACard();
    void waitAfterPrintingFollowsTimerPrint_data();
    void waitAfterPrintingFollowsTimerPrint();
    void previewNeitherWaitsNorMarksNorAsks_data();
    void previewNeitherWaitsNorMarksNorAsks();
    void markIsAppendedOnce_data();
    void markIsAppendedOnce();
    void searchFilterStaysInForce();
    void choiceComesForEveryPersonWithSeveralTemplates();
    void oneTemplateUsesTheDefaultWithoutChoice();
    void cancelledChoicePrintsAndShowsNothing();
    void cancelledPrintDialogNeitherWaitsNorMarks();
    void damagedTemplateStillRunsTheFinalStep();
    void reportListFollowsTheSetting_data();
    void reportListFollowsTheSetting();
    void reportDesignation_data();
    void reportDesignation();

private:
    // The program's folders, in the platform's separators.
    QString TemplateFolder() const
    {
        // Native separators matter because error texts and paths are compared character by
        // character. The trailing separator lets callers append a file name directly.
        return QDir::toNativeSeparators(FHome.path() + QStringLiteral("/reports_benutzer/Auswertungen/"));
    }
    QString DataFolderPath() const { return QDir::toNativeSeparators(FHome.path() + QStringLiteral("/Data/")); }
    // A copy of the shipped card template whose designation (and heading) is ADesignation.
    void WriteTemplate(const QString &AFileName, const QString &ADesignation);
    void UseTwoTemplates();
    // Looks the person up anew on each call, so no test keeps a row number across a print, an
    // append or a filter.
    int Row(const QString &AExtUserID) const { return FTable->FindExtUserID(AExtUserID); }

    QTemporaryDir FHome;
    QTemporaryDir FTemp;
    std::shared_ptr<TScriptedDialogs> FDialogs;
    std::shared_ptr<TRecordedProgress> FProgress;
    std::unique_ptr<TdtmDB> FDtmDB;
    TRecordingFrontEnd FFrontEnd;
    std::unique_ptr<TPersonTable> FTable;
    TPrintedList FPrinted;
    TScriptedReportSelection FSelection;
    // Declared after the table, the printed list and the selection it is built from, so it is also
    // destroyed before them.
    std::unique_ptr<TCardPrintJob> FJob;
    // This list and the two below grow together, one entry per wait: the seconds asked for, the
    // prints made so far and the persons marked so far.
    QList<int> FWaits;
    QList<int> FPrintsAtWait;
    QList<int> FMarksAtWait;
};

void TestCardPrintJob::initTestCase()
{
    QVERIFY(FHome.isValid() && FTemp.isValid());
    qputenv("BADGORA_HOME", FHome.path().toLocal8Bit());
    qputenv("TEMP", FTemp.path().toLocal8Bit());
    FDialogs = std::make_shared<TScriptedDialogs>();
    // The doubles are shared: the program reaches them through the global setter, the tests
    // through these members.
    SetOperatorDialogs(FDialogs);
    FProgress = std::make_shared<TRecordedProgress>();
    SetProgress(FProgress);

    QProcess seed;
    // Puts error output into the same stream, so the readAll() below shows whatever the seed tool
    // said when it fails.
    seed.setProcessChannelMode(QProcess::MergedChannels);
    seed.start(qEnvironmentVariable("BADGORA_BIN") + QStringLiteral("/salto-db-seed"),
               {QStringLiteral("--sqlite"), FTemp.filePath(QStringLiteral("salto.db")), QStringLiteral("--users"),
                QStringLiteral("7")});
    // Also false when the program could not be started at all, not just after the 60 seconds have
    // run out.
    QVERIFY(seed.waitForFinished(60000));
    QVERIFY2(seed.exitStatus() == QProcess::NormalExit && seed.exitCode() == 0, seed.readAll().constData());
    // Created after the seeding and kept for all tests; cleanupTestCase releases it.
    FDtmDB = std::make_unique<TdtmDB>();
}

void TestCardPrintJob::init()
{
    // Keys a previous test wrote, such as UsingReportSelector, would otherwise carry over. What is
    // not written below is truly absent for the test.
    QFile::remove(FHome.filePath(QStringLiteral("CONFIG.INI")));
    WriteConfigIni(QStringLiteral("DB"), QStringLiteral("UsingSaltoDB"), QStringLiteral("1"));
    WriteConfigIni(QStringLiteral("DB"), QStringLiteral("PROVIDER"), QStringLiteral("SQLite"));
    WriteConfigIni(QStringLiteral("DB"), QStringLiteral("DATABASE"), FTemp.filePath(QStringLiteral("salto.db")));
    WriteConfigIni(QStringLiteral("REPORTE"), QStringLiteral("DEFAULT_REPORT_Auswertungen"),
                   QStringLiteral("Ausweis.fr3"));
    WriteConfigIni(QStringLiteral("Badgora"), QStringLiteral("Printer"), cPrinter);
    // An absent TimerPrint means 20 seconds, so 0 is set explicitly as the neutral start value.
    WriteConfigIni(QStringLiteral("Badgora"), QStringLiteral("TimerPrint"), QStringLiteral("0"));

    // Templates left by a previous test would show up in the report list and turn one template
    // into a choice of several.
    QDir(FHome.filePath(QStringLiteral("reports_benutzer"))).removeRecursively();
    QVERIFY(QDir().mkpath(TemplateFolder()));
    QVERIFY(QFile::copy(QStringLiteral(SHIPPED_REPORTS "/Auswertungen/Ausweis.fr3"),
                        TemplateFolder() + QStringLiteral("Ausweis.fr3")));

    CreateReportModule();
    // Assigning in place clears the records but keeps the object's address, which is what the
    // report module is given in the next line.
    FFrontEnd = TRecordingFrontEnd();
    SetReportFrontEnd(&FFrontEnd);
    FDialogs->Clear();
    FProgress->Clear();
    FTable = std::make_unique<TPersonTable>();
    FTable->Open();
    for (const TDeskPerson &person : cPersons) {
        TPersonRecord record;
        record.cExtUserID = QString::fromLatin1(person.cId);
        record.cVorname = QString::fromLatin1(person.cVorname);
        record.cNachname = QString::fromLatin1(person.cNachname);
        // Everyone here has an end date; the person without one is added by the test for that
        // case.
        record.dZutrittBis = QDate(2027, 3, 31);
        FTable->AppendRecord(record);
    }
    FPrinted.Clear();
    FSelection = TScriptedReportSelection();
    FWaits.clear();
    FPrintsAtWait.clear();
    FMarksAtWait.clear();
    FJob = std::make_unique<TCardPrintJob>(*FTable, FPrinted, FSelection);
    // Replaces the real pause, so tests run without delay. It notes the state at the moment of
    // waiting, which lets a test prove the order: card printed, then wait, then mark.
    FJob->SetWait([this](int ASeconds) {
        FWaits.append(ASeconds);
        FPrintsAtWait.append(FFrontEnd.FPrints);
        FMarksAtWait.append(int(FPrinted.Entries().size()));
    });
}

void TestCardPrintJob::cleanup()
{
    // The job goes first because it was built on the table, which goes last. The front end is
    // detached before the report module is freed, so the module does not keep a pointer to it.
    FJob.reset();
    SetReportFrontEnd(nullptr);
    FreeReportModule();
    FTable.reset();
}

void TestCardPrintJob::cleanupTestCase()
{
    FDtmDB.reset();
    // Empty pointers take the doubles out of the global places, so they are not held past the end
    // of the tests.
    SetProgress({});
    SetOperatorDialogs({});
}

// Replaces every occurrence of the shipped designation, compared as UTF-8 bytes. The new text goes
// into the XML unescaped, so it must not contain characters that are special there. A failed check
// in this helper leaves the helper alone: the calling test is marked as failed but runs on.
void TestCardPrintJob::WriteTemplate(const QString &AFileName, const QString &ADesignation)
{
    QFile shipped(QStringLiteral(SHIPPED_REPORTS "/Auswertungen/Ausweis.fr3"));
    QVERIFY(shipped.open(QIODevice::ReadOnly));
    QByteArray content = shipped.readAll();
    content.replace(cMitarbeiter.toUtf8(), ADesignation.toUtf8());
    // AFileName may hold a subfolder, as in "Archiv/Alt.fr3", which has to exist before the file
    // can be opened.
    QVERIFY(QDir().mkpath(QFileInfo(TemplateFolder() + AFileName).path()));
    QFile file(TemplateFolder() + AFileName);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(content), content.size());
}

// Leaves the job with a list of two templates, so that printing asks for a choice. The setting has
// to come before LoadReportList, because with the selector off the list stays empty.
void TestCardPrintJob::UseTwoTemplates()
{
    WriteTemplate(QStringLiteral("Besucher.fr3"), cBesucher);
    WriteConfigIni(QStringLiteral("Badgora"), QStringLiteral("UsingReportSelector"), QStringLiteral("1"));
    FJob->LoadReportList();
    QCOMPARE(FJob->oReportLst.size(), 2);
}

void TestCardPrintJob::missingTemplateIsReportedAndNotMarked_data()
{
    QTest::addColumn<QString>("storedDefault");
    QTest::newRow("default template deleted") << QStringLiteral("Ausweis.fr3");
    // With nothing stored, the path in the message is the folder followed by an empty file name.
    QTest::newRow("no default stored names the folder") << QString();
}

void TestCardPrintJob::missingTemplateIsReportedAndNotMarked()
{
    QFETCH(QString, storedDefault);
    QVERIFY(QFile::remove(TemplateFolder() + QStringLiteral("Ausweis.fr3")));
    WriteConfigIni(QStringLiteral("REPORTE"), QStringLiteral("DEFAULT_REPORT_Auswertungen"), storedDefault);

    FJob->PrintCardAndMark(QStringLiteral("P000003"));

    QCOMPARE(FDialogs->Texts(TScriptedDialogs::TKind::Error),
             QStringList{QStringLiteral("Reportdatei ") + TemplateFolder() + storedDefault +
                         QStringLiteral(" ist nicht vorhanden. Bitte definieren Sie unter \"Reporte\" einen "
                                        "Standard-Report.")});
    QCOMPARE(FFrontEnd.FPrints, 0);
    QVERIFY(FWaits.isEmpty());
    QVERIFY(FPrinted.Entries().isEmpty());
    QVERIFY(!FTable->Boolean(Row(QStringLiteral("P000003")), TPersonField::bGedruckt));
    // Show is followed directly by Close: the missing template ends the job before its progress
    // step, yet the window is closed and the table's updates are released again.
    QCOMPARE(FProgress->Calls(), (QStringList{QStringLiteral("Show Drucke Ausweis... 2"), QStringLiteral("Close")}));
    QVERIFY(!FTable->UpdatesSuspended());
}

void TestCardPrintJob::cardCarriesThePersonAndThePhoto_data()
{
    QTest::addColumn<QString>("id");
    QTest::addColumn<QString>("photo");
    QTest::addColumn<QStringList>("photoFilesWhilePrinting");
    // The file extension follows the format of the stored picture, here .jpg and in the next row
    // .png.
    QTest::newRow("JPEG photo") << QStringLiteral("P000003") << QStringLiteral("id.jpg")
                                << QStringList{QStringLiteral("id.jpg")};
    QTest::newRow("PNG photo") << QStringLiteral("P000007") << QStringLiteral("id.png")
                               << QStringList{QStringLiteral("id.png")};
    // The file list is empty although the card has a picture, since default.jpg does not match
    // id.*.
    QTest::newRow("no photo uses default.jpg")
        << QStringLiteral("P000001") << QStringLiteral("default.jpg") << QStringList();
}

void TestCardPrintJob::cardCarriesThePersonAndThePhoto()
{
    QFETCH(QString, id);
    QFETCH(QString, photo);
    QFETCH(QStringList, photoFilesWhilePrinting);
    const TPersonRecord person = FTable->RecordAt(Row(id));

    FJob->PrintCardAndMark(id);

    QCOMPARE(FFrontEnd.FPrints, 1);
    QCOMPARE(FFrontEnd.FPreviews, 0);
    QCOMPARE(FFrontEnd.FOptions.Printer, cPrinter);
    QCOMPARE(FFrontEnd.FOptions.Copies, 1);
    // An empty job name leaves the template's own name.
    QCOMPARE(FFrontEnd.FOptions.JobName, cMitarbeiter);
    // The variables hold quoted text, so P000003 arrives as 'P000003', quotes included. The photo
    // path below follows the same form.
    QCOMPARE(FFrontEnd.Variable(QStringLiteral("ID")), QLatin1Char('\'') + id + QLatin1Char('\''));
    QCOMPARE(FFrontEnd.Variable(QStringLiteral("FotoPath")),
             QLatin1Char('\'') + DataFolderPath() + photo + QLatin1Char('\''));
    QCOMPARE(FFrontEnd.FPhotoFiles, photoFilesWhilePrinting);
    // The photo was there during printing, as the line above shows, and must not stay in the data
    // folder afterwards.
    QVERIFY(PhotoFiles().isEmpty());

    // The template picks the person's row out of the whole table.
    QVERIFY(FFrontEnd.FTexts.contains(person.cVorname));
    QVERIFY(FFrontEnd.FTexts.contains(person.cNachname));
    QVERIFY(FFrontEnd.FTexts.contains(QStringLiteral("Ausweis-Nr. ") + id));
    // A card that ran through the whole table would bring in the other surnames. FTexts is
    // searched for whole entries, so a surname counts when it stands as a text of its own.
    for (const TDeskPerson &other : cPersons)
        if (QString::fromLatin1(other.cId) != id)
            QVERIFY2(!FFrontEnd.FTexts.contains(QString::fromLatin1(other.cNachname)), other.cNachname);

    // A complete print shows exactly one Update between Show and Close.
    QCOMPARE(FProgress->Calls(), (QStringList{QStringLiteral("Show Drucke Ausweis... 2"),
                                              QStringLiteral("Update Drucke Ausweis... 1"), QStringLiteral("Close")}));
    QVERIFY(FDialogs->Calls().isEmpty());
    QCOMPARE(FPrinted.Entries(), QStringList{id});
    QVERIFY(FTable->Boolean(Row(id), TPersonField::bGedruckt));
    QVERIFY(!FTable->UpdatesSuspended());
}

void TestCardPrintJob::personWithoutAnEndDateGetsACard()
{
    // SALTO users without an expiry have no end date; the card template formats it all the same.
    TPersonRecord open;
    open.cExtUserID = QStringLiteral("P000099");
    open.cVorname = QStringLiteral("Otto");
    open.cNachname = QStringLiteral("Offen");
    // dZutrittBis was left unset, which is the case under test.
    FTable->AppendRecord(open);
    const QString id = open.cExtUserID;

    FJob->PrintCardAndMark(id);

    QVERIFY2(FDialogs->Calls().isEmpty(), qPrintable(FDialogs->Texts(TScriptedDialogs::TKind::Error).join(u'|')));
    QCOMPARE(FFrontEnd.FPrints, 1);
    // The entry must match as a whole, so nothing follows "Gültig bis ": the missing date is
    // formatted as empty text and raises no error.
    QVERIFY2(FFrontEnd.FTexts.contains(QStringLiteral("Gültig bis ")), qPrintable(FFrontEnd.FTexts.join(u'|')));
    QCOMPARE(FPrinted.Entries(), QStringList{id});
}

void TestCardPrintJob::waitAfterPrintingFollowsTimerPrint_data()
{
    QTest::addColumn<QString>("timerPrint");
    QTest::addColumn<int>("seconds");
    // Text that is no number falls back to 20 seconds, as an empty setting does.
    QTest::newRow("abc waits 20") << QStringLiteral("abc") << 20;
    QTest::newRow("0 does not wait") << QStringLiteral("0") << 0;
    QTest::newRow("-5 counts as 0") << QStringLiteral("-5") << 0;
    QTest::newRow("absent waits 20") << QString() << 20;
    QTest::newRow("3 waits 3") << QStringLiteral("3") << 3;
    QTest::newRow("600 waits 600") << QStringLiteral("600") << 600;
    // 600 passes unchanged while 601 is cut to the maximum. Numbers too large for an int count as
    // large numbers, not as unreadable text, so they give the maximum and not 20.
    QTest::newRow("601 waits the maximum") << QStringLiteral("601") << cMaxTimerPrintSeconds;
    QTest::newRow("largest whole number waits the maximum") << QStringLiteral("2147483647") << cMaxTimerPrintSeconds;
    QTest::newRow("beyond 64 bits waits the maximum") << QStringLiteral("99999999999999999999999")
                                                      << cMaxTimerPrintSeconds;
    // The sign still decides when the number does not fit: far below zero becomes 0, like -5.
    QTest::newRow("far below zero counts as 0") << QStringLiteral("-99999999999999999999999") << 0;
}

void TestCardPrintJob::waitAfterPrintingFollowsTimerPrint()
{
    QFETCH(QString, timerPrint);
    QFETCH(int, seconds);
    WriteConfigIni(QStringLiteral("Badgora"), QStringLiteral("TimerPrint"), timerPrint);

    FJob->PrintCardAndMark(QStringLiteral("P000002"));

    // The wait callback runs even for 0 seconds, so the list holds one entry in every row.
    QCOMPARE(FWaits, QList<int>{seconds});
    // The wait comes after the card has gone to the printer and before the person is marked.
    QCOMPARE(FPrintsAtWait, QList<int>{1});
    QCOMPARE(FMarksAtWait, QList<int>{0});
    QCOMPARE(FPrinted.Entries(), QStringList{QStringLiteral("P000002")});
}

void TestCardPrintJob::previewNeitherWaitsNorMarksNorAsks_data()
{
    QTest::addColumn<bool>("marked");
    QTest::newRow("unmarked person stays unmarked") << false;
    QTest::newRow("marked person stays marked once") << true;
}

void TestCardPrintJob::previewNeitherWaitsNorMarksNorAsks()
{
    QFETCH(bool, marked);
    // With two templates and a TimerPrint of 5, a choice or a wait would leave a trace if the
    // preview caused one.
    UseTwoTemplates();
    WriteConfigIni(QStringLiteral("Badgora"), QStringLiteral("TimerPrint"), QStringLiteral("5"));
    const QString id = QStringLiteral("P000006");
    if (marked) {
        // The printed list and the row's bGedruckt field are separate, so the mark is added to the
        // list and then carried over to the row.
        FPrinted.Add(id);
        RefreshPrintedMark(*FTable, FPrinted, id);
    }

    QString error = QStringLiteral("alt");
    // The empty text names no template, and the job falls back to the default one: the job name
    // below is the one of Ausweis.fr3. The last argument asks for a preview.
    QVERIFY(FJob->PrintIdCard(id, *FTable, error, QString(), true));

    // The old text "alt" must be gone: a successful call clears the error and does not merely
    // leave it alone.
    QVERIFY(error.isEmpty());
    QCOMPARE(FFrontEnd.FPreviews, 1);
    QCOMPARE(FFrontEnd.FPrints, 0);
    QCOMPARE(FFrontEnd.FJobNames, QStringList{cMitarbeiter});
    QVERIFY(FFrontEnd.FTexts.contains(QStringLiteral("Frieda")));
    QCOMPARE(FFrontEnd.FPhotoFiles, QStringList{QStringLiteral("id.jpg")});
    QVERIFY(PhotoFiles().isEmpty());
    QVERIFY(FWaits.isEmpty());
    QVERIFY(FSelection.Calls().isEmpty());
    QCOMPARE(FPrinted.Entries(), marked ? QStringList{id} : QStringList());
    QCOMPARE(FTable->Boolean(Row(id), TPersonField::bGedruckt), marked);
    // A preview has no Update between Show and Close, unlike a print.
    QCOMPARE(FProgress->Calls(), (QStringList{QStringLiteral("Show Drucke Ausweis... 2"), QStringLiteral("Close")}));
}

void TestCardPrintJob::markIsAppendedOnce_data()
{
    QTest::addColumn<QStringList>("before");
    QTest::addColumn<int>("prints");
    QTest::addColumn<QStringList>("after");
    QTest::newRow("first print appends") << QStringList{QStringLiteral("P000001")} << 1
                                         << QStringList{QStringLiteral("P000001"), QStringLiteral("P000004")};
    QTest::newRow("second print adds nothing") << QStringList() << 2 << QStringList{QStringLiteral("P000004")};
    // Comparison ignores letter case, and the entry keeps its first spelling: p000004 stays and
    // P000004 is not added.
    QTest::newRow("mark in other letter case counts")
        << QStringList{QStringLiteral("p000004")} << 1 << QStringList{QStringLiteral("p000004")};
}

void TestCardPrintJob::markIsAppendedOnce()
{
    QFETCH(QStringList, before);
    QFETCH(int, prints);
    QFETCH(QStringList, after);
    for (const QString &id : before)
        FPrinted.Add(id);
    ApplyPrintedMarks(*FTable, FPrinted); // as the last load left the rows

    for (int i = 0; i < prints; ++i)
        FJob->PrintCardAndMark(QStringLiteral("P000004"));

    // A mark does not stop a person's card from being printed again; it is the list that must not
    // grow.
    QCOMPARE(FFrontEnd.FPrints, prints);
    QCOMPARE(FPrinted.Entries(), after);
    QVERIFY(FTable->Boolean(Row(QStringLiteral("P000004")), TPersonField::bGedruckt));
}

void TestCardPrintJob::searchFilterStaysInForce()
{
    // Leaves one row in view, the one of Emil Engel. Printing must neither lift the filter nor
    // lose the person behind it.
    FTable->SetFilter({TPersonField::cNachname, TPersonField::cVorname}, QStringLiteral("Engel"), false);
    QCOMPARE(FTable->RowCount(), 1);

    FJob->PrintCardAndMark(QStringLiteral("P000005"));

    QVERIFY(FFrontEnd.FTexts.contains(QStringLiteral("Emil")));
    QVERIFY(FTable->IsFiltered());
    QCOMPARE(FTable->RowCount(), 1);
    // Under the filter the printed person is row 0, so the mark has reached the visible row.
    QVERIFY(FTable->Boolean(0, TPersonField::bGedruckt));
}

void TestCardPrintJob::choiceComesForEveryPersonWithSeveralTemplates()
{
    UseTwoTemplates();
    // Repeats and changes are mixed on purpose: an answer remembered from the previous person
    // would show up as a wrong job name.
    const QStringList choices{cBesucher, cMitarbeiter, cBesucher, cBesucher, cMitarbeiter};
    for (const QString &choice : choices)
        FSelection.QueueChoice(choice);

    for (int i = 0; i < 5; ++i)
        FJob->PrintCardAndMark(QString::fromLatin1(cPersons[i].cId));

    QCOMPARE(FSelection.Calls().size(), 5);
    for (const TScriptedReportSelection::TCall &call : FSelection.Calls()) {
        QCOMPARE(call.ReportLst, FJob->oReportLst);
        // The dialog preselects the default by its path: the default is among the offered paths.
        QCOMPARE(call.cDefaultReport, TemplateFolder() + QStringLiteral("Ausweis.fr3"));
        QCOMPARE(ReportPathOf(call.ReportLst, cMitarbeiter), call.cDefaultReport);
    }
    // The job name comes from the template, so this order proves that each card used the template
    // chosen for it.
    QCOMPARE(FFrontEnd.FJobNames, choices);
    QCOMPARE(FPrinted.Entries().size(), 5);
}

void TestCardPrintJob::oneTemplateUsesTheDefaultWithoutChoice()
{
    WriteConfigIni(QStringLiteral("Badgora"), QStringLiteral("UsingReportSelector"), QStringLiteral("1"));
    // Lies in a subfolder, which the list does not search. One template remains and no choice is
    // needed.
    WriteTemplate(QStringLiteral("Archiv/Besucher.fr3"), cBesucher);
    FJob->LoadReportList();
    QCOMPARE(FJob->oReportLst.size(), 1);

    FJob->PrintCardAndMark(QStringLiteral("P000002"));

    QVERIFY(FSelection.Calls().isEmpty());
    QCOMPARE(FFrontEnd.FJobNames, QStringList{cMitarbeiter});
}

void TestCardPrintJob::cancelledChoicePrintsAndShowsNothing()
{
    UseTwoTemplates();
    // An empty choice stands for a cancelled selection.
    FSelection.QueueChoice(QString());

    FJob->PrintCardAndMark(QStringLiteral("P000003"));

    QCOMPARE(FSelection.Calls().size(), 1);
    QCOMPARE(FFrontEnd.FPrints, 0);
    QVERIFY(FDialogs->Calls().isEmpty());
    // Nothing was shown, so the choice is made before the progress window opens.
    QVERIFY(FProgress->Calls().isEmpty());
    QVERIFY(FWaits.isEmpty());
    QVERIFY(FPrinted.Entries().isEmpty());
    QVERIFY(PhotoFiles().isEmpty());
}

void TestCardPrintJob::cancelledPrintDialogNeitherWaitsNorMarks()
{
    // Without a printer name the print dialog asks; the operator cancels it, so no card was printed.
    WriteConfigIni(QStringLiteral("Badgora"), QStringLiteral("Printer"), QString());
    // Makes the front end report that nothing was printed. FPrints still rises to 1 below, because
    // it counts requests and not finished cards.
    FFrontEnd.FPrintResult = false;

    FJob->PrintCardAndMark(QStringLiteral("P000003"));

    QCOMPARE(FFrontEnd.FPrints, 1);
    QVERIFY(FFrontEnd.FOptions.Printer.isEmpty());
    QVERIFY(FWaits.isEmpty());
    QVERIFY(FPrinted.Entries().isEmpty());
    QVERIFY(FDialogs->Calls().isEmpty());
    // The photo file is removed after a cancelled print too.
    QVERIFY(PhotoFiles().isEmpty());
}

void TestCardPrintJob::damagedTemplateStillRunsTheFinalStep()
{
    QFile damaged(TemplateFolder() + QStringLiteral("Ausweis.fr3"));
    QVERIFY(damaged.open(QIODevice::WriteOnly | QIODevice::Truncate));
    damaged.write("<TfrxReport");
    // Closing writes the broken text to disk before the job reads the template.
    damaged.close();

    QString error;
    // Calls PrintIdCard directly, where the exception reaches the caller.
    QVERIFY_THROWS_EXCEPTION(EBadgoraError,
                             FJob->PrintIdCard(QStringLiteral("P000001"), *FTable, error, QString(), false));

    // Even when the template cannot be read, the progress window must close and the table's
    // updates must resume; otherwise the desk would stay blocked after the error.
    QCOMPARE(FProgress->Calls().last(), QStringLiteral("Close"));
    QVERIFY(!FProgress->IsOpen());
    QVERIFY(!FTable->UpdatesSuspended());
    QCOMPARE(FFrontEnd.FPrints, 0);
}

void TestCardPrintJob::reportListFollowsTheSetting_data()
{
    QTest::addColumn<QString>("usingReportSelector");
    QTest::addColumn<QStringList>("designations");
    QTest::addColumn<QStringList>("files");
    QTest::newRow("selector absent") << QString() << QStringList() << QStringList();
    QTest::newRow("selector off") << QStringLiteral("0") << QStringList() << QStringList();
    // Two of the five templates and files in the folder tree qualify: the blank designation, the
    // one in the subfolder and the text file are left out.
    QTest::newRow("selector on: templates directly in the folder with a designation")
        << QStringLiteral("1") << QStringList{cMitarbeiter, cBesucher}
        << QStringList{QStringLiteral("Ausweis.fr3"), QStringLiteral("Besucher.fr3")};
}

void TestCardPrintJob::reportListFollowsTheSetting()
{
    QFETCH(QString, usingReportSelector);
    QFETCH(QStringList, designations);
    QFETCH(QStringList, files);
    WriteConfigIni(QStringLiteral("Badgora"), QStringLiteral("UsingReportSelector"), usingReportSelector);
    WriteTemplate(QStringLiteral("Besucher.fr3"), cBesucher);
    WriteTemplate(QStringLiteral("Leer.fr3"), QStringLiteral("  "));
    WriteTemplate(QStringLiteral("Archiv/Alt.fr3"), QStringLiteral("Archivausweis"));
    WriteTemplate(QStringLiteral("Notiz.txt"), QStringLiteral("Notiz"));
    // A stale entry shows that loading replaces the list and does not append to it. With the
    // selector off the list must end up empty.
    FJob->oReportLst = {qMakePair(QStringLiteral("Veraltet"), QStringLiteral("/weg.fr3"))};

    FJob->LoadReportList();

    TReportList expected;
    // Pairs each designation with its full path, for example the first with the template folder
    // plus Ausweis.fr3. The order of the entries is compared as well.
    for (int i = 0; i < designations.size(); ++i)
        expected.append(qMakePair(designations[i], TemplateFolder() + files[i]));
    QCOMPARE(FJob->oReportLst, expected);
    // The default path is set in every row, even when the selector is off.
    QCOMPARE(FJob->sDefaultReport, TemplateFolder() + QStringLiteral("Ausweis.fr3"));
}

void TestCardPrintJob::reportDesignation_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("designation");
    QTest::addColumn<bool>("found");
    QTest::newRow("template with designation") << QStringLiteral("Besucher.fr3") << cBesucher << true;
    QTest::newRow("missing file") << QStringLiteral("Fehlt.fr3") << QString() << false;
    QTest::newRow("empty designation") << QStringLiteral("Leer.fr3") << QString() << false;
    // An empty file name leaves the path of the folder itself, which must count as not found.
    QTest::newRow("folder instead of a file") << QString() << QString() << false;
    QTest::newRow("damaged template") << QStringLiteral("Kaputt.fr3") << QString() << false;
}

void TestCardPrintJob::reportDesignation()
{
    QFETCH(QString, file);
    QFETCH(QString, designation);
    QFETCH(bool, found);
    // The blanks around the designation are expected to be trimmed, since the result is compared
    // with the bare text.
    WriteTemplate(QStringLiteral("Besucher.fr3"), QStringLiteral(" ") + cBesucher + QStringLiteral(" "));
    WriteTemplate(QStringLiteral("Leer.fr3"), QString());
    {
        // The inner block closes the file at its end, so the incomplete template is on disk before
        // it is read.
        QFile damaged(TemplateFolder() + QStringLiteral("Kaputt.fr3"));
        QVERIFY(damaged.open(QIODevice::WriteOnly));
        damaged.write("<TfrxReport><TfrxReportPage");
    }

    // Starts with old text, so the rows without a designation prove that the result is emptied and
    // not left as it was.
    QString result = QStringLiteral("alt");
    QCOMPARE(TCardPrintJob::ReportDesignation(TemplateFolder() + file, result), found);
    QCOMPARE(result, designation);
}

// Creates a GUI application when the Qt GUI module is in use, unlike the guiless form; Qt's font
// classes need one.
QTEST_MAIN(TestCardPrintJob)
#include "tst_card_print_job.moc"
