/*
 * Reads and writes settings as text and turns that text into typed values or secrets. The typed
 * readers fetch the raw entry through ReadConfigIni with an empty default and then convert it, so
 * a missing entry and an unusable one both end in the caller's default. Two further functions use
 * QSettings for the per-user store and give back plain text. Keys and passwords pass through
 * ProtectSecret on the way out and RevealSecret on the way in; keys also carry a delimiter at each
 * end. No state is kept between calls.
 */
#include "foundation/USettings.h"

#include "foundation/TIniFile.h"
#include "foundation/UCodePage.h"
#include "foundation/UFolders.h"
#include "foundation/ULog.h"
#include "foundation/USecretStore.h"

#include <QRegularExpression>
#include <QSettings>

namespace {

// Fixed for good: values written by one installation must stay readable. With the high bit set no
// printable ASCII character becomes a control character, a blank or a quote; 0x81 is a byte that
// Windows-1252 leaves undefined, so the character that would scramble to NUL is never typed, and
// only the rare "Œ" and "‹" would scramble to a line break.
constexpr char cScrambleByte = static_cast<char>(0x81);

const QString cLineBreakToken = QStringLiteral("#13#10");

#ifdef Q_OS_WIN
// Returning the store by value works only because the returned temporary is built directly in the
// caller's variable; QSettings can be neither copied nor moved.
QSettings RegistryKey(const QString &AKeyPath)
{
    return QSettings(QStringLiteral("HKEY_CURRENT_USER\\") + AKeyPath, QSettings::NativeFormat);
}
QString RegistryValueName(const QString &AValueName)
{
    return AValueName;
}
#endif

} // namespace

QString ConfigIniPath()
{
    return ProgramFolder() + QStringLiteral("CONFIG.INI");
}

QString ReadConfigIni(const QString &ASection, const QString &AKey, const QString &ADefault)
{
    return TIniFile(ConfigIniPath()).ReadString(ASection, AKey, ADefault);
}

void WriteConfigIni(const QString &ASection, const QString &AKey, const QString &AValue)
{
    TIniFile(ConfigIniPath()).WriteString(ASection, AKey, AValue);
}

// Numbers are tried first, so "0" gives false while "2" and "-1" give true. Blanks are trimmed for
// the number only: " 1 " is true, but " true " falls through to the default.
bool TextToBool(const QString &AText, bool ADefault)
{
    bool isNumber = false;
    const qlonglong number = AText.trimmed().toLongLong(&isNumber);
    if (isNumber)
        return number != 0;
    if (AText.compare(QStringLiteral("true"), Qt::CaseInsensitive) == 0)
        return true;
    if (AText.compare(QStringLiteral("false"), Qt::CaseInsensitive) == 0)
        return false;
    return ADefault;
}

bool ReadConfigBool(const QString &ASection, const QString &AKey, bool ADefault)
{
    return TextToBool(ReadConfigIni(ASection, AKey, QString()), ADefault);
}

void WriteConfigBool(const QString &ASection, const QString &AKey, bool AValue)
{
    WriteConfigIni(ASection, AKey, AValue ? QStringLiteral("1") : QStringLiteral("0"));
}

int TextToInt(const QString &AText, int ADefault)
{
    bool ok = false;
    // Base 10 is fixed, so "010" is 10 and "0x10" is no number. A value outside the int range also
    // fails and gives the default.
    const int value = AText.trimmed().toInt(&ok, 10);
    return ok ? value : ADefault;
}

int ReadConfigInt(const QString &ASection, const QString &AKey, int ADefault)
{
    return TextToInt(ReadConfigIni(ASection, AKey, QString()), ADefault);
}

// With AMax 600, "900" gives 600, "-5" gives 0 and "abc" gives ADefault, which is returned as
// passed, without bounding.
int ReadConfigSeconds(const QString &ASection, const QString &AKey, int ADefault, int AMax)
{
    const QString text = ReadConfigIni(ASection, AKey, QString()).trimmed();
    bool ok = false;
    const qlonglong value = text.toLongLong(&ok, 10);
    // The bounds are applied in 64 bits before narrowing; a plain cast would turn 4294967296 into
    // 0.
    if (ok)
        return static_cast<int>(qBound(qlonglong(0), value, qlonglong(AMax)));
    // Digits beyond even 64 bits are still a number: as large (or as small) as allowed.
    static const QRegularExpression digits(QStringLiteral("^[+-]?[0-9]+$"));
    // The conversion fails for text and for oversized numbers alike, and this pattern tells them
    // apart. It asks for at least one digit, so an empty entry gets the default.
    if (!digits.match(text).hasMatch())
        return ADefault;
    return text.startsWith(QLatin1Char('-')) ? 0 : AMax;
}

void WriteConfigInt(const QString &ASection, const QString &AKey, int AValue)
{
    WriteConfigIni(ASection, AKey, QString::number(AValue));
}

QString ReadConfigMultiLine(const QString &ASection, const QString &AKey, const QString &ADefault)
{
    // The default takes the same path as a stored value, so tokens inside it become line breaks
    // too.
    QString value = ReadConfigIni(ASection, AKey, ADefault);
    value.replace(cLineBreakToken, QStringLiteral("\r\n"), Qt::CaseInsensitive);
    return value;
}

void WriteConfigMultiLine(const QString &ASection, const QString &AKey, const QString &AValue)
{
    QString value = AValue;
    // Only the CR LF pair is replaced; a lone CR or LF goes to the file unchanged.
    value.replace(QStringLiteral("\r\n"), cLineBreakToken);
    WriteConfigIni(ASection, AKey, value);
}

QString ReadRegString(const QString &AKeyPath, const QString &AValueName, const QString &ADefault)
{
    // QSettings throws nothing; a store it cannot read tells so through its status.
#ifdef Q_OS_WIN
    QSettings store = RegistryKey(AKeyPath);
    const QString value = store.value(RegistryValueName(AValueName)).toString();
#else
    QSettings store(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("QUILLdoor"),
                    QStringLiteral("Badgora"));
    // QSettings separates groups by a slash, so "A\B" becomes group B inside A. WriteRegString
    // must convert the path in the same way, or values would not be found again.
    store.beginGroup(QString(AKeyPath).replace(QLatin1Char('\\'), QLatin1Char('/')));
    const QString value = store.value(AValueName).toString();
#endif
    // An empty stored value counts as missing, so an empty text cannot override a default that is
    // not empty.
    if (store.status() != QSettings::NoError || value.isEmpty())
        return ADefault;
    return value;
}

void WriteRegString(const QString &AKeyPath, const QString &AValueName, const QString &AValue)
{
    // The store is a preference only: a value the store cannot keep is lost without an error, and the
    // reader gives its default then.
#ifdef Q_OS_WIN
    QSettings store = RegistryKey(AKeyPath);
    store.setValue(RegistryValueName(AValueName), AValue);
#else
    QSettings store(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("QUILLdoor"),
                    QStringLiteral("Badgora"));
    store.beginGroup(QString(AKeyPath).replace(QLatin1Char('\\'), QLatin1Char('/')));
    store.setValue(AValueName, AValue);
    store.endGroup();
#endif
    store.sync();
}

QString ScrambleText(const QString &AText)
{
    QByteArray bytes = ToAnsi(AText).left(255);
    // Applying the same byte twice restores the original: 0x41 becomes 0xC0, and 0xC0 becomes 0x41
    // again.
    for (char &byte : bytes)
        byte = static_cast<char>(byte ^ cScrambleByte);
    return FromAnsi(bytes);
}

QString StoredKeyOf(const QString &AKey)
{
    // An empty key stays empty in ProtectSecret, which leaves just "**".
    return QLatin1Char('*') + ProtectSecret(AKey) + QLatin1Char('*');
}

bool ReadStoredKey(const QString &AStored, QString &AKey, QString &AError)
{
    AKey.clear();
    AError.clear();
    // Fewer than two characters cannot hold both delimiters; this counts as no key, not as an
    // error.
    if (AStored.size() < 2)
        return true;
    return RevealSecret(AStored.mid(1, AStored.size() - 2), AKey, AError);
}

QString KeyFromStoredForDialog(const QString &AStored)
{
    QString key;
    QString error;
    if (!ReadStoredKey(AStored, key, error))
        WriteDailyLog(QStringLiteral("Gespeicherter Schlüssel nicht lesbar: ") + error);
    return key;
}

QString KeyFromStoredForEncoder(const QString &AStored)
{
    const QString key = KeyFromStoredForDialog(AStored);
    // The length is judged on the revealed key, so the longer protected form does not matter here.
    return key.size() <= 1 ? QString() : key;
}

QString StoredPasswordOf(const QString &APassword)
{
    return ProtectSecret(APassword);
}

QString PasswordFromStored(const QString &AStored)
{
    QString password;
    QString error;
    if (!RevealSecret(AStored, password, error))
        WriteDailyLog(QStringLiteral("Gespeichertes Passwort nicht lesbar: ") + error);
    return password;
}
