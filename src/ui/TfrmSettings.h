#pragma once

#include "ui/TfrmParent.h"

#include <memory>

class IShip;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QSpinBox;
class QTabWidget;
class QToolButton;

// "Einstellungen": everything CONFIG.INI holds for the SHIP connection, the photo and signature databases,
// the card printer with its encoder and the signature pad's text. Also tests the SHIP connection, opens the
// connection dialogs of both databases and resets the printed marks. Built, filled and checked in the
// constructor; shown modally once and freed.
class TfrmSettings : public TfrmParentTopBottom {
    Q_OBJECT

public:
    // Takes the server certificate in AFileName for the check by fingerprint: its SHA-256 fingerprint is
    // shown and stored with the settings. False with a message to the operator when it holds none.
    bool TakeCertificateFile(const QString &AFileName);
    void UpdateShipTransportControls();

    // Longest signature text, line breaks counting two characters each.
    static constexpr int cMaxSignatureText = 200;

    // Runs the encoder tool once for the encoder list and may connect both databases for the status labels.
    explicit TfrmSettings(QWidget *AParent = nullptr);
    ~TfrmSettings() override;

    void LoadSettings();
    void SaveSettings();
    void UpdateEnabling();
    void UpdateEncoderControls();

    QTabWidget *pgcMain = nullptr;
    QWidget *tbsAllgemein = nullptr;
    QWidget *tabSignature = nullptr;
    QWidget *tbsShip = nullptr;

    QGroupBox *grbSHIP = nullptr;
    QLineEdit *edtShip = nullptr;
    QLineEdit *edtPort = nullptr;
    QPushButton *btnSaltoCheck = nullptr;
    QCheckBox *chbUsingSaltoDB = nullptr;
    QLabel *lblStatusSaltoDB = nullptr;
    QPushButton *btnSaltoDB = nullptr;
    QCheckBox *chbUsingSaltoDBForSearch = nullptr;

    QGroupBox *grpPrinter = nullptr;
    QComboBox *cobPrinter = nullptr;
    QCheckBox *chbEncoder = nullptr;
    QComboBox *cobEncoder = nullptr;
    QSpinBox *edtTimeout = nullptr;
    QSpinBox *edtTimerDruck = nullptr;
    QLineEdit *edtKeyA = nullptr;
    QLineEdit *edtKeyB = nullptr;
    QPushButton *btnResetPrinted = nullptr;
    QCheckBox *chbReportSelector = nullptr;

    // How SHIP travels: TCP as before, or HTTPS with the SHIP key and a certificate check.
    QGroupBox *grbShipTransport = nullptr;
    QComboBox *cobShipTransport = nullptr;
    QLineEdit *edtShipPath = nullptr;
    QLineEdit *edtShipKey = nullptr;
    QToolButton *btnShowShipKey = nullptr;
    QComboBox *cobCertCheck = nullptr;
    QLineEdit *edtCertFingerprint = nullptr;
    QPushButton *btnCertFile = nullptr;
    QLabel *lblCertFile = nullptr;

    QGroupBox *grpSignature = nullptr;
    QCheckBox *chbUsingSignature = nullptr;
    QLabel *lblSignaturInfo = nullptr;
    QLabel *lblStatusSignatureDB = nullptr;
    QPushButton *Button1 = nullptr;
    QLabel *lblSignatureText = nullptr;
    QPlainTextEdit *memSignaturText = nullptr;
    QLabel *lblSignatureInfo = nullptr;

    QAction *actSaltoCheck = nullptr;
    QAction *actConnectSaltoDB = nullptr;
    QAction *actConnectSignatureDB = nullptr;
    QAction *actResetPrinted = nullptr;
    QAction *actCertFile = nullptr;
    // The small buttons beside the two key edits: a key shows in clear only while its button is held.
    QToolButton *btnShowKeyA = nullptr;
    QToolButton *btnShowKeyB = nullptr;

private:
    void BuildAllgemein();
    void BuildSignatur();
    void BuildShip();
    void actCertFileExecute();
    void FormCreate();
    void FillPrinterList();
    void FillEncoderList();

    void actOkExecute();
    void actUebernehmenExecute();
    void actSaltoCheckExecute();
    void actTooglePwViewExecute(QLineEdit *AEdit, bool AShow);
    void actResetPrintedExecute();
    void actConnectSaltoDBExecute();
    void actConnectSignatureDBExecute();
    void chbEncoderClick();
    void chbUsingSaltoDBClick();
    void chbUsingSignatureClick();

    // A key of CONFIG.INI's section ASection into its edit, and back in its stored form. A stored key this
    // user cannot read is kept in AUnreadable and stays stored as long as its edit is left empty.
    void LoadKey(QLineEdit *AEdit, const QString &ASection, const QString &AName, QString &AUnreadable);
    void SaveKey(QLineEdit *AEdit, const QString &ASection, const QString &AName, const QString &AUnreadable);
    QString FcUnreadableKeyA;
    QString FcUnreadableKeyB;
    QString FcUnreadableShipKey;

    // The signature text as stored: the memo's lines, each followed by CR LF, cut to cMaxSignatureText.
    QString SignatureTextToStore() const;

    std::shared_ptr<IShip> oS;
};

// Creates the settings dialog, shows it modally and frees it; true when it was left with OK.
bool ShowSettingsDialog(QWidget *AOwner = nullptr);
