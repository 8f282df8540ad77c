#pragma once

#include "signatures/TSignaturePadBase.h"

#include <QElapsedTimer>
#include <QObject>
#include <QPointer>

class QWidget;

// The pad when no signature pad is attached: its surface is a widget of the capture dialog, written on
// with the mouse, a pen tablet (with pressure) or a finger. The surface shows the pad's display, so the
// confirmation text and the name stand beneath the signature.
class TOnScreenSignaturePad : public QObject, public TSignaturePadBase {
    Q_OBJECT

public:
    explicit TOnScreenSignaturePad(QWidget *ASurface);

    int DeviceGetCount() override;

protected:
    bool eventFilter(QObject *AWatched, QEvent *AEvent) override;

private:
    // A surface position in display pixels, timed by the pad's clock.
    TSignaturePoint PointAt(const QPointF &APos, std::optional<double> APressure) const;

    QPointer<QWidget> FSurface;
    QElapsedTimer FClock;
};
