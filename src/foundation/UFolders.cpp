#include "foundation/UFolders.h"

#include "foundation/USettings.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#ifndef Q_OS_WIN
#include <unistd.h>
#endif

QString IncludeTrailingPathDelimiter(const QString &APath)
{
    if (APath.isEmpty() || APath.endsWith(QDir::separator()) || APath.endsWith(QLatin1Char('/')))
        return APath;
    return APath + QDir::separator();
}

QString ProgramFolder()
{
    QString folder = qEnvironmentVariable("BADGORA_HOME");
    if (folder.isEmpty())
        folder = QCoreApplication::instance() ? QCoreApplication::applicationDirPath() : QDir::currentPath();
    return IncludeTrailingPathDelimiter(QDir::toNativeSeparators(folder));
}

QString DataFolder()
{
    const QString folder = ProgramFolder() + QStringLiteral("Data") + QDir::separator();
    QDir().mkpath(folder);
    return folder;
}

QString LogFolder()
{
    return ProgramFolder() + QStringLiteral("Log") + QDir::separator();
}

#ifndef Q_OS_WIN
namespace {

// <system temporary folder>/badgora-<uid>, made and kept readable by its owner only; empty when the
// name is taken by something that is not this user's own folder.
QString PrivateTempFolder()
{
    const uint uid = ::getuid();
    const QString folder = QDir::tempPath() + QStringLiteral("/badgora-") + QString::number(uid);
    QDir().mkdir(folder);
    const QFileInfo info(folder);
    if (info.isSymLink() || !info.isDir() || info.ownerId() != uid)
        return QString();
    if (!QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner))
        return QString();
    return folder;
}

} // namespace
#endif

QString TempFolder()
{
    QString folder = qEnvironmentVariable("TEMP");
#ifndef Q_OS_WIN
    // The copies hold person and key data. Windows gives every user a TEMP of their own; elsewhere the
    // system's temporary folder is shared by all users, so a folder of the user's own inside it takes its
    // place (or the user's private runtime folder when that name is taken).
    if (folder.isEmpty())
        folder = PrivateTempFolder();
    if (folder.isEmpty())
        folder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
#endif
    if (folder.isEmpty())
        folder = QDir::toNativeSeparators(QDir::tempPath());
    return IncludeTrailingPathDelimiter(folder);
}

QString UpdateServerFolder(const QString &ADefaultFolder)
{
    QString folder = ReadConfigIni(QStringLiteral("UPDATE"), QStringLiteral("SERVER"), QString());
    if (folder.isEmpty()) {
        folder = IncludeTrailingPathDelimiter(ADefaultFolder);
        WriteConfigIni(QStringLiteral("UPDATE"), QStringLiteral("SERVER"), folder);
    }
    return IncludeTrailingPathDelimiter(folder);
}

QString ReportsFolder()
{
    // The setting may be written with either separator; the paths made from it use the platform's own.
    QString folder = QDir::toNativeSeparators(UpdateServerFolder(ProgramFolder()));
    if (!QDir(folder).exists())
        folder = ProgramFolder();
    const QString reports = folder + QStringLiteral("reports_benutzer") + QDir::separator();
    if (!QDir(reports).exists())
        QDir().mkdir(reports);
    return reports;
}
