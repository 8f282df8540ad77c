#pragma once

#include <QString>
#include <QVariant>

// A data set a master band is bound to by name: rows are walked with SetCurrentRow, fields read by name.
class IReportDataset {
public:
    virtual ~IReportDataset() = default;
    virtual int RowCount() const = 0;
    virtual void SetCurrentRow(int ARow) = 0;
    // The field of the current row; an invalid QVariant when there is no such field.
    virtual QVariant Field(const QString &AName) const = 0;
};
