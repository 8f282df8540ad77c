#pragma once

#include <QJsonObject>
#include <QString>

#include <optional>

// The card technologies the encoder tool knows; the numbers are those of uid.dat's type line.
enum class TSimCardType { Mifare = 0, Desfire = 1 };

// One virtual card: its ID (hex digits, two per byte, upper case) and its technology.
struct TSimCard {
    QString ID;
    TSimCardType Type = TSimCardType::Mifare;

    QJsonObject ToJson() const;
    static std::optional<TSimCard> FromJson(const QJsonObject &AObject, QString &AError);

    // "Mifare" or "DESFire".
    static QString TypeName(TSimCardType AType);
    // "0", "1", "mifare" or "desfire" in any case.
    static std::optional<TSimCardType> ParseType(const QString &AText);
    // The upper-case ID when AText is 4 to 10 bytes of hex digits, else an empty text.
    static QString NormalizedId(const QString &AText);
};
