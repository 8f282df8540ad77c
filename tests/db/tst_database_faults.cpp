/*
 * Breaks the database on purpose and checks what the layer above reports and what remains stored.
 * The tests follow one pattern: build a fresh database, cause a fault, catch the error text with
 * Failure, then repair the database and compare the rows with their state before. The inherited
 * fixture supplies the engines, the connection parameters and the scripted login dialog. A fault
 * is produced differently on each engine, since PostgreSQL has a server to stop while SQLite only
 * has a file to move or a trigger to fail.
 */
#include "TEngineFixture.h"

#include "db/TKorvelDB.h"
#include "db/TSqlDialect.h"
#include "db/TdtmDB.h"
#include "db/USaltoSearch.h"
#include "db/USignatureStore.h"
#include "foundation/EBadgoraError.h"
#include "foundation/UFolders.h"
#include "foundation/UOperatorDialogs.h"
#include "foundation/USettings.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <functional>

namespace {

// In the save tests this is the picture stored first and cPng the one that follows, so the picture
// read back tells which save took effect.
const QByteArray cJpeg = QByteArray("\xFF\xD8\xFF\xE0", 4) + QByteArray("JFIF-Bild", 9);
const QByteArray cPng = QByteArray("\x89PNG\r\n\x1a\n", 8) + QByteArray("PNG-Bild", 8);

// Only the constant beginning of the message; the tests compare it with startsWith.
const QString cLostConnection = QStringLiteral("Die Verbindung zur Datenbank");
const QString cMissingTable = QStringLiteral("fehlt eine Tabelle");

// The message of the EBadgoraError that AStep raises; empty when it raises none.
QString Failure(const std::function<void()> &AStep)
{
    try {
        AStep();
    } catch (const EBadgoraError &error) {
        return error.Message().isEmpty() ? QStringLiteral("<leere Meldung>") : error.Message();
    }
    return QString();
}

// Runs a statement; empty on success, else the error the operator would read.
QString Exec(TKorvelDB &ADB, const QString &ASql)
{
    TKorvelQuery query(ADB);
    QString error;
    // The statement is appended to the error, so a failing QCOMPARE against QString() prints which
    // statement was refused. The result is not empty even if the engine gives no text.
    return query.ExecSQL(ASql, error) ? QString() : error + QStringLiteral(" <- ") + ASql;
}

QByteArray FileBytes(const QString &APath)
{
    QFile file(APath);
    // The marker keeps a file that cannot be opened apart from one that is empty.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<fehlt>");
}

} // namespace

// The database layer when the database fails: the server goes away, tables are missing, the operator
// cancels the login dialog, and values from outside try to become statement text. Every test runs once
// on SQLite and once on a throwaway PostgreSQL server.
class TestDatabaseFaults : public QObject, private TEngineFixture {
    Q_OBJECT

private slots:
    void initTestCase();
    void initTestCase_data();
    void cleanupTestCase();
    void init();
    void cleanup();

    // Qt Test joins a slot ending in _data with the test of the same name and combines its rows
    // with the engine rows: 4 steps on 2 engines make 8 runs.
    void serverGoneBetweenStatements_data();
    void serverGoneBetweenStatements();
    void serverGoneDuringSave_data();
    void serverGoneDuringSave();
    void missingTable_data();
    void missingTable();
    void loginDialogCancelled_data();
    void loginDialogCancelled();
    void signatureDatabaseNotCreatedSaysWhy();
    void hostileValuesStayValues_data();
    void hostileValuesStayValues();

private:
    void WriteSettings(const QString &ASection, const TConnectionParams &AParams);
    // A database of this test's own in section ASection, opened by ADB, with the signature table.
    void OpenFreshDatabase(TKorvelDB &ADB, const QString &ASection);
    // The SALTO tables with three persons: P001 (photo JPEG), ATarget (photo PNG) and P002 named ADecoy.
    void SeedSaltoTables(TKorvelDB &ADB, const QString &ATarget = QStringLiteral("P003"),
                         const QString &ADecoy = QStringLiteral("Anders, Anna"));
    // The server stops (PostgreSQL) or the database file vanishes (SQLite) under an open connection.
    void TakeDatabaseAway(TKorvelDB &ADB);
    void BringDatabaseBack(TKorvelDB &ADB);
    int Count(TKorvelDB &ADB, const QString &ATable);
};

void TestDatabaseFaults::initTestCase_data()
{
    AddEngineRows();
}

void TestDatabaseFaults::initTestCase()
{
    StartEngines();
}

void TestDatabaseFaults::cleanupTestCase()
{
    StopEngines();
}

void TestDatabaseFaults::init()
{
    BeginTest();
}

void TestDatabaseFaults::cleanup()
{
    EndTest();
}

// Takes finished parameters instead of a database name, so that a test can first change the
// provider or the user. It writes no PASS entry.
void TestDatabaseFaults::WriteSettings(const QString &ASection, const TConnectionParams &AParams)
{
    WriteConfigIni(ASection, QStringLiteral("PROVIDER"), AParams.cProvider);
    WriteConfigIni(ASection, QStringLiteral("SERVER"), AParams.cServer);
    WriteConfigIni(ASection, QStringLiteral("PORT"), QString::number(AParams.iPort));
    WriteConfigIni(ASection, QStringLiteral("USER"), AParams.cUser);
    WriteConfigIni(ASection, QStringLiteral("DATABASE"), AParams.cDatabase);
}

// Builds the signature table with plain statements and without CreateDB, so the fault tests do not
// depend on that method.
void TestDatabaseFaults::OpenFreshDatabase(TKorvelDB &ADB, const QString &ASection)
{
    const QString name = QStringLiteral("faults%1").arg(FiRun);
    CreateDatabase(name);
    WriteSettings(ASection, ParamsFor(name));
    // On failure these macros return from this helper only; the calling test is marked as failed
    // but runs on.
    QVERIFY2(ADB.ConnectDB(), qPrintable(ADB.LastError()));
    QCOMPARE(Exec(ADB, ADB.RequireDialect().cCreateSignatureTable), QString());
    // The dialect's create statement does not include cSigText, so the column is added separately,
    // with the type that the dialect names for it.
    QCOMPARE(
        Exec(ADB, QStringLiteral("alter table BadgoraSignature add cSigText ") + ADB.RequireDialect().cSigTextType),
        QString());
    // Tests that open their database here start with an unused login dialog.
    QCOMPARE(FDialog->Calls(), 0);
}

void TestDatabaseFaults::SeedSaltoTables(TKorvelDB &ADB, const QString &ATarget, const QString &ADecoy)
{
    // P002 has no picture, so three persons give two rows in tb_Users_Picture. The name of the
    // third person contains ATarget, which lets a search for that value find the person as well as
    // the id.
    TEngineFixture::SeedSaltoTables(ADB, {{1, 1, QStringLiteral("Müller, Jürgen"), QStringLiteral("P001"), QString(), cJpeg},
                                          {2, 1, ADecoy, QStringLiteral("P002"), QString(), {}},
                                          {3, 1, QStringLiteral("Ziel ") + ATarget, ATarget, QString(), cPng}});
}

void TestDatabaseFaults::TakeDatabaseAway(TKorvelDB &ADB)
{
    if (Engine() == TEngine::PostgreSQL) {
        FServer.Halt();
        QVERIFY(!FServer.IsRunning());
        return;
    }
    const QString path = TKorvelDB::SqliteFilePath(ADB.Params().cDatabase);
    // The connection is closed before the rename, so the next statement must reopen the file and
    // finds it gone.
    ADB.GetDBConnection().close();
    // Renamed and not deleted: BringDatabaseBack has to return the very same rows.
    QVERIFY(QFile::rename(path, path + QStringLiteral(".weg")));
}

void TestDatabaseFaults::BringDatabaseBack(TKorvelDB &ADB)
{
    if (Engine() == TEngine::PostgreSQL) {
        QString error;
        QVERIFY2(FServer.Resume(error), qPrintable(error));
        return;
    }
    const QString path = TKorvelDB::SqliteFilePath(ADB.Params().cDatabase);
    // QFile::rename refuses an existing target, so this also fails if a new database file was
    // created while the old one was away.
    QVERIFY(QFile::rename(path + QStringLiteral(".weg"), path));
}

// A table name cannot be a bound value and is pasted into the statement, so pass only fixed names
// written in the tests.
int TestDatabaseFaults::Count(TKorvelDB &ADB, const QString &ATable)
{
    return ADB.SelectFirstAsInteger(QStringLiteral("select count(*) from ") + ATable);
}

// Each row names the call that meets the lost database first; the test's if chain maps the word to
// the function.
void TestDatabaseFaults::serverGoneBetweenStatements_data()
{
    QTest::addColumn<QString>("step");
    QTest::newRow("Suche, dann Foto") << QStringLiteral("photo");
    QTest::newRow("Suche, dann Suche") << QStringLiteral("search");
    QTest::newRow("Verbinden, dann Speichern") << QStringLiteral("save");
    QTest::newRow("Speichern, dann Laden") << QStringLiteral("load");
}

// The connection works, is lost without notice, and the next call has to fail with the connection
// message, leaving no partial result. After the database returns, the same object must work again.
void TestDatabaseFaults::serverGoneBetweenStatements()
{
    QFETCH(QString, step);
    TKorvelDB2 db(QStringLiteral("t%1").arg(FiRun));
    OpenFreshDatabase(db, QStringLiteral("DB2"));
    SeedSaltoTables(db);
    SaveSignatureRow(db, QStringLiteral("P7"), cJpeg, QByteArray("alt"), QStringLiteral("Erster Text"));
    QStringList found;
    // A successful search before the loss shows that a failure further down comes from the missing
    // database and not from the test data.
    SearchSaltoDb(db, QStringLiteral("ller"), found);
    QCOMPARE(found, QStringList{QStringLiteral("P001")});

    TakeDatabaseAway(db);
    // SearchSaltoDb appends, so the list must be empty here for the check after the failure to
    // mean anything.
    found.clear();
    TSignatureRow row;
    const QString message = Failure([&] {
        if (step == QStringLiteral("photo"))
            FetchPhoto(db, QStringLiteral("P001"));
        else if (step == QStringLiteral("search"))
            SearchSaltoDb(db, QStringLiteral("ller"), found);
        else if (step == QStringLiteral("save"))
            SaveSignatureRow(db, QStringLiteral("P7"), cPng, QByteArray("neu"), QStringLiteral("Zweiter Text"));
        else
            LoadSignatureRow(db, QStringLiteral("P7"), row);
    });
    QVERIFY2(message.startsWith(cLostConnection), qPrintable(message));
    QVERIFY(found.isEmpty());
    // The lost read must not leave a photo file behind that could be shown for a person.
    QVERIFY(!QFile::exists(DataFolder() + QStringLiteral("id.jpg")));

    // Back again: the same connection object carries on, and nothing of the stored row was touched.
    BringDatabaseBack(db);
    QVERIFY(LoadSignatureRow(db, QStringLiteral("P7"), row));
    QCOMPARE(row.Picture, cJpeg);
    QCOMPARE(row.cSigText, QStringLiteral("Erster Text"));
    QCOMPARE(db.SelectFirstAsVariant(QStringLiteral("select Data from BadgoraSignature")).toByteArray(),
             QByteArray("alt"));
    // Repeats the call that failed, now with success. The load step has no branch, because the row
    // was already loaded above.
    if (step == QStringLiteral("photo")) {
        QCOMPARE(FetchPhoto(db, QStringLiteral("P001")), QStringLiteral("id.jpg"));
        QCOMPARE(FileBytes(DataFolder() + QStringLiteral("id.jpg")), cJpeg);
    } else if (step == QStringLiteral("search")) {
        SearchSaltoDb(db, QStringLiteral("ller"), found);
        QCOMPARE(found, QStringList{QStringLiteral("P001")});
    } else if (step == QStringLiteral("save")) {
        SaveSignatureRow(db, QStringLiteral("P7"), cPng, QByteArray("neu"), QStringLiteral("Zweiter Text"));
        QVERIFY(LoadSignatureRow(db, QStringLiteral("P7"), row));
        QCOMPARE(row.Picture, cPng);
        QCOMPARE(row.cSigText, QStringLiteral("Zweiter Text"));
    }
    // The repeated save replaced the row of P7 and did not add another.
    QCOMPARE(Count(db, QStringLiteral("BadgoraSignature")), 1);
}

// P7 already has a row and goes through an update; P8 has none and goes through an insert.
void TestDatabaseFaults::serverGoneDuringSave_data()
{
    QTest::addColumn<QString>("person");
    QTest::newRow("Unterschrift ersetzen") << QStringLiteral("P7");
    QTest::newRow("neue Unterschrift") << QStringLiteral("P8");
}

// The fault strikes while the save statement is running, not before it. Afterwards the table must
// look as if the save had never started.
void TestDatabaseFaults::serverGoneDuringSave()
{
    QFETCH(QString, person);
    TKorvelDB2 db(QStringLiteral("t%1").arg(FiRun));
    OpenFreshDatabase(db, QStringLiteral("DB2"));
    SaveSignatureRow(db, QStringLiteral("P7"), cJpeg, QByteArray("alt"), QStringLiteral("Erster Text"));
    const bool pg = Engine() == TEngine::PostgreSQL;
    if (pg) {
        // In the middle of the statement the server is shut down; the session is ended before it commits.
        // The shutdown ends the session's process group, so the signal comes from a session of its own.
        const qint64 pid = FServer.ServerPid();
        // The number goes into a kill command, where 0 or a negative value would address a whole
        // process group.
        QVERIFY(pid > 0);
        // The trigger starts a shell command on the server that waits a second and sends SIGINT to
        // the server process, which PostgreSQL treats as a fast shutdown. It runs in the
        // background with its streams redirected, so that copy does not wait for it. pg_sleep(60)
        // then holds the save open until the shutdown ends the session. The $f$ quoting allows
        // single quotes inside the function body.
        QCOMPARE(Exec(db, QStringLiteral("create function badgora_fault() returns trigger language plpgsql as $f$ "
                                         "begin copy (select 1) to program "
                                         "'setsid sh -c \"sleep 1; kill -INT %1\" </dev/null >/dev/null 2>&1 &'; "
                                         "perform pg_sleep(60); return new; end $f$")
                              .arg(pid)),
                 QString());
        // One trigger covers both data rows, since it fires before an insert and before an update.
        QCOMPARE(Exec(db, QStringLiteral("create trigger badgora_fault before insert or update on BadgoraSignature "
                                         "for each row execute function badgora_fault()")),
                 QString());
    } else {
        // The embedded engine has no server: the write itself fails in the middle of the statement.
        for (const QString &event : {QStringLiteral("insert"), QStringLiteral("update")})
            QCOMPARE(Exec(db, QStringLiteral("create trigger badgora_fault_%1 before %1 on BadgoraSignature "
                                             "begin select raise(abort, 'Schreibfehler'); end")
                                  .arg(event)),
                     QString());
    }

    const QString message =
        Failure([&] { SaveSignatureRow(db, person, cPng, QByteArray("neu"), QStringLiteral("Zweiter Text")); });
    // With PostgreSQL the session is gone, so the message speaks of the connection. With SQLite
    // the connection is fine and the statement was refused.
    QVERIFY2(message.startsWith(pg ? cLostConnection : QStringLiteral("Die Datenbank \"")), qPrintable(message));

    if (pg) {
        // The server shut itself down: wait until it has ended, then start it again.
        FServer.Halt();
        QString error;
        QVERIFY2(FServer.Resume(error), qPrintable(error));
        // The trigger was stored before the fault and survives the restart; left in place, it
        // would shut the server down again at the last save. The function may stay, as nothing
        // calls it any more.
        QCOMPARE(Exec(db, QStringLiteral("drop trigger badgora_fault on BadgoraSignature")), QString());
    } else {
        QCOMPARE(Exec(db, QStringLiteral("drop trigger badgora_fault_insert")), QString());
        QCOMPARE(Exec(db, QStringLiteral("drop trigger badgora_fault_update")), QString());
    }
    // Nothing half-written: the one row is whole, a new person has none.
    QCOMPARE(Count(db, QStringLiteral("BadgoraSignature")), 1);
    TSignatureRow row;
    QVERIFY(LoadSignatureRow(db, QStringLiteral("P7"), row));
    QCOMPARE(row.Picture, cJpeg);
    QCOMPARE(row.cSigText, QStringLiteral("Erster Text"));
    // Asked only for P8; P7 had a row before the fault and must still have it.
    QVERIFY(person == QStringLiteral("P7") || !SignatureExists(db, person));

    // The next save works.
    SaveSignatureRow(db, person, cPng, QByteArray("neu"), QStringLiteral("Zweiter Text"));
    QVERIFY(LoadSignatureRow(db, person, row));
    QCOMPARE(row.Picture, cPng);
    QCOMPARE(row.cSigText, QStringLiteral("Zweiter Text"));
}

// Pairs a table to drop with a call that needs it. The search appears twice because it reads both
// tb_Users and tb_Users_Ext.
void TestDatabaseFaults::missingTable_data()
{
    QTest::addColumn<QString>("table");
    QTest::addColumn<QString>("step");
    QTest::newRow("Unterschrift speichern") << QStringLiteral("BadgoraSignature") << QStringLiteral("save");
    QTest::newRow("Unterschrift vorhanden?") << QStringLiteral("BadgoraSignature") << QStringLiteral("exists");
    QTest::newRow("Unterschrift laden") << QStringLiteral("BadgoraSignature") << QStringLiteral("load");
    QTest::newRow("Suche ohne tb_Users") << QStringLiteral("tb_Users") << QStringLiteral("search");
    QTest::newRow("Suche ohne tb_Users_Ext") << QStringLiteral("tb_Users_Ext") << QStringLiteral("search");
    QTest::newRow("Foto ohne tb_Users_Picture") << QStringLiteral("tb_Users_Picture") << QStringLiteral("photo");
}

// A dropped table must be reported as such, separately from a lost connection, and must not affect
// the other tables.
void TestDatabaseFaults::missingTable()
{
    QFETCH(QString, table);
    QFETCH(QString, step);
    TKorvelDB2 db(QStringLiteral("t%1").arg(FiRun));
    OpenFreshDatabase(db, QStringLiteral("DB2"));
    SeedSaltoTables(db);
    SaveSignatureRow(db, QStringLiteral("P7"), cJpeg, QByteArray("alt"), QStringLiteral("Erster Text"));
    const QStringList tables{QStringLiteral("BadgoraSignature"), QStringLiteral("tb_Users"),
                             QStringLiteral("tb_Users_Ext"), QStringLiteral("tb_Users_Picture")};
    QMap<QString, int> counts;
    // Counted before the drop, to have a reference for the tables that remain.
    for (const QString &name : tables)
        counts[name] = Count(db, name);
    QCOMPARE(Exec(db, QStringLiteral("drop table ") + table), QString());

    QStringList found;
    TSignatureRow row;
    const QString message = Failure([&] {
        if (step == QStringLiteral("save"))
            SaveSignatureRow(db, QStringLiteral("P7"), cPng, QByteArray(), QStringLiteral("x"));
        else if (step == QStringLiteral("exists"))
            SignatureExists(db, QStringLiteral("P7"));
        else if (step == QStringLiteral("load"))
            LoadSignatureRow(db, QStringLiteral("P7"), row);
        else if (step == QStringLiteral("search"))
            SearchSaltoDb(db, QStringLiteral("ller"), found);
        else
            FetchPhoto(db, QStringLiteral("P001"));
    });
    // OpenFreshDatabase names the database faults plus the run number, so the prefix ends before
    // the number. It shows that the message names the database concerned.
    QVERIFY2(message.startsWith(QStringLiteral("In der Datenbank \"faults")) && message.contains(cMissingTable),
             qPrintable(message));
    QVERIFY(found.isEmpty());
    QVERIFY(!QFile::exists(DataFolder() + QStringLiteral("id.jpg")));

    // The connection stays usable and the other tables keep their rows.
    QCOMPARE(db.SelectFirstAsInteger(QStringLiteral("select 41 + 1")), 42);
    for (const QString &name : tables) {
        if (name != table)
            QCOMPARE(Count(db, name), counts.value(name));
    }
}

void TestDatabaseFaults::loginDialogCancelled_data()
{
    // An empty database means that the test creates a real one, and an empty provider keeps that
    // of the engine. With change set, the dialog comes from ChangeDBConnection on an open
    // connection instead of from ConnectDB.
    QTest::addColumn<QString>("section");
    QTest::addColumn<QString>("database");
    QTest::addColumn<QString>("provider");
    QTest::addColumn<bool>("change");
    QTest::newRow("SALTO: Datenbank fehlt")
        << QStringLiteral("DB") << QStringLiteral("fehlt_hier") << QString() << false;
    QTest::newRow("Unterschriften: Datenbank fehlt, Quilldoor vorhanden")
        << QStringLiteral("DB2") << QStringLiteral("fehlt_hier") << QString() << false;
    QTest::newRow("Unterschriften: Provider unbekannt")
        << QStringLiteral("DB2") << QStringLiteral("sig") << QStringLiteral("Oracle") << false;
    QTest::newRow("Verbindung wechseln abgebrochen") << QStringLiteral("DB") << QString() << QString() << true;
}

// Cancelling must leave CONFIG.INI untouched. A connection that could not open stays closed with a
// reason, and one that was open before is open again.
void TestDatabaseFaults::loginDialogCancelled()
{
    QFETCH(QString, section);
    QFETCH(QString, database);
    QFETCH(QString, provider);
    QFETCH(bool, change);
    // Held by the base class pointer because the section decides which of the two connection
    // classes is tested.
    std::unique_ptr<TKorvelDB> db;
    if (section == QStringLiteral("DB2")) {
        db = std::make_unique<TKorvelDB2>(QStringLiteral("t%1").arg(FiRun));
        // With Quilldoor at hand the signature connection does not create it but asks the operator.
        QStringList existing;
        QString error;
        QVERIFY2(TKorvelDB::ListDatabases(ParamsFor(QString()), existing, error), qPrintable(error));
        if (!existing.contains(cQuilldoor) && !existing.contains(QStringLiteral("Quilldoor.db")))
            CreateDatabase(cQuilldoor);
    } else {
        db = std::make_unique<TKorvelDB>(section, cSaltoDefaultDatabase, QStringLiteral("t%1").arg(FiRun));
    }
    TConnectionParams params = ParamsFor(database);
    if (database.isEmpty()) {
        params.cDatabase = QStringLiteral("faults%1").arg(FiRun);
        CreateDatabase(params.cDatabase);
    }
    if (!provider.isEmpty())
        params.cProvider = provider;
    WriteSettings(section, params);
    WriteConfigIni(section, QStringLiteral("UsingSaltoDB"), QStringLiteral("1"));
    // Only the change case needs an open connection to start from; in the other rows the first
    // ConnectDB is the call under test.
    if (change)
        QVERIFY2(db->ConnectDB(), qPrintable(db->LastError()));
    // Read after the settings are written and after the first connection, so that anything those
    // steps store does not count as a change made by the cancelled dialog.
    const QByteArray before = FileBytes(ConfigIniPath());
    // Queued after the preparing ConnectDB, so the answer is left for the dialog under test.
    FDialog->QueueCancel();

    if (change) {
        db->ChangeDBConnection();
        // Cancelled: the connection is open again with the settings it had.
        QVERIFY(db->IsOpen());
        QVERIFY(db->bDBConnected);
        QCOMPARE(db->SelectFirstAsInteger(QStringLiteral("select 41 + 1")), 42);
    } else {
        QVERIFY(!db->ConnectDB());
        QVERIFY(!db->IsOpen());
        QVERIFY(!db->bDBConnected);
        QVERIFY(!db->LastError().isEmpty());
        // Without an open connection a query must throw; a returned 0 would look like a real
        // result.
        QVERIFY_THROWS_EXCEPTION(EBadgoraError, db->SelectFirstAsInteger(QStringLiteral("select 1")));
    }
    QCOMPARE(FDialog->Calls(), 1);
    // The dialog offers the settings that were in use, so the operator sees which database was
    // meant.
    QCOMPARE(FDialog->Shown().front().cDatabase, params.cDatabase);
    QCOMPARE(FileBytes(ConfigIniPath()), before);
}

void TestDatabaseFaults::signatureDatabaseNotCreatedSaysWhy()
{
    // The named database is missing and Quilldoor cannot be made in its place: after the cancelled login
    // dialog the connection names the reason, also when the server's administration database did open.
    TConnectionParams params = ParamsFor(QStringLiteral("fehlt%1").arg(FiRun));
    if (Engine() == TEngine::PostgreSQL) {
        TKorvelDB admin(QStringLiteral("ADMIN"), QString(), QStringLiteral("admin%1").arg(FiRun));
        WriteSettings(QStringLiteral("ADMIN"), ParamsFor(QStringLiteral("postgres")));
        QVERIFY2(admin.ConnectDB(), qPrintable(admin.LastError()));
        // A login that may open databases but not create them, on a server without Quilldoor.
        params.cUser = QStringLiteral("ohnecreate%1").arg(FiRun);
        QCOMPARE(Exec(admin, QStringLiteral("create role %1 login nocreatedb").arg(params.cUser)), QString());
        // The quotes keep the capital Q, as the unquoted name would mean quilldoor. The database
        // may remain from an earlier test, and with it present no creation would be tried.
        QCOMPARE(Exec(admin, QStringLiteral("drop database if exists \"Quilldoor\"")), QString());
    } else {
        // A folder where the database file would be.
        QVERIFY(QDir().mkpath(TKorvelDB::SqliteFilePath(cQuilldoor)));
    }
    // Written after the user was changed, so that the connection logs in as the restricted role.
    WriteSettings(QStringLiteral("DB2"), params);
    TKorvelDB2 db(QStringLiteral("t%1").arg(FiRun));
    FDialog->QueueCancel();

    QVERIFY(!db.ConnectDB());

    QCOMPARE(FDialog->Calls(), 1);
    QVERIFY(!db.IsOpen());
    QVERIFY2(!db.LastError().trimmed().isEmpty(), "a failed connection without a reason");
    // The refused creation has to be the reason given, although the login itself succeeded.
    if (Engine() == TEngine::PostgreSQL)
        QVERIFY2(db.LastError().contains(QStringLiteral("abgelehnt")), qPrintable(db.LastError()));
}

void TestDatabaseFaults::hostileValuesStayValues_data()
{
    // The value, a name that a value read as statement text would also find, and whether the value's
    // pattern characters may find that name: the search pattern's wildcards act as such ("%", "_" on every
    // engine, "[...]" on SQL Server; a backslash is an ordinary character), the value stays a bound value.
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("decoy");
    QTest::addColumn<bool>("patternMayFindDecoy");
    // The decoy O is what remains of the value if it ends at the quote. Several rows follow this
    // idea with a decoy that only a misread value would find.
    QTest::newRow("Hochkomma") << QStringLiteral("O'Brien'); drop table Config; --") << QStringLiteral("O") << false;
    QTest::newRow("Anführungszeichen") << QStringLiteral("\"BadgoraSignature\" \"x\"") << QStringLiteral("x") << false;
    QTest::newRow("Semikolon") << QStringLiteral("y int; delete from Config; --") << QStringLiteral("y int") << false;
    QTest::newRow("Zeilenkommentar") << QStringLiteral("P001' or 1=1 --") << QStringLiteral("P001") << false;
    QTest::newRow("Blockkommentar") << QStringLiteral("/* P001 */ x' /*") << QStringLiteral("P001") << false;
    // The value is C:\temp\'\\x. Taken as escapes, its backslashes would vanish or merge and give
    // C:temp'\x, which is the decoy.
    QTest::newRow("Backslash") << QStringLiteral("C:\\temp\\'\\\\x") << QStringLiteral("C:temp'\\x") << false;
    // Here % matches " x" and _ matches the second blank, so the pattern also finds "50 x Rabatt".
    QTest::newRow("Prozent und Unterstrich") << QStringLiteral("50%_Rabatt") << QStringLiteral("50 x Rabatt") << true;
    // If the exclamation mark served as an escape character, "!%" would mean a plain percent sign
    // and find "Achtung% bitte". It has to be an ordinary character.
    QTest::newRow("Ausrufezeichen") << QStringLiteral("Achtung!%") << QStringLiteral("Achtung% bitte") << false;
    // As a character set the brackets would match one letter and find "Ateilung"; on the engines
    // tested here they are plain text.
    QTest::newRow("eckige Klammern") << QStringLiteral("[Ab]teilung") << QStringLiteral("Ateilung") << false;
    // Contains parameter markers in several notations; none of them may be replaced once the text
    // is a bound value.
    QTest::newRow("Platzhalter") << QStringLiteral(":ext ? :text $1") << QStringLiteral("P001") << false;
    // The emoji takes two UTF-16 units and four UTF-8 bytes. The decoy would be found if the
    // accents were dropped on the way.
    QTest::newRow("Unicode") << QStringLiteral("Zoë Łódź 日本語 😀 ǅ") << QStringLiteral("Zoe Lodz") << false;
}

// Sends one awkward value through each place that accepts outside text: signature id and text,
// settings, table and column names, search and photo lookup. The closing counts show whether
// anything else was changed.
void TestDatabaseFaults::hostileValuesStayValues()
{
    QFETCH(QString, value);
    QFETCH(QString, decoy);
    QFETCH(bool, patternMayFindDecoy);
    TKorvelDB2 db(QStringLiteral("t%1").arg(FiRun));
    OpenFreshDatabase(db, QStringLiteral("DB2"));
    // The value becomes the id of the third person and part of that person's name; the decoy
    // becomes the name of P002.
    SeedSaltoTables(db, value, decoy);
    QCOMPARE(Exec(db, QStringLiteral("create table Config (cArt varchar(50), cWert varchar(255))")), QString());

    // The signature table: the value as the person's id and as the signature text.
    SaveSignatureRow(db, QStringLiteral("P1"), cJpeg, QByteArray("iso1"), QStringLiteral("Referenz"));
    SaveSignatureRow(db, value, cPng, value.toUtf8(), value);
    QVERIFY(SignatureExists(db, value));
    // One character more must find nothing: the id is compared as a whole.
    QVERIFY(!SignatureExists(db, value + QLatin1Char('x')));
    TSignatureRow row;
    QVERIFY(LoadSignatureRow(db, value, row));
    QCOMPARE(row.Picture, cPng);
    QCOMPARE(row.cSigText, value);
    // A second save under the same id takes the update path, so both statements are tested with
    // the value. P1 must keep its content in the meantime.
    SaveSignatureRow(db, value, cJpeg, QByteArray("iso2"), value + value);
    QVERIFY(LoadSignatureRow(db, value, row));
    QCOMPARE(row.cSigText, value + value);
    QVERIFY(LoadSignatureRow(db, QStringLiteral("P1"), row));
    QCOMPARE(row.Picture, cJpeg);
    QCOMPARE(row.cSigText, QStringLiteral("Referenz"));

    // Settings in the database.
    db.SetConfig(QStringLiteral("Version"), QStringLiteral("1"));
    db.SetConfig(value, value);
    QCOMPARE(db.GetConfig(value), value);
    QCOMPARE(db.GetConfig(QStringLiteral("Version")), QStringLiteral("1"));

    // The catalogue: the value names no table and no column, and never becomes one.
    QVERIFY(!db.TableExists(value));
    QVERIFY(!db.FieldExists(QStringLiteral("BadgoraSignature"), value));
    QVERIFY(!db.FieldExists(value, QStringLiteral("id")));
    // An unknown table gives 0 here and no exception.
    QCOMPARE(db.GetLastId(value), 0);
    // CreateField returns false for a column name or a table name of this kind, and the column
    // count at the end confirms that nothing was added.
    QVERIFY(!db.CreateField(QStringLiteral("BadgoraSignature"), value, QStringLiteral("int")));
    QVERIFY(!db.CreateField(value, QStringLiteral("x"), QStringLiteral("int")));

    // The SALTO search finds the value (and, where its wildcards match it, the decoy P002, never anyone
    // else), and the photo by the value as id.
    QStringList found;
    SearchSaltoDb(db, value, found);
    // The decoy is permitted, not required; removeAll changes nothing when it was not found.
    if (patternMayFindDecoy)
        found.removeAll(QStringLiteral("P002"));
    // The value stands in both the name and the id of that person, yet the result must list the
    // person once.
    QCOMPARE(found, QStringList{value});
    QCOMPARE(FetchPhoto(db, value), QStringLiteral("id.png"));
    QCOMPARE(FileBytes(DataFolder() + QStringLiteral("id.png")), cPng);
    // An id that nobody has leads to the default picture, which also shows that the lookup does
    // not accept a mere beginning.
    QCOMPARE(FetchPhoto(db, value + QLatin1Char('x')), cDefaultPhoto);

    // Every table is still there with exactly its rows.
    QCOMPARE(Count(db, QStringLiteral("BadgoraSignature")), 2);
    QCOMPARE(Count(db, QStringLiteral("Config")), 2);
    QCOMPARE(Count(db, QStringLiteral("tb_Users")), 3);
    QCOMPARE(Count(db, QStringLiteral("tb_Users_Ext")), 3);
    QCOMPARE(Count(db, QStringLiteral("tb_Users_Picture")), 2);
    for (const QString &column : {QStringLiteral("id"), QStringLiteral("dZeitpunkt"), QStringLiteral("cExtUserId"),
                                  QStringLiteral("Picture"), QStringLiteral("Data"), QStringLiteral("cSigText")})
        QVERIFY2(db.FieldExists(QStringLiteral("BadgoraSignature"), column), qPrintable(column));
    QCOMPARE(db.SelectFirstAsInteger(QStringLiteral("select count(*) from %1")
                                         .arg(db.RequireDialect().Engine == TDBEngine::SQLite
                                                  ? QStringLiteral("pragma_table_info('BadgoraSignature')")
                                                  : QStringLiteral("information_schema.columns where "
                                                                   "lower(table_name) = 'badgorasignature'"))),
             6);
}

// No graphical session is needed, as the login dialog is answered by the fixture. The moc file
// included below is required because the Q_OBJECT class is declared in this source file.
QTEST_GUILESS_MAIN(TestDatabaseFaults)
#include "tst_database_faults.moc"
