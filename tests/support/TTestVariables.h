#pragma once

#include "reports/IReportContext.h"

#include <QHash>

// Report variables and fields of the current row set by a test, as a caller of the renderer or the designer
// hands them over.
class TTestVariables : public IReportContext {
public:
    bool Variable(const QString &AName, QVariant &AValue) const override
    {
        return Find(FValues, AName.toLower(), AValue);
    }
    bool Field(const QString &ADataset, const QString &AField, QVariant &AValue) const override
    {
        return Find(FFields, ADataset + QLatin1Char('.') + AField, AValue);
    }
    void Set(const QString &AName, const QVariant &AValue) { FValues.insert(AName.toLower(), AValue); }
    // A field as <ADataset."AField"> reads it (letter case as written).
    void SetField(const QString &ADataset, const QString &AField, const QVariant &AValue)
    {
        FFields.insert(ADataset + QLatin1Char('.') + AField, AValue);
    }

private:
    static bool Find(const QHash<QString, QVariant> &AValues, const QString &AKey, QVariant &AValue)
    {
        const auto it = AValues.constFind(AKey);
        if (it == AValues.constEnd())
            return false;
        AValue = it.value();
        return true;
    }

    QHash<QString, QVariant> FValues;
    QHash<QString, QVariant> FFields; // "Personen.cVorname"
};
