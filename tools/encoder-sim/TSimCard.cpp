/*
 * Converts one card to and from JSON and checks its ID and type on the way in. FromJson accepts
 * looser spellings than ToJson writes, but stores the ID in upper case and the type as an enum
 * value, so IDs can be compared as plain strings afterwards.
 */
#include "TSimCard.h"

#include <QJsonValue>
#include <QRegularExpression>

QJsonObject TSimCard::ToJson() const
{
    return {{QStringLiteral("ID"), ID}, {QStringLiteral("Type"), TypeName(Type)}};
}

std::optional<TSimCard> TSimCard::FromJson(const QJsonObject &AObject, QString &AError)
{
    TSimCard card;
    card.ID = NormalizedId(AObject.value(QStringLiteral("ID")).toString());
    if (card.ID.isEmpty()) {
        AError = QStringLiteral("card without a valid \"ID\" (4 to 10 bytes as hex digits)");
        return std::nullopt;
    }
    // A hand-edited hopper may carry the type as a number, like uid.dat does.
    const QJsonValue type = AObject.value(QStringLiteral("Type"));
    // A missing type becomes an empty text, which ParseType refuses, so such a card is an error
    // and not silently a Mifare one.
    const auto parsed = ParseType(type.isDouble() ? QString::number(type.toInt()) : type.toString());
    if (!parsed) {
        AError = QStringLiteral("card %1: \"Type\" must be \"Mifare\" or \"DESFire\"").arg(card.ID);
        return std::nullopt;
    }
    card.Type = *parsed;
    return card;
}

QString TSimCard::TypeName(TSimCardType AType)
{
    return AType == TSimCardType::Desfire ? QStringLiteral("DESFire") : QStringLiteral("Mifare");
}

std::optional<TSimCardType> TSimCard::ParseType(const QString &AText)
{
    const QString text = AText.trimmed().toLower();
    if (text == QLatin1String("0") || text == QLatin1String("mifare"))
        return TSimCardType::Mifare;
    if (text == QLatin1String("1") || text == QLatin1String("desfire"))
        return TSimCardType::Desfire;
    return std::nullopt;
}

QString TSimCard::NormalizedId(const QString &AText)
{
    // Digits count in pairs: "04a1b2c3" passes as 4 bytes and becomes "04A1B2C3", while "04a1b2c"
    // with its odd digit gives an empty text.
    static const QRegularExpression hex(QStringLiteral("^(?:[0-9A-Fa-f]{2}){4,10}$"));
    const QString text = AText.trimmed();
    return hex.match(text).hasMatch() ? text.toUpper() : QString();
}
