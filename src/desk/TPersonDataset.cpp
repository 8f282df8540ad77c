#include "desk/TPersonDataset.h"

#include "persons/TPersonTable.h"

#include <QDate>

int TPersonDataset::RowCount() const
{
    return FTable.RowCount();
}

QVariant TPersonDataset::Field(const QString &AName) const
{
    TPersonField field;
    if (!PersonFieldByName(AName, field) || FRow < 0 || FRow >= FTable.RowCount())
        return QVariant();
    // A date the person does not have (no end of access) is an empty value of a known field; an invalid
    // variant would tell the report that the dataset has no such field at all.
    const QVariant value = FTable.Value(FRow, field);
    return value.isValid() ? value : QVariant(QMetaType::fromType<QDate>());
}

QStringList TPersonDataset::FieldNames() const
{
    QStringList names;
    for (const TPersonFieldDef &def : PersonFieldDefs())
        names.append(def.cName);
    return names;
}

bool TPersonDataset::RowsWithText(const QString &AName, const QString &AText, QList<int> &ARows) const
{
    ARows.clear();
    TPersonField field;
    if (AText.isEmpty() || !PersonFieldByName(AName, field) || field != TPersonField::cExtUserID)
        return false;
    // The index ignores letter case, so it finds every row that equals the text and perhaps a few more; rows
    // the table's filter hides are no rows of the data set.
    const QList<int> indexes = FTable.FindAllExtUserID(AText);
    for (const int index : indexes) {
        const int row = FTable.VisibleRowOf(index);
        if (row >= 0)
            ARows.append(row);
    }
    return true;
}
