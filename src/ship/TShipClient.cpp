#include "ship/TShipClient.h"

#include "foundation/ULog.h"
#include "foundation/UProgress.h"
#include "foundation/USettings.h"
#include "ship/UShipAnswer.h"
#include "ship/UShipRequest.h"
#include "ship/xmlBinaryData.h"
#include "ship/xmlSaltoDBError.h"
#include "ship/xmlSaltoDBUserList.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QLocale>
#include <QScopeGuard>
#include <QSslConfiguration>
#include <QSslSocket>
#include <QTcpSocket>

#include <utility>

namespace {

const QString cSection = QStringLiteral("SHIP");
constexpr int cFirstKeySector = 5;
constexpr int cLastKeySector = 15;

// Callers take an empty error text for success, so every failure below names its reason.
QString UnreadableUserList(const QString &AReason)
{
    return QStringLiteral("Die Benutzerdaten von Salto konnten nicht gelesen werden: ") + AReason;
}

QString NoExtUserID()
{
    return QStringLiteral("Keine ExtUserID angegeben.");
}

// The user list of an answer read as a document. An answer without one (another request's answer, or one
// that lost its Params) says nothing about any person: it is unreadable, never an empty list, so that it
// cannot read as "SALTO does not know this person".
IXMLSaltoDBUserListType UserListOf(const pugi::xml_document &ADoc)
{
    const pugi::xml_node list = ADoc.document_element().child("Params").child("SaltoDBUserList");
    if (!list)
        throw EXMLReadError(QStringLiteral("Die Antwort enthält keine Benutzerliste (SaltoDBUserList)."));
    return IXMLSaltoDBUserListType(list);
}

} // namespace

TShipClient::TShipClient() : FTcpClient(std::make_unique<QTcpSocket>())
{
    FbActive = Load();
}

TShipClient::~TShipClient()
{
    CloseConnection();
}

bool TShipClient::Load()
{
    FcHost = ReadConfigIni(cSection, QStringLiteral("Host"), QString());
    FcPort = ReadConfigIni(cSection, QStringLiteral("Port"), QString());
    if (FcPort.isEmpty())
        FcPort = QString::number(cDefaultPort);
    FbActive = !FcHost.isEmpty();
    LoadTransport();
    return FbActive;
}

void TShipClient::SetTransport(TShipTransport ATransport, const TShipHttpsSettings &AHttps)
{
    FTransport = ATransport;
    FHttps = AHttps;
    FTransportError.clear();
}

void TShipClient::LoadTransport()
{
    FTransport = TShipTransport::Tcp;
    FHttps = TShipHttpsSettings();
    FTransportError.clear();
    const QString transport = ReadConfigIni(cSection, QStringLiteral("Transport"), QString()).trimmed().toLower();
    if (transport == QStringLiteral("https")) {
        FTransport = TShipTransport::Https;
    } else if (!transport.isEmpty() && transport != QStringLiteral("tcp")) {
        FTransportError = QStringLiteral("Die SHIP-Übertragung \"%1\" ([SHIP] Transport) ist unbekannt; "
                                         "möglich sind \"tcp\" und \"https\".")
                              .arg(transport);
        return;
    }
    if (FTransport != TShipTransport::Https)
        return;
    const QString path = ReadConfigIni(cSection, QStringLiteral("Path"), QString()).trimmed();
    if (!path.isEmpty())
        FHttps.cPath = path;
    const QString check = ReadConfigIni(cSection, QStringLiteral("CertCheck"), QString()).trimmed().toLower();
    if (check == QStringLiteral("pinned")) {
        FHttps.CertCheck = TShipCertCheck::Pinned;
    } else if (!check.isEmpty() && check != QStringLiteral("system")) {
        FTransportError = QStringLiteral("Die Zertifikatsprüfung \"%1\" ([SHIP] CertCheck) ist unbekannt; "
                                         "möglich sind \"system\" und \"pinned\".")
                              .arg(check);
        return;
    }
    FHttps.cCertFingerprint = ReadConfigIni(cSection, QStringLiteral("CertFingerprint"), QString()).trimmed();
    // The key is kept protected like the card keys; a plain value would lie readable in CONFIG.INI.
    const QString stored = ReadConfigIni(cSection, QStringLiteral("Key"), QString());
    if (stored.isEmpty())
        return;
    QString error;
    if (stored.size() < 2 || !stored.startsWith(QLatin1Char('*')) || !stored.endsWith(QLatin1Char('*'))) {
        FTransportError = QStringLiteral("Der SHIP-Schlüssel ([SHIP] Key) ist nicht geschützt gespeichert. Bitte im "
                                         "Einstellungsdialog eingeben oder mit \"badgoractl config set-key SHIP Key "
                                         "WERT\" speichern.");
    } else if (!ReadStoredKey(stored, FHttps.cKey, error)) {
        FTransportError = QStringLiteral("Der SHIP-Schlüssel ([SHIP] Key) kann nicht gelesen werden: ") + error;
    }
}

bool TShipClient::Save()
{
    WriteConfigIni(cSection, QStringLiteral("Host"), FcHost);
    WriteConfigIni(cSection, QStringLiteral("Port"), FcPort);
    WriteConfigIni(cSection, QStringLiteral("Transport"),
                   FTransport == TShipTransport::Https ? QStringLiteral("https") : QStringLiteral("tcp"));
    if (FTransport == TShipTransport::Https) {
        WriteConfigIni(cSection, QStringLiteral("Path"), FHttps.cPath);
        WriteConfigIni(cSection, QStringLiteral("Key"), StoredKeyOf(FHttps.cKey));
        WriteConfigIni(cSection, QStringLiteral("CertCheck"), FHttps.CertCheck == TShipCertCheck::Pinned
                                                                  ? QStringLiteral("pinned")
                                                                  : QStringLiteral("system"));
        WriteConfigIni(cSection, QStringLiteral("CertFingerprint"), FHttps.cCertFingerprint);
    }
    FbActive = !FcHost.isEmpty();
    return FbActive;
}

bool TShipClient::CheckSettings(QString &AError) const
{
    AError.clear();
    if (!FcHost.isEmpty() && !FcPort.isEmpty())
        return true;
    AError = QStringLiteral(" Prüfen Sie die SHIP Server Einstellungen.");
    return false;
}

QString TShipClient::BuildRequest(const QString &ARequestName, const TShipParams *AParams) const
{
    return FrameShipRequest(BuildShipDocument(ARequestName, AParams));
}

void TShipClient::CloseConnection()
{
    if (FTcpClient && FTcpClient->state() != QAbstractSocket::UnconnectedState)
        FTcpClient->abort();
    if (FSslClient && FSslClient->state() != QAbstractSocket::UnconnectedState)
        FSslClient->abort();
    DropPreparedExchange();
}

void TShipClient::DropPreparedExchange()
{
    if (FPreparedClient && FPreparedClient->state() != QAbstractSocket::UnconnectedState)
        FPreparedClient->abort();
    FPreparedRequest.clear();
    FbPreparedUnconnected = false;
}

bool TShipClient::ConnectTcp(QTcpSocket &ASocket) const
{
    bool isNumber = false;
    int port = FcPort.trimmed().toInt(&isNumber);
    if (!isNumber)
        port = cDefaultPort;
    if (port > 0 && port <= 0xFFFF) {
        ASocket.connectToHost(FcHost, static_cast<quint16>(port));
        ASocket.waitForConnected(cConnectWaitMs);
    }
    if (ASocket.state() == QAbstractSocket::ConnectedState)
        return true;
    ASocket.abort();
    return false;
}

void TShipClient::PrepareExchange(const QByteArray &ARequest)
{
    DropPreparedExchange();
    if (FTransport != TShipTransport::Tcp || !FTransportError.isEmpty() || FcHost.isEmpty() || FcPort.isEmpty())
        return;
    if (!FPreparedClient)
        FPreparedClient = std::make_unique<QTcpSocket>();
    FPreparedRequest = ARequest;
    if (!ConnectTcp(*FPreparedClient)) {
        // Trying again at once would only wait as long once more: the exchange reports it.
        FbPreparedUnconnected = true;
        return;
    }
    // Out of the socket's buffer into the system's now, so the server starts on it while we go on.
    if (FPreparedClient->write(ARequest) != ARequest.size() || !FPreparedClient->flush())
        DropPreparedExchange(); // the exchange sends it again and reports what fails
}

bool TShipClient::FailExchange(const QString &AMessage, QString &AError)
{
    CloseConnection();
    AError = AMessage;
    WriteDailyLog(AMessage);
    return false;
}

namespace {

// "5 Minuten", "90 Sekunden", "1500 ms": the exchange's time limit as the operator reads it.
QString DurationText(int AMs)
{
    if (AMs > 0 && AMs % 60000 == 0)
        return AMs == 60000 ? QStringLiteral("1 Minute") : QStringLiteral("%1 Minuten").arg(AMs / 60000);
    if (AMs > 0 && AMs % 1000 == 0)
        return AMs == 1000 ? QStringLiteral("1 Sekunde") : QStringLiteral("%1 Sekunden").arg(AMs / 1000);
    return QStringLiteral("%1 ms").arg(AMs);
}

// The time limits of one exchange: each wait for further bytes is limited, and so is the whole exchange, so
// that a server that sends a byte now and then but never the end of its answer is given up at the deadline.
class TExchangeWaits {
public:
    explicit TExchangeWaits(int ADeadlineMs) : FDeadline(ADeadlineMs), FiDeadlineMs(ADeadlineMs) {}

    bool Expired() const { return FDeadline.hasExpired(); }
    // The next wait: a whole read wait, or less when the deadline comes first.
    int Next()
    {
        const qint64 left = FDeadline.remainingTime(); // -1: no deadline
        FiWaited = left < 0 ? TShipClient::cReadWaitMs : int(qMin<qint64>(TShipClient::cReadWaitMs, left));
        return FiWaited;
    }
    QString LateMessage() const
    {
        return QStringLiteral("Zeitüberschreitung: Salto hat die Antwort nicht innerhalb von %1 vollständig "
                              "gesendet, sie wird nicht weiter gelesen.")
            .arg(DurationText(FiDeadlineMs));
    }
    // A wait that passed without a byte: cut short by the deadline, or a whole read wait of silence.
    QString TimeoutMessage() const
    {
        if (FiWaited < TShipClient::cReadWaitMs || Expired())
            return LateMessage();
        return QStringLiteral("Zeitüberschreitung: Salto hat %1 ms lang keine Daten gesendet, die Antwort ist "
                              "unvollständig.")
            .arg(TShipClient::cReadWaitMs);
    }

private:
    QDeadlineTimer FDeadline;
    int FiDeadlineMs;
    int FiWaited = TShipClient::cReadWaitMs;
};

} // namespace

bool TShipClient::SendRequestBytes(const QString &ARequest, QByteArray &AAnswer, int &AErrorCode, QString &AError)
{
    // The answer is read straight into AAnswer, whose memory serves page after page; an exchange that
    // does not get to the end of an answer leaves it empty.
    AAnswer.resize(0);
    bool complete = false;
    const auto incomplete = qScopeGuard([&AAnswer, &complete] {
        if (!complete)
            AAnswer.clear(); // gives back the memory of an answer that stopped too large
    });
    AErrorCode = 0;
    if (FcHost.isEmpty() || FcPort.isEmpty()) {
        AError = QStringLiteral("Host und Port müssen definiert sein.");
        return false;
    }

    TShipAnswerReader reader(AAnswer, FiMaxAnswerBytes);
    if (!Exchange(ShipWireBytes(ARequest), reader, AError))
        return false;

    complete = true;
    if (IsExceptionAnswer(AAnswer)) {
        if (!ReadShipError(DecodeShipAnswer(AAnswer), AErrorCode, AError))
            return FailExchange(AError, AError);
        // Callers take an empty error text for success: an error without a message must still read as one.
        if (AError.trimmed().isEmpty())
            AError = QStringLiteral("Salto hat einen Fehler ohne Meldung gemeldet (Code %1).").arg(AErrorCode);
        return false;
    }
    return true;
}

bool TShipClient::Exchange(const QByteArray &ARequest, TShipAnswerReader &AReader, QString &AError)
{
    // A request sent ahead with these bytes has its answer on its own connection; any other is closed.
    const bool prepared = !FPreparedRequest.isEmpty() && FPreparedRequest == ARequest;
    const bool preparedUnconnected = prepared && FbPreparedUnconnected;
    if (prepared) {
        // The connection that carries the request becomes this exchange's; every other one ends.
        std::unique_ptr<QTcpSocket> carrying = std::exchange(FPreparedClient, std::move(FTcpClient));
        CloseConnection();
        FTcpClient = std::move(carrying);
    } else {
        CloseConnection();
    }
    if (!FTransportError.isEmpty()) {
        AError = FTransportError;
        return false;
    }
    if (FTransport == TShipTransport::Https)
        return ExchangeHttps(ARequest, AReader, AError);
    if (preparedUnconnected || (!prepared && !ConnectTcp(*FTcpClient))) {
        AError = QStringLiteral("Es konnte keine Verbindung zu Salto aufgebaut werden.");
        return false;
    }

    TExchangeWaits waits(FiAnswerDeadlineMs);

    if (!prepared && FTcpClient->write(ARequest) != ARequest.size())
        return FailExchange(QStringLiteral("Die Anfrage konnte nicht an Salto gesendet werden: ") +
                                FTcpClient->errorString(),
                            AError);
    while (FTcpClient->bytesToWrite() > 0) {
        if (waits.Expired())
            return FailExchange(waits.LateMessage(), AError);
        if (!FTcpClient->waitForBytesWritten(waits.Next()))
            return FailExchange(QStringLiteral("Die Anfrage konnte nicht an Salto gesendet werden: ") +
                                    FTcpClient->errorString(),
                                AError);
    }

    // Read until the end tag, straight into the answer, without a buffer of its own per read.
    for (;;) {
        const qint64 available = FTcpClient->bytesAvailable();
        qint64 got = 0;
        if (available > 0)
            got = FTcpClient->read(AReader.Reserve(available), available);
        const TShipAnswerReader::TState state = AReader.Commit(qMax<qint64>(0, got));
        if (state == TShipAnswerReader::TState::Complete)
            return true;
        if (state == TShipAnswerReader::TState::TooLarge)
            return FailExchange(AnswerTooLargeMessage(AReader.MaxBytes()), AError);
        if (waits.Expired())
            return FailExchange(waits.LateMessage(), AError);
        if (FTcpClient->waitForReadyRead(waits.Next()))
            continue;
        if (FTcpClient->bytesAvailable() > 0)
            continue; // the last bytes came together with the end of the connection
        if (FTcpClient->error() == QAbstractSocket::SocketTimeoutError)
            return FailExchange(waits.TimeoutMessage(), AError);
        if (FTcpClient->error() == QAbstractSocket::RemoteHostClosedError ||
            FTcpClient->state() != QAbstractSocket::ConnectedState)
            return FailExchange(QStringLiteral("Salto hat die Verbindung vor dem Ende der Antwort geschlossen."),
                                AError);
        return FailExchange(QStringLiteral("Fehler beim Lesen der Antwort von Salto: ") + FTcpClient->errorString(),
                            AError);
    }
}

namespace {

// What a pinned server certificate answers for: who issued it and which names it carries. Any other
// fault (expired, revoked, a broken signature) still ends the connection.
bool AnsweredByPin(QSslError::SslError AError)
{
    switch (AError) {
    case QSslError::SelfSignedCertificate:
    case QSslError::SelfSignedCertificateInChain:
    case QSslError::UnableToGetIssuerCertificate:
    case QSslError::UnableToGetLocalIssuerCertificate:
    case QSslError::UnableToVerifyFirstCertificate:
    case QSslError::CertificateUntrusted:
    case QSslError::InvalidCaCertificate:
    case QSslError::HostNameMismatch: return true;
    default: return false;
    }
}

QString SslReasons(const QList<QSslError> &AErrors)
{
    QStringList reasons;
    for (const QSslError &error : AErrors) {
        if (!reasons.contains(error.errorString()))
            reasons.append(error.errorString());
    }
    return reasons.join(QStringLiteral("; "));
}

QString PinMismatch(const QSslCertificate &ACertificate)
{
    return QStringLiteral("Das Zertifikat des SALTO-Servers passt nicht zum hinterlegten Fingerabdruck "
                          "(SHA-256 des Servers: %1).")
        .arg(ACertificate.isNull() ? QStringLiteral("kein Zertifikat") : CertificateFingerprint(ACertificate));
}

} // namespace

bool TShipClient::ExchangeHttps(const QByteArray &ARequest, TShipAnswerReader &AReader, QString &AError)
{
    if (!QSslSocket::supportsSsl()) {
        AError = QStringLiteral("Verschlüsselte Verbindungen (TLS) sind auf diesem Rechner nicht verfügbar.");
        return false;
    }
    const bool pinned = FHttps.CertCheck == TShipCertCheck::Pinned;
    if (pinned && FHttps.cCertFingerprint.isEmpty()) {
        AError = QStringLiteral("Für die Prüfung des SALTO-Zertifikats ist kein Fingerabdruck hinterlegt "
                                "([SHIP] CertFingerprint).");
        return false;
    }
    bool isNumber = false;
    int port = FcPort.trimmed().toInt(&isNumber);
    if (!isNumber)
        port = cDefaultPort;
    if (port <= 0 || port > 0xFFFF) {
        AError = QStringLiteral("Es konnte keine Verbindung zu Salto aufgebaut werden.");
        return false;
    }

    // A fresh socket per exchange: nothing of an earlier server's session is carried over.
    FSslClient = std::make_unique<QSslSocket>();
    QSslSocket *socket = FSslClient.get();
    QSslConfiguration config = QSslConfiguration::defaultConfiguration();
    config.setPeerVerifyMode(QSslSocket::VerifyPeer);
    socket->setSslConfiguration(config);
    bool tcpConnected = false;
    bool pinMismatch = false;
    QObject::connect(socket, &QAbstractSocket::connected, socket, [&tcpConnected] { tcpConnected = true; });
    if (pinned) {
        // The handshake proved that the server holds the key of the certificate it showed; when that is
        // the pinned certificate, it needs no authority's word.
        const QString fingerprint = FHttps.cCertFingerprint;
        QObject::connect(socket, &QSslSocket::sslErrors, socket,
                         [socket, fingerprint, &pinMismatch](const QList<QSslError> &AErrors) {
                             if (!SameFingerprint(CertificateFingerprint(socket->peerCertificate()), fingerprint)) {
                                 pinMismatch = true;
                                 return;
                             }
                             for (const QSslError &error : AErrors) {
                                 if (!AnsweredByPin(error.error()))
                                     return;
                             }
                             socket->ignoreSslErrors(AErrors);
                         });
    }
    socket->connectToHostEncrypted(FcHost, static_cast<quint16>(port));
    if (!socket->waitForEncrypted(cConnectWaitMs)) {
        const QList<QSslError> errors = socket->sslHandshakeErrors();
        const QSslCertificate peer = socket->peerCertificate();
        QString message;
        if (pinMismatch)
            message = PinMismatch(peer);
        else if (!errors.isEmpty())
            message = QStringLiteral("Das Zertifikat des SALTO-Servers ist nicht vertrauenswürdig: ") + SslReasons(errors);
        else if (!tcpConnected)
            message = QStringLiteral("Es konnte keine Verbindung zu Salto aufgebaut werden.");
        else if (socket->error() == QAbstractSocket::SocketTimeoutError)
            message = QStringLiteral("Zeitüberschreitung: die verschlüsselte Verbindung zu Salto kam nicht innerhalb "
                                     "von %1 ms zustande.")
                          .arg(cConnectWaitMs);
        else
            message = QStringLiteral("Die verschlüsselte Verbindung zu Salto konnte nicht aufgebaut werden: ") +
                      socket->errorString();
        socket->abort();
        AError = message;
        if (tcpConnected)
            WriteDailyLog(message); // certificate faults may be an attack: the log keeps them
        return false;
    }
    if (pinned && !SameFingerprint(CertificateFingerprint(socket->peerCertificate()), FHttps.cCertFingerprint))
        return FailExchange(PinMismatch(socket->peerCertificate()), AError);

    TExchangeWaits waits(FiAnswerDeadlineMs);

    const QByteArray request = ShipHttpsRequest(FcHost, static_cast<quint16>(port), FHttps, ShipDocumentOfFrame(ARequest));
    if (socket->write(request) != request.size())
        return FailExchange(QStringLiteral("Die Anfrage konnte nicht an Salto gesendet werden: ") + socket->errorString(),
                            AError);
    while (socket->bytesToWrite() > 0 || socket->encryptedBytesToWrite() > 0) {
        if (waits.Expired())
            return FailExchange(waits.LateMessage(), AError);
        if (!socket->waitForBytesWritten(waits.Next()))
            return FailExchange(QStringLiteral("Die Anfrage konnte nicht an Salto gesendet werden: ") +
                                    socket->errorString(),
                                AError);
    }

    THttpResponseReader response(FiMaxAnswerBytes);
    for (;;) {
        THttpResponseReader::TState state = response.State();
        if (socket->bytesAvailable() > 0)
            state = response.Append(socket->readAll());
        if (state == THttpResponseReader::TState::Complete)
            break;
        if (state == THttpResponseReader::TState::TooLarge)
            return FailExchange(AnswerTooLargeMessage(FiMaxAnswerBytes), AError);
        if (state == THttpResponseReader::TState::Invalid)
            return FailExchange(QStringLiteral("Salto hat keine gültige HTTP-Antwort gesendet."), AError);
        if (waits.Expired())
            return FailExchange(waits.LateMessage(), AError);
        if (socket->waitForReadyRead(waits.Next()))
            continue;
        if (socket->bytesAvailable() > 0)
            continue;
        if (socket->error() == QAbstractSocket::SocketTimeoutError && socket->state() == QAbstractSocket::ConnectedState)
            return FailExchange(waits.TimeoutMessage(), AError);
        if (socket->error() == QAbstractSocket::RemoteHostClosedError ||
            socket->state() != QAbstractSocket::ConnectedState) {
            // A response without a length ends with the connection.
            if (response.Closed() == THttpResponseReader::TState::Complete)
                break;
            return FailExchange(QStringLiteral("Salto hat die Verbindung vor dem Ende der Antwort geschlossen."),
                                AError);
        }
        return FailExchange(QStringLiteral("Fehler beim Lesen der Antwort von Salto: ") + socket->errorString(), AError);
    }
    CloseConnection();

    if (response.Status() == 401)
        return FailExchange(FHttps.cKey.isEmpty()
                                ? QStringLiteral("Salto verlangt einen SHIP-Schlüssel (HTTP 401), in den Einstellungen "
                                                 "ist keiner hinterlegt.")
                                : QStringLiteral("Salto hat den SHIP-Schlüssel abgelehnt (HTTP 401). Bitte den "
                                                 "Schlüssel in den Einstellungen prüfen."),
                            AError);
    if (response.Status() < 200 || response.Status() > 299)
        return FailExchange(QStringLiteral("Salto hat die Anfrage mit dem HTTP-Status %1 %2 beantwortet.")
                                .arg(response.Status())
                                .arg(response.Reason())
                                .trimmed(),
                            AError);
    switch (AReader.Append(response.Body())) {
    case TShipAnswerReader::TState::Complete: return true;
    case TShipAnswerReader::TState::TooLarge: return FailExchange(AnswerTooLargeMessage(AReader.MaxBytes()), AError);
    case TShipAnswerReader::TState::Reading: break;
    }
    return FailExchange(QStringLiteral("Die Antwort von Salto endet vor \"</RequestResponse>\"."), AError);
}

bool TShipClient::SendRequest(const QString &ARequest, QString &AAnswer, int &AErrorCode, QString &AError)
{
    QByteArray answer;
    const bool sent = SendRequestBytes(ARequest, answer, AErrorCode, AError);
    AAnswer = DecodeShipAnswer(answer);
    return sent;
}

bool TShipClient::ReadShipError(const QString &AAnswer, int &AErrorCode, QString &AError)
{
    pugi::xml_document doc;
    QString path;
    if (!LoadAnswerDocument(AAnswer, QStringLiteral("xmlError.xml"), doc, path, AError))
        return false;
    const IXMLExceptionType exception = IXMLRequestResponseType(doc.document_element()).Exception();
    // Servers pad the texts of an exception ("<Message> Unknown request </Message>"): the operator reads
    // the message without the blanks.
    AError = exception.Message().trimmed();
    // A code that is no number becomes this reading's failure and message.
    try {
        AErrorCode = exception.Code();
    } catch (const EXMLReadError &e) {
        AError = e.Message();
        return false;
    }
    QFile::remove(path);
    return true;
}

QString TShipClient::GetInfo(QString &AError)
{
    if (!CheckSettings(AError))
        return QString();
    QString answer;
    int errorCode = 0;
    if (!SendRequest(BuildRequest(QStringLiteral("GetInfo"), nullptr), answer, errorCode, AError))
        return QString();
    return QStringLiteral("Ok.");
}

QString TShipClient::GetDataset(QString &AError, const QString &ADataset)
{
    if (!CheckSettings(AError))
        return QString();
    TShipParams params;
    params.Set(QStringLiteral("DBEntityName"), EscapeShipValue(ADataset));
    params.Set(QStringLiteral("MaxRows"), QStringLiteral("100"));
    QString answer;
    int errorCode = 0;
    SendRequest(BuildRequest(QStringLiteral("Dataset.GetRows"), &params), answer, errorCode, AError);
    return answer;
}

QString TShipClient::GetBinaryData(const QString &AExtUserID, const QString &ACardId, QString &AError)
{
    AError.clear();
    if (!CheckSettings(AError))
        return QString();
    QString structure = QStringLiteral("<MifareCardSerialNumber>") + EscapeShipValue(ACardId) +
                        QStringLiteral("</MifareCardSerialNumber><SectorIDList>");
    for (int sector = cFirstKeySector; sector <= cLastKeySector; ++sector)
        structure += QStringLiteral("<SectorID>%1</SectorID>").arg(sector);
    structure += QStringLiteral("</SectorIDList>");
    TShipParams params;
    params.Set(QStringLiteral("ExtUserID"), EscapeShipValue(AExtUserID));
    params.Set(QStringLiteral("MifareStructure"), structure);

    QString answer;
    int errorCode = 0;
    if (!SendRequest(BuildRequest(QStringLiteral("Encoder.SaltoDBUser.GetKeyBinaryData"), &params), answer,
                     errorCode, AError))
        return QString();

    const QString failure = QStringLiteral("GetBinaryData Request Error: ");
    pugi::xml_document doc;
    QString path;
    QString result;
    // An answer that cannot be loaded and the readers' failures end here alike: as this operation's message.
    try {
        if (!LoadAnswerDocument(answer, QStringLiteral("xmlBinary.xml"), doc, path, AError))
            throw EXMLReadError(AError);
        const IXMLRequestResponseType root(doc.document_element());
        IXMLBlockBinaryDataListType blocks = root.Params().MifareBinaryData().BlockBinaryDataList();
        // Every data block 0..2 of the key sectors must be there; missing ones are zero-filled at the end.
        for (int sector = cFirstKeySector; sector <= cLastKeySector; ++sector) {
            for (int block = 0; block <= 2; ++block) {
                bool found = false;
                for (int i = 0; i < blocks.Count() && !found; ++i)
                    found = blocks.Item(i).SectorID() == sector && blocks.Item(i).BlockID() == block;
                if (found)
                    continue;
                const IXMLBlockBinaryDataType added = blocks.Add();
                added.SetSectorID(sector);
                added.SetBlockID(block);
                added.SetBinaryData(QString(32, QLatin1Char('0')));
            }
        }
        result = root.XML();
    } catch (const EXMLReadError &e) {
        AError = failure + e.Message();
        WriteDailyLog(AError);
        return QString();
    }
    const qsizetype cut = result.indexOf(QStringLiteral("<MifareBinaryData>"));
    if (cut >= 0)
        result = result.mid(cut);
    result.remove(QStringLiteral("</Params></RequestResponse>"), Qt::CaseInsensitive);
    QFile::remove(path);
    return result;
}

QString TShipClient::GetDesfireBinaryData(const QString &AExtUserID, const QString &ACardId, QString &AError)
{
    AError.clear();
    if (!CheckSettings(AError))
        return QString();
    TShipParams params;
    params.Set(QStringLiteral("ExtUserID"), EscapeShipValue(AExtUserID));
    params.Set(QStringLiteral("DesfireStructure"),
               QStringLiteral("<DesfireCardSerialNumber>") + EscapeShipValue(ACardId) +
                   QStringLiteral("</DesfireCardSerialNumber><FileList><File><FileID>1</FileID>"
                                  "<FileSize>1024</FileSize></File></FileList>"));
    QString answer;
    int errorCode = 0;
    if (!SendRequest(BuildRequest(QStringLiteral("Encoder.SaltoDBUser.GetKeyBinaryData"), &params), answer,
                     errorCode, AError))
        return QString();

    QString result = JoinLinesCrLf(CutAtRequestResponse(answer));
    QString path;
    if (!WriteTempCopy(result, QStringLiteral("xmlBinaryDesfire.xml"), path, AError)) {
        AError = QStringLiteral("GetBinaryData Desfire Request Error: ") + AError;
        WriteDailyLog(AError);
        return QString();
    }
    const qsizetype cut = result.indexOf(QStringLiteral("<DesfireBinaryData>"));
    if (cut >= 0)
        result = result.mid(cut);
    result.remove(QStringLiteral("</Params></RequestResponse>"), Qt::CaseInsensitive);
    return result;
}

QString TShipClient::UserListRequest(int AMaxCount, const QString &AStartExtUserID) const
{
    TShipParams params;
    params.Set(QStringLiteral("MaxCount"), QString::number(AMaxCount));
    params.Set(QStringLiteral("StartingFromExtUserID"), EscapeShipValue(AStartExtUserID));
    return BuildRequest(QStringLiteral("SaltoDBUserList.Read"), &params);
}

bool TShipClient::ReadUserList(QString &AError, int AMaxCount, const QString &AStartExtUserID, TAnswerBuffers &ABuffers,
                               pugi::xml_document &ADoc)
{
    return FetchUserList(AError, AMaxCount, AStartExtUserID, ABuffers) && LoadUserList(AError, ABuffers, ADoc);
}

bool TShipClient::FetchUserList(QString &AError, int AMaxCount, const QString &AStartExtUserID,
                                TAnswerBuffers &ABuffers)
{
    int errorCode = 0;
    return SendRequestBytes(UserListRequest(AMaxCount, AStartExtUserID), ABuffers.Answer, errorCode, AError);
}

bool TShipClient::LoadUserList(QString &AError, TAnswerBuffers &ABuffers, pugi::xml_document &ADoc)
{
    QString path;
    QString readError;
    if (LoadAnswerBytes(ABuffers.Answer, QStringLiteral("xmlUser.xml"), ABuffers.Copy, ADoc, path, readError,
                        &ABuffers.CopyFile))
        return true;
    AError = UnreadableUserList(readError);
    return false;
}

bool TShipClient::GetUser(QString &AError, const QString &AExtUserID, const TUserSink &ASink)
{
    if (!CheckSettings(AError))
        return false;
    if (AExtUserID.isEmpty()) {
        AError = NoExtUserID();
        return false;
    }
    TAnswerBuffers buffers; // before the document, which lives in them
    pugi::xml_document doc;
    if (!ReadUserList(AError, 1, AExtUserID, buffers, doc))
        return false;
    // The answer's readers throw; here their failure becomes this operation's result and message.
    try {
        const IXMLSaltoDBUserListType users = UserListOf(doc);
        for (int i = 0; i < users.Count(); ++i) {
            const IXMLSaltoDBUserType user = users.Item(i);
            const QString id = user.ExtUserID();
            if (!id.isEmpty() && id == AExtUserID) {
                TSaltoUserFields fields;
                ReadSaltoUserFields(user, fields);
                ASink(fields);
            }
        }
    } catch (const EXMLReadError &e) {
        AError = UnreadableUserList(e.Message());
        return false;
    }
    return true;
}

bool TShipClient::GetUserList(QString &AError, const QString &AStartExtUserID, const TUserSink &ASink)
{
    if (!CheckSettings(AError))
        return false;
    QString start = AStartExtUserID;
    bool following = false;
    int read = 0;
    TAnswerBuffers buffers; // reused from page to page
    // A request sent ahead and not read (the load stopped, or the guess was wrong) is closed unread.
    const auto dropPrepared = qScopeGuard([this] { DropPreparedExchange(); });
    for (;;) {
        pugi::xml_document doc;
        if (!FetchUserList(AError, cPageSize, start, buffers))
            return false;
        // The next page starts from the last user of this one, which a look at the answer's bytes finds
        // long before the page is parsed: its request goes out now, and the server prepares that page while
        // this one is copied, parsed and stored. When the parse finds another last user, or this page ends
        // the list, the request is closed unread; it only reads, so it changes nothing at the server.
        const QString guess = QString::fromLatin1(PeekLastUserID(buffers.Answer, cPageSize));
        if (!guess.isEmpty() && !(following && guess == start))
            PrepareExchange(ShipWireBytes(UserListRequest(cPageSize, guess)));
        if (!LoadUserList(AError, buffers, doc))
            return false;
        QString lastID;
        int count = 0;
        const QByteArray startID = start.toUtf8();
        TSaltoUserFields fields;
        // The answer's readers throw; here their failure becomes this operation's result and message.
        try {
            const IXMLSaltoDBUserListType users = UserListOf(doc);
            count = users.Count();
            for (int i = 0; i < count; ++i) {
                const IXMLSaltoDBUserType user = users.Item(i);
                const char *id = user.Node().child("ExtUserID").text().get();
                // A server may repeat the user a page starts from: that person was handed over already.
                if (*id != 0 && !(following && startID == id)) {
                    ReadSaltoUserFields(user, fields);
                    ASink(fields);
                    ++read;
                }
                if (i == count - 1)
                    lastID = QString::fromUtf8(id);
            }
        } catch (const EXMLReadError &e) {
            AError = UnreadableUserList(e.Message());
            return false;
        }
        // The last page has fewer users; an empty last ID or one that does not move on ends it too.
        if (count < cPageSize || lastID.isEmpty() || (following && lastID == start))
            return true;
        start = lastID;
        following = true;
        // Between two pages the progress window shows how far the load is and lets pending events run,
        // so the desk keeps answering during a long load.
        UpdateProgress(QStringLiteral("SALTO Daten werden geladen ... (%1 Personen)")
                           .arg(QLocale(QLocale::German).toString(read)),
                       1);
    }
}

bool TShipClient::GetUserKeyStatusAndRomCode(QString &AError, const QString &AExtUserID, int &AKeyStatus,
                                             QString &ARomCode)
{
    ARomCode.clear();
    if (!CheckSettings(AError))
        return false;
    TAnswerBuffers buffers; // before the document, which lives in them
    pugi::xml_document doc;
    if (!ReadUserList(AError, 1, AExtUserID, buffers, doc))
        return false;
    bool result = false;
    // The answer's readers throw; here their failure becomes this operation's result and message.
    try {
        const IXMLSaltoDBUserListType users = UserListOf(doc);
        for (int i = 0; i < users.Count(); ++i) {
            const IXMLSaltoDBUserType user = users.Item(i);
            const QString id = user.ExtUserID();
            if (id.isEmpty() || id != AExtUserID)
                continue;
            const QString romCode = user.CurrentROMCode();
            AKeyStatus = user.CurrentKeyStatus();
            ARomCode = romCode;
            result = true;
        }
    } catch (const EXMLReadError &e) {
        AError = UnreadableUserList(e.Message());
        return false;
    }
    // Only an answer that was read and does not name the person says that SALTO does not know them.
    if (!result)
        AError = QStringLiteral("Die Person \"%1\" ist in SALTO nicht vorhanden.").arg(AExtUserID);
    return result;
}

bool TShipClient::SetUserCancelKey(QString &AError, const QString &AExtUserID)
{
    if (FcHost.isEmpty()) {
        AError = QStringLiteral(" Prüfen Sie die SHIP Server Einstellungen.");
        return false;
    }
    if (AExtUserID.isEmpty()) {
        AError = NoExtUserID();
        return false;
    }
    AError.clear();
    TShipParams params;
    params.Set(QStringLiteral("ExtUserID"), EscapeShipValue(AExtUserID));
    QString answer;
    int errorCode = 0;
    return SendRequest(BuildRequest(QStringLiteral("SaltoDBUser.CancelKey"), &params), answer, errorCode, AError);
}
