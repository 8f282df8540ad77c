/*
 * Runs the virtual card printer's command line tool as separate processes and checks exit codes,
 * the .dat files under Data and the JSON state. A card comes from the hopper, feed puts it into
 * the printer's encoder, getid writes its ID to uid.dat, and encode combines it with code.dat and
 * the keys, records it and releases it. Between processes only the files remember anything, so
 * init gives each test row new folders, which Environment passes on. Faults come from a variable
 * set for one run or from a file named "fault" in the state folder.
 */
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>

#include <memory>
#include <vector>

namespace {

// These names have to match the tool's default configuration, which pairs printer 1 with encoder 1
// and printer 2 with encoder 2. Most tests rely on it without writing a config.json.
const QString cPrinter1 = QStringLiteral("Virtueller Kartendrucker 1");
const QString cPrinter2 = QStringLiteral("Virtueller Kartendrucker 2");
const QString cEncoder1 = QStringLiteral("Virtueller Encoder 1");
const QString cEncoder2 = QStringLiteral("Virtueller Encoder 2");
// The two keys differ, and encodeRecordsCard searches the state files for their text, so they must
// not occur in other test data.
const QString cKeyA = QStringLiteral("A0A1A2A3A4A5");
const QString cKeyB = QStringLiteral("B0B1B2B3B4B5");
const QByteArray cBom = QByteArrayLiteral("\xEF\xBB\xBF");
// Key data for a Mifare card with a single block of 16 bytes, written as 32 hex digits. The tool
// tells the card kinds apart by the content of the data, which encodeRejected uses to pair data
// and card wrongly.
const QByteArray cMifareData = QByteArrayLiteral(
    "<MifareBinaryData><BlockBinaryDataList><BlockBinaryData><SectorID>5</SectorID><BlockID>0</BlockID>"
    "<BinaryData>00112233445566778899AABBCCDDEEFF</BinaryData></BlockBinaryData></BlockBinaryDataList>"
    "</MifareBinaryData>");
const QByteArray cDesfireData = QByteArrayLiteral("<DesfireBinaryData>00AA11BB22CC</DesfireBinaryData>");

// code.dat as Badgora writes it: the key data, CR LF, UTF-8 with byte-order mark.
QByteArray CodeFile(const QByteArray &AData)
{
    return cBom + AData + "\r\n";
}

// A run that had to be killed keeps lFinished false and iExit -1, a value none of the exact
// comparisons expects.
struct TRun {
    bool lFinished = false;
    int iExit = -1;
    QProcess::ExitStatus eStatus = QProcess::NormalExit;
    QString cOut;
};

// The code stays -999 when error.dat is missing, has wrong line ends or does not start with a
// number, so it cannot be taken for a result of the tool.
struct TErrorFile {
    int iCode = -999;
    QString cMessage;
};

} // namespace

// Badgora_CLI.exe, the virtual card printer, run as a process the way Badgora runs it.
class TestEncoderSim : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();

    void listEncoders_data();
    void listEncoders();
    void feedAndGetId_data();
    void feedAndGetId();
    void printersFeedTheirOwnEncoder();
    void hopperFromReset_data();
    void hopperFromReset();
    void defaultHopperIsTheSameEveryTime();
    void encodeRecordsCard_data();
    void encodeRecordsCard();
    void encodeRejected_data();
    void encodeRejected();
    void errorFileWrittenAnewOnEveryEncode();
    void uidRemovedWithoutId_data();
    void uidRemovedWithoutId();
    void badCommandLine_data();
    void badCommandLine();
    void optionsWithLostEmptyValues();
    void simLoadRejectsBadCard_data();
    void simLoadRejectsBadCard();
    void defaultStateFolder();
    void encodeTimeNeverExceedsTimeout();
    void concurrentRunsLoseNothing();

    void hangFault_data();
    void hangFault();
    void crashFault_data();
    void crashFault();
    void failOnceThenSuccess();
    void faultsApplyToTheirCommand_data();
    void faultsApplyToTheirCommand();
    void badTypeFault();
    void emptyHopper_data();
    void emptyHopper();
    void getIdTellsWhyTheFeedFailed_data();
    void getIdTellsWhyTheFeedFailed();
    void anyPrinterEntry();

private:
    // An empty AFault means no fault. With AOwnState false the state variable is left unset and
    // the tool has to choose its default folder.
    QProcessEnvironment Environment(const QString &AFault, bool AOwnState = true) const;
    std::unique_ptr<QProcess> Start(const QStringList &AArgs, const QString &AFault = QString()) const;
    TRun Run(const QStringList &AArgs, const QString &AFault = QString(), bool AOwnState = true) const;
    QString DataPath(const QString &AName) const;
    QString StatePath(const QString &AName) const;
    bool WriteFile(const QString &APath, const QByteArray &AContent) const;
    QByteArray ReadFile(const QString &APath) const;
    // The lines of a Data file the tool wrote; a single marker line when its lines do not all end with CR LF.
    QStringList Lines(const QString &AName) const;
    TErrorFile ErrorFile() const;
    QJsonArray Status() const;
    // sim-load, feed on printer 1 and getid on encoder 1; the ID that uid.dat gives.
    QString LoadFeedAndGetId(const QString &ACardId, const QString &AType) const;
    QString FeedAndGetId() const;
    TRun Encode(const QString &ACardId, const QString &AKeyA = cKeyA, const QString &AKeyB = cKeyB,
                const QString &AEncoder = cEncoder1, const QString &APrinter = cPrinter1) const;

    QTemporaryDir FToolCopy;
    QString FcTool;
    // Held by pointer so that init, and defaultHopperIsTheSameEveryTime in mid-test, can swap in a
    // new folder; the old one is deleted with its content at that moment.
    std::unique_ptr<QTemporaryDir> FHome;
    std::unique_ptr<QTemporaryDir> FState;
};

void TestEncoderSim::initTestCase()
{
    const QString bin = qEnvironmentVariable("BADGORA_BIN");
    // A skip in initTestCase skips all tests of the class. Once the variable is set, a missing
    // tool counts as a failure instead.
    if (bin.isEmpty())
        QSKIP("BADGORA_BIN is not set");
    const QString tool = QDir(bin).filePath(QStringLiteral("Badgora_CLI.exe"));
    QVERIFY2(QFile::exists(tool), qPrintable(tool));
    // Badgora kills every process named Badgora_CLI.exe before it runs the tool; a copy under
    // another name keeps these runs out of the way of encoder tests running at the same time.
    QVERIFY(FToolCopy.isValid());
    FcTool = FToolCopy.filePath(QStringLiteral("encoder-sim-under-test"));
    QVERIFY(QFile::copy(tool, FcTool));
}

void TestEncoderSim::init()
{
    // Every test function and row starts with an empty program folder and a fresh virtual printer.
    FHome = std::make_unique<QTemporaryDir>();
    FState = std::make_unique<QTemporaryDir>();
    QVERIFY(FHome->isValid());
    QVERIFY(FState->isValid());
}

QProcessEnvironment TestEncoderSim::Environment(const QString &AFault, bool AOwnState) const
{
    // Starts from the environment of the test process so that the tool finds what it needs to run,
    // but drops both simulator variables first. A value set in the calling shell would otherwise
    // redirect the state or inject a fault into each run.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("BADGORA_HOME"), FHome->path());
    environment.remove(QStringLiteral("BADGORA_ENCODER_SIM_STATE"));
    environment.remove(QStringLiteral("BADGORA_ENCODER_SIM_FAULT"));
    if (AOwnState)
        environment.insert(QStringLiteral("BADGORA_ENCODER_SIM_STATE"), FState->path());
    if (!AFault.isEmpty())
        environment.insert(QStringLiteral("BADGORA_ENCODER_SIM_FAULT"), AFault);
    return environment;
}

// Returns while the process is still running, for tests that need a hanging run or several at
// once. The caller owns the process and has to wait for it or kill it.
std::unique_ptr<QProcess> TestEncoderSim::Start(const QStringList &AArgs, const QString &AFault) const
{
    auto process = std::make_unique<QProcess>();
    process->setProcessEnvironment(Environment(AFault));
    process->start(FcTool, AArgs);
    return process;
}

// Blocks until the tool ends, at most 30 seconds. A run over that limit is killed and waited for,
// so that it cannot disturb the next command.
TRun TestEncoderSim::Run(const QStringList &AArgs, const QString &AFault, bool AOwnState) const
{
    QProcess process;
    process.setProcessEnvironment(Environment(AFault, AOwnState));
    process.start(FcTool, AArgs);
    TRun run;
    run.lFinished = process.waitForFinished(30000);
    if (!run.lFinished) {
        process.kill();
        process.waitForFinished();
        return run;
    }
    run.iExit = process.exitCode();
    run.eStatus = process.exitStatus();
    // Only standard output is collected, because Status parses it as JSON and messages on standard
    // error must not get mixed in.
    run.cOut = QString::fromUtf8(process.readAllStandardOutput());
    return run;
}

QString TestEncoderSim::DataPath(const QString &AName) const
{
    return FHome->filePath(QStringLiteral("Data/") + AName);
}

QString TestEncoderSim::StatePath(const QString &AName) const
{
    return FState->filePath(AName);
}

// Creates the parent folder first, since a fresh program folder has no Data directory yet.
// Existing content is replaced, and a short write counts as failure.
bool TestEncoderSim::WriteFile(const QString &APath, const QByteArray &AContent) const
{
    QDir().mkpath(QFileInfo(APath).path());
    QFile file(APath);
    return file.open(QIODevice::WriteOnly) && file.write(AContent) == AContent.size();
}

// A missing file and an empty one both give an empty array; tests that care about the difference
// ask QFile::exists.
QByteArray TestEncoderSim::ReadFile(const QString &APath) const
{
    QFile file(APath);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// For "0\r\nKarte kodiert\r\n" the result is the two lines "0" and "Karte kodiert". A missing file
// has no CR LF at its end and so gives the marker line, not an empty list.
QStringList TestEncoderSim::Lines(const QString &AName) const
{
    const QByteArray bytes = ReadFile(DataPath(AName));
    // The byte-order mark decides the decoding: UTF-8 with it, Latin-1 without. Either way umlauts
    // in names and messages can be compared.
    const QString text =
        bytes.startsWith(cBom) ? QString::fromUtf8(bytes.mid(cBom.size())) : QString::fromLatin1(bytes);
    // Every line feed must belong to a CR LF pair. Equal counts rule out a bare line feed in the
    // middle, which the check of the end alone would miss.
    if (!text.endsWith(QStringLiteral("\r\n")) || text.count(QLatin1Char('\n')) != text.count(QStringLiteral("\r\n")))
        return {QStringLiteral("<not CR LF: %1>").arg(text)};
    QStringList lines = text.split(QStringLiteral("\r\n"));
    // The text ends with CR LF, so split() leaves an empty piece behind the last line.
    lines.removeLast();
    return lines;
}

// value() yields an empty text for a line that does not exist, so a file with only a code gives an
// empty message and no error.
TErrorFile TestEncoderSim::ErrorFile() const
{
    const QStringList lines = Lines(QStringLiteral("error.dat"));
    TErrorFile error;
    bool ok = false;
    const int code = lines.value(0).toInt(&ok);
    if (ok)
        error.iCode = code;
    error.cMessage = lines.value(1);
    return error;
}

QJsonArray TestEncoderSim::Status() const
{
    const TRun run = Run({QStringLiteral("sim-status")});
    // Returns an array with one text in it and not an empty one, so that a test expecting no
    // records fails when the status could not be read.
    if (run.iExit != 0)
        return {QStringLiteral("sim-status failed")};
    return QJsonDocument::fromJson(run.cOut.toUtf8()).array();
}

QString TestEncoderSim::LoadFeedAndGetId(const QString &ACardId, const QString &AType) const
{
    // The results in angle brackets can never equal a hex card ID. A comparison with the expected
    // ID therefore fails and names the step that went wrong.
    if (Run({QStringLiteral("sim-load"), ACardId, AType}).iExit != 0)
        return QStringLiteral("<sim-load failed>");
    return FeedAndGetId();
}

// Moves the next card of the hopper into encoder 1 and reads it. Calling it again is allowed
// without encoding: the next feed pushes the card out of the encoder.
QString TestEncoderSim::FeedAndGetId() const
{
    if (Run({QStringLiteral("feed"), QStringLiteral("-p"), cPrinter1}).iExit != 0)
        return QStringLiteral("<feed failed>");
    if (Run({QStringLiteral("getid"), QStringLiteral("-e"), cEncoder1, QStringLiteral("-t"), QStringLiteral("5")})
            .iExit != 0)
        return QStringLiteral("<getid failed>");
    return Lines(QStringLiteral("uid.dat")).value(0);
}

// The card must already be in the encoder and code.dat must have been written, as this only runs
// the command. Empty keys are passed on as empty arguments, not left out.
TRun TestEncoderSim::Encode(const QString &ACardId, const QString &AKeyA, const QString &AKeyB, const QString &AEncoder,
                            const QString &APrinter) const
{
    return Run({QStringLiteral("encode"), QStringLiteral("-e"), AEncoder, QStringLiteral("-p"), APrinter,
                QStringLiteral("-u"), ACardId, QStringLiteral("-a"), AKeyA, QStringLiteral("-b"), AKeyB,
                QStringLiteral("-t"), QStringLiteral("5")});
}

void TestEncoderSim::listEncoders_data()
{
    QTest::addColumn<QByteArray>("config");
    QTest::addColumn<QStringList>("expected");
    // An empty configuration means that none is written, so the tool has to fall back on its
    // default printers.
    QTest::newRow("default printers") << QByteArray() << QStringList{cEncoder1, cEncoder2};
    // Two printers share one encoder; it is listed once. The umlaut makes the file UTF-8 with BOM.
    QTest::newRow("own printers") << QByteArray(R"({"Printers": [
        {"Name": "Empfang", "Encoder": "Encoder Empfang"},
        {"Name": "Pforte 1", "Encoder": "Encoder Pförtner"},
        {"Name": "Pforte 2", "Encoder": "Encoder Pförtner"}]})")
                                  << QStringList{QStringLiteral("Encoder Empfang"), QStringLiteral("Encoder Pförtner")};
}

void TestEncoderSim::listEncoders()
{
    QFETCH(QByteArray, config);
    QFETCH(QStringList, expected);
    // Written before the tool runs for the first time in this row, as the tool creates a default
    // config.json when it finds none.
    if (!config.isEmpty())
        QVERIFY(WriteFile(StatePath(QStringLiteral("config.json")), config));
    const TRun run = Run({QStringLiteral("listencoders")});
    QCOMPARE(run.iExit, 0);
    QCOMPARE(Lines(QStringLiteral("encoders.dat")), expected);
    QCOMPARE(ErrorFile().iCode, 0);
    // A missing configuration is written out, so that there is a file to edit.
    QVERIFY(QFile::exists(StatePath(QStringLiteral("config.json"))));
}

void TestEncoderSim::feedAndGetId_data()
{
    QTest::addColumn<QString>("cardId");
    QTest::addColumn<QString>("type");
    QTest::addColumn<QStringList>("expected");
    // The rows mix names, numbers and letter cases for the type. What comes back in uid.dat is
    // uniform: the ID in upper case, then 0 for Mifare or 1 for DESFire.
    QTest::newRow("Mifare, 4 bytes") << QStringLiteral("04A1B2C3") << QStringLiteral("mifare")
                                     << QStringList{QStringLiteral("04A1B2C3"), QStringLiteral("0")};
    QTest::newRow("Mifare, 7 bytes") << QStringLiteral("04112233445566") << QStringLiteral("0")
                                     << QStringList{QStringLiteral("04112233445566"), QStringLiteral("0")};
    QTest::newRow("DESFire, lower case") << QStringLiteral("04aabbccddeeff") << QStringLiteral("DESFire")
                                         << QStringList{QStringLiteral("04AABBCCDDEEFF"), QStringLiteral("1")};
    QTest::newRow("type as number") << QStringLiteral("0A0B0C0D0E0F10") << QStringLiteral("1")
                                    << QStringList{QStringLiteral("0A0B0C0D0E0F10"), QStringLiteral("1")};
}

void TestEncoderSim::feedAndGetId()
{
    QFETCH(QString, cardId);
    QFETCH(QString, type);
    QFETCH(QStringList, expected);
    QCOMPARE(Run({QStringLiteral("sim-load"), cardId, type}).iExit, 0);
    TRun run = Run({QStringLiteral("feed"), QStringLiteral("-p"), cPrinter1});
    QCOMPARE(run.iExit, 0);
    QCOMPARE(ErrorFile().iCode, 0);
    // A separate process: it knows of the fed card only through the state folder.
    run = Run({QStringLiteral("getid"), QStringLiteral("-e"), cEncoder1, QStringLiteral("-t"), QStringLiteral("5")});
    QCOMPARE(run.iExit, 0);
    QCOMPARE(Lines(QStringLiteral("uid.dat")), expected);
    QCOMPARE(ErrorFile().iCode, 0);
}

void TestEncoderSim::printersFeedTheirOwnEncoder()
{
    QCOMPARE(Run({QStringLiteral("sim-load"), QStringLiteral("04A1B2C3"), QStringLiteral("0")}).iExit, 0);
    // Names with blanks travel as single arguments, as Badgora's splitter delivers quoted values.
    QCOMPARE(Run({QStringLiteral("feed"), QStringLiteral("-p"), cPrinter2}).iExit, 0);
    TRun run =
        Run({QStringLiteral("getid"), QStringLiteral("-e"), cEncoder1, QStringLiteral("-t"), QStringLiteral("5")});
    // The card went to encoder 2, so encoder 1 is empty. The feed itself succeeded, hence the
    // plain message without a reason added to it.
    QCOMPARE(run.iExit, 5);
    QCOMPARE(ErrorFile().cMessage, QStringLiteral("Keine Karte im Encoder"));
    run = Run({QStringLiteral("getid"), QStringLiteral("-e"), cEncoder2, QStringLiteral("-t"), QStringLiteral("5")});
    // The failed read on encoder 1 must not have removed the card from encoder 2.
    QCOMPARE(run.iExit, 0);
    QCOMPARE(Lines(QStringLiteral("uid.dat")).value(0), QStringLiteral("04A1B2C3"));
}

void TestEncoderSim::hopperFromReset_data()
{
    QTest::addColumn<QStringList>("resetArgs");
    QTest::addColumn<QStringList>("expected"); // "type:ID length" of the first cards
    QTest::addColumn<bool>("emptyAfter");
    // Without sim-reset the default hopper of 50 cards comes into being by itself.
    QTest::newRow("default hopper") << QStringList() << QStringList{QStringLiteral("0:8"),  QStringLiteral("0:14"),
                                                                    QStringLiteral("1:14"), QStringLiteral("0:8"),
                                                                    QStringLiteral("0:14"), QStringLiteral("1:14")}
                                    << false;
    // The length is counted in hex digits: 8 for 4 bytes, 14 for 7. Cards 2 and 4 are DESFire with
    // 7 bytes, and the Mifare cards alternate among themselves, so card 1 has 8 digits and card 3
    // has 14.
    QTest::newRow("4 cards, every 2nd DESFire")
        << QStringList{QStringLiteral("sim-reset"), QStringLiteral("--cards"), QStringLiteral("4"),
                       QStringLiteral("--desfire-every"), QStringLiteral("2")}
        << QStringList{QStringLiteral("0:8"), QStringLiteral("1:14"), QStringLiteral("0:14"), QStringLiteral("1:14")}
        << true;
    // An interval of 0 switches DESFire cards off, and the Mifare cards then alternate 8, 14, 8.
    QTest::newRow("3 cards, no DESFire") << QStringList{QStringLiteral("sim-reset"), QStringLiteral("--cards"),
                                                        QStringLiteral("3"), QStringLiteral("--desfire-every"),
                                                        QStringLiteral("0")}
                                         << QStringList{QStringLiteral("0:8"), QStringLiteral("0:14"),
                                                        QStringLiteral("0:8")}
                                         << true;
    QTest::newRow("2 cards, all DESFire")
        << QStringList{QStringLiteral("sim-reset"), QStringLiteral("--cards"), QStringLiteral("2"),
                       QStringLiteral("--desfire-every"), QStringLiteral("1")}
        << QStringList{QStringLiteral("1:14"), QStringLiteral("1:14")} << true;
    QTest::newRow("no cards") << QStringList{QStringLiteral("sim-reset"), QStringLiteral("--cards"),
                                             QStringLiteral("0")}
                              << QStringList() << true;
}

void TestEncoderSim::hopperFromReset()
{
    QFETCH(QStringList, resetArgs);
    QFETCH(QStringList, expected);
    QFETCH(bool, emptyAfter);
    if (!resetArgs.isEmpty())
        QCOMPARE(Run(resetArgs).iExit, 0);
    QStringList seen;
    QSet<QString> ids;
    // Each round feeds a new card without encoding the one before. The type is the second line of
    // uid.dat, so a first default card gives "0:8".
    for (qsizetype i = 0; i < expected.size(); ++i) {
        const QString id = FeedAndGetId();
        const QStringList uid = Lines(QStringLiteral("uid.dat"));
        QCOMPARE(uid.value(0), id);
        seen.append(uid.value(1) + QLatin1Char(':') + QString::number(id.size()));
        ids.insert(id);
    }
    QCOMPARE(seen, expected);
    // The set drops repeated IDs, so equal sizes mean that no two cards share one.
    QCOMPARE(ids.size(), expected.size());
    // Only hoppers of known size are run dry; the default one has far more cards than the row
    // reads.
    if (emptyAfter) {
        QCOMPARE(Run({QStringLiteral("feed"), QStringLiteral("-p"), cPrinter1}).iExit, 4);
        QCOMPARE(ErrorFile().cMessage, QStringLiteral("Keine Karten im Einzug"));
    }
}

void TestEncoderSim::defaultHopperIsTheSameEveryTime()
{
    const QString first = FeedAndGetId();
    // Makes sure that a real ID was read. Otherwise an error marker that repeats itself would
    // satisfy the comparisons that follow.
    QVERIFY2(!first.startsWith(QLatin1Char('<')), qPrintable(first));
    const QString second = FeedAndGetId();
    QVERIFY(second != first);
    QCOMPARE(Run({QStringLiteral("sim-reset")}).iExit, 0);
    // After the reset the sequence starts again at its first card, although two cards were taken
    // before.
    QCOMPARE(FeedAndGetId(), first);
    // Another state folder gets the same cards.
    FState = std::make_unique<QTemporaryDir>();
    QCOMPARE(FeedAndGetId(), first);
    // Comparing the second card too shows that the whole order is repeated and not just its first
    // entry.
    QCOMPARE(FeedAndGetId(), second);
}

void TestEncoderSim::encodeRecordsCard_data()
{
    QTest::addColumn<QString>("cardId");
    QTest::addColumn<QString>("type");
    QTest::addColumn<QByteArray>("codeFile");
    QTest::addColumn<QString>("keyB");
    QTest::addColumn<QString>("keyData");
    QTest::addColumn<QString>("extUserId");
    QTest::newRow("Mifare") << QStringLiteral("04A1B2C3") << QStringLiteral("0") << CodeFile(cMifareData) << cKeyB
                            << QString::fromLatin1(cMifareData) << QString();
    // Key B may be left empty, unlike key A, whose absence is refused with code 8 in
    // encodeRejected.
    QTest::newRow("Mifare without key B")
        << QStringLiteral("04A1B2C3D4E5F6") << QStringLiteral("0") << CodeFile(cMifareData) << QString()
        << QString::fromLatin1(cMifareData) << QString();
    QTest::newRow("DESFire, file without BOM")
        << QStringLiteral("04112233445566") << QStringLiteral("1") << QByteArray(cDesfireData + "\r\n") << cKeyB
        << QString::fromLatin1(cDesfireData) << QString();
    // The user element stands in front of the key data. The record is expected to keep the
    // complete text as KeyData and, in addition, to give the number from the element as ExtUserID.
    const QByteArray withUser = "<ExtUserID>P000042</ExtUserID>" + cDesfireData;
    QTest::newRow("DESFire with ExtUserID")
        << QStringLiteral("04112233445566") << QStringLiteral("1") << CodeFile(withUser) << cKeyB
        << QString::fromLatin1(withUser) << QStringLiteral("P000042");
}

void TestEncoderSim::encodeRecordsCard()
{
    QFETCH(QString, cardId);
    QFETCH(QString, type);
    QFETCH(QByteArray, codeFile);
    QFETCH(QString, keyB);
    QFETCH(QString, keyData);
    QFETCH(QString, extUserId);
    // Brings the card into encoder 1 and confirms its ID, which encode then gets as the card to
    // expect.
    QCOMPARE(LoadFeedAndGetId(cardId, type), cardId);
    QVERIFY(WriteFile(DataPath(QStringLiteral("code.dat")), codeFile));
    const TRun run = Encode(cardId, cKeyA, keyB);
    QCOMPARE(run.iExit, 0);
    QCOMPARE(Lines(QStringLiteral("error.dat")), (QStringList{QStringLiteral("0"), QStringLiteral("Karte kodiert")}));

    const QJsonArray records = Status();
    QCOMPARE(records.size(), 1);
    const QJsonObject record = records.at(0).toObject();
    QCOMPARE(record.value(QStringLiteral("CardID")).toString(), cardId);
    QCOMPARE(record.value(QStringLiteral("CardType")).toString(),
             type == QLatin1String("1") ? QStringLiteral("DESFire") : QStringLiteral("Mifare"));
    // The expected text has neither the byte-order mark nor the line end of code.dat.
    QCOMPARE(record.value(QStringLiteral("KeyData")).toString(), keyData);
    QCOMPARE(record.value(QStringLiteral("ExtUserID")).toString(), extUserId);
    QCOMPARE(record.value(QStringLiteral("Printer")).toString(), cPrinter1);
    QCOMPARE(record.value(QStringLiteral("Encoder")).toString(), cEncoder1);
    QVERIFY(!record.value(QStringLiteral("Time")).toString().isEmpty());
    const QJsonObject keyA = record.value(QStringLiteral("KeyA")).toObject();
    QCOMPARE(keyA.value(QStringLiteral("Given")).toBool(), true);
    // The record identifies a key by the first 8 upper-case hex digits of a SHA-256 hash. It is
    // taken over the key's text as given on the command line, not over the bytes the text stands
    // for.
    QCOMPARE(keyA.value(QStringLiteral("Hash")).toString(),
             QString::fromLatin1(
                 QCryptographicHash::hash(cKeyA.toUtf8(), QCryptographicHash::Sha256).toHex().toUpper().left(8)));
    // An empty key B is still recorded as an object, with Given set to false.
    QCOMPARE(record.value(QStringLiteral("KeyB")).toObject().value(QStringLiteral("Given")).toBool(), !keyB.isEmpty());

    // The keys themselves are kept nowhere in the state folder.
    const QDir state(FState->path());
    for (const QString &name : state.entryList(QDir::Files)) {
        // Searches the raw bytes, so a key would be found in any of the listed files whatever
        // their format.
        const QByteArray content = ReadFile(state.filePath(name));
        QVERIFY2(!content.contains(cKeyA.toLatin1()) && !content.contains(cKeyB.toLatin1()), qPrintable(name));
    }

    // The encoded card has left the encoder.
    const TRun getId =
        Run({QStringLiteral("getid"), QStringLiteral("-e"), cEncoder1, QStringLiteral("-t"), QStringLiteral("5")});
    QCOMPARE(getId.iExit, 5);
}

// Each row departs from a valid call in one respect only, so the expected code can have just one
// cause. An empty cardArg stands for the right card ID, which the row "wrong card ID" replaces.
void TestEncoderSim::encodeRejected_data()
{
    QTest::addColumn<QString>("type");
    QTest::addColumn<QByteArray>("codeFile"); // null: no code.dat
    QTest::addColumn<QString>("cardArg");     // empty: the card's real ID
    QTest::addColumn<QString>("keyA");
    QTest::addColumn<QString>("encoder");
    QTest::addColumn<QString>("printer");
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("message");
    const QString mifare = QStringLiteral("0");
    const QString desfire = QStringLiteral("1");
    QTest::newRow("wrong card ID") << mifare << CodeFile(cMifareData) << QStringLiteral("04FFFFFF") << cKeyA
                                   << cEncoder1 << cPrinter1 << 7 << QStringLiteral("Falsche Karte");
    QTest::newRow("empty key A") << mifare << CodeFile(cMifareData) << QString() << QString() << cEncoder1 << cPrinter1
                                 << 8 << QStringLiteral("Kein Schlüssel A");
    QTest::newRow("DESFire data, Mifare card") << mifare << CodeFile(cDesfireData) << QString() << cKeyA << cEncoder1
                                               << cPrinter1 << 10 << QStringLiteral("Schlüsseldaten für DESFire");
    // The reverse of the row before: here the card is DESFire and the data Mifare. Both directions
    // give code 10 and differ only in the message.
    QTest::newRow("Mifare data, DESFire card") << desfire << CodeFile(cMifareData) << QString() << cKeyA << cEncoder1
                                               << cPrinter1 << 10 << QStringLiteral("Schlüsseldaten für Mifare");
    QTest::newRow("data of neither kind") << mifare << CodeFile("<Params/>") << QString() << cKeyA << cEncoder1
                                          << cPrinter1 << 10 << QStringLiteral("unbekannter Art");
    QTest::newRow("no code.dat") << mifare << QByteArray() << QString() << cKeyA << cEncoder1 << cPrinter1 << 9
                                 << QStringLiteral("code.dat");
    // The file exists but holds only the byte-order mark and the line end. It gets the same code 9
    // as a file that is missing.
    QTest::newRow("empty code.dat") << mifare << CodeFile("") << QString() << cKeyA << cEncoder1 << cPrinter1 << 9
                                    << QStringLiteral("code.dat");
    QTest::newRow("unknown encoder") << mifare << CodeFile(cMifareData) << QString() << cKeyA
                                     << QStringLiteral("Virtueller Encoder 9") << cPrinter1 << 3
                                     << QStringLiteral("Encoder \"Virtueller Encoder 9\" nicht gefunden");
    QTest::newRow("unknown printer") << mifare << CodeFile(cMifareData) << QString() << cKeyA << cEncoder1
                                     << QStringLiteral("Drucker X") << 2
                                     << QStringLiteral("Drucker \"Drucker X\" nicht gefunden");
}

void TestEncoderSim::encodeRejected()
{
    QFETCH(QString, type);
    QFETCH(QByteArray, codeFile);
    QFETCH(QString, cardArg);
    QFETCH(QString, keyA);
    QFETCH(QString, encoder);
    QFETCH(QString, printer);
    QFETCH(int, code);
    QFETCH(QString, message);
    const QString cardId = QStringLiteral("04A1B2C3D4E5F6");
    QCOMPARE(LoadFeedAndGetId(cardId, type), cardId);
    // isNull and not isEmpty: only the row without code.dat has a null array.
    if (!codeFile.isNull())
        QVERIFY(WriteFile(DataPath(QStringLiteral("code.dat")), codeFile));
    // A success left over from before must not survive the failure.
    QVERIFY(WriteFile(DataPath(QStringLiteral("error.dat")), "0\r\nalt\r\n"));

    const TRun run = Encode(cardArg.isEmpty() ? cardId : cardArg, keyA, cKeyB, encoder, printer);
    QCOMPARE(run.iExit, code);
    const TErrorFile error = ErrorFile();
    // The exit code and the first line of error.dat have to agree, since a caller may look at
    // either.
    QCOMPARE(error.iCode, code);
    QVERIFY2(error.cMessage.contains(message), qPrintable(error.cMessage));
    // A refused encode must not leave a record behind.
    QCOMPARE(Status().size(), 0);
}

// Plants an outdated error.dat before each of three encodes and expects it replaced each time: an
// old 0 becomes 8, an old 8 becomes 0, and an old 0 becomes 5.
void TestEncoderSim::errorFileWrittenAnewOnEveryEncode()
{
    QVERIFY(WriteFile(DataPath(QStringLiteral("code.dat")), CodeFile(cMifareData)));
    QString id = LoadFeedAndGetId(QStringLiteral("04A1B2C3"), QStringLiteral("0"));
    QVERIFY(WriteFile(DataPath(QStringLiteral("error.dat")), "0\r\nalt\r\n"));
    QCOMPARE(Encode(id, QString()).iExit, 8);
    QCOMPARE(ErrorFile().iCode, 8);

    // The failed encode rejected the card; the next one goes through.
    id = LoadFeedAndGetId(QStringLiteral("04D1E2F3"), QStringLiteral("0"));
    QVERIFY(WriteFile(DataPath(QStringLiteral("error.dat")), "8\r\nalt\r\n"));
    QCOMPARE(Encode(id).iExit, 0);
    QCOMPARE(Lines(QStringLiteral("error.dat")), (QStringList{QStringLiteral("0"), QStringLiteral("Karte kodiert")}));

    QVERIFY(WriteFile(DataPath(QStringLiteral("error.dat")), "0\r\nalt\r\n"));
    // Encodes the same ID again. The success above released the card, so the encoder is empty now.
    QCOMPARE(Encode(id).iExit, 5);
    QCOMPARE(Lines(QStringLiteral("error.dat")),
             (QStringList{QStringLiteral("5"), QStringLiteral("Keine Karte im Encoder")}));
    // Of the three attempts only the second one produced a record.
    QCOMPARE(Status().size(), 1);
}

void TestEncoderSim::uidRemovedWithoutId_data()
{
    QTest::addColumn<bool>("feed");
    QTest::addColumn<QString>("encoder");
    QTest::addColumn<QString>("fault");
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("message");
    QTest::newRow("no card in the encoder")
        << false << cEncoder1 << QString() << 5 << QStringLiteral("Keine Karte im Encoder");
    // The faults apply to a card that was really fed, so codes 6 and 17 cannot be confused with
    // code 5 for an empty encoder.
    QTest::newRow("no ID read") << true << cEncoder1 << QStringLiteral("noid") << 6
                                << QStringLiteral("Keine Karten-ID gelesen");
    QTest::newRow("device fault") << true << cEncoder1 << QStringLiteral("fail:getid") << 17
                                  << QStringLiteral("Gerätefehler 17");
    QTest::newRow("unknown encoder") << true << QStringLiteral("Encoder 7") << QString() << 3
                                     << QStringLiteral("Encoder \"Encoder 7\" nicht gefunden");
}

void TestEncoderSim::uidRemovedWithoutId()
{
    QFETCH(bool, feed);
    QFETCH(QString, encoder);
    QFETCH(QString, fault);
    QFETCH(int, code);
    QFETCH(QString, message);
    if (feed)
        QCOMPARE(Run({QStringLiteral("feed"), QStringLiteral("-p"), cPrinter1}).iExit, 0);
    // Stands for the result of an earlier card. If it survived a failed read, the next step would
    // take the old ID for the card now in the printer.
    QVERIFY(WriteFile(DataPath(QStringLiteral("uid.dat")), "DEADBEEF\r\n0\r\n"));
    // The fault is passed to this run alone; the feed above ran without it.
    const TRun run =
        Run({QStringLiteral("getid"), QStringLiteral("-e"), encoder, QStringLiteral("-t"), QStringLiteral("5")}, fault);
    QCOMPARE(run.iExit, code);
    QVERIFY(!QFile::exists(DataPath(QStringLiteral("uid.dat"))));
    const TErrorFile error = ErrorFile();
    QCOMPARE(error.iCode, code);
    QVERIFY2(error.cMessage.contains(message), qPrintable(error.cMessage));
}

void TestEncoderSim::badCommandLine_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QString>("message");
    QTest::newRow("unknown command") << QStringList{QStringLiteral("print")} << QStringLiteral("Unbekannter Befehl");
    QTest::newRow("no command") << QStringList() << QStringLiteral("Kein Befehl");
    // Models a printer name that lost its quotes. "Virtueller" becomes the value of -p, and
    // "Kartendrucker" is the first word that belongs to no option, so the message names it.
    QTest::newRow("name split at its blanks")
        << QStringList{QStringLiteral("feed"), QStringLiteral("-p"), QStringLiteral("Virtueller"),
                       QStringLiteral("Kartendrucker"), QStringLiteral("1")}
        << QStringLiteral("Unerwarteter Parameter \"Kartendrucker\"");
    QTest::newRow("unknown option") << QStringList{QStringLiteral("getid"), QStringLiteral("-e"), cEncoder1,
                                                   QStringLiteral("-x"), QStringLiteral("1")}
                                    << QStringLiteral("Unbekannte Option -x");
    QTest::newRow("missing option") << QStringList{QStringLiteral("getid"), QStringLiteral("-t"), QStringLiteral("5")}
                                    << QStringLiteral("Option -e fehlt");
    // Two values for one option are refused; neither the first nor the last is silently preferred.
    QTest::newRow("repeated option") << QStringList{QStringLiteral("feed"), QStringLiteral("-p"), cPrinter1,
                                                    QStringLiteral("-p"), cPrinter2}
                                     << QStringLiteral("mehrfach");
    QTest::newRow("-t not a number") << QStringList{QStringLiteral("getid"), QStringLiteral("-e"), cEncoder1,
                                                    QStringLiteral("-t"), QStringLiteral("fünf")}
                                     << QStringLiteral("Ungültige Zeit");
}

void TestEncoderSim::badCommandLine()
{
    QFETCH(QStringList, args);
    QFETCH(QString, message);
    QVERIFY(WriteFile(DataPath(QStringLiteral("error.dat")), "0\r\n"));
    const TRun run = Run(args);
    // Exit code 1 covers all faults of the command line itself. Even without a valid command the
    // tool replaces the old error.dat.
    QCOMPARE(run.iExit, 1);
    const TErrorFile error = ErrorFile();
    QCOMPARE(error.iCode, 1);
    QVERIFY2(error.cMessage.contains(message), qPrintable(error.cMessage));
}

void TestEncoderSim::optionsWithLostEmptyValues()
{
    QVERIFY(WriteFile(DataPath(QStringLiteral("code.dat")), CodeFile(cMifareData)));
    // Card, feed, ID and code.dat are all in order, so that the missing key A is the only reason
    // left for encode to fail.
    QCOMPARE(Run({QStringLiteral("sim-load"), QStringLiteral("04A1B2C3"), QStringLiteral("0")}).iExit, 0);
    QCOMPARE(Run({QStringLiteral("feed"), QStringLiteral("-p"), cPrinter1}).iExit, 0);
    // "-t" without a value (an empty timeout setting) means no limit.
    QCOMPARE(Run({QStringLiteral("getid"), QStringLiteral("-e"), cEncoder1, QStringLiteral("-t")}).iExit, 0);
    // "-a" directly followed by "-b": key A is empty, not "-b".
    const TRun run = Run({QStringLiteral("encode"), QStringLiteral("-e"), cEncoder1, QStringLiteral("-p"), cPrinter1,
                          QStringLiteral("-u"), QStringLiteral("04A1B2C3"), QStringLiteral("-a"), QStringLiteral("-b"),
                          cKeyB, QStringLiteral("-t")});
    // Had "-b" been taken as the value of -a, key B would have been a stray word and the code 1.
    // Code 8 shows that key A was seen as empty.
    QCOMPARE(run.iExit, 8);
    QCOMPARE(ErrorFile().cMessage, QStringLiteral("Kein Schlüssel A"));
}

void TestEncoderSim::simLoadRejectsBadCard_data()
{
    QTest::addColumn<QString>("cardId");
    QTest::addColumn<QString>("type");
    QTest::newRow("odd number of digits") << QStringLiteral("04A1B2C") << QStringLiteral("0");
    QTest::newRow("not hex") << QStringLiteral("04G1B2C3") << QStringLiteral("0");
    // The accepted IDs in feedAndGetId have 4 or 7 bytes.
    QTest::newRow("3 bytes") << QStringLiteral("04A1B2") << QStringLiteral("0");
    QTest::newRow("unknown type") << QStringLiteral("04A1B2C3") << QStringLiteral("ultralight");
}

void TestEncoderSim::simLoadRejectsBadCard()
{
    QFETCH(QString, cardId);
    QFETCH(QString, type);
    QVERIFY(Run({QStringLiteral("sim-load"), cardId, type}).iExit != 0);
    // sim-load is the first command in a new state folder, so a state.json would mean that the
    // tool saved something before it had checked the card.
    QVERIFY(!QFile::exists(StatePath(QStringLiteral("state.json"))));
}

void TestEncoderSim::defaultStateFolder()
{
    // The last argument leaves the state variable out of the environment. State and configuration
    // are then expected in Data/encoder-sim below the program folder.
    const TRun run = Run({QStringLiteral("feed"), QStringLiteral("-p"), cPrinter1}, QString(), false);
    QCOMPARE(run.iExit, 0);
    QVERIFY(QFile::exists(DataPath(QStringLiteral("encoder-sim/state.json"))));
    QVERIFY(QFile::exists(DataPath(QStringLiteral("encoder-sim/config.json"))));
    // The folder that init prepared must stay untouched, as the tool was not told about it.
    QVERIFY(!QFile::exists(StatePath(QStringLiteral("state.json"))));
}

void TestEncoderSim::encodeTimeNeverExceedsTimeout()
{
    // Ten minutes of device time; -t 0 must cut both waits short.
    QVERIFY(WriteFile(StatePath(QStringLiteral("config.json")),
                      R"({"Printers": [{"Name": "Virtueller Kartendrucker 1", "Encoder": "Virtueller Encoder 1"}],
                          "ReadDelayMs": 600000, "EncodeDelayMs": 600000})"));
    QVERIFY(WriteFile(DataPath(QStringLiteral("code.dat")), CodeFile(cMifareData)));
    QCOMPARE(Run({QStringLiteral("sim-load"), QStringLiteral("04A1B2C3"), QStringLiteral("0")}).iExit, 0);
    QCOMPARE(Run({QStringLiteral("feed"), QStringLiteral("-p"), cPrinter1}).iExit, 0);
    // The configured delay of 600000 ms is far beyond the 30 seconds Run allows, so returning at
    // all proves that -t 0 shortened it. The result is still a success: the limit cuts the
    // waiting, not the reading.
    QCOMPARE(Run({QStringLiteral("getid"), QStringLiteral("-e"), cEncoder1, QStringLiteral("-t"), QStringLiteral("0")})
                 .iExit,
             0);
    const TRun run = Run({QStringLiteral("encode"), QStringLiteral("-e"), cEncoder1, QStringLiteral("-p"), cPrinter1,
                          QStringLiteral("-u"), QStringLiteral("04A1B2C3"), QStringLiteral("-a"), cKeyA,
                          QStringLiteral("-b"), cKeyB, QStringLiteral("-t"), QStringLiteral("0")});
    // Checked separately so that a run cut off by Run is reported as such and not as a wrong exit
    // code.
    QVERIFY(run.lFinished);
    QCOMPARE(run.iExit, 0);
}

// Ten processes change the same state at once. If two of them read it before either wrote, one
// change would be lost and the card counts would no longer add up.
void TestEncoderSim::concurrentRunsLoseNothing()
{
    QCOMPARE(Run({QStringLiteral("sim-reset"), QStringLiteral("--cards"), QStringLiteral("20")}).iExit, 0);
    std::vector<std::unique_ptr<QProcess>> feeds;
    for (int i = 0; i < 10; ++i)
        feeds.push_back(Start({QStringLiteral("feed"), QStringLiteral("-p"), cPrinter1}));
    // All processes are already started when the first wait begins, so the order of waiting does
    // not put the feeds in sequence.
    for (const auto &feed : feeds) {
        QVERIFY(feed->waitForFinished(30000));
        QCOMPARE(feed->exitCode(), 0);
    }
    // Each feed took one card; all but the last were pushed out by the next.
    const QJsonObject state = QJsonDocument::fromJson(ReadFile(StatePath(QStringLiteral("state.json")))).object();
    // Of 20 cards 10 remain in the hopper, 9 lie on the reject stack and 1 is in the encoder,
    // which together gives 20 again.
    QCOMPARE(state.value(QStringLiteral("Hopper")).toArray().size(), 10);
    QCOMPARE(state.value(QStringLiteral("RejectStack")).toArray().size(), 9);
    QVERIFY(state.value(QStringLiteral("Encoders"))
                .toObject()
                .value(cEncoder1)
                .toObject()
                .contains(QStringLiteral("Card")));
}

void TestEncoderSim::hangFault_data()
{
    QTest::addColumn<QString>("fault");
    QTest::addColumn<bool>("inFile");
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QStringList>("unaffected"); // a command that still ends while the fault stands
    // The command has a time limit of 1 second and still has to hang past it, since the fault is
    // there to test callers that must stop the tool themselves. sim-status is not affected even by
    // the general fault.
    QTest::newRow("every command") << QStringLiteral("hang") << false
                                   << QStringList{QStringLiteral("getid"), QStringLiteral("-e"), cEncoder1,
                                                  QStringLiteral("-t"), QStringLiteral("1")}
                                   << QStringList{QStringLiteral("sim-status")};
    // No card was fed, so encode would normally end at once with an error. Still running means
    // that the fault takes effect before that check.
    QTest::newRow("encode only") << QStringLiteral("hang:encode") << false
                                 << QStringList{QStringLiteral("encode"),
                                                QStringLiteral("-e"),
                                                cEncoder1,
                                                QStringLiteral("-p"),
                                                cPrinter1,
                                                QStringLiteral("-u"),
                                                QStringLiteral("04A1B2C3"),
                                                QStringLiteral("-a"),
                                                cKeyA,
                                                QStringLiteral("-t"),
                                                QStringLiteral("1")}
                                 << QStringList{QStringLiteral("listencoders")};
    // The same command serves as the unaffected one, because the entry marked "once" is used up by
    // the first run.
    QTest::newRow("file, once") << QStringLiteral("hang:feed once\n") << true
                                << QStringList{QStringLiteral("feed"), QStringLiteral("-p"), cPrinter1}
                                << QStringList{QStringLiteral("feed"), QStringLiteral("-p"), cPrinter1};
}

void TestEncoderSim::hangFault()
{
    QFETCH(QString, fault);
    QFETCH(bool, inFile);
    QFETCH(QStringList, args);
    QFETCH(QStringList, unaffected);
    if (inFile)
        QVERIFY(WriteFile(StatePath(QStringLiteral("fault")), fault.toUtf8()));
    // Faults from a variable are given to both runs, those from the file are left for the tool to
    // find.
    const QString variable = inFile ? QString() : fault;
    auto process = Start(args, variable);
    QVERIFY(process->waitForStarted());
    // Still running after 2 seconds is the expected outcome here; finishing would mean that the
    // fault was ignored.
    QVERIFY(!process->waitForFinished(2000));
    process->kill();
    QVERIFY(process->waitForFinished(30000));

    // The hanging run let go of the state folder: other commands still answer.
    const TRun run = Run(unaffected, variable);
    QVERIFY(run.lFinished);
    QCOMPARE(run.iExit, 0);
    // The file is removed together with its only entry. The killed run had no chance to do that at
    // its end, so it must happen before hanging.
    if (inFile)
        QVERIFY(!QFile::exists(StatePath(QStringLiteral("fault"))));
}

void TestEncoderSim::crashFault_data()
{
    QTest::addColumn<QString>("fault");
    QTest::addColumn<bool>("inFile");
    QTest::addColumn<QStringList>("args");
    QTest::newRow("every command") << QStringLiteral("crash") << false << QStringList{QStringLiteral("listencoders")};
    QTest::newRow("getid only") << QStringLiteral("crash:getid") << false
                                << QStringList{QStringLiteral("getid"), QStringLiteral("-e"), cEncoder1,
                                               QStringLiteral("-t"), QStringLiteral("5")};
    QTest::newRow("file, once") << QStringLiteral("crash:feed once") << true
                                << QStringList{QStringLiteral("feed"), QStringLiteral("-p"), cPrinter1};
}

void TestEncoderSim::crashFault()
{
    QFETCH(QString, fault);
    QFETCH(bool, inFile);
    QFETCH(QStringList, args);
    if (inFile)
        QVERIFY(WriteFile(StatePath(QStringLiteral("fault")), fault.toUtf8()));
    // Results of an earlier run are put in place first, so that both a deletion and an overwrite
    // by the crashing run would show.
    QVERIFY(WriteFile(DataPath(QStringLiteral("uid.dat")), "DEADBEEF\r\n0\r\n"));
    QVERIFY(WriteFile(DataPath(QStringLiteral("error.dat")), "0\r\nalt\r\n"));
    const TRun run = Run(args, inFile ? QString() : fault);
    QVERIFY(run.lFinished);
#ifdef Q_OS_WIN
    QVERIFY(run.iExit != 0);
#else
    // Outside Windows the process has to end by a signal; an ordinary exit with an error code
    // would not count as a crash.
    QCOMPARE(run.eStatus, QProcess::CrashExit);
#endif
    // Nothing written, nothing removed.
    QCOMPARE(ReadFile(DataPath(QStringLiteral("uid.dat"))), QByteArray("DEADBEEF\r\n0\r\n"));
    QCOMPARE(ReadFile(DataPath(QStringLiteral("error.dat"))), QByteArray("0\r\nalt\r\n"));
    QVERIFY(!QFile::exists(DataPath(QStringLiteral("encoders.dat"))));
    // In the rows with a variable there never was such a file. In the row with the file its single
    // entry is used up before the crash, which lets the same command succeed afterwards.
    QCOMPARE(QFile::exists(StatePath(QStringLiteral("fault"))), false);
    if (inFile)
        QCOMPARE(Run(args).iExit, 0);
}

void TestEncoderSim::failOnceThenSuccess()
{
    QVERIFY(WriteFile(DataPath(QStringLiteral("code.dat")), CodeFile(cMifareData)));
    const QString id = LoadFeedAndGetId(QStringLiteral("04A1B2C3"), QStringLiteral("0"));
    QCOMPARE(id, QStringLiteral("04A1B2C3"));
    // Two lines: a fault for one encode and a comment. Only the first may disappear when it is
    // used.
    QVERIFY(WriteFile(StatePath(QStringLiteral("fault")), "fail:encode once\n# stays\n"));

    TRun run = Encode(id);
    QCOMPARE(run.iExit, 17);
    const TErrorFile error = ErrorFile();
    QCOMPARE(error.iCode, 17);
    QVERIFY2(error.cMessage.contains(QStringLiteral("Gerätefehler 17")), qPrintable(error.cMessage));
    // The tool rewrites the file without the used entry and keeps the rest, whereas a file left
    // with no entry is deleted.
    QCOMPARE(ReadFile(StatePath(QStringLiteral("fault"))), QByteArray("# stays\n"));
    // The first try must leave no record, so the single one counted at the end belongs to the
    // second try.
    QCOMPARE(Status().size(), 0);

    // The device fault left the card where it was; the second try encodes it.
    run = Encode(id);
    QCOMPARE(run.iExit, 0);
    QCOMPARE(ErrorFile().iCode, 0);
    QCOMPARE(Status().size(), 1);
}

// A fault consists of a mode and, after a colon, the command it is limited to. Without the colon
// "fail" hits both commands tried here, while "noid" and "emptyhopper" leave commands alone to
// which they do not apply.
void TestEncoderSim::faultsApplyToTheirCommand_data()
{
    QTest::addColumn<QString>("fault");
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<int>("code");
    const QStringList list{QStringLiteral("listencoders")};
    const QStringList feed{QStringLiteral("feed"), QStringLiteral("-p"), cPrinter1};
    QTest::newRow("fail, listencoders") << QStringLiteral("fail") << list << 17;
    QTest::newRow("fail, feed") << QStringLiteral("fail") << feed << 17;
    // Mode and command are recognised in any letter case.
    QTest::newRow("FAIL:FEED, feed") << QStringLiteral("FAIL:FEED") << feed << 17;
    QTest::newRow("fail:getid, feed") << QStringLiteral("fail:getid") << feed << 0;
    QTest::newRow("noid, feed") << QStringLiteral("noid") << feed << 0;
    QTest::newRow("emptyhopper, listencoders") << QStringLiteral("emptyhopper") << list << 0;
    // Entries are separated by semicolons. The first one does not fit the command and must not
    // stop the search.
    QTest::newRow("second entry applies") << QStringLiteral("fail:encode;fail:listencoders") << list << 17;
    QTest::newRow("unknown mode skipped") << QStringLiteral("explode") << feed << 0;
}

void TestEncoderSim::faultsApplyToTheirCommand()
{
    QFETCH(QString, fault);
    QFETCH(QStringList, args);
    QFETCH(int, code);
    const TRun run = Run(args, fault);
    QCOMPARE(run.iExit, code);
    // On success too, error.dat is written, with code 0.
    QCOMPARE(ErrorFile().iCode, code);
}

// This fault spoils only the second line of uid.dat. Exit code and ID stay correct, so a caller
// notices it only by checking the type.
void TestEncoderSim::badTypeFault()
{
    QCOMPARE(Run({QStringLiteral("sim-load"), QStringLiteral("04A1B2C3"), QStringLiteral("1")}).iExit, 0);
    QCOMPARE(Run({QStringLiteral("feed"), QStringLiteral("-p"), cPrinter1}).iExit, 0);
    const TRun run =
        Run({QStringLiteral("getid"), QStringLiteral("-e"), cEncoder1, QStringLiteral("-t"), QStringLiteral("5")},
            QStringLiteral("badtype"));
    QCOMPARE(run.iExit, 0);
    const QStringList uid = Lines(QStringLiteral("uid.dat"));
    QCOMPARE(uid.size(), 2);
    QCOMPARE(uid.at(0), QStringLiteral("04A1B2C3"));
    bool number = true;
    uid.at(1).toInt(&number);
    // The type line has to be there but must not be readable as a number; an empty line would not
    // satisfy the test.
    QVERIFY2(!number && !uid.at(1).isEmpty(), qPrintable(uid.at(1)));
}

void TestEncoderSim::emptyHopper_data()
{
    QTest::addColumn<QString>("fault");
    QTest::addColumn<QByteArray>("faultFile");
    QTest::addColumn<QStringList>("resetArgs");
    QTest::addColumn<bool>("nextFeedWorks");
    QTest::newRow("fault") << QStringLiteral("emptyhopper") << QByteArray() << QStringList() << false;
    // The hopper itself still has cards, so once the entry is used up the next feed works.
    QTest::newRow("fault file, once") << QString() << QByteArray("emptyhopper:feed once") << QStringList() << true;
    QTest::newRow("no cards") << QString() << QByteArray()
                              << QStringList{QStringLiteral("sim-reset"), QStringLiteral("--cards"),
                                             QStringLiteral("0")}
                              << false;
}

void TestEncoderSim::emptyHopper()
{
    QFETCH(QString, fault);
    QFETCH(QByteArray, faultFile);
    QFETCH(QStringList, resetArgs);
    QFETCH(bool, nextFeedWorks);
    if (!resetArgs.isEmpty())
        QCOMPARE(Run(resetArgs).iExit, 0);
    if (!faultFile.isEmpty())
        QVERIFY(WriteFile(StatePath(QStringLiteral("fault")), faultFile));
    const QStringList feed{QStringLiteral("feed"), QStringLiteral("-p"), cPrinter1};
    // An injected fault and a hopper that is really empty must look the same to the caller, with
    // the same code and the same message.
    QCOMPARE(Run(feed, fault).iExit, 4);
    QCOMPARE(Lines(QStringLiteral("error.dat")),
             (QStringList{QStringLiteral("4"), QStringLiteral("Keine Karten im Einzug")}));
    // The second feed tells a lasting condition from one that applied once.
    QCOMPARE(Run(feed, fault).iExit, nextFeedWorks ? 0 : 4);
}

void TestEncoderSim::getIdTellsWhyTheFeedFailed_data()
{
    QTest::addColumn<QString>("printer");
    QTest::addColumn<QStringList>("resetArgs");
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("message");
    // Badgora does not look at the feed's outcome; the getid after it is what the operator hears of.
    QTest::newRow("printer the tool does not know")
        << QStringLiteral("Kartendrucker") << QStringList() << 2
        << QStringLiteral("Keine Karte im Encoder: Drucker \"Kartendrucker\" nicht gefunden");
    QTest::newRow("empty hopper") << cPrinter1
                                  << QStringList{QStringLiteral("sim-reset"), QStringLiteral("--cards"),
                                                 QStringLiteral("0")}
                                  << 4 << QStringLiteral("Keine Karte im Encoder: Keine Karten im Einzug");
}

void TestEncoderSim::getIdTellsWhyTheFeedFailed()
{
    QFETCH(QString, printer);
    QFETCH(QStringList, resetArgs);
    QFETCH(int, code);
    QFETCH(QString, message);
    if (!resetArgs.isEmpty())
        QCOMPARE(Run(resetArgs).iExit, 0);
    const QStringList getId{QStringLiteral("getid"), QStringLiteral("-e"), cEncoder1, QStringLiteral("-t"),
                            QStringLiteral("5")};
    // The feed's failure must not end the test: the getid after it is what counts, just as in the
    // program that calls the tool.
    QVERIFY(Run({QStringLiteral("feed"), QStringLiteral("-p"), printer}).iExit != 0);
    // getid takes over the code of the failed feed, 2 or 4, in place of its own 5, and puts the
    // reason behind its message. The tool therefore has to keep the outcome of the feed in its
    // state.
    QCOMPARE(Run(getId).iExit, code);
    QCOMPARE(Lines(QStringLiteral("error.dat")), (QStringList{QString::number(code), message}));

    // A feed that works again clears the reason; an encoder left empty then only says so.
    QCOMPARE(Run({QStringLiteral("sim-load"), QStringLiteral("04A1B2C3"), QStringLiteral("0")}).iExit, 0);
    // Printer 2 feeds encoder 2, so encoder 1 stays empty while the last feed has succeeded. That
    // separates the two conditions: no reason is left, but there is no card either.
    QCOMPARE(Run({QStringLiteral("feed"), QStringLiteral("-p"), cPrinter2}).iExit, 0);
    QCOMPARE(Run(getId).iExit, 5);
    QCOMPARE(ErrorFile().cMessage, QStringLiteral("Keine Karte im Encoder"));
}

void TestEncoderSim::anyPrinterEntry()
{
    // "*" takes every printer name not listed by name, so the stand-in works with any system printer.
    QVERIFY(WriteFile(StatePath(QStringLiteral("config.json")), QByteArray(R"({"Printers": [
        {"Name": "Virtueller Kartendrucker 2", "Encoder": "Virtueller Encoder 2"},
        {"Name": "*", "Encoder": "Virtueller Encoder 1"}]})")));
    QCOMPARE(Run({QStringLiteral("sim-load"), QStringLiteral("04A1B2C3"), QStringLiteral("0")}).iExit, 0);
    // The name is not in the configuration, so the "*" entry sends the card to encoder 1.
    QCOMPARE(Run({QStringLiteral("feed"), QStringLiteral("-p"), QStringLiteral("HP LaserJet Empfang")}).iExit, 0);
    QCOMPARE(Run({QStringLiteral("getid"), QStringLiteral("-e"), cEncoder1, QStringLiteral("-t"), QStringLiteral("5")})
                 .iExit,
             0);
    QCOMPARE(Lines(QStringLiteral("uid.dat")).value(0), QStringLiteral("04A1B2C3"));
    // Listed names still go to their own encoder, and an empty name is no printer.
    QCOMPARE(Run({QStringLiteral("feed"), QStringLiteral("-p"), cPrinter2}).iExit, 0);
    QCOMPARE(Run({QStringLiteral("getid"), QStringLiteral("-e"), cEncoder2, QStringLiteral("-t"), QStringLiteral("5")})
                 .iExit,
             0);
    // Without a name the feed fails with the code for an unknown printer, even though the "*"
    // entry is present.
    QCOMPARE(Run({QStringLiteral("feed"), QStringLiteral("-p"), QString()}).iExit, 2);
}

QTEST_GUILESS_MAIN(TestEncoderSim)
#include "tst_encoder_sim.moc"
