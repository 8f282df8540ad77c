/*
 * Drives the settings dialog the way an operator does and checks what its controls show and what
 * reaches CONFIG.INI. A typical test stores entries, opens a form, changes controls, triggers OK
 * and then reads the file back, since the saved text is what counts. The servers, the services and
 * the two database modules are built once for the whole run, while the settings file, the data
 * folder and the connection script start anew for every test and data row. Messages and the
 * connection dialog are scripted: answers are queued before the click that needs them, and the
 * recorded texts are compared afterwards.
 */
#include "TCupsTestServer.h"
#include "TScriptedConnectDialog.h"
#include "TScriptedDialogs.h"
#include "TSimThread.h"
#include "TTestCertificate.h"
#include "UTestFiles.h"

#include "app/UServices.h"
#include "db/TdtmDB.h"
#include "db/UConnectDialog.h"
#include "desk/UServiceRegistry.h"
#include "desk/UShip.h"
#include "encoder/TEncoder.h"
#include "foundation/UCodePage.h"
#include "foundation/UFolders.h"
#include "foundation/UOperatorDialogs.h"
#include "foundation/USettings.h"
#include "ship/UShipHttps.h"
#include "ui/TfrmSettings.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPrinterInfo>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>
#include <QtTest>

#include <memory>

namespace {

// The test print server is started with this name. It is in the printer list only when FCups is
// set, so tests must check that before they rely on it.
const QString cCupsPrinter = QStringLiteral("Ausweisdrucker");
// Names the encoder tool reports; encoderListComesFromTheTool demands that both are in its list.
// Tests store one and select the other to tell a loaded value from a default.
const QString cEncoder1 = QStringLiteral("Virtueller Encoder 1");
const QString cEncoder2 = QStringLiteral("Virtueller Encoder 2");
// Keys in clear, as typed into the dialog. Put them through StoredKeyOf before writing them to
// CONFIG.INI, because the file holds them in another form.
const QString cKeyA = QStringLiteral("A0A1A2A3A4A5");
const QString cKeyB = QStringLiteral("B0B1B2B3B4B5");

// "Section/Key=Value" entries, written with the system's own writer.
void Store(const QStringList &AEntries)
{
    // Splits at the first slash and the first equals sign, so both must be present and further
    // ones after the equals sign stay in the value. In "DB/UsingSaltoDB=1" the slash is at 2 and
    // the equals sign at 15, so the key is the 15 - 2 - 1 = 12 characters from position 3.
    for (const QString &entry : AEntries) {
        const qsizetype slash = entry.indexOf(QLatin1Char('/'));
        const qsizetype equals = entry.indexOf(QLatin1Char('='));
        WriteConfigIni(entry.left(slash), entry.mid(slash + 1, equals - slash - 1), entry.mid(equals + 1));
    }
}

// The default text keeps a key that is absent apart from one that is present with an empty value;
// several tests depend on that difference.
QString Stored(const QString &ASection, const QString &AKey)
{
    return ReadConfigIni(ASection, AKey, QStringLiteral("<fehlt>"));
}

// Keeps the order and the empty first entry, so a comparison also proves the sequence of the list.
QStringList ItemsOf(const QComboBox *ACombo)
{
    QStringList items;
    for (int i = 0; i < ACombo->count(); ++i)
        items.append(ACombo->itemText(i));
    return items;
}

// An SQLite database file in the data folder, so a connection can really open.
void CreateSqliteDatabase(const QString &AName)
{
    // SQLite accepts a file of zero bytes as an empty database, so no schema is needed to connect.
    // The data folder is deleted before each test, so a test that needs the file has to create it
    // itself.
    WriteFileBytes(TKorvelDB::SqliteFilePath(AName), QByteArray());
}

} // namespace

// Qt Test runs the private slots in the order of their declaration. A slot ending in _data
// supplies the rows for the test of the same name, and init and cleanup surround every single row,
// not just every test.
class TestSettingsDialog : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void windowShowsOnlyOkAndCancel();
    void loadsEveryStoredSetting();
    void fallbacksWhenValuesAreMissingOrBroken_data();
    void fallbacksWhenValuesAreMissingOrBroken();
    void savesEveryControlInOrder();
    void keysKeepTheirStoredForm_data();
    void keysKeepTheirStoredForm();
    void keyShowsInClearOnlyWhileItsButtonIsHeld_data();
    void keyShowsInClearOnlyWhileItsButtonIsHeld();
    void secondsStopAtTheirMaximum_data();
    void secondsStopAtTheirMaximum();
    void signatureTextRule_data();
    void signatureTextRule();
    void enablingRules_data();
    void enablingRules();
    void statusFollowsTheStoredSetting();
    void encoderListComesFromTheTool();
    void missingToolSavesEncoderOff();
    void printerList_data();
    void printerList();
    void testenReportsSuccessAndKeepsValuesAfterCancel();
    void testenReportsFailure_data();
    void testenReportsFailure();
    void shipTransportControlsFollowTheChoice_data();
    void shipTransportControlsFollowTheChoice();
    void shipTransportRoundTrip();
    void certificateFileWithoutCertificate();
    void testenOverHttps_data();
    void testenOverHttps();
    void databaseConfiguration_data();
    void databaseConfiguration();
    void resetPrintedMarks_data();
    void resetPrintedMarks();
    void showSettingsDialogRunsModally_data();
    void showSettingsDialogRunsModally();

private:
    // Gives the caller ownership. Tests that go on to read the file mostly keep the form in an
    // inner block, so it is destroyed before the check or before a second form opens.
    std::unique_ptr<TfrmSettings> NewForm();
    // Deletes just the copy in the test's home folder; init puts it back, so the tool is missing
    // for one row at most. Call it before NewForm, because the form asks the tool while it is
    // being built.
    void RemoveTool() { QFile::remove(FHome.filePath(TEncoder::cToolName)); }

    // Serves as the program's home for the whole run and holds the copied encoder tool and the
    // simulator's state. The folder disappears with the test object.
    QTemporaryDir FHome;
    // Needed just where no test print server can run; it supplies a socket path on which nobody
    // answers.
    QTemporaryDir FNoCupsDir;
    // Stays null when the machine cannot run a test print server. Tests that depend on the printer
    // check this pointer and skip or expect an empty printer.
    std::unique_ptr<TCupsTestServer> FCups;
    // One SHIP simulator with default options serves the whole run; testenOverHttps starts a
    // second one with its own certificate.
    std::unique_ptr<TSimThread> FSim;
    quint16 FiShipPort = 0;
    // Shared with the program through SetOperatorDialogs, so it is emptied between rows instead of
    // being replaced.
    std::shared_ptr<TScriptedDialogs> FDialogs = std::make_shared<TScriptedDialogs>();
    // Replaced before every row, so neither queued answers nor the call count carry over from an
    // earlier row.
    std::shared_ptr<TScriptedConnectDialog> FConnect;
    std::unique_ptr<TdtmDB> FdtmDB;
    std::unique_ptr<TdtmDB2> FdtmDB2;
};

// Runs once before all tests. A failed check here makes Qt Test skip the whole class. The
// environment variables come first because the services and dialogs built later depend on them.
void TestSettingsDialog::initTestCase()
{
    // Names the folder with the built encoder tool, from which init copies. Without it no row
    // could set up its tool, so the run ends here with a clear message.
    QVERIFY2(!qEnvironmentVariable("BADGORA_BIN").isEmpty(), "BADGORA_BIN is not set");
    QVERIFY(FHome.isValid());
    // Has to be set before the program looks up its folders, because init deletes CONFIG.INI and
    // the complete data folder at the paths the program reports.
    qputenv("BADGORA_HOME", QFile::encodeName(FHome.path()));
    qputenv("BADGORA_ENCODER_SIM_STATE", QFile::encodeName(FHome.filePath(QStringLiteral("state"))));
    // The printer list must be known before the first QPrinterInfo call; never the machine's own printers.
    if (TCupsTestServer::Unavailable().isEmpty()) {
        FCups = std::make_unique<TCupsTestServer>();
        QString error;
        // The text filled in by Start becomes the failure message, so the reason shows up in the
        // test log.
        QVERIFY2(FCups->Start(cCupsPrinter, error), qPrintable(error));
    } else {
        // CUPS takes a path in CUPS_SERVER as a local socket. Nothing is ever created under this
        // name, so the query finds no server.
        QVERIFY(FNoCupsDir.isValid());
        qputenv("CUPS_SERVER", QFile::encodeName(FNoCupsDir.filePath(QStringLiteral("keiner.sock"))));
    }
    FSim = std::make_unique<TSimThread>(TSimOptions{});
    // The simulator reports the port it listens on, and tests type that number into the port edit.
    // Zero means that it did not start.
    FiShipPort = FSim->Launch();
    QVERIFY(FiShipPort > 0);
    // From here on messages and questions are recorded and answered by the script, so no box waits
    // for a person during the run.
    SetOperatorDialogs(FDialogs);
    RegisterServices();
    FdtmDB = std::make_unique<TdtmDB>();
    FdtmDB2 = std::make_unique<TdtmDB2>();
}

// Takes things down in the reverse order of initTestCase: the databases, then the connection
// dialog and the services, and the servers last, so the shared SHIP client is released before the
// simulator it talks to.
void TestSettingsDialog::cleanupTestCase()
{
    FdtmDB2.reset();
    FdtmDB.reset();
    SetConnectDialog(nullptr);
    TServiceRegistry::Instance().Clear();
    FSim.reset();
    FCups.reset();
}

void TestSettingsDialog::init()
{
    // Copies the tool only when it is missing, which is the case on the first row and after
    // RemoveTool. QFile::copy never overwrites, so without the check it would fail on every later
    // row.
    const QString tool = FHome.filePath(TEncoder::cToolName);
    if (!QFile::exists(tool))
        QVERIFY(QFile::copy(qEnvironmentVariable("BADGORA_BIN") + QLatin1Char('/') + TEncoder::cToolName, tool));
    // The results of both deletions are ignored on purpose, since at the first row there may be
    // nothing to delete. Afterwards every row starts without stored settings and without database
    // files.
    QFile::remove(ConfigIniPath());
    QDir(DataFolder()).removeRecursively();
    FDialogs->Clear();
    FConnect = std::make_shared<TScriptedConnectDialog>();
    SetConnectDialog(FConnect);
}

// Runs after a failed row as well. The connections are closed before the next init deletes the
// folder with the SQLite files, and no row inherits an open connection that would falsify a status
// label.
void TestSettingsDialog::cleanup()
{
    oDB->DisconnectDB();
    oDB2->DisconnectDB();
}

// The form is shown without being modal, so the test keeps control and can work the widgets
// directly. Showing matters: isVisible answers false for every child of a window that is not
// shown.
std::unique_ptr<TfrmSettings> TestSettingsDialog::NewForm()
{
    auto form = std::make_unique<TfrmSettings>();
    form->show();
    return form;
}

void TestSettingsDialog::windowShowsOnlyOkAndCancel()
{
    const auto form = NewForm();
    QCOMPARE(form->windowTitle(), QStringLiteral("Einstellungen"));
    QCOMPARE(form->size(), QSize(520, 411));
    QVERIFY(form->btnOk->isVisible());
    QVERIFY(form->btnCancel->isVisible());
    // These controls exist as members of the form, so the test can reach them, but the settings
    // window must keep them hidden.
    QVERIFY(!form->btnUebernehmen->isVisible());
    QVERIFY(!form->btnDrucken->isVisible());
    QVERIFY(!form->docTop->isVisible());
    QCOMPARE(form->pgcMain->count(), 3);
    QCOMPARE(form->pgcMain->currentWidget(), form->tbsAllgemein);
    QCOMPARE(form->pgcMain->tabText(2), QStringLiteral("SHIP-Verbindung"));
    QCOMPARE(form->lblSignatureInfo->text(), QStringLiteral("Unterstützte Signaturpads:\n- Signotec Sigma\n- Bildschirm-Pad (Maus, Stift, Touch)"));
}

// Writes the bytes itself instead of calling Store, because the program's own writer would not
// produce these spellings. Each entry differs from the default, apart from the empty printer.
void TestSettingsDialog::loadsEveryStoredSetting()
{
    // Written by hand as other installations do: "True", a lower-case line break token, umlauts in ANSI.
    WriteFileBytes(ConfigIniPath(),
                   "[SHIP]\r\nHost=salto-srv\r\nPort=7701\r\n"
                   "[DB]\r\nUsingSaltoDB=True\r\nUsingSaltoDBForSearch=-1\r\n"
                   "[Badgora]\r\nPrinter=\r\nEncoder=Virtueller Encoder 2\r\nTimeout=35\r\nTimerPrint=7\r\n"
                   "EncoderActive=1\r\nKeyA=" +
                       ToAnsi(StoredKeyOf(cKeyA)) + "\r\nKeyB=" + ToAnsi(StoredKeyOf(cKeyB)) +
                       "\r\nUsingReportSelector=true\r\n"
                       "[DB2]\r\nUsingSignaturePad=1\r\nSignatureText=Ich best\xe4tige#13#10den Empfang\r\n");
    const auto form = NewForm();
    QCOMPARE(form->edtShip->text(), QStringLiteral("salto-srv"));
    QCOMPARE(form->edtPort->text(), QStringLiteral("7701"));
    QVERIFY(form->chbUsingSaltoDB->isChecked());
    // The file holds -1 here, so this value ticks the box just as "1", "True" and "true" do for
    // the others.
    QVERIFY(form->chbUsingSaltoDBForSearch->isChecked());
    // An empty printer name selects the empty entry at the top of the list, not "nothing
    // selected", which would be index -1.
    QCOMPARE(form->cobPrinter->currentIndex(), 0);
    QCOMPARE(form->cobEncoder->currentText(), cEncoder2);
    QCOMPARE(form->edtTimeout->value(), 35);
    QCOMPARE(form->edtTimerDruck->value(), 7);
    QVERIFY(form->chbEncoder->isChecked());
    QCOMPARE(form->edtKeyA->text(), cKeyA);
    QCOMPARE(form->edtKeyB->text(), cKeyB);
    QVERIFY(form->chbReportSelector->isChecked());
    QVERIFY(form->chbUsingSignature->isChecked());
    // The byte E4 is read as ä, and the token #13#10 becomes a single line break in the memo. The
    // stored text has no token at its end, so no empty line follows.
    QCOMPARE(form->memSignaturText->toPlainText(), QStringLiteral("Ich bestätige\nden Empfang"));
}

// Each row gives the entries to store and then the four values the form must show. An entry list
// that is empty leaves CONFIG.INI absent.
void TestSettingsDialog::fallbacksWhenValuesAreMissingOrBroken_data()
{
    QTest::addColumn<QStringList>("stored");
    QTest::addColumn<QString>("port");
    QTest::addColumn<int>("timeout");
    QTest::addColumn<int>("timerPrint");
    QTest::addColumn<QString>("keyA");

    QTest::newRow("no CONFIG.INI: 7700, 20 s, 20 s, no key")
        << QStringList() << QStringLiteral("7700") << 20 << 20 << QString();
    QTest::newRow("port abc falls back to 7700")
        << QStringList{QStringLiteral("SHIP/Port=abc")} << QStringLiteral("7700") << 20 << 20 << QString();
    QTest::newRow("empty port falls back to 7700")
        << QStringList{QStringLiteral("SHIP/Port=")} << QStringLiteral("7700") << 20 << 20 << QString();
    // "1,5" is not cut down to 1: a text that is not a whole number is dropped entirely and the
    // default of 20 takes its place.
    QTest::newRow("seconds that are no numbers fall back to 20")
        << QStringList{QStringLiteral("Badgora/Timeout=zwei"), QStringLiteral("Badgora/TimerPrint=1,5")}
        << QStringLiteral("7700") << 20 << 20 << QString();
    // The two stars are the enclosing marks with nothing between them, so the edit must stay empty
    // and must not show the stars.
    QTest::newRow("stored key ** is the empty key")
        << QStringList{QStringLiteral("Badgora/KeyA=**")} << QStringLiteral("7700") << 20 << 20 << QString();
    // The shortest key that is not empty; it guards the boundary next to the row above.
    QTest::newRow("one-character key shows that character")
        << QStringList{QStringLiteral("Badgora/KeyA=") + StoredKeyOf(QStringLiteral("7"))} << QStringLiteral("7700")
        << 20 << 20 << QStringLiteral("7");
}

void TestSettingsDialog::fallbacksWhenValuesAreMissingOrBroken()
{
    QFETCH(QStringList, stored);
    QFETCH(QString, port);
    QFETCH(int, timeout);
    QFETCH(int, timerPrint);
    QFETCH(QString, keyA);
    Store(stored);
    const auto form = NewForm();
    QCOMPARE(form->edtPort->text(), port);
    QCOMPARE(form->edtTimeout->value(), timeout);
    QCOMPARE(form->edtTimerDruck->value(), timerPrint);
    QCOMPARE(form->edtKeyA->text(), keyA);
    // No row stores KeyB or any of the switches below, so these checks prove the defaults in every
    // row: an empty key and unticked boxes.
    QCOMPARE(form->edtKeyB->text(), QString());
    QVERIFY(!form->chbUsingSaltoDB->isChecked());
    QVERIFY(!form->chbEncoder->isChecked());
    QVERIFY(!form->chbUsingSignature->isChecked());
}

// Sets every control to a value that differs from its default, saves, and compares the complete
// file. A new setting, or a changed order of writing, therefore needs a change to the expected
// text as well.
void TestSettingsDialog::savesEveryControlInOrder()
{
    // Without the test print server the empty entry is chosen, and the expected file then contains
    // "Printer=" with no name.
    const QString printer = FCups ? cCupsPrinter : QString();
    {
        const auto form = NewForm();
        form->edtShip->setText(QStringLiteral("salto-srv"));
        form->edtPort->setText(QStringLiteral("7701"));
        // Must come before the search box: that one is disabled while this is unticked, and
        // click() has no effect on a disabled box.
        form->chbUsingSaltoDB->click();
        form->chbUsingSaltoDBForSearch->click();
        form->cobPrinter->setCurrentIndex(form->cobPrinter->findText(printer));
        form->chbEncoder->click();
        form->cobEncoder->setCurrentIndex(form->cobEncoder->findText(cEncoder2));
        form->edtTimeout->setValue(35);
        form->edtTimerDruck->setValue(7);
        form->edtKeyA->setText(cKeyA);
        form->edtKeyB->setText(cKeyB);
        form->chbReportSelector->click();
        form->chbUsingSignature->click();
        // Typed without a final line break, yet saved with one, because saving ends every line.
        // The expected file and the reopened form below both show it.
        form->memSignaturText->setPlainText(QStringLiteral("Ich bestätige\nden Empfang"));
        form->actOk->trigger();
        QCOMPARE(form->result(), int(QDialog::Accepted));
    }
    // A fresh file shows the order of writing: sections and keys appear as they are first written. The
    // keys are stored protected (a new text at each writing); they read back as typed.
    const QString storedKeyA = ReadConfigIni(QStringLiteral("Badgora"), QStringLiteral("KeyA"));
    // The protected text changes with every writing, so it cannot be foretold. It is read from the
    // file and put into the expected text, while the two comparisons below prove that it stands
    // for the right key.
    const QString storedKeyB = ReadConfigIni(QStringLiteral("Badgora"), QStringLiteral("KeyB"));
    QCOMPARE(KeyFromStoredForDialog(storedKeyA), cKeyA);
    QCOMPARE(KeyFromStoredForDialog(storedKeyB), cKeyB);
    const QString expected =
        QStringLiteral("[SHIP]\r\nHost=salto-srv\r\nPort=7701\r\n"
                       "[DB]\r\nUsingSaltoDB=1\r\nUsingSaltoDBForSearch=1\r\n"
                       "[Badgora]\r\nEncoder=Virtueller Encoder 2\r\nEncoderActive=1\r\nPrinter=") +
        printer + QStringLiteral("\r\nTimeout=35\r\nTimerPrint=7\r\nKeyA=") + storedKeyA +
        QStringLiteral("\r\nKeyB=") + storedKeyB +
        QStringLiteral("\r\nUsingReportSelector=1\r\n"
                       "[DB2]\r\nUsingSignaturePad=1\r\n"
                       "SignatureText=Ich bestätige#13#10den Empfang#13#10\r\n");
    // Compares the whole file after decoding it from ANSI, so a surplus key, a different order or
    // other line ends fail as well.
    QCOMPARE(FromAnsi(FileBytes(ConfigIniPath())), expected);

    // And back: the next opening shows what was saved.
    const auto form = NewForm();
    QCOMPARE(form->edtShip->text(), QStringLiteral("salto-srv"));
    QCOMPARE(form->edtPort->text(), QStringLiteral("7701"));
    QVERIFY(form->chbUsingSaltoDBForSearch->isChecked());
    QCOMPARE(form->cobPrinter->currentText(), printer);
    QCOMPARE(form->cobEncoder->currentText(), cEncoder2);
    QCOMPARE(form->edtTimeout->value(), 35);
    QCOMPARE(form->edtTimerDruck->value(), 7);
    QCOMPARE(form->edtKeyA->text(), cKeyA);
    QCOMPARE(form->edtKeyB->text(), cKeyB);
    QVERIFY(form->chbReportSelector->isChecked());
    QVERIFY(form->chbUsingSignature->isChecked());
    // The final line break is now visible in the memo. signatureTextRule proves that a further
    // save does not add another one.
    QCOMPARE(form->memSignaturText->toPlainText(), QStringLiteral("Ich bestätige\nden Empfang\n"));
}

// A row holds the stored text, what is typed, and the expected result. The word unverändert in
// angle brackets means that the edit is not touched, which differs from an empty text, which
// clears it.
void TestSettingsDialog::keysKeepTheirStoredForm_data()
{
    QTest::addColumn<QString>("storedKeyA");
    QTest::addColumn<QString>("typedKeyA");
    QTest::addColumn<QString>("savedKeyA"); // the key read back; "**" when the stored text must be "**"
    QTest::addColumn<QString>("savedText"); // the exact stored text where it must not change

    // Has the marker and stars of a protected key but cannot be read back as one. The form must
    // then show an empty edit with a hint.
    const QString unreadable = QStringLiteral("*BGAES1:AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA*");
    QTest::newRow("empty key edit is saved as **") << StoredKeyOf(cKeyA) << QString() << QStringLiteral("**") << QString();
    QTest::newRow("missing key is saved as **")
        << QString() << QStringLiteral("<unverändert>") << QStringLiteral("**") << QString();
    // Only the key is compared here, not the stored text, because the same key gets a new text at
    // each writing.
    QTest::newRow("unchanged key is written back protected")
        << StoredKeyOf(cKeyA) << QStringLiteral("<unverändert>") << cKeyA << QString();
    QTest::newRow("new key is stored protected between stars")
        << StoredKeyOf(cKeyA) << QStringLiteral("FFEEDDCCBBAA") << QStringLiteral("FFEEDDCCBBAA") << QString();
    // This form has the stars but lacks the marker of the protected one. Opening the dialog and
    // pressing OK is enough to convert it, without typing the key again.
    QTest::newRow("older scrambled key is written back protected")
        << QLatin1Char('*') + ScrambleText(cKeyA) + QLatin1Char('*') << QStringLiteral("<unverändert>") << cKeyA
        << QString();
    // An empty edit means two different things: for a readable key it was cleared and "**" is
    // saved, while here the operator never saw the key, so the stored text must survive unchanged.
    QTest::newRow("unreadable key left empty stays stored")
        << unreadable << QStringLiteral("<unverändert>") << QString() << unreadable;
    // The last column is empty because the old text must not survive, so this row goes through the
    // same check as any newly typed key.
    QTest::newRow("unreadable key replaced by a typed one")
        << unreadable << QStringLiteral("FFEEDDCCBBAA") << QStringLiteral("FFEEDDCCBBAA") << QString();
}

void TestSettingsDialog::keysKeepTheirStoredForm()
{
    QFETCH(QString, storedKeyA);
    QFETCH(QString, typedKeyA);
    QFETCH(QString, savedKeyA);
    QFETCH(QString, savedText);
    // An empty text stands for "no entry": the key is left out of the file instead of being
    // written with an empty value.
    if (!storedKeyA.isEmpty())
        WriteConfigIni(QStringLiteral("Badgora"), QStringLiteral("KeyA"), storedKeyA);
    {
        const auto form = NewForm();
        // A filled savedText also tells that the stored key is unreadable, so the hint is checked
        // in that row before anything is saved.
        if (!savedText.isEmpty()) {
            QVERIFY(form->edtKeyA->text().isEmpty());
            QVERIFY2(form->edtKeyA->placeholderText().contains(QStringLiteral("nicht lesbar")),
                     qPrintable(form->edtKeyA->placeholderText()));
        }
        if (typedKeyA != QStringLiteral("<unverändert>"))
            form->edtKeyA->setText(typedKeyA);
        form->actOk->trigger();
    }
    const QString saved = Stored(QStringLiteral("Badgora"), QStringLiteral("KeyA"));
    // Three outcomes: the stored text is untouched, the key is empty, or a protected text reads
    // back as the expected key.
    if (!savedText.isEmpty()) {
        QCOMPARE(saved, savedText);
    } else if (savedKeyA == QStringLiteral("**")) {
        QCOMPARE(saved, QStringLiteral("**"));
    } else {
        // Reading the key back alone is not enough, as the older scrambled form could also pass;
        // the marker proves that the new form was written.
        QVERIFY2(saved.startsWith(QStringLiteral("*BGAES1:")) && saved.endsWith(QLatin1Char('*')), qPrintable(saved));
        QCOMPARE(KeyFromStoredForDialog(saved), savedKeyA);
    }
    // KeyB is never stored or typed in this test, so every row must save it as the empty key.
    QCOMPARE(Stored(QStringLiteral("Badgora"), QStringLiteral("KeyB")), QStringLiteral("**"));
}

// Both keys go through the same steps with the roles exchanged, so a button wired to the wrong
// edit fails in one of the two rows.
void TestSettingsDialog::keyShowsInClearOnlyWhileItsButtonIsHeld_data()
{
    QTest::addColumn<QString>("held");
    QTest::newRow("Key A") << QStringLiteral("A");
    QTest::newRow("Key B") << QStringLiteral("B");
}

// The keys once stood in clear after a single click until clicked again; now only a held button shows one.
void TestSettingsDialog::keyShowsInClearOnlyWhileItsButtonIsHeld()
{
    QFETCH(QString, held);
    Store({QStringLiteral("Badgora/EncoderActive=1"), QStringLiteral("Badgora/KeyA=") + StoredKeyOf(cKeyA),
           QStringLiteral("Badgora/KeyB=") + StoredKeyOf(cKeyB)});
    {
        const auto form = NewForm();
        QLineEdit *edit = held == QStringLiteral("A") ? form->edtKeyA : form->edtKeyB;
        QLineEdit *other = held == QStringLiteral("A") ? form->edtKeyB : form->edtKeyA;
        QToolButton *button = held == QStringLiteral("A") ? form->btnShowKeyA : form->btnShowKeyB;
        const QString key = held == QStringLiteral("A") ? cKeyA : cKeyB;
        // displayText returns what the edit draws, and text returns the content. A key of 12
        // characters must therefore appear as 12 stars while text still holds it.
        const QString masked(key.size(), QLatin1Char('*'));
        QCOMPARE(edit->text(), key);
        QCOMPARE(edit->displayText(), masked);
        QCOMPARE(other->displayText(), masked);
        QVERIFY(button->isVisible() && button->isEnabled());
        // The button has to stand beside the edit and not be a child within it.
        QVERIFY(!edit->isAncestorOf(button));

        // Sends only the press, so the button stays down until the matching release and the
        // display can be examined in between. The other key has to stay masked meanwhile.
        QTest::mousePress(button, Qt::LeftButton);
        QCOMPARE(edit->displayText(), key);
        QCOMPARE(other->displayText(), masked);
        QTest::mouseRelease(button, Qt::LeftButton);
        QCOMPARE(edit->displayText(), masked);

        // A click is a press and a release: the key does not stay in clear either.
        QTest::mouseClick(button, Qt::LeftButton);
        QCOMPARE(edit->displayText(), masked);
        // Saves after the key has been shown, to prove with the checks below that showing it
        // changes neither key.
        form->actOk->trigger();
        QCOMPARE(form->result(), int(QDialog::Accepted));
    }
    QCOMPARE(KeyFromStoredForDialog(Stored(QStringLiteral("Badgora"), QStringLiteral("KeyA"))), cKeyA);
    QCOMPARE(KeyFromStoredForDialog(Stored(QStringLiteral("Badgora"), QStringLiteral("KeyB"))), cKeyB);
}

void TestSettingsDialog::secondsStopAtTheirMaximum_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<int>("maximum");
    // The expected maximum comes from the program's constant; the seconds in the row title are
    // mere text and must be adapted by hand if the constant changes.
    QTest::newRow("Timeout für Encoden: 3600 s") << QStringLiteral("Timeout") << cMaxEncoderTimeoutSeconds;
    QTest::newRow("Timer nach Druck: 600 s") << QStringLiteral("TimerPrint") << cMaxTimerPrintSeconds;
}

// The hint names the largest wait, the edit takes no more, and a larger stored value is saved as the maximum.
void TestSettingsDialog::secondsStopAtTheirMaximum()
{
    QFETCH(QString, key);
    QFETCH(int, maximum);
    // One day in seconds, which is above both maxima, so the same number serves both rows.
    WriteConfigInt(QStringLiteral("Badgora"), key, 86400);
    {
        const auto form = NewForm();
        QSpinBox *edit = key == QStringLiteral("Timeout") ? form->edtTimeout : form->edtTimerDruck;
        QCOMPARE(edit->maximum(), maximum);
        QVERIFY2(edit->toolTip().endsWith(QStringLiteral("(höchstens ") + QString::number(maximum) +
                                          QStringLiteral(" Sekunden)")),
                 qPrintable(edit->toolTip()));
        // A QSpinBox limits a value to its range when it is set, so the 86400 from the file
        // appears as the maximum.
        QCOMPARE(edit->value(), maximum);
        form->actOk->trigger();
    }
    // The limited value replaces the larger one in the file, although nobody touched the edit.
    QCOMPARE(Stored(QStringLiteral("Badgora"), key), QString::number(maximum));
}

// The rule behind the rows: every line gets a line break, a break counts as two characters, and
// the result is cut to 200. The stored token #13#10 is six characters long but still counts as
// two.
void TestSettingsDialog::signatureTextRule_data()
{
    QTest::addColumn<QString>("memo");
    QTest::addColumn<QString>("stored");

    const QString a99(99, QLatin1Char('a'));
    const QString b99(99, QLatin1Char('b'));
    const QString b98(98, QLatin1Char('b'));
    QTest::newRow("every line ends with a line break")
        << QStringLiteral("Ich bestätige\nden Empfang") << QStringLiteral("Ich bestätige#13#10den Empfang#13#10");
    QTest::newRow("a final line break starts no further line")
        << QStringLiteral("Text\n") << QStringLiteral("Text#13#10");
    QTest::newRow("empty memo stores the empty text") << QString() << QString();
    // The 250 characters and their line break are cut to the first 200 characters, so no break
    // remains at the end.
    QTest::newRow("250 characters are cut to 200") << QString(250, QLatin1Char('x')) << QString(200, QLatin1Char('x'));
    // The largest single line that keeps its break: 198 + 2 = 200. One more character would cut
    // through it.
    QTest::newRow("198 characters keep their line break within 200")
        << QString(198, QLatin1Char('x')) << QString(198, QLatin1Char('x')) + QStringLiteral("#13#10");
    // 99 + 2 + 99 = 200, so the limit is reached exactly before the second break, and that break
    // is lost along with the third line.
    QTest::newRow("line breaks count two characters each")
        << a99 + QStringLiteral("\n") + b99 + QStringLiteral("\nccc") << a99 + QStringLiteral("#13#10") + b99;
    // 99 + 2 + 98 = 199, so the cut at 200 would keep the first half of the second break. That
    // half is dropped and 199 characters remain.
    QTest::newRow("a cut through a line break drops its half")
        << a99 + QStringLiteral("\n") + b98 + QStringLiteral("\nccc") << a99 + QStringLiteral("#13#10") + b98;
}

void TestSettingsDialog::signatureTextRule()
{
    QFETCH(QString, memo);
    QFETCH(QString, stored);
    {
        const auto form = NewForm();
        form->memSignaturText->setPlainText(memo);
        form->actOk->trigger();
    }
    QCOMPARE(Stored(QStringLiteral("DB2"), QStringLiteral("SignatureText")), stored);
    // Saving again without a change keeps the text as it is.
    {
        // A loaded text goes through the same rule again, so it must not grow. With 99 and 98
        // characters the second save again reaches 199, cuts the added break in half and drops it,
        // which gives the same text.
        const auto form = NewForm();
        form->actOk->trigger();
    }
    QCOMPARE(Stored(QStringLiteral("DB2"), QStringLiteral("SignatureText")), stored);
}

// Each row gives the starting file, whether the tool exists, one box to click, and the expected
// state of the named controls. Controls that a row does not name are not checked.
void TestSettingsDialog::enablingRules_data()
{
    QTest::addColumn<QStringList>("stored");
    QTest::addColumn<bool>("toolPresent");
    QTest::addColumn<QString>("click");
    QTest::addColumn<QStringList>("enabled");
    QTest::addColumn<QStringList>("disabled");
    QTest::addColumn<QStringList>("ticked");
    QTest::addColumn<QStringList>("unticked");

    // These are the object names of the widgets, looked up as text at run time. Renaming a control
    // in the form means changing its name here too, as the compiler will not notice.
    const QStringList saltoDB{QStringLiteral("chbUsingSaltoDBForSearch"), QStringLiteral("btnSaltoDB"),
                              QStringLiteral("lblStatusSaltoDB")};
    const QStringList signature{QStringLiteral("memSignaturText"), QStringLiteral("Button1"),
                                QStringLiteral("lblStatusSignatureDB")};
    const QStringList encoder{QStringLiteral("cobEncoder"), QStringLiteral("edtTimeout"), QStringLiteral("edtKeyA"),
                              QStringLiteral("edtKeyB")};
    // These controls must stay usable whatever the encoder box says, so the rows with the encoder
    // off or missing expect them to be enabled.
    const QStringList printer{QStringLiteral("cobPrinter"), QStringLiteral("edtTimerDruck"),
                              QStringLiteral("btnResetPrinted"), QStringLiteral("chbReportSelector")};
    const QStringList bothSaltoDB{QStringLiteral("DB/UsingSaltoDB=1"), QStringLiteral("DB/UsingSaltoDBForSearch=1")};

    // The file contradicts itself here: the search is on while its database is off. The database
    // box wins and the search loses its tick.
    QTest::newRow("photo database off: search unticked and disabled")
        << QStringList{QStringLiteral("DB/UsingSaltoDB=0"), QStringLiteral("DB/UsingSaltoDBForSearch=1")} << true
        << QString() << QStringList() << saltoDB << QStringList()
        << QStringList{QStringLiteral("chbUsingSaltoDBForSearch")};
    QTest::newRow("photo database on: search keeps its tick")
        << bothSaltoDB << true << QString() << saltoDB << QStringList()
        << QStringList{QStringLiteral("chbUsingSaltoDBForSearch")} << QStringList();
    QTest::newRow("unticking the photo database unticks the search")
        << bothSaltoDB << true << QStringLiteral("chbUsingSaltoDB") << QStringList() << saltoDB << QStringList()
        << QStringList{QStringLiteral("chbUsingSaltoDB"), QStringLiteral("chbUsingSaltoDBForSearch")};
    // Clicking the database box must not bring the search along; the operator has to choose that
    // separately.
    QTest::newRow("ticking the photo database enables the search unticked")
        << QStringList() << true << QStringLiteral("chbUsingSaltoDB") << saltoDB << QStringList()
        << QStringList{QStringLiteral("chbUsingSaltoDB")} << QStringList{QStringLiteral("chbUsingSaltoDBForSearch")};
    QTest::newRow("signature off: text and configuration disabled")
        << QStringList{QStringLiteral("DB2/UsingSignaturePad=0")} << true << QString() << QStringList() << signature
        << QStringList() << QStringList();
    QTest::newRow("ticking the signature enables text and configuration")
        << QStringList() << true << QStringLiteral("chbUsingSignature") << signature << QStringList()
        << QStringList{QStringLiteral("chbUsingSignature")} << QStringList();
    QTest::newRow("encoder on: its controls enabled")
        << QStringList{QStringLiteral("Badgora/EncoderActive=1")} << true << QString()
        << encoder + printer + QStringList{QStringLiteral("chbEncoder")} << QStringList()
        << QStringList{QStringLiteral("chbEncoder")} << QStringList();
    // The box itself must remain enabled, as otherwise the encoder could never be switched on
    // again.
    QTest::newRow("encoder off: only its controls disabled")
        << QStringList{QStringLiteral("Badgora/EncoderActive=0")} << true << QString()
        << printer + QStringList{QStringLiteral("chbEncoder")} << encoder << QStringList() << QStringList();
    QTest::newRow("unticking the encoder disables its controls")
        << QStringList{QStringLiteral("Badgora/EncoderActive=1")} << true << QStringLiteral("chbEncoder") << printer
        << encoder << QStringList() << QStringList{QStringLiteral("chbEncoder")};
    // Without the tool the box is disabled as well, in contrast to the row where the encoder is
    // merely off, and the stored 1 no longer shows.
    QTest::newRow("missing tool unticks and disables the encoder")
        << QStringList{QStringLiteral("Badgora/EncoderActive=1")} << false << QString() << printer
        << encoder + QStringList{QStringLiteral("chbEncoder")} << QStringList()
        << QStringList{QStringLiteral("chbEncoder")};
}

void TestSettingsDialog::enablingRules()
{
    QFETCH(QStringList, stored);
    QFETCH(bool, toolPresent);
    QFETCH(QString, click);
    QFETCH(QStringList, enabled);
    QFETCH(QStringList, disabled);
    QFETCH(QStringList, ticked);
    QFETCH(QStringList, unticked);
    Store(stored);
    // Comes before the form is created, because its encoder controls are set up from what the tool
    // reports at that moment.
    if (!toolPresent)
        RemoveTool();
    const auto form = NewForm();
    // findChild returns null for an unknown name and the call would then crash, so a name in the
    // rows must match exactly one of the form's widgets.
    if (!click.isEmpty())
        form->findChild<QCheckBox *>(click)->click();
    // as_const keeps the loop from detaching the Qt list, which would copy it for nothing.
    for (const QString &name : std::as_const(enabled))
        QVERIFY2(form->findChild<QWidget *>(name)->isEnabled(), qPrintable(name));
    for (const QString &name : std::as_const(disabled))
        QVERIFY2(!form->findChild<QWidget *>(name)->isEnabled(), qPrintable(name));
    for (const QString &name : std::as_const(ticked))
        QVERIFY2(form->findChild<QCheckBox *>(name)->isChecked(), qPrintable(name));
    for (const QString &name : std::as_const(unticked))
        QVERIFY2(!form->findChild<QCheckBox *>(name)->isChecked(), qPrintable(name));
}

// The status depends on the setting in the file and not on the tick in the window. Both databases
// exist and could be opened, so the stored switch is the one difference between them.
void TestSettingsDialog::statusFollowsTheStoredSetting()
{
    CreateSqliteDatabase(QStringLiteral("salto"));
    CreateSqliteDatabase(QStringLiteral("signatur"));
    Store({QStringLiteral("DB/UsingSaltoDB=1"), QStringLiteral("DB/PROVIDER=SQLite"),
           QStringLiteral("DB/DATABASE=salto"), QStringLiteral("DB2/UsingSignaturePad=0"),
           QStringLiteral("DB2/PROVIDER=SQLite"), QStringLiteral("DB2/DATABASE=signatur")});
    const auto form = NewForm();
    QCOMPARE(form->lblStatusSaltoDB->text(), QStringLiteral("Status: verbunden"));
    QCOMPARE(form->lblStatusSignatureDB->text(), QStringLiteral("Status: nicht verbunden"));
    // Ticked but not saved: the database would connect, yet the stored setting is still off.
    form->chbUsingSignature->click();
    QCOMPARE(form->lblStatusSignatureDB->text(), QStringLiteral("Status: nicht verbunden"));
    // Unticked but not saved: the stored setting is still on.
    form->chbUsingSaltoDB->click();
    QCOMPARE(form->lblStatusSaltoDB->text(), QStringLiteral("Status: verbunden"));
    // Working out the status must never open the connection dialog; that is left to the
    // configuration buttons.
    QCOMPARE(FConnect->Calls(), 0);
}

void TestSettingsDialog::encoderListComesFromTheTool()
{
    // The name is stored in a different letter case from the one the tool reports, while the
    // checks expect the tool's spelling.
    Store({QStringLiteral("Badgora/Encoder=virtueller ENCODER 1"), QStringLiteral("Badgora/EncoderActive=1")});
    {
        const auto form = NewForm();
        const QStringList items = ItemsOf(form->cobEncoder);
        // The first entry is empty, so an operator can choose no encoder at all.
        QCOMPARE(items.value(0), QString());
        QVERIFY2(items.contains(cEncoder1) && items.contains(cEncoder2), qPrintable(items.join(QLatin1Char('|'))));
        // Letter case does not matter when the stored name is looked up.
        QCOMPARE(form->cobEncoder->currentText(), cEncoder1);
        form->actOk->trigger();
    }
    // Saving writes the spelling from the list, so the file is brought into line with the tool's
    // name by a plain OK.
    QCOMPARE(Stored(QStringLiteral("Badgora"), QStringLiteral("Encoder")), cEncoder1);
    QCOMPARE(Stored(QStringLiteral("Badgora"), QStringLiteral("EncoderActive")), QStringLiteral("1"));
}

// Without the tool there is nothing to select, and OK then overwrites the stored name with an
// empty one and switches the encoder off.
void TestSettingsDialog::missingToolSavesEncoderOff()
{
    Store({QStringLiteral("Badgora/Encoder=Virtueller Encoder 1"), QStringLiteral("Badgora/EncoderActive=1")});
    RemoveTool();
    {
        const auto form = NewForm();
        // The list lacks even the empty first entry that it has when the tool answers.
        QCOMPARE(form->cobEncoder->count(), 0);
        form->actOk->trigger();
    }
    QCOMPARE(Stored(QStringLiteral("Badgora"), QStringLiteral("Encoder")), QString());
    QCOMPARE(Stored(QStringLiteral("Badgora"), QStringLiteral("EncoderActive")), QStringLiteral("0"));
}

// Covers the three ways a stored name can relate to the list: listed in another spelling, not
// listed, and empty.
void TestSettingsDialog::printerList_data()
{
    QTest::addColumn<QString>("storedPrinter");
    QTest::addColumn<QString>("savedPrinter");
    QTest::addColumn<bool>("needsPrinter");

    QTest::newRow("stored printer in another letter case is selected")
        << cCupsPrinter.toUpper() << cCupsPrinter << true;
    QTest::newRow("printer not listed now is kept")
        << QStringLiteral("Alter Kartendrucker") << QStringLiteral("Alter Kartendrucker") << false;
    QTest::newRow("no printer stays none") << QString() << QString() << false;
}

void TestSettingsDialog::printerList()
{
    QFETCH(QString, storedPrinter);
    QFETCH(QString, savedPrinter);
    QFETCH(bool, needsPrinter);
    // Skips just the current row; the other rows do not need a real printer and still run on
    // machines without the test print server.
    if (needsPrinter && !FCups)
        QSKIP(qPrintable(TCupsTestServer::Unavailable()));
    WriteConfigIni(QStringLiteral("Badgora"), QStringLiteral("Printer"), storedPrinter);
    {
        const auto form = NewForm();
        // An empty entry first, then the system's printers, then a stored one the system does not list.
        QStringList expected = QStringList{QString()} + QPrinterInfo::availablePrinterNames();
        // The empty name is already in the list, and a name that differs just in letter case
        // counts as listed, so neither adds an entry. In these rows only "Alter Kartendrucker"
        // does.
        if (!expected.contains(storedPrinter, Qt::CaseInsensitive))
            expected.append(storedPrinter);
        QCOMPARE(ItemsOf(form->cobPrinter), expected);
        if (FCups)
            QVERIFY(ItemsOf(form->cobPrinter).contains(cCupsPrinter));
        QCOMPARE(form->cobPrinter->currentText(), savedPrinter);
        form->actOk->trigger();
    }
    // For the printer in upper case this shows the system's spelling being saved, while an
    // unlisted printer keeps its stored name.
    QCOMPARE(Stored(QStringLiteral("Badgora"), QStringLiteral("Printer")), savedPrinter);
}

// Testing the connection writes the settings first, and Cancel afterwards does not take them back.
// Cancel thus discards only what was changed after the last test.
void TestSettingsDialog::testenReportsSuccessAndKeepsValuesAfterCancel()
{
    const QString port = QString::number(FiShipPort);
    {
        const auto form = NewForm();
        form->edtShip->setText(QStringLiteral("127.0.0.1"));
        form->edtPort->setText(port);
        // Has nothing to do with the connection; it is ticked to prove that the test button writes
        // all controls and not just host and port.
        form->chbReportSelector->click();
        form->btnSaltoCheck->click();
        QCOMPARE(FDialogs->Texts(TScriptedDialogs::TKind::Info), QStringList{QStringLiteral("Erfolgreich: \rOk.")});
        QCOMPARE(FDialogs->Texts(TScriptedDialogs::TKind::Error), QStringList());
        form->btnCancel->click();
        QCOMPARE(form->result(), int(QDialog::Rejected));
    }
    QCOMPARE(Stored(QStringLiteral("SHIP"), QStringLiteral("Host")), QStringLiteral("127.0.0.1"));
    QCOMPARE(Stored(QStringLiteral("SHIP"), QStringLiteral("Port")), port);
    QCOMPARE(Stored(QStringLiteral("Badgora"), QStringLiteral("UsingReportSelector")), QStringLiteral("1"));
    // The shared client keeps the tested endpoint until the program ends.
    QCOMPARE(TServiceRegistry::Instance().Ship()->cHost(), QStringLiteral("127.0.0.1"));
    QCOMPARE(TServiceRegistry::Instance().Ship()->cPort(), port);
}

// closedPort makes the test look for a port on which nobody listens; otherwise the simulator's
// port is used, and the empty host alone causes the failure.
void TestSettingsDialog::testenReportsFailure_data()
{
    QTest::addColumn<QString>("host");
    QTest::addColumn<bool>("closedPort");
    QTest::addColumn<QString>("expected"); // the whole message; empty: any client error after "Fehler: "

    // The two spaces after the colon belong to the expected text, which is compared as a whole.
    QTest::newRow("empty host names the settings")
        << QString() << false << QStringLiteral("Fehler:  Prüfen Sie die SHIP Server Einstellungen.");
    QTest::newRow("nobody listens on the port") << QStringLiteral("127.0.0.1") << true << QString();
}

void TestSettingsDialog::testenReportsFailure()
{
    QFETCH(QString, host);
    QFETCH(bool, closedPort);
    QFETCH(QString, expected);
    QString port = QString::number(FiShipPort);
    if (closedPort) {
        // Listening without a port number lets the system pick a free one. The probe closes at the
        // end of this block, so the number is known but nobody answers there any more.
        QTcpServer probe;
        QVERIFY(probe.listen(QHostAddress::LocalHost));
        port = QString::number(probe.serverPort());
    }
    const auto form = NewForm();
    form->edtShip->setText(host);
    form->edtPort->setText(port);
    form->actSaltoCheck->trigger();
    QCOMPARE(FDialogs->Texts(TScriptedDialogs::TKind::Info), QStringList());
    const QStringList errors = FDialogs->Texts(TScriptedDialogs::TKind::Error);
    QCOMPARE(errors.size(), 1);
    // The client's own wording is not fixed here. "Fehler: " is 8 characters long, so a size above
    // 8 demands that some reason follows it.
    if (expected.isEmpty())
        QVERIFY2(errors.first().startsWith(QStringLiteral("Fehler: ")) && errors.first().size() > 8,
                 qPrintable(errors.first()));
    else
        QCOMPARE(errors.first(), expected);
    // Written nonetheless.
    QCOMPARE(Stored(QStringLiteral("SHIP"), QStringLiteral("Host")), host);
    QCOMPARE(Stored(QStringLiteral("SHIP"), QStringLiteral("Port")), port);
}

void TestSettingsDialog::shipTransportControlsFollowTheChoice_data()
{
    QTest::addColumn<QString>("transport");
    QTest::addColumn<QString>("check");
    QTest::addColumn<bool>("https");
    QTest::addColumn<bool>("fingerprint");

    // "pinned" is chosen although TCP makes it meaningless, so the row proves that the fingerprint
    // controls need both HTTPS and the pinned check.
    QTest::newRow("tcp") << QStringLiteral("tcp") << QStringLiteral("pinned") << false << false;
    QTest::newRow("https, system authorities") << QStringLiteral("https") << QStringLiteral("system") << true << false;
    QTest::newRow("https, pinned") << QStringLiteral("https") << QStringLiteral("pinned") << true << true;
}

void TestSettingsDialog::shipTransportControlsFollowTheChoice()
{
    QFETCH(QString, transport);
    QFETCH(QString, check);
    QFETCH(bool, https);
    QFETCH(bool, fingerprint);
    const auto form = NewForm();
    // findData looks for the value behind an entry and not its visible label, so labels can be
    // reworded freely. The check is set before the transport, which tests that a choice made while
    // TCP is active is taken into account later.
    form->cobCertCheck->setCurrentIndex(form->cobCertCheck->findData(check));
    form->cobShipTransport->setCurrentIndex(form->cobShipTransport->findData(transport));
    QCOMPARE(form->edtShipPath->isEnabled(), https);
    QCOMPARE(form->edtShipKey->isEnabled(), https);
    QCOMPARE(form->btnShowShipKey->isEnabled(), https);
    QCOMPARE(form->cobCertCheck->isEnabled(), https);
    QCOMPARE(form->edtCertFingerprint->isEnabled(), fingerprint);
    QCOMPARE(form->btnCertFile->isEnabled(), fingerprint);
}

// Saves HTTPS settings, reopens the form, returns to TCP and saves again, to prove that a change
// of transport alone loses nothing.
void TestSettingsDialog::shipTransportRoundTrip()
{
    QTemporaryDir certs;
    QString certPath, keyPath, error, fingerprint;
    QVERIFY2(MakeTestCertificate(certs.path(), QStringLiteral("salto"), certPath, keyPath, error), qPrintable(error));
    // Works out the expected fingerprint from the same file that the form is given later.
    QVERIFY(CertificateFileFingerprint(certPath, fingerprint, error));
    const QString key = QStringLiteral("ship-geheim");
    {
        const auto form = NewForm();
        // A new dialog offers TCP, the system's authorities and nothing pinned.
        QCOMPARE(form->cobShipTransport->currentData().toString(), QStringLiteral("tcp"));
        QCOMPARE(form->cobCertCheck->currentData().toString(), QStringLiteral("system"));
        QCOMPARE(form->edtCertFingerprint->text(), QString());
        form->cobShipTransport->setCurrentIndex(form->cobShipTransport->findData(QStringLiteral("https")));
        form->edtShipPath->setText(QStringLiteral("/ship"));
        form->edtShipKey->setText(key);
        QCOMPARE(form->edtShipKey->displayText(), QString(key.size(), QLatin1Char('*')));
        QTest::mousePress(form->btnShowShipKey, Qt::LeftButton);
        QCOMPARE(form->edtShipKey->displayText(), key);
        QTest::mouseRelease(form->btnShowShipKey, Qt::LeftButton);
        QCOMPARE(form->edtShipKey->displayText(), QString(key.size(), QLatin1Char('*')));
        form->cobCertCheck->setCurrentIndex(form->cobCertCheck->findData(QStringLiteral("pinned")));
        // Hands over the path directly, so no file dialog has to be operated.
        QVERIFY(form->TakeCertificateFile(certPath));
        QCOMPARE(form->edtCertFingerprint->text(), fingerprint);
        QVERIFY(form->lblCertFile->text().contains(QStringLiteral("salto.crt")));
        form->actOk->trigger();
    }
    QCOMPARE(Stored(QStringLiteral("SHIP"), QStringLiteral("Transport")), QStringLiteral("https"));
    QCOMPARE(Stored(QStringLiteral("SHIP"), QStringLiteral("Path")), QStringLiteral("/ship"));
    QCOMPARE(Stored(QStringLiteral("SHIP"), QStringLiteral("CertCheck")), QStringLiteral("pinned"));
    QCOMPARE(Stored(QStringLiteral("SHIP"), QStringLiteral("CertFingerprint")), fingerprint);
    const QString storedKey = Stored(QStringLiteral("SHIP"), QStringLiteral("Key"));
    // The key must not appear in clear anywhere in the stored text; the next check proves that it
    // can still be recovered.
    QVERIFY(!storedKey.contains(key));
    QCOMPARE(KeyFromStoredForDialog(storedKey), key);

    {
        const auto form = NewForm();
        QCOMPARE(form->cobShipTransport->currentData().toString(), QStringLiteral("https"));
        QCOMPARE(form->edtShipPath->text(), QStringLiteral("/ship"));
        QCOMPARE(form->edtShipKey->text(), key);
        QCOMPARE(form->cobCertCheck->currentData().toString(), QStringLiteral("pinned"));
        QCOMPARE(form->edtCertFingerprint->text(), fingerprint);
        // Back to TCP: the HTTPS values stay for a later return.
        form->cobShipTransport->setCurrentIndex(form->cobShipTransport->findData(QStringLiteral("tcp")));
        form->actOk->trigger();
    }
    QCOMPARE(Stored(QStringLiteral("SHIP"), QStringLiteral("Transport")), QStringLiteral("tcp"));
    // Neither the fingerprint nor the key may be cleared when TCP is saved.
    QCOMPARE(Stored(QStringLiteral("SHIP"), QStringLiteral("CertFingerprint")), fingerprint);
    QCOMPARE(KeyFromStoredForDialog(Stored(QStringLiteral("SHIP"), QStringLiteral("Key"))), key);
}

void TestSettingsDialog::certificateFileWithoutCertificate()
{
    const QString path = FHome.filePath(QStringLiteral("kein-zertifikat.pem"));
    // The file exists and can be read, so the refusal must come from its content and not from a
    // failed opening.
    WriteFileBytes(path, "nur Text\n");
    // A fingerprint is stored beforehand so that the test can tell a kept value from one that was
    // emptied.
    Store({QStringLiteral("SHIP/CertFingerprint=AA:BB")});
    const auto form = NewForm();
    QVERIFY(!form->TakeCertificateFile(path));
    QCOMPARE(FDialogs->Texts(TScriptedDialogs::TKind::Error),
             QStringList{QStringLiteral("Die Datei \"%1\" enthält kein Zertifikat (PEM oder DER).").arg(path)});
    // The fingerprint on file stays.
    QCOMPARE(form->edtCertFingerprint->text(), QStringLiteral("AA:BB"));
}

// One row succeeds and the other two each change a single thing: the key or the way the
// certificate is checked.
void TestSettingsDialog::testenOverHttps_data()
{
    QTest::addColumn<QString>("check");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("expected"); // a message of the operator dialogs; a leading "^" compares its start

    QTest::newRow("pinned certificate, right key")
        << QStringLiteral("pinned") << QStringLiteral("ship-geheim") << QStringLiteral("Erfolgreich: \rOk.");
    QTest::newRow("wrong key") << QStringLiteral("pinned") << QStringLiteral("falsch")
                               << QStringLiteral("Fehler: Salto hat den SHIP-Schlüssel abgelehnt (HTTP 401). Bitte den "
                                                 "Schlüssel in den Einstellungen prüfen.");
    // The reason after the colon is not fixed here, so the mark at the front limits the comparison
    // to the beginning of the message.
    QTest::newRow("self-signed certificate, system authorities")
        << QStringLiteral("system") << QStringLiteral("ship-geheim")
        << QStringLiteral("^Fehler: Das Zertifikat des SALTO-Servers ist nicht vertrauenswürdig: ");
}

void TestSettingsDialog::testenOverHttps()
{
    QFETCH(QString, check);
    QFETCH(QString, key);
    QFETCH(QString, expected);
    // Declared before the simulator and therefore destroyed after it, so the certificate files
    // exist as long as the server runs.
    QTemporaryDir certs;
    QString certPath, keyPath, error;
    QVERIFY2(MakeTestCertificate(certs.path(), QStringLiteral("salto"), certPath, keyPath, error), qPrintable(error));
    TSimOptions options;
    options.bHttps = true;
    options.CertFile = certPath;
    options.KeyFile = keyPath;
    options.ShipKey = QStringLiteral("ship-geheim");
    TSimThread sim(options);
    const quint16 port = sim.Launch();
    QVERIFY(port > 0);
    // The shared client speaks TCP again for the tests after this one.
    const auto tcpAgain = qScopeGuard([] {
        // SetTransport is called on TShip itself, so the registered service is cast first. The
        // guard also runs when a check fails and leaves the test early, which keeps a failure here
        // from spreading to later tests.
        if (auto *ship = dynamic_cast<TShip *>(TServiceRegistry::Instance().Ship().get()))
            ship->SetTransport(TShipTransport::Tcp);
    });

    const auto form = NewForm();
    form->edtShip->setText(QStringLiteral("localhost"));
    form->edtPort->setText(QString::number(port));
    form->cobShipTransport->setCurrentIndex(form->cobShipTransport->findData(QStringLiteral("https")));
    form->edtShipKey->setText(key);
    form->cobCertCheck->setCurrentIndex(form->cobCertCheck->findData(check));
    // The fingerprint is filled in for the "system" row too. That row still has to fail, which
    // shows that a fingerprint counts only when the pinned check is selected.
    QVERIFY(form->TakeCertificateFile(certPath));
    form->btnSaltoCheck->click();
    // Joins both kinds of message, so the size check also catches a success that is accompanied by
    // an error.
    const QStringList messages =
        FDialogs->Texts(TScriptedDialogs::TKind::Info) + FDialogs->Texts(TScriptedDialogs::TKind::Error);
    QCOMPARE(messages.size(), 1);
    if (expected.startsWith(QLatin1Char('^')))
        QVERIFY2(messages.first().startsWith(expected.mid(1)), qPrintable(messages.first()));
    else
        QCOMPARE(messages.first(), expected);
}

// Runs both databases through a confirmed and a cancelled connection dialog, as each has its own
// button, section and status label.
void TestSettingsDialog::databaseConfiguration_data()
{
    QTest::addColumn<bool>("signature");
    QTest::addColumn<bool>("confirm");

    QTest::newRow("SALTO database confirmed") << false << true;
    QTest::newRow("SALTO database cancelled") << false << false;
    QTest::newRow("signature database confirmed") << true << true;
    QTest::newRow("signature database cancelled") << true << false;
}

void TestSettingsDialog::databaseConfiguration()
{
    QFETCH(bool, signature);
    QFETCH(bool, confirm);
    const QString section = signature ? QStringLiteral("DB2") : QStringLiteral("DB");
    CreateSqliteDatabase(QStringLiteral("konfiguriert"));
    // The answer must be queued before the button is clicked, because the connection dialog takes
    // it while the click is being handled.
    if (confirm) {
        TConnectionParams params;
        params.cProvider = QStringLiteral("SQLite");
        params.cDatabase = QStringLiteral("konfiguriert");
        FConnect->QueueConfirm(params);
    } else {
        FConnect->QueueCancel();
    }
    const auto form = NewForm();
    QCheckBox *using_ = signature ? form->chbUsingSignature : form->chbUsingSaltoDB;
    QLabel *status = signature ? form->lblStatusSignatureDB : form->lblStatusSaltoDB;
    // A value typed but not yet saved; its presence in the file later proves that the button wrote
    // the form.
    form->edtShip->setText(QStringLiteral("vor-der-konfiguration"));
    // Ticking alone leaves the status at not connected, because the stored switch is still off.
    using_->click();
    QCOMPARE(status->text(), QStringLiteral("Status: nicht verbunden"));
    (signature ? form->Button1 : form->btnSaltoDB)->click();

    QCOMPARE(FConnect->Calls(), 1);
    // Everything was written before the connection dialog opened.
    QCOMPARE(Stored(QStringLiteral("SHIP"), QStringLiteral("Host")), QStringLiteral("vor-der-konfiguration"));
    QCOMPARE(Stored(section, signature ? QStringLiteral("UsingSignaturePad") : QStringLiteral("UsingSaltoDB")),
             QStringLiteral("1"));
    // After a cancel the key must be absent, not merely empty, so the connection dialog left the
    // file alone.
    QCOMPARE(Stored(section, QStringLiteral("PROVIDER")),
             confirm ? QStringLiteral("SQLite") : QStringLiteral("<fehlt>"));
    // Only a confirmed dialog reloads and re-evaluates the status.
    QCOMPARE(status->text(), confirm ? QStringLiteral("Status: verbunden") : QStringLiteral("Status: nicht verbunden"));
    // Holds after the reload that follows a confirmation as well, because the host was already in
    // the file by then.
    QCOMPARE(form->edtShip->text(), QStringLiteral("vor-der-konfiguration"));
}

// "removed" says that the path must not exist afterwards, so it is also true in the row where
// there was no file to begin with.
void TestSettingsDialog::resetPrintedMarks_data()
{
    QTest::addColumn<QString>("existing"); // "file", "folder" or "none"
    QTest::addColumn<bool>("answer");
    QTest::addColumn<bool>("removed");
    QTest::addColumn<QStringList>("infos");
    QTest::addColumn<bool>("error");

    const QStringList restart{QStringLiteral("Bitte starten Sie die Software neu.")};
    QTest::newRow("yes deletes printed.txt and asks for a restart")
        << QStringLiteral("file") << true << true << restart << false;
    QTest::newRow("no keeps printed.txt") << QStringLiteral("file") << false << false << QStringList() << false;
    // The question is asked without a look at the file first, but the restart notice appears only
    // after an actual deletion.
    QTest::newRow("yes without printed.txt says nothing more")
        << QStringLiteral("none") << true << true << QStringList() << false;
    QTest::newRow("printed.txt that cannot be deleted is reported")
        << QStringLiteral("folder") << true << false << QStringList() << true;
}

void TestSettingsDialog::resetPrintedMarks()
{
    QFETCH(QString, existing);
    QFETCH(bool, answer);
    QFETCH(bool, removed);
    QFETCH(QStringList, infos);
    QFETCH(bool, error);
    // The name is appended directly, so this relies on DataFolder() ending with a separator.
    const QString path = DataFolder() + QStringLiteral("printed.txt");
    if (existing == QStringLiteral("file"))
        WriteFileBytes(path, "P000001\r\n");
    // A folder in place of the file cannot be removed by a file deletion, and the file inside
    // keeps it from being removed as an empty folder. This gives a dependable failure without
    // changing permissions.
    if (existing == QStringLiteral("folder")) {
        QVERIFY(QDir().mkpath(path));
        WriteFileBytes(QDir(path).filePath(QStringLiteral("blockiert")), "x");
    }
    // Queued before the click, since the question is answered from the script while the click is
    // handled.
    FDialogs->QueueYesNo(answer);
    const auto form = NewForm();
    QCOMPARE(form->btnResetPrinted->text(), QStringLiteral("Druckkennz. zurücksetzen"));
    form->btnResetPrinted->click();
    // The spelling is compared exactly as the program shows it, so a corrected text must be
    // changed in both places.
    QCOMPARE(FDialogs->Texts(TScriptedDialogs::TKind::YesNo),
             QStringList{QStringLiteral("Sind sie sicher, dass sie die Druckkennzeichen zurücksetzten möchten?")});
    QCOMPARE(QFileInfo::exists(path), !removed);
    QCOMPARE(FDialogs->Texts(TScriptedDialogs::TKind::Info), infos);
    QCOMPARE(FDialogs->Texts(TScriptedDialogs::TKind::Error),
             error ? QStringList{QStringLiteral("Datei (") + path +
                                 QStringLiteral(") konnte nicht gelöscht werden.\rBitte Berechtigungen prüfen!")}
                   : QStringList());
}

void TestSettingsDialog::showSettingsDialogRunsModally_data()
{
    QTest::addColumn<bool>("ok");

    QTest::newRow("OK saves and answers true") << true;
    QTest::newRow("Escape writes nothing and answers false") << false;
}

// ShowSettingsDialog returns only when the dialog closes, so the test cannot act after calling it.
// A timer, started beforehand, runs inside the dialog's own event loop and operates it from there.
void TestSettingsDialog::showSettingsDialogRunsModally()
{
    QFETCH(bool, ok);
    // The tool runs while the dialog is built, so wait for the dialog itself to become the modal window.
    bool driven = false;
    QTimer driver;
    driver.setInterval(10);
    connect(&driver, &QTimer::timeout, this, [&driven, &driver, ok] {
        auto *form = qobject_cast<TfrmSettings *>(QApplication::activeModalWidget());
        // Until the dialog is the active modal window the cast gives null, and the timer simply
        // tries again 10 ms later.
        if (!form)
            return;
        // Stops before anything is pressed, so no second tick can act on a dialog that is already
        // closing.
        driver.stop();
        driven = true;
        form->edtShip->setText(QStringLiteral("modal-host"));
        if (ok)
            form->btnOk->click();
        else
            QTest::keyClick(form->edtShip, Qt::Key_Escape);
    });
    driver.start();
    QCOMPARE(ShowSettingsDialog(), ok);
    // Proves that the timer really operated the dialog. In the Escape row a dialog that never
    // opened could otherwise pass as well, because it too answers false and writes nothing.
    QVERIFY(driven);
    QCOMPARE(Stored(QStringLiteral("SHIP"), QStringLiteral("Host")),
             ok ? QStringLiteral("modal-host") : QStringLiteral("<fehlt>"));
    // The modal window must be gone, or it would block input to the windows of whatever runs next.
    QVERIFY(!QApplication::activeModalWidget());
}

// Supplies main with a QApplication, which the widgets need. The class is declared in a .cpp file,
// so the moc output has to be included at the end, after the declaration.
QTEST_MAIN(TestSettingsDialog)
#include "tst_settings_dialog.moc"
