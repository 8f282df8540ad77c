#pragma once

#include "ship/xmlShipBase.h"

// The user list answer of "SaltoDBUserList.Read": the whole SaltoDBUser vocabulary, of which the
// client reads ExtUserID, Title, FirstName, LastName, GPF1..GPF5, CurrentROMCode, UserActivation,
// UserExpiration, CurrentKeyExists, CurrentKeyStatus and IsBanned.

class IXMLPeriodType : public TXMLElement {
public:
    using TXMLElement::TXMLElement;
    QString StartDate() const { return ChildText("StartDate"); }
    QString EndDate() const { return ChildText("EndDate"); }
};

// Adds no member; a type of its own keeps the current key's period apart from permission and
// membership periods in signatures.
class IXMLCurrentKeyPeriodType : public IXMLPeriodType {
public:
    using IXMLPeriodType::IXMLPeriodType;
};

class IXMLAuthorizationCodeType : public TXMLElement {
public:
    static constexpr const char *cElementName = "AuthorizationCode";
    using TXMLElement::TXMLElement;
    QString Text() const { return QString::fromUtf8(Node().text().get()); }
};

// What the user's permission and membership items share: the user, whether the item's own period applies,
// and that period.
class IXMLSaltoDBUserItemType : public TXMLElement {
public:
    using TXMLElement::TXMLElement;
    QString ExtUserID() const { return ChildText("ExtUserID"); }
    int UsePeriod() const { return ChildInteger("UsePeriod"); }
    IXMLPeriodType Period() const { return IXMLPeriodType(Child("Period")); }
};

// An access permission adds the time zone table that limits it.
class IXMLSaltoDBAccessPermissionType : public IXMLSaltoDBUserItemType {
public:
    using IXMLSaltoDBUserItemType::IXMLSaltoDBUserItemType;
    int TimezoneTableID() const { return ChildInteger("TimezoneTableID"); }
};

class IXMLSaltoDBAccessPermissionUser_DoorType : public IXMLSaltoDBAccessPermissionType {
public:
    static constexpr const char *cElementName = "SaltoDB.AccessPermission.User_Door";
    using IXMLSaltoDBAccessPermissionType::IXMLSaltoDBAccessPermissionType;
    QString ExtDoorID() const { return ChildText("ExtDoorID"); }
};

class IXMLSaltoDBAccessPermissionUser_ZoneType : public IXMLSaltoDBAccessPermissionType {
public:
    static constexpr const char *cElementName = "SaltoDB.AccessPermission.User_Zone";
    using IXMLSaltoDBAccessPermissionType::IXMLSaltoDBAccessPermissionType;
    QString ExtZoneID() const { return ChildText("ExtZoneID"); }
};

class IXMLSaltoDBMembershipUser_GroupType : public IXMLSaltoDBUserItemType {
public:
    static constexpr const char *cElementName = "SaltoDB.Membership.User_Group";
    using IXMLSaltoDBUserItemType::IXMLSaltoDBUserItemType;
    QString ExtGroupID() const { return ChildText("ExtGroupID"); }
};

// A list of a user's items, each element named as its type says.
template <class TItem> class IXMLSaltoDBUserItemListType : public TXMLList<TItem> {
public:
    explicit IXMLSaltoDBUserItemListType(pugi::xml_node ANode) : TXMLList<TItem>(ANode, TItem::cElementName) {}
};

using IXMLAuthorizationCodeListType = IXMLSaltoDBUserItemListType<IXMLAuthorizationCodeType>;
using IXMLSaltoDBAccessPermissionListUser_DoorType =
    IXMLSaltoDBUserItemListType<IXMLSaltoDBAccessPermissionUser_DoorType>;
using IXMLSaltoDBAccessPermissionListUser_ZoneType =
    IXMLSaltoDBUserItemListType<IXMLSaltoDBAccessPermissionUser_ZoneType>;
using IXMLSaltoDBMembershipListUser_GroupType = IXMLSaltoDBUserItemListType<IXMLSaltoDBMembershipUser_GroupType>;

// Yes/no fields come in two kinds: CurrentKeyExists and IsBanned are bool through ChildFlag, while
// others such as PINEnabled or UserExpiration_Enabled are integers that the caller has to compare.
class IXMLSaltoDBUserType : public TXMLElement {
public:
    using TXMLElement::TXMLElement;
    QString ExtUserID() const { return ChildText("ExtUserID"); }
    QString Title() const { return ChildText("Title"); }
    QString FirstName() const { return ChildText("FirstName"); }
    QString LastName() const { return ChildText("LastName"); }
    int Office() const { return ChildInteger("Office"); }
    int AuditOpenings() const { return ChildInteger("AuditOpenings"); }
    int UseADA() const { return ChildInteger("UseADA"); }
    int UseAntipassback() const { return ChildInteger("UseAntipassback"); }
    int CalendarID() const { return ChildInteger("CalendarID"); }
    int UseLockCalendar() const { return ChildInteger("UseLockCalendar"); }
    QString GPF1() const { return ChildText("GPF1"); }
    QString GPF2() const { return ChildText("GPF2"); }
    QString GPF3() const { return ChildText("GPF3"); }
    QString GPF4() const { return ChildText("GPF4"); }
    QString GPF5() const { return ChildText("GPF5"); }
    // Returned as read, while CurrentROMCode goes through ShipRomCode, so compare the two only
    // after bringing them to one form.
    QString AutoKeyEdit_ROMCode() const { return ChildText("AutoKeyEdit.ROMCode"); }
    QString CurrentROMCode() const { return ShipRomCode(ChildText("CurrentROMCode")); }
    QString UserActivation() const { return ChildText("UserActivation"); }
    int UserExpiration_Enabled() const { return ChildInteger("UserExpiration.Enabled"); }
    // Does not consult UserExpiration_Enabled: a date may stand here for a user who never expires.
    QString UserExpiration() const { return ChildText("UserExpiration"); }
    int KeyExpirationDifferentFromUserExpiration() const
    {
        return ChildInteger("KeyExpirationDifferentFromUserExpiration");
    }
    int KeyRevalidation_UpdatePeriod() const { return ChildInteger("KeyRevalidation.UpdatePeriod"); }
    int KeyRevalidation_UnitOfUpdatePeriod() const { return ChildInteger("KeyRevalidation.UnitOfUpdatePeriod"); }
    bool CurrentKeyExists() const { return ChildFlag("CurrentKeyExists"); }
    IXMLCurrentKeyPeriodType CurrentKeyPeriod() const { return IXMLCurrentKeyPeriodType(Child("CurrentKeyPeriod")); }
    int CurrentKeyStatus() const { return ChildInteger("CurrentKeyStatus"); }
    int PINEnabled() const { return ChildInteger("PINEnabled"); }
    // Text, since a number would lose leading zeros: "0042" would become 42.
    QString PINCode() const { return ChildText("PINCode"); }
    QString WiegandCode() const { return ChildText("WiegandCode"); }
    bool IsBanned() const { return ChildFlag("IsBanned"); }
    int KeyIsCancellableThroughBlacklist() const { return ChildInteger("KeyIsCancellableThroughBlacklist"); }
    int LockdownEnabled() const { return ChildInteger("LockdownEnabled"); }
    int OverrideLockdown() const { return ChildInteger("OverrideLockdown"); }
    int OverridePrivacy() const { return ChildInteger("OverridePrivacy"); }
    int LocationFunctionTimezoneTableID() const { return ChildInteger("LocationFunctionTimezoneTableID"); }
    QString PhoneNumber() const { return ChildText("PhoneNumber"); }
    int MobileAppType() const { return ChildInteger("MobileAppType"); }
    IXMLAuthorizationCodeListType AuthorizationCodeList() const
    {
        return IXMLAuthorizationCodeListType(Child("AuthorizationCodeList"));
    }
    // The three nested SaltoDB lists follow one pattern: the name with "List" in it is the
    // container asked for here, and the name without it, in the list type's constructor, is that
    // of the items. The two strings belong together and have to change together.
    IXMLSaltoDBAccessPermissionListUser_DoorType SaltoDB_AccessPermissionList_User_Door() const
    {
        return IXMLSaltoDBAccessPermissionListUser_DoorType(Child("SaltoDB.AccessPermissionList.User_Door"));
    }
    IXMLSaltoDBAccessPermissionListUser_ZoneType SaltoDB_AccessPermissionList_User_Zone() const
    {
        return IXMLSaltoDBAccessPermissionListUser_ZoneType(Child("SaltoDB.AccessPermissionList.User_Zone"));
    }
    IXMLSaltoDBMembershipListUser_GroupType SaltoDB_MembershipList_User_Group() const
    {
        return IXMLSaltoDBMembershipListUser_GroupType(Child("SaltoDB.MembershipList.User_Group"));
    }
};

// What the person table keeps of a user, read in one walk over the user's own children (never those of
// its nested lists, whose items carry an ExtUserID too). It reads what the accessors above read (the first
// child of a name; an absent text child is empty) and fails like them: EXMLReadError for an integer or
// date that is none. A user whose UserExpiration.Enabled is 0 never expires: UserExpiration stays null.
struct TSaltoUserFields {
    QString ExtUserID;
    QString Title;
    QString FirstName;
    QString LastName;
    // Indexed 0 to 4, while the elements count from 1 to 5.
    QString GPF[5];
    QString CurrentROMCode;
    // A QDate starts out null, so a date that was never filled in shows by isNull(); the accessor
    // of the same name gives text instead.
    QDate UserActivation;
    QDate UserExpiration;
    // An int or bool has no initial value of its own, unlike QString and QDate, so without these a
    // fresh TSaltoUserFields would hold random values.
    int CurrentKeyStatus = 0;
    bool CurrentKeyExists = false;
    bool IsBanned = false;
};
// After an EXMLReadError do not rely on AFields, as the exception may come between two fields.
void ReadSaltoUserFields(const IXMLSaltoDBUserType &AUser, TSaltoUserFields &AFields);

class IXMLSaltoDBUserListType : public TXMLList<IXMLSaltoDBUserType> {
public:
    // ANode is the list element around the users, not a single user.
    explicit IXMLSaltoDBUserListType(pugi::xml_node ANode) : TXMLList(ANode, "SaltoDBUser") {}
};
