#pragma once

#include "signatures/TSignatureStroke.h"

#include <QByteArray>
#include <QList>
#include <QString>

// Signature time-series data as ISO/IEC 19794-7 (first edition, full format) lays it out. Every number is
// big-endian. The record:
//
//   offset  size  field
//   0       4     format identifier "SDI\0"
//   4       4     version number " 10\0"
//   8       2     channel inclusion field: bit 15 X, 14 Y, 13 Z, 12 VX, 11 VY, 10 AX, 9 AY, 8 T, 7 DT,
//                 6 F, 5 S, 4 TX, 3 TY, 2 A (azimuth), 1 E (elevation), 0 R (rotation)
//   10      ...   one channel description per included channel, from bit 15 down:
//                   1 byte attribute inclusion: bit 7 scaling value, 6 minimum, 5 maximum, 4 mean,
//                   3 standard deviation (each followed by its 2-byte value, in that order), 2 constant
//                   (the channel has no value in the samples; every sample has its mean), 1 linear
//                   component removed (flags without value)
//                 a scaling value is 5 bits exponent e (biased by 16) and 11 bits fraction f:
//                 (1 + f / 2048) * 2^(e - 16); minimum, maximum and mean are stored less the channel's
//                 lowest value (-32768 for the signed channels X, Y, VX, VY, AX, AY, TX and TY, else 0)
//   ...     1     reserved, 0
//   ...     1     extended data flag: 1 when extended data follow the samples
//   ...     3     number of samples
//   ...     2*n   per sample the value of each included channel that is not constant, from bit 15 down,
//                 less the channel's lowest value
//   ...     2+m   extended data: length, then the bytes (only with the flag)
//
// This system writes the channels X and Y (scaling in units per millimetre, minimum and maximum), T
// (time since the first sample; scaling 1000 per second, or a power of two coarser when the signature
// lasts longer than 65535 ms, so the time never saturates), F when the pad measures pressure (0 to 1023,
// scaling, minimum and maximum) and S, the tip switch. Each stroke ends with a pen-up sample (S = 0,
// F = 0) at its last position, so no reader joins two strokes. Records of earlier versions (X, Y, T and
// F only, no pen-up samples) and records of other pads with any of the sixteen channels read as well;
// the channels this system does not draw are read past.

// The channels by their bit in the channel inclusion field.
enum class TIsoChannel {
    X = 15,
    Y = 14,
    Z = 13,
    VX = 12,
    VY = 11,
    AX = 10,
    AY = 9,
    T = 8,
    DT = 7,
    F = 6,
    S = 5,
    TX = 4,
    TY = 3,
    A = 2,
    E = 1,
    R = 0
};

// One channel's description; a value is present when its flag is set.
struct TIsoChannelDescription {
    bool bScaling = false;
    double fScaling = 0;
    bool bMinimum = false;
    int iMinimum = 0;
    bool bMaximum = false;
    int iMaximum = 0;
    bool bMean = false;
    int iMean = 0;
    bool bDeviation = false;
    int iDeviation = 0;
    bool bConstant = false;
    bool bLinearRemoved = false;
};

// One sample in channel units. iT counts from the record's time origin; in a record with time differences
// (DT) it is their running sum. iF and iS are -1 when the record has no F or S channel.
struct TIsoSample {
    int iX = 0;
    int iY = 0;
    qint64 iT = 0;
    int iF = -1;
    int iS = -1;
};

struct TIsoSignature {
    TIsoChannelDescription X;
    TIsoChannelDescription Y;
    TIsoChannelDescription T;
    bool bPressure = false;
    TIsoChannelDescription F;
    bool bTipSwitch = false;
    TIsoChannelDescription S;
    // Times as differences from the previous sample (DT) instead of T; as other pads deliver them.
    bool bTimeDifferences = false;
    TIsoChannelDescription DT;
    // The inclusion field of a record read; channels this system does not draw are only noted here.
    quint16 iChannels = 0;
    QList<TIsoSample> Samples;
    QByteArray ExtendedData;
};

// The record of ASignature: X, Y, T (DT with bTimeDifferences), F only with bPressure, S only with
// bTipSwitch.
QByteArray WriteSignatureIso(const TIsoSignature &ASignature);
// Reads a record of this layout with any of the sixteen channels; false with a message when it is
// damaged or lacks X, Y or a time channel (T or DT). Only tests call this today; kept as part of the
// signature data interface, the way back from a stored record.
bool ReadSignatureIso(const QByteArray &AData, TIsoSignature &ASignature, QString &AError);

// The record of the strokes: display pixels become AUnitsPerPixel ISO units, which make AUnitsPerMm per
// millimetre; times count from the first sample; pressure when every sample has one; a pen-up sample
// closes every stroke.
TIsoSignature IsoSignatureOfStrokes(const QList<TSignatureStroke> &AStrokes, double AUnitsPerPixel, double AUnitsPerMm);
// The strokes of a record, back in display pixels (AUnitsPerPixel ISO units each) and milliseconds since
// the first sample. The pen is up where the tip switch is off or, without one, where the pressure is 0.
// Only tests call this today; kept as part of the signature data interface.
QList<TSignatureStroke> StrokesOfIsoSignature(const TIsoSignature &ASignature, double AUnitsPerPixel);

// The 16-bit form of a scaling value and back.
quint16 EncodeIsoScaling(double AValue);
double DecodeIsoScaling(quint16 AValue);
