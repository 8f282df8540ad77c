/*
 * Shows the picture of a pad: the pad reports changes through a handler, the handler schedules a
 * repaint, and the repaint lets the pad draw itself inside a one-pixel border.
 */
#include "ui/TSignatureControl.h"

#include "signatures/ISignaturePad.h"

#include <QPainter>

TSignatureControl::TSignatureControl(QWidget *AParent) : QWidget(AParent)
{
    setFixedSize(320, 160);
    setAttribute(Qt::WA_OpaquePaintEvent);
}

TSignatureControl::~TSignatureControl()
{
    // Removes the handler, which captures this control; a pad that lives longer would otherwise
    // call into a destroyed widget.
    SetPad(nullptr);
}

void TSignatureControl::SetPad(ISignaturePad *APad)
{
    if (FPad)
        FPad->SetChangedHandler(nullptr);
    FPad = APad;
    if (FPad)
        FPad->SetChangedHandler([this] { update(); });
    update();
}

void TSignatureControl::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), Qt::white);
    if (FPad)
        FPad->PaintControl(painter, rect().adjusted(1, 1, -1, -1));
    painter.setPen(palette().color(QPalette::Mid));
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
}
