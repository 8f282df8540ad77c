/*
 * Runs one capture of a signature on a pad and stores the result. Init takes the person and the
 * configured text and opens the pad, FormShow starts the first capture, and SetCaptureState
 * switches buttons and pad together between idle and capturing. Saving stops the pad, fetches
 * picture and ISO data from it and writes both with the shown text as one row. Init must run
 * before the dialog is shown, since the capture displays the name and text it stores. FbSaved
 * links a successful save to done(), which lets the dialog end with OK only then.
 */
#include "ui/TfrmSignature.h"

#include "db/TdtmDB.h"
#include "db/USignatureStore.h"
#include "foundation/EBadgoraError.h"
#include "foundation/UOperatorDialogs.h"
#include "foundation/USettings.h"
#include "signatures/ISignaturePad.h"
#include "signatures/USignaturePadFactory.h"
#include "ui/TOnScreenSignaturePad.h"
#include "ui/TSignatureControl.h"
#include "ui/UErrorDisplay.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

QPushButton *LargeButton(QWidget *AParent, const char *AName, const QString &ACaption)
{
    auto *button = new QPushButton(ACaption, AParent);
    button->setObjectName(QString::fromLatin1(AName));
    button->setFixedSize(100, 40);
    // In a dialog, push buttons are auto-default, so Enter would press one of them; here a capture
    // is started, saved or cancelled only by a deliberate press.
    button->setAutoDefault(false);
    return button;
}

} // namespace

TfrmSignature::TfrmSignature(QWidget *AParent) : TfrmParentBottom(AParent)
{
    setObjectName(QStringLiteral("frmSignature"));
    auto *layout = new QVBoxLayout(pnlClient);
    layout->setContentsMargins(12, 12, 12, 12);
    layout->setSpacing(10);
    lblInfo = new QLabel(pnlClient);
    lblInfo->setObjectName(QStringLiteral("lblInfo"));
    lblInfo->setWordWrap(true);
    QFont bold = lblInfo->font();
    bold.setBold(true);
    lblInfo->setFont(bold);
    STPadCapt1 = new TSignatureControl(pnlClient);
    STPadCapt1->setObjectName(QStringLiteral("STPadCapt1"));
    auto *buttons = new QHBoxLayout;
    btnStart = LargeButton(pnlClient, "btnStart", QStringLiteral("Starten"));
    btnSave = LargeButton(pnlClient, "btnSave", QStringLiteral("Speichern"));
    btnAbbruch2 = LargeButton(pnlClient, "btnAbbruch2", QStringLiteral("Abbruch"));
    buttons->addWidget(btnStart);
    buttons->addWidget(btnSave);
    buttons->addWidget(btnAbbruch2);
    layout->addWidget(lblInfo);
    layout->addWidget(STPadCapt1, 0, Qt::AlignHCenter);
    layout->addLayout(buttons);
    setFixedWidth(360);

    btnOk->setText(QStringLiteral("Speichern"));
    pnlBottom->hide();
    // The OK button is never shown, so its shortcut (Ctrl+Enter) must not end the capture either: the
    // workflow would go on to issue the medium without a stored signature.
    actOk->setEnabled(false);

    // Errors of the store reach the general error display; the dialog stays as it was.
    connect(btnStart, &QPushButton::clicked, this, [this] { RunGuarded([this] { btnStartClick(); }); });
    connect(btnSave, &QPushButton::clicked, this, [this] { RunGuarded([this] { btnSaveClick(); }); });
    // Needs no RunGuarded, as it only rejects the dialog and touches neither pad nor store.
    connect(btnAbbruch2, &QPushButton::clicked, this, &TfrmSignature::btnAbbruch2Click);

    // The surface STPadCapt1 must exist by now, because the fallback pad is built on it.
    FPad = CreateSignaturePad();
    if (!FPad)
        FPad = std::make_unique<TOnScreenSignaturePad>(STPadCapt1);
    // The control gets a plain pointer; FPad stays the owner, which is why the destructor detaches
    // the control before it frees the pad.
    STPadCapt1->SetPad(FPad.get());
}

TfrmSignature::~TfrmSignature()
{
    // The control outlives the pad by a moment; it must not draw a freed pad.
    STPadCapt1->SetPad(nullptr);
    // The on-screen pad is a child of its surface; the dialog frees it first.
    FPad.reset();
}

bool TfrmSignature::Init(const QString &cExtUserId, const QString &cName)
{
    setWindowTitle(QStringLiteral("Signatur erfassen (") + cName + QStringLiteral(")"));
    lblInfo->setText(QStringLiteral("Die Unterschrift-Erfassung wurde gestartet. Die Unterschrift wird Ihnen hier "
                                    "angezeigt und kann gespeichert werden. Über \"Start\" kann die "
                                    "Unterschrift-Erfasung erneut gestartet werden."));
    FcExtUserId = cExtUserId;
    FcName = cName;
    // The text sits on one line of the ini file with its line breaks written as the characters
    // #13#10. "Ja#13#10Nein" becomes two lines here, and this expanded form is both shown on the
    // pad and stored with the signature.
    FcSignatureText = ReadConfigIni(QStringLiteral("DB2"), QStringLiteral("SignatureText"))
                          .replace(QStringLiteral("#13#10"), QStringLiteral("\r\n"));
    // Mode -1 matches neither branch of SetCaptureState, so both buttons stay disabled until a pad
    // has been found.
    SetCaptureState(-1);
    if (FPad->DeviceGetCount() <= 0) {
        ShowError(QStringLiteral("Es konnte kein Signature-Pad (signotec Sigma) gefunden werden!\r"
                                 "Unterschrift-Erfassung wird abgebrochen."));
        return false;
    }
    // A pad that will not open shows when the capture cannot be saved.
    FPad->DeviceOpen(0);
    SetCaptureState(0);
    return true;
}

void TfrmSignature::FormShow()
{
    TfrmParentBottom::FormShow();
    // Hiding comes after the base call so that it has the last word on the buttons of the form
    // family; this dialog works with its own three.
    btnDrucken->hide();
    btnUebernehmen->hide();
    btnOk->hide();
    pnlBottom->hide();
    // The first capture begins without a click, so the start button already reads "Neu starten"
    // when the person sees the dialog.
    btnStartClick();
}

// Every change first disables both buttons and cancels a running capture, then enables what the
// mode allows. 0 is idle with only the start button, 1 is capturing with restart and save, and
// another value leaves both disabled. Calling it with 1 during a capture therefore discards the
// strokes and starts afresh.
void TfrmSignature::SetCaptureState(int AMode)
{
    btnStart->setEnabled(false);
    btnSave->setEnabled(false);
    FPad->SignatureCancel();
    if (AMode == 0) {
        btnStart->setText(QStringLiteral("Starten"));
        btnStart->setEnabled(true);
    } else if (AMode == 1) {
        btnStart->setText(QStringLiteral("Neu starten"));
        btnStart->setEnabled(true);
        btnSave->setEnabled(true);
        StartCapture();
    }
}

// Rebuilds the whole pad display before each capture: the text over the full area, then the name
// near the lower edge. The positions follow the pad's own size; on a display of 320 by 160 the
// name is placed at x 319, y 140.
void TfrmSignature::StartCapture()
{
    FPad->DisplaySetTarget(0);
    FPad->DisplaySetFont(QStringLiteral("Arial"), 16, 0);
    FPad->DisplaySetTextInRect(0, 0, FPad->DisplayWidth(), FPad->DisplayHeight(), 0, FcSignatureText);
    FPad->DisplaySetText(FPad->DisplayWidth() - 1, FPad->DisplayHeight() - 20, 2, FcName);
    FPad->DisplayConfigPen(1, 536870911);
    FPad->SignatureStart();
}

void TfrmSignature::btnStartClick()
{
    SetCaptureState(1);
}

void TfrmSignature::btnSaveClick()
{
    const bool saved = SaveSignature();
    if (saved)
        ShowInfo(QStringLiteral("Signatur erfolgreich gespeichert."));
    else
        ShowInfo(QStringLiteral("Signatur konnte nicht gespeichert werden!\rBitte erneut versuchen..."));
    // After a failed attempt this leaves only the start button enabled, so the person has to sign
    // again before the next save. When SaveSignature throws, this line is not reached and
    // RunGuarded shows the error.
    SetCaptureState(0);
    if (saved) {
        // Must be set before accept(), which ends in done(); without the flag done() would ignore
        // the result and keep the dialog open.
        FbSaved = true;
        accept();
    }
}

void TfrmSignature::done(int AResult)
{
    if (AResult == QDialog::Accepted && !FbSaved)
        return;
    TfrmParentBottom::done(AResult);
}

void TfrmSignature::btnAbbruch2Click()
{
    reject();
}

// Returns false when the pad delivers no picture or no ISO data, and throws when the database is
// not connected. Both parts are fetched before the store is touched, so an incomplete signature
// never reaches SaveSignatureRow.
bool TfrmSignature::SaveSignature()
{
    FPad->SignatureStop();
    QByteArray picture;
    QByteArray data;
    if (!FPad->SignatureSaveAsStream(300, true, 3, 0, picture) || !FPad->SignatureGetIsoData(0, QByteArray(), 0, data))
        return false;
    if (!oDB2)
        throw EBadgoraError(QStringLiteral("Die Unterschriften-Datenbank ist nicht verbunden."));
    SaveSignatureRow(*oDB2, FcExtUserId, picture, data, FcSignatureText);
    return true;
}

bool CaptureSignature(const QString &cExtUserId, const QString &cName)
{
    const auto form = std::make_unique<TfrmSignature>();
    if (!form->Init(cExtUserId, cName))
        return false;
    // False covers both a missing pad and a cancelled dialog; the caller cannot tell them apart
    // from the result.
    return form->exec() == QDialog::Accepted;
}
