/*
 * Lets the operator edit the settings kept in CONFIG.INI on three tabs: general, signature and
 * SHIP connection. The constructor creates the actions, builds the tabs around them, connects the
 * signals and then calls FormCreate, which fills the lists, loads the stored values and sets what
 * is enabled. The widgets hold the edited state until SaveSettings writes it; OK and Übernehmen
 * call it, and so do the SHIP test and both database dialogs before they start. Keys take their
 * own path through LoadKey and SaveKey, so that a stored key that cannot be read is not
 * overwritten by an empty edit.
 */
#include "ui/TfrmSettings.h"

#include "db/TdtmDB.h"
#include "desk/USALTOInterface.h"
#include "desk/UServiceRegistry.h"
#include "encoder/TEncoder.h"
#include "foundation/UBusyCursor.h"
#include "foundation/UFolders.h"
#include "foundation/ULog.h"
#include "foundation/UOperatorDialogs.h"
#include "foundation/USettings.h"
#include "persons/TPrintedList.h"
#include "ship/UShipHttps.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPrinterInfo>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QSpinBox>
#include <QStyle>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

const QString cSHIP = QStringLiteral("SHIP");
const QString cDB = QStringLiteral("DB");
const QString cDB2 = QStringLiteral("DB2");
const QString cBadgora = QStringLiteral("Badgora");
const QString cCRLF = QStringLiteral("\r\n");

const QString cNichtVerbunden = QStringLiteral("Status: nicht verbunden");
const QString cVerbunden = QStringLiteral("Status: verbunden");

// Shown when CONFIG.INI has no value for the port or for one of the two waiting times; the next
// save then writes them out.
constexpr int cDefaultShipPort = 7700;
constexpr int cDefaultSeconds = 20;

// Returns the widget with its own type, so creating, naming and assigning a member fit in one
// expression.
template <typename T> T *Named(T *AWidget, const char *AName)
{
    AWidget->setObjectName(QString::fromLatin1(AName));
    return AWidget;
}

// The owner becomes the action's QObject parent and deletes it; addAction also attaches the action
// to that widget.
QAction *NewAction(QWidget *AOwner, const char *AName, const QString &ACaption)
{
    auto *action = Named(new QAction(ACaption, AOwner), AName);
    AOwner->addAction(action);
    return action;
}

// A button that runs its action and follows the action's enabled state, as the form's buttons do.
QPushButton *ActionButton(QWidget *AParent, QAction *AAction, const char *AName, const QString &ACaption)
{
    auto *button = Named(new QPushButton(ACaption, AParent), AName);
    // Enter in an edit must not run a test or a configuration.
    button->setAutoDefault(false);
    QObject::connect(button, &QPushButton::clicked, AAction, &QAction::trigger);
    // The signal comes only with a later change, so the button starts enabled, as a new action is.
    // Enable or disable the action and not the button, or the two drift apart. The button is the
    // context object, so the connection ends with it.
    QObject::connect(AAction, &QAction::changed, button,
                     [button, AAction] { button->setEnabled(AAction->isEnabled()); });
    return button;
}

// The wait ends after at most AMaximum seconds, whatever CONFIG.INI holds; the hint says so.
QSpinBox *SecondsEdit(QWidget *AParent, const char *AName, int AMaximum, const QString &AHint)
{
    auto *edit = Named(new QSpinBox(AParent), AName);
    // QSpinBox moves a value outside its range to the nearest limit. With a maximum of 60, a
    // stored 500 is shown as 60, and the next save writes 60 back.
    edit->setRange(0, AMaximum);
    edit->setToolTip(AHint + QStringLiteral(" (höchstens ") + QString::number(AMaximum) + QStringLiteral(" Sekunden)"));
    edit->setSuffix(QStringLiteral(" Sek."));
    edit->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return edit;
}

// Shows its key in clear only while it is held down, so a key is never left readable on the screen.
QToolButton *ShowKeyButton(QWidget *AParent, const char *AName)
{
    auto *button = Named(new QToolButton(AParent), AName);
    button->setIcon(AParent->style()->standardIcon(QStyle::SP_FileDialogContentsView));
    button->setToolTip(QStringLiteral("Schlüssel anzeigen, solange die Taste gedrückt ist"));
    return button;
}

// Derives the label's name from its buddy by replacing the three-letter prefix: edtShip gives
// lblShip. The buddy must therefore have its object name before this is called.
QLabel *LabelFor(QWidget *AParent, QWidget *ABuddy, const QString &ACaption)
{
    auto *label = new QLabel(ACaption, AParent);
    label->setObjectName(QStringLiteral("lbl") + ABuddy->objectName().mid(3));
    label->setBuddy(ABuddy);
    return label;
}

// Selects the entry with the same text, letter case ignored; no selection when there is none.
void SelectEntry(QComboBox *ACombo, const QString &AText)
{
    ACombo->setCurrentIndex(ACombo->findText(AText, Qt::MatchFixedString));
}

// With no selection the result is empty text, and SaveSettings stores that as the value.
QString SelectedEntry(const QComboBox *ACombo)
{
    return ACombo->currentIndex() < 0 ? QString() : ACombo->currentText();
}

} // namespace

// The order matters. The actions must exist before the Build methods, which hand them to
// ActionButton, and the widgets must exist before they are connected. FormCreate comes last
// because it fills the finished controls; by then the two combo boxes of the SHIP tab already
// report their changes to UpdateShipTransportControls.
TfrmSettings::TfrmSettings(QWidget *AParent) : TfrmParentTopBottom(AParent)
{
    setObjectName(QStringLiteral("frmSettings"));
    setWindowTitle(QStringLiteral("Einstellungen"));
    setFixedSize(520, 411);

    actSaltoCheck = NewAction(this, "actSaltoCheck", QStringLiteral("Testen"));
    actConnectSaltoDB = NewAction(this, "actConnectSaltoDB", QStringLiteral("DB Konfiguration"));
    actConnectSignatureDB = NewAction(this, "actConnectSignatureDB", QStringLiteral("DB Konfiguration"));
    actResetPrinted = NewAction(this, "actResetPrinted", QStringLiteral("Druckkennzeichen zurücksetzen"));
    actCertFile = NewAction(this, "actCertFile", QStringLiteral("Zertifikatsdatei ..."));

    auto *layout = new QVBoxLayout(pnlClient);
    layout->setContentsMargins(4, 4, 4, 0);
    pgcMain = Named(new QTabWidget(pnlClient), "pgcMain");
    layout->addWidget(pgcMain);
    BuildAllgemein();
    BuildSignatur();
    BuildShip();

    // OK saves first and closes only when everything was written.
    disconnect(actOk, &QAction::triggered, this, &QDialog::accept);
    connect(actOk, &QAction::triggered, this, &TfrmSettings::actOkExecute);
    connect(actUebernehmen, &QAction::triggered, this, &TfrmSettings::actUebernehmenExecute);
    connect(actSaltoCheck, &QAction::triggered, this, &TfrmSettings::actSaltoCheckExecute);
    connect(actResetPrinted, &QAction::triggered, this, &TfrmSettings::actResetPrintedExecute);
    connect(actConnectSaltoDB, &QAction::triggered, this, &TfrmSettings::actConnectSaltoDBExecute);
    connect(actConnectSignatureDB, &QAction::triggered, this, &TfrmSettings::actConnectSignatureDBExecute);
    connect(actCertFile, &QAction::triggered, this, &TfrmSettings::actCertFileExecute);
    connect(cobShipTransport, &QComboBox::currentIndexChanged, this, &TfrmSettings::UpdateShipTransportControls);
    connect(cobCertCheck, &QComboBox::currentIndexChanged, this, &TfrmSettings::UpdateShipTransportControls);
    for (const auto &[button, edit] : {std::pair{btnShowKeyA, edtKeyA}, std::pair{btnShowKeyB, edtKeyB},
                                       std::pair{btnShowShipKey, edtShipKey}}) {
        // A structured binding cannot be captured by a lambda before C++20, so the edit is copied
        // into a plain pointer first.
        QLineEdit *key = edit;
        connect(button, &QToolButton::pressed, this, [this, key] { actTooglePwViewExecute(key, true); });
        connect(button, &QToolButton::released, this, [this, key] { actTooglePwViewExecute(key, false); });
    }
    // These three use clicked and not toggled. clicked comes from the operator only, so the
    // setChecked calls in LoadSettings and UpdateEnabling do not start another round of
    // UpdateEnabling with its connection attempts.
    connect(chbEncoder, &QCheckBox::clicked, this, &TfrmSettings::chbEncoderClick);
    connect(chbUsingSaltoDB, &QCheckBox::clicked, this, &TfrmSettings::chbUsingSaltoDBClick);
    connect(chbUsingSignature, &QCheckBox::clicked, this, &TfrmSettings::chbUsingSignatureClick);

    FormCreate();
}

TfrmSettings::~TfrmSettings() = default;

// Builds the tab for the SHIP host, the person database, the printer and the encoder. It only
// creates and places controls; their values come from LoadSettings and their enabled state from
// UpdateEnabling.
void TfrmSettings::BuildAllgemein()
{
    tbsAllgemein = Named(new QWidget(pgcMain), "tbsAllgemein");
    pgcMain->addTab(tbsAllgemein, QStringLiteral("Allgemein"));
    auto *page = new QVBoxLayout(tbsAllgemein);

    grbSHIP =
        Named(new QGroupBox(QStringLiteral("SALTO Anbindung (SHIP) - Neustart erforderlich"), tbsAllgemein), "grbSHIP");
    auto *ship = new QGridLayout(grbSHIP);
    edtShip = Named(new QLineEdit(grbSHIP), "edtShip");
    edtShip->setPlaceholderText(QStringLiteral("z.B. 127.0.0.1"));
    edtPort = Named(new QLineEdit(grbSHIP), "edtPort");
    // Lets through digits only. The pattern also matches an empty edit, so the port can be
    // cleared, and SaveSettings writes the text as it stands.
    edtPort->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), edtPort));
    edtPort->setMaximumWidth(70);
    btnSaltoCheck = ActionButton(grbSHIP, actSaltoCheck, "btnSaltoCheck", QStringLiteral("Testen"));
    chbUsingSaltoDB =
        Named(new QCheckBox(QStringLiteral("Foto aus SALTO Datenbank laden"), grbSHIP), "chbUsingSaltoDB");
    lblStatusSaltoDB = Named(new QLabel(cNichtVerbunden, grbSHIP), "lblStatusSaltoDB");
    btnSaltoDB = ActionButton(grbSHIP, actConnectSaltoDB, "btnSaltoDB", QStringLiteral("DB Konfiguration"));
    chbUsingSaltoDBForSearch =
        Named(new QCheckBox(QStringLiteral("Personensuche über Salto Datenbank"), grbSHIP), "chbUsingSaltoDBForSearch");
    ship->addWidget(LabelFor(grbSHIP, edtShip, QStringLiteral("Host")), 0, 0);
    ship->addWidget(edtShip, 0, 1);
    ship->addWidget(LabelFor(grbSHIP, edtPort, QStringLiteral("Port")), 0, 2);
    ship->addWidget(edtPort, 0, 3);
    ship->addWidget(btnSaltoCheck, 0, 4);
    ship->addWidget(chbUsingSaltoDB, 1, 0, 1, 2);
    ship->addWidget(lblStatusSaltoDB, 1, 2, 1, 2);
    ship->addWidget(btnSaltoDB, 1, 4);
    ship->addWidget(chbUsingSaltoDBForSearch, 2, 0, 1, 5);
    ship->setColumnStretch(1, 1);
    page->addWidget(grbSHIP);

    grpPrinter = Named(new QGroupBox(QStringLiteral("Drucker"), tbsAllgemein), "grpPrinter");
    auto *printer = new QGridLayout(grpPrinter);
    cobPrinter = Named(new QComboBox(grpPrinter), "cobPrinter");
    chbEncoder = Named(new QCheckBox(QStringLiteral("Drucker hat Encoder"), grpPrinter), "chbEncoder");
    cobEncoder = Named(new QComboBox(grpPrinter), "cobEncoder");
    edtTimeout = SecondsEdit(grpPrinter, "edtTimeout", cMaxEncoderTimeoutSeconds,
                             QStringLiteral("Sekunden, die das Kodierprogramm für das Lesen und Kodieren "
                                            "einer Karte erhält"));
    edtTimerDruck = SecondsEdit(grpPrinter, "edtTimerDruck", cMaxTimerPrintSeconds,
                                QStringLiteral("Wartezeit nach jeder gedruckten Karte"));
    edtKeyA = Named(new QLineEdit(grpPrinter), "edtKeyA");
    edtKeyB = Named(new QLineEdit(grpPrinter), "edtKeyB");
    btnShowKeyA = ShowKeyButton(grpPrinter, "btnShowKeyA");
    btnShowKeyB = ShowKeyButton(grpPrinter, "btnShowKeyB");
    for (QLineEdit *edit : {edtKeyA, edtKeyB}) {
        edit->setEchoMode(QLineEdit::Password);
        // Qt takes the masking character as a code point here; 42 is the asterisk.
        edit->setStyleSheet(QStringLiteral("lineedit-password-character: 42;"));
    }
    btnResetPrinted =
        ActionButton(grpPrinter, actResetPrinted, "btnResetPrinted", QStringLiteral("Druckkennz. zurücksetzen"));
    chbReportSelector =
        Named(new QCheckBox(QStringLiteral("vor dem Druck Report wählen"), grpPrinter), "chbReportSelector");
    printer->addWidget(LabelFor(grpPrinter, cobPrinter, QStringLiteral("Standard-Drucker")), 0, 0);
    printer->addWidget(cobPrinter, 0, 1, 1, 3);
    printer->addWidget(chbEncoder, 1, 1, 1, 3);
    printer->addWidget(LabelFor(grpPrinter, cobEncoder, QStringLiteral("Encoder")), 2, 0);
    printer->addWidget(cobEncoder, 2, 1, 1, 3);
    printer->addWidget(LabelFor(grpPrinter, edtTimeout, QStringLiteral("Timeout für Encoden")), 3, 0);
    printer->addWidget(edtTimeout, 3, 1);
    printer->addWidget(LabelFor(grpPrinter, edtTimerDruck, QStringLiteral("Timer nach Druck")), 3, 2);
    printer->addWidget(edtTimerDruck, 3, 3);
    // The key labels are long: they get a grid of their own, so the seconds above keep their width.
    auto *keys = new QGridLayout;
    keys->addWidget(LabelFor(grpPrinter, edtKeyA, QStringLiteral("SAM Desfire Key / Mifare Classic Key A")), 0, 0);
    keys->addWidget(edtKeyA, 0, 1);
    keys->addWidget(btnShowKeyA, 0, 2);
    keys->addWidget(LabelFor(grpPrinter, edtKeyB, QStringLiteral("SAM Key B (nur Mifare Classic)")), 1, 0);
    keys->addWidget(edtKeyB, 1, 1);
    keys->addWidget(btnShowKeyB, 1, 2);
    keys->setColumnStretch(1, 1);
    // The key grid covers rows 4 and 5 across four columns, which is why the next controls start
    // in row 6.
    printer->addLayout(keys, 4, 0, 2, 4);
    printer->addWidget(btnResetPrinted, 6, 0);
    printer->addWidget(chbReportSelector, 6, 1, 1, 3);
    printer->setColumnStretch(1, 1);
    printer->setColumnStretch(3, 1);
    page->addWidget(grpPrinter);
    page->addStretch(1);
}

// Two labels here differ by one letter: lblSignaturInfo is the fixed hint beside the check box,
// while lblSignatureInfo lists the supported pads and gets its text in UpdateEnabling.
void TfrmSettings::BuildSignatur()
{
    tabSignature = Named(new QWidget(pgcMain), "tabSignature");
    pgcMain->addTab(tabSignature, QStringLiteral("Signatur"));
    auto *page = new QVBoxLayout(tabSignature);
    grpSignature = Named(new QGroupBox(QStringLiteral("Signatur"), tabSignature), "grpSignature");
    auto *group = new QGridLayout(grpSignature);
    chbUsingSignature = Named(new QCheckBox(QStringLiteral("Signatur verwenden"), grpSignature), "chbUsingSignature");
    lblSignaturInfo = Named(new QLabel(QStringLiteral("(Info: aktive Signatur verhindert Multi-Druck)"), grpSignature),
                            "lblSignaturInfo");
    lblStatusSignatureDB = Named(new QLabel(cNichtVerbunden, grpSignature), "lblStatusSignatureDB");
    Button1 = ActionButton(grpSignature, actConnectSignatureDB, "Button1", QStringLiteral("DB Konfiguration"));
    lblSignatureText =
        Named(new QLabel(QStringLiteral("Auf dem SignaturPad anzuzeigender Text (max. 200 Zeichen):"), grpSignature),
              "lblSignatureText");
    // The memo accepts text of any length; the limit is applied on saving, in
    // SignatureTextToStore.
    memSignaturText = Named(new QPlainTextEdit(grpSignature), "memSignaturText");
    lblSignatureText->setBuddy(memSignaturText);
    lblSignatureInfo = Named(new QLabel(grpSignature), "lblSignatureInfo");
    QFont bold = lblSignatureInfo->font();
    bold.setBold(true);
    lblSignatureInfo->setFont(bold);
    group->addWidget(chbUsingSignature, 0, 0);
    group->addWidget(lblSignaturInfo, 0, 1);
    group->addWidget(lblStatusSignatureDB, 1, 0);
    group->addWidget(Button1, 1, 1, Qt::AlignRight);
    group->addWidget(lblSignatureText, 2, 0, 1, 2);
    group->addWidget(memSignaturText, 3, 0, 1, 2);
    group->addWidget(lblSignatureInfo, 4, 0, 1, 2);
    group->setRowStretch(3, 1);
    page->addWidget(grpSignature);
}

void TfrmSettings::BuildShip()
{
    tbsShip = Named(new QWidget(pgcMain), "tbsShip");
    pgcMain->addTab(tbsShip, QStringLiteral("SHIP-Verbindung"));
    auto *page = new QVBoxLayout(tbsShip);
    grbShipTransport = Named(new QGroupBox(QStringLiteral("Übertragung zum SALTO-Server - Neustart erforderlich"), tbsShip),
                             "grbShipTransport");
    auto *group = new QGridLayout(grbShipTransport);
    cobShipTransport = Named(new QComboBox(grbShipTransport), "cobShipTransport");
    // The second argument is the value kept in CONFIG.INI, and the code compares that value, not
    // the caption, so captions can change freely. The first entry in this box and in cobCertCheck
    // is also the fallback for a missing or unknown stored value, so the order of the entries
    // matters.
    cobShipTransport->addItem(QStringLiteral("TCP (unverschlüsselt)"), QStringLiteral("tcp"));
    cobShipTransport->addItem(QStringLiteral("HTTPS (verschlüsselt)"), QStringLiteral("https"));
    edtShipPath = Named(new QLineEdit(grbShipTransport), "edtShipPath");
    edtShipPath->setPlaceholderText(QStringLiteral("/"));
    edtShipKey = Named(new QLineEdit(grbShipTransport), "edtShipKey");
    edtShipKey->setEchoMode(QLineEdit::Password);
    edtShipKey->setStyleSheet(QStringLiteral("lineedit-password-character: 42;"));
    btnShowShipKey = ShowKeyButton(grbShipTransport, "btnShowShipKey");
    cobCertCheck = Named(new QComboBox(grbShipTransport), "cobCertCheck");
    cobCertCheck->addItem(QStringLiteral("Zertifizierungsstellen des Systems"), QStringLiteral("system"));
    cobCertCheck->addItem(QStringLiteral("Serverzertifikat per Fingerabdruck"), QStringLiteral("pinned"));
    edtCertFingerprint = Named(new QLineEdit(grbShipTransport), "edtCertFingerprint");
    // Read-only because the value comes from CONFIG.INI or from a chosen certificate file and is
    // not typed in.
    edtCertFingerprint->setReadOnly(true);
    edtCertFingerprint->setPlaceholderText(QStringLiteral("Zertifikatsdatei wählen"));
    edtCertFingerprint->setToolTip(QStringLiteral("SHA-256-Fingerabdruck des Serverzertifikats"));
    btnCertFile = ActionButton(grbShipTransport, actCertFile, "btnCertFile", QStringLiteral("Zertifikatsdatei ..."));
    lblCertFile = Named(new QLabel(grbShipTransport), "lblCertFile");
    lblCertFile->setWordWrap(true);
    group->addWidget(LabelFor(grbShipTransport, cobShipTransport, QStringLiteral("Übertragung")), 0, 0);
    group->addWidget(cobShipTransport, 0, 1, 1, 2);
    group->addWidget(LabelFor(grbShipTransport, edtShipPath, QStringLiteral("Pfad")), 1, 0);
    group->addWidget(edtShipPath, 1, 1, 1, 2);
    group->addWidget(LabelFor(grbShipTransport, edtShipKey, QStringLiteral("SHIP-Schlüssel")), 2, 0);
    group->addWidget(edtShipKey, 2, 1);
    group->addWidget(btnShowShipKey, 2, 2);
    group->addWidget(LabelFor(grbShipTransport, cobCertCheck, QStringLiteral("Zertifikat prüfen")), 3, 0);
    group->addWidget(cobCertCheck, 3, 1, 1, 2);
    group->addWidget(LabelFor(grbShipTransport, edtCertFingerprint, QStringLiteral("Fingerabdruck")), 4, 0);
    group->addWidget(edtCertFingerprint, 4, 1, 1, 2);
    group->addWidget(btnCertFile, 5, 1, Qt::AlignLeft);
    group->addWidget(lblCertFile, 6, 0, 1, 3);
    group->setColumnStretch(1, 1);
    page->addWidget(grbShipTransport);
    page->addStretch(1);
}

// The HTTPS controls follow the transport, and the fingerprint needs both HTTPS and the "pinned"
// check. Disabling leaves the contents alone, so switching to TCP and back in the open window
// loses nothing. The certificate button is missing from the list because it follows actCertFile.
void TfrmSettings::UpdateShipTransportControls()
{
    const bool https = cobShipTransport->currentData().toString() == QStringLiteral("https");
    const bool pinned = cobCertCheck->currentData().toString() == QStringLiteral("pinned");
    for (QWidget *control : {static_cast<QWidget *>(edtShipPath), static_cast<QWidget *>(edtShipKey),
                             static_cast<QWidget *>(btnShowShipKey), static_cast<QWidget *>(cobCertCheck)})
        control->setEnabled(https);
    edtCertFingerprint->setEnabled(https && pinned);
    actCertFile->setEnabled(https && pinned);
}

// Takes over the fingerprint of the given certificate file. On failure it shows the error, returns
// false and leaves the fingerprint and the file label as they were. The new value stays in the
// window until SaveSettings runs with HTTPS selected.
bool TfrmSettings::TakeCertificateFile(const QString &AFileName)
{
    QString fingerprint;
    QString error;
    if (!CertificateFileFingerprint(AFileName, fingerprint, error)) {
        ShowError(error);
        return false;
    }
    edtCertFingerprint->setText(fingerprint);
    // Puts the cursor at the front so that a long fingerprint shows its beginning and not its end.
    edtCertFingerprint->setCursorPosition(0);
    lblCertFile->setText(QStringLiteral("Aus: ") + QDir::toNativeSeparators(AFileName));
    return true;
}

void TfrmSettings::actCertFileExecute()
{
    const QString file = QFileDialog::getOpenFileName(this, QStringLiteral("Zertifikat des SALTO-Servers"), QString(),
                                                      QStringLiteral("Zertifikate (*.crt *.pem *.cer *.der);;Alle Dateien (*)"));
    // An empty name means that the dialog was cancelled; the present fingerprint then stays.
    if (!file.isEmpty())
        TakeCertificateFile(file);
}

// The lists must be filled before LoadSettings, which selects the stored printer and encoder by
// searching the entries. UpdateEnabling comes after it because it works from the check boxes that
// LoadSettings has just set.
void TfrmSettings::FormCreate()
{
    oS = TServiceRegistry::Instance().Ship();
    bBottom = true;
    FillPrinterList();
    FillEncoderList();
    LoadSettings();
    UpdateEnabling();
    pgcMain->setCurrentIndex(0);
}

void TfrmSettings::FillPrinterList()
{
    cobPrinter->clear();
    // The empty first entry lets the operator choose no default printer.
    cobPrinter->addItem(QString());
    cobPrinter->addItems(QPrinterInfo::availablePrinterNames());
}

void TfrmSettings::FillEncoderList()
{
    TBusyCursor busy;
    cobEncoder->clear();
    // The encoder runs the tool once, with its own progress window.
    cobEncoder->addItems(TServiceRegistry::Instance().NewEncoder()->GetEncoderList());
}

// Puts the stored values into the controls and overwrites what they show. It also runs after a
// successful database dialog, so callers save unsaved edits before they get here.
void TfrmSettings::LoadSettings()
{
    edtShip->setText(ReadConfigIni(cSHIP, QStringLiteral("Host")));
    edtPort->setText(QString::number(ReadConfigInt(cSHIP, QStringLiteral("Port"), cDefaultShipPort)));
    chbUsingSaltoDB->setChecked(ReadConfigBool(cDB, QStringLiteral("UsingSaltoDB")));
    chbUsingSaltoDBForSearch->setChecked(ReadConfigBool(cDB, QStringLiteral("UsingSaltoDBForSearch")));
    // A card printer the system does not list right now (switched off, not yet connected) stays the
    // setting: it is offered after the known ones, so OK does not silently clear it.
    const QString printer = ReadConfigIni(cBadgora, QStringLiteral("Printer"));
    if (!printer.isEmpty() && cobPrinter->findText(printer, Qt::MatchFixedString) < 0)
        cobPrinter->addItem(printer);
    SelectEntry(cobPrinter, printer);
    SelectEntry(cobEncoder, ReadConfigIni(cBadgora, QStringLiteral("Encoder")));
    edtTimeout->setValue(ReadConfigInt(cBadgora, QStringLiteral("Timeout"), cDefaultSeconds));
    edtTimerDruck->setValue(ReadConfigInt(cBadgora, QStringLiteral("TimerPrint"), cDefaultSeconds));
    chbEncoder->setChecked(ReadConfigBool(cBadgora, QStringLiteral("EncoderActive")));
    LoadKey(edtKeyA, cBadgora, QStringLiteral("KeyA"), FcUnreadableKeyA);
    LoadKey(edtKeyB, cBadgora, QStringLiteral("KeyB"), FcUnreadableKeyB);
    // Trimming and lower case let a hand-edited " HTTPS " match the entry data "https". findData
    // returns -1 for anything unknown, and qMax turns that into the first entry, TCP. CertCheck
    // below works the same way and falls back to "system".
    const QString transport = ReadConfigIni(cSHIP, QStringLiteral("Transport")).trimmed().toLower();
    cobShipTransport->setCurrentIndex(qMax(0, cobShipTransport->findData(transport)));
    edtShipPath->setText(ReadConfigIni(cSHIP, QStringLiteral("Path")));
    LoadKey(edtShipKey, cSHIP, QStringLiteral("Key"), FcUnreadableShipKey);
    const QString check = ReadConfigIni(cSHIP, QStringLiteral("CertCheck")).trimmed().toLower();
    cobCertCheck->setCurrentIndex(qMax(0, cobCertCheck->findData(check)));
    edtCertFingerprint->setText(ReadConfigIni(cSHIP, QStringLiteral("CertFingerprint")));
    edtCertFingerprint->setCursorPosition(0);
    lblCertFile->clear();
    // Called directly because currentIndexChanged is not emitted when the stored choice equals the
    // one already selected.
    UpdateShipTransportControls();
    chbReportSelector->setChecked(ReadConfigBool(cBadgora, QStringLiteral("UsingReportSelector")));
    chbUsingSignature->setChecked(ReadConfigBool(cDB2, QStringLiteral("UsingSignaturePad")));
    // The memo separates its lines with LF only.
    memSignaturText->setPlainText(
        ReadConfigMultiLine(cDB2, QStringLiteral("SignatureText")).replace(cCRLF, QStringLiteral("\n")));
}

// Loads one stored key into its edit. AUnreadable ends up empty when the key could be read;
// otherwise it keeps the raw stored value as a mark for SaveKey. It is cleared at the start, so a
// reload after a new key was stored removes an old mark.
void TfrmSettings::LoadKey(QLineEdit *AEdit, const QString &ASection, const QString &AName, QString &AUnreadable)
{
    const QString stored = ReadConfigIni(ASection, AName, QStringLiteral("**"));
    QString key;
    QString error;
    AUnreadable.clear();
    AEdit->setPlaceholderText(QString());
    if (!ReadStoredKey(stored, key, error)) {
        // Protected for another user or damaged: the stored value stays until a new key is typed.
        AUnreadable = stored;
        AEdit->setPlaceholderText(QStringLiteral("Gespeicherter Schlüssel nicht lesbar – bitte neu eingeben"));
        WriteDailyLog(QStringLiteral("Einstellungen: ") + AName + QStringLiteral(" nicht lesbar: ") + error);
    }
    AEdit->setText(key);
}

// An empty edit has two meanings. If the stored key could not be read, nothing was typed and the
// stored value is kept; if it could be read, the operator has emptied the edit and the empty key
// is written. Pass the same AUnreadable member that LoadKey filled for this key.
void TfrmSettings::SaveKey(QLineEdit *AEdit, const QString &ASection, const QString &AName, const QString &AUnreadable)
{
    if (!AUnreadable.isEmpty() && AEdit->text().isEmpty())
        return;
    WriteConfigIni(ASection, AName, StoredKeyOf(AEdit->text()));
}

// Turns the memo text into the stored form, with CR LF after every line including the last.
// Example: "Hallo\nWelt\n" splits into "Hallo", "Welt" and an empty part; the empty part is
// dropped and the result is "Hallo\r\nWelt\r\n", 13 characters. Each line break therefore counts
// as two towards cMaxSignatureText.
QString TfrmSettings::SignatureTextToStore() const
{
    QString text = memSignaturText->toPlainText();
    text.remove(QLatin1Char('\r'));
    // Splitting an empty text still gives one empty part, so lines.last() is valid even for an
    // empty memo.
    QStringList lines = text.split(QLatin1Char('\n'));
    // As in a list of lines, a final line break does not start another line, and an empty memo has none.
    if (lines.last().isEmpty())
        lines.removeLast();
    QString stored;
    for (const QString &line : std::as_const(lines))
        stored += line + cCRLF;
    stored.truncate(cMaxSignatureText);
    // A cut through the last line break would leave a lone CR, which the settings file cannot hold.
    if (stored.endsWith(QLatin1Char('\r')))
        stored.chop(1);
    return stored;
}

// Writes the controls to CONFIG.INI. Besides OK and Übernehmen, the SHIP test and both database
// dialogs call it first, so those buttons store the edits of every tab, not just their own. A new
// setting needs its counterpart in LoadSettings, or the next save overwrites the stored value with
// the control's initial state.
void TfrmSettings::SaveSettings()
{
    WriteConfigIni(cSHIP, QStringLiteral("Host"), edtShip->text());
    WriteConfigIni(cSHIP, QStringLiteral("Port"), edtPort->text());
    WriteConfigBool(cDB, QStringLiteral("UsingSaltoDB"), chbUsingSaltoDB->isChecked());
    WriteConfigBool(cDB, QStringLiteral("UsingSaltoDBForSearch"), chbUsingSaltoDBForSearch->isChecked());
    WriteConfigIni(cBadgora, QStringLiteral("Encoder"), SelectedEntry(cobEncoder));
    WriteConfigBool(cBadgora, QStringLiteral("EncoderActive"), chbEncoder->isChecked());
    WriteConfigIni(cBadgora, QStringLiteral("Printer"), SelectedEntry(cobPrinter));
    WriteConfigInt(cBadgora, QStringLiteral("Timeout"), edtTimeout->value());
    WriteConfigInt(cBadgora, QStringLiteral("TimerPrint"), edtTimerDruck->value());
    SaveKey(edtKeyA, cBadgora, QStringLiteral("KeyA"), FcUnreadableKeyA);
    SaveKey(edtKeyB, cBadgora, QStringLiteral("KeyB"), FcUnreadableKeyB);
    WriteConfigBool(cBadgora, QStringLiteral("UsingReportSelector"), chbReportSelector->isChecked());
    WriteConfigBool(cDB2, QStringLiteral("UsingSignaturePad"), chbUsingSignature->isChecked());
    WriteConfigMultiLine(cDB2, QStringLiteral("SignatureText"), SignatureTextToStore());
    // A desk on TCP that never chose a transport keeps its CONFIG.INI as it was; going back to TCP keeps
    // the HTTPS values for a later return.
    const bool https = cobShipTransport->currentData().toString() == QStringLiteral("https");
    // Passed as the default to tell a missing entry from one that is present but empty. With TCP
    // selected, a missing Transport stays missing, while a stored "https" is replaced by "tcp".
    // With HTTPS selected, it is written in either case.
    const QString missing = QStringLiteral("\x01");
    if (https || ReadConfigIni(cSHIP, QStringLiteral("Transport"), missing) != missing)
        WriteConfigIni(cSHIP, QStringLiteral("Transport"), cobShipTransport->currentData().toString());
    if (https) {
        WriteConfigIni(cSHIP, QStringLiteral("Path"), edtShipPath->text().trimmed());
        SaveKey(edtShipKey, cSHIP, QStringLiteral("Key"), FcUnreadableShipKey);
        WriteConfigIni(cSHIP, QStringLiteral("CertCheck"), cobCertCheck->currentData().toString());
        WriteConfigIni(cSHIP, QStringLiteral("CertFingerprint"), edtCertFingerprint->text());
    }
}

// Brings enabled states, dependent ticks and connection texts in line with the check boxes. It may
// try to connect to both databases, so it can take a while; besides loading, it runs on clicks on
// the two database options. Each status is first set to not connected and changes only after a
// successful ConnectDB.
void TfrmSettings::UpdateEnabling()
{
    const bool usingSaltoDB = chbUsingSaltoDB->isChecked();
    actConnectSaltoDB->setEnabled(usingSaltoDB);
    lblStatusSaltoDB->setEnabled(usingSaltoDB);
    lblStatusSaltoDB->setText(cNichtVerbunden);
    // The status follows the stored setting, not the unsaved tick.
    if (oDB && TdtmDB::UseDB() && oDB->ConnectDB())
        lblStatusSaltoDB->setText(cVerbunden);
    chbUsingSaltoDBForSearch->setEnabled(usingSaltoDB);
    // The person search needs the database, so switching the database off also removes this tick,
    // and the next save stores it as off. Ticking the database again does not bring it back.
    if (!usingSaltoDB)
        chbUsingSaltoDBForSearch->setChecked(false);

    // Without the encoder tool in the program folder, the option is unticked and locked. This must
    // come before UpdateEncoderControls, which reads the tick; setChecked does not emit clicked,
    // so the call is made explicitly.
    const bool toolPresent = QFileInfo::exists(ProgramFolder() + TEncoder::cToolName);
    if (!toolPresent)
        chbEncoder->setChecked(false);
    chbEncoder->setEnabled(toolPresent);
    UpdateEncoderControls();

    const bool usingSignature = chbUsingSignature->isChecked();
    actConnectSignatureDB->setEnabled(usingSignature);
    lblStatusSignatureDB->setEnabled(usingSignature);
    memSignaturText->setEnabled(usingSignature);
    lblStatusSignatureDB->setText(cNichtVerbunden);
    if (oDB2 && TdtmDB2::UseDB() && oDB2->ConnectDB())
        lblStatusSignatureDB->setText(cVerbunden);
    // The on-screen pad of the capture dialog serves where no vendor pad is attached.
    lblSignatureInfo->setText(QStringLiteral("Unterstützte Signaturpads:\n- Signotec Sigma\n- Bildschirm-Pad (Maus, Stift, Touch)"));
}

// The encoder choice, its timeout and the two keys follow the encoder tick. The printer, the wait
// after printing, the reset and the report choice apply to printing without an encoder too and
// stay enabled.
void TfrmSettings::UpdateEncoderControls()
{
    const bool encoder = chbEncoder->isChecked();
    for (QWidget *control : {static_cast<QWidget *>(cobEncoder), static_cast<QWidget *>(edtTimeout),
                             static_cast<QWidget *>(edtKeyA), static_cast<QWidget *>(edtKeyB),
                             static_cast<QWidget *>(btnShowKeyA), static_cast<QWidget *>(btnShowKeyB)})
        control->setEnabled(encoder);
    for (QWidget *control : {static_cast<QWidget *>(cobPrinter), static_cast<QWidget *>(edtTimerDruck),
                             static_cast<QWidget *>(btnResetPrinted), static_cast<QWidget *>(chbReportSelector)})
        control->setEnabled(true);
    actResetPrinted->setEnabled(true);
}

void TfrmSettings::actOkExecute()
{
    SaveSettings();
    // Reached only when SaveSettings returns normally; an exception from it leaves the window open
    // with the edits in place.
    accept();
}

void TfrmSettings::actUebernehmenExecute()
{
    SaveSettings();
}

// Tests the SHIP connection with the values in the window. They must be saved first because Load
// takes the transport from the stored settings; in the other order the test would use the previous
// ones.
void TfrmSettings::actSaltoCheckExecute()
{
    SaveSettings();
    // The test runs over the transport just stored, TCP or HTTPS; host and port as the edits hold them.
    oS->Load();
    oS->SetcHost(edtShip->text());
    oS->SetcPort(edtPort->text());
    QString error;
    QString info;
    {
        TBusyCursor busy;
        info = oS->GetInfo(error);
    }
    if (error.isEmpty())
        ShowInfo(QStringLiteral("Erfolgreich: \r") + info);
    else
        ShowError(QStringLiteral("Fehler: ") + error);
}

// Called with true while the button is held and with false on release, so the masking returns as
// soon as the button is let go.
void TfrmSettings::actTooglePwViewExecute(QLineEdit *AEdit, bool AShow)
{
    AEdit->setEchoMode(AShow ? QLineEdit::Normal : QLineEdit::Password);
}

void TfrmSettings::actResetPrintedExecute()
{
    ResetPrintedMarks();
}

// Saves before opening the dialog because LoadSettings afterwards replaces the contents of the
// controls; unsaved edits on any tab would be lost. A dialog that returns false changes nothing in
// the window.
void TfrmSettings::actConnectSaltoDBExecute()
{
    SaveSettings();
    if (oDB && oDB->ExecConnectDialog()) {
        LoadSettings();
        UpdateEnabling();
    }
}

// Same order as actConnectSaltoDBExecute, for the signature database: save, run the dialog, then
// reload and refresh the status.
void TfrmSettings::actConnectSignatureDBExecute()
{
    SaveSettings();
    if (oDB2 && oDB2->ExecConnectDialog()) {
        LoadSettings();
        UpdateEnabling();
    }
}

// Refreshes just the encoder controls; the full UpdateEnabling would also try the database
// connections again.
void TfrmSettings::chbEncoderClick()
{
    UpdateEncoderControls();
}

void TfrmSettings::chbUsingSaltoDBClick()
{
    UpdateEnabling();
}

void TfrmSettings::chbUsingSignatureClick()
{
    UpdateEnabling();
}

// Runs the dialog and returns true only when it was closed with OK. False does not mean that
// CONFIG.INI is unchanged: Übernehmen, the SHIP test and the database buttons have already stored
// the edits by then.
bool ShowSettingsDialog(QWidget *AOwner)
{
    TfrmSettings frmSettings(AOwner);
    return frmSettings.exec() == QDialog::Accepted;
}
