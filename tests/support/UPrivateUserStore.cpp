#include "UPrivateUserStore.h"

#include "foundation/EBadgoraError.h"

#ifdef Q_OS_WIN
#include <cstdlib>
#include <string>

#include <windows.h>

namespace {

HKEY gPrivateKey = nullptr;
// The real HKEY_CURRENT_USER\Software, opened before the redirection, which does not move it. Not the root
// itself: Wine hands out its own root handle for an empty subkey name and closes that on redirection.
HKEY gRealSoftware = nullptr;
const QString cSoftware = QStringLiteral("Software\\");
QString gcPrivateKeyName;

std::wstring Wide(const QString &AText)
{
    return AText.toStdWString();
}

void RemovePrivateUserStore()
{
    RegOverridePredefKey(HKEY_CURRENT_USER, nullptr);
    RegCloseKey(gPrivateKey);
    gPrivateKey = nullptr;
    RegCloseKey(gRealSoftware);
    gRealSoftware = nullptr;
    RegDeleteTreeW(HKEY_CURRENT_USER, Wide(gcPrivateKeyName).c_str());
    gcPrivateKeyName.clear();
}

} // namespace

void UsePrivateUserStore()
{
    if (gPrivateKey)
        return;
    // Below Qt's own folder of test settings, one key for each process; a key left by a crashed
    // program of the same id is emptied first.
    const QString name = QStringLiteral("Software\\QtProject\\qttest\\Badgora-%1").arg(GetCurrentProcessId());
    RegDeleteTreeW(HKEY_CURRENT_USER, Wide(name).c_str());
    LSTATUS status = RegOpenKeyExW(HKEY_CURRENT_USER, L"Software", 0, KEY_READ, &gRealSoftware);
    if (status != ERROR_SUCCESS)
        throw EBadgoraError(QStringLiteral("HKEY_CURRENT_USER\\Software nicht lesbar (Fehler %1)").arg(status));
    HKEY key = nullptr;
    status = RegCreateKeyExW(HKEY_CURRENT_USER, Wide(name).c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS,
                             nullptr, &key, nullptr);
    if (status != ERROR_SUCCESS) {
        RegCloseKey(gRealSoftware);
        gRealSoftware = nullptr;
        throw EBadgoraError(
            QStringLiteral("Registrierungsschlüssel %1 nicht anlegbar (Fehler %2)").arg(name).arg(status));
    }
    status = RegOverridePredefKey(HKEY_CURRENT_USER, key);
    if (status != ERROR_SUCCESS) {
        RegCloseKey(key);
        RegCloseKey(gRealSoftware);
        gRealSoftware = nullptr;
        RegDeleteTreeW(HKEY_CURRENT_USER, Wide(name).c_str());
        throw EBadgoraError(
            QStringLiteral("HKEY_CURRENT_USER nicht auf %1 umleitbar (Fehler %2)").arg(name).arg(status));
    }
    gPrivateKey = key;
    gcPrivateKeyName = name;
    std::atexit(RemovePrivateUserStore);
}

QString PrivateUserStoreKey()
{
    return gcPrivateKeyName;
}

bool ReadRealUserValue(const QString &AKey, const QString &AName, QString &AValue)
{
    AValue.clear();
    wchar_t text[1024] = {};
    DWORD size = sizeof(text);
    if (!gRealSoftware || !AKey.startsWith(cSoftware) ||
        RegGetValueW(gRealSoftware, Wide(AKey.mid(cSoftware.size())).c_str(), Wide(AName).c_str(), RRF_RT_REG_SZ,
                     nullptr, text, &size) != ERROR_SUCCESS)
        return false;
    AValue = QString::fromWCharArray(text);
    return true;
}
#else
void UsePrivateUserStore() {}

QString PrivateUserStoreKey()
{
    return QString();
}
#endif
