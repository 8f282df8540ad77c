#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

// A data set a master band is bound to by name: rows are walked with SetCurrentRow, fields read by name.
class IReportDataset {
public:
    virtual ~IReportDataset() = default;
    virtual int RowCount() const = 0;
    virtual void SetCurrentRow(int ARow) = 0;
    // The field of the current row; an invalid QVariant when there is no such field.
    virtual QVariant Field(const QString &AName) const = 0;
    // The field names, as the designer offers them; empty when the data set cannot list them.
    virtual QStringList FieldNames() const { return {}; }
    // The rows whose text field AName may equal AText, ascending: every row where it does is among them, others
    // may be too, so the caller still tests each. False when the data set cannot tell faster than by a walk over
    // all rows; a master band filter on a person's id then needs no walk through the whole table.
    virtual bool RowsWithText(const QString &AName, const QString &AText, QList<int> &ARows) const
    {
        Q_UNUSED(AName)
        Q_UNUSED(AText)
        Q_UNUSED(ARows)
        return false;
    }
};
