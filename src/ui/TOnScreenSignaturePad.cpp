/*
 * Turns the mouse, tablet and touch events of one widget into signature strokes. An event filter
 * on the widget passes every position through PointAt, which scales it to display pixels and adds
 * the time, and hands the result to BeginStroke, AddPoint and EndStroke.
 */
#include "ui/TOnScreenSignaturePad.h"

#include <QMouseEvent>
#include <QTabletEvent>
#include <QTouchEvent>
#include <QWidget>

TOnScreenSignaturePad::TOnScreenSignaturePad(QWidget *ASurface) : QObject(ASurface), FSurface(ASurface)
{
    FClock.start();
    // Without this attribute Qt sends the widget no touch events, only mouse events made from
    // them.
    ASurface->setAttribute(Qt::WA_AcceptTouchEvents);
    ASurface->setCursor(Qt::CrossCursor);
    ASurface->installEventFilter(this);
}

int TOnScreenSignaturePad::DeviceGetCount()
{
    return FSurface ? 1 : 0;
}

TSignaturePoint TOnScreenSignaturePad::PointAt(const QPointF &APos, std::optional<double> APressure) const
{
    TSignaturePoint point;
    const QSize size = FSurface->size();
    // At a widget width of 400 and a display width of 800, x = 100 becomes 200. The lower bound of
    // 1 keeps an empty widget from dividing by zero.
    point.X = APos.x() * DisplayWidth() / std::max(size.width(), 1);
    point.Y = APos.y() * DisplayHeight() / std::max(size.height(), 1);
    point.iTime = FClock.elapsed();
    point.fPressure = APressure;
    return point;
}

bool TOnScreenSignaturePad::eventFilter(QObject *AWatched, QEvent *AEvent)
{
    if (AWatched != FSurface)
        return false;
    switch (AEvent->type()) {
    case QEvent::MouseButtonPress: {
        auto *event = static_cast<QMouseEvent *>(AEvent);
        if (event->button() != Qt::LeftButton)
            return false;
        BeginStroke(PointAt(event->position(), std::nullopt));
        return true;
    }
    case QEvent::MouseMove:
        AddPoint(PointAt(static_cast<QMouseEvent *>(AEvent)->position(), std::nullopt));
        return true;
    case QEvent::MouseButtonRelease:
        // The release position still belongs to the stroke, so it is added before the stroke ends.
        AddPoint(PointAt(static_cast<QMouseEvent *>(AEvent)->position(), std::nullopt));
        EndStroke();
        return true;
    // A pen tablet reports its pressure; accepting the event keeps Qt from repeating it as a mouse event.
    case QEvent::TabletPress:
    case QEvent::TabletMove:
    case QEvent::TabletRelease: {
        auto *event = static_cast<QTabletEvent *>(AEvent);
        const TSignaturePoint point = PointAt(event->position(), event->pressure());
        if (AEvent->type() == QEvent::TabletPress)
            BeginStroke(point);
        else
            AddPoint(point);
        if (AEvent->type() == QEvent::TabletRelease)
            EndStroke();
        event->accept();
        return true;
    }
    // A finger writes with its first touch point.
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd: {
        auto *event = static_cast<QTouchEvent *>(AEvent);
        // first() needs a non-empty list, so an event without points is consumed here.
        if (event->points().isEmpty())
            return true;
        const TSignaturePoint point = PointAt(event->points().first().position(), std::nullopt);
        if (AEvent->type() == QEvent::TouchBegin)
            BeginStroke(point);
        else
            AddPoint(point);
        if (AEvent->type() == QEvent::TouchEnd)
            EndStroke();
        // Qt makes mouse events from touches that nobody accepts; accepting keeps the stroke from
        // being written twice.
        event->accept();
        return true;
    }
    default: return false;
    }
}
