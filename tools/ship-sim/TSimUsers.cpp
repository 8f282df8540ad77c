/*
 * Holds the users sorted by ExtUserID without duplicates, which the binary searches for single
 * users and ranges depend on. Loading runs from FromFile through FromJson to FromList, where the
 * order is made and duplicates are refused. CancelKey and SetKey change the key of a user in place
 * and note the ID in FChanged; StateJson saves just those users, and ApplyState puts the saved
 * keys back onto a loaded set.
 */
#include "TSimUsers.h"

#include "TSimUserJson.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSaveFile>

#include <algorithm>

namespace {

// StateJson writes this key and ApplyState requires it, so state files saved under another name
// would be refused.
const QString cStateUsers = QStringLiteral("Users");

// std::lower_bound calls its comparison with the element first and std::upper_bound with the value
// first, hence two functions with swapped parameters.
bool LessById(const TSimUser &AUser, const QString &AExtUserID)
{
    return AUser.ExtUserID() < AExtUserID;
}

bool IdLess(const QString &AExtUserID, const TSimUser &AUser)
{
    return AExtUserID < AUser.ExtUserID();
}

QString KeyName(int AElement)
{
    const std::string_view name = cSimUserElements[std::size_t(AElement)].Name;
    return QString::fromLatin1(name.data(), qsizetype(name.size()));
}

} // namespace

// Sorting comes first because adjacent_find compares neighbours only. Users without an ExtUserID
// all have the empty one, so two of them count as duplicates too.
std::optional<TSimUsers> TSimUsers::FromList(std::vector<TSimUser> AUsers, QString &AError)
{
    std::stable_sort(AUsers.begin(), AUsers.end(),
                     [](const TSimUser &A, const TSimUser &B) { return A.ExtUserID() < B.ExtUserID(); });
    const auto twin = std::adjacent_find(AUsers.begin(), AUsers.end(), [](const TSimUser &A, const TSimUser &B) {
        return A.ExtUserID() == B.ExtUserID();
    });
    if (twin != AUsers.end()) {
        AError = QStringLiteral("ExtUserID \"%1\" occurs more than once").arg(twin->ExtUserID());
        return std::nullopt;
    }
    return TSimUsers(std::move(AUsers));
}

std::optional<TSimUsers> TSimUsers::FromJson(const QByteArray &AJson, QString &AError)
{
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(AJson, &parseError);
    if (parseError.error != QJsonParseError::NoError) {
        AError = QStringLiteral("not JSON: %1 at offset %2").arg(parseError.errorString()).arg(parseError.offset);
        return std::nullopt;
    }
    if (!document.isArray()) {
        AError = QStringLiteral("the users file must hold a JSON array of user objects");
        return std::nullopt;
    }
    const QJsonArray array = document.array();
    std::vector<TSimUser> users;
    users.reserve(std::size_t(array.size()));
    for (qsizetype i = 0; i < array.size(); ++i) {
        TSimUser user;
        // This text is reported when the entry is no object, since FromJson is then not called;
        // otherwise FromJson replaces it with its own message. Users are counted from 1, as in
        // "user 3: unknown key X".
        QString error = QStringLiteral("not an object");
        if (!array.at(i).isObject() || !TSimUserJson::FromJson(array.at(i).toObject(), user, error)) {
            AError = QStringLiteral("user %1: %2").arg(i + 1).arg(error);
            return std::nullopt;
        }
        users.push_back(std::move(user));
    }
    return FromList(std::move(users), AError);
}

std::optional<TSimUsers> TSimUsers::FromFile(const QString &APath, QString &AError)
{
    QFile file(APath);
    if (!file.open(QIODevice::ReadOnly)) {
        // Passing both texts in one arg call keeps a percent sign with a digit in the path from
        // being taken for a placeholder.
        AError = QStringLiteral("%1: %2").arg(APath, file.errorString());
        return std::nullopt;
    }
    auto users = FromJson(file.readAll(), AError);
    if (!users)
        AError = QStringLiteral("%1: %2").arg(APath, AError);
    return users;
}

QByteArray TSimUsers::ToJson() const
{
    QJsonArray array;
    for (const TSimUser &user : FUsers)
        array.append(TSimUserJson::ToJson(user));
    return QJsonDocument(array).toJson(QJsonDocument::Indented);
}

// QSaveFile writes to a temporary file and replaces the target only in commit, so a failed write
// leaves the earlier file intact.
bool TSimUsers::WriteFile(const QString &APath, QString &AError) const
{
    QSaveFile file(APath);
    if (!file.open(QIODevice::WriteOnly) || file.write(ToJson()) < 0 || !file.commit()) {
        AError = QStringLiteral("%1: %2").arg(APath, file.errorString());
        return false;
    }
    return true;
}

// Gives the index of the first user whose ID is not less than AExtUserID, or the number of users
// if there is none. With P1, P3 and P5, P3 gives 1 here and 2 in UpperBound, while the absent P2
// gives 1 in both.
qsizetype TSimUsers::LowerBound(const QString &AExtUserID) const
{
    return std::lower_bound(FUsers.begin(), FUsers.end(), AExtUserID, LessById) - FUsers.begin();
}

qsizetype TSimUsers::UpperBound(const QString &AExtUserID) const
{
    return std::upper_bound(FUsers.begin(), FUsers.end(), AExtUserID, IdLess) - FUsers.begin();
}

const TSimUser *TSimUsers::Find(const QString &AExtUserID) const
{
    const qsizetype index = LowerBound(AExtUserID);
    // LowerBound gives the next user when the ID is absent, so the ID has to be compared as well.
    // The pointer refers into FUsers.
    return index < Count() && At(index).ExtUserID() == AExtUserID ? &At(index) : nullptr;
}

TSimUser *TSimUsers::FindMutable(const QString &AExtUserID)
{
    // Shares the search with Find; dropping const is allowed because this method runs on a
    // non-const object. Callers must leave the ExtUserID alone, as the sort order depends on it.
    return const_cast<TSimUser *>(Find(AExtUserID));
}

bool TSimUsers::CancelKey(const QString &AExtUserID)
{
    TSimUser *user = FindMutable(AExtUserID);
    if (!user)
        return false;
    user->Text(TSimUser::cCurrentROMCode).clear();
    user->Integer(TSimUser::cCurrentKeyStatus) = 0;
    user->Integer(TSimUser::cCurrentKeyExists) = 0;
    // Only the ID is noted. StateJson reads the values when it runs, so the last of several
    // changes is the one saved.
    FChanged.insert(AExtUserID);
    return true;
}

bool TSimUsers::SetKey(const QString &AExtUserID, const QString &ARomCode)
{
    TSimUser *user = FindMutable(AExtUserID);
    if (!user)
        return false;
    user->Text(TSimUser::cCurrentROMCode) = ARomCode;
    user->Integer(TSimUser::cCurrentKeyStatus) = 1;
    user->Integer(TSimUser::cCurrentKeyExists) = 1;
    FChanged.insert(AExtUserID);
    return true;
}

QByteArray TSimUsers::StateJson() const
{
    QStringList ids(FChanged.begin(), FChanged.end());
    ids.sort(); // a stable file for the same changes
    QJsonArray entries;
    for (const QString &id : std::as_const(ids)) {
        // An ID enters FChanged only after its user was found, so Find has a hit for each of them.
        const TSimUser *user = Find(id);
        entries.append(QJsonObject{{KeyName(TSimUser::cExtUserID), id},
                                   {KeyName(TSimUser::cCurrentROMCode), user->Text(TSimUser::cCurrentROMCode)},
                                   {KeyName(TSimUser::cCurrentKeyStatus), user->Integer(TSimUser::cCurrentKeyStatus)},
                                   {KeyName(TSimUser::cCurrentKeyExists), user->Integer(TSimUser::cCurrentKeyExists)}});
    }
    return QJsonDocument(QJsonObject{{cStateUsers, entries}}).toJson(QJsonDocument::Indented);
}

bool TSimUsers::ApplyState(const QByteArray &AJson, QString &AError)
{
    const QJsonDocument document = QJsonDocument::fromJson(AJson);
    // Text that is not JSON gives a document that is no object and ends here too, before any user
    // has been changed.
    if (!document.isObject() || !document.object().value(cStateUsers).isArray()) {
        AError = QStringLiteral("not a ship-sim state file");
        return false;
    }
    for (const QJsonValue &entry : document.object().value(cStateUsers).toArray()) {
        const QJsonObject object = entry.toObject();
        const QString id = object.value(KeyName(TSimUser::cExtUserID)).toString();
        TSimUser *user = FindMutable(id);
        // Entries for users that are not in this set are skipped without an error. They are not
        // noted either, so the next StateJson leaves them out.
        if (!user)
            continue;
        // A missing value reads as empty text or 0, the same state that CancelKey leaves behind.
        user->Text(TSimUser::cCurrentROMCode) = object.value(KeyName(TSimUser::cCurrentROMCode)).toString();
        user->Integer(TSimUser::cCurrentKeyStatus) = object.value(KeyName(TSimUser::cCurrentKeyStatus)).toInt();
        user->Integer(TSimUser::cCurrentKeyExists) = object.value(KeyName(TSimUser::cCurrentKeyExists)).toInt();
        // Restored changes count as changes, otherwise the next saved state would lose them.
        FChanged.insert(id);
    }
    return true;
}
