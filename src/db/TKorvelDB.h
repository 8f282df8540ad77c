#pragma once

#include "db/TKorvelQuery.h"
#include "db/TSqlDialect.h"
#include "db/UConnectDialog.h"

#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <memory>

// One of the two database connections: configured from its section of CONFIG.INI, opened anew by
// every ConnectDB, offered to the operator's login dialog when it cannot be opened. The SALTO
// database (section DB) is only read; the signature twin TKorvelDB2 (section DB2) creates its
// database and table.
class TKorvelDB {
public:
    TKorvelDB(const QString &ASection, const QString &ADefaultDatabase, const QString &AConnectionName);
    virtual ~TKorvelDB();
    TKorvelDB(const TKorvelDB &) = delete;
    TKorvelDB &operator=(const TKorvelDB &) = delete;

    QString sName;
    QString sIni;
    bool bDBConnected = false;

    // A query on this connection. Only tests call this today; kept as part of the database interface.
    std::unique_ptr<TKorvelQuery> CreateKorvelQuery();
    // Field 0 of the first row; 0, empty or null when there is no row. Statement errors throw EBadgoraError.
    // Only tests call these four today; kept as part of the database interface.
    int SelectFirstAsInteger(const QString &sSQL);
    QString SelectFirstAsString(const QString &sSQL);
    double SelectFirstAsFloat(const QString &sSQL);
    QVariant SelectFirstAsVariant(const QString &sSQL);
    // True on success, false with the operator's message in AError; never throws.
    bool ExecSQL(const QString &sSQL, QString &AError);
    bool ExecConnectDialog();
    // The identity last inserted into table ATab, in the engine's own way. Only tests call this today; kept
    // as part of the database interface.
    qint64 GetLastId(const QString &ATab);
    // Opens the connection anew from the settings; when that fails, the login dialog (the signature
    // twin first tries to create its database).
    bool ConnectDB();
    void DisconnectDB();
    QSqlDatabase GetDBConnection() const;
    // Closes, offers the login dialog and ends the application when it is confirmed, else reconnects.
    // Only tests call this today; kept as part of the database interface.
    void ChangeDBConnection();
    virtual bool CreateDB();
    // The value of AName in the database's table Config (cArt, cWert); set adds the row when it is missing.
    // An empty name reads empty and writes nothing. Only tests call these today; kept as part of the
    // database interface.
    QString GetConfig(const QString &AName);
    void SetConfig(const QString &AName, const QString &AValue);
    virtual bool CreateDatabaseAndConnect();
    void Save2IniFile();

    const QString &Section() const { return FcSection; }
    const QString &DefaultDatabase() const { return FcDefaultDatabase; }
    // The values on the connection: from the settings or the login dialog.
    const TConnectionParams &Params() const { return FParams; }
    void SetParams(const TConnectionParams &AParams) { FParams = AParams; }
    // The dialect of the configured provider; null for an unknown provider.
    const TSqlDialect *CurrentDialect() const { return DialectForProvider(FParams.cProvider); }
    // The same, throwing EBadgoraError for an unknown provider: for statements that need the engine's text.
    const TSqlDialect &RequireDialect() const;
    // How ConnectDB tells a failure: false, and LastError then says why the last attempt to open failed
    // (the driver's message, or why the signature database could not be created); never empty after a
    // failed ConnectDB.
    const QString &LastError() const { return FcLastError; }
    bool IsOpen() const;
    // Reopens a lost connection with the current values; used by queries to retry once.
    bool Reopen();

    // The databases on the server of AParams; false with a message when they cannot be listed.
    static bool ListDatabases(const TConnectionParams &AParams, QStringList &ANames, QString &AError);
    // The file behind an SQLite DATABASE: relative paths below the data folder, ".db" when no suffix.
    static QString SqliteFilePath(const QString &ADatabase);
    // The ODBC connection string for SQL Server; every value braced, the application name "KorvelIT".
    static QString SqlServerConnectionString(const TConnectionParams &AParams);

protected:
    // Opens the connection with FParams; ACreate allows SQLite to create a missing file.
    bool OpenConnection(bool ACreate);
    void CloseConnection();
    virtual bool AfterFailedOpen();
    void SetLastError(const QString &AError) { FcLastError = AError; }
    // Runs a statement with bound values; throws EBadgoraError on a statement error.
    QVariant SelectFirst(const QString &sSQL, const QList<QPair<QString, QVariant>> &AParams = {});

private:
    QString FcSection;
    QString FcDefaultDatabase;
    QString FcConnectionName;
    TConnectionParams FParams;
    QString FcLastError;
};

// The signature database's connection.
class TKorvelDB2 : public TKorvelDB {
public:
    TKorvelDB2(const QString &AConnectionName = QStringLiteral("dtmDB2.uniConn"));

    // Creates the signature table or adds its newer column; always true. Throws EBadgoraError when the
    // table or its column cannot be looked up.
    bool CreateDB() override;
    bool CreateDatabaseAndConnect() override;
    bool FieldExists(const QString &ATab, const QString &AField);
    // Adds a column; false when it exists, fails, or a name is no plain identifier (letters, digits, "_").
    bool CreateField(const QString &ATab, const QString &AFieldName, const QString &ATyp);
    bool TableExists(const QString &AName);

protected:
    bool AfterFailedOpen() override;
};

// Names the operator may not choose as the database: replaced by the twin's default.
bool IsSystemDatabase(const QString &AName);
