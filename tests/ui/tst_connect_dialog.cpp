/*
 * Tests the connection dialog at two levels. Layout, prefill, port check and list filling are
 * tested on TfrmConnectDialog itself, mostly without a modal loop; what a caller gets back is
 * tested through TQtConnectDialog::Execute. Execute blocks, so such a test first hands its key
 * presses and clicks to WhenModal, which plays them from a timer inside the dialog's own event
 * loop, and then checks ModalDialogAnswered. TListerProbe stands in for the server: it answers
 * with fixed names and records what it was asked. Widgets are found by their object names, so
 * those names are part of what the tests rely on.
 */
#include "db/UConnectDialog.h"
#include "ui/TQtConnectDialog.h"
#include "ui/TfrmConnectDialog.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QtTest>

#include <functional>

// Lets the struct travel through QVariant, which addColumn and QFETCH use for the data tables. It
// has to stand at global scope, ahead of the first use.
Q_DECLARE_METATYPE(TConnectionParams)

// Lets QCOMPARE print both sides of a mismatch.
char *toString(const TConnectionParams &AParams)
{
    // The six values go in with one arg call, so a text such as %5 inside a password is not taken
    // for a placeholder. The returned buffer is on the heap and QCOMPARE frees it.
    return QTest::toString(QStringLiteral("{%1 | %2 | %3 | %4 | %5 | %6}")
                               .arg(AParams.cProvider, AParams.cServer, QString::number(AParams.iPort),
                                    AParams.cUser, AParams.cPassword, AParams.cDatabase));
}

namespace {

// How a test leaves the dialog.
enum TPress { prOk, prEnterInDatabase, prCancel, prEscapeInDatabase, prEscapeInServer, prCloseBox };

// Five of the six arguments are strings, so the compiler does not notice two of them swapped; the
// order is that of the fields in the dialog.
TConnectionParams Connection(const QString &AProvider, const QString &AServer, int APort, const QString &AUser,
                             const QString &APassword, const QString &ADatabase)
{
    TConnectionParams params;
    params.cProvider = AProvider;
    params.cServer = AServer;
    params.iPort = APort;
    params.cUser = AUser;
    params.cPassword = APassword;
    params.cDatabase = ADatabase;
    return params;
}

// The connection the Execute tests start from. A cancelled dialog must hand back exactly this.
const TConnectionParams DeskServer = Connection(QStringLiteral("SQL Server"), QStringLiteral("SRV-SALTO\\SQLEXPRESS"),
                                                1433, QStringLiteral("sa"), QStringLiteral("geheim"),
                                                QStringLiteral("Badgora"));

// Matches both type and object name and gives null when either differs, for instance when a line
// edit becomes a combo box.
template <typename T> T *Field(QWidget *ADialog, const char *AName)
{
    return ADialog->findChild<T *>(QString::fromLatin1(AName));
}

// QTest::keyClicks knows only ASCII; a German desk types umlauts too. The focus goes along because
// completion, as the operator would meet it, only runs in the focused field.
void TypeText(QWidget *AWidget, const QString &AText)
{
    // An editable combo box holds the focus itself and passes the keys on to its inner line edit,
    // so the same helper serves both kinds of field.
    AWidget->setFocus();
    for (const QChar character : AText)
        QTest::sendKeyEvent(QTest::Click, AWidget, Qt::Key_unknown, QString(character), Qt::NoModifier);
}

// Typing inserts at the cursor, so the old text has to go first. With an empty AText the field
// just ends up empty.
void Retype(QLineEdit *AEdit, const QString &AText)
{
    AEdit->clear();
    TypeText(AEdit, AText);
}

void RetypeDatabase(QWidget *ADialog, const QString &AText)
{
    auto *cobDatabase = Field<QComboBox>(ADialog, "cobDatabase");
    // Empties only the edit text. QComboBox::clear would also drop the listed names, and the tests
    // on names that differ in case need those still there while typing.
    cobDatabase->clearEditText();
    TypeText(cobDatabase, AText);
}

// Types the values as the operator would; the port as text, so that empty and refused input are covered.
void Enter(QWidget *ADialog, const TConnectionParams &AValues, const QString &APortText)
{
    // The provider box is not editable, so this selects the entry with exactly that text and
    // changes nothing when there is none.
    Field<QComboBox>(ADialog, "cobProvider")->setCurrentText(AValues.cProvider);
    Retype(Field<QLineEdit>(ADialog, "edtServer"), AValues.cServer);
    // Typed key by key, so the field can refuse single characters. AValues.iPort is not used here;
    // the caller keeps it and APortText in step where both matter.
    Retype(Field<QLineEdit>(ADialog, "edtPort"), APortText);
    Retype(Field<QLineEdit>(ADialog, "edtUser"), AValues.cUser);
    Retype(Field<QLineEdit>(ADialog, "edtPassword"), AValues.cPassword);
    // Comes last, so the focus ends in the database field, where prEnterInDatabase then presses
    // Return.
    RetypeDatabase(ADialog, AValues.cDatabase);
}

// F4 opens the list the way the keyboard does; every way of opening it ends in showPopup.
bool OpenDatabaseList(QWidget *ADialog)
{
    auto *cobDatabase = Field<QComboBox>(ADialog, "cobDatabase");
    QTest::keyClick(cobDatabase, Qt::Key_F4);
    // A combo box without items shows no popup, so an empty list counts as opened at once; waiting
    // for the view would only run into the timeout.
    return cobDatabase->count() == 0 || QTest::qWaitFor([cobDatabase] { return cobDatabase->view()->isVisible(); });
}

void CloseDatabaseList(QWidget *ADialog)
{
    // Closes the list without a key press, so no name is picked and the dialog cannot take an
    // Escape as its own.
    Field<QComboBox>(ADialog, "cobDatabase")->hidePopup();
}

// The keys go to a field rather than to the dialog, so they count only if the field lets them
// through to the default button or to the dialog's reject. Closing a visible QDialog rejects it
// too.
void Press(QDialog *ADialog, TPress APress)
{
    switch (APress) {
    case prOk: QTest::mouseClick(Field<QPushButton>(ADialog, "btnOk"), Qt::LeftButton); break;
    case prEnterInDatabase: QTest::keyClick(Field<QComboBox>(ADialog, "cobDatabase"), Qt::Key_Return); break;
    case prCancel: QTest::mouseClick(Field<QPushButton>(ADialog, "btnCancel"), Qt::LeftButton); break;
    case prEscapeInDatabase: QTest::keyClick(Field<QComboBox>(ADialog, "cobDatabase"), Qt::Key_Escape); break;
    case prEscapeInServer: QTest::keyClick(Field<QLineEdit>(ADialog, "edtServer"), Qt::Key_Escape); break;
    case prCloseBox: ADialog->close(); break;
    }
}

// Keeps the order of the list, so comparing the result checks the order as well as the names.
QStringList ItemsOf(const QComboBox *ACombo)
{
    QStringList items;
    for (int i = 0; i < ACombo->count(); ++i)
        items.append(ACombo->itemText(i));
    return items;
}

// Answers AListed and records what it was asked with and which cursor was shown meanwhile.
struct TListerProbe {
    // The fixed answer to every call; empty plays a server that names no database.
    QStringList Listed;
    // One entry per call in the order of the calls, so its size tells how often the dialog asked.
    QList<TConnectionParams> Asked;
    // Runs parallel to Asked: the entry at an index belongs to the same call.
    QList<int> Cursors;

    TDatabaseLister Lister()
    {
        // The lambda keeps a pointer to this probe, so the probe must stay where it is and outlive
        // every dialog that may still call it.
        return [this](const TConnectionParams &AParams) {
            Asked.append(AParams);
            // Null when no override cursor is set. That is recorded as -1, which is no cursor
            // shape, since 0 already means the arrow.
            const QCursor *cursor = QApplication::overrideCursor();
            Cursors.append(cursor ? int(cursor->shape()) : -1);
            return Listed;
        };
    }
};

} // namespace

// QtTest runs the private slots in the order they are declared and calls a slot once for each row
// its _data partner adds. A new test needs its declaration here to be found at all.
class TestConnectDialog : public QObject {
    Q_OBJECT

private slots:
    // QtTest calls this after each test function and after each data row.
    void cleanup();

    void CaptionAndButtons();
    void LabelsStandBesideTheirFields_data();
    void LabelsStandBesideTheirFields();
    void FieldsShowThePrefill_data();
    void FieldsShowThePrefill();
    void OkReturnsTheEditedValues_data();
    void OkReturnsTheEditedValues();
    void NamePickedFromTheListIsReturned_data();
    void NamePickedFromTheListIsReturned();
    void PortBeyondRangeBlocksOk_data();
    void PortBeyondRangeBlocksOk();
    void CancelLeavesTheParamsUnchanged_data();
    void CancelLeavesTheParamsUnchanged();
    void DropDownListsWhatTheServerNames_data();
    void DropDownListsWhatTheServerNames();
    void DropDownAsksAgainWithChangedValues();
    void UnknownProviderStaysShown_data();
    void UnknownProviderStaysShown();

private:
    // Runs AAction on the dialog as soon as it is shown modally and active, so that Execute returns.
    // A dialog the action leaves open is closed with -1 and noted, so a broken dialog fails the test
    // instead of hanging it.
    void WhenModal(std::function<void(QDialog *)> AAction);
    // False when the dialog never came up and also when WhenModal had to close it. Tests check it
    // after Execute has returned.
    bool ModalDialogAnswered() const { return FModalShown && !FModalLeftOpen; }

    // Turns null by itself once the timer is gone, so a later delete is harmless whether or not
    // the poll has fired.
    QPointer<QTimer> FPoll;
    // Set just before the action runs, so it stays false when no active modal dialog was found.
    bool FModalShown = false;
    // Set when the action returned with the dialog still on screen.
    bool FModalLeftOpen = false;
};

// Must be called before Execute, because nothing after that call runs until the dialog closes. The
// timer fires from the event loop that Execute starts.
void TestConnectDialog::WhenModal(std::function<void(QDialog *)> AAction)
{
    // Both flags start afresh, so a second call within one test does not see the outcome of the
    // first.
    FModalShown = false;
    FModalLeftOpen = false;
    delete FPoll;
    // An interval of 0 fires whenever the loop has no other events waiting, so the action starts
    // soon after the dialog is ready, without a fixed delay.
    FPoll = new QTimer(this);
    connect(FPoll, &QTimer::timeout, this, [this, AAction] {
        auto *dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget());
        // Tries again on the next round. Focus and key handling depend on an active window, so a
        // dialog that is visible but not yet active is still too early.
        if (!dialog || !dialog->isVisible() || !dialog->isActiveWindow())
            return;
        // Has to come before the action: waiting for the popup runs the event loop again, and a
        // poll still ticking would start the same action a second time inside the first.
        FPoll->stop();
        // The timer is still emitting its signal at this point, so it may only be deleted later.
        FPoll->deleteLater();
        FModalShown = true;
        AAction(dialog);
        // The dialog still exists here even if the action closed it, because Execute cannot go on
        // before this slot returns.
        if (dialog->isVisible()) {
            FModalLeftOpen = true;
            // Differs from Accepted, which is 1, and from Rejected, which is 0.
            dialog->done(-1);
        }
    });
    FPoll->start(0);
}

void TestConnectDialog::cleanup()
{
    // A dialog that never came must not leave a poll running into the next test.
    delete FPoll;
}

void TestConnectDialog::CaptionAndButtons()
{
    TfrmConnectDialog dlg;
    QCOMPARE(dlg.windowTitle(), QStringLiteral("Anmeldung"));
    auto *btnOk = Field<QPushButton>(&dlg, "btnOk");
    auto *btnCancel = Field<QPushButton>(&dlg, "btnCancel");
    // Checked before the first use; QVERIFY leaves the test when one of the buttons is missing.
    QVERIFY(btnOk && btnCancel);
    QCOMPARE(btnOk->text(), QStringLiteral("Ok"));
    QCOMPARE(btnCancel->text(), QStringLiteral("Abbrechen"));
    // Enter in a field presses the default button, so this keeps Enter on Ok and away from
    // Abbrechen.
    QVERIFY(btnOk->isDefault());
    QVERIFY(!btnCancel->isDefault());
}

void TestConnectDialog::LabelsStandBesideTheirFields_data()
{
    // The columns hold the object name, the caption and the row in the form, counted from 0.
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("label");
    QTest::addColumn<int>("row");

    QTest::newRow("Provider first") << QStringLiteral("cobProvider") << QStringLiteral("Provider") << 0;
    QTest::newRow("Server second") << QStringLiteral("edtServer") << QStringLiteral("Server") << 1;
    QTest::newRow("Port third") << QStringLiteral("edtPort") << QStringLiteral("Port") << 2;
    QTest::newRow("Benutzername fourth") << QStringLiteral("edtUser") << QStringLiteral("Benutzername") << 3;
    QTest::newRow("Kennwort fifth") << QStringLiteral("edtPassword") << QStringLiteral("Kennwort") << 4;
    QTest::newRow("Datenbank last") << QStringLiteral("cobDatabase") << QStringLiteral("Datenbank") << 5;
}

void TestConnectDialog::LabelsStandBesideTheirFields()
{
    QFETCH(QString, field);
    QFETCH(QString, label);
    QFETCH(int, row);

    TfrmConnectDialog dlg;
    auto *widget = dlg.findChild<QWidget *>(field);
    auto *form = dlg.findChild<QFormLayout *>();
    QVERIFY(widget && form);
    // labelForField gives a plain QWidget, and the cast gives null when there is no label or it is
    // no QLabel.
    auto *shownLabel = qobject_cast<QLabel *>(form->labelForField(widget));
    QVERIFY(shownLabel);
    QCOMPARE(shownLabel->text(), label);
    // The buddy is the field that a label's shortcut would focus, which standing in the same row
    // does not ensure.
    QCOMPARE(shownLabel->buddy(), widget);
    // Stays below every valid row, so a widget the form does not know fails the comparison.
    int shownRow = -1;
    QFormLayout::ItemRole role;
    form->getWidgetPosition(widget, &shownRow, &role);
    QCOMPARE(shownRow, row);
}

void TestConnectDialog::FieldsShowThePrefill_data()
{
    QTest::addColumn<TConnectionParams>("params");
    QTest::addColumn<QString>("portText");

    QTest::newRow("SQL Server with instance and port") << DeskServer << QStringLiteral("1433");
    QTest::newRow("PostgreSQL with umlauts in the password")
        << Connection(QStringLiteral("PostgreSQL"), QStringLiteral("db.example.local"), 5432,
                      QStringLiteral("badgora"), QStringLiteral("Schlüssel-Öffner"), QStringLiteral("badgora"))
        << QStringLiteral("5432");
    // Port 0 stands for no port and is shown as an empty field, not as the digit 0.
    QTest::newRow("SQLite without a port shows an empty port")
        << Connection(QStringLiteral("SQLite"), QString(), 0, QString(), QString(),
                      QStringLiteral("C:\\Badgora\\badgora.db"))
        << QString();
}

void TestConnectDialog::FieldsShowThePrefill()
{
    QFETCH(TConnectionParams, params);
    QFETCH(QString, portText);

    TfrmConnectDialog dlg;
    dlg.SetParams(params);
    auto *edtPassword = Field<QLineEdit>(&dlg, "edtPassword");
    auto *cobProvider = Field<QComboBox>(&dlg, "cobProvider");
    auto *cobDatabase = Field<QComboBox>(&dlg, "cobDatabase");
    QVERIFY(edtPassword && cobProvider && cobDatabase);
    QCOMPARE(cobProvider->currentText(), params.cProvider);
    QCOMPARE(Field<QLineEdit>(&dlg, "edtServer")->text(), params.cServer);
    QCOMPARE(Field<QLineEdit>(&dlg, "edtPort")->text(), portText);
    QCOMPARE(Field<QLineEdit>(&dlg, "edtUser")->text(), params.cUser);
    QCOMPARE(edtPassword->text(), params.cPassword);
    // The echo mode hides the password only on screen, which is why text() above still gives it in
    // full.
    QCOMPARE(edtPassword->echoMode(), QLineEdit::Password);
    QCOMPARE(cobDatabase->currentText(), params.cDatabase);
    QVERIFY(cobDatabase->isEditable());
    QVERIFY(!cobProvider->isEditable());
    // Compares the whole list, so a known provider must not add an entry of its own.
    QCOMPARE(ItemsOf(cobProvider),
             (QStringList{QStringLiteral("SQL Server"), QStringLiteral("PostgreSQL"), QStringLiteral("SQLite")}));
    // Nothing was edited, so reading the fields back must give the prefilled values; in the SQLite
    // row the empty port has to come back as 0.
    QCOMPARE(dlg.Params(), params);
}

void TestConnectDialog::OkReturnsTheEditedValues_data()
{
    QTest::addColumn<QStringList>("listed");
    QTest::addColumn<TConnectionParams>("entered");
    QTest::addColumn<QString>("portText");
    QTest::addColumn<int>("press");
    QTest::addColumn<TConnectionParams>("expected");

    // The base of the rows below; each expected value is this one or a copy with one field
    // changed.
    const TConnectionParams postgres =
        Connection(QStringLiteral("PostgreSQL"), QStringLiteral("db.example.local"), 5432, QStringLiteral("badgora"),
                   QStringLiteral("Kennwört"), QStringLiteral("badgora"));
    // Both helpers take the struct by value and return the changed copy, so postgres stays as it
    // is for the next row.
    auto withPort = [](TConnectionParams AParams, int APort) {
        AParams.iPort = APort;
        return AParams;
    };
    auto withDatabase = [](TConnectionParams AParams, const QString &ADatabase) {
        AParams.cDatabase = ADatabase;
        return AParams;
    };

    QTest::newRow("all six edited, Ok clicked")
        << QStringList() << postgres << QStringLiteral("5432") << int(prOk) << postgres;
    QTest::newRow("Enter in the database field presses Ok")
        << QStringList() << postgres << QStringLiteral("5432") << int(prEnterInDatabase) << postgres;
    QTest::newRow("emptied port is 0") << QStringList() << postgres << QString() << int(prOk) << withPort(postgres, 0);
    // Five digits fit. Typing 123456 loses the 6 and leaves 12345; it does not empty the field or
    // replace an earlier digit.
    QTest::newRow("a sixth port digit is refused")
        << QStringList() << postgres << QStringLiteral("123456") << int(prOk) << withPort(postgres, 12345);
    // The dot and the a are dropped key by key, so 1, 4, 3 and 3 remain and make 1433.
    QTest::newRow("letters and separators in the port are refused")
        << QStringList() << postgres << QStringLiteral("1.4a33") << int(prOk) << withPort(postgres, 1433);
    // An editable combo box completes without regard to case by default, which would turn the
    // typed master into the listed Master. The name must come back as typed.
    QTest::newRow("lowercase master stays while Master is listed")
        << QStringList{QStringLiteral("Master"), QStringLiteral("model")} << withDatabase(postgres, QStringLiteral("master"))
        << QStringLiteral("5432") << int(prEnterInDatabase) << withDatabase(postgres, QStringLiteral("master"));
    QTest::newRow("Master stays while master is listed")
        << QStringList{QStringLiteral("master")} << withDatabase(postgres, QStringLiteral("Master"))
        << QStringLiteral("5432") << int(prEnterInDatabase) << withDatabase(postgres, QStringLiteral("Master"));
    // Completion inside the field would append the 2 and return Badgora2, a different database.
    QTest::newRow("typed prefix of a listed name stays as typed")
        << QStringList{QStringLiteral("Badgora2")} << withDatabase(postgres, QStringLiteral("Badgora"))
        << QStringLiteral("5432") << int(prOk) << withDatabase(postgres, QStringLiteral("Badgora"));
}

void TestConnectDialog::OkReturnsTheEditedValues()
{
    QFETCH(QStringList, listed);
    QFETCH(TConnectionParams, entered);
    QFETCH(QString, portText);
    QFETCH(int, press);
    QFETCH(TConnectionParams, expected);

    TListerProbe probe{listed, {}, {}};
    // Capturing by reference works because the action runs inside Execute, while these locals are
    // still alive. Leaving early keeps the dialog open, which ModalDialogAnswered then reports.
    WhenModal([&](QDialog *ADialog) {
        // Listing first, so the typed name meets the listed names it could be mistaken for.
        if (!OpenDatabaseList(ADialog))
            return;
        CloseDatabaseList(ADialog);
        Enter(ADialog, entered, portText);
        Press(ADialog, TPress(press));
    });
    TConnectionParams params = DeskServer;
    TQtConnectDialog dialog;
    const bool confirmed = dialog.Execute(params, probe.Lister());
    // Comes before the other checks, so a dialog that never answered is reported as such and not
    // as a wrong value.
    QVERIFY(ModalDialogAnswered());
    // The list was opened once; typing the values and pressing Ok must not ask the server again.
    QCOMPARE(probe.Asked.size(), 1);
    QVERIFY(confirmed);
    QCOMPARE(params, expected);
}

void TestConnectDialog::NamePickedFromTheListIsReturned_data()
{
    QTest::addColumn<int>("row");
    QTest::addColumn<QString>("database");

    // master and Master are both in the list, so the picked row has to decide, not a search for
    // the text that ignores case.
    QTest::newRow("first name") << 0 << QStringLiteral("Badgora");
    QTest::newRow("lowercase master") << 1 << QStringLiteral("master");
    QTest::newRow("capitalised Master") << 2 << QStringLiteral("Master");
}

void TestConnectDialog::NamePickedFromTheListIsReturned()
{
    QFETCH(int, row);
    QFETCH(QString, database);

    TListerProbe probe{{QStringLiteral("Badgora"), QStringLiteral("master"), QStringLiteral("Master")}, {}, {}};
    WhenModal([&](QDialog *ADialog) {
        // A name that is not in the list, so the result can only come from the pick and not from
        // what was typed.
        RetypeDatabase(ADialog, QStringLiteral("neu"));
        if (!OpenDatabaseList(ADialog))
            return;
        QAbstractItemView *view = Field<QComboBox>(ADialog, "cobDatabase")->view();
        // Home gives a known start whatever entry was current. Row 2 then takes two steps down,
        // from Badgora over master to Master.
        QTest::keyClick(view, Qt::Key_Home);
        for (int i = 0; i < row; ++i)
            QTest::keyClick(view, Qt::Key_Down);
        QTest::keyClick(view, Qt::Key_Return);
        Press(ADialog, prOk);
    });
    TConnectionParams params = DeskServer;
    TQtConnectDialog dialog;
    QVERIFY(dialog.Execute(params, probe.Lister()));
    QVERIFY(ModalDialogAnswered());
    QCOMPARE(params.cDatabase, database);
}

void TestConnectDialog::PortBeyondRangeBlocksOk_data()
{
    QTest::addColumn<QString>("portText");
    QTest::addColumn<bool>("okEnabled");

    // 65535 is the largest 16-bit number. The values in this table have at most five digits, so
    // the length limit alone cannot tell 65535 from 65536; the dialog has to check the number.
    QTest::newRow("65535 is the highest port") << QStringLiteral("65535") << true;
    QTest::newRow("65536 is one too many") << QStringLiteral("65536") << false;
    QTest::newRow("99999 has the right length but is too big") << QStringLiteral("99999") << false;
    QTest::newRow("0 is a port") << QStringLiteral("0") << true;
    QTest::newRow("empty port is 0") << QString() << true;
}

void TestConnectDialog::PortBeyondRangeBlocksOk()
{
    QFETCH(QString, portText);
    QFETCH(bool, okEnabled);

    TfrmConnectDialog dlg;
    dlg.SetParams(DeskServer);
    dlg.show();
    QVERIFY(QTest::qWaitForWindowActive(&dlg));
    auto *edtPort = Field<QLineEdit>(&dlg, "edtPort");
    auto *btnOk = Field<QPushButton>(&dlg, "btnOk");
    QVERIFY(edtPort && btnOk);
    Retype(edtPort, portText);
    QCOMPARE(btnOk->isEnabled(), okEnabled);

    // Enter must respect the disabled button too: with 65536 the dialog stays open, with 65535 it
    // closes.
    QTest::keyClick(edtPort, Qt::Key_Return);
    QCOMPARE(dlg.isVisible(), !okEnabled);
    // Rejected is 0, which is also the result of a dialog that has not ended, so only the
    // visibility check above shows that it is still open.
    QCOMPARE(dlg.result(), okEnabled ? int(QDialog::Accepted) : int(QDialog::Rejected));
}

void TestConnectDialog::CancelLeavesTheParamsUnchanged_data()
{
    QTest::addColumn<int>("press");

    QTest::newRow("Abbrechen clicked") << int(prCancel);
    QTest::newRow("Escape in the database field") << int(prEscapeInDatabase);
    QTest::newRow("Escape in the server field") << int(prEscapeInServer);
    QTest::newRow("close box") << int(prCloseBox);
}

void TestConnectDialog::CancelLeavesTheParamsUnchanged()
{
    QFETCH(int, press);

    WhenModal([press](QDialog *ADialog) {
        // The typed values differ from DeskServer in all six fields, so a single one leaking
        // through would show. The port comes from the text 1; the 0 in the struct is not typed.
        Enter(ADialog,
              Connection(QStringLiteral("SQLite"), QStringLiteral("anders"), 0, QStringLiteral("x"),
                         QStringLiteral("y"), QStringLiteral("master")),
              QStringLiteral("1"));
        Press(ADialog, TPress(press));
    });
    TConnectionParams params = DeskServer;
    TQtConnectDialog dialog;
    // An empty lister is enough here, because the action never opens the database list.
    const bool confirmed = dialog.Execute(params, {});
    QVERIFY(ModalDialogAnswered());
    QVERIFY(!confirmed);
    QCOMPARE(params, DeskServer);
}

void TestConnectDialog::DropDownListsWhatTheServerNames_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QStringList>("listed");

    QTest::newRow("names of the server become the items")
        << QStringLiteral("Badgora") << QStringList{QStringLiteral("Badgora"), QStringLiteral("master"),
                                                    QStringLiteral("tempdb")};
    // Mast is the beginning of the listed Master, so filling the list or completing the text could
    // replace it; it has to stay Mast.
    QTest::newRow("typed name not on the server stays typed")
        << QStringLiteral("Mast") << QStringList{QStringLiteral("Master"), QStringLiteral("model")};
    QTest::newRow("nothing listed keeps just the typed name") << QStringLiteral("Badgora") << QStringList();
    QTest::newRow("nothing typed and nothing listed stays empty") << QString() << QStringList();
}

void TestConnectDialog::DropDownListsWhatTheServerNames()
{
    QFETCH(QString, typed);
    QFETCH(QStringList, listed);

    // Declared before the dialog and so destroyed after it, which keeps the pointer inside the
    // lister valid.
    TListerProbe probe{listed, {}, {}};
    TfrmConnectDialog dlg;
    dlg.SetParams(DeskServer);
    dlg.SetDatabaseLister(probe.Lister());
    dlg.show();
    QVERIFY(QTest::qWaitForWindowActive(&dlg));
    const TConnectionParams entered =
        Connection(QStringLiteral("PostgreSQL"), QStringLiteral("pg.local"), 5433, QStringLiteral("desk"),
                   QStringLiteral("Kennwört"), typed);
    Enter(&dlg, entered, QStringLiteral("5433"));
    // Typing alone asks nothing; the first question comes when the list is opened.
    QVERIFY(probe.Asked.isEmpty());

    QVERIFY(OpenDatabaseList(&dlg));
    auto *cobDatabase = Field<QComboBox>(&dlg, "cobDatabase");
    // The question carries what stands in the fields now, not what SetParams put there, and it is
    // asked exactly once.
    QCOMPARE(probe.Asked, QList<TConnectionParams>{entered});
    // The wait cursor has to be up while the lister runs and gone again afterwards, which the next
    // check covers.
    QCOMPARE(probe.Cursors, QList<int>{int(Qt::WaitCursor)});
    QCOMPARE(QApplication::overrideCursor(), nullptr);
    // The names replace the former items; with nothing listed the box ends up without any.
    QCOMPARE(ItemsOf(cobDatabase), listed);
    QCOMPARE(cobDatabase->currentText(), typed);
    CloseDatabaseList(&dlg);
    // Checked again after closing, since hiding the popup must not select an entry either.
    QCOMPARE(dlg.Params().cDatabase, typed);
}

void TestConnectDialog::DropDownAsksAgainWithChangedValues()
{
    TListerProbe probe{{QStringLiteral("Badgora")}, {}, {}};
    TfrmConnectDialog dlg;
    dlg.SetParams(DeskServer);
    dlg.SetDatabaseLister(probe.Lister());
    dlg.show();
    QVERIFY(QTest::qWaitForWindowActive(&dlg));

    QVERIFY(OpenDatabaseList(&dlg));
    CloseDatabaseList(&dlg);
    // Only the server changes between the two openings, so the second question shows that the list
    // is not kept from the first.
    Retype(Field<QLineEdit>(&dlg, "edtServer"), QStringLiteral("SRV-ZWEI"));
    QVERIFY(OpenDatabaseList(&dlg));
    CloseDatabaseList(&dlg);

    QCOMPARE(probe.Asked.size(), 2);
    QCOMPARE(probe.Asked.at(0).cServer, DeskServer.cServer);
    QCOMPARE(probe.Asked.at(1).cServer, QStringLiteral("SRV-ZWEI"));
}

void TestConnectDialog::UnknownProviderStaysShown_data()
{
    QTest::addColumn<QString>("provider");

    // None of the three is an entry of the provider list; sql server differs from one in case
    // only, so a lookup that ignores case would change it.
    QTest::newRow("Oracle") << QStringLiteral("Oracle");
    QTest::newRow("lowercase sql server") << QStringLiteral("sql server");
    QTest::newRow("no provider") << QString();
}

void TestConnectDialog::UnknownProviderStaysShown()
{
    QFETCH(QString, provider);

    TConnectionParams start = DeskServer;
    start.cProvider = provider;
    // Not an empty string, because the row without a provider expects exactly that and would pass
    // even if the action never ran.
    QString shown = QStringLiteral("(not shown)");
    QStringList items;
    WhenModal([&](QDialog *ADialog) {
        auto *cobProvider = Field<QComboBox>(ADialog, "cobProvider");
        shown = cobProvider->currentText();
        items = ItemsOf(cobProvider);
        Press(ADialog, prOk);
    });
    TConnectionParams params = start;
    TQtConnectDialog dialog;
    const bool confirmed = dialog.Execute(params, {});
    QVERIFY(ModalDialogAnswered());
    QCOMPARE(shown, provider);
    // The unknown name may add to the list, but the three known providers must remain on offer.
    QVERIFY(items.contains(QStringLiteral("SQL Server")) && items.contains(QStringLiteral("PostgreSQL")) &&
            items.contains(QStringLiteral("SQLite")));
    QVERIFY(confirmed);
    // Ok without an edit gives back the unknown provider letter for letter, along with the other
    // five values.
    QCOMPARE(params, start);
}

// Supplies main with a QApplication. The moc output is included after it because the Q_OBJECT
// class is defined in this source file and not in a header.
QTEST_MAIN(TestConnectDialog)
#include "tst_connect_dialog.moc"
