#pragma once

#include "TEncoderSimConfig.h"
#include "TEncoderSimState.h"
#include "TSimFaults.h"
#include "TToolFiles.h"

#include <QString>
#include <QStringList>
#include <QTextStream>

#include <optional>

class TToolCommand;

// The virtual card printer with encoder behind Badgora_CLI.exe: runs one command line against the
// state folder and the program folder's Data files, the way the real tool does for one call.
class TEncoderSim {
public:
    // Result codes of error.dat; the process ends with the same code.
    static constexpr int cOk = 0;
    static constexpr int cBadCommand = 1;
    static constexpr int cUnknownPrinter = 2;
    static constexpr int cUnknownEncoder = 3;
    static constexpr int cHopperEmpty = 4;
    static constexpr int cNoCard = 5;
    static constexpr int cNoId = 6;
    static constexpr int cWrongCard = 7;
    static constexpr int cNoKeyA = 8;
    static constexpr int cNoKeyData = 9;
    static constexpr int cWrongTechnology = 10;
    static constexpr int cStateError = 11;
    static constexpr int cDeviceFault = 17;

    TEncoderSim(const QString &AProgramFolder, const QString &AStateFolder);

    // AArgs without the program name; returns the exit code.
    int Run(const QStringList &AArgs);

private:
    struct TResult {
        int Code = cOk;
        QString Message;
    };

    int RunDevice(const QStringList &AArgs);
    TResult ListEncoders();
    TResult Feed(const TToolCommand &ACommand, TSimFault AFault);
    TResult GetId(const TToolCommand &ACommand, TSimFault AFault);
    TResult Encode(const TToolCommand &ACommand);
    TResult CheckEncode(const TToolCommand &ACommand, const TSimSlot &ASlot, QString &AKeyData) const;
    // Writes error.dat and tells the console; returns the exit code.
    int Finish(const TResult &AResult);

    int SimReset(const QStringList &AArgs);
    int SimLoad(const QStringList &AArgs);
    int SimStatus();
    int Usage(int AExitCode);

    // Loads the configuration and the state; false with a text in AError when either is unreadable.
    bool LoadState(QString &AError);
    static void Wait(int ADelayMs, int ATimeoutMs);
    [[noreturn]] static void Hang();
    [[noreturn]] static void Crash();
    // Faults damaged and empty: the command's answer files written broken, the state untouched.
    int WriteBrokenFiles(bool AGetId, bool ADamaged);

    QString FcStateFolder;
    TToolFiles FFiles;
    std::optional<TEncoderSimConfig> FConfig;
    std::optional<TEncoderSimState> FState;
    QTextStream FOut;
    QTextStream FErr;
};
