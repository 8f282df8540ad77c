/*
 * Keeps the state of the virtual printers in memory between two steps: Load reads it from two JSON
 * files, and Save writes it back. Load returns either a complete state or nullopt with the reason
 * in AError. Whatever TakeFromHopper, Eject or Record change afterwards is lost unless Save is
 * called. Hopper and encoder slots hold whole cards, while the two stacks hold only card IDs, so
 * an ejected card cannot be rebuilt from them. FlRecordsChanged spares Save from rewriting the
 * record file when nothing was added to it.
 */
#include "TEncoderSimState.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>
#include <QSet>

namespace {

const QString cStateFile = QStringLiteral("state.json");
const QString cRecordFile = QStringLiteral("encoded.json");
// Load and Save share these keys. Renaming one makes existing files read as if that entry were
// absent; for the hopper key this would bring back the default cards.
const QString cHopper = QStringLiteral("Hopper");
const QString cEncoders = QStringLiteral("Encoders");
const QString cCard = QStringLiteral("Card");
const QString cLastGetId = QStringLiteral("LastGetId");
const QString cOutputStack = QStringLiteral("OutputStack");
const QString cRejectStack = QStringLiteral("RejectStack");
const QString cFeedFailure = QStringLiteral("FeedFailure");
const QString cCode = QStringLiteral("Code");
const QString cMessage = QStringLiteral("Message");

// A missing file reads as empty: a fresh state folder.
bool ReadFile(const QString &APath, QByteArray &AContent, QString &AError)
{
    QFile file(APath);
    if (!file.exists()) {
        AContent.clear();
        return true;
    }
    if (!file.open(QIODevice::ReadOnly)) {
        AError = QStringLiteral("%1: %2").arg(APath, file.errorString());
        return false;
    }
    AContent = file.readAll();
    return true;
}

// Any valid JSON passes here, whatever its root. The callers take object() or array(), which Qt
// returns empty when the root is of the other kind.
std::optional<QJsonDocument> ParseJson(const QString &APath, const QByteArray &AContent, QString &AError)
{
    QJsonParseError parseError;
    QJsonDocument document = QJsonDocument::fromJson(AContent, &parseError);
    if (parseError.error != QJsonParseError::NoError) {
        AError = QStringLiteral("%1: not JSON (%2 at offset %3)")
                     .arg(APath, parseError.errorString())
                     .arg(parseError.offset);
        return std::nullopt;
    }
    return document;
}

bool WriteFile(const QString &APath, const QByteArray &AContent, QString &AError)
{
    // QSaveFile collects the content in a temporary file and replaces the target only in commit(),
    // so a failed write leaves the previous content in place.
    QSaveFile file(APath);
    if (!file.open(QIODevice::WriteOnly) || file.write(AContent) < 0 || !file.commit()) {
        AError = QStringLiteral("%1: %2").arg(APath, file.errorString());
        return false;
    }
    return true;
}

// An absent key arrives as an undefined value, whose toArray() is empty, so a state without stacks
// loads with empty ones.
QStringList StringsOf(const QJsonValue &AValue)
{
    QStringList strings;
    for (const QJsonValue &item : AValue.toArray())
        strings.append(item.toString());
    return strings;
}

} // namespace

QList<TSimCard> TEncoderSimState::DefaultHopper(int ACount, int ADesfireEvery)
{
    QList<TSimCard> cards;
    QSet<QString> taken;
    int mifareCount = 0;
    for (int number = 1; number <= ACount; ++number) {
        TSimCard card;
        // The test for > 0 must come first, since a remainder by 0 is undefined. With
        // ADesfireEvery 3, the cards 3, 6, 9 and so on become DESFire.
        card.Type = ADesfireEvery > 0 && number % ADesfireEvery == 0 ? TSimCardType::Desfire : TSimCardType::Mifare;
        // The || skips the increment for DESFire cards, so the turns of 4 and 7 bytes count Mifare
        // cards only. With every third card DESFire, the cards 1, 2, 4 and 5 raise the count to 1,
        // 2, 3 and 4 and get 4, 7, 4 and 7 bytes.
        const bool sevenBytes = card.Type == TSimCardType::Desfire || ++mifareCount % 2 == 0;
        // The bytes follow from the card's number, so the same hopper comes out on every run;
        // 7-byte IDs start with 04, the manufacturer byte of NXP.
        for (int attempt = 0; card.ID.isEmpty() || taken.contains(card.ID); ++attempt) {
            // The attempt number is part of the seed, so an ID that is already taken leads to a
            // different hash on the next turn instead of an endless loop.
            const QByteArray seed =
                QByteArrayLiteral("Badgora-Karte|") + QByteArray::number(number) + '|' + QByteArray::number(attempt);
            const QByteArray hash = QCryptographicHash::hash(seed, QCryptographicHash::Sha256);
            // One fixed byte and 6 from the hash make 7 bytes, or 14 hex digits; the short form
            // has 4 bytes, or 8 digits. Both lengths pass TSimCard::NormalizedId when the hopper
            // is loaded again.
            const QByteArray bytes = sevenBytes ? QByteArray(1, '\x04') + hash.left(6) : hash.left(4);
            card.ID = QString::fromLatin1(bytes.toHex().toUpper());
        }
        taken.insert(card.ID);
        cards.append(card);
    }
    return cards;
}

TEncoderSimState TEncoderSimState::Fresh(int ACount, int ADesfireEvery)
{
    TEncoderSimState state;
    state.FHopper = DefaultHopper(ACount, ADesfireEvery);
    // Makes Save write the empty record as well, so that an encoded.json already in the folder is
    // replaced.
    state.FlRecordsChanged = true;
    return state;
}

std::optional<TEncoderSimState> TEncoderSimState::Load(const QString &AFolder, QString &AError)
{
    const QDir folder(AFolder);
    QByteArray content;
    if (!ReadFile(folder.filePath(cStateFile), content, AError))
        return std::nullopt;
    QJsonObject root;
    if (!content.isEmpty()) {
        const auto document = ParseJson(folder.filePath(cStateFile), content, AError);
        if (!document)
            return std::nullopt;
        root = document->object();
    }

    TEncoderSimState state;
    // Only an absent key brings the default hopper. An empty array stays empty, so a hopper that
    // has run out does not refill itself on the next load.
    if (!root.contains(cHopper)) {
        state.FHopper = DefaultHopper(cDefaultCards, cDefaultDesfireEvery);
    } else {
        for (const QJsonValue &value : root.value(cHopper).toArray()) {
            const auto card = TSimCard::FromJson(value.toObject(), AError);
            if (!card) {
                // FromJson has left its reason in AError; the text is built from it before the
                // assignment replaces it, so the reason ends up behind the file name.
                AError = QStringLiteral("%1: hopper: %2").arg(folder.filePath(cStateFile), AError);
                return std::nullopt;
            }
            state.FHopper.append(*card);
        }
    }
    const QJsonObject encoders = root.value(cEncoders).toObject();
    for (auto it = encoders.begin(); it != encoders.end(); ++it) {
        const QJsonObject object = it.value().toObject();
        TSimSlot slot;
        // Without this key the encoder is empty, which is how Save writes a slot that has no card.
        // A card that is present but invalid fails the whole load.
        if (object.contains(cCard)) {
            const auto card = TSimCard::FromJson(object.value(cCard).toObject(), AError);
            if (!card) {
                AError = QStringLiteral("%1: encoder \"%2\": %3").arg(folder.filePath(cStateFile), it.key(), AError);
                return std::nullopt;
            }
            slot.Card = card;
        }
        slot.LastGetId = object.value(cLastGetId).toString();
        state.FSlots.insert(it.key(), slot);
    }
    state.FOutputStack = StringsOf(root.value(cOutputStack));
    state.FRejectStack = StringsOf(root.value(cRejectStack));
    if (root.contains(cFeedFailure)) {
        const QJsonObject failure = root.value(cFeedFailure).toObject();
        state.FFeedFailure = TSimFeedFailure{failure.value(cCode).toInt(), failure.value(cMessage).toString()};
    }

    // The buffer still holds the bytes of state.json. ReadFile clears it when encoded.json is
    // missing; otherwise the state would be parsed as the record here.
    if (!ReadFile(folder.filePath(cRecordFile), content, AError))
        return std::nullopt;
    if (!content.isEmpty()) {
        const auto document = ParseJson(folder.filePath(cRecordFile), content, AError);
        if (!document)
            return std::nullopt;
        state.FRecords = document->array();
    }
    return state;
}

bool TEncoderSimState::Save(const QString &AFolder, QString &AError) const
{
    const QDir folder(AFolder);
    // The record goes first, so when it cannot be written state.json stays untouched. The flag is
    // not reset in this const method; a later Save of the same object writes the record again.
    if (FlRecordsChanged &&
        !WriteFile(folder.filePath(cRecordFile), QJsonDocument(FRecords).toJson(QJsonDocument::Indented), AError))
        return false;

    QJsonArray hopper;
    for (const TSimCard &card : FHopper)
        hopper.append(card.ToJson());
    QJsonObject encoders;
    for (auto it = FSlots.begin(); it != FSlots.end(); ++it) {
        QJsonObject slot{{cLastGetId, it.value().LastGetId}};
        if (it.value().Card)
            slot.insert(cCard, it.value().Card->ToJson());
        encoders.insert(it.key(), slot);
    }
    QJsonObject root{{cHopper, hopper},
                           {cEncoders, encoders},
                           {cOutputStack, QJsonArray::fromStringList(FOutputStack)},
                           {cRejectStack, QJsonArray::fromStringList(FRejectStack)}};
    if (FFeedFailure)
        root.insert(cFeedFailure, QJsonObject{{cCode, FFeedFailure->Code}, {cMessage, FFeedFailure->Message}});
    return WriteFile(folder.filePath(cStateFile), QJsonDocument(root).toJson(QJsonDocument::Indented), AError);
}

// The front of the list is the next card to be fed. PutOnHopper prepends, so a card put back is
// the first to come out again.
std::optional<TSimCard> TEncoderSimState::TakeFromHopper()
{
    if (FHopper.isEmpty())
        return std::nullopt;
    return FHopper.takeFirst();
}

void TEncoderSimState::Eject(const QString &AEncoder, bool AEncoded)
{
    // An unknown encoder name yields an empty slot, so ejecting from it puts nothing on a stack
    // but still leaves an empty entry under that name.
    TSimSlot slot = FSlots.value(AEncoder);
    if (slot.Card)
        (AEncoded ? FOutputStack : FRejectStack).append(slot.Card->ID);
    // Replacing the whole slot also drops LastGetId, which belonged to the card that left and must
    // not be taken for the ID of the next one.
    FSlots.insert(AEncoder, TSimSlot());
}

void TEncoderSimState::Record(const QJsonObject &AEntry)
{
    FRecords.append(AEntry);
    FlRecordsChanged = true;
}
