#pragma once

#include <QList>
#include <QPair>
#include <QString>

// The ordered parameter list of a SHIP request. Setting a name appends it or replaces its value
// where it already stands; an empty value removes the pair, so it never reaches the request.
class TShipParams {
public:
    void Set(const QString &AName, const QString &AValue);
    QString Value(const QString &AName) const;
    const QList<QPair<QString, QString>> &Pairs() const { return FPairs; }
    bool IsEmpty() const { return FPairs.isEmpty(); }

private:
    QList<QPair<QString, QString>> FPairs;
};

// The XML declaration that precedes every request document.
inline const QString cShipDeclaration = QStringLiteral("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>");
inline const QString cShipEndTag = QStringLiteral("</RequestResponse>");

// Ampersand, less-than and greater-than as predefined entities, for values that come from data.
QString EscapeShipValue(const QString &AValue);
// The request document on one line, without whitespace between elements; "<Params/>" without a list.
QString BuildShipDocument(const QString &ARequestName, const TShipParams *AParams);
// "STP/00/" + n (two digits at least) + "/" + declaration + document; n counts declaration and document.
QString FrameShipRequest(const QString &ADocument);
// The framed text as it goes on the wire: ISO-8859-1, every other code unit as "?", then CR LF.
QByteArray ShipWireBytes(const QString &AFramed);
