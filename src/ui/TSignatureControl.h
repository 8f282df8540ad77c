#pragma once

#include <QWidget>

class ISignaturePad;

// The pad control of the capture dialog: shows what its pad shows (display texts and the signature while
// it is written). The on-screen pad also takes its input from here.
class TSignatureControl : public QWidget {
    Q_OBJECT

public:
    explicit TSignatureControl(QWidget *AParent = nullptr);
    ~TSignatureControl() override;

    // The pad whose picture is shown; nullptr shows an empty surface. The control does not own it.
    void SetPad(ISignaturePad *APad);
    ISignaturePad *Pad() const { return FPad; }

protected:
    void paintEvent(QPaintEvent *AEvent) override;

private:
    ISignaturePad *FPad = nullptr;
};
