#pragma once

#include <QHash>
#include <QString>
#include <QStringList>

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
// AError is cleared at the start of an operation and, on every failure, set to a non-empty German message.
// A routine that returns bool tells a failure by false; one that returns a text by a non-empty AError (its
// text is then empty; GetDataset's is the answer as it came when SALTO answered with an error).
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
    // The encoders the tool knows, an empty entry first; empty when the tool is missing.
    virtual QStringList GetEncoderList() = 0;
    // Takes the settings for every later job; true when key A, TimerPrint, encoder and printer are set.
    virtual bool Init(const TBadgoraSettings &ASettings) = 0;
    // Feeds, identifies and encodes one card for the person. ARes carries the message of the step that
    // failed; AExtUserIDRemoved the person whose medium the card was, when it had to be withdrawn.
    virtual bool PrintAndEncode(const QString &AExtUserID, QString &ARes, QString &AExtUserIDRemoved) = 0;
    // The persons' media: ROM code as SALTO reports it -> ExtUserID. Null: no card is withdrawn from anyone.
    virtual void SetRomCodeMap(const QHash<QString, QString> *ARomCodes) = 0;
};
