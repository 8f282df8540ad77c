/*
 * Lets the user show, hide and reorder the columns of a grid through a list with check boxes. The
 * grid's header holds the real state, and the list is a copy that FillList rebuilds after a change
 * made here or by dragging in the header. List items carry the logical column number, which stays
 * the same when a column moves, whereas the row in the list is the visual position.
 */
#include "ui/TfrmAnsichtBearbeiten.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QListWidget>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

TfrmAnsichtBearbeiten::TfrmAnsichtBearbeiten(QTableView *AGrid, QWidget *AParent) : TfrmParentBase(AParent), FGrid(AGrid)
{
    setObjectName(QStringLiteral("frmAnsichtBearbeiten"));
    setWindowTitle(QStringLiteral("Ansicht bearbeiten"));
    setWindowFlags(Qt::Tool | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setModal(false);
    resize(240, 360);

    lstSpalten = new QListWidget(this);
    lstSpalten->setObjectName(QStringLiteral("lstSpalten"));
    btnNachOben = new QPushButton(QStringLiteral("Nach oben"), this);
    btnNachOben->setObjectName(QStringLiteral("btnNachOben"));
    btnNachUnten = new QPushButton(QStringLiteral("Nach unten"), this);
    btnNachUnten->setObjectName(QStringLiteral("btnNachUnten"));
    btnSchliessen = new QPushButton(QStringLiteral("Schließen"), this);
    btnSchliessen->setObjectName(QStringLiteral("btnSchliessen"));

    auto *buttons = new QHBoxLayout;
    buttons->addWidget(btnNachOben);
    buttons->addWidget(btnNachUnten);
    buttons->addStretch(1);
    buttons->addWidget(btnSchliessen);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(lstSpalten, 1);
    layout->addLayout(buttons);

    connect(btnNachOben, &QPushButton::clicked, this, [this] { MoveSelected(-1); });
    connect(btnNachUnten, &QPushButton::clicked, this, [this] { MoveSelected(1); });
    connect(btnSchliessen, &QPushButton::clicked, this, &QWidget::close);
    connect(lstSpalten, &QListWidget::itemChanged, this, &TfrmAnsichtBearbeiten::ItemChanged);
    // Columns dragged in the grid's header show here in their new place.
    connect(AGrid->horizontalHeader(), &QHeaderView::sectionMoved, this, &TfrmAnsichtBearbeiten::FillList);
    FillList();
}

// Falls back to the tool tip, so a column without heading text can still be named in the list.
QString TfrmAnsichtBearbeiten::Caption(int AColumn) const
{
    const QAbstractItemModel *model = FGrid->model();
    const QString heading = model->headerData(AColumn, Qt::Horizontal, Qt::DisplayRole).toString();
    return heading.isEmpty() ? model->headerData(AColumn, Qt::Horizontal, Qt::ToolTipRole).toString() : heading;
}

void TfrmAnsichtBearbeiten::FillList()
{
    if (!FGrid || !FGrid->model())
        return;
    // Setting data and check state on an item in the list emits itemChanged. Without the flag,
    // ItemChanged would take that for a click and start FillList again in the middle of the loop.
    FbFilling = true;
    // clear() deletes the items, so the selection is remembered by column; -1 matches no column.
    const int selected = lstSpalten->currentItem() ? lstSpalten->currentItem()->data(Qt::UserRole).toInt() : -1;
    lstSpalten->clear();
    const QHeaderView *header = FGrid->horizontalHeader();
    for (int visual = 0; visual < header->count(); ++visual) {
        const int column = header->logicalIndex(visual);
        auto *item = new QListWidgetItem(Caption(column), lstSpalten);
        item->setData(Qt::UserRole, column);
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
        item->setCheckState(header->isSectionHidden(column) ? Qt::Unchecked : Qt::Checked);
        if (column == selected)
            lstSpalten->setCurrentItem(item);
    }
    FbFilling = false;
}

void TfrmAnsichtBearbeiten::ItemChanged(QListWidgetItem *AItem)
{
    if (!FbFilling)
        SetColumnVisible(AItem->data(Qt::UserRole).toInt(), AItem->checkState() == Qt::Checked);
}

// Hiding a section does not emit sectionMoved, so the list is refreshed here explicitly.
void TfrmAnsichtBearbeiten::SetColumnVisible(int AColumn, bool AVisible)
{
    if (FGrid)
        FGrid->horizontalHeader()->setSectionHidden(AColumn, !AVisible);
    FillList();
}

// Moves by visual positions. Hidden columns count too, and as they are also listed, one step is
// one row in the list.
void TfrmAnsichtBearbeiten::MoveColumn(int AColumn, int ASteps)
{
    if (!FGrid)
        return;
    QHeaderView *header = FGrid->horizontalHeader();
    const int from = header->visualIndex(AColumn);
    // At the ends the target is clamped: the first column moved by -1 gives 0 again, equals from
    // and stays put. A column the header does not know has the visual index -1 and is not moved
    // either.
    const int to = qBound(0, from + ASteps, header->count() - 1);
    if (from >= 0 && from != to)
        header->moveSection(from, to);
    FillList();
}

// Does nothing without a current row. FillList selects the moved column again, so repeated clicks
// carry the same column further.
void TfrmAnsichtBearbeiten::MoveSelected(int ASteps)
{
    if (QListWidgetItem *item = lstSpalten->currentItem())
        MoveColumn(item->data(Qt::UserRole).toInt(), ASteps);
}
