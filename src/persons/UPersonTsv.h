#pragma once

#include <QString>

class QTextStream;
class TPersonTable;

// Persons as tab-separated text: a header line of field names, then one line per visible row; dates as
// yyyy-MM-dd, flags as 1/0. The command line writes it and reads it back to print cards offline.

void WritePersonsTsv(const TPersonTable &ATable, QTextStream &AOut);
// Appends the persons of the file to ATable (which must be open). Columns are matched by the header's field
// names, unknown columns are ignored. False with a German message naming the line on malformed input;
// rows read before the faulty line stay in the table.
bool ReadPersonsTsv(const QString &AFileName, TPersonTable &ATable, QString &AError);
