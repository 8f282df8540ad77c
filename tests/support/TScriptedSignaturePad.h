#pragma once

#include "signatures/TSignaturePadBase.h"

// A pad for tests and demonstrations: it reports as many pads as scripted, opens or refuses to, and
// delivers the scripted strokes as soon as a capture starts. Without strokes nothing is signed, so the
// picture and the ISO data are refused.
class TScriptedSignaturePad : public TSignaturePadBase {
public:
    int iDeviceCount = 1;
    bool bOpenFails = false;
    QList<TSignatureStroke> Script;

    // What the dialog did with the pad.
    int iOpenedIndex = -1;
    int iStarts = 0;
    int iCancels = 0;

    int DeviceGetCount() override;
    bool DeviceOpen(int AIndex) override;
    void SignatureCancel() override;
    bool SignatureStart() override;

    // A short signature of two strokes, with pressure when asked.
    static QList<TSignatureStroke> SampleStrokes(bool AWithPressure);
};
