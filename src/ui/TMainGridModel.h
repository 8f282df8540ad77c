#pragma once

#include <QAbstractProxyModel>

#include <vector>

// The person model as the main window's grid shows it: the key status column and the printed column
// without heading and text, with their hint and their symbol instead; the two other flags as check
// marks; the rows in the order of the column the operator sorts by (table order while none is).
// Columns are those of the person model, so layouts map one to one; rows map through mapToSource and
// mapFromSource, because the workflows and the person table count rows in table order.
class TMainGridModel : public QAbstractProxyModel {
    Q_OBJECT

public:
    explicit TMainGridModel(QObject *AParent = nullptr);

    void setSourceModel(QAbstractItemModel *ASourceModel) override;

    QModelIndex index(int ARow, int AColumn, const QModelIndex &AParent = QModelIndex()) const override;
    QModelIndex parent(const QModelIndex &AChild) const override;
    QModelIndex sibling(int ARow, int AColumn, const QModelIndex &AIndex) const override;
    int rowCount(const QModelIndex &AParent = QModelIndex()) const override;
    int columnCount(const QModelIndex &AParent = QModelIndex()) const override;
    bool hasChildren(const QModelIndex &AParent = QModelIndex()) const override;
    QModelIndex mapToSource(const QModelIndex &AProxyIndex) const override;
    QModelIndex mapFromSource(const QModelIndex &ASourceIndex) const override;

    QVariant data(const QModelIndex &AIndex, int ARole = Qt::DisplayRole) const override;
    QVariant headerData(int ASection, Qt::Orientation AOrientation, int ARole = Qt::DisplayRole) const override;

    // Sorts by the column's values (the symbol columns by their code and flag, texts without regard to case
    // and accents, equal values in table order); a column of -1 brings back the table order.
    void sort(int AColumn, Qt::SortOrder AOrder = Qt::AscendingOrder) override;
    // Sorts the rows appended since the last sort in; rows appended while sorted wait at the end, so a load
    // of 100,000 persons row by row costs one sort when it is done instead of one per person.
    void SortAppendedRows();

    // The row of the source (the person table's visible row) shown in grid row ARow and back; -1 for none.
    int SourceRow(int ARow) const;
    int GridRow(int ASourceRow) const;

private:
    bool Sorted() const { return FiSortColumn >= 0; }
    void BuildOrder();
    std::vector<int> SortedRows(int AColumn, Qt::SortOrder AOrder) const;
    std::vector<int> SortedTextRows(int AColumn, Qt::SortOrder AOrder) const;

    void SourceAboutToReset();
    void SourceReset();
    void SourceRowsAboutToBeInserted(const QModelIndex &AParent, int AFirst, int ALast);
    void SourceRowsInserted(const QModelIndex &AParent, int AFirst, int ALast);
    void SourceDataChanged(const QModelIndex &ATopLeft, const QModelIndex &ABottomRight, const QList<int> &ARoles);

    QList<QMetaObject::Connection> FConnections;
    // Grid row -> source row and back; both empty while unsorted (the mapping is then one to one).
    std::vector<int> FSourceRows;
    std::vector<int> FGridRows;
    int FiSortColumn = -1;
    Qt::SortOrder FSortOrder = Qt::AscendingOrder;
    bool FbResetting = false; // a change of the source is passed on as a reset
    bool FbAppended = false;  // rows were appended at the end since the last sort
};
