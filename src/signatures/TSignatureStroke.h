#pragma once

#include <QList>
#include <QtGlobal>

#include <optional>

// One sample of the pen: position in pixels of the pad's display, time in milliseconds of the pad's
// clock, and the pressure (0 to 1) when the pad measures it.
struct TSignaturePoint {
    double X = 0;
    double Y = 0;
    qint64 iTime = 0;
    std::optional<double> fPressure;
};

// The samples between putting the pen down and lifting it.
struct TSignatureStroke {
    QList<TSignaturePoint> Points;
};
