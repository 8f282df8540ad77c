#pragma once

// Shared by the file-format fuzz targets: a private folder for the files a reader insists on, and a
// check that stops the run with a message when a property of the reader does not hold.
#include <QByteArray>
#include <QFile>
#include <QString>
#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>

namespace FuzzFiles {

// One folder per process, removed at exit; in /dev/shm when there is one, so the writes stay in memory.
inline const QTemporaryDir &Folder()
{
    static const QTemporaryDir dir(QFile::exists(QStringLiteral("/dev/shm"))
                                       ? QStringLiteral("/dev/shm/badgora-fuzz-XXXXXX")
                                       : QString());
    if (!dir.isValid()) {
        std::fprintf(stderr, "no private folder for the fuzz target\n");
        std::abort();
    }
    return dir;
}

inline QString Write(const QString &AName, const uint8_t *AData, size_t ASize)
{
    const QString path = Folder().filePath(AName);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
        file.write(reinterpret_cast<const char *>(AData), qint64(ASize)) != qint64(ASize)) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
        std::abort();
    }
    return path;
}

[[noreturn]] inline void Broken(const char *AWhat, const QString &ADetail = QString())
{
    std::fprintf(stderr, "property broken: %s %s\n", AWhat, qPrintable(ADetail));
    std::abort();
}

} // namespace FuzzFiles
