#pragma once

#include <QDateTime>
#include <QString>

#include <functional>

inline const QString cKorvelLog = QStringLiteral("KorvelLog.log");

// Appends one line "date time | text" to Log/<yyyyMMdd><ALogName> in the program folder.
// The file is opened and closed for every entry. A write error throws EBadgoraError.
void WriteDailyLog(const QString &AText, const QString &ALogName = cKorvelLog);

// The encoder's detailed entries are written only when the program was started with the
// first argument exactly "encoderlogging".
bool EncoderLoggingEnabled();
void SetEncoderLogging(bool AEnabled);
// Initialises the switch from the command line (first argument after the program).
void InitEncoderLogging(const QStringList &AArguments);
// "UEncoder: " + message + " " + yyMMdd_hh:mm:ss.zzz, when encoder logging is on.
void WriteEncoderLog(const QString &AMessage);

// Tests move the clock to see a new day begin a new file.
void SetLogClock(std::function<QDateTime()> AClock);
