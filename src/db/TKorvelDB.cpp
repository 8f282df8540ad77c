/*
 * Opens and looks after one named Qt SQL connection per object, for SQL Server, PostgreSQL or
 * SQLite, with the differences between the engines taken from a dialect. ConnectDB reads the
 * parameters from the INI section and passes them through OpenConnection and Configure; when that
 * fails, AfterFailedOpen decides what happens next. The connection itself lives in Qt's registry
 * under FcConnectionName, so methods fetch it by name instead of keeping a handle. TKorvelDB2 adds
 * creating its own database, table and column. Parameters must be set before OpenConnection, which
 * works from FParams.
 */
#include "db/TKorvelDB.h"

#include "foundation/EBadgoraError.h"
#include "foundation/UBusyCursor.h"
#include "foundation/UFolders.h"
#include "foundation/USettings.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSqlError>
#include <QSqlQuery>
#include <QUuid>

namespace {

const QStringList cSystemDatabases{QStringLiteral("master"), QStringLiteral("model"), QStringLiteral("msdb"),
                                   QStringLiteral("tempdb")};
const QString cApplicationName = QStringLiteral("KorvelIT");

// A value of an ODBC connection string, braced so that ";", "=" and "}" cannot end it early.
QString OdbcValue(const QString &AValue)
{
    // A closing brace inside the value is doubled, which ODBC reads as one literal brace: a;b}c
    // becomes {a;b}}c}.
    return QLatin1Char('{') + QString(AValue).replace(QLatin1Char('}'), QStringLiteral("}}")) + QLatin1Char('}');
}

QString OdbcDriver()
{
#ifdef Q_OS_WIN
    return QStringLiteral("{ODBC Driver 17 for SQL Server}");
#else
    // The first library file that exists wins and is given to the driver manager as a path.
    // Without one, the name FreeTDS is left for the driver manager to resolve from its own
    // configuration.
    for (const QString &path : {QStringLiteral("/usr/lib/x86_64-linux-gnu/odbc/libtdsodbc.so"),
                                QStringLiteral("/usr/lib/aarch64-linux-gnu/odbc/libtdsodbc.so"),
                                QStringLiteral("/usr/lib/odbc/libtdsodbc.so")}) {
        if (QFile::exists(path))
            return path;
    }
    return QStringLiteral("{FreeTDS}");
#endif
}

} // namespace

QString TKorvelDB::SqlServerConnectionString(const TConnectionParams &AParams)
{
    QString text = QStringLiteral("DRIVER=") + OdbcDriver();
#ifdef Q_OS_WIN
    // The port belongs inside the braces here, because this driver takes it as part of the server
    // value: db1 with port 1433 gives SERVER={db1,1433}. A port of 0 or less is left out.
    text += QStringLiteral(";SERVER=") +
            OdbcValue(AParams.iPort > 0 ? AParams.cServer + QLatin1Char(',') + QString::number(AParams.iPort)
                                        : AParams.cServer);
#else
    // FreeTDS takes the port as a key of its own, so the same values give SERVER={db1};PORT=1433.
    text += QStringLiteral(";SERVER=") + OdbcValue(AParams.cServer);
    if (AParams.iPort > 0)
        text += QStringLiteral(";PORT=") + QString::number(AParams.iPort);
    text += QStringLiteral(";TDS_Version=7.4;ClientCharset=UTF-8");
#endif
    text += QStringLiteral(";DATABASE=") + OdbcValue(AParams.cDatabase) + QStringLiteral(";UID=") +
            OdbcValue(AParams.cUser) + QStringLiteral(";PWD=") + OdbcValue(AParams.cPassword) +
            QStringLiteral(";APP=") + cApplicationName;
    return text;
}

namespace {

// Configures ADb for the engine; false with a message when the values cannot work at all.
bool Configure(QSqlDatabase &ADb, const TSqlDialect &ADialect, const TConnectionParams &AParams, bool ACreate,
               QString &AError)
{
    // Each engine's case returns by itself; only an engine without a case reaches the message
    // after the switch.
    switch (ADialect.Engine) {
    case TDBEngine::SqlServer:
        ADb.setDatabaseName(TKorvelDB::SqlServerConnectionString(AParams));
        ADb.setConnectOptions(QStringLiteral("SQL_ATTR_LOGIN_TIMEOUT=15"));
        return true;
    case TDBEngine::PostgreSQL:
        ADb.setHostName(AParams.cServer);
        // Qt takes -1 as "no port given", and the driver then uses its default.
        ADb.setPort(AParams.iPort > 0 ? AParams.iPort : -1);
        ADb.setUserName(AParams.cUser);
        ADb.setPassword(AParams.cPassword);
        ADb.setDatabaseName(AParams.cDatabase);
        ADb.setConnectOptions(QStringLiteral("application_name=") + cApplicationName +
                              QStringLiteral(";connect_timeout=15"));
        return true;
    case TDBEngine::SQLite: {
        if (AParams.cDatabase.trimmed().isEmpty()) {
            AError = QStringLiteral("Es ist keine Datenbankdatei angegeben.");
            return false;
        }
        const QString path = TKorvelDB::SqliteFilePath(AParams.cDatabase);
        // SQLite creates a missing file when it opens it, so a mistyped name would yield a new,
        // empty database. Only a caller that passes ACreate gets past this check.
        if (!ACreate && !QFileInfo::exists(path)) {
            AError = QStringLiteral("Die Datenbank %1 existiert nicht.").arg(QDir::toNativeSeparators(path));
            return false;
        }
        ADb.setDatabaseName(path);
        return true;
    }
    }
    AError = QStringLiteral("Die Datenbank-Art von \"%1\" ist unbekannt.").arg(ADialect.cProvider);
    return false;
}

// A connection of its own under a fresh name, for listing and creating databases.
class TScratchConnection {
public:
    TScratchConnection(const TSqlDialect &ADialect)
        : FcName(QStringLiteral("scratch-") + QUuid::createUuid().toString(QUuid::WithoutBraces))
    {
        FDb = QSqlDatabase::addDatabase(ADialect.cDriver, FcName);
    }
    ~TScratchConnection()
    {
        // The order matters: Qt wants no QSqlDatabase handle left when a connection is removed, so
        // the member is emptied before removeDatabase. Queries on the connection must be gone by
        // then too.
        FDb.close();
        FDb = QSqlDatabase();
        QSqlDatabase::removeDatabase(FcName);
    }
    QSqlDatabase &Db() { return FDb; }

private:
    QString FcName;
    QSqlDatabase FDb;
};

QString UnknownProvider(const QString &AProvider)
{
    // Both values are filled in by one arg call, so a "%2" inside the provider name is not taken
    // for a placeholder.
    return QStringLiteral("Unbekannter Datenbank-Provider \"%1\" (möglich: %2).")
        .arg(AProvider, ProviderNames().join(QStringLiteral(", ")));
}

} // namespace

bool IsSystemDatabase(const QString &AName)
{
    return cSystemDatabases.contains(AName);
}

// Only stores the names. The connection is registered with Qt at the first OpenConnection that
// finds a known provider and an installed driver.
TKorvelDB::TKorvelDB(const QString &ASection, const QString &ADefaultDatabase, const QString &AConnectionName)
    : sName(QStringLiteral("SQL")), FcSection(ASection), FcDefaultDatabase(ADefaultDatabase),
      FcConnectionName(AConnectionName)
{
}

// Frees the connection name for a later object. Queries made from this object must not outlive it.
TKorvelDB::~TKorvelDB()
{
    DisconnectDB();
    if (QSqlDatabase::contains(FcConnectionName))
        QSqlDatabase::removeDatabase(FcConnectionName);
}

// Turns a configured name into a file path: "Test" becomes Test.db in the data folder, while
// "Test.sqlite" keeps its ending and an absolute path its folder. The folder and the name are
// joined without a separator, so DataFolder() has to end with one.
QString TKorvelDB::SqliteFilePath(const QString &ADatabase)
{
    QString path = ADatabase.trimmed();
    if (QDir::isRelativePath(path))
        path = DataFolder() + path;
    if (QFileInfo(path).suffix().isEmpty())
        path += QStringLiteral(".db");
    return path;
}

std::unique_ptr<TKorvelQuery> TKorvelDB::CreateKorvelQuery()
{
    return std::make_unique<TKorvelQuery>(*this);
}

// Parameters are bound before the statement is opened. A result without rows gives an invalid
// QVariant, which the typed variants below turn into 0, an empty string or 0.0, so their callers
// cannot tell "no row" from such a value.
QVariant TKorvelDB::SelectFirst(const QString &sSQL, const QList<QPair<QString, QVariant>> &AParams)
{
    TKorvelQuery query(*this);
    for (const auto &param : AParams)
        query.SetParam(param.first, param.second);
    query.OpenSQL(sSQL);
    return query.Eof() ? QVariant() : query.GetFirstFieldAsVar();
}

int TKorvelDB::SelectFirstAsInteger(const QString &sSQL)
{
    return SelectFirst(sSQL).toInt();
}

QString TKorvelDB::SelectFirstAsString(const QString &sSQL)
{
    return SelectFirst(sSQL).toString();
}

double TKorvelDB::SelectFirstAsFloat(const QString &sSQL)
{
    return SelectFirst(sSQL).toDouble();
}

QVariant TKorvelDB::SelectFirstAsVariant(const QString &sSQL)
{
    return SelectFirst(sSQL);
}

bool TKorvelDB::ExecSQL(const QString &sSQL, QString &AError)
{
    TKorvelQuery query(*this);
    return query.ExecSQL(sSQL, AError);
}

// For callers that need the dialect's statement texts and have no error result of their own: an
// unknown provider throws instead of giving a null pointer.
const TSqlDialect &TKorvelDB::RequireDialect() const
{
    const TSqlDialect *dialect = CurrentDialect();
    if (!dialect)
        throw EBadgoraError(UnknownProvider(FParams.cProvider));
    return *dialect;
}

qint64 TKorvelDB::GetLastId(const QString &ATab)
{
    return static_cast<qint64>(SelectFirst(RequireDialect().cLastId, {{QStringLiteral("tab"), ATab}}).toInt());
}

// The false keeps Qt from opening the connection as a side effect of looking it up. An
// unregistered name gives an invalid handle, for which isOpen() is false.
QSqlDatabase TKorvelDB::GetDBConnection() const
{
    return QSqlDatabase::contains(FcConnectionName) ? QSqlDatabase::database(FcConnectionName, false) : QSqlDatabase();
}

bool TKorvelDB::IsOpen() const
{
    return GetDBConnection().isOpen();
}

// Closes but leaves the connection registered, so OpenConnection can use it again. Does nothing
// before the first registration.
void TKorvelDB::CloseConnection()
{
    if (QSqlDatabase::contains(FcConnectionName))
        QSqlDatabase::database(FcConnectionName, false).close();
}

// Opens the connection with the present FParams, closing it first. On failure the reason is in
// FcLastError and the result is false; success clears the text. ACreate matters for SQLite only,
// where it allows a file that does not exist yet.
bool TKorvelDB::OpenConnection(bool ACreate)
{
    CloseConnection();
    const TSqlDialect *dialect = CurrentDialect();
    if (!dialect) {
        FcLastError = UnknownProvider(FParams.cProvider);
        return false;
    }
    // Checked before the connection is registered, so that a missing driver gives a message naming
    // it and leaves no unusable connection behind.
    if (!QSqlDatabase::isDriverAvailable(dialect->cDriver)) {
        FcLastError = QStringLiteral("Der Datenbanktreiber %1 für \"%2\" ist nicht installiert.")
                          .arg(dialect->cDriver, dialect->cProvider);
        return false;
    }
    // A connection keeps its driver for life: another provider needs a new connection.
    if (QSqlDatabase::contains(FcConnectionName) &&
        QSqlDatabase::database(FcConnectionName, false).driverName() != dialect->cDriver)
        QSqlDatabase::removeDatabase(FcConnectionName);
    QSqlDatabase db = QSqlDatabase::contains(FcConnectionName)
                          ? QSqlDatabase::database(FcConnectionName, false)
                          : QSqlDatabase::addDatabase(dialect->cDriver, FcConnectionName);
    // Also runs for a connection that is used again, because the parameters may have changed since
    // it was last opened.
    if (!Configure(db, *dialect, FParams, ACreate, FcLastError))
        return false;
    if (!db.open()) {
        FcLastError = db.lastError().text().trimmed();
        if (FcLastError.isEmpty())
            FcLastError = QStringLiteral("Die Verbindung zur Datenbank konnte nicht geöffnet werden.");
        return false;
    }
    FcLastError.clear();
    return true;
}

// Uses the parameters in memory: the INI file is not read, no dialog appears and bDBConnected
// stays as it is.
bool TKorvelDB::Reopen()
{
    return OpenConnection(false);
}

bool TKorvelDB::ConnectDB()
{
    if (sIni.isEmpty() || !QFile::exists(ProgramFolder() + sIni))
        sIni = QStringLiteral("CONFIG.INI");
    // Cleared before anything can fail, so an earlier success does not show through while the new
    // attempt runs.
    bDBConnected = false;
    CloseConnection();
    FParams.cServer = ReadConfigIni(FcSection, QStringLiteral("SERVER"));
    FParams.iPort = ReadConfigInt(FcSection, QStringLiteral("PORT"), 0);
    FParams.cUser = ReadConfigIni(FcSection, QStringLiteral("USER"));
    // The counterpart of StoredPasswordOf in Save2IniFile; the two must change together or saved
    // passwords no longer read back.
    FParams.cPassword = PasswordFromStored(ReadConfigIni(FcSection, QStringLiteral("PASS")));
    FParams.cDatabase = ReadConfigIni(FcSection, QStringLiteral("DATABASE"));
    FParams.cProvider = ReadConfigIni(FcSection, QStringLiteral("PROVIDER"));
    if (OpenConnection(false)) {
        bDBConnected = true;
        return true;
    }
    bDBConnected = AfterFailedOpen();
    return bDBConnected;
}

// The step after a failed open. Here it is the connection dialog; TKorvelDB2 first tries to create
// its database.
bool TKorvelDB::AfterFailedOpen()
{
    return ExecConnectDialog();
}

void TKorvelDB::DisconnectDB()
{
    CloseConnection();
}

bool TKorvelDB::ExecConnectDialog()
{
    IConnectDialog *dialog = ConnectDialog();
    if (!dialog)
        return false;
    // The dialog edits a copy, so cancelling leaves FParams untouched. Its callback lists the
    // databases for the values being edited; a failed listing shows as an empty list, as the error
    // text is dropped there.
    TConnectionParams params = FParams;
    if (!dialog->Execute(params, [](const TConnectionParams &AParams) {
            QStringList names;
            QString error;
            ListDatabases(AParams, names, error);
            return names;
        }))
        return false;
    FParams = params;
    // A server's own database may serve for logging in but not for the program's tables, so the
    // default database takes its place.
    if (IsSystemDatabase(FParams.cDatabase)) {
        bDBConnected = false;
        CloseConnection();
        FParams.cDatabase = FcDefaultDatabase;
    }
    // Must come before ConnectDB, which reads all parameters from the INI file again and would
    // otherwise bring the old ones back.
    Save2IniFile();
    ConnectDB();
    return true;
}

void TKorvelDB::ChangeDBConnection()
{
    // The connection is closed before the dialog opens. Confirmed values are already in the INI
    // file when the program quits; after a cancel, ConnectDB connects again with the stored ones.
    CloseConnection();
    QCoreApplication::processEvents();
    if (ExecConnectDialog())
        QCoreApplication::quit();
    else
        ConnectDB();
}

bool TKorvelDB::CreateDB()
{
    return true;
}

QString TKorvelDB::GetConfig(const QString &AName)
{
    // An empty name gives an empty text without a query, the same result as a name that has no
    // row.
    if (AName.isEmpty())
        return QString();
    return SelectFirst(QStringLiteral("select cWert from Config where cArt = :name"), {{QStringLiteral("name"), AName}})
        .toString();
}

void TKorvelDB::SetConfig(const QString &AName, const QString &AValue)
{
    if (AName.isEmpty())
        return;
    const QList<QPair<QString, QVariant>> key{{QStringLiteral("name"), AName}};
    // The insert writes only the key. The update below then sets the value for new and existing
    // rows alike, so a new name takes both statements and a known one just the update.
    if (SelectFirst(QStringLiteral("select count(*) from Config where cArt = :name"), key).toInt() == 0) {
        TKorvelQuery insert(*this);
        insert.SQL = QStringLiteral("insert into Config (cArt) values (:name)");
        insert.SetParam(QStringLiteral("name"), AName);
        insert.Execute();
    }
    TKorvelQuery update(*this);
    update.SQL = QStringLiteral("update Config set cWert = :value where cArt = :name");
    update.SetParam(QStringLiteral("value"), AValue);
    update.SetParam(QStringLiteral("name"), AName);
    update.Execute();
}

// The base class has no database of its own to create; TKorvelDB2 does.
bool TKorvelDB::CreateDatabaseAndConnect()
{
    return false;
}

// Keys and section must match what ConnectDB reads. A port of 0 is written as "0" and reads back
// as "use the default".
void TKorvelDB::Save2IniFile()
{
    WriteConfigIni(FcSection, QStringLiteral("SERVER"), FParams.cServer);
    WriteConfigIni(FcSection, QStringLiteral("PORT"), QString::number(FParams.iPort));
    WriteConfigIni(FcSection, QStringLiteral("USER"), FParams.cUser);
    WriteConfigIni(FcSection, QStringLiteral("PASS"), StoredPasswordOf(FParams.cPassword));
    WriteConfigIni(FcSection, QStringLiteral("DATABASE"), FParams.cDatabase);
    WriteConfigIni(FcSection, QStringLiteral("PROVIDER"), FParams.cProvider);
}

// Fills ANames for the connection dialog and for TKorvelDB2's check before creating. It works on a
// scratch connection, so the object's own one is not disturbed. The list is emptied first; AError
// is set only when the result is false.
bool TKorvelDB::ListDatabases(const TConnectionParams &AParams, QStringList &ANames, QString &AError)
{
    ANames.clear();
    const TSqlDialect *dialect = DialectForProvider(AParams.cProvider);
    if (!dialect) {
        AError = UnknownProvider(AParams.cProvider);
        return false;
    }
    if (dialect->Engine == TDBEngine::SQLite) {
        // The databases of the embedded engine are the files in the data folder.
        const QString folder = QFileInfo(SqliteFilePath(QStringLiteral("x"))).absolutePath();
        // The names keep their ending, which SqliteFilePath accepts as it stands, so a listed name
        // can be used directly as cDatabase.
        for (const QString &name : QDir(folder).entryList({QStringLiteral("*.db"), QStringLiteral("*.sqlite")},
                                                          QDir::Files, QDir::Name))
            ANames.append(name);
        return true;
    }
    if (!QSqlDatabase::isDriverAvailable(dialect->cDriver)) {
        AError = QStringLiteral("Der Datenbanktreiber %1 ist nicht installiert.").arg(dialect->cDriver);
        return false;
    }
    TScratchConnection scratch(*dialect);
    TConnectionParams admin = AParams;
    // The configured database may be the very one that is missing, so the listing logs in to the
    // administration database instead.
    admin.cDatabase = dialect->cAdminDatabase;
    if (!Configure(scratch.Db(), *dialect, admin, false, AError))
        return false;
    // Drivers may fail without a text of their own; the operator still learns what failed.
    if (!scratch.Db().open()) {
        AError = scratch.Db().lastError().text().trimmed();
        if (AError.isEmpty())
            AError = QStringLiteral("Die Verbindung zum Datenbankserver konnte nicht geöffnet werden.");
        return false;
    }
    // Declared after scratch and therefore destroyed before it, as removing the connection
    // requires.
    QSqlQuery query(scratch.Db());
    if (!query.exec(dialect->cListDatabases)) {
        AError = query.lastError().text().trimmed();
        if (AError.isEmpty())
            AError = QStringLiteral("Die Datenbanken des Servers konnten nicht aufgelistet werden.");
        return false;
    }
    while (query.next())
        ANames.append(query.value(0).toString());
    return true;
}

// --- the signature twin

TKorvelDB2::TKorvelDB2(const QString &AConnectionName) : TKorvelDB(QStringLiteral("DB2"), cQuilldoor, AConnectionName)
{
}

// The dialog appears only if the database could not be created.
bool TKorvelDB2::AfterFailedOpen()
{
    return CreateDatabaseAndConnect() || ExecConnectDialog();
}

// Creates the database named by cQuilldoor and connects to it, but only where the server or data
// folder can be listed and has none of that name. On success the new name is saved to the INI
// file; on failure the former parameters are restored and the connection is closed.
bool TKorvelDB2::CreateDatabaseAndConnect()
{
    bDBConnected = false;
    TBusyCursor busy;
    CloseConnection();
    QStringList names;
    QString error;
    if (!ListDatabases(Params(), names, error))
        return false;
    for (const QString &name : std::as_const(names)) {
        // If the database is already there, the open failed for another reason and creating would
        // not help. The second comparison drops the ending, so a listed SQLite file such as
        // cQuilldoor plus ".db" matches too.
        if (name.compare(cQuilldoor, Qt::CaseInsensitive) == 0 ||
            QFileInfo(name).completeBaseName().compare(cQuilldoor, Qt::CaseInsensitive) == 0)
            return false;
    }
    bDBConnected = true;
    const TConnectionParams original = Params();
    TConnectionParams params = original;
    const TSqlDialect *dialect = CurrentDialect();
    bool created = false;
    if (dialect->Engine == TDBEngine::SQLite) {
        // OpenConnection(true) passes the check for an existing file, and opening it then creates
        // the database.
        params.cDatabase = cQuilldoor;
        SetParams(params);
        created = OpenConnection(true);
    } else {
        // A server creates a database by statement, which needs an open connection: first to the
        // administration database, then, after the statement, to the new one. SetParams comes
        // before each open because OpenConnection reads the stored parameters.
        params.cDatabase = dialect->cAdminDatabase;
        SetParams(params);
        created = OpenConnection(false);
        // The administration database opened, so the open's message is gone: the refusal takes its place.
        if (created && !ExecSQL(dialect->cCreateQuilldoor, error)) {
            SetLastError(error);
            created = false;
        }
        params.cDatabase = cQuilldoor;
        SetParams(params);
        created = created && OpenConnection(false);
    }
    if (!created) {
        // the login dialog that follows shows what the operator had
        CloseConnection();
        SetParams(original);
        bDBConnected = false;
        return false;
    }
    Save2IniFile();
    return true;
}

// Relies on the dialect's statement returning a count. An unknown provider throws, so "not there"
// is not confused with "could not ask".
bool TKorvelDB2::TableExists(const QString &AName)
{
    return SelectFirst(RequireDialect().cTableExists, {{QStringLiteral("name"), AName}}).toInt() > 0;
}

bool TKorvelDB2::FieldExists(const QString &ATab, const QString &AField)
{
    return SelectFirst(RequireDialect().cFieldExists,
                       {{QStringLiteral("tab"), ATab}, {QStringLiteral("field"), AField}})
               .toInt() > 0;
}

// Adds a column if it is missing. False covers three cases: a name that is no plain identifier
// ("cSigText" passes, "1a" and "a b" do not), a column that already exists, and a statement that
// failed. ATyp goes into the statement as given; CreateDB passes the dialect's own type.
bool TKorvelDB2::CreateField(const QString &ATab, const QString &AFieldName, const QString &ATyp)
{
    // Names are statement text, not values: only plain identifiers may become part of it.
    static const QRegularExpression identifier(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*$"));
    if (!identifier.match(ATab).hasMatch() || !identifier.match(AFieldName).hasMatch())
        return false;
    if (FieldExists(ATab, AFieldName))
        return false;
    QString error; // a column that could not be added is missing at its first use, which names it
    return ExecSQL(
        QStringLiteral("alter table ") + ATab + QStringLiteral(" add ") + AFieldName + QLatin1Char(' ') + ATyp, error);
}

bool TKorvelDB2::CreateDB()
{
    const TSqlDialect *dialect = CurrentDialect();
    if (!dialect)
        return true;
    // A failed create or alter shows at the table's first use. A failed check says nothing about the
    // table, so the start does not go on as if it were there or missing.
    // The checks throw; the catch only names what was being checked and throws again.
    try {
        QString later; // a table that could not be created is missing at its first use, which says so
        if (!TableExists(QStringLiteral("BadgoraSignature")))
            ExecSQL(dialect->cCreateSignatureTable, later);
        // Runs after the table step because it alters that table. It serves a table that exists
        // without the column; where the column is present, nothing is changed.
        CreateField(QStringLiteral("BadgoraSignature"), QStringLiteral("cSigText"), dialect->cSigTextType);
    } catch (const EBadgoraError &error) {
        throw EBadgoraError(QStringLiteral("Die Signaturtabelle BadgoraSignature konnte nicht geprüft werden: ") +
                            error.Message());
    }
    return true;
}
