#pragma once

#include "TPostgresTestServer.h"
#include "TScriptedConnectDialog.h"
#include "TScriptedDialogs.h"

#include "db/TKorvelDB.h"
#include "db/TKorvelQuery.h"
#include "db/UConnectDialog.h"
#include "foundation/UFolders.h"
#include "foundation/UOperatorDialogs.h"
#include "foundation/USettings.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

enum class TEngine { SQLite, PostgreSQL };

// What the database tests share: a program folder of their own, a throwaway PostgreSQL server,
// scripted login and message dialogs, and one run of every test per engine (SQLite alone on Windows,
// where the PostgreSQL runs are skipped with the reason). A test class derives
// from it and calls it from its initTestCase_data, initTestCase, cleanupTestCase, init and cleanup.
class TEngineFixture {
protected:
    static void AddEngineRows()
    {
        QTest::addColumn<int>("engine");
        QTest::newRow("SQLite") << int(TEngine::SQLite);
        QTest::newRow("PostgreSQL") << int(TEngine::PostgreSQL);
    }

    void StartEngines()
    {
        QVERIFY(FHome.isValid());
        qputenv("BADGORA_HOME", FHome.path().toLocal8Bit());
        FbServerStarted = FServer.Start(FcServerError);
    }

    void StopEngines() { FServer.Stop(); }

    TEngine Engine() const
    {
        QFETCH_GLOBAL(int, engine);
        return static_cast<TEngine>(engine);
    }

    // A fresh program folder and fresh dialogs for each test; the server runs.
    void BeginTest()
    {
        if (Engine() == TEngine::PostgreSQL && !FbServerStarted) {
#ifdef Q_OS_WIN
            // Windows has no throwaway server (see TPostgresTestServer): its SQLite rows run alone.
            QSKIP(qPrintable(QStringLiteral("PostgreSQL: ") + FcServerError));
#else
            QFAIL(qPrintable(QStringLiteral("PostgreSQL server did not start: ") + FcServerError));
#endif
        }
        // A test that failed while the server was away leaves it stopped.
        if (Engine() == TEngine::PostgreSQL && !FServer.IsRunning()) {
            QString error;
            QVERIFY2(FServer.Resume(error), qPrintable(error));
        }
        ++FiRun;
        QFile::remove(ConfigIniPath());
        QDir(DataFolder()).removeRecursively();
        FDialog = std::make_shared<TScriptedConnectDialog>();
        SetConnectDialog(FDialog);
        FMessages = std::make_shared<TScriptedDialogs>();
        SetOperatorDialogs(FMessages);
    }

    void EndTest()
    {
        SetConnectDialog(nullptr);
        SetOperatorDialogs(nullptr);
    }

    // The connection parameters of ADatabase on the engine of this run.
    TConnectionParams ParamsFor(const QString &ADatabase) const
    {
        TConnectionParams params;
        params.cDatabase = ADatabase;
        if (Engine() == TEngine::SQLite) {
            params.cProvider = QStringLiteral("SQLite");
        } else {
            params.cProvider = QStringLiteral("PostgreSQL");
            params.cServer = FServer.SocketDir();
            params.iPort = FServer.Port();
            params.cUser = FServer.User();
        }
        return params;
    }

    // A database of its own for each test, so the runs do not see each other's tables.
    void CreateDatabase(const QString &AName)
    {
        if (Engine() == TEngine::SQLite) {
            QFile file(TKorvelDB::SqliteFilePath(AName));
            QVERIFY(file.open(QIODevice::WriteOnly));
            return;
        }
        QString error;
        QVERIFY2(FServer.CreateDatabase(AName, error), qPrintable(error));
    }

    // A person in the stand-in tables of the SALTO database.
    struct TSaltoUser {
        int iId;
        int iType;
        QString cName;
        QString cExt;
        QString cDummy3;
        QByteArray Picture;
    };

    // The SALTO tables the search and the photos read, with AUsers in them.
    void SeedSaltoTables(TKorvelDB &ADB, const QList<TSaltoUser> &AUsers)
    {
        const bool pg = Engine() == TEngine::PostgreSQL;
        QString error;
        QVERIFY2(ADB.ExecSQL(QStringLiteral("create table tb_Users (id_user integer primary key, type integer, "
                                            "name varchar(100), Dummy1 varchar(50), Dummy2 varchar(50), "
                                            "Dummy3 varchar(50), Dummy4 varchar(50), Dummy5 varchar(50))"),
                             error),
                 qPrintable(error));
        QVERIFY2(ADB.ExecSQL(QStringLiteral("create table tb_Users_Ext (id_user integer, ExtID varchar(32))"), error),
                 qPrintable(error));
        QVERIFY2(ADB.ExecSQL(QStringLiteral("create table tb_Users_Picture (id_user integer, Picture %1)")
                                 .arg(pg ? QStringLiteral("bytea") : QStringLiteral("blob")),
                             error),
                 qPrintable(error));
        for (const TSaltoUser &user : AUsers) {
            TKorvelQuery query(ADB);
            query.SQL = QStringLiteral("insert into tb_Users (id_user, type, name, Dummy3) values (:id, :type, :name, :d3)");
            query.SetParam(QStringLiteral("id"), user.iId);
            query.SetParam(QStringLiteral("type"), user.iType);
            query.SetParam(QStringLiteral("name"), user.cName);
            query.SetParam(QStringLiteral("d3"), user.cDummy3);
            query.Execute();
            query.SQL = QStringLiteral("insert into tb_Users_Ext (id_user, ExtID) values (:id, :ext)");
            query.SetParam(QStringLiteral("ext"), user.cExt);
            query.Execute();
            if (!user.Picture.isEmpty()) {
                query.SQL = QStringLiteral("insert into tb_Users_Picture (id_user, Picture) values (:id, :picture)");
                query.SetParam(QStringLiteral("picture"), user.Picture);
                query.Execute();
            }
        }
    }

    QTemporaryDir FHome;
    TPostgresTestServer FServer;
    bool FbServerStarted = false;
    QString FcServerError;
    std::shared_ptr<TScriptedConnectDialog> FDialog;
    std::shared_ptr<TScriptedDialogs> FMessages;
    int FiRun = 0;
};
