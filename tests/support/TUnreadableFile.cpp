#include "TUnreadableFile.h"

#include "UWine.h"

#include <QDir>
#include <QFile>

#ifdef Q_OS_WIN
#include <windows.h>
#endif

namespace {

#ifndef Q_OS_WIN
const QString cMemory = QStringLiteral("/proc/self/mem");
#endif

} // namespace

TUnreadableFile::TUnreadableFile(const QString &APath) : FPath(APath)
{
#ifdef Q_OS_WIN
    // Shared for reading and writing as Qt opens files, so the code under test opens it; the lock on all its
    // bytes then fails every read with a lock violation.
    const QString native = QDir::toNativeSeparators(APath);
    HANDLE file = CreateFileW(reinterpret_cast<LPCWSTR>(native.utf16()), GENERIC_READ | GENERIC_WRITE,
                              FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return;
    FHandle = file;
    static const char cText[] = "ALT-1\r\n";
    DWORD written = 0;
    OVERLAPPED whole{};
    FbMade = WriteFile(file, cText, DWORD(sizeof cText - 1), &written, nullptr) && written == sizeof cText - 1 &&
             LockFileEx(file, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, MAXDWORD, MAXDWORD, &whole);
#else
    FbMade = QFile::link(cMemory, APath);
#endif
}

QString TUnreadableFile::Unsupported()
{
    if (RunningUnderWine())
        return QStringLiteral("Wine does not enforce byte-range locks on reads, so no read breaks off there");
    return QString();
}

TUnreadableFile::~TUnreadableFile()
{
#ifdef Q_OS_WIN
    // Closing the handle drops the lock; only then can the file go.
    if (FHandle)
        CloseHandle(FHandle);
#endif
    if (FbMade)
        QFile::remove(FPath);
}
