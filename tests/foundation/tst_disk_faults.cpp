#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>

// The files the operator's work lives in, written while the disk is full, into a read-only file or folder,
// and by a program that dies in the middle of the write: the operator is told, and the previous file
// stays whole. The writing is done by the program "disk_writer", which can be limited and killed.
class TestDiskFaults : public QObject {
    Q_OBJECT

public:
    enum class TFault { DiskFull, ReadOnlyFile, ReadOnlyFolder, KilledMidWrite };
    Q_ENUM(TFault)

private slots:
    void previousFileSurvives_data();
    void previousFileSurvives();

private:
    struct TRun {
        bool bFinished = false;
        QProcess::ExitStatus eStatus = QProcess::NormalExit;
        int iExitCode = -1;
        QString cOutput;
    };
    static TRun Write(const QString &AWhat, const QString &APath, const QStringList &AOptions);
};

TestDiskFaults::TRun TestDiskFaults::Write(const QString &AWhat, const QString &APath, const QStringList &AOptions)
{
    QProcess writer;
    writer.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    writer.start(QStringLiteral(DISK_WRITER), QStringList{AWhat, APath} + AOptions);
    TRun run;
    run.bFinished = writer.waitForFinished(60000);
    run.eStatus = writer.exitStatus();
    run.iExitCode = writer.exitCode();
    run.cOutput = QString::fromUtf8(writer.readAllStandardOutput()).trimmed();
    return run;
}

void TestDiskFaults::previousFileSurvives_data()
{
    QTest::addColumn<QString>("what");
    QTest::addColumn<QString>("file"); // below the program folder
    QTest::addColumn<QByteArray>("previous");
    QTest::addColumn<QString>("message"); // what the operator reads; %1 is the file
    QTest::addColumn<TFault>("fault");

    struct TKind {
        const char *What;
        const char *File;
        QByteArray Previous;
        QString Message;
    };
    const TKind kinds[] = {
        {"ini", "CONFIG.INI", QByteArray("[SHIP]\r\nHost=salto.example\r\n[Badgora]\r\nNotiz=alt\r\n"),
         QStringLiteral("In %1 kann nicht geschrieben werden")},
        {"printed", "Data/printed.txt", QByteArray("ALT-1\r\nALT-2\r\n"),
         QStringLiteral("Die Druckkennzeichen konnten nicht in %1 gespeichert werden: ")},
        {"view", "Ansichten/Empfang.ini", QByteArray("[General]\nFooter=true\n[Column.1]\nName=cNachname\n"),
         QStringLiteral("Die Ansicht \"%1\" kann nicht gespeichert werden.")}};
    const QList<QPair<TFault, const char *>> faults{{TFault::DiskFull, "disk full"},
                                                    {TFault::ReadOnlyFile, "read-only file"},
                                                    {TFault::ReadOnlyFolder, "read-only folder"},
                                                    {TFault::KilledMidWrite, "killed in mid-write"}};
    for (const TKind &kind : kinds) {
        for (const auto &fault : faults) {
            // printed.txt on a full disk is a case of tst_printed_marks.
            if (qstrcmp(kind.What, "printed") == 0 && fault.first == TFault::DiskFull)
                continue;
            QTest::addRow("%s, %s", kind.What, fault.second)
                << QString::fromLatin1(kind.What) << QString::fromLatin1(kind.File) << kind.Previous << kind.Message
                << fault.first;
        }
    }
}

void TestDiskFaults::previousFileSurvives()
{
    QFETCH(QString, what);
    QFETCH(QString, file);
    QFETCH(QByteArray, previous);
    QFETCH(QString, message);
    QFETCH(TFault, fault);

    QTemporaryDir home;
    QVERIFY(home.isValid());
    // The writer may run as "nobody" (see below): it must reach the files.
    QVERIFY(QFile::setPermissions(home.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner |
                                                   QFileDevice::ReadOther | QFileDevice::ExeOther));
    const QString path = home.filePath(file);
    const QString folder = QFileInfo(path).absolutePath();
    QVERIFY(QDir().mkpath(folder));
    {
        QFile out(path);
        QVERIFY(out.open(QIODevice::WriteOnly));
        QCOMPARE(out.write(previous), previous.size());
    }
    const QString target = what == QLatin1String("printed") ? home.path() : path;

    // Root is never stopped by permissions; the writer then gives up root's rights for the write.
    const QFileDevice::Permissions everyone = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner |
                                              QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther;
    const QFileDevice::Permissions readOnly = QFileDevice::ReadOwner | QFileDevice::ExeOwner | QFileDevice::ReadOther |
                                              QFileDevice::ExeOther;
    QStringList options;
    switch (fault) {
    case TFault::DiskFull:
        options = {QStringLiteral("--limit"), QStringLiteral("4096"), QStringLiteral("--ignore-sigxfsz")};
        break;
    case TFault::ReadOnlyFile:
        QVERIFY(QFile::setPermissions(folder, everyone));
        QVERIFY(QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::ReadOther));
        options = {QStringLiteral("--as-nobody")};
        break;
    case TFault::ReadOnlyFolder:
        QVERIFY(QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadOther |
                                                QFileDevice::WriteOther));
        QVERIFY(QFile::setPermissions(folder, readOnly));
        options = {QStringLiteral("--as-nobody")};
        break;
    case TFault::KilledMidWrite:
        options = {QStringLiteral("--limit"), QStringLiteral("4096")};
        break;
    }

    const TRun run = Write(what, target, options);
    QVERIFY(run.bFinished);
    if (fault == TFault::KilledMidWrite) {
        QCOMPARE(run.eStatus, QProcess::CrashExit);
        QCOMPARE(run.iExitCode, SIGXFSZ);
    } else {
        QCOMPARE(run.eStatus, QProcess::NormalExit);
        QCOMPARE(run.iExitCode, 1);
        const QString expected = message.arg(path);
        QVERIFY2(run.cOutput.startsWith(expected), qPrintable(run.cOutput));
    }

    // The previous file is whole; a write that ended cleanly left no half-written copy behind.
    QFile in(path);
    QVERIFY(in.open(QIODevice::ReadOnly));
    QCOMPARE(in.readAll(), previous);
    in.close();
    if (fault != TFault::KilledMidWrite)
        QCOMPARE(QDir(folder).entryList(QDir::NoDotAndDotDot | QDir::AllEntries), QStringList{QFileInfo(path).fileName()});

    // Once the obstacle is gone the next write goes through.
    QVERIFY(QFile::setPermissions(folder, everyone));
    QVERIFY(QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadOther));
    const TRun again = Write(what, target, {});
    QVERIFY2(again.eStatus == QProcess::NormalExit && again.iExitCode == 0, qPrintable(again.cOutput));
    QVERIFY(in.open(QIODevice::ReadOnly));
    QVERIFY(in.readAll() != previous);
}

QTEST_GUILESS_MAIN(TestDiskFaults)
#include "tst_disk_faults.moc"
