/*
 * Turns a user into a JSON object and back, driven in both directions by the element table
 * cSimUserElements: the name of an entry is the key, its kind selects the conversion, and its
 * position is the index into the user's text and integer values. The reading helpers share one
 * contract: a missing or null value gives an empty result, while a wrong one returns false and
 * puts a message with the path of the value into AError. The first error ends the reading, and
 * what has been filled by then stays in the output.
 */
#include "TSimUserJson.h"

#include <QJsonArray>

#include <limits>

namespace {

// The name is passed with its length, so it does not have to end in a zero byte.
QString NameOf(const TSimElement &AElement)
{
    return QString::fromLatin1(AElement.Name.data(), qsizetype(AElement.Name.size()));
}

// Writes both keys even when the dates are empty, in the form that ReadPeriod accepts.
QJsonObject PeriodToJson(const TSimPeriod &APeriod)
{
    return QJsonObject{{QStringLiteral("StartDate"), APeriod.StartDate}, {QStringLiteral("EndDate"), APeriod.EndDate}};
}

// QJsonObject::value gives an undefined value for a missing key, so a missing key and an explicit
// null both end as empty text. On an error AText keeps its old content.
bool ReadText(const QJsonValue &AValue, const QString &AName, QString &AText, QString &AError)
{
    if (AValue.isUndefined() || AValue.isNull()) {
        AText.clear();
        return true;
    }
    if (AValue.isString()) {
        AText = AValue.toString();
        return true;
    }
    // An ExtUserID written as a number is meant as text.
    if (AValue.isDouble() && AValue.toDouble() == double(AValue.toInteger())) {
        // Only whole numbers get here: 42 becomes "42", while for 1.5 toInteger falls back to 0,
        // which differs from 1.5 and leads to the error below.
        AText = QString::number(AValue.toInteger());
        return true;
    }
    AError = QStringLiteral("%1 must be text").arg(AName);
    return false;
}

// Takes a whole number or a text that holds one, so 12 and " 12 " both give 12. An empty text is
// an error, unlike null, which gives 0. True and false are neither number nor text and are
// refused, because ok stays false.
bool ReadInteger(const QJsonValue &AValue, const QString &AName, qint32 &AInteger, QString &AError)
{
    if (AValue.isUndefined() || AValue.isNull()) {
        AInteger = 0;
        return true;
    }
    bool ok = false;
    qint64 value = 0;
    if (AValue.isDouble()) {
        // toInteger gives 0 for a number with a fraction or outside 64 bits; comparing it with the
        // original as a double finds both cases.
        value = AValue.toInteger();
        ok = AValue.toDouble() == double(value);
    } else if (AValue.isString()) {
        value = AValue.toString().trimmed().toLongLong(&ok);
    }
    // The value is still held in 64 bits here, so 2147483648 is refused before the cast could
    // change it.
    if (!ok || value < std::numeric_limits<qint32>::min() || value > std::numeric_limits<qint32>::max()) {
        AError = QStringLiteral("%1 must be an integer").arg(AName);
        return false;
    }
    AInteger = qint32(value);
    return true;
}

bool ReadPeriod(const QJsonValue &AValue, const QString &AName, TSimPeriod &APeriod, QString &AError)
{
    if (AValue.isUndefined() || AValue.isNull()) {
        APeriod = {};
        return true;
    }
    if (!AValue.isObject()) {
        AError = QStringLiteral("%1 must be an object with StartDate and EndDate").arg(AName);
        return false;
    }
    const QJsonObject object = AValue.toObject();
    // Unknown keys are refused before the dates are read. Otherwise a misspelt StartDate would
    // count as missing and silently give an empty date.
    for (auto it = object.begin(); it != object.end(); ++it) {
        if (it.key() != QStringLiteral("StartDate") && it.key() != QStringLiteral("EndDate")) {
            AError = QStringLiteral("%1 has the unknown key %2").arg(AName, it.key());
            return false;
        }
    }
    // Either date may be missing and is then empty. The end is read only if the start was
    // accepted, so AError describes the first problem.
    return ReadText(object.value(QStringLiteral("StartDate")), AName + QStringLiteral(".StartDate"), APeriod.StartDate,
                    AError) &&
           ReadText(object.value(QStringLiteral("EndDate")), AName + QStringLiteral(".EndDate"), APeriod.EndDate,
                    AError);
}

// Reads the items of a list element; AReadItem fills one item from its object.
template <typename T, typename F>
bool ReadList(const QJsonValue &AValue, const QString &AName, const QStringList &AKeys, QList<T> &AList,
              QString &AError, F AReadItem)
{
    // Cleared before any check, so a missing list ends up empty instead of keeping earlier items.
    // After an error the list holds the items in front of the faulty one.
    AList.clear();
    if (AValue.isUndefined() || AValue.isNull())
        return true;
    if (!AValue.isArray()) {
        AError = QStringLiteral("%1 must be an array").arg(AName);
        return false;
    }
    const QJsonArray array = AValue.toArray();
    for (qsizetype i = 0; i < array.size(); ++i) {
        // Items count from 0, and the name grows with each level, so a message can point to
        // Doors[0].Period.StartDate.
        const QString itemName = QStringLiteral("%1[%2]").arg(AName).arg(i);
        if (!array.at(i).isObject()) {
            AError = QStringLiteral("%1 must be an object").arg(itemName);
            return false;
        }
        const QJsonObject object = array.at(i).toObject();
        // AKeys must name every key that AReadItem looks up; a key missing from it would be
        // refused here before AReadItem could see it.
        for (auto it = object.begin(); it != object.end(); ++it) {
            if (!AKeys.contains(it.key())) {
                AError = QStringLiteral("%1 has the unknown key %2").arg(itemName, it.key());
                return false;
            }
        }
        // The item readers below set every field, with empty or 0 for a missing key, so what
        // counts for a missing key is their result and not the defaults of T.
        T item;
        if (!AReadItem(object, itemName, item))
            return false;
        AList.append(item);
    }
    return true;
}

// Serves doors and zones, which differ only in the key of their target. As only ATargetKey is
// allowed, a door entry with ExtZoneID is refused as having an unknown key.
bool ReadPermissions(const QJsonValue &AValue, const QString &AName, const QString &ATargetKey,
                     QList<TSimPermission> &AList, QString &AError)
{
    const QStringList keys = {ATargetKey, QStringLiteral("TimezoneTableID"), QStringLiteral("UsePeriod"),
                              QStringLiteral("Period")};
    // The lambda captures by reference, which holds because ReadList calls it only before it
    // returns.
    return ReadList(AValue, AName, keys, AList, AError,
                    [&](const QJsonObject &AObject, const QString &AItemName, TSimPermission &AItem) {
                        return ReadText(AObject.value(ATargetKey), AItemName + QLatin1Char('.') + ATargetKey,
                                        AItem.TargetID, AError) &&
                               ReadInteger(AObject.value(QStringLiteral("TimezoneTableID")),
                                           AItemName + QStringLiteral(".TimezoneTableID"), AItem.iTimezoneTableID,
                                           AError) &&
                               ReadInteger(AObject.value(QStringLiteral("UsePeriod")),
                                           AItemName + QStringLiteral(".UsePeriod"), AItem.iUsePeriod, AError) &&
                               ReadPeriod(AObject.value(QStringLiteral("Period")),
                                          AItemName + QStringLiteral(".Period"), AItem.Period, AError);
                    });
}

// Like ReadPermissions but without a time zone, so TimezoneTableID is an unknown key in a group
// entry.
bool ReadMemberships(const QJsonValue &AValue, const QString &AName, QList<TSimMembership> &AList, QString &AError)
{
    const QStringList keys = {QStringLiteral("ExtGroupID"), QStringLiteral("UsePeriod"), QStringLiteral("Period")};
    return ReadList(AValue, AName, keys, AList, AError,
                    [&](const QJsonObject &AObject, const QString &AItemName, TSimMembership &AItem) {
                        return ReadText(AObject.value(QStringLiteral("ExtGroupID")),
                                        AItemName + QStringLiteral(".ExtGroupID"), AItem.ExtGroupID, AError) &&
                               ReadInteger(AObject.value(QStringLiteral("UsePeriod")),
                                           AItemName + QStringLiteral(".UsePeriod"), AItem.iUsePeriod, AError) &&
                               ReadPeriod(AObject.value(QStringLiteral("Period")),
                                          AItemName + QStringLiteral(".Period"), AItem.Period, AError);
                    });
}

bool ReadCodes(const QJsonValue &AValue, const QString &AName, QStringList &ACodes, QString &AError)
{
    ACodes.clear();
    if (AValue.isUndefined() || AValue.isNull())
        return true;
    if (!AValue.isArray()) {
        AError = QStringLiteral("%1 must be an array of texts").arg(AName);
        return false;
    }
    // Each code goes through ReadText, so the number 7 is taken as "7" and a null becomes an empty
    // code. An error names the list without the position of the code.
    for (const QJsonValue &code : AValue.toArray()) {
        QString text;
        if (!ReadText(code, AName, text, AError))
            return false;
        ACodes.append(text);
    }
    return true;
}

} // namespace

QJsonObject TSimUserJson::ToJson(const TSimUser &AUser)
{
    // QJsonObject keeps its keys sorted, so the output follows the names and not the order of the
    // element table.
    QJsonObject object;
    for (int i = 0; i < int(cSimUserElements.size()); ++i) {
        const TSimElement &element = cSimUserElements[i];
        const QString name = NameOf(element);
        // Without a default branch the compiler can warn when a new kind is not handled here.
        // FromJson has the matching switch, and both must change together, or what is written can
        // no longer be read back.
        switch (element.Kind) {
        case TSimKind::Text: object.insert(name, AUser.Text(i)); break;
        case TSimKind::Integer: object.insert(name, AUser.Integer(i)); break;
        // A user has one field for each kind other than text and integer, so a second element of
        // such a kind in the table would share that field.
        case TSimKind::Period: object.insert(name, PeriodToJson(AUser.KeyPeriod)); break;
        case TSimKind::AuthorizationCodes:
            object.insert(name, QJsonArray::fromStringList(AUser.AuthorizationCodes));
            break;
        case TSimKind::Doors:
        case TSimKind::Zones: {
            const bool doors = element.Kind == TSimKind::Doors;
            const QString targetKey = doors ? QStringLiteral("ExtDoorID") : QStringLiteral("ExtZoneID");
            QJsonArray items;
            // Both lists have the same type, so the choice yields a reference and copies neither
            // of them.
            for (const TSimPermission &permission : doors ? AUser.Doors : AUser.Zones) {
                items.append(QJsonObject{{targetKey, permission.TargetID},
                                         {QStringLiteral("TimezoneTableID"), permission.iTimezoneTableID},
                                         {QStringLiteral("UsePeriod"), permission.iUsePeriod},
                                         {QStringLiteral("Period"), PeriodToJson(permission.Period)}});
            }
            object.insert(name, items);
            break;
        }
        case TSimKind::Groups: {
            QJsonArray items;
            for (const TSimMembership &membership : AUser.Groups) {
                items.append(QJsonObject{{QStringLiteral("ExtGroupID"), membership.ExtGroupID},
                                         {QStringLiteral("UsePeriod"), membership.iUsePeriod},
                                         {QStringLiteral("Period"), PeriodToJson(membership.Period)}});
            }
            object.insert(name, items);
            break;
        }
        }
    }
    return object;
}

bool TSimUserJson::FromJson(const QJsonObject &AObject, TSimUser &AUser, QString &AError)
{
    // Starts from a fresh user, so nothing of an earlier one survives in a reused object.
    AUser = TSimUser();
    // All keys are checked before any value is read, so a misspelt key is reported even when
    // another value is wrong too.
    for (auto it = AObject.begin(); it != AObject.end(); ++it) {
        if (SimElementIndex(it.key().toStdString()) < 0) {
            AError = QStringLiteral("unknown key %1").arg(it.key());
            return false;
        }
    }
    // Walks the table and not the object, so elements without a key are visited as well and get
    // their empty value.
    for (int i = 0; i < int(cSimUserElements.size()); ++i) {
        const TSimElement &element = cSimUserElements[i];
        const QString name = NameOf(element);
        const QJsonValue value = AObject.value(name);
        bool ok = true;
        switch (element.Kind) {
        case TSimKind::Text: ok = ReadText(value, name, AUser.Text(i), AError); break;
        case TSimKind::Integer: ok = ReadInteger(value, name, AUser.Integer(i), AError); break;
        case TSimKind::Period: ok = ReadPeriod(value, name, AUser.KeyPeriod, AError); break;
        case TSimKind::AuthorizationCodes: ok = ReadCodes(value, name, AUser.AuthorizationCodes, AError); break;
        case TSimKind::Doors:
            ok = ReadPermissions(value, name, QStringLiteral("ExtDoorID"), AUser.Doors, AError);
            break;
        case TSimKind::Zones:
            ok = ReadPermissions(value, name, QStringLiteral("ExtZoneID"), AUser.Zones, AError);
            break;
        case TSimKind::Groups: ok = ReadMemberships(value, name, AUser.Groups, AError); break;
        }
        if (!ok)
            return false;
    }
    return true;
}
