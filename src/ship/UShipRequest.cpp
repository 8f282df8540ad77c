/*
 * Builds a SHIP request in steps: TShipParams collects the parameters, BuildShipDocument writes
 * them into the document, FrameShipRequest puts length and declaration before it, and
 * ShipWireBytes turns the result into bytes. Values are written as they stand, so text from data
 * has to go through EscapeShipValue before it is set.
 */
#include "ship/UShipRequest.h"

#include "foundation/UHelpers.h"

void TShipParams::Set(const QString &AName, const QString &AValue)
{
    for (qsizetype i = 0; i < FPairs.size(); ++i) {
        if (FPairs.at(i).first == AName) {
            // A removed name that is set again goes to the end of the list, not to its old place.
            if (AValue.isEmpty())
                FPairs.removeAt(i);
            else
                FPairs[i].second = AValue;
            return;
        }
    }
    if (!AValue.isEmpty())
        FPairs.append({AName, AValue});
}

QString TShipParams::Value(const QString &AName) const
{
    for (const auto &pair : FPairs) {
        if (pair.first == AName)
            return pair.second;
    }
    return QString();
}

QString EscapeShipValue(const QString &AValue)
{
    QString result;
    result.reserve(AValue.size());
    // One pass, so the ampersand of an entity just written is not escaped again.
    for (const QChar c : AValue) {
        if (c == QLatin1Char('&'))
            result += QStringLiteral("&amp;");
        else if (c == QLatin1Char('<'))
            result += QStringLiteral("&lt;");
        else if (c == QLatin1Char('>'))
            result += QStringLiteral("&gt;");
        else
            result += c;
    }
    return result;
}

QString BuildShipDocument(const QString &ARequestName, const TShipParams *AParams)
{
    QString doc = QStringLiteral("<RequestResponse><RequestName>") + ARequestName + QStringLiteral("</RequestName>");
    if (!AParams) {
        doc += QStringLiteral("<Params/>");
    } else {
        doc += QStringLiteral("<Params>");
        for (const auto &pair : AParams->Pairs())
            doc += QLatin1Char('<') + pair.first + QLatin1Char('>') + pair.second + QStringLiteral("</") + pair.first +
                   QLatin1Char('>');
        doc += QStringLiteral("</Params>");
    }
    doc += cShipEndTag;
    return doc;
}

QString FrameShipRequest(const QString &ADocument)
{
    const QString text = cShipDeclaration + ADocument;
    // size() counts UTF-16 code units; ShipWireBytes makes one byte of each, so n is also the byte
    // count, without the closing CR LF.
    return QStringLiteral("STP/00/") + PadLeftZeros(QString::number(text.size()), 2) + QLatin1Char('/') + text;
}

QByteArray ShipWireBytes(const QString &AFramed)
{
    QByteArray bytes;
    bytes.reserve(AFramed.size() + 2);
    for (const QChar c : AFramed)
        bytes += c.unicode() <= 0xFF ? static_cast<char>(c.unicode()) : '?';
    bytes += "\r\n";
    return bytes;
}
