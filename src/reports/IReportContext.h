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
    // Page, Page#, TotalPages, TotalPages#, Line, Line# of the report being printed; false when unknown here.
    virtual bool SystemVariable(const QString &AName, QVariant &AValue) const
    {
        Q_UNUSED(AName);
        Q_UNUSED(AValue);
        return false;
    }
    // An aggregate (SUM, MIN, MAX, AVG, COUNT) of AExpression over the rows of the data band ABand; false with
    // AError set when it cannot be computed. AExpression is the argument as written (empty for COUNT); ABand is
    // empty when the template names none (the band the footer belongs to); AFlags as written, 0 when absent.
    virtual bool Aggregate(const QString &AFunction, const QString &AExpression, const QString &ABand, int AFlags,
                           QVariant &AValue, QString &AError) const
    {
        Q_UNUSED(AFunction);
        Q_UNUSED(AExpression);
        Q_UNUSED(ABand);
        Q_UNUSED(AFlags);
        Q_UNUSED(AValue);
        Q_UNUSED(AError);
        return false;
    }
};
