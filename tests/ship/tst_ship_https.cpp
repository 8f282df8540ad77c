/*
 * Runs the SHIP client against a simulated SALTO server in the same process and checks what it
 * returns over HTTPS and over plain TCP. The end-to-end tests start a TSimThread, point a TShip at
 * its port, either directly or through CONFIG.INI, and compare the answer or the exact German
 * error text. The last two tests need no server: they feed raw bytes to the HTTP response reader
 * and compare a finished request byte for byte. Certificates, fingerprints and the environment are
 * prepared once in initTestCase and shared through the fixture, while init clears the
 * configuration and the logs between tests.
 */
#include "TSimThread.h"
#include "TSimUserGenerator.h"
#include "TTestCertificate.h"

#include "desk/UShip.h"
#include "foundation/UFolders.h"
#include "foundation/USettings.h"
#include "persons/TPersonTable.h"
#include "ship/UShipHttps.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Holds a non-ASCII letter, so the tests also cover the encoding of the key on its way to the
// server, through the stored configuration and over the badgoractl command line.
const QString cShipKey = QStringLiteral("Schlüssel-4711");

// Joins the content of the files directly in the log folder into one string to search in. Files
// that cannot be opened add nothing, and an absent folder gives an empty text.
QString LogText()
{
    QString text;
    for (const QFileInfo &file : QDir(LogFolder()).entryInfoList(QDir::Files)) {
        QFile log(file.filePath());
        if (log.open(QIODevice::ReadOnly))
            text += QString::fromUtf8(log.readAll());
    }
    return text;
}

} // namespace

// Qt Test calls initTestCase once and init before each test function and each data row. A slot
// ending in _data supplies the rows for the slot of the same name without that ending.
class TestShipHttps : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();

    void exchange_data();
    void exchange();
    void userListOverHttpsReadsRealAnswers();
    void settingsFromConfigIni_data();
    void settingsFromConfigIni();
    void tcpStaysTheDefault();
    void badgoractlStoresTheShipKey();
    void responseReader_data();
    void responseReader();
    void requestCarriesTheBareDocument();

private:
    // The simulator on HTTPS with the test certificate, answering as a real server.
    quint16 LaunchSim(std::unique_ptr<TSimThread> &ASim, int AUsers = 3);
    std::unique_ptr<TShip> NewShip(quint16 APort, const TShipHttpsSettings &AHttps);

    // QTemporaryDir deletes its folder when destroyed, so these are members: the environment
    // variables and certificate paths that point into them must stay valid for the whole run.
    QTemporaryDir FHome;
    QTemporaryDir FTemp;
    QTemporaryDir FCerts;
    // FCertPath and FKeyPath belong together and are what the simulator serves. Of the second
    // certificate no key is kept, because only its fingerprint is used, as a wrong one to pin.
    QString FCertPath, FKeyPath, FOtherCertPath;
    QString FFingerprint, FOtherFingerprint;
};

void TestShipHttps::initTestCase()
{
    QVERIFY(FHome.isValid() && FTemp.isValid() && FCerts.isValid());
    // The variables must be set before paths are looked up. Child processes inherit them, which is
    // how badgoractl later works on the same CONFIG.INI and the same secret store as this process.
    qputenv("BADGORA_HOME", FHome.path().toLocal8Bit());
    qputenv("TEMP", FTemp.path().toLocal8Bit());
    // The key file of the secret store lies here, for this process and for badgoractl alike.
    qputenv("BADGORA_SECRET_STORE", "file");
    qputenv("XDG_CONFIG_HOME", (FHome.path() + QStringLiteral("/config")).toLocal8Bit());
    QString error, otherKey;
    QVERIFY2(MakeTestCertificate(FCerts.path(), QStringLiteral("server"), FCertPath, FKeyPath, error), qPrintable(error));
    QVERIFY2(MakeTestCertificate(FCerts.path(), QStringLiteral("other"), FOtherCertPath, otherKey, error),
             qPrintable(error));
    QVERIFY2(CertificateFileFingerprint(FCertPath, FFingerprint, error), qPrintable(error));
    QVERIFY2(CertificateFileFingerprint(FOtherCertPath, FOtherFingerprint, error), qPrintable(error));
    // If both fingerprints were equal, the row that pins the other certificate could not show a
    // mismatch.
    QVERIFY(!SameFingerprint(FFingerprint, FOtherFingerprint));
    QVERIFY(QSslSocket::supportsSsl());
}

// Gives each row a fresh start. A Transport entry left by an earlier row would break
// tcpStaysTheDefault, and old logs would blur the search for leaked keys. The result of the
// removal is ignored, since the file need not exist yet.
void TestShipHttps::init()
{
    QFile::remove(ConfigIniPath());
    QDir(LogFolder()).removeRecursively();
}

// Returns the port the simulator listens on; exchange() takes 0 as a failed start. The caller owns
// the thread through ASim and must keep it alive for as long as a client talks to it. Needs the
// certificate paths from initTestCase.
quint16 TestShipHttps::LaunchSim(std::unique_ptr<TSimThread> &ASim, int AUsers)
{
    TSimOptions options;
    options.bHttps = true;
    options.CertFile = FCertPath;
    options.KeyFile = FKeyPath;
    options.ShipKey = cShipKey;
    TSimSettings settings;
    // The same style is used for the TCP simulators below, so that the two transports can be
    // compared on equal answers.
    settings.Style = TSimStyle::Real;
    QString error;
    auto users = TSimUsers::FromList(TSimUserGenerator::Generate(AUsers), error);
    ASim = std::make_unique<TSimThread>(options, std::make_unique<TSaltoSimulator>(std::move(*users), settings));
    return ASim->Launch();
}

// Hands host, port and transport to the client directly, whereas settingsFromConfigIni leaves a
// bare TShip to find them in CONFIG.INI.
std::unique_ptr<TShip> TestShipHttps::NewShip(quint16 APort, const TShipHttpsSettings &AHttps)
{
    auto ship = std::make_unique<TShip>();
    ship->SetcHost(QStringLiteral("localhost"));
    ship->SetcPort(QString::number(APort));
    ship->SetTransport(TShipTransport::Https, AHttps);
    return ship;
}

// An empty error means the exchange must succeed. The fingerprint column holds a name that
// exchange() turns into a real value, and "%1" in an error stands for the fingerprint of the
// server certificate.
void TestShipHttps::exchange_data()
{
    QTest::addColumn<int>("check");
    QTest::addColumn<QString>("fingerprint"); // "server", "other" or empty
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("error"); // a leading "^" compares only the start
    const int pinned = int(TShipCertCheck::Pinned);
    const int system = int(TShipCertCheck::System);

    QTest::newRow("pinned certificate, right key") << pinned << QStringLiteral("server") << cShipKey << QString();
    // The wrong key is a recognisable word because exchange() also searches the logs for it.
    QTest::newRow("wrong key")
        << pinned << QStringLiteral("server") << QStringLiteral("geraten")
        << QStringLiteral("Salto hat den SHIP-Schlüssel abgelehnt (HTTP 401). Bitte den Schlüssel in den Einstellungen "
                          "prüfen.");
    // The server answers 401 here as in the row above, but the client must tell a missing key from
    // a refused one and word the message accordingly.
    QTest::newRow("no key") << pinned << QStringLiteral("server") << QString()
                            << QStringLiteral("Salto verlangt einen SHIP-Schlüssel (HTTP 401), in den Einstellungen ist "
                                              "keiner hinterlegt.");
    QTest::newRow("self-signed certificate, system authorities")
        << system << QString() << cShipKey
        << QStringLiteral("^Das Zertifikat des SALTO-Servers ist nicht vertrauenswürdig: ");
    // The key is right, yet the certificate decides first. The message must name the fingerprint
    // the server presented, not the pinned one.
    QTest::newRow("another certificate pinned")
        << pinned << QStringLiteral("other") << cShipKey
        << QStringLiteral("Das Zertifikat des SALTO-Servers passt nicht zum hinterlegten Fingerabdruck (SHA-256 des "
                          "Servers: %1).");
    // Fails on the settings alone, so this row also runs where the simulator cannot serve TLS.
    QTest::newRow("pinned without fingerprint")
        << pinned << QString() << cShipKey
        << QStringLiteral("Für die Prüfung des SALTO-Zertifikats ist kein Fingerabdruck hinterlegt "
                          "([SHIP] CertFingerprint).");
}

void TestShipHttps::exchange()
{
    QFETCH(int, check);
    QFETCH(QString, fingerprint);
    QFETCH(QString, key);
    QFETCH(QString, error);
    // Only a pinned check without a fingerprint fails before the handshake.
    if (const QByteArray reason = NoTlsServerReason();
        !reason.isEmpty() && !(TShipCertCheck(check) == TShipCertCheck::Pinned && fingerprint.isEmpty()))
        QSKIP(reason.constData());
    std::unique_ptr<TSimThread> sim;
    const quint16 port = LaunchSim(sim);
    QVERIFY(port > 0);
    TShipHttpsSettings https;
    https.CertCheck = TShipCertCheck(check);
    https.cKey = key;
    // The foreign fingerprint is passed in lower case without colons, and the row still expects
    // the ordinary mismatch message.
    https.cCertFingerprint = fingerprint == QStringLiteral("server")  ? FFingerprint
                             : fingerprint == QStringLiteral("other") ? FOtherFingerprint.toLower().remove(QLatin1Char(':'))
                                                                       : QString();
    auto ship = NewShip(port, https);
    // Starts with old text, so a successful GetInfo has to clear the error itself to pass.
    QString actual = QStringLiteral("alt");
    const QString info = ship->GetInfo(actual);
    // A successful row ends inside this block; the text comparisons and log searches below apply
    // to the failing rows.
    if (error.isEmpty()) {
        QCOMPARE(actual, QString());
        QCOMPARE(info, QStringLiteral("Ok."));
        return;
    }
    QCOMPARE(info, QString());
    if (error.startsWith(QLatin1Char('^'))) {
        // The error still carries its "^", so its size is the prefix plus one. The message must
        // therefore have at least two more characters after the prefix, which rules out a reason
        // left blank.
        QVERIFY2(actual.startsWith(error.mid(1)) && actual.size() > error.size(), qPrintable(actual));
    } else {
        QCOMPARE(actual, error.contains(QStringLiteral("%1")) ? error.arg(FFingerprint) : error);
    }
    // The key never reaches the log, whatever went wrong.
    QVERIFY(!LogText().contains(cShipKey));
    QVERIFY(!LogText().contains(QStringLiteral("geraten")));
}

void TestShipHttps::userListOverHttpsReadsRealAnswers()
{
    if (const QByteArray reason = NoTlsServerReason(); !reason.isEmpty())
        QSKIP(reason.constData());
    // Three pages of 75, answered in UTF-8 as a real server writes them.
    std::unique_ptr<TSimThread> sim;
    const quint16 port = LaunchSim(sim, 160);
    TShipHttpsSettings https;
    https.CertCheck = TShipCertCheck::Pinned;
    https.cCertFingerprint = FFingerprint;
    https.cKey = cShipKey;
    auto ship = NewShip(port, https);
    TPersonTable table;
    table.Open();
    QString error;
    QVERIFY2(ship->GetUserListTab(error, table, QString()), qPrintable(error));
    QCOMPARE(error, QString());
    // 160 users arrive as 75 + 75 + 10, so the count shows that no page was lost or read twice.
    QCOMPARE(table.TotalRowCount(), 160);

    // The same users over TCP give the same rows.
    TSimSettings settings;
    settings.Style = TSimStyle::Real;
    // The comparison relies on the generator giving the same users for the same count, as the
    // HTTPS simulator got its own list from a separate call.
    auto users = TSimUsers::FromList(TSimUserGenerator::Generate(160), error);
    TSimThread tcpSim(TSimOptions{}, std::make_unique<TSaltoSimulator>(std::move(*users), settings));
    const quint16 tcpPort = tcpSim.Launch();
    TShip tcp;
    tcp.SetcHost(QStringLiteral("127.0.0.1"));
    tcp.SetcPort(QString::number(tcpPort));
    TPersonTable tcpTable;
    tcpTable.Open();
    QVERIFY2(tcp.GetUserListTab(error, tcpTable, QString()), qPrintable(error));
    QCOMPARE(tcpTable.TotalRowCount(), 160);
    // Rows 0 and 74 are the ends of the first page, 75 opens the second and 159 is the last row,
    // so a shift at the first page break or at the end would show.
    for (int row : {0, 74, 75, 159}) {
        for (const TPersonField field : {TPersonField::cExtUserID, TPersonField::cNachname, TPersonField::cVorname})
            QCOMPARE(table.TextAt(row, field), tcpTable.TextAt(row, field));
    }
}

void TestShipHttps::settingsFromConfigIni_data()
{
    QTest::addColumn<QString>("transport");
    QTest::addColumn<QString>("check");
    QTest::addColumn<bool>("protectedKey");
    QTest::addColumn<QString>("error");

    // Upper case on purpose: the transport name must be accepted whatever its case.
    QTest::newRow("https, pinned, protected key") << QStringLiteral("HTTPS") << QStringLiteral("pinned") << true
                                                  << QString();
    // An empty CertCheck has to behave like "system". The test writes the server's fingerprint to
    // CONFIG.INI in this row too, and it must not make the self-signed certificate acceptable.
    QTest::newRow("https, system authorities")
        << QStringLiteral("https") << QString() << true
        << QStringLiteral("^Das Zertifikat des SALTO-Servers ist nicht vertrauenswürdig: ");
    // In this row and the next, a misspelt value must end in an error that quotes it, not in a
    // silent fall back to TCP or to another check.
    QTest::newRow("mistyped transport")
        << QStringLiteral("htps") << QStringLiteral("pinned") << true
        << QStringLiteral("Die SHIP-Übertragung \"htps\" ([SHIP] Transport) ist unbekannt; möglich sind \"tcp\" und "
                          "\"https\".");
    QTest::newRow("mistyped check")
        << QStringLiteral("https") << QStringLiteral("fingerprint") << true
        << QStringLiteral("Die Zertifikatsprüfung \"fingerprint\" ([SHIP] CertCheck) ist unbekannt; möglich sind "
                          "\"system\" und \"pinned\".");
    // The key itself is correct but stored as clear text, and the client must refuse it with a
    // hint on how to store it.
    QTest::newRow("plain key in CONFIG.INI")
        << QStringLiteral("https") << QStringLiteral("pinned") << false
        << QStringLiteral("Der SHIP-Schlüssel ([SHIP] Key) ist nicht geschützt gespeichert. Bitte im Einstellungsdialog "
                          "eingeben oder mit \"badgoractl config set-key SHIP Key WERT\" speichern.");
}

// Writes the [SHIP] section by hand and lets a plain TShip work from it. Rows with a fixed error
// text stop at the settings and run without a TLS server; the others go through the handshake.
void TestShipHttps::settingsFromConfigIni()
{
    QFETCH(QString, transport);
    QFETCH(QString, check);
    QFETCH(bool, protectedKey);
    QFETCH(QString, error);
    // The rows that reach the handshake need the server.
    if (const QByteArray reason = NoTlsServerReason();
        !reason.isEmpty() && (error.isEmpty() || error.startsWith(QLatin1Char('^'))))
        QSKIP(reason.constData());
    std::unique_ptr<TSimThread> sim;
    const quint16 port = LaunchSim(sim);
    WriteConfigIni(QStringLiteral("SHIP"), QStringLiteral("Host"), QStringLiteral("localhost"));
    WriteConfigIni(QStringLiteral("SHIP"), QStringLiteral("Port"), QString::number(port));
    WriteConfigIni(QStringLiteral("SHIP"), QStringLiteral("Transport"), transport);
    WriteConfigIni(QStringLiteral("SHIP"), QStringLiteral("CertCheck"), check);
    WriteConfigIni(QStringLiteral("SHIP"), QStringLiteral("CertFingerprint"), FFingerprint);
    WriteConfigIni(QStringLiteral("SHIP"), QStringLiteral("Key"), protectedKey ? StoredKeyOf(cShipKey) : cShipKey);
    // Created after the entries are written, so it cannot start from an incomplete section.
    TShip ship;
    QString actual;
    const QString info = ship.GetInfo(actual);
    if (error.isEmpty()) {
        QCOMPARE(ship.Transport(), TShipTransport::Https);
        // The file holds the protected form, so equality with the clear key shows that it was
        // unprotected again on reading.
        QCOMPARE(ship.HttpsSettings().cKey, cShipKey);
        QCOMPARE(actual, QString());
        QCOMPARE(info, QStringLiteral("Ok."));
    } else if (error.startsWith(QLatin1Char('^'))) {
        QVERIFY2(actual.startsWith(error.mid(1)), qPrintable(actual));
    } else {
        QCOMPARE(actual, error);
    }
    // Reads as: if the key was stored protected, its clear text must not be found in the file. For
    // the plain-key row the condition holds by itself.
    QVERIFY(!ReadConfigIni(QStringLiteral("SHIP"), QStringLiteral("Key")).contains(cShipKey) || !protectedKey);
}

void TestShipHttps::tcpStaysTheDefault()
{
    // Without a transport the client speaks STP on TCP as before, also when HTTPS keys are present.
    TSimSettings settings;
    settings.Style = TSimStyle::Real;
    QString error;
    auto users = TSimUsers::FromList(TSimUserGenerator::Generate(3), error);
    TSimThread sim(TSimOptions{}, std::make_unique<TSaltoSimulator>(std::move(*users), settings));
    const quint16 port = sim.Launch();
    WriteConfigIni(QStringLiteral("SHIP"), QStringLiteral("Host"), QStringLiteral("127.0.0.1"));
    WriteConfigIni(QStringLiteral("SHIP"), QStringLiteral("Port"), QString::number(port));
    WriteConfigIni(QStringLiteral("SHIP"), QStringLiteral("CertCheck"), QStringLiteral("pinned"));
    TShip ship;
    // Checked before the first request, so the default must already be in place without any
    // exchange.
    QCOMPARE(ship.Transport(), TShipTransport::Tcp);
    QCOMPARE(ship.GetInfo(error), QStringLiteral("Ok."));
    QCOMPARE(error, QString());
}

// Goes the way an administrator would: configure with the command line tool, get refused without a
// key, store the key, and get an answer. Each step is a process of its own, so the settings and
// the key must survive in files between the calls.
void TestShipHttps::badgoractlStoresTheShipKey()
{
    const QString bin = qEnvironmentVariable("BADGORA_BIN");
    if (bin.isEmpty())
        QSKIP("BADGORA_BIN is not set");
    if (const QByteArray reason = NoTlsServerReason(); !reason.isEmpty())
        QSKIP(reason.constData());
    std::unique_ptr<TSimThread> sim;
    const quint16 port = LaunchSim(sim);
    // Returns the exit code of the tool, or -1 if it did not start, ran longer than 60 seconds or
    // crashed. In the first two cases AOut keeps its earlier content.
    const auto ctl = [&bin](const QStringList &AArgs, QString &AOut) {
        QProcess process;
        // Error messages may go to stderr; merging the channels puts them in AOut as well.
        process.setProcessChannelMode(QProcess::MergedChannels);
        process.start(bin + QStringLiteral("/badgoractl"), AArgs);
        if (!process.waitForFinished(60000))
            return -1;
        AOut = QString::fromUtf8(process.readAll());
        return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    };
    const QString set = QStringLiteral("set");
    const QString ship = QStringLiteral("SHIP");
    QString out;
    // Each pair becomes one call such as "config set SHIP Transport https". The key is left out
    // here so that the first ship-info meets the server without one.
    for (const QStringList &setting :
         {QStringList{QStringLiteral("Host"), QStringLiteral("localhost")},
          QStringList{QStringLiteral("Port"), QString::number(port)}, QStringList{QStringLiteral("Transport"), QStringLiteral("https")},
          QStringList{QStringLiteral("CertCheck"), QStringLiteral("pinned")},
          QStringList{QStringLiteral("CertFingerprint"), FFingerprint}})
        QCOMPARE(ctl(QStringList{QStringLiteral("config"), set, ship} + setting, out), 0);
    // Without the key SALTO refuses; with the key stored by set-key it answers.
    QCOMPARE(ctl({QStringLiteral("ship-info")}, out), 1);
    QVERIFY2(out.contains(QStringLiteral("Salto verlangt einen SHIP-Schlüssel (HTTP 401)")), qPrintable(out));
    QCOMPARE(ctl({QStringLiteral("config"), QStringLiteral("set-key"), ship, QStringLiteral("Key"), cShipKey}, out), 0);
    QVERIFY(!ReadConfigIni(ship, QStringLiteral("Key")).contains(cShipKey));
    // A new process must find the stored key and unprotect it, which works only if it reaches the
    // same secret store as the set-key call.
    QCOMPARE(ctl({QStringLiteral("ship-info")}, out), 0);
}

// The body column counts only for rows that end in Complete; responseReader() does not look at it
// otherwise.
void TestShipHttps::responseReader_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("closeAtEnd");
    QTest::addColumn<int>("state");
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("body");
    const int complete = int(THttpResponseReader::TState::Complete);

    QTest::newRow("content length") << QByteArray("HTTP/1.1 200 OK\r\nContent-Length: 5\r\n\r\nhello") << false
                                    << complete << 200 << QByteArray("hello");
    // The chunks of 3 and 2 bytes, "hel" and "lo", must join to "hello". The extension ";x=1" and
    // the trailer line "X-T: 1" must be read over without ending up in the body.
    QTest::newRow("chunked with trailer")
        << QByteArray("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n3;x=1\r\nhel\r\n2\r\nlo\r\n0\r\nX-T: 1\r\n\r\n")
        << false << complete << 200 << QByteArray("hello");
    // The header name in lower case and the value with a capital letter check that both are
    // compared without regard to case.
    QTest::newRow("chunked") << QByteArray("HTTP/1.1 200 OK\r\ntransfer-encoding: Chunked\r\n\r\n5\r\nhello\r\n0\r\n\r\n")
                             << false << complete << 200 << QByteArray("hello");
    // With neither a length nor chunks, the end of the connection is what completes the body,
    // hence closeAtEnd.
    QTest::newRow("to the end of the connection") << QByteArray("HTTP/1.0 200 OK\r\n\r\nhello") << true << complete
                                                  << 200 << QByteArray("hello");
    // With a length of 0 the answer is complete at the blank line; waiting for more bytes would
    // leave it in Reading.
    QTest::newRow("unauthorized") << QByteArray("HTTP/1.1 401 Unauthorized\r\nContent-Length: 0\r\n\r\n") << false
                                  << complete << 401 << QByteArray();
    QTest::newRow("not HTTP") << QByteArray("STP/00/12/<x/>\r\n\r\n") << false
                              << int(THttpResponseReader::TState::Invalid) << 0 << QByteArray();
    // The announced 999 bytes exceed the reader's limit of 100, so it must refuse on the header,
    // although just 5 bytes follow. The status has been read by then and stays 200.
    QTest::newRow("longer than the limit") << QByteArray("HTTP/1.1 200 OK\r\nContent-Length: 999\r\n\r\nhello") << false
                                           << int(THttpResponseReader::TState::TooLarge) << 200 << QByteArray();
    // The connection closes after 5 of 9 bytes. The state must stay Reading, so that a cut-off
    // answer is not taken for a complete one.
    QTest::newRow("short body") << QByteArray("HTTP/1.1 200 OK\r\nContent-Length: 9\r\n\r\nhello") << true
                                << int(THttpResponseReader::TState::Reading) << 200 << QByteArray();
}

void TestShipHttps::responseReader()
{
    QFETCH(QByteArray, bytes);
    QFETCH(bool, closeAtEnd);
    QFETCH(int, state);
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    // Byte by byte, as the worst network would hand them over.
    THttpResponseReader reader(100);
    // Single bytes split every line end, chunk size and header name. Bytes also keep coming after
    // the reader has found an answer too large, so that state must not change again.
    for (const char c : bytes)
        reader.Append(QByteArrayView(&c, 1));
    if (closeAtEnd)
        reader.Closed();
    QCOMPARE(int(reader.State()), state);
    QCOMPARE(reader.Status(), status);
    if (state == int(THttpResponseReader::TState::Complete))
        QCOMPARE(reader.Body(), body);
}

void TestShipHttps::requestCarriesTheBareDocument()
{
    const QByteArray document = "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><RequestResponse><RequestName>GetInfo"
                                "</RequestName><Params/></RequestResponse>";
    // The STP frame carries the length, 121, before the document and a line end after it. Both
    // must go, as HTTP states the length itself: the same 121 returns as Content-Length below.
    QCOMPARE(ShipDocumentOfFrame("STP/00/121/" + document + "\r\n"), document);
    TShipHttpsSettings https;
    // Given without a slash; the request line must still read "/ship".
    https.cPath = QStringLiteral("ship");
    https.cKey = QStringLiteral("k1");
    const QByteArray request = ShipHttpsRequest(QStringLiteral("salto.example"), 8443, https, document);
    // Compares the whole request, so a change in the order, spelling or number of headers fails
    // here too.
    QCOMPARE(request, "POST /ship HTTP/1.1\r\nHost: salto.example:8443\r\n"
                      "Content-Type: application/vnd.saltosystems.ship.v1+xml\r\n"
                      "Accept: application/vnd.saltosystems.ship.v1+xml\r\nSalto-SHIP-Key: k1\r\n"
                      "Content-Length: 121\r\nConnection: close\r\n\r\n" +
                          document);
    // Without a key the header must be absent altogether, not sent with an empty value.
    https.cKey.clear();
    QVERIFY(!ShipHttpsRequest(QStringLiteral("salto.example"), 8443, https, document).contains("Salto-SHIP-Key"));
}

// Runs without a GUI application, so no display is needed. The moc file is included below because
// a class with Q_OBJECT is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(TestShipHttps)
#include "tst_ship_https.moc"
