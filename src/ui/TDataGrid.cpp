#include "ui/TDataGrid.h"

#include <QFontMetrics>
#include <QHeaderView>
#include <QHelpEvent>
#include <QPainter>
#include <QToolTip>

namespace {

const QString cNoData = QStringLiteral("< keine Daten vorhanden >");

// The narrow column left of the rows: a marker at the current row instead of row numbers.
class TRowIndicator : public QHeaderView {
public:
    explicit TRowIndicator(QTableView *AView) : QHeaderView(Qt::Vertical, AView), FView(AView) {}

protected:
    void paintSection(QPainter *APainter, const QRect &ARect, int ALogicalIndex) const override
    {
        APainter->save();
        APainter->fillRect(ARect, palette().button());
        APainter->setPen(palette().color(QPalette::Mid));
        APainter->drawLine(ARect.bottomLeft(), ARect.bottomRight());
        APainter->drawLine(ARect.topRight(), ARect.bottomRight());
        if (FView->currentIndex().isValid() && FView->currentIndex().row() == ALogicalIndex) {
            const QPointF centre = QRectF(ARect).center();
            const QPolygonF arrow({centre + QPointF(-2, -4), centre + QPointF(3, 0), centre + QPointF(-2, 4)});
            APainter->setRenderHint(QPainter::Antialiasing);
            APainter->setPen(Qt::NoPen);
            APainter->setBrush(palette().color(QPalette::WindowText));
            APainter->drawPolygon(arrow);
        }
        APainter->restore();
    }
    QSize sectionSizeFromContents(int) const override { return QSize(10, FView->fontMetrics().height() + 6); }

private:
    QTableView *FView;
};

} // namespace

TDataGrid::TDataGrid(QWidget *AParent) : QTableView(AParent), FcEmptyText(cNoData)
{
    setVerticalHeader(new TRowIndicator(this));
}

void TDataGrid::currentChanged(const QModelIndex &ACurrent, const QModelIndex &APrevious)
{
    QTableView::currentChanged(ACurrent, APrevious);
    verticalHeader()->viewport()->update();
}

void TDataGrid::SetEmptyText(const QString &AText)
{
    FcEmptyText = AText;
    viewport()->update();
}

void TDataGrid::paintEvent(QPaintEvent *AEvent)
{
    QTableView::paintEvent(AEvent);
    if (model() && model()->rowCount(rootIndex()) > 0)
        return;
    QPainter painter(viewport());
    painter.setPen(palette().color(QPalette::Disabled, QPalette::Text));
    painter.drawText(viewport()->rect().adjusted(4, 8, -4, -4), Qt::AlignHCenter | Qt::AlignTop | Qt::TextWordWrap,
                     FcEmptyText);
}

bool TDataGrid::viewportEvent(QEvent *AEvent)
{
    if (AEvent->type() == QEvent::ToolTip) {
        auto *help = static_cast<QHelpEvent *>(AEvent);
        const QModelIndex index = indexAt(help->pos());
        if (index.isValid() && !index.data(Qt::ToolTipRole).isValid()) {
            // The hint shows a cell's text only when the cell cuts it off.
            const QString text = index.data(Qt::DisplayRole).toString();
            const QRect cell = visualRect(index);
            if (!text.isEmpty() && QFontMetrics(font()).horizontalAdvance(text) > cell.width() - 6)
                QToolTip::showText(help->globalPos(), text, viewport(), cell);
            else
                QToolTip::hideText();
            return true;
        }
    }
    return QTableView::viewportEvent(AEvent);
}

void ApplyGridStyle(QTableView *AView, bool AMultiSelect)
{
    if (!AView)
        return;
    AView->setEditTriggers(QAbstractItemView::NoEditTriggers);
    AView->setSelectionBehavior(QAbstractItemView::SelectRows);
    AView->setSelectionMode(AMultiSelect ? QAbstractItemView::ExtendedSelection : QAbstractItemView::SingleSelection);
    AView->setShowGrid(true);
    AView->setGridStyle(Qt::SolidLine);
    AView->setWordWrap(false);
    AView->setTextElideMode(Qt::ElideRight);
    // A grid that selects whole rows has no cells to walk: Tab and Shift+Tab go on to the next control.
    AView->setTabKeyNavigation(false);
    // A click on a heading sorts by that column, a further click reverses. A grid that was not sortable yet
    // starts in its model's own order instead of sorting by its first column at once.
    if (!AView->isSortingEnabled()) {
        AView->horizontalHeader()->setSortIndicator(-1, Qt::AscendingOrder);
        AView->setSortingEnabled(true);
    }
    AView->setAlternatingRowColors(true);
    AView->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);

    QPalette palette = AView->palette();
    palette.setColor(QPalette::AlternateBase, QColor(216, 231, 216));
    for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive}) {
        palette.setColor(group, QPalette::Highlight, palette.color(QPalette::Active, QPalette::Highlight));
        palette.setColor(group, QPalette::HighlightedText, Qt::white);
    }
    AView->setPalette(palette);

    QHeaderView *header = AView->horizontalHeader();
    QFont bold = header->font();
    bold.setBold(true);
    header->setFont(bold);
    header->setTextElideMode(Qt::ElideRight);
    header->setHighlightSections(false);
    // Columns keep their widths and scroll sideways instead of being squeezed into the window.
    header->setStretchLastSection(false);
    header->setSectionResizeMode(QHeaderView::Interactive);

    QHeaderView *rows = AView->verticalHeader();
    rows->setVisible(true);
    rows->setFixedWidth(10);
    rows->setDefaultSectionSize(QFontMetrics(AView->font()).height() + 6);
    rows->setSectionResizeMode(QHeaderView::Fixed);

    if (auto *grid = qobject_cast<TDataGrid *>(AView))
        grid->SetEmptyText(QStringLiteral("< keine Daten vorhanden >"));
}
