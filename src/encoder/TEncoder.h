#pragma once

#include "desk/USALTOInterface.h"
#include "encoder/UEncoderFiles.h"
#include "encoder/UProcess.h"

#include <QTimer>

#include <memory>

// One person, one encoded card: the encoder tool "Badgora_CLI.exe" in the program folder feeds a
// card, reads its ID and writes the key data that SALTO supplies for this person and card.
class TEncoder : public IEncoder {
public:
    inline static const QString cToolName = QStringLiteral("Badgora_CLI.exe");

    // AShip is the SHIP client that supplies the key data and withdraws media.
    explicit TEncoder(std::shared_ptr<IShip> AShip);
    ~TEncoder() override;

    QStringList GetEncoderList() override;
    bool Init(const TBadgoraSettings &ASettings) override;
    bool PrintAndEncode(const QString &AExtUserID, QString &ARes, QString &AExtUserIDRemoved) override;
    void SetRomCodeMap(const QHash<QString, QString> *ARomCodes) override { FRomCodes = ARomCodes; }

    // The argument fragments Init built; each begins with a blank.
    const TBadgoraSettings &Fragments() const { return FSettings; }
    // The key as the encoding job reads a stored "*" + scrambled + "*" value.
    static QString DecodeStoredKey(const QString &AStored);
    // The watchdog's interval for the next run: [Settings] Timeout seconds + 2, in milliseconds. The
    // seconds count from 0 to cMaxEncoderTimeoutSeconds; a larger value counts as that maximum.
    static int WatchdogInterval();

private:
    void ResetWorkFiles();
    void StopRunningTool();
    void StartTimer();
    void EndTimer();
    void OnWatchdog();
    // False when the tool could not be started, with the operator's message in AMessage when given.
    bool RunCommand(const QString &AParameters, QString *AMessage = nullptr);
    bool GetCardID(QString &AMessage);
    bool RemoveMediumFromOtherUser(QString &AMessage, QString &AExtUserIDRemoved);
    // AKeyFetched: SALTO handed out the key data, and so now names this card as the person's key.
    bool LoadKeyData(QString &AMessage, bool &AKeyFetched);
    bool EncodeCard(QString &AMessage);
    // After a failed encoding: cancels the key SALTO recorded for the card, and says so in AMessage.
    void WithdrawUnwrittenKey(QString &AMessage);
    // Evaluates "error.dat" with its log entries.
    TToolResult ResultAuswerten() const;
    // Key A, TimerPrint, encoder and printer are all set.
    bool SettingsComplete() const;
    void Log(const QString &AText) const;
    bool ToolExists() const;
    // False with a message when a value cannot travel inside the double quotes of its fragment.
    bool CheckQuotable(QString &AMessage) const;

    TBadgoraSettings FSettings;  // the fragments after Init
    TBadgoraSettings FRaw;       // the settings as handed in
    std::unique_ptr<QTimer> Timer;
    TProcessGroup FRunning; // the tool run the watchdog guards
    QString QDCoderPfad;
    QString UIDPfad;
    QString EncoderListPfad;
    QString CodePfad;
    QString ResultPfad;
    QString FcCardId;
    QString FcExtUserID;
    qint32 FiCardType = 0;
    bool FLog = false;
    std::shared_ptr<IShip> oS;
    const QHash<QString, QString> *FRomCodes = nullptr;
};
