/*
 * Describes a user's elements in a compile-time table and stores the values of one user by it. A
 * name is turned into a table index, and cSimUserSlots turns that index into a place in the array
 * for the element's kind. Code therefore addresses texts and integers by table index, never by
 * array position, and the array sizes follow the table. The period and the lists have members of
 * their own.
 */
#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <array>
#include <string_view>

// How an element of a SaltoDBUser is held and written.
enum class TSimKind {
    Text,
    Integer,
    Period,             // CurrentKeyPeriod: StartDate, EndDate
    AuthorizationCodes, // AuthorizationCodeList of AuthorizationCode texts
    Doors,              // SaltoDB.AccessPermissionList.User_Door
    Zones,              // SaltoDB.AccessPermissionList.User_Zone
    Groups              // SaltoDB.MembershipList.User_Group
};

// Name views a string literal, so entries own no memory and can be used in constant expressions.
// Kind decides both where TSimUser keeps the value and how AppendUser writes it.
struct TSimElement {
    std::string_view Name;
    TSimKind Kind;
};

// The children of a SaltoDBUser in the order in which SALTO writes them; answers, the users file
// and the accessors below all follow this one table.
inline constexpr std::array<TSimElement, 41> cSimUserElements{{
    {"ExtUserID", TSimKind::Text},
    {"Title", TSimKind::Text},
    {"FirstName", TSimKind::Text},
    {"LastName", TSimKind::Text},
    {"Office", TSimKind::Integer},
    {"AuditOpenings", TSimKind::Integer},
    {"UseADA", TSimKind::Integer},
    {"UseAntipassback", TSimKind::Integer},
    {"CalendarID", TSimKind::Integer},
    {"UseLockCalendar", TSimKind::Integer},
    {"GPF1", TSimKind::Text},
    {"GPF2", TSimKind::Text},
    {"GPF3", TSimKind::Text},
    {"GPF4", TSimKind::Text},
    {"GPF5", TSimKind::Text},
    {"AutoKeyEdit.ROMCode", TSimKind::Text},
    {"CurrentROMCode", TSimKind::Text},
    {"UserActivation", TSimKind::Text},
    {"UserExpiration.Enabled", TSimKind::Integer},
    {"UserExpiration", TSimKind::Text},
    {"KeyExpirationDifferentFromUserExpiration", TSimKind::Integer},
    {"KeyRevalidation.UpdatePeriod", TSimKind::Integer},
    {"KeyRevalidation.UnitOfUpdatePeriod", TSimKind::Integer},
    {"CurrentKeyExists", TSimKind::Integer},
    {"CurrentKeyPeriod", TSimKind::Period},
    {"CurrentKeyStatus", TSimKind::Integer},
    {"PINEnabled", TSimKind::Integer},
    {"PINCode", TSimKind::Text},
    {"WiegandCode", TSimKind::Text},
    {"IsBanned", TSimKind::Integer},
    {"KeyIsCancellableThroughBlacklist", TSimKind::Integer},
    {"LockdownEnabled", TSimKind::Integer},
    {"OverrideLockdown", TSimKind::Integer},
    {"OverridePrivacy", TSimKind::Integer},
    {"LocationFunctionTimezoneTableID", TSimKind::Integer},
    {"PhoneNumber", TSimKind::Text},
    {"MobileAppType", TSimKind::Integer},
    {"AuthorizationCodeList", TSimKind::AuthorizationCodes},
    {"SaltoDB.AccessPermissionList.User_Door", TSimKind::Doors},
    {"SaltoDB.AccessPermissionList.User_Zone", TSimKind::Zones},
    {"SaltoDB.MembershipList.User_Group", TSimKind::Groups},
}};

// Needs an exact match including case: "UserExpiration" gives 19, although
// "UserExpiration.Enabled" stands before it at 18. An unknown name gives -1, which must be ruled
// out before the result is used as an index.
constexpr int SimElementIndex(std::string_view AName)
{
    for (int i = 0; i < int(cSimUserElements.size()); ++i) {
        if (cSimUserElements[i].Name == AName)
            return i;
    }
    return -1;
}

// Sizes the arrays of TSimUser: the table has 16 texts and 20 integers, and the other 5 elements
// are a period and four lists.
constexpr int SimKindCount(TSimKind AKind)
{
    int count = 0;
    for (const TSimElement &element : cSimUserElements)
        count += element.Kind == AKind ? 1 : 0;
    return count;
}

// Per element: its place among the elements of the same kind (texts and integers sit in arrays).
inline constexpr std::array<int, cSimUserElements.size()> cSimUserSlots = [] {
    std::array<int, cSimUserElements.size()> result{};
    for (std::size_t i = 0; i < cSimUserElements.size(); ++i) {
        int slot = 0;
        // Counts the earlier elements of the same kind. UserExpiration at index 19 has 12 texts
        // before it, so it gets slot 12 of Texts, while UserExpiration.Enabled at 18 gets slot 6
        // of Integers.
        for (std::size_t j = 0; j < i; ++j)
            slot += cSimUserElements[j].Kind == cSimUserElements[i].Kind ? 1 : 0;
        result[i] = slot;
    }
    return result;
}();

// Dates stay texts and are compared as texts, so the same moment written as T24:00:00 and as the
// next day's T00:00:00 counts as different.
struct TSimPeriod {
    QString StartDate;
    QString EndDate;
    bool operator==(const TSimPeriod &) const = default;
};

// A door or zone permission; the ExtUserID of the item is the user's own.
struct TSimPermission {
    QString TargetID; // ExtDoorID or ExtZoneID
    qint32 iTimezoneTableID = 0;
    qint32 iUsePeriod = 0;
    TSimPeriod Period;
    bool operator==(const TSimPermission &) const = default;
};

// Like a permission, it leaves out the user's own ID, which is added when the answer is written.
struct TSimMembership {
    QString ExtGroupID;
    qint32 iUsePeriod = 0;
    TSimPeriod Period;
    bool operator==(const TSimMembership &) const = default;
};

// One SALTO user. Integers are held as numbers so that 100,000 users stay small in memory.
struct TSimUser {
    // These are table indices looked up by name at compile time, so inserting or moving a table
    // entry adjusts them without an edit here.
    static constexpr int cExtUserID = SimElementIndex("ExtUserID");
    static constexpr int cTitle = SimElementIndex("Title");
    static constexpr int cFirstName = SimElementIndex("FirstName");
    static constexpr int cLastName = SimElementIndex("LastName");
    static constexpr int cGPF1 = SimElementIndex("GPF1");
    static constexpr int cAutoKeyEditROMCode = SimElementIndex("AutoKeyEdit.ROMCode");
    static constexpr int cCurrentROMCode = SimElementIndex("CurrentROMCode");
    static constexpr int cUserActivation = SimElementIndex("UserActivation");
    static constexpr int cUserExpirationEnabled = SimElementIndex("UserExpiration.Enabled");
    static constexpr int cUserExpiration = SimElementIndex("UserExpiration");
    static constexpr int cCurrentKeyExists = SimElementIndex("CurrentKeyExists");
    static constexpr int cCurrentKeyStatus = SimElementIndex("CurrentKeyStatus");
    static constexpr int cIsBanned = SimElementIndex("IsBanned");

    std::array<QString, SimKindCount(TSimKind::Text)> Texts;
    // The braces set the numbers to 0; without them a new user would hold indeterminate values.
    // The texts start empty by themselves.
    std::array<qint32, SimKindCount(TSimKind::Integer)> Integers{};
    TSimPeriod KeyPeriod;
    QStringList AuthorizationCodes;
    QList<TSimPermission> Doors;
    QList<TSimPermission> Zones;
    QList<TSimMembership> Groups;

    // AElement must be the index of a Text element, because slots are counted per kind and nothing
    // is checked here. Index 18, an integer, has slot 6 and would return the text of GPF3.
    QString &Text(int AElement) { return Texts[cSimUserSlots[AElement]]; }
    const QString &Text(int AElement) const { return Texts[cSimUserSlots[AElement]]; }
    // The same rule holds for Integer elements. The non-const form returns a reference, so it also
    // serves to set the value.
    qint32 &Integer(int AElement) { return Integers[cSimUserSlots[AElement]]; }
    qint32 Integer(int AElement) const { return Integers[cSimUserSlots[AElement]]; }
    const QString &ExtUserID() const { return Text(cExtUserID); }

    // Compares all members, and the lists in order: the same doors in another sequence make two
    // users unequal.
    bool operator==(const TSimUser &) const = default;
};

// A misspelled or removed name would give -1; for the names tested here that stops the build
// instead of indexing outside the tables at run time.
static_assert(TSimUser::cIsBanned >= 0 && TSimUser::cUserExpirationEnabled >= 0 && TSimUser::cGPF1 >= 0,
              "every named element is in the catalogue");
// Guards the choice of accessor: if this entry changed its kind, Integer would read the slot of
// some other element.
static_assert(cSimUserElements[TSimUser::cCurrentKeyStatus].Kind == TSimKind::Integer);
static_assert(cSimUserElements[TSimUser::cCurrentROMCode].Kind == TSimKind::Text);
