#pragma once

#include "signatures/ISignaturePad.h"
#include "signatures/TSignatureStroke.h"

#include <QColor>
#include <QDateTime>
#include <QFont>
#include <QImage>
#include <QList>
#include <QRect>

// What every pad of this system shares: the display with its texts and pen, the capture with its
// strokes, the picture and the ISO data made from them. A pad adds how it is found and where its strokes
// come from. The display is 320 x 160 pixels on 64 x 32 mm, as on the desk's pad.
class TSignaturePadBase : public ISignaturePad {
public:
    // One text on the display: within a rectangle (wrapping) or on one line from an anchor.
    struct TDisplayText {
        bool bInRect = false;
        QRect Rect;
        QPoint Anchor;
        int iAlignment = 0;
        QString cText;
        QFont Font;
    };

    TSignaturePadBase();

    bool DeviceOpen(int AIndex) override;
    void SignatureCancel() override;
    void DisplaySetTarget(int ATarget) override;
    void DisplaySetFont(const QString &AName, int ASize, int AOptions) override;
    int DisplayWidth() const override;
    int DisplayHeight() const override;
    void DisplaySetTextInRect(int ALeft, int ATop, int AWidth, int AHeight, int AAlignment,
                              const QString &AText) override;
    void DisplaySetText(int AXPos, int AYPos, int AAlignment, const QString &AText) override;
    void DisplayConfigPen(int AWidth, quint32 AColor) override;
    bool SignatureStart() override;
    bool SignatureStop() override;
    bool SignatureSaveAsStream(int AResolution, bool ATimeStamp, int AFileType, int APenWidth,
                               QByteArray &AStream) override;
    bool SignatureGetIsoData(int AOptions, const QByteArray &ACustomData, int ACustomDataBlocks,
                             QByteArray &AData) override;
    void PaintControl(QPainter &APainter, const QRect &ARect) const override;
    void SetChangedHandler(std::function<void()> AHandler) override;

    // Input of the pad's surface, in display pixels; ignored while no capture runs.
    void BeginStroke(const TSignaturePoint &APoint);
    void AddPoint(const TSignaturePoint &APoint);
    void EndStroke();

    bool IsOpen() const { return FbOpen; }
    bool IsCapturing() const { return FbCapturing; }
    const QList<TSignatureStroke> &Strokes() const { return FStrokes; }
    const QList<TDisplayText> &DisplayTexts() const { return FTexts; }
    // The signature alone, black on white, as the picture stream holds it.
    QImage RenderSignature(int AResolution, bool ATimeStamp, int APenWidth) const;

    static constexpr int cDisplayWidth = 320;
    static constexpr int cDisplayHeight = 160;
    static constexpr double cDisplayMmPerPixel = 0.2;
    // ISO coordinates: 10 units per display pixel, 50 per millimetre.
    static constexpr double cIsoUnitsPerPixel = 10;

protected:
    void Changed() const;

private:
    bool HasSamples() const;

    bool FbOpen = false;
    bool FbCapturing = false;
    bool FbStrokeOpen = false;
    QList<TSignatureStroke> FStrokes;
    QList<TDisplayText> FTexts;
    QFont FFont;
    int FiPenWidth = 1;
    QColor FPenColor;
    QDateTime FSigned;
    std::function<void()> FChanged;
};
