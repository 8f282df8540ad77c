#include "desk/UShip.h"

#include "persons/TPersonTable.h"

QString TShip::GetBinaryData(const QString &AExtUserID, const QString &ACardId, QString &AError)
{
    return TShipClient::GetBinaryData(AExtUserID, ACardId, AError);
}

QString TShip::GetDesfireBinaryData(const QString &AExtUserID, const QString &ACardId, QString &AError)
{
    return TShipClient::GetDesfireBinaryData(AExtUserID, ACardId, AError);
}

QString TShip::GetDataset(QString &AError, const QString &ADataset)
{
    return TShipClient::GetDataset(AError, ADataset);
}

QString TShip::GetInfo(QString &AError)
{
    return TShipClient::GetInfo(AError);
}

bool TShip::GetUserToTab(QString &AError, TPersonTable &ATab, const QString &AExtUserID)
{
    return GetUser(AError, AExtUserID, [&](const TSaltoUserFields &AUser) { AppendUserRow(ATab, AUser); });
}

bool TShip::GetUserListTab(QString &AError, TPersonTable &ATab, const QString &AStartExtUserID)
{
    if (AStartExtUserID.isEmpty()) {
        ATab.Clear();
        ATab.Open();
    }
    return GetUserList(AError, AStartExtUserID, [&](const TSaltoUserFields &AUser) { AppendUserRow(ATab, AUser); });
}

bool TShip::GetUserKeyStatusAndRomCode(QString &AError, const QString &AExtUserID, int &AKeyStatus, QString &ARomCode)
{
    return TShipClient::GetUserKeyStatusAndRomCode(AError, AExtUserID, AKeyStatus, ARomCode);
}

bool TShip::Load()
{
    return TShipClient::Load();
}

bool TShip::Save()
{
    return TShipClient::Save();
}

bool TShip::SetUserCancelKey(QString &AError, const QString &AExtUserID)
{
    return TShipClient::SetUserCancelKey(AError, AExtUserID);
}

void TShip::AppendUserRow(TPersonTable &ATab, const TSaltoUserFields &AUser) const
{
    ATab.Append();
    ATab.SetText(TPersonField::cExtUserID, AUser.ExtUserID);
    ATab.SetText(TPersonField::cRomCode, AUser.CurrentROMCode);
    ATab.SetText(TPersonField::cVorname, AUser.FirstName);
    ATab.SetText(TPersonField::cNachname, AUser.LastName);
    ATab.SetText(TPersonField::cTitel, AUser.Title);
    ATab.SetDate(TPersonField::dZutrittBis, AUser.UserExpiration);
    ATab.SetDate(TPersonField::dZutrittVon, AUser.UserActivation);
    ATab.SetInteger(TPersonField::iCurrentKeyStatus, AUser.CurrentKeyStatus);
    ATab.SetBoolean(TPersonField::bCurrentKeyExists, AUser.CurrentKeyExists);
    ATab.SetBoolean(TPersonField::bBanned, AUser.IsBanned);
    ATab.SetBoolean(TPersonField::bGedruckt, false);
    const TPersonField fields[5] = {TPersonField::cGPF1, TPersonField::cGPF2, TPersonField::cGPF3, TPersonField::cGPF4,
                                    TPersonField::cGPF5};
    for (int i = 0; i < 5; ++i) {
        if (bGPFaktiv[static_cast<std::size_t>(i)])
            ATab.SetText(fields[i], AUser.GPF[i]);
    }
    ATab.Post();
}
