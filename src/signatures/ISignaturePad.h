#pragma once

#include <QByteArray>
#include <QString>

#include <functional>

class QPainter;
class QRect;

// The signature pad as the capture dialog drives it: the operations of the vendor's pad control, under
// their names, with the arguments the dialog passes. A pad is opened for one capture dialog and released
// with it. Display operations draw on the pad's own display; the results the dialog does not look at are
// not reported.
class ISignaturePad {
public:
    virtual ~ISignaturePad() = default;

    // Number of connected pads; 0 or less means none.
    virtual int DeviceGetCount() = 0;
    virtual bool DeviceOpen(int AIndex) = 0;
    // Ends a running capture and discards its strokes.
    virtual void SignatureCancel() = 0;

    // Following display output goes to the pad's display (target 0).
    virtual void DisplaySetTarget(int ATarget) = 0;
    // ASize in pixels of the pad's display; AOptions 0 is the plain font.
    virtual void DisplaySetFont(const QString &AName, int ASize, int AOptions) = 0;
    virtual int DisplayWidth() const = 0;
    virtual int DisplayHeight() const = 0;
    // AAlignment 0 left, 1 centred, 2 right; the text wraps within the rectangle.
    virtual void DisplaySetTextInRect(int ALeft, int ATop, int AWidth, int AHeight, int AAlignment,
                                      const QString &AText) = 0;
    // One line at AYPos; AXPos is its left edge (alignment 0), centre (1) or right edge (2).
    virtual void DisplaySetText(int AXPos, int AYPos, int AAlignment, const QString &AText) = 0;
    // AColor is 0xRRGGBB; larger values keep the pad's own ink colour.
    virtual void DisplayConfigPen(int AWidth, quint32 AColor) = 0;

    virtual bool SignatureStart() = 0;
    // Ends the capture; the strokes stay available for the two readers below.
    virtual bool SignatureStop() = 0;
    // The signature as a picture file: AFileType 3 is JPEG (1 PNG, 2 BMP). AResolution in dots per inch,
    // ATimeStamp writes the time of signing into the picture, APenWidth 0 chooses the width from the
    // resolution. False when there is nothing to deliver.
    virtual bool SignatureSaveAsStream(int AResolution, bool ATimeStamp, int AFileType, int APenWidth,
                                       QByteArray &AStream) = 0;
    // The signature as ISO/IEC 19794-7 time-series data; ACustomData (ACustomDataBlocks > 0) travels as
    // its extended data. False when there is nothing to deliver.
    virtual bool SignatureGetIsoData(int AOptions, const QByteArray &ACustomData, int ACustomDataBlocks,
                                     QByteArray &AData) = 0;

    // What the dialog's pad control shows: the pad's display and the strokes written so far. Not part of
    // the vendor's operations; the vendor's control draws itself.
    virtual void PaintControl(QPainter &APainter, const QRect &ARect) const = 0;
    // Called whenever the control's picture changes.
    virtual void SetChangedHandler(std::function<void()> AHandler) = 0;
};
