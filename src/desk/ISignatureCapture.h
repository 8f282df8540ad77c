#pragma once

#include <QString>

// Captures one person's signature for the desk workflows. The main window answers with its capture dialog,
// tests with a script, so the workflows stay free of widgets.
class ISignatureCapture {
public:
    virtual ~ISignatureCapture() = default;
    // True when the operator confirmed a signature, which has then been stored; false when capture is not
    // possible or was cancelled.
    virtual bool CaptureSignature(const QString &AExtUserID, const QString &AName) = 0;
};
