#pragma once

#include <QString>

enum class TDBEngine { SqlServer, PostgreSQL, SQLite };

// Everything that differs between the database engines: the Qt driver, the catalogue queries,
// type names and the statement texts that use them. Everything else is shared. Values always
// travel as bound parameters (":name"); only constant table, column and type names are text.
struct TSqlDialect {
    TDBEngine Engine;
    QString cProvider;        // the PROVIDER setting that selects it
    QString cDriver;          // Qt SQL driver
    QString cAdminDatabase;   // where databases are listed and created ("master")
    QString cListDatabases;   // one column: the database names (empty for SQLite: files are listed)
    QString cCreateQuilldoor; // creates "Quilldoor" only when it is missing
    QString cTableExists;     // :name → count
    QString cFieldExists;     // :tab, :field → count (names compared upper-cased)
    QString cLastId;          // :tab → current identity value
    QString cServerTime;      // expression for the server's current time
    QString cCreateSignatureTable;
    QString cSigTextType;     // type and default of cSigText, filling the rows of an existing table
    QString cSearchUsers;     // :p1..:p7 → ExtID
    QString cFetchPhoto;      // :id → Picture of at most one row
};

// The dialect for a PROVIDER text ("SQL Server", "PostgreSQL", "SQLite"; letter case ignored);
// null for any other text.
const TSqlDialect *DialectForProvider(const QString &AProvider);
const TSqlDialect &Dialect(TDBEngine AEngine);

// The providers offered to the operator, in this order.
QStringList ProviderNames();

inline const QString cQuilldoor = QStringLiteral("Quilldoor");
