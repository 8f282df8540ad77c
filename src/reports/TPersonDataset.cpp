#include "reports/TPersonDataset.h"

#include "persons/TPersonTable.h"

int TPersonDataset::RowCount() const
{
    return FTable.RowCount();
}

QVariant TPersonDataset::Field(const QString &AName) const
{
    TPersonField field;
    if (!PersonFieldByName(AName, field) || FRow < 0 || FRow >= FTable.RowCount())
        return QVariant();
    return FTable.Value(FRow, field);
}

bool TPersonDataset::RowsWithText(const QString &AName, const QString &AText, QList<int> &ARows) const
{
    ARows.clear();
    TPersonField field;
    // The index names only the first row of an id: an id that several rows share (the empty one of many) is
    // left to the walk.
    if (AText.isEmpty() || !PersonFieldByName(AName, field) || field != TPersonField::cExtUserID)
        return false;
    int count = 0;
    const int index = FTable.FindExtUserID(AText, &count);
    if (count > 1)
        return false;
    // The index ignores letter case, so it finds every row that equals the text and perhaps a few more.
    const int row = index < 0 ? -1 : FTable.VisibleRowOf(index);
    if (row >= 0)
        ARows.append(row);
    return true;
}
