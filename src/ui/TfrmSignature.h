#pragma once

#include "ui/TfrmParent.h"

#include <memory>

class ISignaturePad;
class QLabel;
class QPushButton;
class TSignatureControl;

// The capture dialog: the person signs the confirmation text on the pad, sees the signature in the
// dialog and saves picture, ISO data and text in the signature store. Created for one capture.
class TfrmSignature : public TfrmParentBottom {
    Q_OBJECT

public:
    // The pad comes from the pad factory; without one the dialog's own on-screen pad is used.
    explicit TfrmSignature(QWidget *AParent = nullptr);
    ~TfrmSignature() override;

    // Prepares dialog and pad; false (after the error box) when no pad is connected.
    bool Init(const QString &cExtUserId, const QString &cName);

    QLabel *lblInfo = nullptr;
    TSignatureControl *STPadCapt1 = nullptr;
    QPushButton *btnStart = nullptr;
    QPushButton *btnSave = nullptr;
    QPushButton *btnAbbruch2 = nullptr;

public slots:
    void btnStartClick();
    void btnSaveClick();
    void btnAbbruch2Click();

    // Only a stored signature ends the dialog with OK; every other way out is a cancel.
    void done(int AResult) override;

protected:
    void FormShow() override;

private:
    void SetCaptureState(int AMode);
    void StartCapture();
    bool SaveSignature();

    QString FcExtUserId;
    QString FcName;
    QString FcSignatureText;
    bool FbSaved = false;
    std::unique_ptr<ISignaturePad> FPad;
};

// Runs the capture dialog for one person; true when a signature was saved.
bool CaptureSignature(const QString &cExtUserId, const QString &cName);
