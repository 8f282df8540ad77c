/*
 * Tests the message boxes and the input box of the program, from the single dialog up to the calls
 * the program makes. Order of buttons, answers, default button and line breaks are checked on
 * TMessageDlg, mostly shown without a modal loop. The calls of TQtDialogs block until the box is
 * answered, so those tests first queue the answer with WhenModal, which plays it from a timer
 * inside the box's event loop, and then check ModalBoxAnswered. The last test installs the dialogs
 * for the whole application and takes that back when it ends.
 */
#include "foundation/UOperatorDialogs.h"
#include "ui/TMessageDlg.h"
#include "ui/UQtDialogs.h"

#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QLibraryInfo>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QStyle>
#include <QTimer>
#include <QTranslator>
#include <QtTest>

#include <algorithm>
#include <functional>

// Lets a set of buttons be a column of a data table; it has to stand at global scope before its
// first use.
Q_DECLARE_METATYPE(TMsgDlgButtons)

namespace {

// How a test answers a box: a click on a button or a key, or the window's close box.
enum TPress { prClick, prEnter, prEscape, prCloseBox };

// Captions are handed out in the order of the kinds, not by meaning. With cMediumQuestionButtons,
// Ja goes to Yes, Ja alle to No, Nein to Abort, Nie to NoToAll and Abbruch to YesToAll, so a
// caption does not tell which answer its button gives.
const QStringList WorkflowCaptions = {QStringLiteral("Ja"), QStringLiteral("Ja alle"), QStringLiteral("Nein"),
                                      QStringLiteral("Nie"), QStringLiteral("Abbruch")};

// The buttons as the operator sees them, left to right.
QList<QPushButton *> ButtonsLeftToRight(QWidget *ABox)
{
    // findChildren follows the tree of objects, not the screen, so the buttons have to be sorted
    // by position. That needs a box already laid out; before that the positions say nothing.
    QList<QPushButton *> buttons = ABox->findChildren<QPushButton *>();
    // Each position is taken relative to the box, since x() alone counts from a button's own
    // parent.
    std::sort(buttons.begin(), buttons.end(), [ABox](QPushButton *ALeft, QPushButton *ARight) {
        return ALeft->mapTo(ABox, QPoint()).x() < ARight->mapTo(ABox, QPoint()).x();
    });
    return buttons;
}

// The object name tells the kind of a button even when the caption has been replaced.
QStringList NamesOf(const QList<QPushButton *> &AButtons)
{
    QStringList names;
    for (const QPushButton *button : AButtons)
        names.append(button->objectName());
    return names;
}

// Gives the text as set, including the & that marks the shortcut letter.
QStringList CaptionsOf(const QList<QPushButton *> &AButtons)
{
    QStringList captions;
    for (const QPushButton *button : AButtons)
        captions.append(button->text());
    return captions;
}

// The text must match exactly, so a standard caption needs its &, as in &Ja. The first match wins,
// and null means there is none.
QPushButton *ButtonCaptioned(QWidget *ABox, const QString &ACaption)
{
    for (QPushButton *button : ABox->findChildren<QPushButton *>()) {
        if (button->text() == ACaption)
            return button;
    }
    return nullptr;
}

// Keys go where the operator's keyboard goes: to the widget with the focus.
void PressKey(QWidget *ABox, Qt::Key AKey)
{
    // Without a focused widget the key goes to the box itself.
    QWidget *target = QApplication::focusWidget();
    QTest::keyClick(target ? target : ABox, AKey);
}

// ACaption matters for prClick only; the other ways ignore it.
void Press(QDialog *ABox, TPress APress, const QString &ACaption = QString())
{
    switch (APress) {
    case prClick:
        // When no button has the caption nothing is pressed. The box then stays open, and under
        // WhenModal that makes ModalBoxAnswered false.
        if (QPushButton *button = ButtonCaptioned(ABox, ACaption))
            QTest::mouseClick(button, Qt::LeftButton);
        break;
    case prEnter: PressKey(ABox, Qt::Key_Return); break;
    case prEscape: PressKey(ABox, Qt::Key_Escape); break;
    case prCloseBox: ABox->close(); break;
    }
}

// The standard message icon the box shows, or -1 when it shows none of them.
int ShownIcon(QWidget *ABox)
{
    const auto *lblIcon = ABox->findChild<QLabel *>(QStringLiteral("lblIcon"));
    if (!lblIcon || lblIcon->pixmap().isNull())
        return -1;
    const QPixmap shown = lblIcon->pixmap();
    // The icon is recognised by its picture. Should a style draw two of them alike, the one
    // earlier in this list is reported.
    for (QStyle::StandardPixmap icon : {QStyle::SP_MessageBoxInformation, QStyle::SP_MessageBoxQuestion,
                                        QStyle::SP_MessageBoxWarning, QStyle::SP_MessageBoxCritical}) {
        // Rendered at the same logical size and pixel ratio as the shown one; on a scaled screen
        // the two images would otherwise differ in size and never match.
        const QPixmap expected =
            ABox->style()->standardIcon(icon, nullptr, ABox).pixmap(shown.deviceIndependentSize().toSize(),
                                                                    shown.devicePixelRatio());
        // QPixmap has no comparison of its own, so the contents are compared as images.
        if (expected.toImage() == shown.toImage())
            return icon;
    }
    return -1;
}

} // namespace

// Slots run in the order of their declaration, once for each row of the matching _data slot. They
// share only the three members at the end, which WhenModal resets.
class TestDialogs : public QObject {
    Q_OBJECT

private slots:
    // Runs after each test function and each data row, also when a check failed.
    void cleanup();

    void ButtonsKeepTheFixedOrder_data();
    void ButtonsKeepTheFixedOrder();
    void ButtonAnswersItsKind_data();
    void ButtonAnswersItsKind();
    void WorkflowBoxAnswers_data();
    void WorkflowBoxAnswers();
    void EnterPressesTheDefaultButton_data();
    void EnterPressesTheDefaultButton();
    void EscapeAndCloseBoxAnswerCancel_data();
    void EscapeAndCloseBoxAnswerCancel();
    void HelpLeavesTheBoxOpen();
    void CarriageReturnBreaksTheLine_data();
    void CarriageReturnBreaksTheLine();
    void BoxShowsIconTitleAndButtonsOfItsType_data();
    void BoxShowsIconTitleAndButtonsOfItsType();
    void AskYesNoIsTrueOnlyForYes_data();
    void AskYesNoIsTrueOnlyForYes();
    void AskYesNoDefaultNoIsYesOnlyWhenChosen_data();
    void AskYesNoDefaultNoIsYesOnlyWhenChosen();
    void InputQueryReturnsTheEditedValue_data();
    void InputQueryReturnsTheEditedValue();
    void InstallMakesQtGermanAndTheBoxesCurrent();

private:
    // Runs AAction on the next modal box as soon as it is shown and active, so that exec() in the
    // code under test returns. A box the action leaves open is closed with -1 and noted, so a broken
    // box fails the test instead of hanging it.
    void WhenModal(std::function<void(QDialog *)> AAction);
    // A test that expects its box checks this: the box was shown modally and the action closed it.
    bool ModalBoxAnswered() const { return FModalShown && !FModalLeftOpen; }

    // Goes null when the timer deletes itself after firing, so deleting through it again does
    // nothing.
    QPointer<QTimer> FPoll;
    // Stays false when the code under test never opened a box, or opened one that is not a
    // QDialog.
    bool FModalShown = false;
    // Tells a box closed by force from one closed by the action, which the box itself no longer
    // shows.
    bool FModalLeftOpen = false;
};

// Call it before the code that opens the box. One call serves one box: the poll ends with the
// first it finds, so a second box in the same test needs a second call.
void TestDialogs::WhenModal(std::function<void(QDialog *)> AAction)
{
    FModalShown = false;
    FModalLeftOpen = false;
    // A poll left from an earlier call would compete for the same box with its old action.
    delete FPoll;
    FPoll = new QTimer(this);
    connect(FPoll, &QTimer::timeout, this, [this, AAction] {
        auto *box = qobject_cast<QDialog *>(QApplication::activeModalWidget());
        // A box that is not active yet has no usable focus, so the poll leaves it for the next
        // round.
        if (!box || !box->isVisible() || !box->isActiveWindow())
            return;
        // Stopped before the action, because anything in it that runs the event loop would
        // otherwise start it again on the same box.
        FPoll->stop();
        // Deleting at once would destroy the timer in the middle of its own signal.
        FPoll->deleteLater();
        FModalShown = true;
        AAction(box);
        if (box->isVisible()) {
            FModalLeftOpen = true;
            // No answer expected in these tests is negative, so the forced end cannot pass for a
            // button.
            box->done(-1);
        }
    });
    FPoll->start(0);
}

void TestDialogs::cleanup()
{
    // A box that never came must not leave a poll running into the next test.
    delete FPoll;
}

void TestDialogs::ButtonsKeepTheFixedOrder_data()
{
    using enum TMsgDlgBtn;
    QTest::addColumn<TMsgDlgButtons>("buttons");
    QTest::addColumn<QStringList>("captions");
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<QStringList>("shown");

    // The set names the kinds in exactly the reverse of the expected order, so a box that kept the
    // order of naming would fail at the first button. Without captions each kind shows its German
    // standard text.
    QTest::newRow("all twelve kinds in the order of the kinds with standard captions")
        << TMsgDlgButtons{mbClose, mbHelp, mbYesToAll, mbNoToAll, mbAll, mbIgnore, mbRetry, mbAbort, mbCancel, mbOK,
                          mbNo, mbYes}
        << QStringList()
        << QStringList{QStringLiteral("btnYes"),     QStringLiteral("btnNo"),      QStringLiteral("btnOK"),
                       QStringLiteral("btnCancel"),  QStringLiteral("btnAbort"),   QStringLiteral("btnRetry"),
                       QStringLiteral("btnIgnore"),  QStringLiteral("btnAll"),     QStringLiteral("btnNoToAll"),
                       QStringLiteral("btnYesToAll"), QStringLiteral("btnHelp"),   QStringLiteral("btnClose")}
        << QStringList{QStringLiteral("&Ja"),          QStringLiteral("&Nein"),       QStringLiteral("OK"),
                       QStringLiteral("Abbrechen"),    QStringLiteral("&Abbruch"),    QStringLiteral("&Wiederholen"),
                       QStringLiteral("&Ignorieren"),  QStringLiteral("A&lle"),       QStringLiteral("N&ein für alle"),
                       QStringLiteral("Ja für a&lle"), QStringLiteral("&Hilfe"),      QStringLiteral("&Schließen")};
    // OK comes before Cancel in the order of the kinds, so it takes Speichern although Cancel is
    // named first. Cancel takes Verwerfen, and the third caption has no button left.
    QTest::newRow("more captions than buttons ignore the surplus")
        << TMsgDlgButtons{mbCancel, mbOK}
        << QStringList{QStringLiteral("Speichern"), QStringLiteral("Verwerfen"), QStringLiteral("Übrig")}
        << QStringList{QStringLiteral("btnOK"), QStringLiteral("btnCancel")}
        << QStringList{QStringLiteral("Speichern"), QStringLiteral("Verwerfen")};
    // The only caption goes to Yes, the first kind; No and Cancel keep their standard texts.
    QTest::newRow("fewer captions than buttons keep the standard rest")
        << TMsgDlgButtons{mbYes, mbNo, mbCancel} << QStringList{QStringLiteral("Drucken")}
        << QStringList{QStringLiteral("btnYes"), QStringLiteral("btnNo"), QStringLiteral("btnCancel")}
        << QStringList{QStringLiteral("Drucken"), QStringLiteral("&Nein"), QStringLiteral("Abbrechen")};
    // Sorted by kind the set is Retry, Help, Close, so Erneut lands on Retry although Close is
    // named first.
    QTest::newRow("captions follow the order of the kinds, not the order they were named")
        << TMsgDlgButtons{mbClose, mbHelp, mbRetry}
        << QStringList{QStringLiteral("Erneut"), QStringLiteral("Anleitung"), QStringLiteral("Zu")}
        << QStringList{QStringLiteral("btnRetry"), QStringLiteral("btnHelp"), QStringLiteral("btnClose")}
        << QStringList{QStringLiteral("Erneut"), QStringLiteral("Anleitung"), QStringLiteral("Zu")};
    // The names show which kind stands behind each workflow caption; the second button, Ja alle,
    // is btnNo.
    QTest::newRow("assign and print workflow")
        << cMediumQuestionButtons << WorkflowCaptions
        << QStringList{QStringLiteral("btnYes"), QStringLiteral("btnNo"), QStringLiteral("btnAbort"),
                       QStringLiteral("btnNoToAll"), QStringLiteral("btnYesToAll")}
        << WorkflowCaptions;
}

void TestDialogs::ButtonsKeepTheFixedOrder()
{
    QFETCH(TMsgDlgButtons, buttons);
    QFETCH(QStringList, captions);
    QFETCH(QStringList, names);
    QFETCH(QStringList, shown);

    TMessageDlg dlg(TMsgDlgType::mtConfirmation, QStringLiteral("Frage"), buttons, captions);
    dlg.show();
    // The layout has given the buttons their places by the time the window is exposed. No key is
    // pressed here, so the window need not be active.
    QVERIFY(QTest::qWaitForWindowExposed(&dlg));
    const QList<QPushButton *> row = ButtonsLeftToRight(&dlg);
    // Names first, then captions: a failure in the first is a wrong order, in the second alone a
    // wrong text.
    QCOMPARE(NamesOf(row), names);
    QCOMPARE(CaptionsOf(row), shown);
}

void TestDialogs::ButtonAnswersItsKind_data()
{
    using enum TMsgDlgBtn;
    QTest::addColumn<TMsgDlgButtons>("buttons");
    QTest::addColumn<QStringList>("captions");
    QTest::addColumn<QString>("press");
    QTest::addColumn<int>("answer");

    // The number belongs to the kind of button and not to its position or caption; code that
    // compares answers relies on these values.
    QTest::newRow("OK answers 1") << TMsgDlgButtons{mbOK, mbCancel} << QStringList() << QStringLiteral("OK") << 1;
    QTest::newRow("Abbrechen button answers 2")
        << TMsgDlgButtons{mbOK, mbCancel} << QStringList() << QStringLiteral("Abbrechen") << 2;
    QTest::newRow("Abbruch answers 3") << TMsgDlgButtons{mbAbort, mbRetry, mbIgnore} << QStringList()
                                       << QStringLiteral("&Abbruch") << 3;
    QTest::newRow("Wiederholen answers 4") << TMsgDlgButtons{mbAbort, mbRetry, mbIgnore} << QStringList()
                                           << QStringLiteral("&Wiederholen") << 4;
    QTest::newRow("Ignorieren answers 5") << TMsgDlgButtons{mbAbort, mbRetry, mbIgnore} << QStringList()
                                          << QStringLiteral("&Ignorieren") << 5;
    QTest::newRow("Nein answers 7") << TMsgDlgButtons{mbYes, mbNo} << QStringList() << QStringLiteral("&Nein") << 7;
    QTest::newRow("Schließen answers 8") << TMsgDlgButtons{mbClose} << QStringList() << QStringLiteral("&Schließen")
                                         << 8;
    QTest::newRow("Alle answers 12") << TMsgDlgButtons{mbYes, mbNo, mbAll} << QStringList() << QStringLiteral("A&lle")
                                     << 12;
    // OK is the first kind and takes the caption Abbrechen, so the button reading OK is the Cancel
    // kind and answers 2, not 1.
    QTest::newRow("a Cancel kind captioned OK answers 2")
        << TMsgDlgButtons{mbOK, mbCancel} << QStringList{QStringLiteral("Abbrechen"), QStringLiteral("OK")}
        << QStringLiteral("OK") << 2;
    // The same with Yes and No: the button reading Nein is the Yes kind and answers 6.
    QTest::newRow("a Yes kind captioned Nein answers 6")
        << TMsgDlgButtons{mbYes, mbNo} << QStringList{QStringLiteral("Nein"), QStringLiteral("Ja")}
        << QStringLiteral("Nein") << 6;
}

void TestDialogs::ButtonAnswersItsKind()
{
    QFETCH(TMsgDlgButtons, buttons);
    QFETCH(QStringList, captions);
    QFETCH(QString, press);
    QFETCH(int, answer);

    TMessageDlg dlg(TMsgDlgType::mtConfirmation, QStringLiteral("Frage"), buttons, captions);
    dlg.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dlg));
    QPushButton *button = ButtonCaptioned(&dlg, press);
    QVERIFY(button);
    // The box is only shown, not executed, so the answer is read from result() once the click has
    // hidden it.
    QTest::mouseClick(button, Qt::LeftButton);
    QVERIFY(!dlg.isVisible());
    QCOMPARE(dlg.result(), answer);
}

void TestDialogs::WorkflowBoxAnswers_data()
{
    QTest::addColumn<int>("press");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<int>("answer");

    // The answers follow the hidden kinds: Nein is the Abort kind and gives 3, while the button
    // reading Abbruch is the YesToAll kind and gives 14.
    QTest::newRow("Ja answers 6") << int(prClick) << QStringLiteral("Ja") << 6;
    QTest::newRow("Ja alle answers 7") << int(prClick) << QStringLiteral("Ja alle") << 7;
    QTest::newRow("Nein answers 3") << int(prClick) << QStringLiteral("Nein") << 3;
    QTest::newRow("Nie answers 13") << int(prClick) << QStringLiteral("Nie") << 13;
    QTest::newRow("Abbruch answers 14") << int(prClick) << QStringLiteral("Abbruch") << 14;
    // Enter lands on Yes, the default button here, and so answers the same as Ja.
    QTest::newRow("Enter answers 6") << int(prEnter) << QString() << 6;
    // The box has no Cancel button, yet Escape and the close box answer 2, a number none of its
    // five buttons gives. A caller can therefore tell a dismissed box from a click on Abbruch.
    QTest::newRow("Escape answers 2") << int(prEscape) << QString() << 2;
    QTest::newRow("close box answers 2") << int(prCloseBox) << QString() << 2;
}

void TestDialogs::WorkflowBoxAnswers()
{
    QFETCH(int, press);
    QFETCH(QString, caption);
    QFETCH(int, answer);

    WhenModal([press, caption](QDialog *ABox) { Press(ABox, TPress(press), caption); });
    TQtDialogs dialogs;
    // Blocks until the queued action has answered the box.
    const int result = dialogs.MessageDlgCaptions(QStringLiteral("Karte zuweisen und drucken?"), cMediumQuestionButtons,
                                                  WorkflowCaptions);
    QVERIFY(ModalBoxAnswered());
    QCOMPARE(result, answer);
}

void TestDialogs::EnterPressesTheDefaultButton_data()
{
    using enum TMsgDlgBtn;
    QTest::addColumn<TMsgDlgButtons>("buttons");
    QTest::addColumn<QStringList>("captions");
    QTest::addColumn<QString>("defaultName");
    QTest::addColumn<int>("answer");

    // The default goes to OK, then to Yes, then to Retry, whichever is present first. Here all
    // three are, and OK wins although it is named after Yes.
    QTest::newRow("OK before Yes and Retry")
        << TMsgDlgButtons{mbYes, mbOK, mbRetry} << QStringList() << QStringLiteral("btnOK") << 1;
    QTest::newRow("Yes before Retry when OK is missing")
        << TMsgDlgButtons{mbNo, mbYes, mbRetry} << QStringList() << QStringLiteral("btnYes") << 6;
    QTest::newRow("Retry when OK and Yes are missing")
        << TMsgDlgButtons{mbAbort, mbRetry, mbIgnore} << QStringList() << QStringLiteral("btnRetry") << 4;
    // The default is chosen by kind too, so the button reading Abbrechen gets Enter and answers 1.
    QTest::newRow("OK captioned Abbrechen still answers 1")
        << TMsgDlgButtons{mbOK, mbCancel} << QStringList{QStringLiteral("Abbrechen"), QStringLiteral("OK")}
        << QStringLiteral("btnOK") << 1;
}

void TestDialogs::EnterPressesTheDefaultButton()
{
    QFETCH(TMsgDlgButtons, buttons);
    QFETCH(QStringList, captions);
    QFETCH(QString, defaultName);
    QFETCH(int, answer);

    TMessageDlg dlg(TMsgDlgType::mtConfirmation, QStringLiteral("Frage"), buttons, captions);
    dlg.show();
    // The focus checks below need an active window; being exposed is not enough.
    QVERIFY(QTest::qWaitForWindowActive(&dlg));
    auto *defaultButton = dlg.findChild<QPushButton *>(defaultName);
    QVERIFY(defaultButton);
    // The focus may arrive only with a later event, so this keeps trying for a while instead of
    // looking once.
    QTRY_COMPARE(QApplication::focusWidget(), defaultButton);
    // Goes through all the buttons, so a second default button would be noticed as well.
    for (const QPushButton *button : dlg.findChildren<QPushButton *>())
        QCOMPARE(button->isDefault(), button == defaultButton);

    PressKey(&dlg, Qt::Key_Return);
    QVERIFY(!dlg.isVisible());
    QCOMPARE(dlg.result(), answer);
}

void TestDialogs::EscapeAndCloseBoxAnswerCancel_data()
{
    using enum TMsgDlgBtn;
    QTest::addColumn<TMsgDlgButtons>("buttons");
    QTest::addColumn<int>("press");

    // None of the boxes in this table has a Cancel button, so the answer has to come from the box
    // itself.
    QTest::newRow("Escape on a Yes/No box") << TMsgDlgButtons{mbYes, mbNo} << int(prEscape);
    QTest::newRow("Escape on an OK box") << TMsgDlgButtons{mbOK} << int(prEscape);
    QTest::newRow("close box on an Abort/Retry/Ignore box")
        << TMsgDlgButtons{mbAbort, mbRetry, mbIgnore} << int(prCloseBox);
    // The Close button answers 8 when clicked, but the close box of the window still counts as
    // Cancel.
    QTest::newRow("close box on a box with a Close button") << TMsgDlgButtons{mbClose} << int(prCloseBox);
}

void TestDialogs::EscapeAndCloseBoxAnswerCancel()
{
    QFETCH(TMsgDlgButtons, buttons);
    QFETCH(int, press);

    TMessageDlg dlg(TMsgDlgType::mtConfirmation, QStringLiteral("Frage"), buttons);
    dlg.show();
    QVERIFY(QTest::qWaitForWindowActive(&dlg));
    Press(&dlg, TPress(press));
    QVERIFY(!dlg.isVisible());
    // Equals 2 whichever buttons the box has, as the workflow rows show with the plain number.
    QCOMPARE(dlg.result(), mrCancel);
}

void TestDialogs::HelpLeavesTheBoxOpen()
{
    TMessageDlg dlg(TMsgDlgType::mtConfirmation, QStringLiteral("Frage"),
                    {TMsgDlgBtn::mbYes, TMsgDlgBtn::mbNo, TMsgDlgBtn::mbHelp});
    // Connected before the box runs, so a request sent during exec is counted.
    QSignalSpy help(&dlg, &TMessageDlg::HelpRequested);
    bool openAfterHelp = false;
    WhenModal([&openAfterHelp](QDialog *ABox) {
        // Help must not end the box, so the same action can go on to press another button.
        Press(ABox, prClick, QStringLiteral("&Hilfe"));
        openAfterHelp = ABox->isVisible();
        // This click ends exec. Without it WhenModal would close the box and the answer would be
        // -1.
        Press(ABox, prClick, QStringLiteral("&Nein"));
    });
    const int answer = dlg.exec();
    QVERIFY(ModalBoxAnswered());
    // The request has to be sent once per click, and Nein must not send one.
    QCOMPARE(help.count(), 1);
    QVERIFY(openAfterHelp);
    QCOMPARE(answer, mrNo);
}

void TestDialogs::CarriageReturnBreaksTheLine_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("shown");

    // QLabel needs a line feed for a break, so the text has to be converted before it is shown.
    // The space before the CR stays.
    QTest::newRow("lone CR breaks the line")
        << QStringLiteral("Erfolgreich: \rVersion 1.2") << QStringLiteral("Erfolgreich: \nVersion 1.2");
    // The pair has to be treated before a lone CR; replacing each CR by itself would give two line
    // feeds and an empty line.
    QTest::newRow("CR LF is one break") << QStringLiteral("Zeile 1\r\nZeile 2") << QStringLiteral("Zeile 1\nZeile 2");
    QTest::newRow("two CRs leave an empty line") << QStringLiteral("Oben\r\rUnten") << QStringLiteral("Oben\n\nUnten");
    QTest::newRow("LF stays a break") << QStringLiteral("Oben\nUnten") << QStringLiteral("Oben\nUnten");
}

void TestDialogs::CarriageReturnBreaksTheLine()
{
    QFETCH(QString, text);
    QFETCH(QString, shown);

    // The label has its text as soon as the box is built, so the box need not be shown.
    TMessageDlg dlg(TMsgDlgType::mtInformation, text, {TMsgDlgBtn::mbOK});
    const auto *lblText = dlg.findChild<QLabel *>(QStringLiteral("lblText"));
    QVERIFY(lblText);
    QCOMPARE(lblText->text(), shown);
}

void TestDialogs::BoxShowsIconTitleAndButtonsOfItsType_data()
{
    // The kind is the name of the call to make; the test turns it into that call further down.
    QTest::addColumn<QString>("kind");
    QTest::addColumn<int>("icon");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QStringList>("names");

    QTest::newRow("information") << QStringLiteral("ShowInfo") << int(QStyle::SP_MessageBoxInformation)
                                 << QStringLiteral("Information") << QStringList{QStringLiteral("btnOK")};
    QTest::newRow("error") << QStringLiteral("ShowError") << int(QStyle::SP_MessageBoxCritical)
                           << QStringLiteral("Fehler") << QStringList{QStringLiteral("btnOK")};
    QTest::newRow("yes/no question") << QStringLiteral("AskYesNo") << int(QStyle::SP_MessageBoxQuestion)
                                     << QStringLiteral("Bestätigen")
                                     << QStringList{QStringLiteral("btnYes"), QStringLiteral("btnNo")};
    // Shows the same icon and title as the plain question; only the row of buttons differs.
    QTest::newRow("captioned question") << QStringLiteral("MessageDlgCaptions") << int(QStyle::SP_MessageBoxQuestion)
                                        << QStringLiteral("Bestätigen")
                                        << QStringList{QStringLiteral("btnYes"), QStringLiteral("btnNo"),
                                                       QStringLiteral("btnAbort"), QStringLiteral("btnNoToAll"),
                                                       QStringLiteral("btnYesToAll")};
}

void TestDialogs::BoxShowsIconTitleAndButtonsOfItsType()
{
    QFETCH(QString, kind);
    QFETCH(int, icon);
    QFETCH(QString, title);
    QFETCH(QStringList, names);

    // Means no icon, so a box that never appeared cannot match an expected one.
    int shownIcon = -1;
    QString shownTitle;
    QStringList shownNames;
    // The box is looked at before Enter closes it, since it is gone once the call returns. The
    // checks wait until then.
    WhenModal([&](QDialog *ABox) {
        shownIcon = ShownIcon(ABox);
        shownTitle = ABox->windowTitle();
        shownNames = NamesOf(ButtonsLeftToRight(ABox));
        // Enter is enough for every kind in the table, because each of these boxes has an OK or a
        // Yes button to be its default.
        Press(ABox, prEnter);
    });
    TQtDialogs dialogs;
    const QString text = QStringLiteral("Mitteilung");
    if (kind == QStringLiteral("ShowInfo"))
        dialogs.ShowInfo(text);
    else if (kind == QStringLiteral("ShowError"))
        dialogs.ShowError(text);
    else if (kind == QStringLiteral("AskYesNo"))
        dialogs.AskYesNo(text);
    else
        dialogs.MessageDlgCaptions(text, cMediumQuestionButtons, WorkflowCaptions);
    // Comes first, because without an answered box the recorded values are just their starting
    // values.
    QVERIFY(ModalBoxAnswered());
    QCOMPARE(shownIcon, icon);
    QCOMPARE(shownTitle, title);
    QCOMPARE(shownNames, names);
}

void TestDialogs::AskYesNoIsTrueOnlyForYes_data()
{
    QTest::addColumn<int>("press");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<bool>("yes");

    // The buttons carry standard captions here, so the & belongs to the text to look for.
    QTest::newRow("Ja is yes") << int(prClick) << QStringLiteral("&Ja") << true;
    // Yes is the default button in this box, so a stray Enter agrees. AskYesNoDefaultNo is the
    // variant where it does not.
    QTest::newRow("Enter is yes") << int(prEnter) << QString() << true;
    QTest::newRow("Nein is no") << int(prClick) << QStringLiteral("&Nein") << false;
    QTest::newRow("Escape is no") << int(prEscape) << QString() << false;
    QTest::newRow("close box is no") << int(prCloseBox) << QString() << false;
}

void TestDialogs::AskYesNoIsTrueOnlyForYes()
{
    QFETCH(int, press);
    QFETCH(QString, caption);
    QFETCH(bool, yes);

    WhenModal([press, caption](QDialog *ABox) { Press(ABox, TPress(press), caption); });
    TQtDialogs dialogs;
    const bool answer = dialogs.AskYesNo(QStringLiteral("Karte löschen?"));
    QVERIFY(ModalBoxAnswered());
    QCOMPARE(answer, yes);
}

void TestDialogs::AskYesNoDefaultNoIsYesOnlyWhenChosen_data()
{
    QTest::addColumn<int>("press");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<bool>("yes");

    QTest::newRow("Ja is yes") << int(prClick) << QStringLiteral("&Ja") << true;
    // The one row that differs from AskYesNo: the same key now declines.
    QTest::newRow("Enter is no") << int(prEnter) << QString() << false;
    QTest::newRow("Nein is no") << int(prClick) << QStringLiteral("&Nein") << false;
    QTest::newRow("Escape is no") << int(prEscape) << QString() << false;
}

void TestDialogs::AskYesNoDefaultNoIsYesOnlyWhenChosen()
{
    QFETCH(int, press);
    QFETCH(QString, caption);
    QFETCH(bool, yes);

    bool noIsDefault = false;
    WhenModal([press, caption, &noIsDefault](QDialog *ABox) {
        const auto *no = qobject_cast<TMessageDlg *>(ABox)->Button(TMsgDlgBtn::mbNo);
        // Both are needed, because a focused push button in a dialog takes Enter itself: were the
        // focus on Ja, Enter would agree in spite of the default. Read before the press, while the
        // box is still up.
        noIsDefault = no->isDefault() && no->hasFocus();
        Press(ABox, TPress(press), caption);
    });
    TQtDialogs dialogs;
    const bool answer = dialogs.AskYesNoDefaultNo(QStringLiteral("Trotzdem ein Medium erstellen?"));
    QVERIFY(ModalBoxAnswered());
    // Makes the rows with a click or Escape check the default button as well, which their answers
    // alone do not show.
    QVERIFY(noIsDefault);
    QCOMPARE(answer, yes);
}

void TestDialogs::InputQueryReturnsTheEditedValue_data()
{
    QTest::addColumn<int>("press");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QString>("value");

    // 4711 is what the action types and Empfang is what the caller passed in, so the value column
    // shows whose text survived.
    QTest::newRow("OK returns the edited value") << int(prClick) << QStringLiteral("OK") << true
                                                 << QStringLiteral("4711");
    QTest::newRow("Enter returns the edited value") << int(prEnter) << QString() << true << QStringLiteral("4711");
    // The text was already changed in the field when the box was cancelled; the caller's string
    // must not follow it.
    QTest::newRow("Abbrechen keeps the value") << int(prClick) << QStringLiteral("Abbrechen") << false
                                               << QStringLiteral("Empfang");
    QTest::newRow("Escape keeps the value") << int(prEscape) << QString() << false << QStringLiteral("Empfang");
    QTest::newRow("close box keeps the value") << int(prCloseBox) << QString() << false << QStringLiteral("Empfang");
}

void TestDialogs::InputQueryReturnsTheEditedValue()
{
    QFETCH(int, press);
    QFETCH(QString, caption);
    QFETCH(bool, ok);
    QFETCH(QString, value);

    QString title;
    QString prefilled;
    bool editHasFocus = false;
    WhenModal([&](QDialog *ABox) {
        title = ABox->windowTitle();
        auto *edtValue = ABox->findChild<QLineEdit *>(QStringLiteral("edtValue"));
        // Without the field nothing is pressed, the box stays open and the test fails at
        // ModalBoxAnswered.
        if (!edtValue)
            return;
        prefilled = edtValue->text();
        // Noted before typing, because keyClicks sends its keys straight to the field and would
        // work without the focus.
        editHasFocus = QApplication::focusWidget() == edtValue;
        // The proposed value starts selected, so typing replaces it.
        QTest::keyClicks(edtValue, QStringLiteral("4711"));
        Press(ABox, TPress(press), caption);
    });
    TQtDialogs dialogs;
    // Passed in as the proposal and changed in place on OK, so the same variable shows both
    // outcomes.
    QString edited = QStringLiteral("Empfang");
    const bool answer = dialogs.InputQuery(QStringLiteral("Arbeitsplatz"), QStringLiteral("Name:"), edited);
    QVERIFY(ModalBoxAnswered());
    QCOMPARE(title, QStringLiteral("Arbeitsplatz"));
    QCOMPARE(prefilled, QStringLiteral("Empfang"));
    QVERIFY(editHasFocus);
    // The answer and the text are checked apart: a cancelled box has to give false and also leave
    // the string alone.
    QCOMPARE(answer, ok);
    QCOMPARE(edited, value);
}

void TestDialogs::InstallMakesQtGermanAndTheBoxesCurrent()
{
    const QString translations = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
    // Without Qt's German texts the check on Abbrechen could not succeed, so the test is skipped
    // rather than failed.
    if (!QFile::exists(translations + QStringLiteral("/qtbase_de.qm")))
        QSKIP("qt6-translations-l10n is not installed");
    // Set up before the installation, so it also runs when a check below leaves the test early.
    // The translators are found as children of the application and are taken out of use before
    // they are deleted; the global dialogs are reset last.
    const auto restore = qScopeGuard([] {
        for (QTranslator *translator : qApp->findChildren<QTranslator *>())
            QCoreApplication::removeTranslator(translator);
        qDeleteAll(qApp->findChildren<QTranslator *>());
        SetOperatorDialogs(nullptr);
    });

    // Changes the state of the whole application, unlike the tests above, which use a TQtDialogs
    // of their own.
    InstallQtDialogs(*qobject_cast<QApplication *>(QCoreApplication::instance()));
    // This text belongs to Qt itself, so the German word shows that Qt's own translation is loaded
    // and not just the captions of these boxes.
    QCOMPARE(QCoreApplication::translate("QPlatformTheme", "Cancel"), QStringLiteral("Abbrechen"));
    // The cast is done on the address, so another type gives null and a failed check instead of an
    // exception.
    QVERIFY(dynamic_cast<TQtDialogs *>(&OperatorDialogs()));
}

// Supplies main with the QApplication that the widgets need; the generated moc code follows
// because the test class lives in this source file.
QTEST_MAIN(TestDialogs)
#include "tst_dialogs.moc"
