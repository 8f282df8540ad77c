#pragma once

#include <QString>

class TPersonTable;

// The settings handed to an encoder, each field exactly as stored in section "Badgora" of CONFIG.INI.
struct TBadgoraSettings {
    QString KeyA;
    QString KeyB;
    QString Timeout;
    QString TimerPrint;
    QString Encoder;
    QString Printer;
};

// The SHIP client: the system's only link to the SALTO server. One shared instance per process.
// AError is cleared at the start of an operation and filled on failure; callers take an empty
// error text as success.
class IShip {
public:
    virtual ~IShip() = default;

    virtual QString cHost() const = 0;
    virtual void SetcHost(const QString &AValue) = 0;
    virtual QString cPort() const = 0;
    virtual void SetcPort(const QString &AValue) = 0;
    virtual bool bActive() const = 0;
    virtual QString GetBinaryData(const QString &AExtUserID, const QString &ACardId, QString &AError) = 0;
    virtual QString GetDesfireBinaryData(const QString &AExtUserID, const QString &ACardId, QString &AError) = 0;
    virtual QString GetDataset(QString &AError, const QString &ADataset) = 0;
    virtual QString GetInfo(QString &AError) = 0;
    virtual bool GetUserToTab(QString &AError, TPersonTable &ATab, const QString &AExtUserID) = 0;
    virtual bool GetUserListTab(QString &AError, TPersonTable &ATab, const QString &AStartExtUserID) = 0;
    virtual bool GetUserKeyStatusAndRomCode(QString &AError, const QString &AExtUserID, int &AKeyStatus,
                                            QString &ARomCode) = 0;
    virtual bool Load() = 0;
    virtual bool Save() = 0;
    virtual bool SetUserCancelKey(QString &AError, const QString &AExtUserID) = 0;
};

// The card encoder; a new object for every request.
class IEncoder {
public:
    virtual ~IEncoder() = default;
    virtual void Init(const TBadgoraSettings &ASettings) = 0;
};
