#include "TPostgresTestServer.h"

#include <QDir>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTest>

namespace {

// A named QPSQL connection that is removed again when the test leaves its scope.
class TConnection {
public:
    TConnection(const TPostgresTestServer &AServer, const QString &ADatabase) : FName(NextName())
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), FName);
        db.setHostName(AServer.SocketDir());
        db.setPort(AServer.Port());
        db.setUserName(AServer.User());
        db.setDatabaseName(ADatabase);
        FOpen = db.open();
        FError = db.lastError().text();
    }
    ~TConnection()
    {
        {
            QSqlDatabase db = QSqlDatabase::database(FName, false);
            db.close();
        }
        QSqlDatabase::removeDatabase(FName);
    }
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
        static int counter = 0;
        return QStringLiteral("pg%1").arg(++counter);
    }

    QString FName;
    bool FOpen = false;
    QString FError;
};

#define START_OR_FAIL(server)                                                                                          \
    do {                                                                                                               \
        QString startError;                                                                                            \
        if (!(server).Start(startError))                                                                               \
            QFAIL(qPrintable(QStringLiteral("PostgreSQL test server: ") + startError));                                \
    } while (false)

} // namespace

class TestPostgresServer : public QObject {
    Q_OBJECT

private slots:
    void roundTripThroughTheSocket();
    void stopEndsServerAndRemovesCluster();
    void createDatabase();
    void twoServersAreIndependent();
};

void TestPostgresServer::roundTripThroughTheSocket()
{
    TPostgresTestServer server;
    START_OR_FAIL(server);
    QVERIFY(QFileInfo::exists(server.SocketDir() + QStringLiteral("/.s.PGSQL.%1").arg(server.Port())));

    TConnection connection(server, QStringLiteral("postgres"));
    QVERIFY2(connection.IsOpen(), qPrintable(connection.Error()));
    // No TCP listener: a test server must not be reachable from the network.
    QCOMPARE(connection.Value(QStringLiteral("show listen_addresses")).toString(), QString());
    QVERIFY(connection.Value(QStringLiteral("select inet_server_addr()")).isNull());
    QCOMPARE(connection.Value(QStringLiteral("show server_encoding")).toString(), QStringLiteral("UTF8"));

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
    QCOMPARE(connection.Value(QStringLiteral("select length(name) from probe where id = 1")).toInt(),
             int(name.size()));
}

void TestPostgresServer::stopEndsServerAndRemovesCluster()
{
    TPostgresTestServer server;
    START_OR_FAIL(server);
    const QString dir = server.SocketDir();
    QVERIFY(QFileInfo::exists(dir + QStringLiteral("/data/PG_VERSION")));
    {
        TConnection connection(server, QStringLiteral("postgres"));
        QVERIFY2(connection.IsOpen(), qPrintable(connection.Error()));
    }

    server.Stop();
    QVERIFY(!server.IsRunning());
    QVERIFY(!QFileInfo::exists(dir));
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

QTEST_GUILESS_MAIN(TestPostgresServer)
#include "tst_postgres_server.moc"
