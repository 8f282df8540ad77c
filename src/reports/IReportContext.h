#pragma once

#include <QString>
#include <QVariant>

// What an expression of a template can read: the report variables and the current row of the bound data set.
class IReportContext {
public:
    virtual ~IReportContext() = default;
    // A report variable by name (category-independent, letter case ignored); false when unknown.
    virtual bool Variable(const QString &AName, QVariant &AValue) const = 0;
    // A field of a bound dataset's current row; false when unknown.
    virtual bool Field(const QString &ADataset, const QString &AField, QVariant &AValue) const = 0;
};
