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
//                 6 F, 5 S, 4 TX, 3 TY, 2 AZ, 1 EL, 0 R
//   10      ...   one channel description per included channel, from bit 15 down:
//                   1 byte attribute inclusion: bit 7 scaling value, 6 minimum, 5 maximum, 4 mean,
//                   3 standard deviation (each followed by its 2-byte value, in that order), 2 constant,
//                   1 linear component removed (flags without value)
//                 a scaling value is 5 bits exponent e (biased by 16) and 11 bits fraction f:
//                 (1 + f / 2048) * 2^(e - 16); minimum, maximum and mean are stored less the channel's
//                 lowest value (-32768 for X and Y, 0 for T and F)
//   ...     1     reserved, 0
//   ...     1     extended data flag: 1 when extended data follow the samples
//   ...     3     number of samples
//   ...     2*n   per sample the value of each included channel, from bit 15 down, less the channel's
//                 lowest value
//   ...     2+m   extended data: length, then the bytes (only with the flag)
//
// This system writes the channels X and Y (scaling in units per millimetre, minimum and maximum), T
// (milliseconds since the first sample, scaling 1000 per second) and, when the pad measures pressure, F
// (0 to 1023, minimum and maximum; the force in newtons is not known). Strokes follow each other without
// a pen-up sample; with pressure a lifted pen shows as F = 0 only where the pad reported it.

// The channels this system handles.
enum class TIsoChannel { X, Y, T, F };

// One channel's description; a value is present when its flag is set.
struct TIsoChannelDescription {
    bool bScaling = false;
    double fScaling = 0;
    bool bMinimum = false;
    int iMinimum = 0;
    bool bMaximum = false;
    int iMaximum = 0;
};

// One sample in channel units; iF is -1 when the record has no F channel.
struct TIsoSample {
    int iX = 0;
    int iY = 0;
    int iT = 0;
    int iF = -1;
};

struct TIsoSignature {
    TIsoChannelDescription X;
    TIsoChannelDescription Y;
    TIsoChannelDescription T;
    bool bPressure = false;
    TIsoChannelDescription F;
    QList<TIsoSample> Samples;
    QByteArray ExtendedData;
};

// The record of ASignature; channel F only with bPressure.
QByteArray WriteSignatureIso(const TIsoSignature &ASignature);
// Reads a record of this layout; false with a message when it is damaged or uses channels other than
// X, Y, T and F.
bool ReadSignatureIso(const QByteArray &AData, TIsoSignature &ASignature, QString &AError);

// The record of the strokes: display pixels become AUnitsPerPixel ISO units, which make AUnitsPerMm per
// millimetre; times count from the first sample (cut at 65535 ms); pressure when every sample has one.
TIsoSignature IsoSignatureOfStrokes(const QList<TSignatureStroke> &AStrokes, double AUnitsPerPixel, double AUnitsPerMm);

// The 16-bit form of a scaling value and back.
quint16 EncodeIsoScaling(double AValue);
double DecodeIsoScaling(quint16 AValue);
