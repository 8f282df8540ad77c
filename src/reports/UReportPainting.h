#pragma once

#include <QRectF>

class QPainter;

// Small pieces every painter of template views shares.

// Saves the painter's state and restores it on every way out, also when a view fails half drawn.
class TPainterStateGuard {
public:
    explicit TPainterStateGuard(QPainter &APainter);
    ~TPainterStateGuard();
    TPainterStateGuard(const TPainterStateGuard &) = delete;
    TPainterStateGuard &operator=(const TPainterStateGuard &) = delete;

private:
    QPainter &FPainter;
};

// An angle in degrees as 0..359.
int NormalizedDegrees(int ADegrees);

// Turns the painter so that what is laid out upright in the returned box appears turned by ADegrees
// counter-clockwise about the centre of ARect; at 90 and 270 degrees the box has ARect's height as width.
QRectF TurnPainter(QPainter &APainter, const QRectF &ARect, int ADegrees);
