/*
 * Holds one constant row of driver names and SQL texts per database engine, so callers run the
 * same code against each engine and swap just the statement text. The rows are built on the first
 * lookup and live until the program ends, so pointers and references to them may be kept. A row is
 * found by its provider text or by its enum value; the latter serves directly as an array index,
 * which ties the order of the rows to the order of TDBEngine.
 */
#include "db/TSqlDialect.h"

#include <QStringList>

#include <array>

namespace {

// ALike compares a column with a pattern parameter; AEscape follows each pattern.
QString SearchUsers(const QString &ALike, const QString &AEscape = QString())
{
    // Both markers are filled in one call: "like" and an empty escape give "e.ExtID like :p1",
    // while "ilike" and " escape ''" give "e.ExtID ilike :p1 escape ''". The seven placeholders
    // carry the same pattern under separate names, and SearchSaltoDb binds them as p1 to p7, so a
    // further column needs a further number there too.
    return QStringLiteral("select e.ExtID from tb_Users_Ext e inner join tb_Users u on u.id_user = e.id_user "
                          "where u.type = 1 and (e.ExtID %1 :p1%2 or u.name %1 :p2%2 or u.Dummy1 %1 :p3%2 "
                          "or u.Dummy2 %1 :p4%2 or u.Dummy3 %1 :p5%2 or u.Dummy4 %1 :p6%2 or u.Dummy5 %1 :p7%2)")
        .arg(ALike, AEscape);
}

// The initializers carry no field names and must follow the member order of TSqlDialect exactly.
// Every member after Engine is a QString, so two swapped texts would still compile and fail only
// when the statement runs.
const std::array<TSqlDialect, 3> &Dialects()
{
    // The identity queries take a table name. PostgreSQL derives the sequence that "serial"
    // creates from it: BadgoraSignature becomes badgorasignature_id_seq. There and in SQLite,
    // coalesce turns a missing sequence entry into 0 instead of null.
    static const std::array<TSqlDialect, 3> dialects{{
        {TDBEngine::SqlServer, QStringLiteral("SQL Server"), QStringLiteral("QODBC"), QStringLiteral("master"),
         QStringLiteral("select name from sys.databases"),
         QStringLiteral("if not exists (select name from sys.databases where name = 'Quilldoor')\n\r"
                        "create database Quilldoor"),
         // Catalogue views in lower case: in a database with a case-sensitive collation "SYS.TABLES" is
         // an unknown object (error 208).
         QStringLiteral("select count(*) from sys.tables where name = :name"),
         QStringLiteral("select count(*) from sys.columns c left join sys.tables t on c.object_id = t.object_id "
                        "where upper(t.name) = upper(:tab) and upper(c.name) = upper(:field)"),
         QStringLiteral("select IDENT_CURRENT(:tab)"), QStringLiteral("GetDate()"),
         QStringLiteral("create table BadgoraSignature (id int identity(1,1) not null primary key, "
                        "dZeitpunkt DateTime not null default GetDate(), cExtUserId nVarChar(32) not null, "
                        "Picture varbinary(MAX) null, Data varbinary(MAX) null)"),
         // Added to a table that has rows: SQL Server fills them with the default only "with values"
         // (else they stay null); the other engines always fill them.
         QStringLiteral("nVarChar(500) default '' with values"), SearchUsers(QStringLiteral("like")),
         QStringLiteral("select top 1 p.Picture from tb_Users_Picture p inner join tb_Users_Ext e "
                        "on e.id_user = p.id_user where e.ExtID = :id")},
        {TDBEngine::PostgreSQL, QStringLiteral("PostgreSQL"), QStringLiteral("QPSQL"), QStringLiteral("postgres"),
         QStringLiteral("select datname from pg_catalog.pg_database where not datistemplate"),
         QStringLiteral("create database \"Quilldoor\""),
         QStringLiteral("select count(*) from information_schema.tables "
                        "where table_schema = current_schema() and lower(table_name) = lower(:name)"),
         QStringLiteral("select count(*) from information_schema.columns where table_schema = current_schema() "
                        "and upper(table_name) = upper(:tab) and upper(column_name) = upper(:field)"),
         QStringLiteral("select coalesce((select last_value from pg_catalog.pg_sequences "
                        "where sequencename = lower(:tab) || '_id_seq'), 0)"),
         QStringLiteral("now()"),
         QStringLiteral("create table BadgoraSignature (id serial not null primary key, "
                        "dZeitpunkt timestamp not null default now(), cExtUserId varchar(32) not null, "
                        "Picture bytea null, Data bytea null)"),
         // The search's wildcards are those of SQL Server, where a backslash is an ordinary character;
         // PostgreSQL would take it as the pattern's escape.
         QStringLiteral("varchar(500) default ''"), SearchUsers(QStringLiteral("ilike"), QStringLiteral(" escape ''")),
         QStringLiteral("select p.Picture from tb_Users_Picture p inner join tb_Users_Ext e "
                        "on e.id_user = p.id_user where e.ExtID = :id limit 1")},
        {TDBEngine::SQLite, QStringLiteral("SQLite"), QStringLiteral("QSQLITE"), QString(), QString(), QString(),
         QStringLiteral("select count(*) from sqlite_master where type = 'table' and name = :name collate nocase"),
         QStringLiteral("select count(*) from sqlite_master t, pragma_table_info(t.name) c "
                        "where t.type = 'table' and upper(t.name) = upper(:tab) and upper(c.name) = upper(:field)"),
         QStringLiteral("select coalesce((select seq from sqlite_sequence where name = :tab collate nocase), 0)"),
         QStringLiteral("datetime('now', 'localtime')"),
         QStringLiteral("create table BadgoraSignature (id integer not null primary key autoincrement, "
                        "dZeitpunkt datetime not null default (datetime('now', 'localtime')), "
                        "cExtUserId varchar(32) not null, Picture blob null, Data blob null)"),
         QStringLiteral("varchar(500) default ''"), SearchUsers(QStringLiteral("like")),
         QStringLiteral("select p.Picture from tb_Users_Picture p inner join tb_Users_Ext e "
                        "on e.id_user = p.id_user where e.ExtID = :id limit 1")},
    }};
    return dialects;
}

} // namespace

// A linear search over the rows. An empty text matches none of them, since each row has a provider
// name.
const TSqlDialect *DialectForProvider(const QString &AProvider)
{
    for (const TSqlDialect &dialect : Dialects()) {
        // Blanks around the text are ignored as well as letter case: " sqlite " finds the SQLite
        // row.
        if (dialect.cProvider.compare(AProvider.trimmed(), Qt::CaseInsensitive) == 0)
            return &dialect;
    }
    // An unknown provider is an ordinary result here, so the caller has to test for null before
    // using the row.
    return nullptr;
}

const TSqlDialect &Dialect(TDBEngine AEngine)
{
    // There is no range check: SqlServer is 0, PostgreSQL 1 and SQLite 2, matching the rows above.
    // A new engine needs its enumerator, a row at the same position and a larger array size.
    return Dialects()[static_cast<std::size_t>(AEngine)];
}

// The names come from the rows themselves, so each one offered is also accepted by
// DialectForProvider.
QStringList ProviderNames()
{
    QStringList names;
    for (const TSqlDialect &dialect : Dialects())
        names.append(dialect.cProvider);
    return names;
}
