#pragma once

#include "TSimCard.h"

#include <QJsonArray>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

#include <optional>

// What lies in one encoder: the card, and the ID that the last getid read from it (empty when
// there was no getid since the card came in).
struct TSimSlot {
    std::optional<TSimCard> Card;
    QString LastGetId;
};

// Why the last feed brought no card, so that the getid after it can say so instead of only finding
// the encoder empty.
struct TSimFeedFailure {
    int Code = 0;
    QString Message;
};

// What moves in the virtual printers, kept in the state folder: the hopper (state.json,
// with the encoders and the two stacks) and the record of encoded cards (encoded.json).
class TEncoderSimState {
public:
    static constexpr int cDefaultCards = 50;
    static constexpr int cDefaultDesfireEvery = 3;

    // ACount cards with fixed IDs: every ADesfireEvery-th card is DESFire (7 bytes; none when 0),
    // the others Mifare, by turns 4 and 7 bytes.
    static QList<TSimCard> DefaultHopper(int ACount, int ADesfireEvery);
    // Full hopper, empty encoders, stacks and record.
    static TEncoderSimState Fresh(int ACount = cDefaultCards, int ADesfireEvery = cDefaultDesfireEvery);
    // A folder whose state.json has no hopper gets the default one.
    static std::optional<TEncoderSimState> Load(const QString &AFolder, QString &AError);
    bool Save(const QString &AFolder, QString &AError) const;

    std::optional<TSimCard> TakeFromHopper();
    void PutOnHopper(const TSimCard &ACard) { FHopper.prepend(ACard); }
    qsizetype HopperCount() const { return FHopper.size(); }

    TSimSlot Slot(const QString &AEncoder) const { return FSlots.value(AEncoder); }
    void SetSlot(const QString &AEncoder, const TSimSlot &ASlot) { FSlots.insert(AEncoder, ASlot); }
    // The card leaves the encoder: onto the output stack when it was encoded, else onto the reject stack.
    void Eject(const QString &AEncoder, bool AEncoded);

    // Set by a feed that failed, cleared by one that worked.
    void SetFeedFailure(const std::optional<TSimFeedFailure> &AFailure) { FFeedFailure = AFailure; }
    const std::optional<TSimFeedFailure> &FeedFailure() const { return FFeedFailure; }

    void Record(const QJsonObject &AEntry);
    const QJsonArray &Records() const { return FRecords; }

private:
    QList<TSimCard> FHopper;
    QMap<QString, TSimSlot> FSlots;
    QStringList FOutputStack;
    QStringList FRejectStack;
    QJsonArray FRecords;
    std::optional<TSimFeedFailure> FFeedFailure;
    bool FlRecordsChanged = false;
};
