// The per-user program folder that the Windows launcher fills from the read-only installation: what a
// first start brings in, what a later start leaves alone, and which copies follow a new installation.
#include "TFileSizeLimit.h"
#include "TUserProgramFolder.h"
#include "UTestFiles.h"

#include "foundation/USettings.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace {

// The same file name is used in the build folder, in the installation and in the user's folder, so
// one constant serves as source and target.
const QString cTool = QStringLiteral("Badgora_CLI.exe");
const QString cCardTemplate = QStringLiteral("reports_benutzer/Auswertungen/Ausweis.fr3");

} // namespace

// Each case, and each data row, gets its own temporary installation and user folder from init and
// loses them in cleanup. Most checks compare the bytes of a file in FHome with those in FInstall
// after one or more calls of Fill.
class TestUserProgramFolder : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void firstStartFillsTheFolder();
    void laterStartKeepsTheOperatorsChanges();
    void copiesFollowTheInstallation_data();
    void copiesFollowTheInstallation();
    void failedCopyKeepsTheEarlierFile();
    void homeFromEnvironment_data();
    void homeFromEnvironment();

private:
    // One start of the launcher: true only when the folder was filled and no message was left.
    bool Fill();

    std::unique_ptr<QTemporaryDir> FTemp;
    QString FInstall;
    QString FHome;
    // The value from before the case; a null array means that the variable was not set, which
    // cleanup tells apart from a set one.
    QByteArray FLocalAppData;
};

// A temporary installation as the Windows installer lays it out: programs and shipped files in one folder,
// the encoder stand-in of this build among them.
void TestUserProgramFolder::init()
{
    const QString bin = qEnvironmentVariable("BADGORA_BIN");
    if (bin.isEmpty())
        QSKIP("BADGORA_BIN is not set");
    FLocalAppData = qgetenv("LOCALAPPDATA");
    FTemp = std::make_unique<QTemporaryDir>();
    QVERIFY(FTemp->isValid());
    // Both folders lie side by side under one temporary root. The blank in "Program Files" puts
    // paths with blanks through each case.
    FInstall = FTemp->filePath(QStringLiteral("Program Files/Badgora"));
    FHome = FTemp->filePath(QStringLiteral("AppData/Local/Badgora"));
    QDirIterator reports(QStringLiteral(SHIPPED_REPORTS), QDir::Files, QDirIterator::Subdirectories);
    while (reports.hasNext()) {
        const QString file = reports.next();
        // The path relative to the shipped reports keeps the subfolders: Auswertungen/Ausweis.fr3
        // there becomes reports_benutzer/Auswertungen/Ausweis.fr3 in the installation.
        WriteFileBytes(FInstall + QStringLiteral("/reports_benutzer/") +
                           QDir(QStringLiteral(SHIPPED_REPORTS)).relativeFilePath(file),
                       FileBytes(file));
    }
    QVERIFY(QFile::exists(FInstall + QLatin1Char('/') + cCardTemplate));
    // QFile::copy creates no folders. The reports written above have to come first, because they
    // bring FInstall into being.
    QVERIFY(QFile::copy(QStringLiteral(SHIPPED_PHOTO), FInstall + QStringLiteral("/default.jpg")));
    // The two manuals differ in their text, so that a copy under the wrong name would not compare
    // equal.
    WriteFileBytes(FInstall + QStringLiteral("/Handbuch.pdf"), "%PDF-1.4 Handbuch 1");
    WriteFileBytes(FInstall + QStringLiteral("/Dokumentation.pdf"), "%PDF-1.4 Dokumentation 1");
    QVERIFY(QFile::copy(bin + QLatin1Char('/') + cTool, FInstall + QLatin1Char('/') + cTool));
}

void TestUserProgramFolder::cleanup()
{
    // Filling the folder leaves BADGORA_HOME set in this process. Left in place, it would point
    // the next case to a folder that no longer exists.
    qunsetenv("BADGORA_HOME");
    if (FLocalAppData.isNull())
        qunsetenv("LOCALAPPDATA");
    else
        qputenv("LOCALAPPDATA", FLocalAppData);
    // Destroying the QTemporaryDir deletes the installation and the user's folder with it.
    FTemp.reset();
}

bool TestUserProgramFolder::Fill()
{
    QString message;
    TUserProgramFolder folder(FInstall, FHome);
    const bool filled = folder.Fill(message);
    if (!filled)
        qWarning("%s", qPrintable(message));
    // A message beside a successful result counts as a failure too, so the cases that call this
    // need not look at the text.
    return filled && message.isEmpty();
}

void TestUserProgramFolder::firstStartFillsTheFolder()
{
    QVERIFY(Fill());
    for (const QString &name :
         {cCardTemplate, QStringLiteral("Handbuch.pdf"), QStringLiteral("Dokumentation.pdf"), cTool}) {
        // The check for content comes first, since two empty results would pass the comparison
        // below.
        QVERIFY2(!FileBytes(FHome + QLatin1Char('/') + name).isEmpty(), qPrintable(name));
        QCOMPARE(FileBytes(FHome + QLatin1Char('/') + name), FileBytes(FInstall + QLatin1Char('/') + name));
    }
    // The default photo changes its place: it lies at the top of the installation but under Data
    // in the user's folder.
    QCOMPARE(FileBytes(FHome + QStringLiteral("/Data/default.jpg")),
             FileBytes(FInstall + QStringLiteral("/default.jpg")));
    // Nothing is written into the installation.
    QVERIFY(!QFile::exists(FInstall + QStringLiteral("/CONFIG.INI")));
    QVERIFY(!QFile::exists(FInstall + QStringLiteral("/Data")));

    // CONFIG.INI is written into the user's folder, and names the shipped card template as the default.
    QCOMPARE(QDir::fromNativeSeparators(qEnvironmentVariable("BADGORA_HOME")), FHome);
    // The settings functions below take no path, so the file is looked for here by its full path
    // as well.
    QVERIFY(QFile::exists(FHome + QStringLiteral("/CONFIG.INI")));
    QCOMPARE(ReadConfigIni(QStringLiteral("REPORTE"), QStringLiteral("DEFAULT_REPORT_Auswertungen")),
             QStringLiteral("Ausweis.fr3"));

    // The stand-in starts with its stack of 200 cards and feeds any printer of the system.
    const QJsonObject state =
        QJsonDocument::fromJson(FileBytes(FHome + QStringLiteral("/Data/encoder-sim/state.json"))).object();
    // A document that does not parse gives an empty object, and a missing Hopper an empty array. A
    // lost state file therefore shows up as 0 against 200.
    QCOMPARE(state.value(QStringLiteral("Hopper")).toArray().size(), 200);
    QVERIFY(FileBytes(FHome + QStringLiteral("/Data/encoder-sim/config.json")).contains(R"("Name": "*")"));

    // The programs started for the user find the installation's libraries for the copied tool.
    const QProcessEnvironment environment = TUserProgramFolder(FInstall, FHome).Environment();
    QCOMPARE(QDir::fromNativeSeparators(environment.value(QStringLiteral("BADGORA_HOME"))), FHome);
    // The list separator belongs to the comparison: it proves that the installation is a complete
    // first entry of PATH and not just the beginning of a longer folder name.
    QVERIFY(QDir::fromNativeSeparators(environment.value(QStringLiteral("PATH")))
                .startsWith(QDir(FInstall).absolutePath() + QDir::listSeparator()));
}

void TestUserProgramFolder::laterStartKeepsTheOperatorsChanges()
{
    QVERIFY(Fill());
    const QString cardTemplate = FHome + QLatin1Char('/') + cCardTemplate;
    // The mark is appended to the shipped bytes, so a second start that copied the template again
    // would lose it.
    WriteFileBytes(cardTemplate, FileBytes(cardTemplate) + "<!-- geändert -->");
    WriteConfigIni(QStringLiteral("REPORTE"), QStringLiteral("DEFAULT_REPORT_Auswertungen"), QString());
    WriteConfigIni(QStringLiteral("SHIP"), QStringLiteral("Host"), QStringLiteral("salto.example"));
    // The site's card printer brings its own encoder tool; the stand-in's state goes with the stand-in.
    WriteFileBytes(FHome + QLatin1Char('/') + cTool, "MZ the printer's own tool");
    // Without this the check at the end could not tell a state folder that was left alone from one
    // that was made again.
    QVERIFY(QDir(FHome + QStringLiteral("/Data/encoder-sim")).removeRecursively());
    QVERIFY(QFile::remove(FHome + QStringLiteral("/Data/default.jpg")));

    QVERIFY(Fill());
    QVERIFY(FileBytes(cardTemplate).endsWith("<!-- geändert -->"));
    // The fallback "-" tells an entry that is present but empty from a missing one: a missing
    // entry would return "-". The operator's choice of no default report has to survive as an
    // empty entry.
    QCOMPARE(
        ReadConfigIni(QStringLiteral("REPORTE"), QStringLiteral("DEFAULT_REPORT_Auswertungen"), QStringLiteral("-")),
        QString());
    QCOMPARE(ReadConfigIni(QStringLiteral("SHIP"), QStringLiteral("Host")), QStringLiteral("salto.example"));
    QCOMPARE(FileBytes(FHome + QLatin1Char('/') + cTool), QByteArray("MZ the printer's own tool"));
    QVERIFY(!QFile::exists(FHome + QStringLiteral("/Data/encoder-sim")));
    // What the operator removed of the shipped files comes back.
    QCOMPARE(FileBytes(FHome + QStringLiteral("/Data/default.jpg")),
             FileBytes(FInstall + QStringLiteral("/default.jpg")));
}

// An empty operatorsFile means that the operator left the copy alone. follows says whether the
// second start is expected to replace the copy with the new installation's file.
void TestUserProgramFolder::copiesFollowTheInstallation_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("operatorsFile");
    QTest::addColumn<bool>("follows");
    QTest::newRow("an unchanged manual follows a new installation")
        << QStringLiteral("Handbuch.pdf") << QByteArray() << true;
    QTest::newRow("a manual the operator replaced stays")
        << QStringLiteral("Handbuch.pdf") << QByteArray("%PDF-1.4 Hausordnung") << false;
    QTest::newRow("the unchanged stand-in follows a new installation") << cTool << QByteArray() << true;
    QTest::newRow("the printer's own tool stays") << cTool << QByteArray("MZ the printer's own tool") << false;
}

void TestUserProgramFolder::copiesFollowTheInstallation()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, operatorsFile);
    QFETCH(bool, follows);
    QVERIFY(Fill());
    const QString copy = FHome + QLatin1Char('/') + name;
    if (!operatorsFile.isEmpty())
        WriteFileBytes(copy, operatorsFile);
    // The new version is the old content with a suffix, so it differs from the first copy whatever
    // the shipped file holds.
    const QByteArray newVersion = FileBytes(FInstall + QLatin1Char('/') + name) + " version 2";
    WriteFileBytes(FInstall + QLatin1Char('/') + name, newVersion);

    QVERIFY(Fill());
    QCOMPARE(FileBytes(copy), follows ? newVersion : operatorsFile);
    // The record follows the copy, so that the next version follows as well.
    if (follows) {
        // A third version shows that the second copy was recorded. If the record still described
        // the first one, the copy would now look like the operator's own file and stay at version
        // 2.
        WriteFileBytes(FInstall + QLatin1Char('/') + name, newVersion + " 3");
        QVERIFY(Fill());
        QCOMPARE(FileBytes(copy), newVersion + " 3");
    }
}

void TestUserProgramFolder::failedCopyKeepsTheEarlierFile()
{
#ifdef Q_OS_WIN
    QSKIP("a full disk is staged with Linux's file size limit");
#else
    QVERIFY(Fill());
    const QString copy = FHome + QLatin1Char('/') + cTool;
    // The content is kept in memory, because the installed file is about to change and can no
    // longer serve as the reference.
    const QByteArray earlier = FileBytes(copy);
    WriteFileBytes(FInstall + QLatin1Char('/') + cTool, earlier + " version 2");

    // The disk fills up while the new version is copied.
    QString message;
    // Starting with true makes the check below depend on what Fill returns.
    bool filled = true;
    {
        // The inner block ends the life of the limit before the checks run. Within it a file can
        // grow to 4096 bytes at most, so the copy breaks off partway.
        TFileSizeLimit limit(4096);
        QVERIFY(limit.bOk);
        filled = TUserProgramFolder(FInstall, FHome).Fill(message);
    }
    QVERIFY(!filled);
    // The message has to name the target file, written with the separators of the platform.
    QVERIFY2(message.contains(QDir::toNativeSeparators(copy)), qPrintable(message));
    // Byte equality rules out both a truncated new version and a missing file.
    QCOMPARE(FileBytes(copy), earlier);
#endif
}

// Paths are relative to the temporary folder. An empty input stands for a variable that is not
// set, an empty expected value for a call that finds no folder.
void TestUserProgramFolder::homeFromEnvironment_data()
{
    QTest::addColumn<QString>("badgoraHome");
    QTest::addColumn<QString>("localAppData");
    QTest::addColumn<QString>("expected");
    QTest::newRow("BADGORA_HOME set beforehand is used as it is")
        << QStringLiteral("own folder") << QStringLiteral("AppData/Local") << QStringLiteral("own folder");
    QTest::newRow("without BADGORA_HOME the folder Badgora in LOCALAPPDATA")
        << QString() << QStringLiteral("AppData/Local") << QStringLiteral("AppData/Local/Badgora");
    QTest::newRow("neither is set: no folder, a message") << QString() << QString() << QString();
}

void TestUserProgramFolder::homeFromEnvironment()
{
    QFETCH(QString, badgoraHome);
    QFETCH(QString, localAppData);
    QFETCH(QString, expected);
    const auto set = [this](const char *AName, const QString &AValue) {
        // Empty values remove the variable instead of setting it to nothing, so that the row
        // without either variable tests their absence.
        if (AValue.isEmpty())
            qunsetenv(AName);
        else
            qputenv(AName, QDir::toNativeSeparators(FTemp->filePath(AValue)).toLocal8Bit());
    };
    set("BADGORA_HOME", badgoraHome);
    set("LOCALAPPDATA", localAppData);
    QString home;
    QString message;
    const bool found = TUserProgramFolder::HomeFromEnvironment(home, message);
    QCOMPARE(found, !expected.isEmpty());
    // Separators and redundant parts are normalised before comparing, because the variables were
    // set with native separators.
    if (found)
        QCOMPARE(QDir::cleanPath(QDir::fromNativeSeparators(home)), FTemp->filePath(expected));
    else
        QVERIFY(!message.isEmpty());
}

QTEST_GUILESS_MAIN(TestUserProgramFolder)
#include "tst_user_program_folder.moc"
