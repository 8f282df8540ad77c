/*
 * Runs the capture and view dialogs through their normal entry points and compares what the
 * operator sees with what reaches the table, the message log and the print preview. Modal dialogs
 * block the caller, so a test first arms an action with WhenModal, then calls CaptureSignature or
 * ShowSignature, and does its checks on values the action copied out. The connection, the scripted
 * message boxes and the report module are set up once and shared by the tests through globals.
 * Before each test the table is emptied, the settings and the sheet template are restored and a
 * new pad factory is installed, so a test may change these but must put back whatever init() does
 * not cover.
 */
#include "TModalDriver.h"
#include "TRecordingReportFrontEnd.h"
#include "TScriptedDialogs.h"
#include "TScriptedSignaturePad.h"
#include "db/TKorvelDB.h"
#include "db/TdtmDB.h"
#include "db/USignatureStore.h"
#include "desk/USignatureRecapture.h"
#include "foundation/EBadgoraError.h"
#include "foundation/UFolders.h"
#include "foundation/UOperatorDialogs.h"
#include "foundation/USettings.h"
#include "reports/IReportFrontEnd.h"
#include "reports/TReportEngine.h"
#include "reports/TReportRenderer.h"
#include "reports/TdtmReport.h"
#include "signatures/USignatureIso.h"
#include "signatures/USignaturePadFactory.h"
#include "ui/TSignatureControl.h"
#include "ui/TfrmSignature.h"
#include "ui/TfrmSignatureView.h"

#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTabletEvent>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <functional>

namespace {

const QString cId = QStringLiteral("P-100");
const QString cName = QStringLiteral("Anna Berg");
// Compared character for character, including the single \r that separates the two lines.
const QString cRetry = QStringLiteral("Signatur konnte nicht gespeichert werden!\rBitte erneut versuchen...");

// Encodes a blank image in memory. Rows written directly with SaveSignatureRow need a picture that
// really decodes as JPEG if the view is to open them; pictureThatIsNoJpegFailsTheView shows what
// happens otherwise.
QByteArray JpegPicture()
{
    QImage image(200, 100, QImage::Format_RGB32);
    image.fill(Qt::white);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPG");
    return bytes;
}

} // namespace

// The capture and view dialogs against a signature database on SQLite, with the scripted pad, the
// on-screen pad and a recording report front end.
class TestSignatureDialogs : public QObject {
    Q_OBJECT

private slots:
    // Qt Test runs this pair once around the whole class, and init() and cleanup() around each
    // test function and again around each data row.
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void captureSavesPictureIsoDataAndText();
    void emptyTextShowsOnlyTheName();
    void captureTwiceKeepsOneRow();
    void existingSignatureAsksBeforeCapturing_data();
    void existingSignatureAsksBeforeCapturing();
    void padMissingOrRefusingStoresNothing_data();
    void padMissingOrRefusingStoresNothing();
    void databaseErrorLeavesTheDialogAsItWas();
    void ctrlEnterDoesNotSkipTheSignature_data();
    void ctrlEnterDoesNotSkipTheSignature();
    void onScreenPadTakesMouseAndPen_data();
    void onScreenPadTakesMouseAndPen();
    void viewShowsTheRowAndRemovesPictureOnClose();
    void viewWithoutRowStaysEmpty();
    void printHandsTheFourVariablesToTheSheet();
    void missingTemplateIsReported();
    void pictureThatIsNoJpegFailsTheView();

private:
    // Runs AAction on the next modal dialog as soon as it is shown, so that exec() in the code under test
    // returns. A dialog the action leaves open is closed, so a broken dialog fails instead of hanging.
    void WhenModal(std::function<void(QDialog *)> AAction) { FModal.WhenModal<QDialog>(std::move(AAction)); }
    // Counts over all ids, which gives exact numbers only because init() empties the table. Needs
    // oDB2 to be set.
    int RowCount() const { return oDB2->SelectFirstAsInteger(QStringLiteral("select count(*) from BadgoraSignature")); }
    QString TemplatePath() const;

    // Holds the database and settings of the run and is deleted with the object. As the first
    // member it is destroyed last, after the members that may still use files in it.
    QTemporaryDir FHome;
    // Owns the connection; oDB2 only borrows the pointer between initTestCase() and
    // cleanupTestCase().
    std::unique_ptr<TKorvelDB2> FDB;
    std::shared_ptr<TScriptedDialogs> FDialogs;
    TRecordingReportFrontEnd FFrontEnd;
    // Not owned. The factory sets it to the pad it has just handed over, so it may only be used
    // while that pad's dialog exists, which in practice means inside a WhenModal action.
    TScriptedSignaturePad *FPad = nullptr;
    // This and the two flags below describe the next pad. The factory reads them when it is
    // called, so a test must set them before CaptureSignature.
    int iPadDevices = 1;
    bool bPadOpenFails = false;
    bool bPadSigns = true;
    TModalDriver FModal;
};

// The environment variable comes before the first settings call, so code that looks up the home
// folder already finds the temporary one. A QVERIFY that fails here makes Qt Test skip the test
// functions.
void TestSignatureDialogs::initTestCase()
{
    QVERIFY(FHome.isValid());
    qputenv("BADGORA_HOME", FHome.path().toLocal8Bit());
    FDialogs = std::make_shared<TScriptedDialogs>();
    SetOperatorDialogs(FDialogs);

    WriteConfigIni(QStringLiteral("DB2"), QStringLiteral("PROVIDER"), QStringLiteral("SQLite"));
    WriteConfigIni(QStringLiteral("DB2"), QStringLiteral("DATABASE"), QStringLiteral("signaturen"));
    // An empty file is a valid, empty SQLite database. It is put in place before the connect, and
    // CreateDB then builds the tables in it.
    QFile file(TKorvelDB::SqliteFilePath(QStringLiteral("signaturen")));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.close();
    FDB = std::make_unique<TKorvelDB2>(QStringLiteral("tst_signature_dialogs"));
    QVERIFY2(FDB->ConnectDB(), qPrintable(FDB->LastError()));
    QVERIFY(FDB->CreateDB());
    // The functions under test and the helpers here reach the database through this global, so it
    // is set only once connect and table creation have succeeded.
    oDB2 = FDB.get();

    CreateReportModule();
    SetReportFrontEnd(&FFrontEnd);
}

// Each global is cleared before the object behind it goes away: the front end is a member of this
// class, oDB2 points into FDB, and the pad factory captures this.
void TestSignatureDialogs::cleanupTestCase()
{
    SetReportFrontEnd(nullptr);
    FreeReportModule();
    oDB2 = nullptr;
    FDB.reset();
    SetSignaturePadFactory(nullptr);
    SetOperatorDialogs(nullptr);
}

// The folder is joined without a separator, so ProgramFolder() has to end with one.
QString TestSignatureDialogs::TemplatePath() const
{
    return ProgramFolder() + QStringLiteral("reports_benutzer/Info/SignaturInfo.fr3");
}

// Restores what a previous test may have changed, whether it passed or stopped halfway at a failed
// check.
void TestSignatureDialogs::init()
{
    FDialogs->Clear();
    FFrontEnd = TRecordingReportFrontEnd();
    QString error;
    QVERIFY2(oDB2->ExecSQL(QStringLiteral("delete from BadgoraSignature"), error), qPrintable(error));
    // The setting writes the line break as #13#10, and the dialog and the stored row are expected
    // to have \r\n in its place: "Ich bestätige#13#10den Empfang." becomes two lines.
    WriteConfigIni(QStringLiteral("DB2"), QStringLiteral("SignatureText"),
                   QStringLiteral("Ich bestätige#13#10den Empfang."));
    QDir().mkpath(ProgramFolder() + QStringLiteral("reports_benutzer/Info"));
    // QFile::copy does not overwrite, so the old template has to go first. The copy also brings
    // the template back after missingTemplateIsReported has moved it away.
    QFile::remove(TemplatePath());
    QVERIFY(QFile::copy(QStringLiteral(SHIPPED_REPORTS "/Info/SignaturInfo.fr3"), TemplatePath()));
    iPadDevices = 1;
    bPadOpenFails = false;
    bPadSigns = true;
    FPad = nullptr;
    // Called when a capture needs a pad, so the knobs are read at that moment and not when the
    // lambda is installed. The raw pointer is kept before ownership passes to the caller. With
    // bPadSigns false the script stays empty, which plays an operator who never signs.
    SetSignaturePadFactory([this] {
        auto pad = std::make_unique<TScriptedSignaturePad>();
        pad->iDeviceCount = iPadDevices;
        pad->bOpenFails = bPadOpenFails;
        if (bPadSigns)
            pad->Script = TScriptedSignaturePad::SampleStrokes(true);
        FPad = pad.get();
        return pad;
    });
}

// Runs after a failed test too. An action that never met its dialog must not fire on a dialog of
// the next test.
void TestSignatureDialogs::cleanup()
{
    FModal.Stop();
    FPad = nullptr;
}

void TestSignatureDialogs::captureSavesPictureIsoDataAndText()
{
    QString title, startCaption;
    // The start values are the opposite of what is expected below, so the checks also fail if the
    // action never runs.
    bool startEnabled = false, saveEnabled = false, bottomVisible = true;
    QList<TSignaturePadBase::TDisplayText> texts;
    WhenModal([&](QDialog *ADialog) {
        auto *form = qobject_cast<TfrmSignature *>(ADialog);
        // Inside the lambda a failed QVERIFY leaves only the lambda. The dialog is then still open
        // and the driver closes it.
        QVERIFY(form);
        title = form->windowTitle();
        startCaption = form->btnStart->text();
        startEnabled = form->btnStart->isEnabled();
        saveEnabled = form->btnSave->isEnabled();
        bottomVisible = form->pnlBottom->isVisible();
        // Read here because the pad belongs to the capture and FPad may dangle once
        // CaptureSignature has returned.
        texts = FPad->DisplayTexts();
        form->grab().save(QStringLiteral("/tmp/sig_capture.png"));
        QTest::mouseClick(form->btnSave, Qt::LeftButton);
    });
    // Blocks in the dialog's event loop until the action clicks btnSave; true means the signature
    // was stored.
    QVERIFY(CaptureSignature(cId, cName));
    QVERIFY(FModal.Shown() && !FModal.LeftOpen());

    QCOMPARE(title, QStringLiteral("Signatur erfassen (Anna Berg)"));
    QCOMPARE(startCaption, QStringLiteral("Neu starten"));
    QVERIFY(startEnabled && saveEnabled);
    QVERIFY(!bottomVisible);
    // The confirmation text fills the display, in two lines; the name stands at the bottom right.
    QCOMPARE(texts.size(), 2);
    QVERIFY(texts.at(0).bInRect);
    QCOMPARE(texts.at(0).Rect, QRect(0, 0, 320, 160));
    QCOMPARE(texts.at(0).cText, QStringLiteral("Ich bestätige\r\nden Empfang."));
    QVERIFY(!texts.at(1).bInRect);
    // On a display 320 pixels wide, x = 319 is the last column, so the name ends at the right
    // edge.
    QCOMPARE(texts.at(1).Anchor, QPoint(319, 140));
    QCOMPARE(texts.at(1).iAlignment, 2);
    QCOMPARE(texts.at(1).cText, cName);
    QCOMPARE(FDialogs->Texts(TScriptedDialogs::TKind::Info),
             QStringList{QStringLiteral("Signatur erfolgreich gespeichert.")});

    QCOMPARE(RowCount(), 1);
    TSignatureRow row;
    QVERIFY(LoadSignatureRow(*oDB2, cId, row));
    QImage picture;
    QVERIFY(picture.loadFromData(row.Picture, "JPG"));
    // FF D8 FF is how a JPEG stream starts. It proves that the stored bytes themselves are JPEG,
    // not just something Qt can load.
    QVERIFY(row.Picture.startsWith("\xFF\xD8\xFF"));
    QCOMPARE(row.cSigText, QStringLiteral("Ich bestätige\r\nden Empfang."));
    // No where clause is needed, since the count above has shown that there is exactly one row.
    const QByteArray data =
        oDB2->SelectFirstAsVariant(QStringLiteral("select Data from BadgoraSignature")).toByteArray();
    TIsoSignature iso;
    QString error;
    QVERIFY2(ReadSignatureIso(data, iso, error), qPrintable(error));
    const QList<TSignatureStroke> strokes = TScriptedSignaturePad::SampleStrokes(true);
    // Each stroke is closed by a pen-up sample.
    QCOMPARE(iso.Samples.size(), strokes.at(0).Points.size() + strokes.at(1).Points.size() + 2);
    QVERIFY(iso.bPressure);
}

// With no confirmation text set, a capture must still work and store an empty text with the
// signature.
void TestSignatureDialogs::emptyTextShowsOnlyTheName()
{
    WriteConfigIni(QStringLiteral("DB2"), QStringLiteral("SignatureText"), QString());
    QStringList shown;
    WhenModal([&](QDialog *ADialog) {
        // Empty entries are skipped, so it does not matter whether the dialog sends an empty text
        // to the pad or leaves it out.
        for (const TSignaturePadBase::TDisplayText &text : FPad->DisplayTexts())
            if (!text.cText.isEmpty())
                shown.append(text.cText);
        QTest::mouseClick(qobject_cast<TfrmSignature *>(ADialog)->btnSave, Qt::LeftButton);
    });
    QVERIFY(CaptureSignature(cId, cName));
    QCOMPARE(shown, QStringList{cName});
    TSignatureRow row;
    QVERIFY(LoadSignatureRow(*oDB2, cId, row));
    QCOMPARE(row.cSigText, QString());
}

// A second capture for the same id has to replace the row, not add one. The text is changed in
// between, so the loaded row shows which of the two captures survived.
void TestSignatureDialogs::captureTwiceKeepsOneRow()
{
    WhenModal(
        [](QDialog *ADialog) { QTest::mouseClick(qobject_cast<TfrmSignature *>(ADialog)->btnSave, Qt::LeftButton); });
    QVERIFY(CaptureSignature(cId, cName));
    WriteConfigIni(QStringLiteral("DB2"), QStringLiteral("SignatureText"), QStringLiteral("Zweiter Text"));
    // An armed action serves one dialog only, so the second capture needs its own.
    WhenModal([](QDialog *ADialog) {
        auto *form = qobject_cast<TfrmSignature *>(ADialog);
        // "Neu starten" discards the strokes and starts again before saving.
        QTest::mouseClick(form->btnStart, Qt::LeftButton);
        QTest::mouseClick(form->btnSave, Qt::LeftButton);
    });
    QVERIFY(CaptureSignature(cId, cName));
    QCOMPARE(RowCount(), 1);
    TSignatureRow row;
    QVERIFY(LoadSignatureRow(*oDB2, cId, row));
    QCOMPARE(row.cSigText, QStringLiteral("Zweiter Text"));
}

// The answer has no effect in the first row, because without a stored signature nothing is asked.
void TestSignatureDialogs::existingSignatureAsksBeforeCapturing_data()
{
    QTest::addColumn<bool>("stored");
    QTest::addColumn<bool>("answer");
    QTest::addColumn<bool>("wanted");
    QTest::newRow("no signature: no question, capture") << false << false << true;
    QTest::newRow("stored, Nein: no capture") << true << false << false;
    QTest::newRow("stored, Ja: capture again") << true << true << true;
}

void TestSignatureDialogs::existingSignatureAsksBeforeCapturing()
{
    QFETCH(bool, stored);
    QFETCH(bool, answer);
    QFETCH(bool, wanted);
    if (stored)
        SaveSignatureRow(*oDB2, cId, JpegPicture(), QByteArray("iso"), QStringLiteral("Text"));
    // Queued even where no question is expected; the check on the recorded questions below tells
    // whether it was put to the operator.
    FDialogs->QueueYesNo(answer);
    QCOMPARE(SignatureCaptureWanted(cId), wanted);
    const QStringList questions = FDialogs->Texts(TScriptedDialogs::TKind::YesNo);
    if (stored)
        QCOMPARE(questions, QStringList{QStringLiteral("Es wurde schon eine Unterschrift erfasst. Neu Erfassen?")});
    else
        QVERIFY(questions.isEmpty());
}

// Only a missing device keeps the dialog from appearing. A pad that fails to open and a pad
// without strokes both show up when saving, so these two rows share their expectations.
void TestSignatureDialogs::padMissingOrRefusingStoresNothing_data()
{
    QTest::addColumn<int>("devices");
    QTest::addColumn<bool>("openFails");
    QTest::addColumn<bool>("signs");
    QTest::addColumn<bool>("dialogShown");
    QTest::newRow("no pad connected") << 0 << false << true << false;
    QTest::newRow("pad does not open") << 1 << true << true << true;
    QTest::newRow("nothing signed") << 1 << false << false << true;
}

void TestSignatureDialogs::padMissingOrRefusingStoresNothing()
{
    QFETCH(int, devices);
    QFETCH(bool, openFails);
    QFETCH(bool, signs);
    QFETCH(bool, dialogShown);
    iPadDevices = devices;
    bPadOpenFails = openFails;
    bPadSigns = signs;
    bool stillOpen = false, startEnabled = false, saveEnabled = true;
    QString startCaption;
    WhenModal([&](QDialog *ADialog) {
        auto *form = qobject_cast<TfrmSignature *>(ADialog);
        // This save must fail and leave the dialog open. The state is read after it, and the click
        // on btnAbbruch2 then ends the dialog so that exec() returns.
        QTest::mouseClick(form->btnSave, Qt::LeftButton);
        // After the failed save the dialog waits in the prepared state.
        stillOpen = form->isVisible();
        startCaption = form->btnStart->text();
        startEnabled = form->btnStart->isEnabled();
        saveEnabled = form->btnSave->isEnabled();
        QTest::mouseClick(form->btnAbbruch2, Qt::LeftButton);
    });
    // False both when the capture is called off before the dialog and when the operator cancels
    // it.
    QVERIFY(!CaptureSignature(cId, cName));
    QCOMPARE(RowCount(), 0);
    if (!dialogShown) {
        // The poll would have found the dialog had it run modally.
        QVERIFY(!FModal.Shown());
        QCOMPARE(FDialogs->Texts(TScriptedDialogs::TKind::Error),
                 QStringList{QStringLiteral("Es konnte kein Signature-Pad (signotec Sigma) gefunden werden!\r"
                                            "Unterschrift-Erfassung wird abgebrochen.")});
        // The remaining checks use values that only the action fills in, and here it never ran.
        return;
    }
    QVERIFY(FModal.Shown() && !FModal.LeftOpen());
    QVERIFY(stillOpen);
    QCOMPARE(startCaption, QStringLiteral("Starten"));
    QVERIFY(startEnabled);
    QVERIFY(!saveEnabled);
    // Exactly one message in both remaining rows: a pad that does not open raises none of its own,
    // only the failed save does.
    QCOMPARE(FDialogs->Texts(TScriptedDialogs::TKind::Info), QStringList{cRetry});
    QVERIFY(FDialogs->Texts(TScriptedDialogs::TKind::Error).isEmpty());
}

// Without the table the save fails in the database and not at the pad. The dialog must then stay
// in the running state, with "Neu starten" and an enabled save button, whereas a pad failure takes
// it back to "Starten".
void TestSignatureDialogs::databaseErrorLeavesTheDialogAsItWas()
{
    QString error;
    QVERIFY2(oDB2->ExecSQL(QStringLiteral("drop table BadgoraSignature"), error), qPrintable(error));
    bool stillOpen = false, saveEnabled = false;
    QString startCaption;
    WhenModal([&](QDialog *ADialog) {
        auto *form = qobject_cast<TfrmSignature *>(ADialog);
        QTest::mouseClick(form->btnSave, Qt::LeftButton);
        stillOpen = form->isVisible();
        startCaption = form->btnStart->text();
        saveEnabled = form->btnSave->isEnabled();
        QTest::mouseClick(form->btnAbbruch2, Qt::LeftButton);
    });
    // The result is only kept here and checked after the table is back. A QVERIFY at this point
    // could leave the function early, and init() of the following tests would fail on the missing
    // table.
    const bool saved = CaptureSignature(cId, cName);
    QVERIFY(FDB->CreateDB());
    QVERIFY(!saved);
    QVERIFY(FModal.Shown() && !FModal.LeftOpen());
    // The general error display showed the statement error; no message of the dialog itself.
    QCOMPARE(FDialogs->Texts(TScriptedDialogs::TKind::Error).size(), 1);
    QVERIFY(FDialogs->Texts(TScriptedDialogs::TKind::Info).isEmpty());
    QVERIFY(stillOpen);
    QCOMPARE(startCaption, QStringLiteral("Neu starten"));
    QVERIFY(saveEnabled);
    QCOMPARE(RowCount(), 0);
}

// Qt reports the main key as Key_Return and the one on the keypad as Key_Enter with
// KeypadModifier, so a shortcut may match one and miss the other.
void TestSignatureDialogs::ctrlEnterDoesNotSkipTheSignature_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::newRow("Ctrl+Return") << int(Qt::Key_Return) << int(Qt::ControlModifier);
    QTest::newRow("Ctrl+keypad Enter") << int(Qt::Key_Enter) << int(Qt::ControlModifier | Qt::KeypadModifier);
}

// The hidden OK button's shortcut once ended the capture as saved, so the medium was issued unsigned.
// Ctrl+Enter does nothing here, also with strokes on the pad: only "Speichern" saves.
void TestSignatureDialogs::ctrlEnterDoesNotSkipTheSignature()
{
    QFETCH(int, key);
    QFETCH(int, modifiers);
    bool stillOpen = false, saveEnabled = false;
    WhenModal([&](QDialog *ADialog) {
        auto *form = qobject_cast<TfrmSignature *>(ADialog);
        // Qt matches window shortcuts only in the active window. Without the wait the keys could
        // go nowhere and the test would pass for the wrong reason.
        QVERIFY(QTest::qWaitForWindowActive(form));
        // Sent to the form and then to the save button, as a focused button could react to the key
        // itself.
        QTest::keyClick(form, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
        QTest::keyClick(form->btnSave, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
        stillOpen = form->isVisible();
        saveEnabled = form->btnSave->isEnabled();
        // If a key did close the dialog, there is nothing left to cancel; stillOpen then fails the
        // test below.
        if (stillOpen)
            QTest::mouseClick(form->btnAbbruch2, Qt::LeftButton);
    });
    QVERIFY(!CaptureSignature(cId, cName));
    QVERIFY(FModal.Shown() && !FModal.LeftOpen());
    QVERIFY(stillOpen);
    QVERIFY(saveEnabled);
    QCOMPARE(RowCount(), 0);
    // Neither the success message nor the retry message may appear, so no save was even attempted.
    QVERIFY(FDialogs->Calls().isEmpty());
}

void TestSignatureDialogs::onScreenPadTakesMouseAndPen_data()
{
    QTest::addColumn<bool>("pen");
    QTest::newRow("mouse") << false;
    QTest::newRow("pen tablet with pressure") << true;
}

// Draws one stroke of five points with real input events and reads it back from the stored ISO
// data, covering the way from widget coordinates to samples.
void TestSignatureDialogs::onScreenPadTakesMouseAndPen()
{
    QFETCH(bool, pen);
    // Without a factory the capture uses the on-screen pad, the widget STPadCapt1. FPad stays null
    // in this test.
    SetSignaturePadFactory(nullptr);
    WhenModal([&](QDialog *ADialog) {
        auto *form = qobject_cast<TfrmSignature *>(ADialog);
        QWidget *surface = form->STPadCapt1;
        const QList<QPoint> path = {{30, 80}, {80, 40}, {140, 110}, {200, 50}, {280, 90}};
        if (pen) {
            // QTest has mouse helpers but the pen events are built by hand here. The widget gets
            // its local position plus the matching global one. The last argument lists the buttons
            // still held after the event, hence none on release. sendEvent delivers at once, so
            // the event can live on the stack.
            const auto send = [surface](QEvent::Type AType, const QPoint &APos, double APressure) {
                QTabletEvent event(AType, QPointingDevice::primaryPointingDevice(), QPointF(APos),
                                   QPointF(surface->mapToGlobal(APos)), APressure, 0, 0, 0, 0, 0, Qt::NoModifier,
                                   Qt::LeftButton, AType == QEvent::TabletRelease ? Qt::NoButton : Qt::LeftButton);
                QApplication::sendEvent(surface, &event);
            };
            send(QEvent::TabletPress, path.first(), 0.4);
            // Pressure rises along the stroke: 0.4 at the press, then 0.6, 0.7, 0.8 and 0.9 for i
            // = 1 to 4, and 0 at the release.
            for (int i = 1; i < path.size(); ++i)
                send(QEvent::TabletMove, path.at(i), 0.5 + i * 0.1);
            send(QEvent::TabletRelease, path.last(), 0.0);
        } else {
            QTest::mousePress(surface, Qt::LeftButton, Qt::NoModifier, path.first());
            for (int i = 1; i < path.size(); ++i)
                QTest::mouseMove(surface, path.at(i));
            QTest::mouseRelease(surface, Qt::LeftButton, Qt::NoModifier, path.last());
        }
        QTest::mouseClick(form->btnSave, Qt::LeftButton);
    });
    QVERIFY(CaptureSignature(cId, cName));
    QCOMPARE(RowCount(), 1);
    const QByteArray data =
        oDB2->SelectFirstAsVariant(QStringLiteral("select Data from BadgoraSignature")).toByteArray();
    TIsoSignature iso;
    QString error;
    QVERIFY2(ReadSignatureIso(data, iso, error), qPrintable(error));
    // Only a lower bound, one sample for each of the five points, since the release may add more.
    QVERIFY2(iso.Samples.size() >= 5, qPrintable(QString::number(iso.Samples.size())));
    // The surface is as large as the display: 10 ISO units per pixel.
    QCOMPARE(iso.Samples.first().iX, 300);
    QCOMPARE(iso.Samples.first().iY, 800);
    // The mouse delivers no pressure, so its data must not claim any.
    QCOMPARE(iso.bPressure, pen);
    // Pressure 0 to 1 is scaled to 0 to 1023: 0.4 * 1023 = 409.2, rounded to 409.
    if (pen)
        QCOMPARE(iso.Samples.first().iF, qRound(0.4 * 1023));
}

void TestSignatureDialogs::viewShowsTheRowAndRemovesPictureOnClose()
{
    // A real capture, so the screenshot shows a real signature.
    WhenModal(
        [](QDialog *ADialog) { QTest::mouseClick(qobject_cast<TfrmSignature *>(ADialog)->btnSave, Qt::LeftButton); });
    QVERIFY(CaptureSignature(cId, cName));
    QString error;
    // Replaces the capture time by a fixed one so the label can be compared exactly. The table
    // holds one row, so no where clause is needed.
    QVERIFY2(oDB2->ExecSQL(QStringLiteral("update BadgoraSignature set dZeitpunkt = '2024-03-05 14:07:09'"), error),
             qPrintable(error));

    QString label, memo, caption;
    bool picture = false, pictureFile = false, printVisible = false, okVisible = true, printMenu = true;
    WhenModal([&](QDialog *ADialog) {
        auto *form = qobject_cast<TfrmSignatureView *>(ADialog);
        QVERIFY(form);
        caption = form->windowTitle();
        label = form->lblInfo->text();
        memo = form->memSignaturText->toPlainText();
        picture = !form->imgSignature->pixmap().isNull();
        // The view keeps the picture as a file while it is open. It is checked here and again
        // after ShowSignature has returned, when it must be gone.
        pictureFile = QFile::exists(TfrmSignatureView::PicturePath());
        printVisible = form->btnDrucken->isVisible();
        okVisible = form->btnOk->isVisible();
        printMenu = form->btnDrucken->menu() != nullptr;
        form->grab().save(QStringLiteral("/tmp/sig_view.png"));
        QTest::mouseClick(form->btnCancel, Qt::LeftButton);
    });
    ShowSignature(cId, cName);
    QVERIFY(FModal.Shown() && !FModal.LeftOpen());
    QCOMPARE(caption, QStringLiteral("Signatur anzeigen"));
    QCOMPARE(label, QStringLiteral("Anna Berg vom 05.03.24 14:07:09"));
    // QPlainTextEdit hands its text back with \n only, so the expected text is converted. The
    // stored row still has \r\n.
    QCOMPARE(memo,
             QStringLiteral("Ich bestätige\r\nden Empfang.").replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
    QVERIFY(picture);
    QVERIFY(pictureFile);
    QVERIFY(printVisible);
    QVERIFY(!okVisible);
    QVERIFY(!printMenu);
    QVERIFY(!QFile::exists(TfrmSignatureView::PicturePath()));
}

// Uses the form without exec(), as Init() alone fills it. An id without a row gives a text in the
// label, no message box, and a print action without effect.
void TestSignatureDialogs::viewWithoutRowStaysEmpty()
{
    {
        TfrmSignatureView form;
        form.Init(QStringLiteral("niemand"), cName);
        QCOMPARE(form.lblInfo->text(), QStringLiteral("Es konnte keine Daten geladen werden."));
        QVERIFY(form.memSignaturText->toPlainText().isEmpty());
        QVERIFY(form.imgSignature->pixmap().isNull());
        form.actDrucken->trigger();
        QVERIFY(!QFile::exists(TfrmSignatureView::PicturePath()));
    }
    // Checked after the block, so the form's destructor is covered as well.
    QCOMPARE(FFrontEnd.FPreviews, 0);
    QVERIFY(FDialogs->Calls().isEmpty());
}

// Follows the values from the row through the report variables to the rendered sheet. A
// single-line text keeps the comparison free of line break conversion.
void TestSignatureDialogs::printHandsTheFourVariablesToTheSheet()
{
    SaveSignatureRow(*oDB2, cId, JpegPicture(), QByteArray("iso"), QStringLiteral("Ich bestätige den Empfang."));
    QString error;
    QVERIFY2(oDB2->ExecSQL(QStringLiteral("update BadgoraSignature set dZeitpunkt = '2024-03-05 14:07:09'"), error),
             qPrintable(error));
    TfrmSignatureView form;
    form.Init(cId, cName);
    form.actDrucken->trigger();
    QCOMPARE(FFrontEnd.FPreviews, 1);
    QVERIFY(FDialogs->Calls().isEmpty());
    QList<QPair<QString, QString>> variables;
    // Other categories are ignored. The result is compared as a list, so the order of the four
    // variables counts too.
    for (const TReportTemplate::TVariable &variable : dtmReport->frxRep1.Variables())
        if (variable.Category == QStringLiteral("korvel"))
            variables.append({variable.Name, variable.Value});
    const QString picture = TfrmSignatureView::PicturePath();
    // The values carry single quotes because each is handed over as a string literal for the
    // report to evaluate.
    const QList<QPair<QString, QString>> expected = {
        {QStringLiteral("Name"), QStringLiteral("'Anna Berg'")},
        {QStringLiteral("Datum"), QStringLiteral("'05.03.24 14:07:09'")},
        {QStringLiteral("Bild"), QStringLiteral("'") + picture + QStringLiteral("'")},
        {QStringLiteral("SigText"), QStringLiteral("'Ich bestätige den Empfang.'")}};
    QCOMPARE(variables, expected);
    // Here the texts appear without quotes, which shows that the sheet evaluated the variables.
    // The picture path is left out, as it is not printed as text.
    for (const QString &text :
         {cName, QStringLiteral("05.03.24 14:07:09"), QStringLiteral("Ich bestätige den Empfang.")})
        QVERIFY2(FFrontEnd.FTexts.contains(text), qPrintable(text));
}

void TestSignatureDialogs::missingTemplateIsReported()
{
    // The templates of the update server do not count: the sheet comes from the program folder.
    QTemporaryDir server;
    QVERIFY(QDir().mkpath(server.filePath(QStringLiteral("reports_benutzer/Info"))));
    // Moved, not copied: the template is now missing in the program folder and present in the
    // server folder, so a lookup that fell back to the server would open a preview.
    QVERIFY(QFile::rename(TemplatePath(), server.filePath(QStringLiteral("reports_benutzer/Info/SignaturInfo.fr3"))));
    WriteConfigIni(QStringLiteral("UPDATE"), QStringLiteral("SERVER"), server.path() + QDir::separator());
    SaveSignatureRow(*oDB2, cId, JpegPicture(), QByteArray("iso"), QStringLiteral("Text"));
    TfrmSignatureView form;
    form.Init(cId, cName);
    form.actDrucken->trigger();
    QCOMPARE(FFrontEnd.FPreviews, 0);
    // Built with QDir::separator() instead of TemplatePath(), because the message shows native
    // separators and on Windows the two spellings differ.
    const QString path = ProgramFolder() + QStringLiteral("reports_benutzer") + QDir::separator() +
                         QStringLiteral("Info") + QDir::separator() + QStringLiteral("SignaturInfo.fr3");
    QCOMPARE(FDialogs->Texts(TScriptedDialogs::TKind::Error),
             QStringList{QStringLiteral("Report konnte nicht gefunden werden!\r(") + path + QStringLiteral(")")});
    // init() does not reset this setting, so it is cleared here; the folder it names is deleted at
    // the end of the function.
    WriteConfigIni(QStringLiteral("UPDATE"), QStringLiteral("SERVER"), QString());
}

// The exception must come while the view is being filled, before the dialog is shown, and must
// leave no picture file behind.
void TestSignatureDialogs::pictureThatIsNoJpegFailsTheView()
{
    SaveSignatureRow(*oDB2, cId, QByteArray("kein Bild"), QByteArray("iso"), QStringLiteral("Text"));
    // The empty action only arms the driver. If the dialog did appear, Shown() would report it and
    // the driver would close it, so the test could not hang.
    WhenModal([](QDialog *) {});
    QVERIFY_THROWS_EXCEPTION(EBadgoraError, ShowSignature(cId, cName));
    QVERIFY(!FModal.Shown());
    QVERIFY(!QFile::exists(TfrmSignatureView::PicturePath()));
}

// Creates the QApplication that the widgets need. The moc file is included below because the
// Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(TestSignatureDialogs)
#include "tst_signature_dialogs.moc"
