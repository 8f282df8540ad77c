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

class IXMLCurrentKeyPeriodType : public IXMLPeriodType {
public:
    using IXMLPeriodType::IXMLPeriodType;
};

class IXMLAuthorizationCodeType : public TXMLElement {
public:
    using TXMLElement::TXMLElement;
    QString Text() const { return QString::fromUtf8(Node().text().get()); }
};

class IXMLAuthorizationCodeListType : public TXMLList<IXMLAuthorizationCodeType> {
public:
    explicit IXMLAuthorizationCodeListType(pugi::xml_node ANode) : TXMLList(ANode, "AuthorizationCode") {}
};

class IXMLSaltoDBAccessPermissionUser_DoorType : public TXMLElement {
public:
    using TXMLElement::TXMLElement;
    QString ExtUserID() const { return ChildText("ExtUserID"); }
    QString ExtDoorID() const { return ChildText("ExtDoorID"); }
    int TimezoneTableID() const { return ChildInteger("TimezoneTableID"); }
    int UsePeriod() const { return ChildInteger("UsePeriod"); }
    IXMLPeriodType Period() const { return IXMLPeriodType(Child("Period")); }
};

class IXMLSaltoDBAccessPermissionListUser_DoorType : public TXMLList<IXMLSaltoDBAccessPermissionUser_DoorType> {
public:
    explicit IXMLSaltoDBAccessPermissionListUser_DoorType(pugi::xml_node ANode)
        : TXMLList(ANode, "SaltoDB.AccessPermission.User_Door")
    {
    }
};

class IXMLSaltoDBAccessPermissionUser_ZoneType : public TXMLElement {
public:
    using TXMLElement::TXMLElement;
    QString ExtUserID() const { return ChildText("ExtUserID"); }
    QString ExtZoneID() const { return ChildText("ExtZoneID"); }
    int TimezoneTableID() const { return ChildInteger("TimezoneTableID"); }
    int UsePeriod() const { return ChildInteger("UsePeriod"); }
    IXMLPeriodType Period() const { return IXMLPeriodType(Child("Period")); }
};

class IXMLSaltoDBAccessPermissionListUser_ZoneType : public TXMLList<IXMLSaltoDBAccessPermissionUser_ZoneType> {
public:
    explicit IXMLSaltoDBAccessPermissionListUser_ZoneType(pugi::xml_node ANode)
        : TXMLList(ANode, "SaltoDB.AccessPermission.User_Zone")
    {
    }
};

class IXMLSaltoDBMembershipUser_GroupType : public TXMLElement {
public:
    using TXMLElement::TXMLElement;
    QString ExtUserID() const { return ChildText("ExtUserID"); }
    QString ExtGroupID() const { return ChildText("ExtGroupID"); }
    int UsePeriod() const { return ChildInteger("UsePeriod"); }
    IXMLPeriodType Period() const { return IXMLPeriodType(Child("Period")); }
};

class IXMLSaltoDBMembershipListUser_GroupType : public TXMLList<IXMLSaltoDBMembershipUser_GroupType> {
public:
    explicit IXMLSaltoDBMembershipListUser_GroupType(pugi::xml_node ANode)
        : TXMLList(ANode, "SaltoDB.Membership.User_Group")
    {
    }
};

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
    QString AutoKeyEdit_ROMCode() const { return ChildText("AutoKeyEdit.ROMCode"); }
    QString CurrentROMCode() const { return ShipRomCode(ChildText("CurrentROMCode")); }
    QString UserActivation() const { return ChildText("UserActivation"); }
    int UserExpiration_Enabled() const { return ChildInteger("UserExpiration.Enabled"); }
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
    QString GPF[5];
    QString CurrentROMCode;
    QDate UserActivation;
    QDate UserExpiration;
    int CurrentKeyStatus = 0;
    bool CurrentKeyExists = false;
    bool IsBanned = false;
};
void ReadSaltoUserFields(const IXMLSaltoDBUserType &AUser, TSaltoUserFields &AFields);

class IXMLSaltoDBUserListType : public TXMLList<IXMLSaltoDBUserType> {
public:
    explicit IXMLSaltoDBUserListType(pugi::xml_node ANode) : TXMLList(ANode, "SaltoDBUser") {}
};
