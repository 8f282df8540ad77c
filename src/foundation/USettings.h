#pragma once

#include <QString>

// Every persistent setting lives in CONFIG.INI in the program folder; two view preferences of
// the main window live in the per-user store ("registry"). Nothing is cached: each access opens
// and closes the file or the store.

QString ConfigIniPath();

QString ReadConfigIni(const QString &ASection, const QString &AKey, const QString &ADefault = QString());
// Throws EBadgoraError "In <path> kann nicht geschrieben werden" when the file cannot be written.
void WriteConfigIni(const QString &ASection, const QString &AKey, const QString &AValue);

// Value forms.
// Boolean: a number gives false for zero and true otherwise; "True"/"False" in any letter case;
// anything else, the empty text included, gives the default.
bool TextToBool(const QString &AText, bool ADefault);
bool ReadConfigBool(const QString &ASection, const QString &AKey, bool ADefault = false);
void WriteConfigBool(const QString &ASection, const QString &AKey, bool AValue);
// Number: a decimal whole number; anything else gives the default.
int TextToInt(const QString &AText, int ADefault);
int ReadConfigInt(const QString &ASection, const QString &AKey, int ADefault);
// Upper bounds of the two waits read from CONFIG.INI: larger values would overflow the timer's
// millisecond interval into a negative one (no watchdog, a wait that never ends).
constexpr int cMaxEncoderTimeoutSeconds = 3600; // [Settings] Timeout; the dialog holds [Badgora] Timeout to it too
constexpr int cMaxTimerPrintSeconds = 600;      // [Badgora] TimerPrint
// A wait in whole seconds from 0 to AMax; a number beyond AMax (even beyond 64 bits) counts as AMax, a
// negative one as 0, anything that is no number gives ADefault.
int ReadConfigSeconds(const QString &ASection, const QString &AKey, int ADefault, int AMax);
void WriteConfigInt(const QString &ASection, const QString &AKey, int AValue);
// Multi-line text: each CR LF travels as the six characters "#13#10".
QString ReadConfigMultiLine(const QString &ASection, const QString &AKey, const QString &ADefault = QString());
void WriteConfigMultiLine(const QString &ASection, const QString &AKey, const QString &AValue);

// Per-user store. Errors never escape: readers get their default, writers lose the value.
QString ReadRegString(const QString &AKeyPath, const QString &AValueName, const QString &ADefault = QString());
void WriteRegString(const QString &AKeyPath, const QString &AValueName, const QString &AValue);

// The reversible scrambler of stored keys and passwords: cut to 255 Windows-1252 bytes, each
// combined by exclusive-or with one fixed byte. The same call scrambles and unscrambles.
QString ScrambleText(const QString &AText);

// Stored keys: "*" + the key's protected form (USecretStore) + "*"; "**" for the empty key. Values
// written by older versions hold the scrambled key between the delimiters and are still read.
QString StoredKeyOf(const QString &AKey);
// As the settings dialog reads it: drop the delimiters and reveal ("**" or missing: empty key).
// A key this user cannot read gives the empty key and false with a message.
bool ReadStoredKey(const QString &AStored, QString &AKey, QString &AError);
QString KeyFromStoredForDialog(const QString &AStored);
// As the encoding job reads it: a key of one character or less is the empty key (in the scrambled
// form: a stored value of three characters or fewer).
QString KeyFromStoredForEncoder(const QString &AStored);

// Database passwords: stored in the protected form, without delimiters; older values hold the
// scrambled password. A password this user cannot read gives the empty password (logged).
QString StoredPasswordOf(const QString &APassword);
QString PasswordFromStored(const QString &AStored);
