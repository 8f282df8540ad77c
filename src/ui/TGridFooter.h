#pragma once

#include <QPointer>
#include <QWidget>

class QTableView;

// The grid's footer row: the number of rows the grid currently shows, under one column. It follows the
// column when the operator moves, resizes or scrolls it.
class TGridFooter : public QWidget {
    Q_OBJECT

public:
    TGridFooter(QTableView *AGrid, int AColumn, QWidget *AParent = nullptr);

    QString Text() const;
    // The footer cell in the footer's coordinates; empty while the column is hidden.
    QRect CellRect() const;

protected:
    void paintEvent(QPaintEvent *AEvent) override;

private:
    void ConnectModel();

    QPointer<QTableView> FGrid;
    int FiColumn;
};
