/*
 * Guards a painter's state and turns its coordinates about a rectangle's centre; TurnPainter
 * leaves the changed transform in place, so the caller has to undo it, for instance with a
 * TPainterStateGuard created beforehand.
 */
#include "reports/UReportPainting.h"

#include <QPainter>

TPainterStateGuard::TPainterStateGuard(QPainter &APainter) : FPainter(APainter)
{
    FPainter.save();
}

TPainterStateGuard::~TPainterStateGuard()
{
    FPainter.restore();
}

int NormalizedDegrees(int ADegrees)
{
    // The remainder keeps the sign of ADegrees, hence the added turn: -90 gives 270.
    return ((ADegrees % 360) + 360) % 360;
}

QRectF TurnPainter(QPainter &APainter, const QRectF &ARect, int ADegrees)
{
    const int degrees = NormalizedDegrees(ADegrees);
    if (degrees == 0)
        return ARect;
    const QSizeF size = degrees == 90 || degrees == 270 ? ARect.size().transposed() : ARect.size();
    APainter.translate(ARect.center());
    // The y axis points down, so a negative angle turns counter-clockwise on the page.
    APainter.rotate(-degrees);
    return QRectF(QPointF(-size.width() / 2, -size.height() / 2), size);
}
