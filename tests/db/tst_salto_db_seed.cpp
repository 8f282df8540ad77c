/*
 * Runs the salto-db-seed executable as a child process and judges it by its exit code, its output
 * and the rows it leaves in SQLite and PostgreSQL. initTestCase starts the PostgreSQL test server
 * and seeds one database named "main" per engine, which several tests only read; a test that needs
 * other content makes its own target with NewTarget, runs Seed on it and then connects with Open.
 * The expected persons come from the simulator classes in this process, while the name and photo
 * rules are restated by hand. Connections are remembered by name so that they can be closed before
 * the server stops.
 */
#include "TPostgresTestServer.h"
#include "TSimUserGenerator.h"
#include "TSimUsers.h"

#include <QImage>
#include <QProcess>
#include <QSet>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace {

// Changing this number also changes the count of 13 photos that photosFollowThePosition expects.
const int cUsers = 30;
const QByteArray cPngSignature("\x89PNG\r\n\x1a\n", 8);

// Users a hand-made users file may hold: an ExtUserID the seeder would otherwise give a row of
// type 0, a person without first name, and a GPF longer than the column (for the failure case).
const QByteArray cUsersJson = R"([
  {"ExtUserID": "1002", "FirstName": "Käthe", "LastName": "O'Neill-Groß", "GPF1": "Qualitätssicherung"},
  {"ExtUserID": "ALT-0001", "FirstName": "Björn", "LastName": "Süßmuth", "GPF5": "Werkstudent"},
  {"ExtUserID": "1001", "LastName": "Empfang Haus A"}
])";

// NewTarget, Open and MainDb compare with Sqlite and treat any other value as PostgreSQL, so a
// third engine needs a branch in each of them.
enum class TEngine { Sqlite, Postgres };

// The exit code stays -1 when the tool crashes or does not finish, which none of the expected
// codes 0, 1 and 2 can match.
struct TSeedRun {
    int iExitCode = -1;
    QString Output;
};

// The persons the seeder must write: the simulator's users in ExtUserID order.
const TSimUsers &GeneratedUsers()
{
    // Built on the first call and kept until the process ends, so references to the users stay
    // valid across tests.
    static const TSimUsers users = [] {
        QString error;
        return *TSimUsers::FromList(TSimUserGenerator::Generate(cUsers), error);
    }();
    return users;
}

// The photo rule as the demo documents it, stated here independently of the tool's code.
QString ExpectedPhoto(qsizetype APosition)
{
    // The test for 7 has to come first: position 21 is divisible by both 7 and 3 and counts as
    // PNG.
    if (APosition % 7 == 0)
        return QStringLiteral("PNG");
    return APosition % 3 == 0 ? QStringLiteral("JPEG") : QString();
}

// Looks only at the leading bytes. Whether the rest can be decoded is checked separately through
// QImage, and "unknown" matches no expected kind, so a comparison fails with a readable value.
QString PhotoKind(const QByteArray &ABytes)
{
    if (ABytes.startsWith(cPngSignature))
        return QStringLiteral("PNG");
    if (ABytes.startsWith(QByteArray("\xFF\xD8\xFF", 3)))
        return QStringLiteral("JPEG");
    return QStringLiteral("unknown");
}

// Gives "Last, First", or the last name alone without a comma when there is no first name, as for
// "Empfang Haus A".
QString ExpectedName(const TSimUser &AUser)
{
    const QString &first = AUser.Text(TSimUser::cFirstName);
    const QString &last = AUser.Text(TSimUser::cLastName);
    return first.isEmpty() ? last : last + QStringLiteral(", ") + first;
}

} // namespace

// Qt Test runs initTestCase before all other slots and skips the tests if it fails, so they may
// take the seeded "main" databases for granted. Tests that seed again use other database names and
// leave "main" as it was.
class TestSaltoDbSeed : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();

    void tablesAndColumns_data() { EngineRows(); }
    void tablesAndColumns();
    void personsAreTheSimulatorsUsers_data() { EngineRows(); }
    void personsAreTheSimulatorsUsers();
    void rowsOfTypeZeroAreNoPersons_data() { EngineRows(); }
    void rowsOfTypeZeroAreNoPersons();
    void photosFollowThePosition_data() { EngineRows(); }
    void photosFollowThePosition();
    void usersFileGivesItsPersons_data() { EngineRows(); }
    void usersFileGivesItsPersons();
    void seedingAgainReplacesTheTables_data() { EngineRows(); }
    void seedingAgainReplacesTheTables();
    void failedSeedKeepsThePreviousData();
    void rejectsBadArguments_data();
    void rejectsBadArguments();

private:
    void EngineRows();
    TSeedRun Seed(const QStringList &AArguments) const;
    // Arguments that seed a fresh target named AName of the engine; for PostgreSQL a new database.
    QStringList NewTarget(TEngine AEngine, const QString &AName);
    // Opens AName (a target made by NewTarget, or "main") as connection AConnection.
    QSqlDatabase Open(TEngine AEngine, const QString &AName, const QString &AConnection);
    QSqlDatabase MainDb(TEngine AEngine) const;
    static QVariant Value(const QSqlDatabase &ADb, const QString &ASql);

    QString FTool;
    // Holds the SQLite databases and the users files. The folder and its content go when the test
    // object is destroyed.
    QTemporaryDir FTemp;
    TPostgresTestServer FServer;
    // Full connection names including the engine prefix, added by Open and consumed by
    // cleanupTestCase.
    QStringList FConnections;
};

void TestSaltoDbSeed::initTestCase()
{
    // With BADGORA_BIN unset the path becomes "/salto-db-seed", and the check on the next line
    // prints it when it fails.
    FTool = qEnvironmentVariable("BADGORA_BIN") + QStringLiteral("/salto-db-seed");
    QVERIFY2(QFileInfo(FTool).isExecutable(), qPrintable(FTool));
    QVERIFY(FTemp.isValid());
    QString error;
    if (!FServer.Start(error))
        QFAIL(qPrintable(QStringLiteral("PostgreSQL test server: ") + error));

    // Both engines can use the name "main": for SQLite it becomes a file in FTemp, for PostgreSQL
    // a database on the test server.
    for (TEngine engine : {TEngine::Sqlite, TEngine::Postgres}) {
        const TSeedRun run = Seed(NewTarget(engine, QStringLiteral("main")) +
                                  QStringList{QStringLiteral("--users"), QString::number(cUsers)});
        QVERIFY2(run.iExitCode == 0, qPrintable(run.Output));
        // This connection stays open for the whole test run. MainDb finds it again by the name
        // that Open builds here, "sqlite-main" or "pg-main".
        QVERIFY2(Open(engine, QStringLiteral("main"), QStringLiteral("main")).isOpen(),
                 qPrintable(MainDb(engine).lastError().text()));
    }
}

void TestSaltoDbSeed::cleanupTestCase()
{
    // The QSqlDatabase handle taken to close a connection is a temporary that is gone at the end
    // of its statement. removeDatabase needs that, as Qt warns about a connection still in use
    // while a handle exists. The argument false keeps the lookup from reopening a closed
    // connection.
    for (const QString &name : std::as_const(FConnections)) {
        QSqlDatabase::database(name, false).close();
        QSqlDatabase::removeDatabase(name);
    }
    // Comes last so that no client connection is open when the server goes down.
    FServer.Stop();
}

// Shared body of the _data slots that run their test once per engine. The tests fetch the column
// under the name "engine".
void TestSaltoDbSeed::EngineRows()
{
    QTest::addColumn<TEngine>("engine");
    QTest::newRow("SQLite") << TEngine::Sqlite;
    QTest::newRow("PostgreSQL") << TEngine::Postgres;
}

// Merges standard error into standard output, so that Output holds error messages wherever the
// tool prints them. A run gets 60 seconds. The call is blocking, so the database can be read as
// soon as it returns.
TSeedRun TestSaltoDbSeed::Seed(const QStringList &AArguments) const
{
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(FTool, AArguments);
    TSeedRun run;
    // Also false when the process could not be started, so a missing executable ends up here too.
    if (!process.waitForFinished(60000)) {
        process.kill();
        process.waitForFinished();
        run.Output = QStringLiteral("salto-db-seed did not finish");
        return run;
    }
    // After a crash exitCode() has no meaning, hence the fixed -1.
    run.iExitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    run.Output = QString::fromLocal8Bit(process.readAll());
    return run;
}

// For SQLite this only names a file and leaves its creation to the tool, while a PostgreSQL
// database is created right here. Calling it twice with one name would therefore try to create the
// database twice; seedingAgainReplacesTheTables keeps the returned list and reuses it instead.
QStringList TestSaltoDbSeed::NewTarget(TEngine AEngine, const QString &AName)
{
    if (AEngine == TEngine::Sqlite)
        return {QStringLiteral("--sqlite"), FTemp.filePath(AName + QStringLiteral(".db"))};
    QString error;
    if (!FServer.CreateDatabase(AName, error))
        qWarning("CreateDatabase %s: %s", qPrintable(AName), qPrintable(error));
    return {QStringLiteral("--postgres"), FServer.ConnectInfo(AName)};
}

QSqlDatabase TestSaltoDbSeed::Open(TEngine AEngine, const QString &AName, const QString &AConnection)
{
    // The prefix keeps the engines apart. Without it the PostgreSQL row of a test would replace
    // the SQLite connection of the same name, because addDatabase drops an existing connection
    // when its name is used again.
    const QString connection =
        (AEngine == TEngine::Sqlite ? QStringLiteral("sqlite-") : QStringLiteral("pg-")) + AConnection;
    QSqlDatabase db;
    if (AEngine == TEngine::Sqlite) {
        db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connection);
        db.setDatabaseName(FTemp.filePath(AName + QStringLiteral(".db")));
    } else {
        db = FServer.AddConnection(connection, AName);
    }
    // Registered before opening, so that a connection that fails to open is removed in
    // cleanupTestCase as well. The result of open() is left to the callers, who ask isOpen().
    FConnections.append(connection);
    db.open();
    return db;
}

// Looks the connection up by name without opening it. The returned object is a handle to the
// shared connection, not a second one.
QSqlDatabase TestSaltoDbSeed::MainDb(TEngine AEngine) const
{
    return QSqlDatabase::database(
        AEngine == TEngine::Sqlite ? QStringLiteral("sqlite-main") : QStringLiteral("pg-main"), false);
}

// Returns the first column of the first row. A failed query or an empty result gives an invalid
// QVariant and a warning with the statement.
QVariant TestSaltoDbSeed::Value(const QSqlDatabase &ADb, const QString &ASql)
{
    QSqlQuery query(ADb);
    if (!query.exec(ASql) || !query.next()) {
        qWarning("%s: %s", qPrintable(ASql), qPrintable(query.lastError().text()));
        return QVariant();
    }
    return query.value(0);
}

void TestSaltoDbSeed::tablesAndColumns()
{
    QFETCH(TEngine, engine);
    // Badgora's queries name tables and columns unquoted, as SALTO spells them.
    const QStringList selects{
        QStringLiteral("select id_user, type, name, Dummy1, Dummy2, Dummy3, Dummy4, Dummy5 from tb_Users"),
        QStringLiteral("select id_user, ExtID from tb_Users_Ext"),
        QStringLiteral("select id_user, Picture from tb_Users_Picture"),
    };
    // The condition 1 = 0 makes the database resolve each table and column name without returning
    // a row, so a missing name fails in exec().
    for (const QString &sql : selects) {
        QSqlQuery query(MainDb(engine));
        QVERIFY2(query.exec(sql + QStringLiteral(" where 1 = 0")), qPrintable(sql + query.lastError().text()));
        // The expected count is derived from the commas of the select list: seven commas in the
        // tb_Users statement stand for eight columns.
        QCOMPARE(query.record().count(), int(sql.count(QLatin1Char(',')) + 1));
    }
}

void TestSaltoDbSeed::personsAreTheSimulatorsUsers()
{
    QFETCH(TEngine, engine);
    const QSqlDatabase db = MainDb(engine);
    QCOMPARE(Value(db, QStringLiteral("select count(*) from tb_Users where type = 1")).toInt(), cUsers);

    QSqlQuery query(db);
    // The query sorts by ExtID because the loop walks rows and simulator users side by side; a
    // different order on either side would compare the wrong persons.
    QVERIFY(query.exec(QStringLiteral("select e.ExtID, u.name, u.Dummy1, u.Dummy2, u.Dummy3, u.Dummy4, u.Dummy5 "
                                      "from tb_Users u inner join tb_Users_Ext e on e.id_user = u.id_user "
                                      "where u.type = 1 order by e.ExtID")));
    const TSimUsers &users = GeneratedUsers();
    for (qsizetype i = 0; i < users.Count(); ++i) {
        const TSimUser &user = users.At(i);
        QVERIFY2(query.next(), qPrintable(user.ExtUserID()));
        QCOMPARE(query.value(0).toString(), user.ExtUserID());
        QCOMPARE(query.value(1).toString(), ExpectedName(user));
        // Relies on the GPF field numbers being consecutive from cGPF1: g = 0 compares Dummy1 in
        // result column 2, g = 4 compares Dummy5 in column 6.
        for (int g = 0; g < 5; ++g)
            QCOMPARE(query.value(2 + g).toString(), user.Text(TSimUser::cGPF1 + g));
    }
    // A row left over here would be a person the simulator does not know.
    QVERIFY(!query.next());
}

void TestSaltoDbSeed::rowsOfTypeZeroAreNoPersons()
{
    QFETCH(TEngine, engine);
    QSqlQuery query(MainDb(engine));
    QVERIFY(query.exec(QStringLiteral("select e.ExtID, u.name from tb_Users u inner join tb_Users_Ext e "
                                      "on e.id_user = u.id_user where u.type = 0")));
    // Collected as a set, so the size of 3 demands three different ExtUserIDs, not merely three
    // rows.
    QSet<QString> extIDs;
    while (query.next()) {
        QVERIFY2(!GeneratedUsers().Find(query.value(0).toString()), qPrintable(query.value(0).toString()));
        QVERIFY(!query.value(1).toString().isEmpty());
        extIDs.insert(query.value(0).toString());
    }
    QCOMPARE(extIDs.size(), 3);
    // Closes the gap between the type 0 and type 1 checks: a row with another type would be seen
    // by neither.
    QCOMPARE(Value(MainDb(engine), QStringLiteral("select count(*) from tb_Users where type not in (0, 1)")).toInt(),
             0);
}

void TestSaltoDbSeed::photosFollowThePosition()
{
    QFETCH(TEngine, engine);
    const QSqlDatabase db = MainDb(engine);
    QSqlQuery query(db);
    // Prepared once and executed again for each user with a new ExtUserID bound.
    QVERIFY(query.prepare(QStringLiteral("select p.Picture from tb_Users_Picture p inner join tb_Users_Ext e "
                                         "on e.id_user = p.id_user where e.ExtID = ?")));
    const TSimUsers &users = GeneratedUsers();
    int withPhoto = 0;
    for (qsizetype i = 0; i < users.Count(); ++i) {
        const QString extID = users.At(i).ExtUserID();
        // The photo rule counts positions from 1, the list from 0.
        const QString expected = ExpectedPhoto(i + 1);
        query.bindValue(0, extID);
        QVERIFY2(query.exec(), qPrintable(query.lastError().text()));
        // A person without photo must have no picture row at all; a row with a null picture would
        // fail as well.
        if (expected.isEmpty()) {
            QVERIFY2(!query.next(), qPrintable(extID + QStringLiteral(" has a photo")));
            continue;
        }
        ++withPhoto;
        QVERIFY2(query.next(), qPrintable(extID + QStringLiteral(" has no photo")));
        const QByteArray bytes = query.value(0).toByteArray();
        QCOMPARE(PhotoKind(bytes), expected);
        // Bytes that cannot be decoded give a null image, whose size differs from 300 by 400, so a
        // correct signature in front of damaged data does not pass.
        const QImage image = QImage::fromData(bytes);
        QCOMPARE(image.size(), QSize(300, 400));
        QVERIFY(!query.next());
    }
    // Of 30 positions 7, 14, 21 and 28 are PNG, and the ten multiples of 3 without 21 are JPEG: 4
    // + 9 = 13. The fixed number also guards against ExpectedPhoto itself going wrong.
    QCOMPARE(withPhoto, 13);
    // No picture belongs to a row that is not there.
    QCOMPARE(Value(db, QStringLiteral("select count(*) from tb_Users_Picture p left join tb_Users u "
                                      "on u.id_user = p.id_user where u.id_user is null"))
                 .toInt(),
             0);
}

void TestSaltoDbSeed::usersFileGivesItsPersons()
{
    QFETCH(TEngine, engine);
    const QString usersFile = FTemp.filePath(QStringLiteral("users.json"));
    {
        // The inner block destroys the QFile and so flushes and closes it before the tool reads
        // the users file.
        QFile file(usersFile);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(cUsersJson);
    }
    const TSeedRun run =
        Seed(NewTarget(engine, QStringLiteral("fromfile")) + QStringList{QStringLiteral("--users-file"), usersFile});
    QVERIFY2(run.iExitCode == 0, qPrintable(run.Output));
    const QSqlDatabase db = Open(engine, QStringLiteral("fromfile"), QStringLiteral("fromfile"));
    QVERIFY(db.isOpen());

    QSqlQuery query(db);
    QVERIFY(query.exec(QStringLiteral("select e.ExtID, u.type, u.name, u.Dummy1, u.Dummy5 from tb_Users u "
                                      "inner join tb_Users_Ext e on e.id_user = u.id_user order by u.type, e.ExtID")));
    // Each row becomes one text with bars between its fields. A null column turns into empty text,
    // which is why "1001|1|Empfang Haus A||" ends in two bars for its unset Dummy1 and Dummy5.
    QStringList rows;
    while (query.next()) {
        QStringList fields;
        for (int f = 0; f < 5; ++f)
            fields.append(query.value(f).toString());
        rows.append(fields.join(QLatin1Char('|')));
    }
    // The rows of type 0 step around the users' ExtUserIDs; the persons sort by ExtUserID.
    QCOMPARE(rows, (QStringList{
                       QStringLiteral("ALT-0002|0|Müller, Thomas|Ausgeschieden|"),
                       QStringLiteral("ALT-0003|0|Schmidt, Anna|Ausgeschieden|"),
                       QStringLiteral("ALT-0004|0|Weiß, Jürgen|Besucherkarte|"),
                       QStringLiteral("1001|1|Empfang Haus A||"),
                       QStringLiteral("1002|1|O'Neill-Groß, Käthe|Qualitätssicherung|"),
                       QStringLiteral("ALT-0001|1|Süßmuth, Björn||Werkstudent"),
                   }));
    // Position 3 in ExtUserID order ("ALT-0001") gets a JPEG.
    QCOMPARE(Value(db, QStringLiteral("select count(*) from tb_Users_Picture p inner join tb_Users u "
                                      "on u.id_user = p.id_user where u.type = 1"))
                 .toInt(),
             1);
}

void TestSaltoDbSeed::seedingAgainReplacesTheTables()
{
    QFETCH(TEngine, engine);
    const QStringList target = NewTarget(engine, QStringLiteral("again"));
    TSeedRun run = Seed(target + QStringList{QStringLiteral("--users"), QString::number(cUsers)});
    QVERIFY2(run.iExitCode == 0, qPrintable(run.Output));
    // The second run is smaller than the first on purpose: rows that survive from the 30 persons
    // would raise the counts and the highest ExtUserID below.
    run = Seed(target + QStringList{QStringLiteral("--users"), QStringLiteral("5")});
    QVERIFY2(run.iExitCode == 0, qPrintable(run.Output));

    const QSqlDatabase db = Open(engine, QStringLiteral("again"), QStringLiteral("again"));
    QVERIFY(db.isOpen());
    // Five persons plus the three rows of type 0, each with one entry in tb_Users_Ext.
    QCOMPARE(Value(db, QStringLiteral("select count(*) from tb_Users")).toInt(), 5 + 3);
    QCOMPARE(Value(db, QStringLiteral("select count(*) from tb_Users_Ext")).toInt(), 5 + 3);
    QCOMPARE(Value(db, QStringLiteral("select max(e.ExtID) from tb_Users_Ext e inner join tb_Users u "
                                      "on u.id_user = e.id_user where u.type = 1"))
                 .toString(),
             QStringLiteral("P000005"));
    // Of five persons only the third has a photo; the first row of type 0 has one too.
    QCOMPARE(Value(db, QStringLiteral("select count(*) from tb_Users_Picture")).toInt(), 2);
}

// Runs on PostgreSQL only, because SQLite does not enforce a declared text length and would accept
// the long GPF.
void TestSaltoDbSeed::failedSeedKeepsThePreviousData()
{
    const QStringList target = NewTarget(TEngine::Postgres, QStringLiteral("kept"));
    TSeedRun run = Seed(target + QStringList{QStringLiteral("--users"), QStringLiteral("4")});
    QVERIFY2(run.iExitCode == 0, qPrintable(run.Output));

    // PostgreSQL refuses a GPF longer than its column halfway through the seed.
    const QString usersFile = FTemp.filePath(QStringLiteral("toolong.json"));
    {
        QFile file(usersFile);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(R"([{"ExtUserID": "1", "LastName": "Lang", "GPF2": ")" + QByteArray(300, 'x') + R"("}])");
    }
    run = Seed(target + QStringList{QStringLiteral("--users-file"), usersFile});
    // Exit code 1 stands for a failure at the database, in contrast to 2 for bad arguments.
    QCOMPARE(run.iExitCode, 1);
    QVERIFY2(run.Output.contains(QStringLiteral("too long")), qPrintable(run.Output));

    const QSqlDatabase db = Open(TEngine::Postgres, QStringLiteral("kept"), QStringLiteral("kept"));
    QVERIFY(db.isOpen());
    // The four old persons still being there and the new ExtUserID "1" being absent together show
    // that the failed run was undone as a whole.
    QCOMPARE(Value(db, QStringLiteral("select count(*) from tb_Users where type = 1")).toInt(), 4);
    QCOMPARE(Value(db, QStringLiteral("select count(*) from tb_Users_Ext where ExtID = '1'")).toInt(), 0);
}

void TestSaltoDbSeed::rejectsBadArguments_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("message");
    // Only rows that name a SQLite target pass this path. No other test uses the file name, so its
    // existence would mean the tool touched the target before it had checked its arguments.
    const QString db = FTemp.filePath(QStringLiteral("unused.db"));
    QTest::newRow("no target") << QStringList{QStringLiteral("--users"), QStringLiteral("3")} << 2
                               << QStringLiteral("exactly one of --sqlite and --postgres");
    QTest::newRow("two targets") << QStringList{QStringLiteral("--sqlite"), db, QStringLiteral("--postgres"),
                                                QStringLiteral("dbname=x")}
                                 << 2 << QStringLiteral("exactly one of --sqlite and --postgres");
    QTest::newRow("users and users file") << QStringList{QStringLiteral("--sqlite"),     db,
                                                         QStringLiteral("--users"),      QStringLiteral("3"),
                                                         QStringLiteral("--users-file"), QStringLiteral("x.json")}
                                          << 2 << QStringLiteral("exclude each other");
    QTest::newRow("negative user count") << QStringList{QStringLiteral("--sqlite"), db, QStringLiteral("--users"),
                                                        QStringLiteral("-1")}
                                         << 2 << QStringLiteral("invalid --users");
    QTest::newRow("postgres without dbname")
        << QStringList{QStringLiteral("--postgres"), QStringLiteral("host=/tmp port=5432")} << 2
        << QStringLiteral("dbname is missing");
    QTest::newRow("postgres unknown key")
        << QStringList{QStringLiteral("--postgres"), QStringLiteral("dbname=x sslmode=require")} << 2
        << QStringLiteral("unknown key \"sslmode\"");
    // libpq takes a host that starts with a slash as the directory of a Unix socket. The temporary
    // folder holds none, so connecting fails without any network. The arguments themselves are
    // valid, hence exit code 1.
    QTest::newRow("postgres server not there")
        << QStringList{QStringLiteral("--postgres"),
                       QStringLiteral("host=%1 port=1 user=postgres dbname=x").arg(FTemp.path())}
        << 1 << QStringLiteral("cannot open");
}

void TestSaltoDbSeed::rejectsBadArguments()
{
    QFETCH(QStringList, arguments);
    QFETCH(int, exitCode);
    QFETCH(QString, message);
    const TSeedRun run = Seed(arguments);
    QCOMPARE(run.iExitCode, exitCode);
    QVERIFY2(run.Output.contains(message), qPrintable(run.Output));
    QVERIFY(!QFile::exists(FTemp.filePath(QStringLiteral("unused.db"))));
}

QTEST_MAIN(TestSaltoDbSeed)
#include "tst_salto_db_seed.moc"
