/*
 * Draws a strip for a grid, with the row count in a box that follows one column. The box's place
 * is not stored: each paint works it out from the grid's header, so signals from header, scroll
 * bar and model only have to request a repaint.
 */
#include "ui/TGridFooter.h"

#include <QAbstractItemModel>
#include <QHeaderView>
#include <QPainter>
#include <QScrollBar>
#include <QTableView>

TGridFooter::TGridFooter(QTableView *AGrid, int AColumn, QWidget *AParent)
    : QWidget(AParent), FGrid(AGrid), FiColumn(AColumn)
{
    setObjectName(QStringLiteral("grdDataFooter"));
    setFixedHeight(fontMetrics().height() + 8);
    const auto repaint = [this] { update(); };
    QHeaderView *header = AGrid->horizontalHeader();
    connect(header, &QHeaderView::sectionResized, this, repaint);
    connect(header, &QHeaderView::sectionMoved, this, repaint);
    connect(header, &QHeaderView::geometriesChanged, this, repaint);
    connect(AGrid->horizontalScrollBar(), &QScrollBar::valueChanged, this, repaint);
    ConnectModel();
}

// Connects to the model the grid has at this moment. After the grid gets another model this must
// run again, or the count no longer follows the rows.
void TGridFooter::ConnectModel()
{
    QAbstractItemModel *model = FGrid->model();
    if (!model)
        return;
    const auto repaint = [this] { update(); };
    connect(model, &QAbstractItemModel::modelReset, this, repaint);
    connect(model, &QAbstractItemModel::rowsInserted, this, repaint);
    connect(model, &QAbstractItemModel::rowsRemoved, this, repaint);
    connect(model, &QAbstractItemModel::layoutChanged, this, repaint);
}

QString TGridFooter::Text() const
{
    if (!FGrid || !FGrid->model())
        return QString();
    return QString::number(FGrid->model()->rowCount());
}

QRect TGridFooter::CellRect() const
{
    // The empty rectangle for a hidden column makes paintEvent stop after the background and the
    // top line.
    if (!FGrid || FGrid->horizontalHeader()->isSectionHidden(FiColumn))
        return {};
    const QHeaderView *header = FGrid->horizontalHeader();
    // The grid and the footer share their left edge, so the viewport's offset places the cell.
    const int left = FGrid->viewport()->geometry().left() + header->sectionViewportPosition(FiColumn);
    return QRect(left, 0, header->sectionSize(FiColumn), height());
}

void TGridFooter::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), palette().color(QPalette::Button));
    painter.setPen(palette().color(QPalette::Mid));
    painter.drawLine(rect().topLeft(), rect().topRight());
    const QRect cell = CellRect();
    if (cell.isEmpty())
        return;
    // Keeps a column scrolled partly out of view from drawing left of the grid's viewport: with
    // the viewport at 10 and the section at -30, the box starts at -20 but shows only from 10.
    painter.setClipRect(QRect(FGrid ? FGrid->viewport()->geometry().left() : 0, 0, width(), height()));
    painter.drawRect(cell.adjusted(1, 2, -2, -3));
    painter.setPen(palette().color(QPalette::ButtonText));
    painter.drawText(cell.adjusted(2, 0, -4, 0), Qt::AlignVCenter | Qt::AlignRight, Text());
}
