/*
 * Turns the command line's choice of database into connection settings and opens a Qt SQL
 * connection from them. Sqlite and Postgres are the ways to obtain a filled-in target, and Open
 * and Describe then branch on the driver name stored there. Nothing touches a file or server until
 * Open.
 */
#include "TSeedTarget.h"

#include <QFile>
#include <QRegularExpression>
#include <QSqlError>

TSeedTarget TSeedTarget::Sqlite(const QString &APath)
{
    TSeedTarget target;
    target.FDriver = QStringLiteral("QSQLITE");
    target.FDatabase = APath;
    return target;
}

std::optional<TSeedTarget> TSeedTarget::Postgres(const QString &AConnectInfo, QString &AError)
{
    TSeedTarget target;
    target.FDriver = QStringLiteral("QPSQL");
    // Values cannot be quoted: a space inside one splits it, and the rest is read as a pair of its
    // own. A repeated key overwrites the earlier value.
    const QStringList pairs = AConnectInfo.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts);
    for (const QString &pair : pairs) {
        // Only the first '=' separates, so "password=a=b" yields the value "a=b". A pair starting
        // with '=' has no key and is rejected.
        const qsizetype equals = pair.indexOf(QLatin1Char('='));
        if (equals <= 0) {
            AError = QStringLiteral("expected key=value, got \"%1\"").arg(pair);
            return std::nullopt;
        }
        const QString key = pair.left(equals);
        const QString value = pair.mid(equals + 1);
        if (key == QStringLiteral("host")) {
            target.FHost = value;
        } else if (key == QStringLiteral("port")) {
            bool ok = false;
            target.FPort = value.toInt(&ok);
            if (!ok || target.FPort <= 0 || target.FPort > 0xFFFF) {
                AError = QStringLiteral("invalid port \"%1\"").arg(value);
                return std::nullopt;
            }
        } else if (key == QStringLiteral("user")) {
            target.FUser = value;
        } else if (key == QStringLiteral("password")) {
            target.FPassword = value;
        } else if (key == QStringLiteral("dbname")) {
            target.FDatabase = value;
        } else {
            AError = QStringLiteral("unknown key \"%1\" (host, port, user, password, dbname)").arg(key);
            return std::nullopt;
        }
    }
    if (target.FDatabase.isEmpty()) {
        AError = QStringLiteral("dbname is missing");
        return std::nullopt;
    }
    return target;
}

bool TSeedTarget::Open(const QString &AConnectionName, QSqlDatabase &ADb, QString &AError) const
{
    // The driver is tested first, so a PostgreSQL database name is never taken for a file to
    // delete.
    if (FDriver == QStringLiteral("QSQLITE") && QFile::exists(FDatabase) && !QFile::remove(FDatabase)) {
        AError = QStringLiteral("cannot replace %1").arg(FDatabase);
        return false;
    }
    // Registers the connection under its name; the caller removes it once its handle is gone.
    ADb = QSqlDatabase::addDatabase(FDriver, AConnectionName);
    if (!ADb.isValid()) {
        AError = QStringLiteral("the Qt driver %1 is not installed").arg(FDriver);
        return false;
    }
    ADb.setDatabaseName(FDatabase);
    ADb.setHostName(FHost);
    // Still -1 if no port was given, which leaves the choice to the driver.
    ADb.setPort(FPort);
    ADb.setUserName(FUser);
    ADb.setPassword(FPassword);
    if (!ADb.open()) {
        AError = ADb.lastError().text();
        return false;
    }
    return true;
}

// Leaves out user and password, since main prints the text.
QString TSeedTarget::Describe() const
{
    if (FDriver == QStringLiteral("QSQLITE"))
        return FDatabase;
    return QStringLiteral("PostgreSQL %1:%2/%3")
        .arg(FHost.isEmpty() ? QStringLiteral("(default)") : FHost,
             FPort > 0 ? QString::number(FPort) : QStringLiteral("(default)"), FDatabase);
}
