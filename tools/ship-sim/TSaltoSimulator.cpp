#include "TSaltoSimulator.h"

#include <QDateTime>

namespace {

// SALTO's exception codes as the simulator uses them.
constexpr int cUnknownRequest = 4;
constexpr int cMalformedRequest = 1;

} // namespace

QString TSaltoSimulator::RequestNameOf(const QString &ARequestDocument)
{
    pugi::xml_document doc;
    const QByteArray utf8 = ARequestDocument.toUtf8();
    if (!doc.load_buffer(utf8.constData(), utf8.size(), pugi::parse_default, pugi::encoding_utf8))
        return QString();
    return QString::fromUtf8(doc.child("RequestResponse").child("RequestName").child_value()).trimmed();
}

QString TSaltoSimulator::Answer(const QString &ARequestDocument)
{
    const QString name = RequestNameOf(ARequestDocument);
    if (name.isEmpty())
        return ExceptionAnswer(QString(), cMalformedRequest, QStringLiteral("Malformed request document"));
    if (name == QStringLiteral("GetInfo"))
        return AnswerGetInfo();
    return ExceptionAnswer(name, cUnknownRequest, QStringLiteral("Unknown request: ") + name);
}

QString TSaltoSimulator::AnswerGetInfo()
{
    return QStringLiteral("<RequestResponse><RequestName>GetInfo</RequestName><Params>"
                          "<ProtocolID>SHIP</ProtocolID><ProtocolVersion>1.20</ProtocolVersion>"
                          "<DateTime>%1</DateTime><DefaultLanguage>de-DE</DefaultLanguage>"
                          "<ServerName>ship-sim</ServerName></Params></RequestResponse>")
        .arg(QDateTime::currentDateTime().toString(Qt::ISODate));
}

QString TSaltoSimulator::ExceptionAnswer(const QString &ARequestName, int ACode, const QString &AMessage)
{
    return QStringLiteral("<RequestResponse><RequestName>%1</RequestName><Exception><Code>%2</Code>"
                          "<Message>%3</Message></Exception></RequestResponse>")
        .arg(Escaped(ARequestName))
        .arg(ACode)
        .arg(Escaped(AMessage));
}

QString TSaltoSimulator::Escaped(const QString &AText)
{
    QString text = AText;
    text.replace(QLatin1Char('&'), QStringLiteral("&amp;"));
    text.replace(QLatin1Char('<'), QStringLiteral("&lt;"));
    text.replace(QLatin1Char('>'), QStringLiteral("&gt;"));
    return text;
}
