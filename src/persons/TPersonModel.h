#pragma once

#include "persons/TPersonTable.h"

#include <QAbstractTableModel>

// The person table as an item model for the grid: one column per field in record order, the
// display labels as headings. It follows the table as its observer; while the table's updates are
// suspended the model keeps its old row count and reports the whole change as one reset at the end.
// The table must outlive the model.
class TPersonModel : public QAbstractTableModel, private IPersonTableObserver {
    Q_OBJECT

public:
    enum TRole : int {
        KeyStatusRole = Qt::UserRole + 1, // iCurrentKeyStatus of the row, in every column
        ColumnNameRole = Qt::UserRole + 2 // header: the field name that names the column in stored layouts
    };

    explicit TPersonModel(TPersonTable &ATable, QObject *AParent = nullptr);
    ~TPersonModel() override;

    TPersonTable &Table() const { return FTable; }
    static TPersonField FieldOfColumn(int AColumn) { return static_cast<TPersonField>(AColumn); }

    int rowCount(const QModelIndex &AParent = QModelIndex()) const override;
    int columnCount(const QModelIndex &AParent = QModelIndex()) const override;
    QVariant data(const QModelIndex &AIndex, int ARole = Qt::DisplayRole) const override;
    QVariant headerData(int ASection, Qt::Orientation AOrientation, int ARole = Qt::DisplayRole) const override;

private:
    void TableAboutToReset() override;
    void TableReset() override;
    void RowsAboutToBeAppended(int AFirst, int ALast) override;
    void RowsAppended() override;
    void RowChanged(int AVisibleRow) override;

    TPersonTable &FTable;
    int FiRowCount = 0; // the row count the views know; the table may be ahead while suspended
};
