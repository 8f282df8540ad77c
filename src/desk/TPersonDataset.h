#pragma once

#include "reports/IReportDataset.h"

class TPersonTable;

// The visible rows of a person table (its current filter applies) as a report data set.
class TPersonDataset : public IReportDataset {
public:
    explicit TPersonDataset(const TPersonTable &ATable) : FTable(ATable) {}

    int RowCount() const override;
    void SetCurrentRow(int ARow) override { FRow = ARow; }
    QVariant Field(const QString &AName) const override;
    QStringList FieldNames() const override;
    // Answered from the table's ExtUserID index for cExtUserID; other fields are walked by the caller.
    bool RowsWithText(const QString &AName, const QString &AText, QList<int> &ARows) const override;

private:
    const TPersonTable &FTable;
    int FRow = 0;
};
