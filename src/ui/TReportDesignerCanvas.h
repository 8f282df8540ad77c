#pragma once

#include "ui/TReportDesignerDocument.h"

#include <QWidget>

class QPainter;

// The design view of the page shown: paper, margins, bands as labelled strips and the views as they will
// look, with their expressions written out instead of evaluated. Selects by click, moves by dragging and
// with the arrow keys, resizes by the handles (Shift with the arrow keys), deletes with Entf; positions
// snap to a millimetre grid when snapping is on. Template geometry is in pixels at 96 dpi; at zoom 1 one
// template pixel is one widget pixel.
class TReportDesignerCanvas : public QWidget {
    Q_OBJECT
public:
    using TPath = TReportDesignerDocument::TPath;

    explicit TReportDesignerCanvas(TReportDesignerDocument &ADocument, QWidget *AParent = nullptr);

    double Zoom() const { return FZoom; }
    void SetZoom(double AZoom);
    // The zoom at which the whole paper fits into a viewport of that size.
    double FitZoom(const QSize &AViewport) const;
    bool SnapToGrid() const { return FbSnap; }
    void SetSnapToGrid(bool ASnap);
    double GridMm() const { return FGridMm; }
    void SetGridMm(double AMm);
    // A position in template pixels rounded to the grid, or unchanged when snapping is off.
    double Snap(double APixels) const;
    // Where an object lies on the widget.
    QRectF WidgetRect(const TPath &APath) const;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *AEvent) override;
    void mousePressEvent(QMouseEvent *AEvent) override;
    void mouseMoveEvent(QMouseEvent *AEvent) override;
    void mouseReleaseEvent(QMouseEvent *AEvent) override;
    void keyPressEvent(QKeyEvent *AEvent) override;

private:
    // Edges a drag moves; all four for a move.
    enum THandle { hNone = 0, hLeft = 1, hRight = 2, hTop = 4, hBottom = 8, hMove = 15 };

    QPointF ToWidget(const QPointF &APaper) const;
    QSizeF PaperPixels() const;
    void UpdateSize();
    QList<int> HandlesOf(const TPath &APath) const;
    QRectF HandleRect(const QRectF &AWidgetRect, int AHandle) const;
    int HandleAt(const QPointF &APos) const;
    QRectF BandLabelRect(const TPath &APath) const;
    QString BandLabel(const TReportObject &ABand) const;
    TPath ObjectAt(const QPointF &APos) const;
    void DragTo(const QPointF &APos);
    void Nudge(int ADx, int ADy, bool AResize);

    void PaintGrid(QPainter &APainter, const TReportObject &APage);
    // Views are drawn by the report's own view painter, with their texts as written, plus the designer's aids.
    void PaintView(QPainter &APainter, const TReportObject &AView, const QRectF &ARect);
    static QString DesignText(const TReportObject &AView);
    void PaintPicturePlace(QPainter &APainter, const TReportObject &AView, const QRectF &ARect);

    TReportDesignerDocument &FDocument;
    double FZoom = 1;
    bool FbSnap = true;
    double FGridMm = 1;

    int FDragHandle = hNone;
    bool FbDragging = false;
    QPointF FDragStart;
    QRectF FDragGeometry; // Left, Top, Width and Height as stored when the button went down
    TPath FDragPath;
    int FiDragSerial = 0;
};
