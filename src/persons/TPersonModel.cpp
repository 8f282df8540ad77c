/*
 * Presents the person table to Qt views and turns the table's observer calls into the begin and
 * end calls Qt requires around a change. FiRowCount is the count the views were last told and
 * changes only between such a pair, while data() reads the live table and checks its bounds there.
 */
#include "persons/TPersonModel.h"

TPersonModel::TPersonModel(TPersonTable &ATable, QObject *AParent)
    : QAbstractTableModel(AParent), FTable(ATable), FiRowCount(ATable.RowCount())
{
    FTable.SetObserver(this);
}

TPersonModel::~TPersonModel()
{
    // Another model may have registered since; its registration must survive this destructor.
    if (FTable.Observer() == this)
        FTable.SetObserver(nullptr);
}

int TPersonModel::rowCount(const QModelIndex &AParent) const
{
    // A valid parent is a cell, and cells in a flat table have no children.
    return AParent.isValid() ? 0 : FiRowCount;
}

int TPersonModel::columnCount(const QModelIndex &AParent) const
{
    return AParent.isValid() ? 0 : cPersonFieldCount;
}

QVariant TPersonModel::data(const QModelIndex &AIndex, int ARole) const
{
    // A view may paint while a suspended load has already emptied or refilled the table.
    if (!AIndex.isValid() || AIndex.row() >= FTable.RowCount() || AIndex.column() >= cPersonFieldCount)
        return {};
    switch (ARole) {
    case Qt::DisplayRole:
    case Qt::EditRole: return FTable.Value(AIndex.row(), FieldOfColumn(AIndex.column()));
    case KeyStatusRole: return FTable.Integer(AIndex.row(), TPersonField::iCurrentKeyStatus);
    default: return {};
    }
}

QVariant TPersonModel::headerData(int ASection, Qt::Orientation AOrientation, int ARole) const
{
    if (AOrientation == Qt::Horizontal && ASection >= 0 && ASection < cPersonFieldCount) {
        if (ARole == Qt::DisplayRole)
            return PersonFieldDef(FieldOfColumn(ASection)).cLabel;
        if (ARole == ColumnNameRole)
            return PersonFieldDef(FieldOfColumn(ASection)).cName;
    }
    return QAbstractTableModel::headerData(ASection, AOrientation, ARole);
}

void TPersonModel::TableAboutToReset()
{
    beginResetModel();
}

void TPersonModel::TableReset()
{
    FiRowCount = FTable.RowCount();
    endResetModel();
}

void TPersonModel::RowsAboutToBeAppended(int AFirst, int ALast)
{
    beginInsertRows(QModelIndex(), AFirst, ALast);
}

void TPersonModel::RowsAppended()
{
    // Updated before endInsertRows, because views react to its signal by asking rowCount.
    FiRowCount = FTable.RowCount();
    endInsertRows();
}

void TPersonModel::RowChanged(int AVisibleRow)
{
    // With 10 rows announced, row 10 is one the views do not know yet; they learn of it through
    // the insert or reset.
    if (AVisibleRow >= FiRowCount)
        return;
    emit dataChanged(index(AVisibleRow, 0), index(AVisibleRow, cPersonFieldCount - 1));
}
