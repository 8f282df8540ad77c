#pragma once

#include "desk/USALTOInterface.h"
#include "ship/TShipClient.h"

#include <array>

// The system's SHIP client: the client on the wire, with the users it reads written into the person table.
class TShip : public TShipClient, public IShip {
public:
    QString cHost() const override { return TShipClient::cHost(); }
    void SetcHost(const QString &AValue) override { TShipClient::SetcHost(AValue); }
    QString cPort() const override { return TShipClient::cPort(); }
    void SetcPort(const QString &AValue) override { TShipClient::SetcPort(AValue); }
    bool bActive() const override { return TShipClient::bActive(); }
    QString GetBinaryData(const QString &AExtUserID, const QString &ACardId, QString &AError) override;
    QString GetDesfireBinaryData(const QString &AExtUserID, const QString &ACardId, QString &AError) override;
    QString GetDataset(QString &AError, const QString &ADataset) override;
    QString GetInfo(QString &AError) override;
    // Appends the person's row when SALTO knows them.
    bool GetUserToTab(QString &AError, TPersonTable &ATab, const QString &AExtUserID) override;
    // From the first user on (AStartExtUserID empty) the table is emptied first.
    bool GetUserListTab(QString &AError, TPersonTable &ATab, const QString &AStartExtUserID) override;
    bool GetUserKeyStatusAndRomCode(QString &AError, const QString &AExtUserID, int &AKeyStatus,
                                    QString &ARomCode) override;
    bool Load() override;
    bool Save() override;
    bool SetUserCancelKey(QString &AError, const QString &AExtUserID) override;

    // One flag per general-purpose field GPF1..GPF5; a set flag copies that field into the person table.
    std::array<bool, 5> bGPFaktiv{true, true, true, true, true};

private:
    // Appends and posts one person row, the general-purpose fields that are switched on among them.
    void AppendUserRow(TPersonTable &ATab, const TSaltoUserFields &AUser) const;
};
