/*
 * Exercises the connection classes, the signature table and the person search against real
 * databases rather than mocks. The inherited fixture starts the engines, supplies connection
 * parameters and scripted dialogs, and numbers the runs in FiRun, from which the tests build their
 * database and connection names. A typical test creates a database, writes its settings to
 * CONFIG.INI, lets a connection object read them in ConnectDB, and then checks results through the
 * same object. The order matters: settings and queued dialog answers must be in place before
 * ConnectDB, because that call consumes both.
 */
#include "TEngineFixture.h"
#include "TScriptedDialogs.h"

#include "db/TKorvelDB.h"
#include "db/TSqlDialect.h"
#include "db/USaltoSearch.h"
#include "db/USignatureStore.h"
#include "foundation/EBadgoraError.h"
#include "foundation/UFolders.h"
#include "foundation/UOperatorDialogs.h"
#include "foundation/USettings.h"

#include <QDir>
#include <QFile>
#include <QScopeGuard>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Not a decodable picture: 4 signature bytes and 9 bytes of text, 13 in all. That is enough for
// FetchPhoto to choose id.jpg in searchAndPhotos.
const QByteArray cJpeg = QByteArray("\xFF\xD8\xFF\xE0", 4) + QByteArray("JFIF-Bild", 9);
// The 8-byte PNG signature followed by 8 bytes of text; FetchPhoto answers id.png for it.
const QByteArray cPng = QByteArray("\x89PNG\r\n\x1a\n", 8) + QByteArray("PNG-Bild", 8);

} // namespace

// The connections, the signature table and the SALTO search on real engines: every test runs once
// on SQLite and once on a throwaway PostgreSQL server.
class TestDatabase : public QObject, private TEngineFixture {
    Q_OBJECT

private slots:
    void initTestCase();
    void initTestCase_data();
    void cleanupTestCase();
    void init();
    void cleanup();

    void connectsFromSettings();
    void createDbMakesTheTableOnce();
    void oldTableGainsSigText();
    void failedTableCheckIsReported();
    void saveTwiceKeepsTheRow();
    void namesBeyondAsciiAndTwoConnections();
    void quotesStayValues();
    void statementHelpers();
    void portNotANumberIsZero();
    void loginDialogWithEmptySettings();
    void createsQuilldoorWhenNamedDatabaseIsMissing();
    void systemDatabaseIsReplaced();
    void searchAndPhotos();
    void shortSearchNeverReachesTheDatabase();
    void lostConnectionIsReopenedOnce();

private:
    // Writes section ASection so it opens ADatabase on the engine of this run.
    void WriteSettings(const QString &ASection, const QString &ADatabase);
    // A signature database of this test's own, named in section DB2.
    void PrepareSignatureDatabase();
    void SeedSaltoTables(TKorvelDB &ADB);
};

// Qt Test calls this before initTestCase. Rows added here form the global data table, so each test
// function is repeated for each row without a _data slot of its own.
void TestDatabase::initTestCase_data()
{
    AddEngineRows();
}

void TestDatabase::initTestCase()
{
    StartEngines();
}

void TestDatabase::cleanupTestCase()
{
    StopEngines();
}

// Qt Test wraps init and cleanup around each run of a test function, so a test that runs on two
// engines passes through them twice.
void TestDatabase::init()
{
    BeginTest();
}

void TestDatabase::cleanup()
{
    EndTest();
}

void TestDatabase::WriteSettings(const QString &ASection, const QString &ADatabase)
{
    const TConnectionParams params = ParamsFor(ADatabase);
    WriteConfigIni(ASection, QStringLiteral("PROVIDER"), params.cProvider);
    WriteConfigIni(ASection, QStringLiteral("SERVER"), params.cServer);
    WriteConfigIni(ASection, QStringLiteral("PORT"), QString::number(params.iPort));
    WriteConfigIni(ASection, QStringLiteral("USER"), params.cUser);
    // The stored form is scrambled, while Params() must give back the plain text;
    // connectsFromSettings compares the two ends.
    WriteConfigIni(ASection, QStringLiteral("PASS"), ScrambleText(QStringLiteral("geheim")));
    WriteConfigIni(ASection, QStringLiteral("DATABASE"), params.cDatabase);
}

void TestDatabase::PrepareSignatureDatabase()
{
    // With FiRun 3 the database is sig3. It has to exist before a connection reads DB2: a missing
    // one would send ConnectDB into creating Quilldoor or into the login dialog.
    const QString name = QStringLiteral("sig%1").arg(FiRun);
    CreateDatabase(name);
    WriteSettings(QStringLiteral("DB2"), name);
}

// Complete settings must be enough to connect: the dialog counter stays at 0 and the password
// arrives unscrambled.
void TestDatabase::connectsFromSettings()
{
    PrepareSignatureDatabase();
    TKorvelDB2 db(QStringLiteral("t%1").arg(FiRun));
    QVERIFY2(db.ConnectDB(), qPrintable(db.LastError()));
    QVERIFY(db.bDBConnected);
    QCOMPARE(FDialog->Calls(), 0);
    QCOMPARE(db.Params().cPassword, QStringLiteral("geheim"));
    QCOMPARE(db.sIni, QStringLiteral("CONFIG.INI"));
    // Always reconnects, also when open.
    QVERIFY(db.ConnectDB());
}

// CreateDB may be called on each start: the first call builds the table, and the second must leave
// the table and its row alone.
void TestDatabase::createDbMakesTheTableOnce()
{
    PrepareSignatureDatabase();
    TKorvelDB2 db(QStringLiteral("t%1").arg(FiRun));
    QVERIFY(db.ConnectDB());
    QVERIFY(!db.TableExists(QStringLiteral("BadgoraSignature")));
    QVERIFY(db.CreateDB());
    QVERIFY(db.TableExists(QStringLiteral("BadgoraSignature")));
    for (const QString &column : {QStringLiteral("id"), QStringLiteral("dZeitpunkt"), QStringLiteral("cExtUserId"),
                                  QStringLiteral("Picture"), QStringLiteral("Data"), QStringLiteral("cSigText")})
        QVERIFY2(db.FieldExists(QStringLiteral("BadgoraSignature"), column), qPrintable(column));
    // Column and table names are matched without regard to case. PostgreSQL folds unquoted names
    // to lower case, so an exact comparison would miss cSigText there.
    QVERIFY(db.FieldExists(QStringLiteral("badgorasignature"), QStringLiteral("CSIGTEXT")));
    QVERIFY(!db.FieldExists(QStringLiteral("BadgoraSignature"), QStringLiteral("cAnders")));

    SaveSignatureRow(db, QStringLiteral("P1"), cJpeg, QByteArray("iso"), QStringLiteral("Text"));
    QVERIFY(db.CreateDB());
    // Adding a column that is already there returns false instead of throwing, and the row saved
    // above survives the attempt.
    QVERIFY(!db.CreateField(QStringLiteral("BadgoraSignature"), QStringLiteral("cSigText"), QStringLiteral("int")));
    QVERIFY(SignatureExists(db, QStringLiteral("P1")));
    // One insert into a fresh table gives id 1; a second insert by CreateDB would show up here as
    // a higher number.
    QCOMPARE(db.GetLastId(QStringLiteral("BadgoraSignature")), 1);
}

// Upgrades a table that lacks cSigText. The dialect's create statement alone yields that older
// shape, as the FieldExists check before CreateDB confirms.
void TestDatabase::oldTableGainsSigText()
{
    PrepareSignatureDatabase();
    TKorvelDB2 db(QStringLiteral("t%1").arg(FiRun));
    QVERIFY(db.ConnectDB());
    QString error;
    QVERIFY2(db.ExecSQL(db.CurrentDialect()->cCreateSignatureTable, error), qPrintable(error));
    QVERIFY2(db.ExecSQL(QStringLiteral("insert into BadgoraSignature (cExtUserId) values ('ALT')"), error),
             qPrintable(error));
    QVERIFY(!db.FieldExists(QStringLiteral("BadgoraSignature"), QStringLiteral("cSigText")));
    QVERIFY(db.CreateDB());
    QVERIFY(db.FieldExists(QStringLiteral("BadgoraSignature"), QStringLiteral("cSigText")));
    TSignatureRow row;
    QVERIFY(LoadSignatureRow(db, QStringLiteral("ALT"), row));
    QCOMPARE(row.cSigText, QString());
    // QCOMPARE treats a null QString and an empty one as equal, so the comparison above cannot
    // tell them apart. This check on the raw value shows that the existing row got an empty text
    // and not NULL.
    QVERIFY(!db.SelectFirstAsVariant(QStringLiteral("select cSigText from BadgoraSignature")).isNull());
}

// CreateDB must distinguish "the table is absent" from "the check could not be made". In the
// second case it throws an EBadgoraError, and the stored data has to be intact once the database
// returns.
void TestDatabase::failedTableCheckIsReported()
{
    PrepareSignatureDatabase();
    TKorvelDB2 db(QStringLiteral("t%1").arg(FiRun));
    QVERIFY(db.ConnectDB());
    QVERIFY(db.CreateDB());
    SaveSignatureRow(db, QStringLiteral("P1"), cJpeg, QByteArray("iso"), QStringLiteral("Text"));

    // The database goes away under the open connection, and reopening it fails too: the check cannot
    // tell whether the table is there, and the start must not go on as if it knew.
    const QString file = TKorvelDB::SqliteFilePath(db.Params().cDatabase);
    if (Engine() == TEngine::PostgreSQL) {
        FServer.Halt();
        QVERIFY(!FServer.IsRunning());
    } else {
        // Closing first forces the next statement to reopen the file, and some platforms refuse to
        // rename a file that is still open.
        db.GetDBConnection().close();
        QVERIFY(QFile::rename(file, file + QStringLiteral(".weg")));
    }
    // Stays empty if CreateDB throws nothing, so the prefix check below fails in that case as
    // well.
    QString message;
    try {
        db.CreateDB();
    } catch (const EBadgoraError &error) {
        message = error.Message();
    }
    QVERIFY2(message.startsWith(QStringLiteral("Die Signaturtabelle BadgoraSignature konnte nicht geprüft werden: "
                                               "Die Verbindung zur Datenbank")),
             qPrintable(message));

    // Back again: the table and its row are as they were.
    if (Engine() == TEngine::PostgreSQL) {
        QString error;
        QVERIFY2(FServer.Resume(error), qPrintable(error));
    } else {
        // QFile::rename does not overwrite. Its success therefore also shows that the failed
        // reopening left no new, empty database under the old name, which SQLite would create by
        // default.
        QVERIFY(QFile::rename(file + QStringLiteral(".weg"), file));
    }
    // The same connection object is used again without a call to ConnectDB; it has to reopen by
    // itself.
    QVERIFY(db.CreateDB());
    QVERIFY(SignatureExists(db, QStringLiteral("P1")));
    QCOMPARE(db.SelectFirstAsInteger(QStringLiteral("select count(*) from BadgoraSignature")), 1);
}

// Saving for a person who already has a signature must replace the contents of the row, keep its
// id and renew its time.
void TestDatabase::saveTwiceKeepsTheRow()
{
    PrepareSignatureDatabase();
    TKorvelDB2 db(QStringLiteral("t%1").arg(FiRun));
    QVERIFY(db.ConnectDB());
    QVERIFY(db.CreateDB());
    QVERIFY(!SignatureExists(db, QStringLiteral("P7")));
    TSignatureRow row;
    QVERIFY(!LoadSignatureRow(db, QStringLiteral("P7"), row));

    // The length 5 is needed because the data starts with a zero byte (1 + 1 + 3 characters);
    // without it QByteArray would stop at that byte and be empty.
    SaveSignatureRow(db, QStringLiteral("P7"), cJpeg, QByteArray("\x00\x01iso", 5), QStringLiteral("Erhalten"));
    QVERIFY(SignatureExists(db, QStringLiteral("P7")));
    const int id = db.SelectFirstAsInteger(QStringLiteral("select id from BadgoraSignature"));
    QVERIFY(LoadSignatureRow(db, QStringLiteral("P7"), row));
    QCOMPARE(row.Picture, cJpeg);
    QCOMPARE(row.cSigText, QStringLiteral("Erhalten"));
    // secsTo is negative when the stored time lies ahead of the local clock, hence qAbs. Two
    // minutes leave room for a slow run.
    QVERIFY(qAbs(row.dZeitpunkt.secsTo(QDateTime::currentDateTime())) < 120);

    // An old time stamp shows that the second save sets the server's time again.
    QString error;
    // No where clause is needed, as the table holds only the row of P7.
    QVERIFY2(db.ExecSQL(QStringLiteral("update BadgoraSignature set dZeitpunkt = '2001-02-03 04:05:06'"), error),
             qPrintable(error));
    SaveSignatureRow(db, QStringLiteral("P7"), cPng, QByteArray("neu"), QStringLiteral("Zweiter Text äöü"));
    QCOMPARE(db.SelectFirstAsInteger(QStringLiteral("select count(*) from BadgoraSignature")), 1);
    // The same id means that the row was updated in place; a delete followed by an insert could
    // have given it a new one.
    QCOMPARE(db.SelectFirstAsInteger(QStringLiteral("select id from BadgoraSignature")), id);
    QVERIFY(LoadSignatureRow(db, QStringLiteral("P7"), row));
    QCOMPARE(row.Picture, cPng);
    QCOMPARE(row.cSigText, QStringLiteral("Zweiter Text äöü"));
    QVERIFY2(row.dZeitpunkt.date().year() > 2001, qPrintable(row.dZeitpunkt.toString()));
    QCOMPARE(db.SelectFirstAsVariant(QStringLiteral("select Data from BadgoraSignature")).toByteArray(),
             QByteArray("neu"));
}

void TestDatabase::namesBeyondAsciiAndTwoConnections()
{
    // A program folder and a database named beyond ASCII, as a Windows desk may have them: the name
    // must reach the file unchanged, not through a code page that would open a second file beside it.
    const QByteArray home = qgetenv("BADGORA_HOME");
    // A failing QVERIFY returns from the function at once. The guard restores the variable on that
    // path too, so later tests do not inherit this folder.
    const auto restore = qScopeGuard([&home] { qputenv("BADGORA_HOME", home); });
    const QString folder = FHome.filePath(QStringLiteral("Ausweisbüro %1").arg(FiRun));
    QVERIFY(QDir().mkpath(folder));
    // Set before CreateDatabase and WriteSettings, so that the paths they derive from the program
    // folder already contain the umlaut.
    qputenv("BADGORA_HOME", QFile::encodeName(folder));
    const QString name = QStringLiteral("Unterschriften Müller");
    CreateDatabase(name);
    WriteSettings(QStringLiteral("DB2"), name);
    TKorvelDB2 db(QStringLiteral("t%1").arg(FiRun));
    QVERIFY2(db.ConnectDB(), qPrintable(db.LastError()));
    QCOMPARE(FDialog->Calls(), 0);
    QVERIFY(db.CreateDB());
    SaveSignatureRow(db, QStringLiteral("P1"), cJpeg, QByteArray("iso"), QStringLiteral("Grüße"));

    // A second connection to the same database while the first stays open, as the desk holds two; each
    // sees what the other wrote.
    TKorvelDB2 second(QStringLiteral("u%1").arg(FiRun));
    QVERIFY2(second.ConnectDB(), qPrintable(second.LastError()));
    TSignatureRow row;
    QVERIFY(LoadSignatureRow(second, QStringLiteral("P1"), row));
    QCOMPARE(row.cSigText, QStringLiteral("Grüße"));
    // The writes cross over: P2 goes in through the second connection and is looked up through the
    // first, then P1 is changed through the first and read through the second.
    SaveSignatureRow(second, QStringLiteral("P2"), cPng, QByteArray(), QStringLiteral("Zweite"));
    SaveSignatureRow(db, QStringLiteral("P1"), cPng, QByteArray("neu"), QStringLiteral("Neu"));
    QVERIFY(SignatureExists(db, QStringLiteral("P2")));
    QVERIFY(LoadSignatureRow(second, QStringLiteral("P1"), row));
    QCOMPARE(row.Picture, cPng);
    if (Engine() == TEngine::SQLite) {
        // Compares the complete file list, so a file with a mangled name fails the test even if
        // the right one exists beside it. PostgreSQL keeps no database file in this folder.
        QCOMPARE(QDir(DataFolder()).entryList(QDir::Files), (QStringList{name + QStringLiteral(".db")}));
        QCOMPARE(db.Params().cDatabase, name);
    }
}

void TestDatabase::quotesStayValues()
{
    PrepareSignatureDatabase();
    TKorvelDB2 db(QStringLiteral("t%1").arg(FiRun));
    QVERIFY(db.ConnectDB());
    QVERIFY(db.CreateDB());
    // Pasted into a statement, the quote and bracket would end the value and the rest would run as
    // a second statement. As a bound value it is only an unusual person id, and both rows are
    // still there at the end.
    const QString evil = QStringLiteral("O'B'); delete from Data; --");
    SaveSignatureRow(db, QStringLiteral("P1"), cJpeg, QByteArray(), QStringLiteral("a"));
    SaveSignatureRow(db, evil, cJpeg, QByteArray(), QStringLiteral("it's mine"));
    QVERIFY(SignatureExists(db, evil));
    QVERIFY(SignatureExists(db, QStringLiteral("P1")));
    TSignatureRow row;
    QVERIFY(LoadSignatureRow(db, evil, row));
    QCOMPARE(row.cSigText, QStringLiteral("it's mine"));
    QCOMPARE(db.SelectFirstAsInteger(QStringLiteral("select count(*) from BadgoraSignature")), 2);
}

// Fixes what the small statement helpers return for an empty result, a failing statement and a
// repeated setting.
void TestDatabase::statementHelpers()
{
    PrepareSignatureDatabase();
    TKorvelDB2 db(QStringLiteral("t%1").arg(FiRun));
    QVERIFY(db.ConnectDB());
    // A statement that fails says why; the next one starts without that message.
    QString error;
    QVERIFY(!db.ExecSQL(QStringLiteral("this is no statement"), error));
    QVERIFY2(error.startsWith(QStringLiteral("Die Datenbank \"")) && error.contains(QStringLiteral("abgelehnt")),
             qPrintable(error));
    QVERIFY2(db.ExecSQL(QStringLiteral("create table Config (cArt varchar(50), cWert varchar(255))"), error),
             qPrintable(error));
    // The variable still held the message of the failed statement above; success has to clear it.
    QCOMPARE(error, QString());
    // A bare count(*) would return one row holding 0. With group by and no matching rows there is
    // no row at all, so this 0 is the helper's default for an empty result.
    QCOMPARE(db.SelectFirstAsInteger(QStringLiteral("select count(*) from Config where 1 = 0 group by cArt")), 0);
    QCOMPARE(db.SelectFirstAsString(QStringLiteral("select cWert from Config")), QString());
    QVERIFY(db.SelectFirstAsVariant(QStringLiteral("select cWert from Config")).isNull());
    // A missing table is an error and must not be mistaken for an empty result, which would give
    // 0.
    QVERIFY_THROWS_EXCEPTION(EBadgoraError, db.SelectFirstAsInteger(QStringLiteral("select x from Nirgends")));

    QCOMPARE(db.GetConfig(QStringLiteral("Version")), QString());
    db.SetConfig(QStringLiteral("Version"), QStringLiteral("1"));
    // The second call for the same key replaces the value, and the text that looks like a
    // statement is stored literally.
    db.SetConfig(QStringLiteral("Version"), QStringLiteral("2'; drop table Config; --"));
    // An empty key is ignored. Together with the replaced Version entry this explains the count of
    // 1 below.
    db.SetConfig(QString(), QStringLiteral("x"));
    QCOMPARE(db.GetConfig(QStringLiteral("Version")), QStringLiteral("2'; drop table Config; --"));
    QCOMPARE(db.SelectFirstAsInteger(QStringLiteral("select count(*) from Config")), 1);
    QCOMPARE(db.SelectFirstAsFloat(QStringLiteral("select 2.5")), 2.5);

    auto query = db.CreateKorvelQuery();
    query->OpenSQL(QStringLiteral("select cArt, cWert from Config"));
    // Field names are found regardless of case: cart reaches cArt. An unknown name throws instead
    // of giving an empty value.
    QCOMPARE(query->GetStrValue(QStringLiteral("cart")), QStringLiteral("Version"));
    QVERIFY_THROWS_EXCEPTION(EBadgoraError, query->FBN(QStringLiteral("fehlt")));
    // Config holds one row, so a single step leads past the end.
    query->Next();
    QVERIFY(query->Eof());
}

// A PORT entry that is not numeric is read as 0 and saved back as 0: "abc" goes in, "0" comes out.
void TestDatabase::portNotANumberIsZero()
{
    PrepareSignatureDatabase();
    WriteConfigIni(QStringLiteral("DB2"), QStringLiteral("PORT"), QStringLiteral("abc"));
    TKorvelDB2 db(QStringLiteral("t%1").arg(FiRun));
    db.ConnectDB(); // the test server listens on its own port: the engine decides whether port 0 opens
    QCOMPARE(db.Params().iPort, 0);
    db.Save2IniFile();
    QCOMPARE(ReadConfigIni(QStringLiteral("DB2"), QStringLiteral("PORT")), QStringLiteral("0"));
}

void TestDatabase::loginDialogWithEmptySettings()
{
    const QString name = QStringLiteral("salto%1").arg(FiRun);
    CreateDatabase(name);
    WriteConfigIni(QStringLiteral("DB"), QStringLiteral("UsingSaltoDB"), QStringLiteral("1"));
    TConnectionParams entered = ParamsFor(name);
    // A semicolon and a closing brace have a meaning in connection strings of the key=value kind.
    // The password must survive the login and the round trip through CONFIG.INI unchanged.
    entered.cPassword = QStringLiteral("pa;ss}word");
    // The answer has to be queued before ConnectDB, which asks for it while it runs.
    FDialog->QueueConfirm(entered);
    TKorvelDB db(QStringLiteral("DB"), QStringLiteral("SALTO_RW"), QStringLiteral("t%1").arg(FiRun));
    QVERIFY(db.ConnectDB());
    QCOMPARE(FDialog->Calls(), 1);
    // With no connection settings in section DB the dialog opens with default parameters.
    QCOMPARE(FDialog->Shown().front(), TConnectionParams());
    // The default "<fehlt>" separates a key that was never written from one written with an empty
    // value; the latter passes.
    for (const QString &key : {QStringLiteral("SERVER"), QStringLiteral("PORT"), QStringLiteral("USER"),
                               QStringLiteral("PASS"), QStringLiteral("DATABASE"), QStringLiteral("PROVIDER")})
        QVERIFY2(ReadConfigIni(QStringLiteral("DB"), key, QStringLiteral("<fehlt>")) != QStringLiteral("<fehlt>"),
                 qPrintable(key));
    QCOMPARE(PasswordFromStored(ReadConfigIni(QStringLiteral("DB"), QStringLiteral("PASS"))), QStringLiteral("pa;ss}word"));
    QCOMPARE(ReadConfigIni(QStringLiteral("DB"), QStringLiteral("DATABASE")), name);
    QVERIFY(db.IsOpen());

    // Cancelled: false, nothing written.
    TKorvelDB other(QStringLiteral("DBX"), QStringLiteral("SALTO_RW"), QStringLiteral("u%1").arg(FiRun));
    // Section DBX has no earlier entries, so a SERVER key found there afterwards could only come
    // from the cancelled login.
    FDialog->QueueCancel();
    QVERIFY(!other.ConnectDB());
    QCOMPARE(ReadConfigIni(QStringLiteral("DBX"), QStringLiteral("SERVER"), QStringLiteral("<fehlt>")),
             QStringLiteral("<fehlt>"));
}

// A signature connection whose named database is missing creates Quilldoor instead and rewrites
// the setting, without asking the operator, as long as Quilldoor does not exist yet.
void TestDatabase::createsQuilldoorWhenNamedDatabaseIsMissing()
{
    // Each run has a server of its own only for PostgreSQL; SQLite's databases are files in the data folder.
    WriteSettings(QStringLiteral("DB2"), QStringLiteral("gibtsnicht"));
    TKorvelDB2 db(QStringLiteral("t%1").arg(FiRun));
    QVERIFY2(db.ConnectDB(), qPrintable(db.LastError()));
    QCOMPARE(FDialog->Calls(), 0);
    QCOMPARE(ReadConfigIni(QStringLiteral("DB2"), QStringLiteral("DATABASE")), QStringLiteral("Quilldoor"));
    QVERIFY(db.IsOpen());
    QVERIFY(db.CreateDB());
    QVERIFY(db.TableExists(QStringLiteral("BadgoraSignature")));

    // Quilldoor exists now: another missing database leads to the dialog, not to a second creation.
    WriteSettings(QStringLiteral("DB2"), QStringLiteral("gibtsauchnicht"));
    FDialog->QueueCancel();
    TKorvelDB2 second(QStringLiteral("u%1").arg(FiRun));
    QVERIFY(!second.ConnectDB());
    QCOMPARE(FDialog->Calls(), 1);
    QCOMPARE(FDialog->Shown().front().cDatabase, QStringLiteral("gibtsauchnicht"));
    // Joined into one text because the list may carry the name as Quilldoor or as Quilldoor.db,
    // and QStringList::contains would accept only a whole entry.
    QVERIFY(FDialog->LastDatabases().join(QLatin1Char(',')).contains(QStringLiteral("Quilldoor")));
}

// Choosing master in the login dialog must not make it the signature database: Quilldoor is stored
// and opened in its place.
void TestDatabase::systemDatabaseIsReplaced()
{
    QStringList existing;
    QString error;
    QVERIFY2(TKorvelDB::ListDatabases(ParamsFor(QString()), existing, error), qPrintable(error));
    // Quilldoor has to exist, or the missing name would lead to its creation and the queued dialog
    // answer would stay unused. An earlier test may have made it already.
    if (!existing.contains(cQuilldoor) && !existing.contains(QStringLiteral("Quilldoor.db")))
        CreateDatabase(cQuilldoor);
    WriteSettings(QStringLiteral("DB2"), QStringLiteral("fehlt"));
    TConnectionParams master = ParamsFor(QStringLiteral("master"));
    FDialog->QueueConfirm(master);
    TKorvelDB2 db(QStringLiteral("t%1").arg(FiRun));
    QVERIFY(db.ConnectDB());
    QCOMPARE(ReadConfigIni(QStringLiteral("DB2"), QStringLiteral("DATABASE")), QStringLiteral("Quilldoor"));
    QVERIFY(db.IsOpen());

    // "Master" is no system database: kept as chosen; it does not exist, the repeated dialog is cancelled
    // and the outer call still reports true with the connection closed.
    WriteSettings(QStringLiteral("DB2"), QStringLiteral("fehlt"));
    FDialog->QueueConfirm(ParamsFor(QStringLiteral("Master")));
    FDialog->QueueCancel();
    TKorvelDB2 second(QStringLiteral("u%1").arg(FiRun));
    QVERIFY(second.ConnectDB());
    QCOMPARE(ReadConfigIni(QStringLiteral("DB2"), QStringLiteral("DATABASE")), QStringLiteral("Master"));
    // One call from the first connection and two from the second: the confirmed "Master" and the
    // cancelled repeat.
    QCOMPARE(FDialog->Calls(), 3);
    QVERIFY(!second.IsOpen());
}

// Has the same name as the fixture's method and hides it, so the call below must be qualified. The
// persons cover an umlaut, an apostrophe, a match outside the name (Lager), a missing photo, and a
// row with 0 in the second field, which the search must leave out.
void TestDatabase::SeedSaltoTables(TKorvelDB &ADB)
{
    TEngineFixture::SeedSaltoTables(
        ADB, {{1, 1, QStringLiteral("Müller, Jürgen"), QStringLiteral("P001"), QString(), cJpeg},
              {2, 1, QStringLiteral("O'Neill, Anna"), QStringLiteral("P002"), QString(), cPng},
              {3, 1, QStringLiteral("Weiß, Peter"), QStringLiteral("P003"), QStringLiteral("Lager"), {}},
              {4, 0, QStringLiteral("Müller, Gelöscht"), QStringLiteral("X004"), QString(), {}}});
}

void TestDatabase::searchAndPhotos()
{
    const QString name = QStringLiteral("salto%1").arg(FiRun);
    CreateDatabase(name);
    WriteSettings(QStringLiteral("DB"), name);
    TKorvelDB db(QStringLiteral("DB"), QStringLiteral("SALTO_RW"), QStringLiteral("t%1").arg(FiRun));
    QVERIFY(db.ConnectDB());
    SeedSaltoTables(db);

    // The search appends to the list and does not clear it. The entry "vorher" must survive, and
    // the later searches clear the list themselves.
    QStringList found{QStringLiteral("vorher")};
    // Matches inside the name. Both persons called Müller contain "ller", but X004 has the 0 and
    // is not returned.
    SearchSaltoDb(db, QStringLiteral("ller"), found);
    QCOMPARE(found, (QStringList{QStringLiteral("vorher"), QStringLiteral("P001")}));
    found.clear();
    SearchSaltoDb(db, QStringLiteral("O'Ne"), found);
    QCOMPARE(found, QStringList{QStringLiteral("P002")});
    found.clear();
    SearchSaltoDb(db, QStringLiteral("ager"), found);
    QCOMPARE(found, QStringList{QStringLiteral("P003")});
    found.clear();
    // Read as part of the statement this would match each person; as a value it occurs in no row.
    SearchSaltoDb(db, QStringLiteral("' or '1'='1"), found);
    QVERIFY(found.isEmpty());

    QCOMPARE(FetchPhoto(db, QStringLiteral("P001")), QStringLiteral("id.jpg"));
    QCOMPARE(FetchPhoto(db, QStringLiteral("P002")), QStringLiteral("id.png"));
    QFile jpeg(DataFolder() + QStringLiteral("id.jpg"));
    QVERIFY(jpeg.open(QIODevice::ReadOnly));
    QCOMPARE(jpeg.readAll(), cJpeg);
    // Closed before the deletion, since Windows does not delete a file that is open.
    jpeg.close();
    DeletePhotoFiles();
    QVERIFY(!QFile::exists(DataFolder() + QStringLiteral("id.jpg")));
    QVERIFY(!QFile::exists(DataFolder() + QStringLiteral("id.png")));
    QCOMPARE(FetchPhoto(db, QStringLiteral("P003")), QStringLiteral("default.jpg"));
    // A person without a photo gets the name of the default picture, and no id file is written.
    QVERIFY(QDir(DataFolder()).entryList(QDir::Files).filter(QStringLiteral("id.")).isEmpty());

    // A photo file that cannot be deleted is reported with its path.
    QVERIFY(QDir().mkpath(DataFolder() + QStringLiteral("id.png/x")));
    DeletePhotoFiles();
    QCOMPARE(FMessages->Texts(TScriptedDialogs::TKind::Error),
             QStringList{QStringLiteral("Datei (") + DataFolder() +
                         QStringLiteral("id.png) konnte nicht gelöscht werden.\rBitte Berechtigungen prüfen!")});
}

// "Mü" has 2 characters and is dropped before a statement is made; "Mül" has 3 and goes through.
// Bytes are not what counts, since "Mü" already takes 3 bytes in UTF-8.
void TestDatabase::shortSearchNeverReachesTheDatabase()
{
    // A connection that was never opened: any statement would throw.
    TKorvelDB db(QStringLiteral("DB"), QStringLiteral("SALTO_RW"), QStringLiteral("t%1").arg(FiRun));
    // Sets the parameters without connecting, and the named database does not exist, so opening it
    // on demand fails as well.
    db.SetParams(ParamsFor(QStringLiteral("nirgends")));
    QStringList found;
    SearchSaltoDb(db, QStringLiteral("Mü"), found);
    QVERIFY(found.isEmpty());
    QVERIFY_THROWS_EXCEPTION(EBadgoraError, SearchSaltoDb(db, QStringLiteral("Mül"), found));
}

void TestDatabase::lostConnectionIsReopenedOnce()
{
    PrepareSignatureDatabase();
    TKorvelDB2 db(QStringLiteral("t%1").arg(FiRun));
    QVERIFY(db.ConnectDB());
    if (Engine() == TEngine::PostgreSQL) {
        // The server ends the session, as after a network failure or a server restart.
        const int backend = db.SelectFirstAsInteger(QStringLiteral("select pg_backend_pid()"));
        QSqlDatabase admin = FServer.AddConnection(QStringLiteral("admin%1").arg(FiRun), QStringLiteral("postgres"));
        QVERIFY(admin.open());
        QSqlQuery kill(admin);
        QVERIFY(kill.exec(QStringLiteral("select pg_terminate_backend(%1)").arg(backend)));
        admin.close();
    } else {
        db.GetDBConnection().close();
    }
    // Needs no table, so the answer 42 depends only on the helper noticing the lost connection and
    // opening it again.
    QCOMPARE(db.SelectFirstAsInteger(QStringLiteral("select 41 + 1")), 42);
}

QTEST_GUILESS_MAIN(TestDatabase)
#include "tst_database.moc"
