/*
 * Tests the throwaway PostgreSQL server itself: reachable through its socket only, independent of
 * a second instance, and gone without a trace after Stop(). The tests hold the server as a local
 * variable and declare each TConnection after it, so connections close before their server is
 * destroyed. The crash test is different: it starts this same executable again with an environment
 * variable set, and main() then runs RunCrashProbe() instead of the tests. The child reports its
 * socket directory and port on standard output, and the parent uses them to watch the orphaned
 * server end.
 */
#include "TPostgresTestServer.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTest>

#include <cstdio>

#include <unistd.h>

namespace {

// A named QPSQL connection that is removed again when the test leaves its scope.
class TConnection {
public:
    // A failed open is recorded and not reported, because some tests expect the refusal. The local
    // handle ends with the constructor, and later access goes through the connection's name.
    TConnection(const TPostgresTestServer &AServer, const QString &ADatabase) : FName(NextName())
    {
        QSqlDatabase db = AServer.AddConnection(FName, ADatabase);
        FOpen = db.open();
        FError = db.lastError().text();
    }
    ~TConnection()
    {
        {
            // The inner block ends this handle before removeDatabase(), which otherwise warns that
            // the connection is still in use. Passing false fetches the connection without trying
            // to open it again.
            QSqlDatabase db = QSqlDatabase::database(FName, false);
            db.close();
        }
        QSqlDatabase::removeDatabase(FName);
    }
    // A copy would share the name, and the first of the two to be destroyed would remove the
    // connection under the other.
    TConnection(const TConnection &) = delete;
    TConnection &operator=(const TConnection &) = delete;

    bool IsOpen() const { return FOpen; }
    QString Error() const { return FError; }
    QSqlDatabase Db() const { return QSqlDatabase::database(FName, false); }

    // The first column of the first row of ASql, or an invalid QVariant with a warning.
    QVariant Value(const QString &ASql) const
    {
        QSqlQuery query(Db());
        if (!query.exec(ASql) || !query.next()) {
            qWarning("%s: %s", qPrintable(ASql), qPrintable(query.lastError().text()));
            return QVariant();
        }
        return query.value(0);
    }

private:
    static QString NextName()
    {
        // Qt replaces a connection when its name is added again. The counter gives pg1, pg2 and so
        // on, so the two connections of twoServersAreIndependent() can be open together.
        static int counter = 0;
        return QStringLiteral("pg%1").arg(++counter);
    }

    QString FName;
    bool FOpen = false;
    QString FError;
};

// Has to be a macro, because QFAIL returns from the enclosing function and that must be the test
// slot. The do-while makes it a single statement that takes a semicolon.
#define START_OR_FAIL(server)                                                                                          \
    do {                                                                                                               \
        QString startError;                                                                                            \
        if (!(server).Start(startError))                                                                               \
            QFAIL(qPrintable(QStringLiteral("PostgreSQL test server: ") + startError));                                \
    } while (false)

// Shared by parent and child. Only its presence is tested, not its value.
const char *const cProbeVariable = "BADGORA_PG_CRASH_PROBE";

// Started as a child of the test: starts a server, prints where it listens and dies without any
// clean-up, as a crashed test or one killed on timeout would.
int RunCrashProbe()
{
    TPostgresTestServer server;
    QString error;
    if (!server.Start(error)) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        return 1;
    }
    // The parent splits this line at the blank and expects exactly two parts, directory and port.
    std::printf("%s %d\n", qPrintable(server.SocketDir()), server.Port());
    // _exit() does not flush stdio buffers, so without this the parent would read nothing from the
    // pipe.
    std::fflush(stdout);
    // Skips the destructor of the server object, which a plain return would run. The code 3 tells
    // this planned end from the 1 of a failed start.
    _exit(3);
}

} // namespace

class TestPostgresServer : public QObject {
    Q_OBJECT

private slots:
    void roundTripThroughTheSocket();
    void stopEndsServerAndRemovesCluster();
    void createDatabase();
    void twoServersAreIndependent();
    void serverEndsWithACrashedTest();
};

void TestPostgresServer::roundTripThroughTheSocket()
{
    TPostgresTestServer server;
    START_OR_FAIL(server);
    // PostgreSQL names its socket file after the port, for example .s.PGSQL.5432.
    QVERIFY(QFileInfo::exists(server.SocketDir() + QStringLiteral("/.s.PGSQL.%1").arg(server.Port())));

    TConnection connection(server, QStringLiteral("postgres"));
    QVERIFY2(connection.IsOpen(), qPrintable(connection.Error()));
    // No TCP listener: a test server must not be reachable from the network.
    QCOMPARE(connection.Value(QStringLiteral("show listen_addresses")).toString(), QString());
    // PostgreSQL returns NULL here for a connection over a Unix socket, which shows that this one
    // does not use TCP.
    QVERIFY(connection.Value(QStringLiteral("select inet_server_addr()")).isNull());
    QCOMPARE(connection.Value(QStringLiteral("show server_encoding")).toString(), QStringLiteral("UTF8"));

    // Declared after the connection and therefore destroyed first, so no query is left when the
    // connection is removed.
    QSqlQuery query(connection.Db());
    QVERIFY2(query.exec(QStringLiteral("create table probe (id integer primary key, name varchar(100))")),
             qPrintable(query.lastError().text()));
    const QString name = QStringLiteral("O'Brien-Müller, Jürgen; Straße 'Groß' ÄÖÜ ß");
    QVERIFY(query.prepare(QStringLiteral("insert into probe (id, name) values (:id, :name)")));
    query.bindValue(QStringLiteral(":id"), 1);
    query.bindValue(QStringLiteral(":name"), name);
    QVERIFY2(query.exec(), qPrintable(query.lastError().text()));

    QVERIFY(query.prepare(QStringLiteral("select id from probe where name = :name")));
    query.bindValue(QStringLiteral(":name"), name);
    QVERIFY2(query.exec(), qPrintable(query.lastError().text()));
    QVERIFY(query.next());
    QCOMPARE(query.value(0).toInt(), 1);
    QCOMPARE(connection.Value(QStringLiteral("select name from probe where id = 1")).toString(), name);
    // The server counts characters, and each character of this name is one UTF-16 unit in the
    // QString. Umlauts stored under a wrong encoding would make the lengths differ.
    QCOMPARE(connection.Value(QStringLiteral("select length(name) from probe where id = 1")).toInt(), int(name.size()));
}

void TestPostgresServer::stopEndsServerAndRemovesCluster()
{
    TPostgresTestServer server;
    START_OR_FAIL(server);
    // Kept in a variable because it is needed after Stop(). The cluster lies below it in "data",
    // so the later check of this one directory covers both.
    const QString dir = server.SocketDir();
    QVERIFY(QFileInfo::exists(dir + QStringLiteral("/data/PG_VERSION")));
    {
        TConnection connection(server, QStringLiteral("postgres"));
        QVERIFY2(connection.IsOpen(), qPrintable(connection.Error()));
    }

    server.Stop();
    QVERIFY(!server.IsRunning());
    QVERIFY(!QFileInfo::exists(dir));
    // Adding the connection still works after Stop(); opening it is what has to fail.
    TConnection afterwards(server, QStringLiteral("postgres"));
    QVERIFY(!afterwards.IsOpen());
}

void TestPostgresServer::createDatabase()
{
    TPostgresTestServer server;
    START_OR_FAIL(server);
    QString error;
    QVERIFY2(server.CreateDatabase(QStringLiteral("salto_probe"), error), qPrintable(error));
    {
        TConnection connection(server, QStringLiteral("salto_probe"));
        QVERIFY2(connection.IsOpen(), qPrintable(connection.Error()));
        QCOMPARE(connection.Value(QStringLiteral("select current_database()")).toString(),
                 QStringLiteral("salto_probe"));
    }

    // A second database of the same name is refused, with the server's reason.
    error.clear();
    QVERIFY(!server.CreateDatabase(QStringLiteral("salto_probe"), error));
    QVERIFY2(error.contains(QStringLiteral("already exists")), qPrintable(error));
}

void TestPostgresServer::twoServersAreIndependent()
{
    TPostgresTestServer first;
    TPostgresTestServer second;
    START_OR_FAIL(first);
    START_OR_FAIL(second);
    // Separate directories keep the socket files apart even if both servers use the same port
    // number.
    QVERIFY(first.SocketDir() != second.SocketDir());

    TConnection a(first, QStringLiteral("postgres"));
    TConnection b(second, QStringLiteral("postgres"));
    QVERIFY2(a.IsOpen(), qPrintable(a.Error()));
    QVERIFY2(b.IsOpen(), qPrintable(b.Error()));
    QSqlQuery query(a.Db());
    QVERIFY2(query.exec(QStringLiteral("create table only_in_first (id integer)")),
             qPrintable(query.lastError().text()));
    QCOMPARE(a.Value(QStringLiteral("select count(*) from pg_tables where tablename = 'only_in_first'")).toInt(), 1);
    QCOMPARE(b.Value(QStringLiteral("select count(*) from pg_tables where tablename = 'only_in_first'")).toInt(), 0);
}

void TestPostgresServer::serverEndsWithACrashedTest()
{
    QProcess probe;
    // The child gets the full environment plus the one variable, so it finds PostgreSQL the same
    // way its parent does.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QString::fromLatin1(cProbeVariable), QStringLiteral("1"));
    probe.setProcessEnvironment(env);
    probe.start(QCoreApplication::applicationFilePath(), QStringList());
    QVERIFY(probe.waitForFinished(60000));
    QCOMPARE(probe.exitCode(), 3);
    // For "dir port" and a newline this gives two parts, the second still with the newline, which
    // trimmed() removes below. A start that printed nothing fails the size check.
    const QStringList where = QString::fromLocal8Bit(probe.readAllStandardOutput()).split(QLatin1Char(' '));
    QCOMPARE(where.size(), 2);
    const QString dir = where.at(0);
    // The child died without cleaning up, so the directory falls to this test. The guard removes
    // it even when a later check returns early.
    auto removeDir = qScopeGuard([&] { QDir(dir).removeRecursively(); });

    // The server ends with the process that started it; any connection is refused from then on.
    auto canConnect = [&] {
        const QString name = QStringLiteral("crashed");
        bool open = false;
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), name);
            db.setHostName(dir);
            db.setPort(where.at(1).trimmed().toInt());
            db.setUserName(QStringLiteral("postgres"));
            db.setDatabaseName(QStringLiteral("postgres"));
            open = db.open();
            db.close();
        }
        QSqlDatabase::removeDatabase(name);
        return open;
    };
    // An immediate shutdown may leave the socket file behind; what counts is that nobody answers.
    QTRY_VERIFY_WITH_TIMEOUT(!canConnect(), 20000);
}

// Written out instead of using a QtTest main macro, because the probe branch has to be taken
// before the tests start. The application object comes first, since both branches load the SQL
// driver plugin.
int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    if (qEnvironmentVariableIsSet(cProbeVariable))
        return RunCrashProbe();
    TestPostgresServer test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}
#include "tst_postgres_server.moc"
