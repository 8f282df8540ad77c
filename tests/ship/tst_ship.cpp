#include "ShipTestData.h"
#include "TScriptedShipServer.h"
#include "TSimThread.h"

#include "app/UServices.h"
#include "desk/UServiceRegistry.h"
#include "desk/UShip.h"
#include "foundation/UFolders.h"
#include "foundation/USettings.h"
#include "persons/TPersonTable.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTcpSocket>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#ifndef Q_OS_WIN
#include <arpa/inet.h>
#include <cerrno>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>
#endif

namespace {

// A short name for the shared declaration, used where a test writes a whole frame by hand instead
// of calling Framed.
const QByteArray &cDeclaration = cShipDeclarationBytes;

// The plain successful answer. It carries the end tag that completes an exchange and no Exception,
// so GetInfo turns it into "Ok.". Several tests also queue it after a failure to show that the
// same client still works.
QByteArray InfoAnswer()
{
    return Framed("<RequestResponse><RequestName>GetInfo</RequestName><Params><ProtocolID>SHIP</ProtocolID>"
                  "</Params></RequestResponse>");
}

} // namespace

// Qt Test runs the private slots as tests in the order of their declaration, apart from
// initTestCase, init and the _data slots, which it calls itself at fixed moments. A helper such as
// NewShip must therefore stay outside the slots section, or it would be taken for a test.
class TestShip : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();

    void getInfoOnTheWire();
    void loadAndSave_data();
    void loadAndSave();
    void portNotANumberConnectsTo7700();
    void emptyPortFailsWithoutTraffic();
    void charactersOutsideLatin1TravelAsQuestionMark();
    void escapesValuesFromData();
    void refusedConnection();
    void unansweredConnectionIsGivenUp();
    void silenceAfterPartialAnswerTimesOut();
    void serverClosesBeforeEndTag();
    void answerBeyondTheLimitIsNotRead();
    void errorAnswers_data();
    void errorAnswers();
    void exceptionAnswerTextIsHandedBack();
    void answerTextInUtf8();
    void headerLengthIsNotChecked();
    void bytesAfterEndTagAreIgnored();
    void secondRequestClosesOpenConnection();
    void registryHandsOutOneSharedClient();

    void simulatorFaults_data();
    void simulatorFaults();
    void simulatorAnswersUnknownRequestWithException();

    void endlessAnswersAreCutOff_data();
    void endlessAnswersAreCutOff();
    void brokenAnswerDocuments_data();
    void brokenAnswerDocuments();
    void userListBrokenOnALaterPage_data();
    void userListBrokenOnALaterPage();
    void simulatorProcessFaults_data();
    void simulatorProcessFaults();
    void everyFailureNamesItsReason_data();
    void everyFailureNamesItsReason();

private:
    // Hands ownership to the caller, so a test can end the client's life early with reset() and
    // watch what happens to its connection.
    std::unique_ptr<TShip> NewShip(quint16 APort);

    // Both directories live as long as the test object and are deleted with it, after the last
    // test has run.
    QTemporaryDir FHome;
    QTemporaryDir FTemp;
};

// Runs once, ahead of the first init. The environment has to be set by then, because init already
// deletes the config file and the whole log folder.
void TestShip::initTestCase()
{
    // A QTemporaryDir that could not be created has an empty path, so the run stops here before
    // that path gets into the environment.
    QVERIFY(FHome.isValid() && FTemp.isValid());
    qputenv("BADGORA_HOME", FHome.path().toLocal8Bit());
    qputenv("TEMP", FTemp.path().toLocal8Bit());
}

// Runs before every test and every data row. A config file left by loadAndSave would otherwise
// supply the values of later TShip objects, and old log lines would upset the tests that expect an
// empty log.
void TestShip::init()
{
    QFile::remove(ConfigIniPath());
    QDir(LogFolder()).removeRecursively();
}

// A new TShip takes host and port from the config file or falls back to defaults, so both are set
// explicitly. The numeric loopback address needs no name lookup.
std::unique_ptr<TShip> TestShip::NewShip(quint16 APort)
{
    auto ship = std::make_unique<TShip>();
    ship->SetcHost(QStringLiteral("127.0.0.1"));
    ship->SetcPort(QString::number(APort));
    return ship;
}

// Fixes the request byte for byte: header, declaration, body and the closing CR LF.
void TestShip::getInfoOnTheWire()
{
    TScriptedShipServer server;
    QVERIFY(server.Start());
    server.QueueReply(InfoAnswer());
    auto ship = NewShip(server.Port());
    // The error text starts out filled, so the check below shows that a successful call empties it
    // and does not merely leave it alone.
    QString error = QStringLiteral("alt");
    QCOMPARE(ship->GetInfo(error), QStringLiteral("Ok."));
    QCOMPARE(error, QString());

    // The length in the header covers the declaration and the body: 43 + 78 = 121 bytes. The
    // header itself takes 11 and CR LF another 2, neither of them counted, which gives the 134
    // bytes checked below.
    const QByteArray expected = "STP/00/121/" + cDeclaration +
                                "<RequestResponse><RequestName>GetInfo</RequestName><Params/></RequestResponse>\r\n";
    QCOMPARE(expected.size(), 134);
    QCOMPARE(server.Received(0), expected);
}

void TestShip::loadAndSave_data()
{
    QTest::addColumn<QByteArray>("ini");
    QTest::addColumn<QString>("host");
    QTest::addColumn<QString>("port");
    QTest::addColumn<bool>("active");
    QTest::newRow("host and port") << QByteArray("[SHIP]\r\nHost=salto\r\nPort=7800\r\n") << QStringLiteral("salto")
                                   << QStringLiteral("7800") << true;
    // An empty port in the file becomes the default. An empty port set later through SetcPort
    // stays empty and makes requests fail, as emptyPortFailsWithoutTraffic shows.
    QTest::newRow("empty port becomes 7700") << QByteArray("[SHIP]\r\nHost=salto\r\nPort=\r\n")
                                             << QStringLiteral("salto") << QStringLiteral("7700") << true;
    // Whether the client is active hangs on the host alone here: the port is present and valid,
    // yet the result is false.
    QTest::newRow("no host: not active") << QByteArray("[SHIP]\r\nPort=7800\r\n") << QString() << QStringLiteral("7800")
                                         << false;
    // The null QByteArray tells loadAndSave to write no file at all, which is a different case
    // from an empty file.
    QTest::newRow("no file") << QByteArray() << QString() << QStringLiteral("7700") << false;
}

void TestShip::loadAndSave()
{
    QFETCH(QByteArray, ini);
    QFETCH(QString, host);
    QFETCH(QString, port);
    QFETCH(bool, active);
    // The file object lives only in this block. Leaving the block closes it and flushes the bytes,
    // so they are on disk before TShip is constructed and reads them.
    if (!ini.isNull()) {
        QFile file(ConfigIniPath());
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(ini);
    }
    TShip ship;
    QCOMPARE(ship.cHost(), host);
    QCOMPARE(ship.cPort(), port);
    QCOMPARE(ship.bActive(), active);

    // The second half saves and reads the values back through ReadConfigIni, independently of the
    // client. It starts from each row's state, so Save is tried with the file present and with no
    // file yet.
    ship.SetcHost(QStringLiteral("neu"));
    ship.SetcPort(QStringLiteral("7701"));
    QVERIFY(ship.Save());
    QCOMPARE(ReadConfigIni(QStringLiteral("SHIP"), QStringLiteral("Host")), QStringLiteral("neu"));
    QCOMPARE(ReadConfigIni(QStringLiteral("SHIP"), QStringLiteral("Port")), QStringLiteral("7701"));
    // Without a host Save reports false and the client is no longer active, although the port is
    // still set.
    ship.SetcHost(QString());
    QVERIFY(!ship.Save());
    QVERIFY(!ship.bActive());
}

void TestShip::portNotANumberConnectsTo7700()
{
    TScriptedShipServer server;
    // The fallback port is fixed, so the server cannot pick a free one as in the other tests. A
    // machine that already uses the port skips the test instead of failing it.
    if (!server.Start(TShip::cDefaultPort))
        QSKIP("port 7700 is taken on this machine");
    server.QueueReply(InfoAnswer());
    TShip ship;
    ship.SetcHost(QStringLiteral("127.0.0.1"));
    // Text that is no number falls back to the default port at connect time. The "Ok." and the
    // single connection show that the request went to the server listening there.
    ship.SetcPort(QStringLiteral("abc"));
    QString error;
    QCOMPARE(ship.GetInfo(error), QStringLiteral("Ok."));
    QCOMPARE(server.Connections(), 1);
}

// Every kind of request has to stop at the settings check, so each is tried in turn on the same
// client. The server does listen, which gives the final count of 0 connections its meaning:
// nothing was sent, rather than nothing could be reached.
void TestShip::emptyPortFailsWithoutTraffic()
{
    TScriptedShipServer server;
    QVERIFY(server.Start());
    auto ship = NewShip(server.Port());
    ship->SetcPort(QString());
    // The leading blank belongs to the text, and the comparisons below are exact.
    const QString hint = QStringLiteral(" Prüfen Sie die SHIP Server Einstellungen.");
    QString error;
    int status = -1;
    QString romCode;
    QCOMPARE(ship->GetInfo(error), QString());
    QCOMPARE(error, hint);
    // The error is cleared between calls because all of them expect the same text. Otherwise a
    // call that set no error would pass on the text of the one before.
    error.clear();
    QCOMPARE(ship->GetDataset(error, QStringLiteral("CardFormats")), QString());
    QCOMPARE(error, hint);
    error.clear();
    QCOMPARE(ship->GetBinaryData(QStringLiteral("1"), QStringLiteral("04A1"), error), QString());
    QCOMPARE(error, hint);
    error.clear();
    QCOMPARE(ship->GetDesfireBinaryData(QStringLiteral("1"), QStringLiteral("04A1"), error), QString());
    QCOMPARE(error, hint);
    error.clear();
    QVERIFY(!ship->GetUserKeyStatusAndRomCode(error, QStringLiteral("1"), status, romCode));
    QCOMPARE(error, hint);
    QCOMPARE(server.Connections(), 0);
}

// Requests travel in Latin-1, one byte per character. The ä has a code there and becomes the byte
// E4, while the euro sign has none and becomes a question mark.
void TestShip::charactersOutsideLatin1TravelAsQuestionMark()
{
    TScriptedShipServer server;
    QVERIFY(server.Start());
    server.QueueReply(Framed("<RequestResponse><RequestName>Dataset.GetRows</RequestName><Params/></RequestResponse>"));
    auto ship = NewShip(server.Port());
    QString error;
    ship->GetDataset(error, QStringLiteral("Zähler€"));
    QCOMPARE(error, QString());

    // Looks at the bytes as they arrived, since a decoded string could hide which encoding was
    // used.
    const QByteArray wire = server.Received(0);
    QVERIFY(wire.contains("<DBEntityName>Z\xe4hler?</DBEntityName>"));
    // n counts the characters, which are the bytes between the header and CR LF.
    const qsizetype headerEnd = wire.indexOf('/', 7) + 1;
    // The number starts at index 7, after "STP/00/". With a header "STP/00/121/" the next slash is
    // at index 10, so headerEnd is 11, mid(7, 3) yields "121", and a frame of 134 bytes leaves 134
    // - 11 - 2 = 121.
    QCOMPARE(wire.mid(7, headerEnd - 8).toInt(), wire.size() - headerEnd - 2);
}

// Values from data must not be able to change the structure of the request, so <, > and & have to
// arrive as entities. The expected text also fixes the row limit of 100 that GetDataset sends when
// the caller names none.
void TestShip::escapesValuesFromData()
{
    TScriptedShipServer server;
    QVERIFY(server.Start());
    server.QueueReply(Framed("<RequestResponse><RequestName>Dataset.GetRows</RequestName><Params/></RequestResponse>"));
    auto ship = NewShip(server.Port());
    QString error;
    ship->GetDataset(error, QStringLiteral("a<b>&c"));
    QVERIFY(server.Received(0).contains("<Params><DBEntityName>a&lt;b&gt;&amp;c</DBEntityName><MaxRows>100</MaxRows>"
                                        "</Params>"));
}

void TestShip::refusedConnection()
{
    // Starting and stopping a server yields a port number on which nothing listens any more, so
    // the system refuses the connection at once.
    TScriptedShipServer server;
    QVERIFY(server.Start());
    const quint16 port = server.Port();
    server.Stop();
    auto ship = NewShip(port);
    QString error;
    QCOMPARE(ship->GetInfo(error), QString());
    QCOMPARE(error, QStringLiteral("Es konnte keine Verbindung zu Salto aufgebaut werden."));
    // A failed connection is reported to the caller only and leaves no log entry, unlike the
    // broken exchanges further down.
    QCOMPARE(TodaysLog(), QString());

    // The shared object stays usable after a failure.
    TScriptedShipServer second;
    QVERIFY(second.Start());
    second.QueueReply(InfoAnswer());
    ship->SetcPort(QString::number(second.Port()));
    // The error still holds the text of the refusal when this call starts, so the empty text
    // afterwards shows that GetInfo clears it.
    QCOMPARE(ship->GetInfo(error), QStringLiteral("Ok."));
    QCOMPARE(error, QString());
}

void TestShip::unansweredConnectionIsGivenUp()
{
#ifdef Q_OS_WIN
    // Windows answers a connection attempt to a listener with a full backlog with a refusal
    // (WSAECONNREFUSED, see listen()) instead of dropping it, so loopback stages no unanswered connection.
    QSKIP("Windows refuses connection attempts to a listener with a full backlog instead of dropping them, so no "
          "unanswered connection can be staged on loopback");
#else
    // A loopback listener with a backlog of none that never accepts: once one connection waits in its
    // queue, the system drops every further attempt unanswered, as a host behind a dropping firewall does.
    std::vector<int> fds;
    std::unique_ptr<QThread> client;
    const auto cleanup = qScopeGuard([&fds, &client] {
        for (const int fd : fds)
            ::close(fd); // a client still trying is refused at its next retry and ends
        if (client)
            client->wait();
    });
    const int listener = ::socket(AF_INET, SOCK_STREAM, 0);
    QVERIFY(listener >= 0);
    fds.push_back(listener);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    QVERIFY(::bind(listener, reinterpret_cast<sockaddr *>(&address), sizeof address) == 0);
    QVERIFY(::listen(listener, 0) == 0);
    socklen_t length = sizeof address;
    QVERIFY(::getsockname(listener, reinterpret_cast<sockaddr *>(&address), &length) == 0);
    for (int i = 0; i < 3; ++i) {
        const int filler = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
        QVERIFY(filler >= 0);
        fds.push_back(filler);
        QVERIFY(::connect(filler, reinterpret_cast<sockaddr *>(&address), sizeof address) == 0 ||
                errno == EINPROGRESS);
    }

    // The client blocks its thread, as it blocks the desk's; the test waits for its result.
    const quint16 port = ntohs(address.sin_port);
    QString result = QStringLiteral("alt");
    QString error = QStringLiteral("alt");
    qint64 elapsedMs = -1;
    client.reset(QThread::create([this, port, &result, &error, &elapsedMs] {
        auto ship = NewShip(port);
        QElapsedTimer clock;
        clock.start();
        result = ship->GetInfo(error);
        elapsedMs = clock.elapsed();
    }));
    client->start();
    // Without a limit of its own the attempt lasts as long as the system retries: two minutes and more.
    QTRY_VERIFY_WITH_TIMEOUT(client->isFinished(), TShip::cConnectWaitMs + 8000);
    QVERIFY(client->wait());

    QCOMPARE(result, QString());
    QCOMPARE(error, QStringLiteral("Es konnte keine Verbindung zu Salto aufgebaut werden."));
    QCOMPARE(TodaysLog(), QString());
    // The attempt really went unanswered: it was given its full time, and the last filler still waits.
    QVERIFY2(elapsedMs >= TShip::cConnectWaitMs - 100, qPrintable(QString::number(elapsedMs)));
    pollfd pending{fds.back(), POLLOUT, 0};
    QCOMPARE(::poll(&pending, 1, 0), 0);
#endif
}

// The answer starts properly but lacks </RequestResponse>, and the server keeps the connection
// open. The client can only wait, and gives up after cReadWaitMs without new data.
void TestShip::silenceAfterPartialAnswerTimesOut()
{
    TScriptedShipServer server;
    QVERIFY(server.Start());
    server.QueueReply(Framed("<RequestResponse><RequestName>GetInfo</RequestName>"));
    auto ship = NewShip(server.Port());
    QString error;
    QElapsedTimer timer;
    timer.start();
    QCOMPARE(ship->GetInfo(error), QString());
    // The 100 ms of tolerance allow for timers that fire slightly early. The lower bound shows
    // that the client really waited.
    QVERIFY2(timer.elapsed() >= TShip::cReadWaitMs - 100, qPrintable(QString::number(timer.elapsed())));
    QVERIFY(error.contains(QStringLiteral("6000 ms")));
    QVERIFY2(TodaysLog().contains(QStringLiteral(" | ") + error), qPrintable(TodaysLog()));
    // The client closes the connection after the timeout, so a late rest of this answer cannot be
    // taken for the next one. The server notices the closing a little later, hence the retrying
    // check.
    QTRY_VERIFY(!server.ConnectionOpen(0));
}

void TestShip::serverClosesBeforeEndTag()
{
    TScriptedShipServer server;
    QVERIFY(server.Start());
    // The second argument makes the server close the connection once the bytes are out. The end
    // tag is cut in the middle, so a search for the whole tag must not succeed.
    server.QueueReply(Framed("<RequestResponse><RequestName>GetInfo</Request"), true);
    auto ship = NewShip(server.Port());
    QString error;
    QElapsedTimer timer;
    timer.start();
    QCOMPARE(ship->GetInfo(error), QString());
    // A closed connection has to be noticed as such. Running into the read timeout would produce a
    // failure too, only later and with the wrong reason.
    QVERIFY(timer.elapsed() < TShip::cReadWaitMs);
    QCOMPARE(error, QStringLiteral("Salto hat die Verbindung vor dem Ende der Antwort geschlossen."));
    QVERIFY(TodaysLog().contains(error));
}

// The size limit protects memory when the end tag never comes: 200 KB are offered, 64 KB are
// allowed. The elapsed time shows that the limit ended the exchange and not the read timeout, and
// the limit appears in the message converted to KB.
void TestShip::answerBeyondTheLimitIsNotRead()
{
    // An answer that never reaches its end tag and keeps the connection open.
    TScriptedShipServer server;
    QVERIFY(server.Start());
    server.QueueReply(Framed("<RequestResponse><RequestName>GetInfo</RequestName><Params>" +
                             QByteArray(200 * 1024, 'x')));
    auto ship = NewShip(server.Port());
    ship->SetMaxAnswerBytes(64 * 1024);
    QString error;
    QElapsedTimer timer;
    timer.start();
    QCOMPARE(ship->GetInfo(error), QString());
    QVERIFY(timer.elapsed() < TShip::cReadWaitMs);
    QCOMPARE(error, QStringLiteral("Die Antwort von Salto ist größer als 64 KB und wird nicht weiter gelesen."));
    QVERIFY(TodaysLog().contains(error));
    QTRY_VERIFY(!server.ConnectionOpen(0));

    // The client is whole afterwards: the next answer is read as ever.
    server.QueueReply(InfoAnswer());
    QCOMPARE(ship->GetInfo(error), QStringLiteral("Ok."));
    QCOMPARE(error, QString());
}

// The rows fall into two groups. An Exception with a readable code is an ordinary answer: its
// message reaches the caller, nothing is logged and no copy is kept. A code that is absent or no
// number counts as a defect of the answer, so it is logged and a copy remains on disk.
void TestShip::errorAnswers_data()
{
    QTest::addColumn<QByteArray>("answer");
    QTest::addColumn<QString>("error");
    QTest::addColumn<bool>("logged");
    QTest::addColumn<bool>("copyRemains");
    QTest::newRow("code and message")
        << Framed("<RequestResponse><RequestName>GetInfo</RequestName><Exception><Code>12</Code>"
                  "<Message>Benutzer nicht gefunden</Message></Exception></RequestResponse>")
        << QStringLiteral("Benutzer nicht gefunden") << false << false;
    // The Exception wins over data in the same answer, so GetInfo returns an empty text although
    // Params is filled.
    QTest::newRow("exception beside data")
        << Framed("<RequestResponse><RequestName>GetInfo</RequestName><Params><ProtocolID>SHIP</ProtocolID></Params>"
                  "<Exception><Code>3</Code><Message>Zugriff verweigert</Message></Exception></RequestResponse>")
        << QStringLiteral("Zugriff verweigert") << false << false;
    // Mixes CR LF, LF and a lone CR between the elements and pads the code. The literal is split
    // after \xdf because the following e is a hex digit and would be read as part of the escape.
    QTest::newRow("indented on several lines")
        << Framed("\r\n<RequestResponse>\n  <RequestName>GetInfo</RequestName>\r\n  <Exception>\r  <Code> 5 </Code>\n"
                  "    <Message>Gr\xfc\xdf" "e</Message>\n  </Exception>\n</RequestResponse>")
        << QStringLiteral("Grüße") << false << false;
    QTest::newRow("empty message")
        << Framed("<RequestResponse><Exception><Code>9</Code><Message></Message></Exception></RequestResponse>")
        << QStringLiteral("Salto hat einen Fehler ohne Meldung gemeldet (Code 9).") << false << false;
    // The message consists of blanks and is treated like an empty one, so the text falls back to
    // the code. The code is trimmed: " 0 " is reported as 0.
    QTest::newRow("no message, blank code")
        << Framed("<RequestResponse><Exception><Code> 0 </Code><Message>  </Message></Exception></RequestResponse>")
        << QStringLiteral("Salto hat einen Fehler ohne Meldung gemeldet (Code 0).") << false << false;
    QTest::newRow("padded code and message, as a real server writes them")
        << RealAnswer(QStringLiteral("real_exception.xml")) << QStringLiteral("Unknown request") << false << false;
    QTest::newRow("padded code of a message of blanks still reads as its number")
        << FramedBytes(cRealDeclarationBytes + "<RequestResponse><Exception><Code>\t502 </Code><Message> \n </Message>"
                                               "</Exception></RequestResponse>")
        << QStringLiteral("Salto hat einen Fehler ohne Meldung gemeldet (Code 502).") << false << false;
    // The declaration decides how the bytes are decoded. Ł does not exist in Latin-1, so this row
    // passes only if the answer is read as UTF-8.
    QTest::newRow("message in UTF-8")
        << FramedBytes(cRealDeclarationBytes + "<RequestResponse><Exception><Code>12</Code><Message>Ung\xc3\xbcltiger "
                                               "Parameter: \xc5\x81ukasz</Message></Exception></RequestResponse>")
        << QStringLiteral("Ungültiger Parameter: Łukasz") << false << false;
    // An absent code is treated like an empty text, which is why the message quotes ''. The text
    // "kaputt" from the answer is not passed on.
    QTest::newRow("code missing")
        << Framed("<RequestResponse><Exception><Message>kaputt</Message></Exception></RequestResponse>")
        << QStringLiteral("'' ist kein gültiger Integerwert für Code.") << true << true;
    QTest::newRow("code not a number")
        << Framed("<RequestResponse><Exception><Code>x1</Code><Message>kaputt</Message></Exception></RequestResponse>")
        << QStringLiteral("'x1' ist kein gültiger Integerwert für Code.") << true << true;
}

void TestShip::errorAnswers()
{
    QFETCH(QByteArray, answer);
    QFETCH(QString, error);
    QFETCH(bool, logged);
    QFETCH(bool, copyRemains);
    TScriptedShipServer server;
    QVERIFY(server.Start());
    server.QueueReply(answer);
    auto ship = NewShip(server.Port());
    const QString copy = TempFolder() + QStringLiteral("xmlError.xml");
    // init does not clear the temp folder, so a copy left by an earlier row would be mistaken for
    // one written by this row.
    QFile::remove(copy);
    QString actual;
    QCOMPARE(ship->GetInfo(actual), QString());
    QCOMPARE(actual, error);
    QCOMPARE(TodaysLog().contains(error), logged);
    QCOMPARE(QFile::exists(copy), copyRemains);
    if (copyRemains) {
        QFile file(copy);
        QVERIFY(file.open(QIODevice::ReadOnly));
        // The copy begins with a UTF-8 byte order mark followed directly by the root element, so
        // the frame header and the XML declaration are not part of it.
        QVERIFY(file.readAll().startsWith("\xEF\xBB\xBF<RequestResponse>"));
    }
}

void TestShip::exceptionAnswerTextIsHandedBack()
{
    // A generic row request returns the answer text also when it carries an Exception.
    TScriptedShipServer server;
    QVERIFY(server.Start());
    const QByteArray answer = Framed("<RequestResponse><Exception><Code>4</Code><Message>unbekannt</Message>"
                                     "</Exception></RequestResponse>");
    server.QueueReply(answer);
    auto ship = NewShip(server.Port());
    QString error;
    // The text comes back whole, with everything that Framed puts before the root element. A
    // caller has to look at the error to tell a refusal from data, because the returned text is
    // filled in both cases.
    QCOMPARE(ship->GetDataset(error, QStringLiteral("X")), QString::fromLatin1(answer));
    QCOMPARE(error, QStringLiteral("unbekannt"));
}

void TestShip::answerTextInUtf8()
{
    // The answer text keeps the characters of a UTF-8 answer; its frame counts bytes, not characters.
    TScriptedShipServer server;
    QVERIFY(server.Start());
    const QByteArray answer = FramedBytes(cRealDeclarationBytes + "<RequestResponse><RequestName>Dataset.GetRows"
                                          "</RequestName><Params><Name>J\xc3\xbcrgen \xc5\x81ukasz</Name></Params>"
                                          "</RequestResponse>");
    server.QueueReply(answer);
    auto ship = NewShip(server.Port());
    QString error;
    const QString text = ship->GetDataset(error, QStringLiteral("X"));
    QCOMPARE(error, QString());
    QCOMPARE(text, QString::fromUtf8(answer));
    QVERIFY(text.contains(QStringLiteral("<Name>Jürgen Łukasz</Name>")));
}

// The header announces 999 bytes while declaration and body make up 121. The end tag alone decides
// when the answer is complete; a client waiting for 999 bytes would time out here. The answer also
// shows that "Ok." does not depend on a ProtocolID in Params.
void TestShip::headerLengthIsNotChecked()
{
    TScriptedShipServer server;
    QVERIFY(server.Start());
    server.QueueReply("STP/00/999/" + cDeclaration +
                      "<RequestResponse><RequestName>GetInfo</RequestName><Params/></RequestResponse>");
    auto ship = NewShip(server.Port());
    QString error;
    QCOMPARE(ship->GetInfo(error), QStringLiteral("Ok."));
}

// Reading stops at the first end tag. The trailing <Exception> would turn success into an error if
// it were looked at, and would break the document if it were parsed.
void TestShip::bytesAfterEndTagAreIgnored()
{
    TScriptedShipServer server;
    QVERIFY(server.Start());
    const QByteArray answer = Framed("<RequestResponse><Params/></RequestResponse><Exception>trailing");
    server.QueueReply(answer);
    auto ship = NewShip(server.Port());
    QString error;
    // The end tag is 18 characters long, so the expected text runs from the start of the frame up
    // to and including it.
    QCOMPARE(ship->GetDataset(error, QStringLiteral("X")),
             QString::fromLatin1(answer.left(answer.indexOf("</RequestResponse>") + 18)));
    QCOMPARE(error, QString());
}

// Fixes the life of a connection: it stays open after a successful answer, is closed when the next
// request opens its own, and the last one is closed when the client is destroyed. The retrying
// checks leave the server time to register each change.
void TestShip::secondRequestClosesOpenConnection()
{
    TScriptedShipServer server;
    QVERIFY(server.Start());
    server.QueueReply(InfoAnswer());
    server.QueueReply(InfoAnswer());
    auto ship = NewShip(server.Port());
    QString error;
    QCOMPARE(ship->GetInfo(error), QStringLiteral("Ok."));
    QTRY_COMPARE(server.Connections(), 1);
    QVERIFY(server.ConnectionOpen(0));
    QCOMPARE(ship->GetInfo(error), QStringLiteral("Ok."));
    QTRY_COMPARE(server.Connections(), 2);
    QTRY_VERIFY(!server.ConnectionOpen(0));
    QVERIFY(server.ConnectionOpen(1));
    ship.reset();
    QTRY_VERIFY(!server.ConnectionOpen(1));
}

void TestShip::registryHandsOutOneSharedClient()
{
    TServiceRegistry &registry = TServiceRegistry::Instance();
    // Counts the factory's calls. It must be 0 after registration and 1 however often Ship() is
    // asked, so the client is created on first use and then shared.
    int created = 0;
    registry.RegisterShip([&created] {
        ++created;
        return std::make_shared<TShip>();
    });
    QCOMPARE(created, 0);
    const auto first = registry.Ship();
    // A host set through one handle has to be visible through the next, which is what lets a
    // settings dialog and the code that sends requests work on the same client.
    first->SetcHost(QStringLiteral("aus dem Dialog"));
    QCOMPARE(registry.Ship().get(), first.get());
    QCOMPARE(registry.Ship()->cHost(), QStringLiteral("aus dem Dialog"));
    QCOMPARE(created, 1);
    // The registry outlives this test, while the factory refers to the local counter. It must
    // therefore not be called again once the function has returned.
    registry.Clear();

    // Checks the application's own registration. The registry hands out an interface, and the cast
    // is null unless a TShip stands behind it.
    RegisterServices();
    QVERIFY(dynamic_cast<TShip *>(registry.Ship().get()));
    registry.Clear();
}

// The enum values are stored as int, and simulatorFaults casts them back. An empty error stands
// for a successful call with the result "Ok.".
void TestShip::simulatorFaults_data()
{
    QTest::addColumn<int>("fault");
    QTest::addColumn<QString>("error");
    QTest::newRow("answers") << int(TSimFault::None) << QString();
    QTest::newRow("answers slowly") << int(TSimFault::Slow) << QString();
    QTest::newRow("closes early") << int(TSimFault::CloseEarly)
                                  << QStringLiteral("Salto hat die Verbindung vor dem Ende der Antwort geschlossen.");
    // Garbage without an end tag is never parsed: the client keeps looking for the tag until the
    // connection closes, and reports the closing. Garbage that does carry the tag is covered by
    // brokenAnswerDocuments.
    QTest::newRow("garbage") << int(TSimFault::Garbage)
                             << QStringLiteral("Salto hat die Verbindung vor dem Ende der Antwort geschlossen.");
    QTest::newRow("silent") << int(TSimFault::Silent)
                            << QStringLiteral("Zeitüberschreitung: Salto hat 6000 ms lang keine Daten gesendet, "
                                              "die Antwort ist unvollständig.");
}

void TestShip::simulatorFaults()
{
    QFETCH(int, fault);
    QFETCH(QString, error);
    TSimOptions options;
    options.Fault = static_cast<TSimFault>(fault);
    // Pauses of 20 ms stay far below the read limit of 6000 ms, so the slow row has to succeed.
    options.iSlowPauseMs = 20;
    TSimThread sim(options);
    const quint16 port = sim.Launch();
    auto ship = NewShip(port);
    QString actual;
    QCOMPARE(ship->GetInfo(actual), error.isEmpty() ? QStringLiteral("Ok.") : QString());
    QCOMPARE(actual, error);
}

// Talks to the simulator through a bare socket, because the subject is the simulator's reply and
// not the client's reading of it. The waitFor calls block this thread, which works because the
// simulator runs in its own.
void TestShip::simulatorAnswersUnknownRequestWithException()
{
    TSimThread sim(TSimOptions{});
    const quint16 port = sim.Launch();
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, port);
    QVERIFY(socket.waitForConnected(5000));
    socket.write(Framed("<RequestResponse><RequestName>Door.Open</RequestName><Params/></RequestResponse>") + "\r\n");
    QByteArray answer;
    // The answer may arrive in several pieces, so they are gathered until the end tag is there.
    // Five seconds of silence or a closed connection also end the loop, and the checks below then
    // show what had come.
    while (!answer.contains("</RequestResponse>") && socket.waitForReadyRead(5000))
        answer += socket.readAll();
    QVERIFY2(answer.startsWith("STP/00/"), answer.constData());
    QVERIFY(answer.contains("<Exception><Code>502</Code><Message>Unknown request: Door.Open</Message></Exception>"));
}

void TestShip::endlessAnswersAreCutOff_data()
{
    QTest::addColumn<bool>("flood");
    QTest::addColumn<QString>("error");
    // One byte every 100 ms keeps each wait short of its limit; only the deadline of the exchange ends it.
    QTest::newRow("trickle that never ends")
        << false
        << QStringLiteral("Zeitüberschreitung: Salto hat die Antwort nicht innerhalb von 2 Sekunden vollständig "
                          "gesendet, sie wird nicht weiter gelesen.");
    QTest::newRow("stream that never ends")
        << true << QStringLiteral("Die Antwort von Salto ist größer als 1 MB und wird nicht weiter gelesen.");
}

// Both limits are set for both rows, but each row meets only one. At ten bytes a second the
// trickle sends about 20 bytes before the 2000 ms are over, while the flood passes 1 MB first. The
// messages show the limits converted to seconds and MB.
void TestShip::endlessAnswersAreCutOff()
{
    QFETCH(bool, flood);
    QFETCH(QString, error);
    TScriptedShipServer server;
    QVERIFY(server.Start());
    const QByteArray head = Framed("<RequestResponse><RequestName>GetInfo</RequestName><Params>");
    if (flood)
        server.QueueFlood(head);
    else
        server.QueueTrickle(head, 100);
    auto ship = NewShip(server.Port());
    ship->SetAnswerDeadlineMs(2000);
    ship->SetMaxAnswerBytes(1024 * 1024);
    QString actual;
    QCOMPARE(ship->GetInfo(actual), QString());
    QCOMPARE(actual, error);
    QVERIFY2(TodaysLog().contains(QStringLiteral(" | ") + error), qPrintable(TodaysLog()));
    // Confirms from the server's side that the intended case took place: the flood had really sent
    // more than the limit when it was cut off.
    QVERIFY(server.Sent(0) > (flood ? 1024 * 1024 : 2));
    QTRY_VERIFY(!server.ConnectionOpen(0));

    // The shared client is whole afterwards.
    server.QueueReply(InfoAnswer());
    QCOMPARE(ship->GetInfo(actual), QStringLiteral("Ok."));
    QCOMPARE(actual, QString());
}

void TestShip::brokenAnswerDocuments_data()
{
    // The end tag arrives, so the exchange is complete, but what came is no readable document.
    QTest::addColumn<QString>("operation");
    QTest::addColumn<QByteArray>("answer");
    QTest::addColumn<QString>("error");
    QTest::addColumn<bool>("logged");
    // One whole user comes before the cut. The reader must not keep it, so the table is expected
    // to hold no rows afterwards.
    const QByteArray cutUserList = Framed("<RequestResponse><RequestName>SaltoDBUserList.Read</RequestName><Params>"
                                          "<SaltoDBUserList>" + UserXml("P001") +
                                          "<SaltoDBUser><ExtUserID>P0</RequestResponse>");
    // QByteArrayLiteral takes the length from the literal. Built from a plain C string, the array
    // would end at the leading zero byte and be empty.
    const QByteArray garbage = QByteArrayLiteral("\x00\xff\xfe\x01 kein XML \x02</RequestResponse>");
    const QByteArray cutKeyData = Framed("<RequestResponse><RequestName>Encoder.SaltoDBUser.GetKeyBinaryData"
                                         "</RequestName><Params><MifareBinaryData><BlockBinaryDataList>"
                                         "<BlockBinaryData><SectorID>5</Sec</RequestResponse>");
    // A user list that cannot be read says so and why.
    const QString unreadable = QStringLiteral("Die Benutzerdaten von Salto konnten nicht gelesen werden: ");
    // The position depends on the length of what UserXml produces, so a change to that helper
    // moves this number.
    const QString cutOff = QStringLiteral("Die Antwort von Salto ist kein gültiges XML (Start-end tags mismatch, "
                                          "Position 1811).");
    const QString beforeRoot = QStringLiteral("Die Antwort von Salto ist kein gültiges XML: Text vor dem Wurzelelement.");
    QTest::newRow("user list cut off inside a user") << QStringLiteral("list") << cutUserList << unreadable + cutOff << false;
    QTest::newRow("user list of garbage") << QStringLiteral("list") << garbage << unreadable + beforeRoot << false;
    QTest::newRow("key status from a cut-off list")
        << QStringLiteral("status") << cutUserList << unreadable + cutOff << false;
    // Everything from the root element through "</Sec" is 160 characters long, so the position
    // counts from the root and leaves out the frame header and the declaration.
    QTest::newRow("Mifare key data cut off")
        << QStringLiteral("mifare") << cutKeyData
        << QStringLiteral("GetBinaryData Request Error: Die Antwort von Salto ist kein gültiges XML "
                          "(Start-end tags mismatch, Position 160).")
        << true;
    QTest::newRow("Mifare key data of garbage")
        << QStringLiteral("mifare") << garbage
        << QStringLiteral("GetBinaryData Request Error: Die Antwort von Salto ist kein gültiges XML: "
                          "Text vor dem Wurzelelement.")
        << true;
    QTest::newRow("error answer cut off")
        << QStringLiteral("info")
        << Framed("<RequestResponse><Exception><Code>7</Code><Message>Datenbank</Mess</RequestResponse>")
        << QStringLiteral("Die Antwort von Salto ist kein gültiges XML (Start-end tags mismatch, Position 65).")
        << true;
}

void TestShip::brokenAnswerDocuments()
{
    QFETCH(QString, operation);
    QFETCH(QByteArray, answer);
    QFETCH(QString, error);
    QFETCH(bool, logged);
    TScriptedShipServer server;
    QVERIFY(server.Start());
    server.QueueReply(answer);
    auto ship = NewShip(server.Port());
    // The filled start value shows that each operation replaces an old error text instead of
    // appending to it.
    QString actual = QStringLiteral("vorher");
    if (operation == QStringLiteral("list")) {
        TPersonTable table;
        QVERIFY(!ship->GetUserListTab(actual, table, QString()));
        QCOMPARE(table.TotalRowCount(), 0);
        // A failed load must also end its append phase, or the table would be left waiting for
        // rows that no longer come.
        QVERIFY(!table.IsAppending());
    } else if (operation == QStringLiteral("status")) {
        int status = -7;
        QString romCode = QStringLiteral("alt");
        QVERIFY(!ship->GetUserKeyStatusAndRomCode(actual, QStringLiteral("P001"), status, romCode));
        // On failure the status keeps the caller's value while the ROM code is emptied, so callers
        // have to go by the return value and not by the status.
        QCOMPARE(status, -7);
        QCOMPARE(romCode, QString());
    } else if (operation == QStringLiteral("mifare")) {
        QCOMPARE(ship->GetBinaryData(QStringLiteral("P001"), QStringLiteral("04A1"), actual), QString());
    } else {
        QCOMPARE(ship->GetInfo(actual), QString());
    }
    QCOMPARE(actual, error);
    // Every string contains the empty one, so the emptiness check keeps a row without an error
    // text from counting as logged. Unreadable user lists are expected without a log entry, key
    // data and info answers with one.
    QCOMPARE(!error.isEmpty() && TodaysLog().contains(error), logged);
}

void TestShip::userListBrokenOnALaterPage_data()
{
    QTest::addColumn<QByteArray>("secondPage");
    QTest::addColumn<bool>("closeAfter");
    QTest::addColumn<QString>("error");
    // The second page begins with P075, the last person of the first page, as the overlap of two
    // consecutive pages.
    const QByteArray page = UserListAnswer(QList<QByteArray>{"P075", "P076", "P077"});
    QTest::newRow("connection closes inside the page")
        << page.left(page.size() / 2) << true
        << QStringLiteral("Salto hat die Verbindung vor dem Ende der Antwort geschlossen.");
    const QString unreadable = QStringLiteral("Die Benutzerdaten von Salto konnten nicht gelesen werden: ");
    // Cut at the ID of the third user, so P075 and P076 are complete in the text. The expected row
    // count still stops at the first page, because a page is taken over as a whole or not at all.
    // The position depends on UserXml here too.
    QTest::newRow("page cut off, end tag there")
        << page.left(page.indexOf("P077")) + "</RequestResponse>" << false
        << unreadable + QStringLiteral("Die Antwort von Salto ist kein gültiges XML (Start-end tags mismatch, "
                                       "Position 3500).");
    QTest::newRow("page of garbage") << QByteArrayLiteral("\x00\xff garbage </RequestResponse>") << false
                                     << unreadable +
                                            QStringLiteral("Die Antwort von Salto ist kein gültiges XML: Text vor "
                                                           "dem Wurzelelement.");
    QTest::newRow("error answer")
        << Framed("<RequestResponse><Exception><Code>7</Code><Message>Datenbank gesperrt</Message></Exception>"
                  "</RequestResponse>")
        << false << QStringLiteral("Datenbank gesperrt");
}

void TestShip::userListBrokenOnALaterPage()
{
    // The load promises the rows of the pages read before the failure, whole, and nothing of the broken page.
    QFETCH(QByteArray, secondPage);
    QFETCH(bool, closeAfter);
    QFETCH(QString, error);
    TScriptedShipServer server;
    QVERIFY(server.Start());
    QList<QByteArray> first;
    // Builds a full page with padded IDs, 7 becoming "P007". A full page makes the client ask for
    // another, and that request gets the broken answer.
    for (int i = 1; i <= TShip::cPageSize; ++i)
        first << "P" + QByteArray::number(i).rightJustified(3, '0');
    server.QueueReply(UserListAnswer(first));
    server.QueueReply(secondPage, closeAfter);
    auto ship = NewShip(server.Port());
    TPersonTable table;
    QString actual = QStringLiteral("vorher");
    QVERIFY(!ship->GetUserListTab(actual, table, QString()));
    QCOMPARE(actual, error);
    QCOMPARE(table.TotalRowCount(), TShip::cPageSize);
    QCOMPARE(table.RecordAt(0).cExtUserID, QStringLiteral("P001"));
    QCOMPARE(table.RecordAt(TShip::cPageSize - 1).cExtUserID, QStringLiteral("P075"));
    QVERIFY(!table.IsAppending());
    // Each page travels over a connection of its own, and the failed page is not requested a
    // second time.
    QCOMPARE(server.Connections(), 2);
}

void TestShip::simulatorProcessFaults_data()
{
    QTest::addColumn<QString>("fault");
    QTest::addColumn<QString>("error");
    QTest::newRow("none") << QStringLiteral("none") << QString();
    QTest::newRow("slow") << QStringLiteral("slow") << QString();
    QTest::newRow("silent") << QStringLiteral("silent")
                            << QStringLiteral("Zeitüberschreitung: Salto hat 6000 ms lang keine Daten gesendet, "
                                              "die Antwort ist unvollständig.");
    QTest::newRow("close-early") << QStringLiteral("close-early")
                                 << QStringLiteral("Salto hat die Verbindung vor dem Ende der Antwort geschlossen.");
    QTest::newRow("garbage") << QStringLiteral("garbage")
                             << QStringLiteral("Salto hat die Verbindung vor dem Ende der Antwort geschlossen.");
    QTest::newRow("trickle") << QStringLiteral("trickle")
                             << QStringLiteral("Zeitüberschreitung: Salto hat die Antwort nicht innerhalb von 2 "
                                               "Sekunden vollständig gesendet, sie wird nicht weiter gelesen.");
    QTest::newRow("flood") << QStringLiteral("flood")
                           << QStringLiteral("Die Antwort von Salto ist größer als 1 MB und wird nicht weiter "
                                             "gelesen.");
}

void TestShip::simulatorProcessFaults()
{
    // The same faults from the stand-in as an operator's desk meets it: a process of its own.
    QFETCH(QString, fault);
    QFETCH(QString, error);
    const QString bin = qEnvironmentVariable("BADGORA_BIN");
    if (bin.isEmpty())
        QSKIP("BADGORA_BIN is not set");
    QProcess sim;
    // Three users and pauses of 20 ms keep the process quick. The name of the row's fault goes to
    // the command line unchanged, so it must be one the program knows.
    sim.start(bin + QStringLiteral("/ship-sim"), {QStringLiteral("--users"), QStringLiteral("3"),
                                                  QStringLiteral("--fault"), fault, QStringLiteral("--slow-ms"),
                                                  QStringLiteral("20")});
    QVERIFY(sim.waitForStarted());
    // The program prints its port as the first line of its output. Waiting for a whole line avoids
    // reading half a number, and text that is no number becomes 0 and fails the check below.
    QTRY_VERIFY(sim.canReadLine());
    const quint16 port = sim.readLine().trimmed().toUShort();
    QVERIFY(port != 0);
    auto ship = NewShip(port);
    if (fault == QStringLiteral("trickle"))
        ship->SetAnswerDeadlineMs(2000); // else the silence before it would end the wait
    ship->SetMaxAnswerBytes(1024 * 1024);
    QString actual;
    QCOMPARE(ship->GetInfo(actual), error.isEmpty() ? QStringLiteral("Ok.") : QString());
    QCOMPARE(actual, error);
    // Each fault has to be logged as well. The row's emptiness is checked first because an empty
    // text is contained in any log.
    QCOMPARE(!error.isEmpty() && TodaysLog().contains(error), !error.isEmpty());
    // The simulator goes on serving after the request, so it has to be ended from here; waiting
    // afterwards collects the process before its object is destroyed.
    sim.kill();
    sim.waitForFinished();
}

void TestShip::everyFailureNamesItsReason_data()
{
    // Callers take an empty error text for success: each way an operation fails must say why, and only an
    // answer that was read and lacks the person says that SALTO does not know them.
    QTest::addColumn<QString>("operation");
    QTest::addColumn<QString>("host");
    QTest::addColumn<QString>("extUserID");
    QTest::addColumn<QByteArray>("answer"); // empty: no request may be sent
    QTest::addColumn<QString>("error");     // the whole text, or its beginning when it ends in ": "
    const QString unreadable = QStringLiteral("Die Benutzerdaten von Salto konnten nicht gelesen werden: ");
    const QString host = QStringLiteral("127.0.0.1");
    const QString p001 = QStringLiteral("P001");
    const QByteArray garbage = QByteArrayLiteral("\x00\xff kein XML </RequestResponse>");
    const QByteArray noStatus = UserListAnswer(UserXml("P001", {{"CurrentKeyStatus", "viele"}}));
    const QByteArray noDate = UserListAnswer(UserXml("P001", {{"UserExpiration", "irgendwann"}}));
    const QByteArray otherUser = UserListAnswer(QList<QByteArray>{"P002"});
    // Well-formed, but no user list at all: it must not read as an empty one.
    const QByteArray noList = Framed("<RequestResponse><RequestName>SaltoDBUserList.Read</RequestName><Params>"
                                     "<EOF>1</EOF></Params></RequestResponse>");
    const QString noListError =
        unreadable + QStringLiteral("Die Antwort enthält keine Benutzerliste (SaltoDBUserList).");
    const QByteArray fault = Framed("<RequestResponse><Exception><Code>7</Code><Message>Datenbank gesperrt</Message>"
                                    "</Exception></RequestResponse>");

    QTest::newRow("key status: person not in the answer")
        << QStringLiteral("status") << host << p001 << otherUser
        << QStringLiteral("Die Person \"P001\" ist in SALTO nicht vorhanden.");
    QTest::newRow("key status: answer no document") << QStringLiteral("status") << host << p001 << garbage << unreadable;
    QTest::newRow("key status: answer without user list")
        << QStringLiteral("status") << host << p001 << noList << noListError;
    QTest::newRow("key status: answer of another request")
        << QStringLiteral("status") << host << p001 << InfoAnswer() << noListError;
    QTest::newRow("key status: status not a number") << QStringLiteral("status") << host << p001 << noStatus << unreadable;
    QTest::newRow("key status: error answer")
        << QStringLiteral("status") << host << p001 << fault << QStringLiteral("Datenbank gesperrt");
    QTest::newRow("one user: answer no document") << QStringLiteral("user") << host << p001 << garbage << unreadable;
    QTest::newRow("one user: date not a date") << QStringLiteral("user") << host << p001 << noDate << unreadable;
    QTest::newRow("one user: answer without user list")
        << QStringLiteral("user") << host << p001 << noList << noListError;
    QTest::newRow("one user: no ExtUserID")
        << QStringLiteral("user") << host << QString() << QByteArray() << QStringLiteral("Keine ExtUserID angegeben.");
    QTest::newRow("user list: answer no document") << QStringLiteral("list") << host << QString() << garbage << unreadable;
    QTest::newRow("user list: date not a date") << QStringLiteral("list") << host << QString() << noDate << unreadable;
    QTest::newRow("user list: answer without user list")
        << QStringLiteral("list") << host << QString() << noList << noListError;
    QTest::newRow("cancel: no host")
        << QStringLiteral("cancel") << QString() << p001 << QByteArray()
        << QStringLiteral(" Prüfen Sie die SHIP Server Einstellungen.");
    QTest::newRow("cancel: no ExtUserID")
        << QStringLiteral("cancel") << host << QString() << QByteArray() << QStringLiteral("Keine ExtUserID angegeben.");
    QTest::newRow("cancel: error answer")
        << QStringLiteral("cancel") << host << p001 << fault << QStringLiteral("Datenbank gesperrt");
    QTest::newRow("info: no host")
        << QStringLiteral("info") << QString() << QString() << QByteArray()
        << QStringLiteral(" Prüfen Sie die SHIP Server Einstellungen.");
    QTest::newRow("info: error answer") << QStringLiteral("info") << host << QString() << fault << QStringLiteral("Datenbank gesperrt");
    QTest::newRow("Mifare key data: answer no document")
        << QStringLiteral("mifare") << host << p001 << garbage << QStringLiteral("GetBinaryData Request Error: ");
}

void TestShip::everyFailureNamesItsReason()
{
    QFETCH(QString, operation);
    QFETCH(QString, host);
    QFETCH(QString, extUserID);
    QFETCH(QByteArray, answer);
    QFETCH(QString, error);
    TScriptedShipServer server;
    QVERIFY(server.Start());
    // Nothing is queued for rows that must fail beforehand. The connection count at the end then
    // expects 0 for them and exactly 1 for the others, which also rules out a silent second
    // attempt.
    if (!answer.isEmpty())
        server.QueueReply(answer);
    auto ship = NewShip(server.Port());
    // Replaces the host set by NewShip. An empty value here makes the rows without a host.
    ship->SetcHost(host);

    QString actual;
    // The operations signal failure differently, some by returning false and some by an empty
    // text. Each branch reduces that to one flag.
    bool failed = false;
    if (operation == QStringLiteral("status")) {
        int status = -7;
        QString romCode = QStringLiteral("alt");
        failed = !ship->GetUserKeyStatusAndRomCode(actual, extUserID, status, romCode);
        QCOMPARE(status, -7);
        QCOMPARE(romCode, QString());
    } else if (operation == QStringLiteral("user") || operation == QStringLiteral("list")) {
        TPersonTable table;
        table.Open();
        failed = operation == QStringLiteral("user") ? !ship->GetUserToTab(actual, table, extUserID)
                                                     : !ship->GetUserListTab(actual, table, QString());
        // No row may be left behind for an answer that failed, not even one whose other fields
        // were readable.
        QCOMPARE(table.TotalRowCount(), 0);
    } else if (operation == QStringLiteral("cancel")) {
        failed = !ship->SetUserCancelKey(actual, extUserID);
    } else if (operation == QStringLiteral("info")) {
        failed = ship->GetInfo(actual).isEmpty();
    } else {
        failed = ship->GetBinaryData(extUserID, QStringLiteral("04A1"), actual).isEmpty();
    }

    QVERIFY(failed);
    // Texts ending in ": " are beginnings whose rest depends on the kind of defect. The size check
    // demands that something follows, so a bare beginning without a reason fails.
    if (error.endsWith(QStringLiteral(": "))) {
        // The reason follows the fixed beginning.
        QVERIFY2(actual.startsWith(error) && actual.size() > error.size(), qPrintable(actual));
    } else {
        QCOMPARE(actual, error);
    }
    QCOMPARE(server.Connections(), answer.isEmpty() ? 0 : 1);
}

// The guiless main provides a QCoreApplication, which the sockets, the process and the retrying
// checks need for their events, without requiring a display. The generated moc code is included
// below because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(TestShip)
#include "tst_ship.moc"
