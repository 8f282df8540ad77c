/*
 * Runs badgoractl as a child process and checks its exit code, standard output and standard error.
 * initTestCase starts ship-sim, reads the port it prints and points BADGORA_HOME to a temporary
 * folder; the cases call the tool through Run, which adds folder and server, or through
 * RunAsGiven, which passes the arguments untouched. QtTest runs the slots in declared order
 * against one simulator and one folder, so media issued and files written by one case are there
 * for the next. Cases that write CONFIG.INI into the shared folder remove it at their end, because
 * others expect it to be absent.
 */
#include "UPdfText.h"

#include "foundation/USettings.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>

namespace {

struct TRun {
    // Stays at -1 when the tool did not start or did not end in time, which matches none of the
    // expected codes 0, 1 and 2.
    int iExit = -1;
    QString cOut;
    QString cErr;
};

// The text a run wrote. Windows programs end their lines with CR LF: read as lines alone when every line
// ends so, and left as written (so that the checks show it) when a bare LF is among them.
QString TextOf(const QByteArray &ABytes)
{
    QString text = QString::fromUtf8(ABytes);
#ifdef Q_OS_WIN
    // With "a\r\nb\n" the counts are 2 and 1, so the text stays as it is; with "a\r\nb\r\n" both
    // are 2 and it becomes "a\nb\n".
    if (text.count(QLatin1Char('\n')) == text.count(QStringLiteral("\r\n")))
        text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
#endif
    return text;
}

QString FirstLine(const QString &AText)
{
    // Without a line feed the whole text is returned, and an empty text gives an empty string. A
    // silent stream therefore compares equal to QString().
    return AText.section(QLatin1Char('\n'), 0, 0);
}

} // namespace

// The command-line tool against a real simulator process.
class TestBadgoractl : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();

    void shipInfo();
    void usersListsEveryPerson();
    void userAndKeyStatus();
    void keyDataCancelAndStatus();
    void desfireKeyData();
    void unreachableServer();
    void configGetAndSet();
    void searchPhotoAndDbCheck();
    void encodersAndEncode();
    void reportRendersCardOfOnePerson();
    void reportDesignViewShowsEveryPageAsWritten();
    void issueAndPrintCard();
    void namesInAnyScriptReachTsvAndCard();
    void overviewIsTheUsageText();
    void wrongCallShowsTheCall_data();
    void wrongCallShowsTheCall();
    void acceptedForms_data();
    void acceptedForms();
    void configValueIsTakenAsGiven_data();
    void configValueIsTakenAsGiven();

private:
    // AWithServer appends the simulator's host and port. Calls that bring their own server, need
    // none or test the settings from CONFIG.INI pass false.
    TRun Run(QStringList AArgs, bool AWithServer = true, const QByteArray &AInput = QByteArray());
    // The tool with exactly these arguments; BADGORA_HOME names the program folder.
    TRun RunAsGiven(const QStringList &AArgs, const QByteArray &AInput = QByteArray());
    // The words of ALine; @PORT stands for the simulator's port, @HOME for the program folder.
    QStringList Args(const char *ALine) const;

    QString FcBin;
    // Program folder shared by the cases: settings, databases, the encoder tool and its state
    // gather here until the test object is destroyed.
    QTemporaryDir FHome;
    QTemporaryDir FRuntime;
    QProcess FSim;
    // Kept as text, since it is used as a command-line argument.
    QString FcPort;
};

void TestBadgoractl::initTestCase()
{
    FcBin = qEnvironmentVariable("BADGORA_BIN");
    // A skip in initTestCase skips the whole class, so no case runs without the built programs.
    if (FcBin.isEmpty())
        QSKIP("BADGORA_BIN is not set");
    QVERIFY(FHome.isValid());
    // Child processes inherit the variable, so calls through RunAsGiven without --home also work
    // in the temporary folder.
    qputenv("BADGORA_HOME", FHome.path().toLocal8Bit());
    // Without it the commands that render cards begin their standard error with Qt's warning about it.
    if (qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR"))
        qputenv("XDG_RUNTIME_DIR", FRuntime.path().toLocal8Bit());
    // Port 0 leaves the choice of a free port to the simulator. The 160 persons have the IDs
    // P000001 to P000160, which the cases below rely on.
    FSim.start(FcBin + QStringLiteral("/ship-sim"), {QStringLiteral("--port"), QStringLiteral("0"),
                                                     QStringLiteral("--users"), QStringLiteral("160")});
    QVERIFY(FSim.waitForStarted());
    // The port line is the sign that the simulator is up. Starting the process alone would not
    // tell when, or where, it can be reached.
    QTRY_VERIFY_WITH_TIMEOUT(FSim.canReadLine(), 20000);
    FcPort = QString::fromLatin1(FSim.readLine().trimmed());
    // toInt gives 0 for text that is no number, so a different first line fails here rather than
    // in a later case.
    QVERIFY(FcPort.toInt() > 0);
}

void TestBadgoractl::cleanupTestCase()
{
    // The simulator does not end by itself. Waiting after the kill lets the process go before its
    // QProcess is destroyed.
    FSim.kill();
    FSim.waitForFinished();
}

TRun TestBadgoractl::Run(QStringList AArgs, bool AWithServer, const QByteArray &AInput)
{
    if (AWithServer)
        AArgs << QStringLiteral("--host") << QStringLiteral("127.0.0.1") << QStringLiteral("--port") << FcPort;
    // --home stands in front of the command and the server options at the end, so AArgs begins
    // with the command word.
    return RunAsGiven(QStringList{QStringLiteral("--home"), FHome.path()} + AArgs, AInput);
}

TRun TestBadgoractl::RunAsGiven(const QStringList &AArgs, const QByteArray &AInput)
{
    QProcess ctl;
    ctl.start(FcBin + QStringLiteral("/badgoractl"), AArgs);
    ctl.write(AInput);
    // Closing the channel gives the tool an end of input. A question at the terminal then gets no
    // answer instead of blocking until the timeout.
    ctl.closeWriteChannel();
    TRun run;
    // On a timeout the result keeps its -1 and empty texts; the destructor of ctl then kills the
    // process if it still runs.
    if (!ctl.waitForFinished(60000))
        return run;
    run.iExit = ctl.exitCode();
    run.cOut = TextOf(ctl.readAllStandardOutput());
    run.cErr = TextOf(ctl.readAllStandardError());
    return run;
}

void TestBadgoractl::shipInfo()
{
    TRun run = Run({QStringLiteral("ship-info")});
    QCOMPARE(run.cOut, QStringLiteral("Erfolgreich: Ok.\n"));
    QCOMPARE(run.iExit, 0);

    // Without a host in CONFIG.INI the settings hint comes back.
    run = Run({QStringLiteral("ship-info")}, false);
    // This expects that no CONFIG.INI lies in the shared folder, so a case that runs earlier must
    // not leave one behind.
    QCOMPARE(run.cErr, QStringLiteral("Fehler:  Prüfen Sie die SHIP Server Einstellungen.\n"));
    QCOMPARE(run.iExit, 1);
}

void TestBadgoractl::usersListsEveryPerson()
{
    const TRun run = Run({QStringLiteral("users")});
    QCOMPARE(run.iExit, 0);
    const QStringList lines = run.cOut.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    // One header line and 160 persons.
    QCOMPARE(lines.size(), 161);
    QCOMPARE(lines.first(), QStringLiteral("cExtUserID\tcRomCode\tcVorname\tcNachname\tcTitel\tcGPF1\tcGPF2\tcGPF3\t"
                                           "cGPF4\tcGPF5\tdZutrittBis\tdZutrittVon\tiCurrentKeyStatus\t"
                                           "bCurrentKeyExists\tbBanned\tbGedruckt"));
    // Empty cells are kept in this split, unlike empty lines above, so that the column numbers
    // stay fixed: 0 is cExtUserID, 10 dZutrittBis and 15 bGedruckt.
    const QStringList first = lines.at(1).split(QLatin1Char('\t'));
    QCOMPARE(first.size(), 16);
    QCOMPARE(first.at(0), QStringLiteral("P000001"));
    QVERIFY2(QDate::fromString(first.at(10), QStringLiteral("yyyy-MM-dd")).isValid(), qPrintable(first.at(10)));
    QVERIFY(first.at(15) == QStringLiteral("0"));
    // The first and the last ID together with the line count show that the list was not cut off.
    QCOMPARE(lines.last().section(QLatin1Char('\t'), 0, 0), QStringLiteral("P000160"));
}

void TestBadgoractl::userAndKeyStatus()
{
    TRun run = Run({QStringLiteral("user"), QStringLiteral("P000007")});
    QCOMPARE(run.iExit, 0);
    QStringList lines = run.cOut.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    // The header and exactly one row: the ID is matched as a whole.
    QCOMPARE(lines.size(), 2);
    QVERIFY(lines.at(1).startsWith(QStringLiteral("P000007\t")));

    run = Run({QStringLiteral("user"), QStringLiteral("P999999")});
    // An ID that fits the pattern but lies beyond the 160 persons is a failed lookup with code 1,
    // not a wrong call with code 2.
    QCOMPARE(run.iExit, 1);

    run = Run({QStringLiteral("key-status"), QStringLiteral("P999999")});
    QCOMPARE(run.iExit, 1);
    QVERIFY(run.cErr.startsWith(QStringLiteral("Fehler SALTO: ")));
}

void TestBadgoractl::keyDataCancelAndStatus()
{
    // Asking for key data also assigns the medium: the simulator then reports this card ID for the
    // person, as the next call checks.
    TRun run = Run({QStringLiteral("key-data"), QStringLiteral("P000011"), QStringLiteral("04A1B2C3D4E5F6")});
    QCOMPARE(run.iExit, 0);
    QVERIFY(run.cOut.startsWith(QStringLiteral("<MifareBinaryData><BlockBinaryDataList>")));
    // The closing angle bracket keeps the surrounding BlockBinaryDataList out of the count, and
    // closing tags begin with "</" and do not match either.
    QCOMPARE(run.cOut.count(QStringLiteral("<BlockBinaryData>")), 33);

    run = Run({QStringLiteral("key-status"), QStringLiteral("P000011")});
    QCOMPARE(run.cOut, QStringLiteral("1\t04A1B2C3D4E5F6\n"));

    run = Run({QStringLiteral("cancel-key"), QStringLiteral("P000011")});
    QCOMPARE(run.iExit, 0);
    run = Run({QStringLiteral("key-status"), QStringLiteral("P000011")});
    // After the withdrawal the tab remains and the cell behind it is empty. romOf in the card case
    // relies on this form.
    QCOMPARE(run.cOut, QStringLiteral("0\t\n"));

    run = Run({QStringLiteral("cancel-key"), QStringLiteral("P999999")});
    QCOMPARE(run.iExit, 1);
    QVERIFY(run.cErr.startsWith(QStringLiteral("Fehler SALTO: ")));
}

void TestBadgoractl::desfireKeyData()
{
    // A person other than in the case before, so that neither depends on the medium of the other.
    const TRun run = Run({QStringLiteral("key-data"), QStringLiteral("P000012"), QStringLiteral("04112233445566"),
                          QStringLiteral("--desfire")});
    QCOMPARE(run.iExit, 0);
    QVERIFY(run.cOut.startsWith(QStringLiteral("<DesfireBinaryData>")));
    QVERIFY(run.cOut.endsWith(QStringLiteral("\r\n")));
}

void TestBadgoractl::unreachableServer()
{
    // Port 1 on the local machine stands for a server that does not answer. The call passes false
    // so that the simulator's address is not added.
    const TRun run = Run({QStringLiteral("users"), QStringLiteral("--host"), QStringLiteral("127.0.0.1"),
                          QStringLiteral("--port"), QStringLiteral("1")},
                         false);
    QCOMPARE(run.iExit, 1);
    QCOMPARE(run.cErr, QStringLiteral("Fehler SALTO: Es konnte keine Verbindung zu Salto aufgebaut werden.\n"));
    // The header is written before the failure shows, so standard output is not empty although the
    // exit code is 1.
    QCOMPARE(run.cOut.count(QLatin1Char('\n')), 1); // the header, no rows
}

void TestBadgoractl::configGetAndSet()
{
    TRun run = Run({QStringLiteral("config"), QStringLiteral("set"), QStringLiteral("SHIP"), QStringLiteral("Host"),
                    QStringLiteral("127.0.0.1")},
                   false);
    QCOMPARE(run.iExit, 0);
    run = Run({QStringLiteral("config"), QStringLiteral("set"), QStringLiteral("SHIP"), QStringLiteral("Port"), FcPort},
              false);
    QCOMPARE(run.iExit, 0);
    // The entry was written as SHIP and Host and is read in lower case: section and key are found
    // whatever their case.
    run = Run({QStringLiteral("config"), QStringLiteral("get"), QStringLiteral("ship"), QStringLiteral("host")}, false);
    QCOMPARE(run.cOut, QStringLiteral("127.0.0.1\n"));
    // Host and port from CONFIG.INI.
    run = Run({QStringLiteral("ship-info")}, false);
    // The same call failed in shipInfo for want of settings. Here it succeeds with the two entries
    // written above.
    QCOMPARE(run.iExit, 0);
    // A card key is stored as the settings dialog stores it, not as typed.
    run = Run({QStringLiteral("config"), QStringLiteral("set-key"), QStringLiteral("Badgora"), QStringLiteral("KeyA"),
               QStringLiteral("A0A1A2A3A4A5")},
              false);
    QCOMPARE(run.iExit, 0);
    QCOMPARE(KeyFromStoredForDialog(ReadConfigIni(QStringLiteral("Badgora"), QStringLiteral("KeyA"))), QStringLiteral("A0A1A2A3A4A5"));
    // The conversion back to the typed key alone would also pass for a key stored in clear text.
    // This check rules that out by looking for the first typed digits.
    QVERIFY(!ReadConfigIni(QStringLiteral("Badgora"), QStringLiteral("KeyA")).contains(QStringLiteral("A0A1")));
    // Later cases start without settings again; the host and port stored here would otherwise
    // reach their calls without a server.
    QFile::remove(FHome.path() + QStringLiteral("/CONFIG.INI"));
}

void TestBadgoractl::searchPhotoAndDbCheck()
{
    // The seeding tool gets a file path inside Data, and the database settings below name just
    // salto.db, so the folder has to exist first.
    QDir(FHome.path()).mkpath(QStringLiteral("Data"));
    QProcess seed;
    seed.start(FcBin + QStringLiteral("/salto-db-seed"),
               {QStringLiteral("--sqlite"), FHome.path() + QStringLiteral("/Data/salto.db"), QStringLiteral("--users"),
                QStringLiteral("160")});
    QVERIFY(seed.waitForFinished(60000));
    // As many persons as in the simulator, so that the same IDs exist in the database and on the
    // server.
    QCOMPARE(seed.exitCode(), 0);

    // Without the database switched on the search refuses.
    TRun run = Run({QStringLiteral("search"), QStringLiteral("P00012")});
    // Server options are given, so what is missing here is the database setting and not a
    // reachable server.
    QCOMPARE(run.iExit, 1);

    const QString home = FHome.path();
    for (const auto &entry : {std::pair{QStringLiteral("UsingSaltoDB"), QStringLiteral("1")},
                              std::pair{QStringLiteral("PROVIDER"), QStringLiteral("SQLite")},
                              std::pair{QStringLiteral("DATABASE"), QStringLiteral("salto.db")}}) {
        run = Run({QStringLiteral("config"), QStringLiteral("set"), QStringLiteral("DB"), entry.first, entry.second},
                  false);
        // Each entry is written by a run of its own, so a failing one is reported here and not as
        // an odd search result later.
        QCOMPARE(run.iExit, 0);
    }
    run = Run({QStringLiteral("search"), QStringLiteral("P00012")});
    QCOMPARE(run.iExit, 0);
    QStringList lines = run.cOut.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    // With IDs up to P000160 the text P00012 leaves one digit open, which gives ten matches.
    // P000012 is not among them, as it begins with P00001.
    QCOMPARE(lines.size(), 1 + 10); // P000120 .. P000129
    QVERIFY(lines.at(1).startsWith(QStringLiteral("P00012")));

    run = Run({QStringLiteral("search"), QStringLiteral("P0")});
    QCOMPARE(run.cOut.count(QLatin1Char('\n')), 1); // two characters: the header only

    run = Run({QStringLiteral("photo"), QStringLiteral("P000003")}, false);
    QCOMPARE(run.iExit, 0);
    // The tool prints the path of the photo it found in the database, and the file must exist
    // under that path.
    QVERIFY2(run.cOut.trimmed().endsWith(QStringLiteral("id.jpg")), qPrintable(run.cOut));
    QFile photo(run.cOut.trimmed());
    QVERIFY(photo.open(QIODevice::ReadOnly));
    // A JPEG file begins with the bytes FF D8, so this shows that an image was written and not
    // just a file with the right name.
    QVERIFY(photo.read(2) == QByteArray("\xFF\xD8"));
    run = Run({QStringLiteral("photo"), QStringLiteral("P000001")}, false);
    // This person has no photo of their own, and the call falls back to the default picture.
    QVERIFY(run.cOut.trimmed().endsWith(QStringLiteral("default.jpg")));

    for (const auto &entry : {std::pair{QStringLiteral("UsingSignaturePad"), QStringLiteral("1")},
                              std::pair{QStringLiteral("PROVIDER"), QStringLiteral("SQLite")},
                              std::pair{QStringLiteral("DATABASE"), QStringLiteral("fehlt")}})
        Run({QStringLiteral("config"), QStringLiteral("set"), QStringLiteral("DB2"), entry.first, entry.second}, false);
    run = Run({QStringLiteral("db-check")}, false);
    // Code 0 requires both databases to connect. The two lines are checked apart, so a failure
    // shows which one it was.
    QCOMPARE(run.iExit, 0);
    QVERIFY2(run.cOut.contains(QStringLiteral("SALTO-Datenbank: verbunden (SQLite, , salto.db)")), qPrintable(run.cOut));
    QVERIFY2(run.cOut.contains(QStringLiteral("Unterschriften-Datenbank: verbunden (SQLite, , Quilldoor)")),
             qPrintable(run.cOut));
    QVERIFY(QFile::exists(home + QStringLiteral("/Data/Quilldoor.db")));

    // Connected, but the signature table cannot be made (a view holds its name): the reason, not an empty one.
    {
        // A named connection of the test's own. Qt wants no QSqlDatabase or QSqlQuery left that
        // uses it when removeDatabase is called, so both live in this inner block.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("quilldoor"));
        db.setDatabaseName(home + QStringLiteral("/Data/Quilldoor.db"));
        QVERIFY(db.open());
        QSqlQuery query(db);
        // Dropping the table succeeds only if the db-check above has created it.
        QVERIFY(query.exec(QStringLiteral("drop table BadgoraSignature")));
        // Tables and views share their names in SQLite, so creating the table must fail while the
        // connection itself still works.
        QVERIFY(query.exec(QStringLiteral("create view BadgoraSignature as select 1 as x")));
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("quilldoor"));
    run = Run({QStringLiteral("db-check")}, false);
    // One failing database is enough for code 1.
    QCOMPARE(run.iExit, 1);
    QVERIFY2(run.cOut.contains(QStringLiteral("Unterschriften-Datenbank: Fehler: Die Tabelle BadgoraSignature fehlt "
                                              "und konnte nicht angelegt werden.")),
             qPrintable(run.cOut));

    // A database that cannot be opened: the driver's message and exit code 1, no dialog.
    Run({QStringLiteral("config"), QStringLiteral("set"), QStringLiteral("DB"), QStringLiteral("PROVIDER"),
         QStringLiteral("PostgreSQL")},
        false);
    // The PostgreSQL client library takes a host that begins with a slash for a socket directory.
    // A missing one fails at once and without a network.
    Run({QStringLiteral("config"), QStringLiteral("set"), QStringLiteral("DB"), QStringLiteral("SERVER"),
         QStringLiteral("/nonexistent-socket-dir")},
        false);
    run = Run({QStringLiteral("db-check")}, false);
    QCOMPARE(run.iExit, 1);
    // Only the beginning is checked, as the rest is the driver's own text and can differ between
    // systems.
    QVERIFY2(run.cOut.contains(QStringLiteral("SALTO-Datenbank: Fehler: ")), qPrintable(run.cOut));
    QFile::remove(home + QStringLiteral("/CONFIG.INI"));
}

void TestBadgoractl::encodersAndEncode()
{
    const QString tool = FHome.filePath(QStringLiteral("Badgora_CLI.exe"));
    // The tool is looked for in the program folder, so it has to lie beside the settings before
    // the encoders are listed.
    QVERIFY(QFile::copy(FcBin + QStringLiteral("/Badgora_CLI.exe"), tool));
    // badgoractl inherits the variable and hands it on to the tool it starts. The simulated
    // encoder so keeps its state in the test's folder.
    qputenv("BADGORA_ENCODER_SIM_STATE", FHome.filePath(QStringLiteral("encoder-state")).toLocal8Bit());
    TRun run = Run({QStringLiteral("encoders")}, false);
    QCOMPARE(run.iExit, 0);
    // The list begins with an empty line before the first encoder.
    QVERIFY2(run.cOut.startsWith(QStringLiteral("\nVirtueller Encoder 1\n")), qPrintable(run.cOut));

    const QList<std::pair<QString, QString>> settings{
        {QStringLiteral("KeyA"), StoredKeyOf(QStringLiteral("A0A1A2A3A4A5"))},
        {QStringLiteral("KeyB"), QStringLiteral("**")},
        {QStringLiteral("Timeout"), QStringLiteral("5")},
        {QStringLiteral("TimerPrint"), QStringLiteral("1")},
        {QStringLiteral("Encoder"), QStringLiteral("Virtueller Encoder 1")},
        {QStringLiteral("Printer"), QStringLiteral("Virtueller Kartendrucker 1")}};
    for (const auto &entry : settings)
        WriteConfigIni(QStringLiteral("Badgora"), entry.first, entry.second);
    run = Run({QStringLiteral("encode"), QStringLiteral("P000020"), QStringLiteral("--encoderlogging")});
    // The tool's error text becomes the failure message, since an exit code alone would not tell
    // which step went wrong.
    QVERIFY2(run.iExit == 0, qPrintable(run.cErr));
    QVERIFY(run.cOut.startsWith(QStringLiteral("Erfolgreich: ")));
    run = Run({QStringLiteral("key-status"), QStringLiteral("P000020")});
    // The success message comes from the tool. The status asks the server, which shows that the
    // new medium was registered there too.
    QVERIFY2(run.cOut.startsWith(QStringLiteral("1\t")), qPrintable(run.cOut));
    QDir logs(FHome.filePath(QStringLiteral("Log")));
    // The log files come from --encoderlogging; the Log folder lies in the program folder.
    QVERIFY(!logs.entryList(QDir::Files).isEmpty());

    // An empty ID is still an argument, so the call fits and fails with code 1. Leaving it out is
    // a wrong call and ends with 2.
    run = Run({QStringLiteral("encode"), QString()});
    QCOMPARE(run.iExit, 1);
    QCOMPARE(run.cErr, QStringLiteral("Fehler: Keine ExtUserID vorhanden.\n"));
    QFile::remove(FHome.filePath(QStringLiteral("CONFIG.INI")));
}


void TestBadgoractl::reportRendersCardOfOnePerson()
{
    QTemporaryDir dir;
    const QString persons = dir.filePath(QStringLiteral("personen.tsv"));
    QFile file(persons);
    QVERIFY(file.open(QIODevice::WriteOnly));
    // The wanted person stands between two others, so that taking the first or the last row would
    // fail. The apostrophe in the name must not break the lookup, and the last row has an empty
    // date.
    file.write("cExtUserID\tcVorname\tcNachname\tdZutrittBis\n"
               "1001\tAnna\tAlbrecht\t2027-01-31\n"
               "1002\tSeamus\tO'Neill\t2027-03-31\n"
               "1003\tCarla\tConrad\t\n");
    file.close();
    const QString pdf = dir.filePath(QStringLiteral("karte.pdf"));
    const QString png = dir.filePath(QStringLiteral("karte.png"));
    TRun run = Run({QStringLiteral("report"), QStringLiteral(SHIPPED_REPORTS "/Auswertungen/Ausweis.fr3"),
                    QStringLiteral("--var"), QStringLiteral("ID=1002"), QStringLiteral("--var"), QStringLiteral("FotoPath="),
                    QStringLiteral("--persons"), persons, QStringLiteral("--pdf"), pdf, QStringLiteral("--png"), png},
                   false);
    // FotoPath is passed as an empty variable, so the card is rendered without a photo.
    QVERIFY2(run.iExit == 0, qPrintable(run.cErr));
    QVERIFY(run.cOut.contains(QStringLiteral("karte.pdf")));
    const QImage image(png);
    // 85.6 mm / 25.4 * 300 gives 1011 pixels, and about 54 mm give 638.
    QCOMPARE(image.size(), QSize(1011, 638)); // ID-1 card at 300 dpi

    const std::optional<QString> text = PdfText(pdf);
    // PdfText has no value when pdftotext is missing. QSKIP leaves the function here, so the exit
    // code and the image have been checked by then.
    if (!text)
        QSKIP("pdftotext is not available");
    const QString content = *text;
    // The font or the renderer may turn the straight apostrophe into a typographic one, and both
    // spellings are accepted.
    QVERIFY2(content.contains(QStringLiteral("O'Neill")) || content.contains(QStringLiteral("O’Neill")), qPrintable(content));
    // The file holds 2027-03-31; the card prints it in the German form.
    QVERIFY(content.contains(QStringLiteral("31.03.2027")));
    // The neighbouring row must not appear, as one ID gives one card.
    QVERIFY(!content.contains(QStringLiteral("Albrecht")));

    // A damaged persons file names the line and writes nothing.
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    // "morgen" is no date. It stands in the second line of the file, counting the header as the
    // first.
    file.write("cExtUserID\tdZutrittBis\n1001\tmorgen\n");
    file.close();
    // The first run left a PDF under this name, and it would make the check for a missing file
    // fail.
    QFile::remove(pdf);
    run = Run({QStringLiteral("report"), QStringLiteral(SHIPPED_REPORTS "/Auswertungen/Ausweis.fr3"),
               QStringLiteral("--persons"), persons, QStringLiteral("--pdf"), pdf}, false);
    QCOMPARE(run.iExit, 1);
    QVERIFY2(run.cErr.contains(QStringLiteral("Zeile 2")), qPrintable(run.cErr));
    QVERIFY(!QFile::exists(pdf));
}

void TestBadgoractl::reportDesignViewShowsEveryPageAsWritten()
{
    // Two pages, one of them only a subreport's; a list over a data set that is not bound, which printing would
    // leave empty, and an expression with a function the engine does not know.
    QTemporaryDir dir;
    const QString report = dir.filePath(QStringLiteral("liste.fr3"));
    QFile file(report);
    QVERIFY(file.open(QIODevice::WriteOnly));
    // Page2 is reached through the Page attribute of the subreport. Lager is bound to no data, and
    // Rabatt is the unknown function; the checks below look for these expressions as plain text.
    file.write("<?xml version=\"1.0\" encoding=\"utf-8\"?><TfrxReport Version=\"6.9.3\">"
               "<TfrxReportPage Name=\"Page1\" PaperWidth=\"100\" PaperHeight=\"60\" LeftMargin=\"5\" "
               "RightMargin=\"5\" TopMargin=\"5\" BottomMargin=\"5\">"
               "<TfrxReportTitle Name=\"Titel\" Left=\"0\" Top=\"0\" Width=\"300\" Height=\"40\">"
               "<TfrxSubreport Name=\"Unter\" Left=\"0\" Top=\"20\" Width=\"100\" Height=\"20\" Page=\"Page2\"/>"
               "<TfrxMemoView Name=\"Kopf\" Left=\"0\" Top=\"0\" Width=\"300\" Height=\"18\" Font.Name=\"Tahoma\" "
               "Text=\"Liste [Rabatt(3)]\"/>"
               "</TfrxReportTitle>"
               "<TfrxMasterData Name=\"Daten\" Left=\"0\" Top=\"80\" Width=\"300\" Height=\"20\" DataSetName=\"Lager\">"
               "<TfrxMemoView Name=\"Artikel\" Left=\"0\" Top=\"0\" Width=\"300\" Height=\"18\" "
               "Text=\"[Lager.&quot;Artikel&quot;]\"/></TfrxMasterData></TfrxReportPage>"
               "<TfrxReportPage Name=\"Page2\" PaperWidth=\"100\" PaperHeight=\"60\">"
               "<TfrxMemoView Name=\"Unten\" Left=\"0\" Top=\"0\" Width=\"300\" Height=\"18\" Text=\"Anhang\"/>"
               "</TfrxReportPage></TfrxReport>");
    file.close();
    const QString pdf = dir.filePath(QStringLiteral("entwurf.pdf"));
    const QString png = dir.filePath(QStringLiteral("entwurf.png"));
    TRun run = Run({QStringLiteral("report"), report, QStringLiteral("--design-view"), QStringLiteral("--pdf"), pdf,
                    QStringLiteral("--png"), png},
                   false);
    QVERIFY2(run.iExit == 0, qPrintable(run.cErr));
    // The page of the subreport counts as a page of its own, where printing would place its
    // content inside Page1.
    QVERIFY2(run.cOut.contains(QStringLiteral("Seiten: 2\n")), qPrintable(run.cOut));
    // The unbound data set and the unknown function are no errors here, because the design view
    // does not evaluate them.
    QVERIFY2(run.cOut.contains(QStringLiteral("Objektfehler: 0\n")), qPrintable(run.cOut));
    // Tahoma has no metric-compatible stand-in: the output says which font prints instead.
    QVERIFY2(run.cOut.contains(QStringLiteral("Ersatzschrift: Tahoma -> ")), qPrintable(run.cOut));
    // 100 / 25.4 * 300 is 1181.1 and 60 / 25.4 * 300 is 708.7, rounded to whole pixels.
    QCOMPARE(QImage(png).size(), QSize(1181, 709)); // 100 mm x 60 mm at 300 dpi

    const std::optional<QString> text = PdfText(pdf);
    if (!text)
        QSKIP("pdftotext is not available");
    const QString content = *text;
    // The brackets must survive: an evaluated text would show a value or nothing in their place.
    QVERIFY2(content.contains(QStringLiteral("Liste [Rabatt(3)]")), qPrintable(content));
    // The entity &quot; of the template arrives as a plain quotation mark.
    QVERIFY2(content.contains(QStringLiteral("[Lager.\"Artikel\"]")), qPrintable(content));
    // This text stands on Page2 alone, so it proves that the second page was drawn and not merely
    // counted.
    QVERIFY2(content.contains(QStringLiteral("Anhang")), qPrintable(content));

    // A file that is no template names itself and writes nothing.
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    // Well-formed XML with a different root element, so the refusal has to come from the check for
    // a template and not from the XML parser.
    file.write("<?xml version=\"1.0\"?><DesignerSettings><Item Name=\"Raster\"/></DesignerSettings>");
    file.close();
    // As with the persons file, the PDF of the successful run has to go before its absence means
    // anything.
    QFile::remove(pdf);
    run = Run({QStringLiteral("report"), report, QStringLiteral("--design-view"), QStringLiteral("--pdf"), pdf}, false);
    QCOMPARE(run.iExit, 1);
    QVERIFY2(run.cErr.contains(QStringLiteral("liste.fr3")), qPrintable(run.cErr));
    QVERIFY(!QFile::exists(pdf));
}

void TestBadgoractl::issueAndPrintCard()
{
    const QString tool = FHome.filePath(QStringLiteral("Badgora_CLI.exe"));
    // encodersAndEncode may have left the tool here, and QFile::copy refuses to overwrite. Run
    // alone, this case brings its own copy.
    QVERIFY(QFile::exists(tool) || QFile::copy(FcBin + QStringLiteral("/Badgora_CLI.exe"), tool));
    qputenv("BADGORA_ENCODER_SIM_STATE", FHome.filePath(QStringLiteral("encoder-state")).toLocal8Bit());
    QProcess reset;
    // Earlier cases have used the simulated encoder, so its state is set back before the cards are
    // issued.
    reset.start(tool, {QStringLiteral("sim-reset")});
    QVERIFY(reset.waitForFinished(30000));
    const QString cards = FHome.filePath(QStringLiteral("reports_benutzer/Auswertungen"));
    QVERIFY(QDir().mkpath(cards));
    // The old template is removed because QFile::copy would return false for an existing target.
    QFile::remove(cards + QStringLiteral("/Ausweis.fr3"));
    QVERIFY(QFile::copy(QStringLiteral(SHIPPED_REPORTS "/Auswertungen/Ausweis.fr3"), cards + QStringLiteral("/Ausweis.fr3")));
    const QList<std::pair<QString, QString>> settings{
        {QStringLiteral("EncoderActive"), QStringLiteral("1")},
        {QStringLiteral("KeyA"), StoredKeyOf(QStringLiteral("A0A1A2A3A4A5"))},
        {QStringLiteral("Timeout"), QStringLiteral("5")},
        {QStringLiteral("TimerPrint"), QStringLiteral("0")},
        {QStringLiteral("Encoder"), QStringLiteral("Virtueller Encoder 1")},
        {QStringLiteral("Printer"), QStringLiteral("Virtueller Kartendrucker 1")}};
    for (const auto &entry : settings)
        WriteConfigIni(QStringLiteral("Badgora"), entry.first, entry.second);
    WriteConfigIni(QStringLiteral("REPORTE"), QStringLiteral("DEFAULT_REPORT_Auswertungen"), QStringLiteral("Ausweis.fr3"));
    // A failed check returns from the function at once. The guard removes the settings and the
    // print marks even then, so that the later cases are not affected.
    const auto cleanUp = qScopeGuard([this] {
        QFile::remove(FHome.filePath(QStringLiteral("CONFIG.INI")));
        QFile::remove(FHome.filePath(QStringLiteral("Data/printed.txt")));
    });

    // Persons beyond those the other cases touch: two without a medium, two with one.
    // Blocked persons and those whose access has ended are asked about first; they make their own case.
    QStringList without, holders, ended;
    const QStringList users = Run({QStringLiteral("users")}).cOut.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    // Skips the header and the first 30 persons. The highest ID given a medium or a status request
    // in the other cases is P000020.
    for (const QString &line : users.mid(31)) {
        const QStringList fields = line.split(QLatin1Char('\t'));
        const QDate until = QDate::fromString(fields.at(10), QStringLiteral("yyyy-MM-dd"));
        // The comparison is strict, so a person whose access ends today still counts as valid, and
        // one without a readable date is not treated as ended.
        if (until.isValid() && until < QDate::currentDate()) {
            // Persons with a medium or a block are left out, so that the ended access is the one
            // reason for the question.
            if (fields.at(1).isEmpty() && fields.at(14) == QStringLiteral("0"))
                ended.append(fields.at(0));
            continue;
        }
        // Blocked persons fall out of both lists. An empty cRomCode in column 1 means that the
        // person has no medium yet.
        if (fields.at(14) == QStringLiteral("0"))
            (fields.at(1).isEmpty() ? without : holders).append(fields.at(0));
    }
    // The cases below take the first two of each list and the first ended person by index, so a
    // shortage has to stop here.
    QVERIFY(without.size() >= 2 && holders.size() >= 2 && !ended.isEmpty());
    auto romOf = [this](const QString &AExtUserID) {
        // "1\t04A1B2C3D4E5F6\n" gives the ID behind the tab. "0\t\n" is trimmed to "0", which has
        // no second section and gives an empty string.
        return Run({QStringLiteral("key-status"), AExtUserID}).cOut.trimmed().section(QLatin1Char('\t'), 1);
    };
    // Remembered to show later that the medium was first kept and then replaced.
    const QString heldRom = romOf(holders.at(0));
    QVERIFY(!heldRom.isEmpty());

    // A batch into a PDF folder: one line per person as soon as its outcome is settled; the unknown person
    // fails the run.
    QTemporaryDir pdfs;
    TRun run = Run({QStringLiteral("issue"), holders.at(0), without.at(0), QStringLiteral("P999999"),
                    QStringLiteral("--replace"), QStringLiteral("never"), QStringLiteral("--pdf-dir"), pdfs.path()});
    // One failed person makes the whole run end with 1, although another card was issued.
    QCOMPARE(run.iExit, 1);
    // The tool prints paths with the separators of the platform, so the expected path is converted
    // as well.
    const QString pdf = QDir::toNativeSeparators(pdfs.filePath(without.at(0) + QStringLiteral(".pdf")));
    // The unknown person was given last but is reported first, as this outcome is settled before a
    // medium is touched. The skipped holder follows, then the person whose card had to be made.
    QCOMPARE(run.cOut.split(QLatin1Char('\n'), Qt::SkipEmptyParts),
             (QStringList{QStringLiteral("P999999\tFehler\tFehler: keine Person mit dieser ExtUserID in SALTO"),
                          holders.at(0) + QStringLiteral("\tübersprungen\that bereits ein Medium, nicht ersetzt"),
                          without.at(0) + QStringLiteral("\terledigt\tMedium erstellt, Karte als PDF: ") + pdf}));
    QFile card(pdf);
    QVERIFY(card.open(QIODevice::ReadOnly));
    // A PDF file begins with this mark, so the file holds a document and was not just created.
    QCOMPARE(card.read(5), QByteArray("%PDF-"));
    // "never" must leave the old medium valid on the server too, not just report the person as
    // skipped.
    QCOMPARE(romOf(holders.at(0)), heldRom);
    QVERIFY(!romOf(without.at(0)).isEmpty());
    QFile printed(FHome.filePath(QStringLiteral("Data/printed.txt")));
    QVERIFY(printed.open(QIODevice::ReadOnly));
    // The marks file holds one ID per line, ended by CR LF. The skipped and the unknown person
    // must not be in it.
    QCOMPARE(printed.readAll(), without.at(0).toLatin1() + "\r\n");
    printed.close();

    // A person whose access has ended gets no medium unless someone at the terminal says so.
    run = Run({QStringLiteral("issue"), ended.at(0), QStringLiteral("--replace"), QStringLiteral("never"),
               QStringLiteral("--pdf-dir"), pdfs.path()});
    // A skipped person is no failure, so the run ends with 0 although no medium was made.
    QVERIFY2(run.iExit == 0, qPrintable(run.cOut + run.cErr));
    QCOMPARE(run.cOut, ended.at(0) + QStringLiteral("\tübersprungen\tin SALTO gesperrt oder Zutritt abgelaufen, kein "
                                                    "Medium erstellt\n"));
    // No input is given, so the question meets the end of input and is answered with no. It is
    // written to standard error, which keeps the result lines on standard output clean for
    // scripts.
    QVERIFY2(run.cErr.contains(QStringLiteral("Trotzdem ein Medium erstellen? Nein")), qPrintable(run.cErr));
    QVERIFY(romOf(ended.at(0)).isEmpty());

    // Replacing without printing: the old medium is withdrawn, the new one encoded, no card and no mark.
    run = Run({QStringLiteral("issue"), holders.at(0), QStringLiteral("--replace"), QStringLiteral("all"),
               QStringLiteral("--no-print")});
    QVERIFY2(run.iExit == 0, qPrintable(run.cOut + run.cErr));
    // The line mentions no card, unlike the one of the PDF batch.
    QCOMPARE(run.cOut, holders.at(0) + QStringLiteral("\terledigt\taltes Medium entzogen, Medium erstellt\n"));
    const QString newRom = romOf(holders.at(0));
    // A new medium has to be there and differ from the old one; the second comparison alone would
    // also pass for no medium at all.
    QVERIFY(!newRom.isEmpty() && newRom != heldRom);

    // "Abbruch" typed at the terminal leaves everybody as they were.
    run = Run({QStringLiteral("issue"), without.at(1), holders.at(1)}, true, "5\n");
    // Without --replace the tool asks how to treat the person who has a medium already, and "5\n"
    // is the typed answer.
    QCOMPARE(run.iExit, 1);
    QVERIFY2(run.cOut.contains(QStringLiteral("5) Abbruch")), qPrintable(run.cOut));
    // The person without a medium is cancelled as well: the question comes before the first
    // encoding, and the result lines keep the order of the call.
    QVERIFY(run.cOut.endsWith(without.at(1) + QStringLiteral("\tFehler\tnicht bearbeitet\n") + holders.at(1) +
                              QStringLiteral("\tFehler\tnicht bearbeitet\n")));
    QVERIFY(romOf(without.at(1)).isEmpty());

    // The card printer of the settings is no printer of this system: encoded, but the card fails.
    run = Run({QStringLiteral("issue"), without.at(1)});
    QCOMPARE(run.iExit, 1);
    // The encoding is not taken back when the printing fails. The line therefore names both
    // results, and the person counts as failed.
    QCOMPARE(run.cOut, without.at(1) + QStringLiteral("\tFehler\tMedium erstellt, Karte nicht gedruckt: Der Drucker "
                                                      "\"Virtueller Kartendrucker 1\" ist nicht vorhanden.\n"));
    QVERIFY(!romOf(without.at(1)).isEmpty());

    // One card without encoding: exported, not marked.
    const QString single = pdfs.filePath(QStringLiteral("einzeln.pdf"));
    run = Run({QStringLiteral("print-card"), holders.at(1), QStringLiteral("--pdf"), single});
    QVERIFY2(run.iExit == 0, qPrintable(run.cErr));
    // A single export prints the path instead of a result line per person.
    QCOMPARE(run.cOut, QStringLiteral("PDF: ") + QDir::toNativeSeparators(single) + QLatin1Char('\n'));
    QVERIFY(QFileInfo(single).size() > 0);
    QVERIFY(printed.open(QIODevice::ReadOnly));
    // Still the one ID from the PDF batch: neither the replacement without a card, the failed
    // print nor this export has added a mark.
    QCOMPARE(printed.readAll(), without.at(0).toLatin1() + "\r\n");
    printed.close();
    run = Run({QStringLiteral("print-card"), QStringLiteral("P999999"), QStringLiteral("--pdf"), single});
    // The person is looked up before the card is made, so an unknown ID fails even for an export.
    QCOMPARE(run.iExit, 1);

    // Code 2 stands for a call that does not fit, code 1 for a call that was carried out and
    // failed.
    QCOMPARE(Run({QStringLiteral("issue")}).iExit, 2);
    QCOMPARE(Run({QStringLiteral("issue"), without.at(1), QStringLiteral("--replace"), QStringLiteral("oft")}).iExit, 2);
}

// The test needs no window system: it uses QCoreApplication, and QImage can load the PNG files
// without a GUI application.
QTEST_GUILESS_MAIN(TestBadgoractl)
// A real-style server with SALTO Space IDs and colleagues from abroad: "users" writes every name as the
// server sent it, and a card printed from that list carries it too.
void TestBadgoractl::namesInAnyScriptReachTsvAndCard()
{
    QTemporaryDir dir;
    // Both runs of the simulator get these arguments. The comparison of names depends on the same
    // arguments producing the same persons.
    const QStringList simArgs{QStringLiteral("--style"), QStringLiteral("real"), QStringLiteral("--ids"),
                              QStringLiteral("space"), QStringLiteral("--users"), QStringLiteral("300")};
    const QString usersFile = dir.filePath(QStringLiteral("users.json"));
    QCOMPARE(QProcess::execute(FcBin + QStringLiteral("/ship-sim"),
                               simArgs + QStringList{QStringLiteral("--write-users"), usersFile}),
             0);
    QFile json(usersFile);
    QVERIFY(json.open(QIODevice::ReadOnly));
    QHash<QString, QString> sent; // ExtUserID -> "first last"
    for (const QJsonValue &user : QJsonDocument::fromJson(json.readAll()).array())
        sent.insert(user[QStringLiteral("ExtUserID")].toString(),
                    user[QStringLiteral("FirstName")].toString() + QLatin1Char(' ') +
                        user[QStringLiteral("LastName")].toString());
    // The hash keeps one entry per ID, so a duplicate would lower the count.
    QCOMPARE(sent.size(), 300);

    QProcess sim;
    sim.start(FcBin + QStringLiteral("/ship-sim"), simArgs + QStringList{QStringLiteral("--port"), QStringLiteral("0")});
    // Declared after sim and so run before its destructor, also when a check returns early.
    const auto stop = qScopeGuard([&sim] {
        sim.kill();
        sim.waitForFinished();
    });
    QVERIFY(sim.waitForStarted());
    QTRY_VERIFY_WITH_TIMEOUT(sim.canReadLine(), 20000);
    const QString port = QString::fromLatin1(sim.readLine().trimmed());
    const TRun run = Run({QStringLiteral("users"), QStringLiteral("--host"), QStringLiteral("127.0.0.1"),
                          QStringLiteral("--port"), port},
                         false);
    QVERIFY2(run.iExit == 0, qPrintable(run.cErr));
    const QStringList lines = run.cOut.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    // The header and 300 persons.
    QCOMPARE(lines.size(), 301);
    QString cyrillicId;
    bool greek = false;
    for (const QString &line : lines.mid(1)) {
        const QStringList cells = line.split(QLatin1Char('\t'));
        // An ID that was not sent would give an empty name below; this check reports the whole
        // line instead.
        QVERIFY2(sent.contains(cells.at(0)), qPrintable(line));
        // Columns 2 and 3 hold the first and the last name, joined here in the same way as in
        // sent.
        const QString name = cells.at(2) + QLatin1Char(' ') + cells.at(3);
        QCOMPARE(name, sent.value(cells.at(0)));
        // The Unicode ranges are those of the Greek and the Cyrillic block. The first Cyrillic
        // person is kept for the card.
        greek = greek || name.contains(QRegularExpression(QStringLiteral("[\u0370-\u03FF]")));
        if (cyrillicId.isEmpty() && name.contains(QRegularExpression(QStringLiteral("[\u0400-\u04FF]"))))
            cyrillicId = cells.at(0);
    }
    // Without these two checks the comparison of names could pass on data that holds Latin letters
    // alone.
    QVERIFY(greek);
    QVERIFY(!cyrillicId.isEmpty());

    // The list as the operator saved it prints the Cyrillic name on the card.
    const QString persons = dir.filePath(QStringLiteral("personen.tsv"));
    QFile list(persons);
    QVERIFY(list.open(QIODevice::WriteOnly));
    // The output is written back unchanged, so this also shows that "report" reads the columns
    // that "users" writes.
    list.write(run.cOut.toUtf8());
    list.close();
    const QString pdf = dir.filePath(QStringLiteral("karte.pdf"));
    const TRun card = Run({QStringLiteral("report"), QStringLiteral(SHIPPED_REPORTS "/Auswertungen/Ausweis.fr3"),
                           QStringLiteral("--var"), QStringLiteral("ID=") + cyrillicId, QStringLiteral("--var"),
                           QStringLiteral("FotoPath="), QStringLiteral("--persons"), persons, QStringLiteral("--pdf"), pdf},
                          false);
    QVERIFY2(card.iExit == 0, qPrintable(card.cErr));
    const std::optional<QString> text = PdfText(pdf);
    if (!text)
        QSKIP("pdftotext is not available");
    const QString content = *text;
    // Takes what follows the first blank, so a last name of several words stays whole: "Anna von
    // Berg" gives "von Berg".
    const QString lastName = sent.value(cyrillicId).section(QLatin1Char(' '), 1);
    QVERIFY2(content.contains(lastName), qPrintable(content));
}

void TestBadgoractl::overviewIsTheUsageText()
{
    // The whole text is compared, so a change of the usage text has to be made in this data file
    // too.
    QFile expected(QFINDTESTDATA("data/badgoractl-usage.txt"));
    QVERIFY(expected.open(QIODevice::ReadOnly));
    // Called without --home and without a server: asking for help needs neither.
    const TRun run = RunAsGiven({QStringLiteral("--help")});
    QCOMPARE(run.iExit, 0);
    QCOMPARE(run.cOut, QString::fromUtf8(expected.readAll()));
    QCOMPARE(run.cErr, QString());
}

QStringList TestBadgoractl::Args(const char *ALine) const
{
    // The line is split before the placeholders are replaced, so a folder name with a blank stays
    // one argument. An empty line gives no arguments at all, which the row "no command" uses.
    QStringList args = QString::fromUtf8(ALine).split(QLatin1Char(' '), Qt::SkipEmptyParts);
    args.replaceInStrings(QStringLiteral("@PORT"), FcPort);
    args.replaceInStrings(QStringLiteral("@HOME"), FHome.path());
    return args;
}

// A call that does not fit shows the command's call on standard error (or the overview on standard output) and
// ends with 2, before anything is connected or written.
void TestBadgoractl::wrongCallShowsTheCall_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<int>("exitCode");
    // outLine and errLine are the first lines of the two streams; an empty value means that the
    // stream must begin with nothing.
    QTest::addColumn<QString>("outLine");
    QTest::addColumn<QString>("errLine");

    const QString overview = QStringLiteral("Aufruf: badgoractl [--home ORDNER] BEFEHL [OPTIONEN]");
    // QtTest calls this function after initTestCase, so the port and the folder are known when
    // Args fills them in.
    const auto row = [this](const char *AName, const char *AArgs, int AExit, const QString &AOut, const QString &AErr) {
        QTest::newRow(AName) << Args(AArgs) << AExit << AOut << AErr;
    };
    row("no command", "", 2, overview, QString());
    row("--help", "--help", 0, overview, QString());
    row("-h", "-h", 0, overview, QString());
    row("unknown command", "frobnicate", 2, overview, QStringLiteral("Unbekannter Befehl: frobnicate"));
    // --home may stand before the command; --host there is taken for the command word itself.
    row("an option before the command word", "--host x users", 2, overview,
        QStringLiteral("Unbekannter Befehl: --host"));
    row("--home without its folder", "users --home", 2, overview, QString());
    row("--home twice", "--home @HOME users --home @HOME", 2, overview, QString());

    // Appended to the calls that talk to the server. Calls such as photo, db-check and encoders do
    // without it, and --host is refused there.
    const QString ship = QStringLiteral(" [--host H] [--port P]");
    const QString user = QStringLiteral("user EXTID") + ship;
    const QString keyData = QStringLiteral("key-data EXTID KARTENID [--desfire]") + ship;
    const QString report =
        QStringLiteral("report VORLAGE [--var NAME=WERT]... [--persons DATEI.tsv] --pdf AUS.pdf [--png AUS.png]");
    const QString designView = QStringLiteral("report VORLAGE --design-view --pdf AUS.pdf [--png AUS.png]");
    const QString templates = QStringLiteral("template resave EIN.fr3 AUS.fr3 | template compare ALT.fr3 NEU.fr3");
    const QString issue =
        QStringLiteral("issue EXTID... [--replace ask|all|never] [--no-print] [--pdf-dir ORDNER]") + ship;
    const QString printCard = QStringLiteral("print-card EXTID [--pdf DATEI]") + ship;
    const QString config = QStringLiteral("config get ABSCHNITT SCHLÜSSEL | config set ABSCHNITT SCHLÜSSEL WERT | "
                                          "config set-key ABSCHNITT SCHLÜSSEL WERT");
    const QString photo = QStringLiteral("photo EXTID");
    const auto wrong = [&row](const char *AName, const char *AArgs, const QString &ACall) {
        // A wrong call of a known command leaves standard output empty, so a script that reads it
        // gets no usage text as data.
        row(AName, AArgs, 2, QString(), QStringLiteral("Aufruf: badgoractl ") + ACall);
    };
    wrong("user without EXTID", "user", user);
    wrong("user with two", "user P1 P2", user);
    wrong("key-status without EXTID", "key-status", QStringLiteral("key-status EXTID") + ship);
    wrong("cancel-key without EXTID", "cancel-key", QStringLiteral("cancel-key EXTID") + ship);
    wrong("key-data without KARTENID", "key-data P1", keyData);
    wrong("search without TEXT", "search", QStringLiteral("search TEXT") + ship);
    wrong("photo without EXTID", "photo", photo);
    wrong("encode without EXTID", "encode", QStringLiteral("encode EXTID [--encoderlogging]") + ship);
    wrong("report without --pdf", "report T.fr3", report);
    // "report" has two forms, and --design-view decides which call is shown even if the rest does
    // not fit.
    wrong("design view without --pdf", "report T.fr3 --design-view", designView);
    wrong("template resave without AUS", "template resave a.fr3", templates);
    wrong("template with an unknown word", "template frob a.fr3 b.fr3", templates);
    wrong("issue without EXTID", "issue", issue);
    wrong("print-card without EXTID", "print-card", printCard);
    // The commands of "config" share one call line, so a mistake in one shows the three forms
    // together.
    wrong("config set without WERT", "config set S K", config);
    wrong("config with an unknown word", "config frob", config);

    wrong("ship-info --frob", "ship-info --frob", QStringLiteral("ship-info") + ship);
    wrong("users --frob", "users --frob", QStringLiteral("users") + ship);
    wrong("user --frob", "user P1 --frob", user);
    // Two dashes mark an option even where an ID is expected. One dash does not: acceptedForms has
    // a row for the ID -1.
    wrong("user --frob for its EXTID", "user --frob", user);
    wrong("key-data --frob", "key-data P1 C1 --frob", keyData);
    wrong("photo --frob", "photo P1 --frob", photo);
    wrong("db-check --frob", "db-check --frob", QStringLiteral("db-check"));
    wrong("encoders --frob", "encoders --frob", QStringLiteral("encoders"));
    wrong("report --frob", "report T.fr3 --pdf a.pdf --frob", report);
    wrong("design view --frob", "report T.fr3 --design-view --pdf a.pdf --frob", designView);
    wrong("template --frob", "template compare a.fr3 b.fr3 --frob", templates);
    wrong("issue --frob", "issue P1 --frob", issue);
    wrong("print-card --frob", "print-card P1 --frob", printCard);
    // "config get" takes exactly two words, so --frob is one too many here. As the value of
    // "config set" such a text is accepted.
    wrong("config get with one more", "config get S K --frob", config);

    // From here on the options are known ones that lack their value, are repeated, belong to
    // another form or command, or contradict each other.
    wrong("--host without its value", "users --host", QStringLiteral("users") + ship);
    wrong("--port without its value", "user P1 --port", user);
    wrong("--pdf without its value", "report T.fr3 --pdf", report);
    wrong("--pdf of the design view without its value", "report T.fr3 --design-view --pdf", designView);
    wrong("--pdf-dir without its value", "issue P1 --pdf-dir", issue);
    wrong("print-card --pdf without its value", "print-card P1 --pdf", printCard);
    // An option with a value may appear once, since two values would leave open which one counts.
    // A switch without a value may be repeated.
    wrong("--pdf twice", "report T.fr3 --pdf a --pdf b", report);
    wrong("--replace twice", "issue P1 --replace all --replace never", issue);
    wrong("an option of the other form", "report T.fr3 --design-view --pdf a.pdf --var X=1", designView);
    wrong("--desfire at another command", "user P1 --desfire", user);
    wrong("--host at a command without SALTO", "photo P1 --host h", photo);
    // Without printing there is no card that could go into the folder, so the two options exclude
    // each other.
    wrong("--no-print with --pdf-dir", "issue P1 --no-print --pdf-dir d", issue);
    wrong("--replace with another answer", "issue P1 --replace oft", issue);
}

void TestBadgoractl::wrongCallShowsTheCall()
{
    QFETCH(QStringList, args);
    QFETCH(int, exitCode);
    QFETCH(QString, outLine);
    QFETCH(QString, errLine);
    // RunAsGiven is needed here: the options that Run adds would change the very call under test.
    const TRun run = RunAsGiven(args);
    QCOMPARE(run.iExit, exitCode);
    // The first line is enough, as the full overview is compared in overviewIsTheUsageText.
    QCOMPARE(FirstLine(run.cOut), outLine);
    QCOMPARE(FirstLine(run.cErr), errLine);
}

// Forms of a call that scripts use: options anywhere, a switch twice, a value that begins with a dash, an option's
// value after "=".
void TestBadgoractl::acceptedForms_data()
{
    // out is a part that standard output has to contain, whereas err is the complete standard
    // error.
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("out");
    QTest::addColumn<QString>("err");

    // The leading line feed ties the ID to the beginning of a line after the header.
    QTest::newRow("options before the value")
        << Args("user --host 127.0.0.1 --port @PORT P000007") << 0 << QStringLiteral("\nP000007\t") << QString();
    // Run is not used, so --home can stand between the options of the command; the expected part
    // is the start of the person's card ID behind the tab.
    QTest::newRow("--home among the command's options")
        << Args("key-status P000007 --port @PORT --home @HOME --host 127.0.0.1") << 0 << QStringLiteral("\t04")
        << QString();
    QTest::newRow("option value after =")
        << Args("ship-info --host=127.0.0.1 --port=@PORT") << 0 << QStringLiteral("Erfolgreich: Ok.\n") << QString();
    // Given before and after the server options, --desfire has the same effect as given once.
    QTest::newRow("switch twice")
        << Args("key-data P000013 04AABBCCDDEEFF --desfire --host 127.0.0.1 --port @PORT --desfire") << 0
        << QStringLiteral("<DesfireBinaryData>") << QString();
    // Code 1 and not 2: the call is accepted and the server has no such person. The header is
    // written before that is known.
    QTest::newRow("EXTID beginning with a dash")
        << Args("user -1 --host 127.0.0.1 --port @PORT") << 1 << QStringLiteral("cExtUserID\t")
        << QStringLiteral("Kein Benutzer mit der ExtUserID -1\n");
}

void TestBadgoractl::acceptedForms()
{
    QFETCH(QStringList, args);
    QFETCH(int, exitCode);
    QFETCH(QString, out);
    QFETCH(QString, err);
    const TRun run = RunAsGiven(args);
    QVERIFY2(run.iExit == exitCode, qPrintable(run.cErr));
    QVERIFY2(run.cOut.contains(out), qPrintable(run.cOut));
    QCOMPARE(run.cErr, err);
}

// CONFIG.INI takes any text: a value that looks like an option is written as it is; --home may follow it.
void TestBadgoractl::configValueIsTakenAsGiven_data()
{
    // The values are passed as separate arguments and not through Args, which could not produce
    // the empty one.
    QTest::addColumn<QString>("value");
    QTest::newRow("negative number") << QStringLiteral("-1");
    QTest::newRow("two dashes in front") << QStringLiteral("--geheim");
    QTest::newRow("a dash") << QStringLiteral("-");
    QTest::newRow("two dashes") << QStringLiteral("--");
    QTest::newRow("empty") << QString();
}

void TestBadgoractl::configValueIsTakenAsGiven()
{
    QFETCH(QString, value);
    // A folder of its own for each value, so that the shared folder stays without a CONFIG.INI.
    QTemporaryDir home;
    // --home follows the value here and precedes the command in the reading call, so both places
    // are tried.
    const TRun set = RunAsGiven({QStringLiteral("config"), QStringLiteral("set"), QStringLiteral("DB"),
                                 QStringLiteral("Probe"), value, QStringLiteral("--home"), home.path()});
    QVERIFY2(set.iExit == 0, qPrintable(set.cErr));
    // BADGORA_HOME still names the shared folder, so this shows that --home takes precedence over
    // it.
    QVERIFY(QFile::exists(home.filePath(QStringLiteral("CONFIG.INI"))));
    const TRun get = RunAsGiven({QStringLiteral("--home"), home.path(), QStringLiteral("config"), QStringLiteral("get"),
                                 QStringLiteral("DB"), QStringLiteral("Probe")});
    QCOMPARE(get.iExit, 0);
    // The line feed is the one addition: "--" comes back as "--\n", and the empty value as a line
    // feed alone.
    QCOMPARE(get.cOut, value + QLatin1Char('\n'));
}

#include "tst_badgoractl.moc"
