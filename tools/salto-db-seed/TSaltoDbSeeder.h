#pragma once

#include "TSimUsers.h"

#include <QSqlDatabase>
#include <QString>

enum class TPhotoKind { None, Jpeg, Png };

struct TSeedCounts {
    qsizetype iPersons = 0;
    qsizetype iOthers = 0;
    qsizetype iJpegs = 0;
    qsizetype iPngs = 0;
};

// Writes the tables of the SALTO database that Badgora reads (tb_Users, tb_Users_Ext, tb_Users_Picture)
// for a set of simulator users, so that the database and the SHIP simulator describe the same people.
class TSaltoDbSeeder {
public:
    // Rows of type 0 (not persons) with ExtIDs unknown to SHIP; ids 1 to 3, the persons follow from 4.
    static constexpr int cOtherRows = 3;

    // APosition counts the users from 1 in ExtUserID order: every 7th gets a PNG, every other 3rd a JPEG.
    static TPhotoKind PhotoAt(qsizetype APosition);
    // "Nachname, Vorname", as SALTO lists people.
    static QString DisplayName(const QString &AFirstName, const QString &ALastName);

    // Replaces the three tables and fills them in one transaction.
    static bool Seed(QSqlDatabase &ADb, const TSimUsers &AUsers, TSeedCounts &ACounts, QString &AError);
};
