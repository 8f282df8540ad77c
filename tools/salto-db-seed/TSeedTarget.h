#pragma once

#include <QSqlDatabase>
#include <QString>

#include <optional>

// The database the seeder fills: an SQLite file or a PostgreSQL database.
class TSeedTarget {
public:
    static TSeedTarget Sqlite(const QString &APath);
    // AConnectInfo: space-separated key=value pairs with the keys host, port, user, password and dbname
    // (dbname required); host may be a socket folder. Empty on a malformed text, with the reason.
    static std::optional<TSeedTarget> Postgres(const QString &AConnectInfo, QString &AError);

    // Opens the connection AConnectionName; an SQLite file is replaced by an empty one first.
    bool Open(const QString &AConnectionName, QSqlDatabase &ADb, QString &AError) const;
    // For messages: the file, or host/port/database.
    QString Describe() const;

private:
    TSeedTarget() = default;

    QString FDriver;
    QString FHost;
    int FPort = -1;
    QString FUser;
    QString FPassword;
    QString FDatabase;
};
