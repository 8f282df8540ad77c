#pragma once

#include "ui/TfrmParent.h"

class QLabel;
class QPlainTextEdit;

// Shows a person's stored signature with the time of signing and the confirmation text, and prints
// the signature sheet. Its picture lives in "pad.jpg" in the data folder as long as the dialog.
class TfrmSignatureView : public TfrmParentBottom {
    Q_OBJECT

public:
    explicit TfrmSignatureView(QWidget *AParent = nullptr);
    ~TfrmSignatureView() override;

    // Loads the person's row; without one the dialog stays empty. A picture that is no JPEG image and
    // statement errors throw EBadgoraError.
    void Init(const QString &cExtUserId, const QString &cName);

    QLabel *lblInfo = nullptr;
    QLabel *imgSignature = nullptr;
    QPlainTextEdit *memSignaturText = nullptr;

    const QString &Datum() const { return FDatum; }
    // "pad.jpg" in the data folder.
    static QString PicturePath();

public slots:
    void actDruckenExecute();

protected:
    void FormShow() override;

private:
    QString FName;
    QString FDatum;
    QString FSigText;
};

// Runs the view for one person.
void ShowSignature(const QString &cExtUserId, const QString &cName);
