#pragma once

#include <QString>

class IReportDataset;
class TReportTemplate;

// The person a card shows in a preview, so that a preview never shows an empty card: the selected person,
// else the first person of the table, else a sample person.

// True when a band or the data set list of ATemplate reads the data set "Personen".
bool ReadsPersons(const TReportTemplate &ATemplate);
// APersons when it has rows, else a data set with one sample person that lives as long as the program.
IReportDataset *PreviewPersons(IReportDataset *APersons);
// ASelectedId when APersons holds that person, else the ExtUserID of its first row; empty without rows.
QString PreviewPersonId(IReportDataset &APersons, const QString &ASelectedId);
