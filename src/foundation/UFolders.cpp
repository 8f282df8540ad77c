#include "foundation/UFolders.h"

#include "foundation/USettings.h"

#include <QCoreApplication>
#include <QDir>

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

QString TempFolder()
{
    QString folder = qEnvironmentVariable("TEMP");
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
    QString folder = UpdateServerFolder(ProgramFolder());
    if (!QDir(folder).exists())
        folder = ProgramFolder();
    const QString reports = folder + QStringLiteral("reports_benutzer") + QDir::separator();
    if (!QDir(reports).exists())
        QDir().mkdir(reports);
    return reports;
}
