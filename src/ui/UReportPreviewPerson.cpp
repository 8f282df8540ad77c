/*
 * Finds out whether a report template needs person rows and supplies a person for its preview.
 * ReadsPersons walks the template's object tree; PreviewPersons hands back a filled data set or
 * falls back to a static one-row sample; PreviewPersonId then picks a row and leaves it as the
 * current one of the data set it was given.
 */
#include "ui/UReportPreviewPerson.h"

#include "desk/TPersonDataset.h"
#include "persons/TPersonTable.h"
#include "reports/IReportDataset.h"
#include "reports/TReportTemplate.h"

#include <QDate>

namespace {

const QString cPersonen = QStringLiteral("Personen");
const QString cExtUserIDField = QStringLiteral("cExtUserID");

bool ObjectReadsPersons(const TReportObject &AObject)
{
    for (const QString &attribute : {QStringLiteral("DataSet"), QStringLiteral("DataSetName")})
        if (AObject.Attribute(attribute).compare(cPersonen, Qt::CaseInsensitive) == 0)
            return true;
    // Children are searched depth first, and the first match ends the search.
    for (const TReportObject &child : AObject.Children())
        if (ObjectReadsPersons(child))
            return true;
    return false;
}

} // namespace

bool ReadsPersons(const TReportTemplate &ATemplate)
{
    return ObjectReadsPersons(ATemplate.Root());
}

IReportDataset *PreviewPersons(IReportDataset *APersons)
{
    if (APersons && APersons->RowCount() > 0)
        return APersons;
    static TPersonTable table;
    static TPersonDataset dataset(table);
    // The sample row is added only while the table is still closed, so repeated calls reuse one
    // row.
    if (!table.IsOpen()) {
        table.Open();
        TPersonRecord sample;
        sample.cExtUserID = QStringLiteral("0000");
        sample.cVorname = QStringLiteral("Erika");
        sample.cNachname = QStringLiteral("Mustermann");
        sample.dZutrittVon = QDate(QDate::currentDate().year(), 1, 1);
        sample.dZutrittBis = QDate(QDate::currentDate().year(), 12, 31);
        table.AppendRecord(sample);
    }
    return &dataset;
}

QString PreviewPersonId(IReportDataset &APersons, const QString &ASelectedId)
{
    const int rows = APersons.RowCount();
    if (rows == 0)
        return QString();
    if (!ASelectedId.isEmpty()) {
        QList<int> candidates;
        // When RowsWithText returns false, each row becomes a candidate; the exact, case-sensitive
        // comparison below decides in both cases.
        if (!APersons.RowsWithText(cExtUserIDField, ASelectedId, candidates))
            for (int row = 0; row < rows; ++row)
                candidates.append(row);
        for (int row : candidates) {
            APersons.SetCurrentRow(row);
            if (APersons.Field(cExtUserIDField).toString() == ASelectedId)
                return ASelectedId;
        }
    }
    APersons.SetCurrentRow(0);
    return APersons.Field(cExtUserIDField).toString();
}
