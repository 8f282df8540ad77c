#include "ShipTestData.h"
#include "TScriptedShipServer.h"
#include "TSimThread.h"

#include "app/UServices.h"
#include "foundation/UFolders.h"
#include "foundation/UServiceRegistry.h"
#include "foundation/USettings.h"
#include "ship/UShip.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>

namespace {

const QByteArray &cDeclaration = cShipDeclarationBytes;

QByteArray InfoAnswer()
{
    return Framed("<RequestResponse><RequestName>GetInfo</RequestName><Params><ProtocolID>SHIP</ProtocolID>"
                  "</Params></RequestResponse>");
}

} // namespace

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
    void silenceAfterPartialAnswerTimesOut();
    void serverClosesBeforeEndTag();
    void answerBeyondTheLimitIsNotRead();
    void errorAnswers_data();
    void errorAnswers();
    void exceptionAnswerTextIsHandedBack();
    void headerLengthIsNotChecked();
    void bytesAfterEndTagAreIgnored();
    void secondRequestClosesOpenConnection();
    void registryHandsOutOneSharedClient();

    void simulatorFaults_data();
    void simulatorFaults();
    void simulatorAnswersUnknownRequestWithException();

private:
    std::unique_ptr<TShip> NewShip(quint16 APort);

    QTemporaryDir FHome;
    QTemporaryDir FTemp;
};

void TestShip::initTestCase()
{
    QVERIFY(FHome.isValid() && FTemp.isValid());
    qputenv("BADGORA_HOME", FHome.path().toLocal8Bit());
    qputenv("TEMP", FTemp.path().toLocal8Bit());
}

void TestShip::init()
{
    QFile::remove(ConfigIniPath());
    QDir(LogFolder()).removeRecursively();
}

std::unique_ptr<TShip> TestShip::NewShip(quint16 APort)
{
    auto ship = std::make_unique<TShip>();
    ship->SetcHost(QStringLiteral("127.0.0.1"));
    ship->SetcPort(QString::number(APort));
    return ship;
}

void TestShip::getInfoOnTheWire()
{
    TScriptedShipServer server;
    QVERIFY(server.Start());
    server.QueueReply(InfoAnswer());
    auto ship = NewShip(server.Port());
    QString error = QStringLiteral("alt");
    QCOMPARE(ship->GetInfo(error), QStringLiteral("Ok."));
    QCOMPARE(error, QString());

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
    QTest::newRow("empty port becomes 7700") << QByteArray("[SHIP]\r\nHost=salto\r\nPort=\r\n")
                                             << QStringLiteral("salto") << QStringLiteral("7700") << true;
    QTest::newRow("no host: not active") << QByteArray("[SHIP]\r\nPort=7800\r\n") << QString() << QStringLiteral("7800")
                                         << false;
    QTest::newRow("no file") << QByteArray() << QString() << QStringLiteral("7700") << false;
}

void TestShip::loadAndSave()
{
    QFETCH(QByteArray, ini);
    QFETCH(QString, host);
    QFETCH(QString, port);
    QFETCH(bool, active);
    if (!ini.isNull()) {
        QFile file(ConfigIniPath());
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(ini);
    }
    TShip ship;
    QCOMPARE(ship.cHost(), host);
    QCOMPARE(ship.cPort(), port);
    QCOMPARE(ship.bActive(), active);

    ship.SetcHost(QStringLiteral("neu"));
    ship.SetcPort(QStringLiteral("7701"));
    QVERIFY(ship.Save());
    QCOMPARE(ReadConfigIni(QStringLiteral("SHIP"), QStringLiteral("Host")), QStringLiteral("neu"));
    QCOMPARE(ReadConfigIni(QStringLiteral("SHIP"), QStringLiteral("Port")), QStringLiteral("7701"));
    ship.SetcHost(QString());
    QVERIFY(!ship.Save());
    QVERIFY(!ship.bActive());
}

void TestShip::portNotANumberConnectsTo7700()
{
    TScriptedShipServer server;
    if (!server.Start(TShip::cDefaultPort))
        QSKIP("port 7700 is taken on this machine");
    server.QueueReply(InfoAnswer());
    TShip ship;
    ship.SetcHost(QStringLiteral("127.0.0.1"));
    ship.SetcPort(QStringLiteral("abc"));
    QString error;
    QCOMPARE(ship.GetInfo(error), QStringLiteral("Ok."));
    QCOMPARE(server.Connections(), 1);
}

void TestShip::emptyPortFailsWithoutTraffic()
{
    TScriptedShipServer server;
    QVERIFY(server.Start());
    auto ship = NewShip(server.Port());
    ship->SetcPort(QString());
    const QString hint = QStringLiteral(" Prüfen Sie die SHIP Server Einstellungen.");
    QString error;
    int status = -1;
    QString romCode;
    QCOMPARE(ship->GetInfo(error), QString());
    QCOMPARE(error, hint);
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

void TestShip::charactersOutsideLatin1TravelAsQuestionMark()
{
    TScriptedShipServer server;
    QVERIFY(server.Start());
    server.QueueReply(Framed("<RequestResponse><RequestName>Dataset.GetRows</RequestName><Params/></RequestResponse>"));
    auto ship = NewShip(server.Port());
    QString error;
    ship->GetDataset(error, QStringLiteral("Zähler€"));
    QCOMPARE(error, QString());

    const QByteArray wire = server.Received(0);
    QVERIFY(wire.contains("<DBEntityName>Z\xe4hler?</DBEntityName>"));
    // n counts the characters, which are the bytes between the header and CR LF.
    const qsizetype headerEnd = wire.indexOf('/', 7) + 1;
    QCOMPARE(wire.mid(7, headerEnd - 8).toInt(), wire.size() - headerEnd - 2);
}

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
    TScriptedShipServer server;
    QVERIFY(server.Start());
    const quint16 port = server.Port();
    server.Stop();
    auto ship = NewShip(port);
    QString error;
    QCOMPARE(ship->GetInfo(error), QString());
    QCOMPARE(error, QStringLiteral("Es konnte keine Verbindung zu Salto aufgebaut werden."));
    QCOMPARE(TodaysLog(), QString());

    // The shared object stays usable after a failure.
    TScriptedShipServer second;
    QVERIFY(second.Start());
    second.QueueReply(InfoAnswer());
    ship->SetcPort(QString::number(second.Port()));
    QCOMPARE(ship->GetInfo(error), QStringLiteral("Ok."));
    QCOMPARE(error, QString());
}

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
    QVERIFY2(timer.elapsed() >= TShip::cReadWaitMs - 100, qPrintable(QString::number(timer.elapsed())));
    QVERIFY(error.contains(QStringLiteral("6000 ms")));
    QVERIFY2(TodaysLog().contains(QStringLiteral(" | ") + error), qPrintable(TodaysLog()));
    QTRY_VERIFY(!server.ConnectionOpen(0));
}

void TestShip::serverClosesBeforeEndTag()
{
    TScriptedShipServer server;
    QVERIFY(server.Start());
    server.QueueReply(Framed("<RequestResponse><RequestName>GetInfo</Request"), true);
    auto ship = NewShip(server.Port());
    QString error;
    QElapsedTimer timer;
    timer.start();
    QCOMPARE(ship->GetInfo(error), QString());
    QVERIFY(timer.elapsed() < TShip::cReadWaitMs);
    QCOMPARE(error, QStringLiteral("Salto hat die Verbindung vor dem Ende der Antwort geschlossen."));
    QVERIFY(TodaysLog().contains(error));
}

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
    QTest::newRow("exception beside data")
        << Framed("<RequestResponse><RequestName>GetInfo</RequestName><Params><ProtocolID>SHIP</ProtocolID></Params>"
                  "<Exception><Code>3</Code><Message>Zugriff verweigert</Message></Exception></RequestResponse>")
        << QStringLiteral("Zugriff verweigert") << false << false;
    QTest::newRow("indented on several lines")
        << Framed("\r\n<RequestResponse>\n  <RequestName>GetInfo</RequestName>\r\n  <Exception>\r  <Code> 5 </Code>\n"
                  "    <Message>Gr\xfc\xdf" "e</Message>\n  </Exception>\n</RequestResponse>")
        << QStringLiteral("Grüße") << false << false;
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
    QFile::remove(copy);
    QString actual;
    QCOMPARE(ship->GetInfo(actual), QString());
    QCOMPARE(actual, error);
    QCOMPARE(TodaysLog().contains(error), logged);
    QCOMPARE(QFile::exists(copy), copyRemains);
    if (copyRemains) {
        QFile file(copy);
        QVERIFY(file.open(QIODevice::ReadOnly));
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
    QCOMPARE(ship->GetDataset(error, QStringLiteral("X")), QString::fromLatin1(answer));
    QCOMPARE(error, QStringLiteral("unbekannt"));
}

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

void TestShip::bytesAfterEndTagAreIgnored()
{
    TScriptedShipServer server;
    QVERIFY(server.Start());
    const QByteArray answer = Framed("<RequestResponse><Params/></RequestResponse><Exception>trailing");
    server.QueueReply(answer);
    auto ship = NewShip(server.Port());
    QString error;
    QCOMPARE(ship->GetDataset(error, QStringLiteral("X")),
             QString::fromLatin1(answer.left(answer.indexOf("</RequestResponse>") + 18)));
    QCOMPARE(error, QString());
}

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
    int created = 0;
    registry.RegisterShip([&created] {
        ++created;
        return std::make_shared<TShip>();
    });
    QCOMPARE(created, 0);
    const auto first = registry.Ship();
    first->SetcHost(QStringLiteral("aus dem Dialog"));
    QCOMPARE(registry.Ship().get(), first.get());
    QCOMPARE(registry.Ship()->cHost(), QStringLiteral("aus dem Dialog"));
    QCOMPARE(created, 1);
    registry.Clear();

    RegisterServices();
    QVERIFY(dynamic_cast<TShip *>(registry.Ship().get()));
    registry.Clear();
}

void TestShip::simulatorFaults_data()
{
    QTest::addColumn<int>("fault");
    QTest::addColumn<QString>("error");
    QTest::newRow("answers") << int(TSimFault::None) << QString();
    QTest::newRow("answers slowly") << int(TSimFault::Slow) << QString();
    QTest::newRow("closes early") << int(TSimFault::CloseEarly)
                                  << QStringLiteral("Salto hat die Verbindung vor dem Ende der Antwort geschlossen.");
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
    options.iSlowPauseMs = 20;
    TSimThread sim(options);
    const quint16 port = sim.Launch();
    auto ship = NewShip(port);
    QString actual;
    QCOMPARE(ship->GetInfo(actual), error.isEmpty() ? QStringLiteral("Ok.") : QString());
    QCOMPARE(actual, error);
}

void TestShip::simulatorAnswersUnknownRequestWithException()
{
    TSimThread sim(TSimOptions{});
    const quint16 port = sim.Launch();
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, port);
    QVERIFY(socket.waitForConnected(5000));
    socket.write(Framed("<RequestResponse><RequestName>Door.Open</RequestName><Params/></RequestResponse>") + "\r\n");
    QByteArray answer;
    while (!answer.contains("</RequestResponse>") && socket.waitForReadyRead(5000))
        answer += socket.readAll();
    QVERIFY2(answer.startsWith("STP/00/"), answer.constData());
    QVERIFY(answer.contains("<Exception><Code>502</Code><Message>Unknown request: Door.Open</Message></Exception>"));
}

QTEST_GUILESS_MAIN(TestShip)
#include "tst_ship.moc"
