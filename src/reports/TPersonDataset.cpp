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
