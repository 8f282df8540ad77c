/*
 * Reads and replaces the access lists of files through the Windows security API. Accounts are
 * handled as SID text, so results can be compared as plain strings. FileReaders collects the
 * accounts whose entries grant reading, and OtherReaders filters such a list against the current
 * user and the system accounts. DenyRunning works the other way and writes a list with a single
 * entry. The current user comes from the process token in both directions.
 */
#include "UFileAccess.h"

#include <windows.h>

#include <aclapi.h>
#include <sddl.h>

namespace {

const QString cEveryone = QStringLiteral("S-1-1-0");
const QString cSystem = QStringLiteral("S-1-5-18");
const QString cAdministrators = QStringLiteral("S-1-5-32-544");

// The current user's TOKEN_USER, empty when the token cannot be read.
QByteArray CurrentTokenUser()
{
    HANDLE token = nullptr;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token))
        return QByteArray();
    DWORD size = 0;
    // This first call has no buffer and only delivers the size needed. The SID pointer in the
    // result points into the same buffer, so callers must keep the array alive while they use it.
    GetTokenInformation(token, ::TokenUser, nullptr, 0, &size);
    QByteArray buffer(static_cast<qsizetype>(size), '\0');
    if (!size || !GetTokenInformation(token, ::TokenUser, buffer.data(), size, &size))
        buffer.clear();
    CloseHandle(token);
    return buffer;
}

QString SidText(PSID ASid)
{
    wchar_t *text = nullptr;
    if (!ConvertSidToStringSidW(ASid, &text))
        return QString();
    const QString result = QString::fromWCharArray(text);
    // The API allocates the text, and the caller has to free it with LocalFree.
    LocalFree(text);
    return result;
}

} // namespace

bool FileReaders(const QString &APath, QStringList &AReaders, QString &AError)
{
    AReaders.clear();
    PACL dacl = nullptr;
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    const std::wstring path = APath.toStdWString();
    const DWORD result = GetNamedSecurityInfoW(path.c_str(), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr,
                                               nullptr, &dacl, nullptr, &descriptor);
    if (result != ERROR_SUCCESS) {
        AError = QStringLiteral("access list of %1 not read (error %2)").arg(APath).arg(result);
        return false;
    }
    // No list at all means access for everyone, whereas a list without entries grants nothing and
    // leaves AReaders empty.
    if (!dacl) {
        AReaders.append(cEveryone);
    } else {
        for (DWORD i = 0; i < dacl->AceCount; ++i) {
            ACE_HEADER *header = nullptr;
            // Deny entries are passed over, not subtracted from the allowed ones. Inherit-only
            // entries apply to children and not to this object.
            if (!GetAce(dacl, i, reinterpret_cast<void **>(&header)) || header->AceType != ACCESS_ALLOWED_ACE_TYPE ||
                (header->AceFlags & INHERIT_ONLY_ACE))
                continue;
            const auto *ace = reinterpret_cast<const ACCESS_ALLOWED_ACE *>(header);
            // One of the three bits is enough; an entry with just FILE_GENERIC_WRITE has none of
            // them and is left out. The SID lies in place, starting at SidStart.
            if (ace->Mask & (FILE_READ_DATA | GENERIC_READ | GENERIC_ALL))
                AReaders.append(SidText(const_cast<DWORD *>(&ace->SidStart)));
        }
    }
    // dacl points into the descriptor, so this must come after the loop.
    LocalFree(descriptor);
    return true;
}

QStringList OtherReaders(const QStringList &AReaders)
{
    // Empty when the token cannot be read; the user's own entry then counts as another reader.
    const QString self = CurrentUserSid();
    QStringList others;
    for (const QString &reader : AReaders) {
        if (reader != self && reader != cSystem && reader != cAdministrators)
            others.append(reader);
    }
    return others;
}

QString CurrentUserSid()
{
    const QByteArray user = CurrentTokenUser();
    return user.isEmpty() ? QString() : SidText(reinterpret_cast<const TOKEN_USER *>(user.constData())->User.Sid);
}

bool DenyRunning(const QString &APath, QString &AError)
{
    QByteArray user = CurrentTokenUser();
    if (user.isEmpty()) {
        AError = QStringLiteral("the current user is not known");
        return false;
    }
    EXPLICIT_ACCESS_W access = {};
    // FILE_EXECUTE is left out, and what no entry grants is refused.
    access.grfAccessPermissions = FILE_GENERIC_READ | FILE_GENERIC_WRITE | DELETE;
    access.grfAccessMode = SET_ACCESS;
    access.grfInheritance = NO_INHERITANCE;
    access.Trustee.TrusteeForm = TRUSTEE_IS_SID;
    access.Trustee.TrusteeType = TRUSTEE_IS_USER;
    access.Trustee.ptstrName = static_cast<LPWSTR>(reinterpret_cast<TOKEN_USER *>(user.data())->User.Sid);
    PACL dacl = nullptr;
    // With no old list passed in, the new one holds this entry alone.
    DWORD result = SetEntriesInAclW(1, &access, nullptr, &dacl);
    if (result == ERROR_SUCCESS) {
        std::wstring path = APath.toStdWString();
        // Protected: the entries of the folder, which let the user run what lies in it, are not inherited.
        result = SetNamedSecurityInfoW(path.data(), SE_FILE_OBJECT,
                                       DACL_SECURITY_INFORMATION | PROTECTED_DACL_SECURITY_INFORMATION, nullptr,
                                       nullptr, dacl, nullptr);
        LocalFree(dacl);
    }
    // Catches a failure of either call, since the second runs only if the first succeeded.
    if (result != ERROR_SUCCESS) {
        AError = QStringLiteral("access list of %1 not set (error %2)").arg(APath).arg(result);
        return false;
    }
    return true;
}
