/*
 * Checks the SQL Server side of the database layer without a server: the dialect's statements and
 * the ODBC connection string are compared as text, and the one connection attempt goes to a closed
 * local port. Each _data method fills rows, and Qt Test runs the slot of the same name once per
 * row. initTestCase points BADGORA_HOME at a temporary folder before the tests write their [DB]
 * settings there and open a TKorvelDB on that section. Those settings are not reset between tests,
 * so a test that connects first writes the keys it depends on.
 */
#include "db/TKorvelDB.h"
#include "db/TSqlDialect.h"
#include "foundation/EBadgoraError.h"
#include "foundation/USettings.h"

#include <QRegularExpression>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>

// SQL Server cannot run here: its statements are checked as text, and its connection failure for real
// through the ODBC driver.
class TestSqlServer : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void statementsKeepSqlServerForms();
    void catalogueViewsInLowerCase_data();
    void catalogueViewsInLowerCase();
    void connectionString_data();
    void connectionString();
    void providerSelectsEngine_data();
    void providerSelectsEngine();
    void unreachableServerFailsWithDriverMessage();

private:
    // Removed from disk together with the test object, so the folder outlives each slot that
    // writes settings.
    QTemporaryDir FHome;
};

void TestSqlServer::initTestCase()
{
    // A failure here makes Qt Test run none of the test slots, so nothing is written with an empty
    // BADGORA_HOME.
    QVERIFY(FHome.isValid());
    qputenv("BADGORA_HOME", FHome.path().toLocal8Bit());
}

void TestSqlServer::statementsKeepSqlServerForms()
{
    const TSqlDialect &sql = Dialect(TDBEngine::SqlServer);
    QCOMPARE(sql.cDriver, QStringLiteral("QODBC"));
    QCOMPARE(sql.cAdminDatabase, QStringLiteral("master"));
    // The comparison is exact, down to the line feed standing before the carriage return.
    QCOMPARE(sql.cCreateQuilldoor, QStringLiteral("if not exists (select name from sys.databases where name = "
                                                  "'Quilldoor')\n\rcreate database Quilldoor"));
    QCOMPARE(sql.cListDatabases, QStringLiteral("select name from sys.databases"));
    QCOMPARE(sql.cTableExists, QStringLiteral("select count(*) from sys.tables where name = :name"));
    // Two fragments are pinned here, not the whole statement: the join and the name comparison.
    // With upper() on both sides, a bound name in any letter case finds its column, even under a
    // case-sensitive collation.
    QVERIFY(sql.cFieldExists.contains(QStringLiteral("sys.columns c left join sys.tables t on c.object_id = t.object_id")));
    QVERIFY(sql.cFieldExists.contains(QStringLiteral("upper(t.name) = upper(:tab) and upper(c.name) = upper(:field)")));
    // IDENT_CURRENT works per table and is not tied to the session or scope, which is why the
    // statement needs the table name bound as :tab.
    QCOMPARE(sql.cLastId, QStringLiteral("select IDENT_CURRENT(:tab)"));
    QCOMPARE(sql.cServerTime, QStringLiteral("GetDate()"));
    QCOMPARE(sql.cCreateSignatureTable,
             QStringLiteral("create table BadgoraSignature (id int identity(1,1) not null primary key, "
                            "dZeitpunkt DateTime not null default GetDate(), cExtUserId nVarChar(32) not null, "
                            "Picture varbinary(MAX) null, Data varbinary(MAX) null)"));
    // Existing rows get the empty text too, not null: SQL Server fills them only "with values".
    QCOMPARE(sql.cSigTextType, QStringLiteral("nVarChar(500) default '' with values"));
    // The search pattern is bound seven times, never pasted into the text.
    for (int i = 1; i <= 7; ++i)
        QVERIFY(sql.cSearchUsers.contains(QStringLiteral(":p%1").arg(i)));
    // No percent sign may stand in the statement, so wildcards have to arrive inside the bound
    // values.
    QVERIFY(!sql.cSearchUsers.contains(QLatin1Char('%')));
    QVERIFY(sql.cSearchUsers.contains(QStringLiteral("u.type = 1")));
    QVERIFY(sql.cFetchPhoto.startsWith(QStringLiteral("select top 1 p.Picture")));
    QVERIFY(sql.cFetchPhoto.endsWith(QStringLiteral("where e.ExtID = :id")));
}

void TestSqlServer::catalogueViewsInLowerCase_data()
{
    // In a database with a case-sensitive collation "SYS.TABLES" does not exist (error 208): every
    // catalogue view is named exactly as the server defines it.
    QTest::addColumn<QString>("statement");
    const TSqlDialect &sql = Dialect(TDBEngine::SqlServer);
    QTest::newRow("table check") << sql.cTableExists;
    QTest::newRow("column check") << sql.cFieldExists;
    QTest::newRow("database list") << sql.cListDatabases;
    QTest::newRow("create Quilldoor") << sql.cCreateQuilldoor;
}

void TestSqlServer::catalogueViewsInLowerCase()
{
    QFETCH(QString, statement);
    // Ignoring case is what makes the check work: "SYS.TABLES" is found and then differs from its
    // lower-case form, while a case-sensitive pattern would pass over it unnoticed.
    static const QRegularExpression view(QStringLiteral("\\bsys\\.\\w+"), QRegularExpression::CaseInsensitiveOption);
    int views = 0;
    for (auto it = view.globalMatch(statement); it.hasNext(); ++views) {
        const QString name = it.next().captured();
        QCOMPARE(name, name.toLower());
    }
    // Without a match the loop compares nothing and would pass, so at least one catalogue view is
    // demanded.
    QVERIFY2(views > 0, qPrintable(statement));
}

void TestSqlServer::connectionString_data()
{
    QTest::addColumn<QString>("password");
    QTest::addColumn<int>("port");
    QTest::addColumn<QString>("expectedPart");
    QTest::newRow("plain") << QStringLiteral("geheim") << 1433 << QStringLiteral(";PWD={geheim};");
    // In an ODBC connection string a closing brace ends a braced value unless it is doubled. So
    // a;b}c=d becomes {a;b}}c=d}, while the semicolon and the equals sign stay as they are.
    QTest::newRow("semicolon and brace stay inside") << QStringLiteral("a;b}c=d") << 1433
                                                     << QStringLiteral(";PWD={a;b}}c=d};");
#ifdef Q_OS_WIN
    // Windows' SQL Server driver takes the port after the server name.
    QTest::newRow("port given") << QStringLiteral("x") << 1500 << QStringLiteral(";SERVER={salto-sql\\SALTO,1500};");
#else
    QTest::newRow("port given") << QStringLiteral("x") << 1500 << QStringLiteral(";PORT=1500;");
#endif
    // Port 0 means that no port is given; the slot then expects the connection string without one.
    QTest::newRow("application name") << QStringLiteral("x") << 0 << QStringLiteral(";APP=KorvelIT");
}

void TestSqlServer::connectionString()
{
    QFETCH(QString, password);
    QFETCH(int, port);
    QFETCH(QString, expectedPart);
    TConnectionParams params;
    params.cProvider = QStringLiteral("SQL Server");
    params.cServer = QStringLiteral("salto-sql\\SALTO");
    params.iPort = port;
    params.cUser = QStringLiteral("badgora");
    params.cPassword = password;
    params.cDatabase = QStringLiteral("SALTO_RW");
    const QString text = TKorvelDB::SqlServerConnectionString(params);
    QVERIFY2(text.contains(expectedPart), qPrintable(text));
    // Holds for every row, whatever password and port it brings.
    QVERIFY(text.contains(QStringLiteral(";DATABASE={SALTO_RW};UID={badgora};")));
#ifdef Q_OS_WIN
    // Rebuilds the server part as the driver expects it here: port 1500 gives salto-sql\SALTO,1500
    // and port 0 the bare name. A separate PORT key must not appear beside it.
    const QString server =
        port > 0 ? QStringLiteral("salto-sql\\SALTO,%1").arg(port) : QStringLiteral("salto-sql\\SALTO");
    QVERIFY2(text.contains(QStringLiteral(";SERVER={") + server + QStringLiteral("};")), qPrintable(text));
    QVERIFY(!text.contains(QStringLiteral(";PORT=")));
#else
    QVERIFY(text.contains(QStringLiteral(";SERVER={salto-sql\\SALTO};")));
    // Here the port is a key of its own and the server name stays unchanged: rows with 1433 or
    // 1500 must have the key, the row with 0 must not.
    QCOMPARE(text.contains(QStringLiteral(";PORT=")), port > 0);
#endif
}

void TestSqlServer::providerSelectsEngine_data()
{
    QTest::addColumn<QString>("provider");
    QTest::addColumn<QString>("driver");
    QTest::newRow("SQL Server") << QStringLiteral("SQL Server") << QStringLiteral("QODBC");
    QTest::newRow("letter case ignored") << QStringLiteral("sql server") << QStringLiteral("QODBC");
    QTest::newRow("PostgreSQL") << QStringLiteral("PostgreSQL") << QStringLiteral("QPSQL");
    QTest::newRow("SQLite") << QStringLiteral("SQLite") << QStringLiteral("QSQLITE");
    // An empty driver stands for "no dialect": the lookup is expected to return null for this row
    // and the next.
    QTest::newRow("unknown") << QStringLiteral("Oracle") << QString();
    QTest::newRow("empty") << QString() << QString();
}

void TestSqlServer::providerSelectsEngine()
{
    QFETCH(QString, provider);
    QFETCH(QString, driver);
    const TSqlDialect *dialect = DialectForProvider(provider);
    QCOMPARE(dialect ? dialect->cDriver : QString(), driver);
    // A provider without a dialect must also fail in use: ConnectDB returns false with a message
    // that names the problem, and RequireDialect throws instead of handing out a null pointer.
    if (!dialect) {
        WriteConfigIni(QStringLiteral("DB"), QStringLiteral("PROVIDER"), provider);
        TKorvelDB db(QStringLiteral("DB"), QStringLiteral("SALTO_RW"), QStringLiteral("unknown"));
        QVERIFY(!db.ConnectDB());
        QVERIFY2(db.LastError().startsWith(QStringLiteral("Unbekannter Datenbank-Provider")), qPrintable(db.LastError()));
        QVERIFY_THROWS_EXCEPTION(EBadgoraError, db.RequireDialect());
    }
}

void TestSqlServer::unreachableServerFailsWithDriverMessage()
{
    // This asks for Qt's QODBC plugin alone; whether an ODBC driver for SQL Server is present
    // shows later in the error message.
    QVERIFY2(QSqlDatabase::isDriverAvailable(QStringLiteral("QODBC")), "the ODBC driver of Qt is not installed");
    // A port that was free a moment ago: nothing listens there.
    QTcpServer probe;
    // Without a port argument the system picks a free one. It has to be read before close(),
    // because a server that no longer listens reports port 0.
    QVERIFY(probe.listen(QHostAddress::LocalHost));
    const quint16 port = probe.serverPort();
    probe.close();
    WriteConfigIni(QStringLiteral("DB"), QStringLiteral("PROVIDER"), QStringLiteral("SQL Server"));
    WriteConfigIni(QStringLiteral("DB"), QStringLiteral("SERVER"), QStringLiteral("127.0.0.1"));
    WriteConfigIni(QStringLiteral("DB"), QStringLiteral("PORT"), QString::number(port));
    WriteConfigIni(QStringLiteral("DB"), QStringLiteral("USER"), QStringLiteral("sa"));
    WriteConfigIni(QStringLiteral("DB"), QStringLiteral("DATABASE"), QStringLiteral("SALTO_RW"));
    TKorvelDB db(QStringLiteral("DB"), QStringLiteral("SALTO_RW"), QStringLiteral("sqlserver"));
    QVERIFY(!db.ConnectDB());
    QVERIFY(!db.bDBConnected);
    const QString message = db.LastError();
    QVERIFY(!message.isEmpty());
    // The operator must not read that something is not installed when the server is merely
    // unreachable.
    QVERIFY2(!message.contains(QStringLiteral("nicht installiert")), qPrintable(message));
    // A message of the driver manager itself means that the SQL Server driver was never loaded, so no
    // server was tried.
    static const QRegularExpression driverManager(
        QStringLiteral("\\[(Microsoft|unixODBC)\\]\\[(ODBC )?Driver Manager\\]"));
#ifdef Q_OS_WIN
    // Windows needs Microsoft's "ODBC Driver 17 for SQL Server", which a machine without SQL Server tools
    // lacks; Wine's odbc32 hands the driver's name to the host's unixODBC, which has no such driver either.
    // Then the operator reads the driver manager's message, and the unreachable server cannot be shown.
    if (driverManager.match(message).hasMatch())
        QSKIP(qPrintable(QStringLiteral("ODBC Driver 17 for SQL Server is not installed here: ") + message));
    // The driver puts its own name in brackets into its messages, so this text shows that the
    // driver was loaded and tried the server.
    QVERIFY2(message.contains(QStringLiteral("[ODBC Driver 17 for SQL Server]")), qPrintable(message));
#else
    // No skip on this platform: a driver that was never loaded fails the test, and the message
    // must carry the FreeTDS tag.
    QVERIFY2(!driverManager.match(message).hasMatch(), qPrintable(message));
    QVERIFY2(message.contains(QStringLiteral("[FreeTDS]")), qPrintable(message));
#endif
}

// Plugins, sockets and settings need no window system, so a core application is enough.
QTEST_GUILESS_MAIN(TestSqlServer)
#include "tst_sqlserver.moc"
