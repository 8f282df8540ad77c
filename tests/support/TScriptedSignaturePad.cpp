/*
 * Plays a signature pad without hardware. The overrides note what was asked of them and mostly
 * pass the call on to the base class; a started capture is fed the whole script before
 * SignatureStart returns.
 */
#include "TScriptedSignaturePad.h"

#include <cmath>

int TScriptedSignaturePad::DeviceGetCount()
{
    return iDeviceCount;
}

bool TScriptedSignaturePad::DeviceOpen(int AIndex)
{
    // Noted before the refusal, so a failed attempt shows up as well.
    iOpenedIndex = AIndex;
    if (bOpenFails)
        return false;
    return TSignaturePadBase::DeviceOpen(AIndex);
}

void TScriptedSignaturePad::SignatureCancel()
{
    ++iCancels;
    TSignaturePadBase::SignatureCancel();
}

bool TScriptedSignaturePad::SignatureStart()
{
    ++iStarts;
    if (!TSignaturePadBase::SignatureStart())
        return false;
    for (const TSignatureStroke &stroke : Script) {
        // first() needs at least one point.
        if (stroke.Points.isEmpty())
            continue;
        BeginStroke(stroke.Points.first());
        for (int i = 1; i < stroke.Points.size(); ++i)
            AddPoint(stroke.Points.at(i));
        EndStroke();
    }
    return true;
}

QList<TSignatureStroke> TScriptedSignaturePad::SampleStrokes(bool AWithPressure)
{
    QList<TSignatureStroke> strokes;
    // Times rise by 8 per point across both strokes: the wave runs from 1008 to 1488, the line
    // from 1646 to 1806.
    qint64 time = 1000;
    // A wave written left to right, then a line beneath it.
    TSignatureStroke wave;
    for (int i = 0; i <= 60; ++i) {
        TSignaturePoint point;
        point.X = 40 + i * 4;
        point.Y = 70 + 25 * std::sin(i / 6.0);
        point.iTime = time += 8;
        // Rises from 0.3 at the first point to 0.8 at the last.
        if (AWithPressure)
            point.fPressure = 0.3 + 0.5 * i / 60.0;
        wave.Points.append(point);
    }
    strokes.append(wave);
    TSignatureStroke line;
    time += 150;
    for (int i = 0; i <= 20; ++i) {
        TSignaturePoint point;
        point.X = 60 + i * 10;
        point.Y = 112 - i * 0.5;
        point.iTime = time += 8;
        if (AWithPressure)
            point.fPressure = 0.6;
        line.Points.append(point);
    }
    strokes.append(line);
    return strokes;
}
