#pragma once

#include "reports/IReportContext.h"

#include <QHash>

// Report variables set by a test, as a caller of the renderer or the designer hands them over.
class TTestVariables : public IReportContext {
public:
    bool Variable(const QString &AName, QVariant &AValue) const override
    {
        const auto it = FValues.constFind(AName.toLower());
        if (it == FValues.constEnd())
            return false;
        AValue = it.value();
        return true;
    }
    bool Field(const QString &, const QString &, QVariant &) const override { return false; }
    void Set(const QString &AName, const QVariant &AValue) { FValues.insert(AName.toLower(), AValue); }

private:
    QHash<QString, QVariant> FValues;
};
