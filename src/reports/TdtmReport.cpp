/*
 * Supplies what a report run needs besides the template: a context that resolves no names, the
 * list of bound data sets, and answers to user-function calls. A call must pass the name list
 * before CallReportFunction computes it.
 */
#include "reports/TdtmReport.h"

#include "reports/UReportFunctions.h"
#include "reports/UReportValues.h"

#include <QStringList>

TdtmReport *dtmReport = nullptr;

namespace {

// The names the user-function event answers, upper-cased as it compares them.
const QStringList cUserFunctionNames = {
    QStringLiteral("ENDOFTHEYEAR"),  QStringLiteral("ENDOFTHEMONTH"),   QStringLiteral("ENDOFTHEWEEK"),
    QStringLiteral("ENDOFTHEDAY"),   QStringLiteral("STARTOFTHEMONTH"), QStringLiteral("STARTOFTHEWEEK"),
    QStringLiteral("STARTOFTHEDAY"), QStringLiteral("STARTOFTHEYEAR"),  QStringLiteral("INCMINUTE"),
    QStringLiteral("INCWEEK"),       QStringLiteral("INCDAY"),          QStringLiteral("MINUTETOTIMESTR")};

} // namespace

class TdtmReport::TNoVariables : public IReportContext {
public:
    bool Variable(const QString &, QVariant &) const override { return false; }
    bool Field(const QString &, const QString &, QVariant &) const override { return false; }
};

// Set on construction because Variables() dereferences the pointer without a null test.
TdtmReport::TdtmReport() : FVariables(std::make_shared<TNoVariables>()) {}

const IReportContext &TdtmReport::Variables() const
{
    return *FVariables;
}

TReportDatasetList TdtmReport::Datasets() const
{
    TReportDatasetList datasets;
    // A pipe lacking either its data set or its name yields an empty list, so no entry carries a
    // null pointer.
    if (frxDBDataset1.DataSet && !frxDBDataset1.UserName.isEmpty())
        datasets.append(qMakePair(frxDBDataset1.UserName, frxDBDataset1.DataSet));
    return datasets;
}

bool TdtmReport::frxRep1UserFunction(const QString &AMethodName, const QVariantList &AParams, QVariant &AResult) const
{
    // The list lookup is case-sensitive: "IncDay" matches only as "INCDAY".
    const QString name = AMethodName.toUpper();
    if (!cUserFunctionNames.contains(name))
        return false;
    const QVariant value = CallReportFunction(name, AParams);
    // Assigned after the call, so an exception from it leaves AResult unchanged.
    AResult = ReportIsDate(value) ? QVariant(ReportDaysFromDateTime(value.toDateTime())) : value;
    return true;
}
