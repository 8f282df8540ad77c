#pragma once

#include "ui/TfrmParent.h"

#include <QPointer>

class QListWidget;
class QListWidgetItem;
class QPushButton;
class QTableView;

// "Ansicht bearbeiten": the grid's column customisation. Lists the grid's columns in their order; a tick
// shows or hides a column, the two buttons move it. Widths are changed in the grid's header. Not modal,
// so the operator sees the grid change while arranging it.
class TfrmAnsichtBearbeiten : public TfrmParentBase {
    Q_OBJECT

public:
    explicit TfrmAnsichtBearbeiten(QTableView *AGrid, QWidget *AParent = nullptr);

    QListWidget *lstSpalten = nullptr;
    QPushButton *btnNachOben = nullptr;
    QPushButton *btnNachUnten = nullptr;
    QPushButton *btnSchliessen = nullptr;

    // Shows or hides the column of that logical index; moves it by ASteps positions.
    void SetColumnVisible(int AColumn, bool AVisible);
    void MoveColumn(int AColumn, int ASteps);

private:
    void FillList();
    void MoveSelected(int ASteps);
    void ItemChanged(QListWidgetItem *AItem);
    QString Caption(int AColumn) const;

    QPointer<QTableView> FGrid;
    bool FbFilling = false;
};
