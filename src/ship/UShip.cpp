#include "ship/UShip.h"

#include "foundation/ULog.h"
#include "foundation/USettings.h"
#include "ship/UShipAnswer.h"
#include "ship/UShipRequest.h"

#include <QFile>
#include <QTcpSocket>

namespace {

const QString cSection = QStringLiteral("SHIP");
const QString cNotYetAvailable = QStringLiteral("Diese SHIP-Anfrage ist in dieser Version noch nicht verfügbar.");

} // namespace

// Exchange uses FTcpClient without testing it for null, so the socket exists from the start and
// stays unconnected until the first exchange.
TShip::TShip() : FTcpClient(std::make_unique<QTcpSocket>())
{
    FbActive = Load();
}

TShip::~TShip()
{
    CloseConnection();
}

bool TShip::Load()
{
    FcHost = ReadConfigIni(cSection, QStringLiteral("Host"), QString());
    FcPort = ReadConfigIni(cSection, QStringLiteral("Port"), QString());
    if (FcPort.isEmpty())
        FcPort = QString::number(cDefaultPort);
    FbActive = !FcHost.isEmpty();
    return FbActive;
}

bool TShip::Save()
{
    WriteConfigIni(cSection, QStringLiteral("Host"), FcHost);
    WriteConfigIni(cSection, QStringLiteral("Port"), FcPort);
    FbActive = !FcHost.isEmpty();
    return FbActive;
}

// Tests only that host and port are filled in, without connecting. The port's value is judged when
// connecting, and a transport error is reported by Exchange.
bool TShip::CheckSettings(QString &AError) const
{
    AError.clear();
    if (!FcHost.isEmpty() && !FcPort.isEmpty())
        return true;
    AError = QStringLiteral(" Prüfen Sie die SHIP Server Einstellungen.");
    return false;
}

// Pass null when the request has no parameters. The result carries the frame of the TCP transport;
// for HTTPS ExchangeHttps takes the document out of it again.
QString TShip::BuildRequest(const QString &ARequestName, const TShipParams *AParams) const
{
    return FrameShipRequest(BuildShipDocument(ARequestName, AParams));
}

void TShip::CloseConnection()
{
    if (FTcpClient && FTcpClient->state() != QAbstractSocket::UnconnectedState)
        FTcpClient->abort();
}

// The common end of a broken exchange; it returns false so that callers can return its result
// directly. AMessage may be the same string as AError. Callers put the socket's error text into
// the message beforehand, while the connection has not been aborted yet.
bool TShip::FailExchange(const QString &AMessage, QString &AError)
{
    CloseConnection();
    AError = AMessage;
    WriteDailyLog(AMessage);
    return false;
}

bool TShip::SendRequest(const QString &ARequest, QString &AAnswer, int &AErrorCode, QString &AError)
{
    AAnswer.clear();
    AErrorCode = 0;
    if (FcHost.isEmpty() || FcPort.isEmpty()) {
        AError = QStringLiteral("Host und Port müssen definiert sein.");
        return false;
    }

    CloseConnection();
    bool isNumber = false;
    int port = FcPort.trimmed().toInt(&isNumber);
    if (!isNumber)
        port = cDefaultPort;
    if (port > 0 && port <= 0xFFFF) {
        FTcpClient->connectToHost(FcHost, static_cast<quint16>(port));
        FTcpClient->waitForConnected(-1);
    }
    if (FTcpClient->state() != QAbstractSocket::ConnectedState) {
        FTcpClient->abort();
        AError = QStringLiteral("Es konnte keine Verbindung zu Salto aufgebaut werden.");
        return false;
    }

    const QByteArray request = ShipWireBytes(ARequest);
    if (FTcpClient->write(request) != request.size())
        return FailExchange(QStringLiteral("Die Anfrage konnte nicht an Salto gesendet werden: ") +
                                FTcpClient->errorString(),
                            AError);
    while (FTcpClient->bytesToWrite() > 0) {
        if (!FTcpClient->waitForBytesWritten(cReadWaitMs))
            return FailExchange(QStringLiteral("Die Anfrage konnte nicht an Salto gesendet werden: ") +
                                    FTcpClient->errorString(),
                                AError);
    }

    // Read until the end tag; each wait for further bytes is limited, the whole answer is not.
    static const QByteArray endTag = QByteArrayLiteral("</RequestResponse>");
    QByteArray received;
    qsizetype searchFrom = 0;
    for (;;) {
        received += FTcpClient->readAll();
        const qsizetype pos = received.indexOf(endTag, searchFrom);
        if (pos >= 0) {
            received.truncate(pos + endTag.size());
            break;
        }
        searchFrom = qMax<qsizetype>(0, received.size() - endTag.size() + 1);
        if (FTcpClient->waitForReadyRead(cReadWaitMs))
            continue;
        if (FTcpClient->bytesAvailable() > 0)
            continue; // the last bytes came together with the end of the connection
        if (FTcpClient->error() == QAbstractSocket::SocketTimeoutError)
            return FailExchange(QStringLiteral("Zeitüberschreitung: Salto hat %1 ms lang keine Daten gesendet, "
                                               "die Antwort ist unvollständig.")
                                    .arg(cReadWaitMs),
                                AError);
        if (FTcpClient->error() == QAbstractSocket::RemoteHostClosedError ||
            FTcpClient->state() != QAbstractSocket::ConnectedState)
            return FailExchange(QStringLiteral("Salto hat die Verbindung vor dem Ende der Antwort geschlossen."),
                                AError);
        return FailExchange(QStringLiteral("Fehler beim Lesen der Antwort von Salto: ") + FTcpClient->errorString(),
                            AError);
    }

    AAnswer = QString::fromLatin1(received);
    if (AAnswer.contains(QStringLiteral("<Exception>"))) {
        if (!ReadShipError(AAnswer, AErrorCode, AError))
            return FailExchange(AError, AError);
        return false;
    }
    return true;
}

bool TShip::ReadShipError(const QString &AAnswer, int &AErrorCode, QString &AError)
{
    pugi::xml_document doc;
    QString path;
    if (!LoadAnswerDocument(AAnswer, QStringLiteral("xmlError.xml"), doc, path, AError))
        return false;
    const pugi::xml_node exception = doc.document_element().child("Exception");
    AError = ReadXmlText(exception, "Message");
    if (!ReadXmlInteger(exception, "Code", AErrorCode, AError))
        return false;
    QFile::remove(path);
    return true;
}

// Serves as a connection test: any answer that is not an exception gives "Ok.", and its content is
// not looked at. A failure gives an empty text and the reason in AError.
QString TShip::GetInfo(QString &AError)
{
    if (!CheckSettings(AError))
        return QString();
    QString answer;
    int errorCode = 0;
    if (!SendRequest(BuildRequest(QStringLiteral("GetInfo"), nullptr), answer, errorCode, AError))
        return QString();
    return QStringLiteral("Ok.");
}

QString TShip::GetDataset(QString &AError, const QString &ADataset)
{
    if (!CheckSettings(AError))
        return QString();
    TShipParams params;
    params.Set(QStringLiteral("DBEntityName"), EscapeShipValue(ADataset));
    params.Set(QStringLiteral("MaxRows"), QStringLiteral("100"));
    QString answer;
    int errorCode = 0;
    // The result is left aside on purpose of the return value: the answer goes back even when it
    // is an exception, so callers have to look at AError to notice a failure.
    SendRequest(BuildRequest(QStringLiteral("Dataset.GetRows"), &params), answer, errorCode, AError);
    return answer;
}

QString TShip::GetBinaryData(const QString &, const QString &, QString &AError)
{
    if (CheckSettings(AError))
        AError = cNotYetAvailable;
    return QString();
}

QString TShip::GetDesfireBinaryData(const QString &, const QString &, QString &AError)
{
    if (CheckSettings(AError))
        AError = cNotYetAvailable;
    return QString();
}

bool TShip::GetUserToTab(QString &AError, TPersonTable &, const QString &)
{
    if (CheckSettings(AError))
        AError = cNotYetAvailable;
    return false;
}

bool TShip::GetUserListTab(QString &AError, TPersonTable &, const QString &)
{
    if (CheckSettings(AError))
        AError = cNotYetAvailable;
    return false;
}

bool TShip::GetUserKeyStatusAndRomCode(QString &AError, const QString &, int &, QString &)
{
    if (CheckSettings(AError))
        AError = cNotYetAvailable;
    return false;
}

bool TShip::SetUserCancelKey(QString &AError, const QString &)
{
    AError = cNotYetAvailable;
    return false;
}
