#pragma once

#include <QTableView>

// The program's data grid: a table view that says so when it has no rows and shows the full text of a
// cut-off cell as its hint. Its look comes from ApplyGridStyle.
class TDataGrid : public QTableView {
    Q_OBJECT

public:
    explicit TDataGrid(QWidget *AParent = nullptr);

    const QString &EmptyText() const { return FcEmptyText; }
    void SetEmptyText(const QString &AText);

protected:
    void currentChanged(const QModelIndex &ACurrent, const QModelIndex &APrevious) override;
    void paintEvent(QPaintEvent *AEvent) override;
    bool viewportEvent(QEvent *AEvent) override;

private:
    QString FcEmptyText;
};

// Read-only rows, row selection (several rows only with AMultiSelect), "< keine Daten vorhanden >" when empty,
// alternating rows in RGB(216, 231, 216), bold headings, selection in the highlight colour with white text
// also without focus, cut-off texts with an ellipsis, a narrow row indicator, sorting by a click on a heading,
// Tab leading out of the grid, and no filtering.
void ApplyGridStyle(QTableView *AView, bool AMultiSelect);
