#include "TUserProgramFolder.h"

#include "foundation/EBadgoraError.h"
#include "foundation/USettings.h"

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSettings>

namespace {

// TEncoder::cToolName, the name under which Badgora runs the encoder tool from its program folder.
const QString cToolName = QStringLiteral("Badgora_CLI.exe");
const QString cCardTemplate = QStringLiteral("reports_benutzer/Auswertungen/Ausweis.fr3");

// The stand-in's printers: the two virtual ones, and any printer of the system ("*") feeds its first encoder.
const char cStandInConfig[] = R"({
    "Printers": [
        { "Name": "Virtueller Kartendrucker 1", "Encoder": "Virtueller Encoder 1" },
        { "Name": "Virtueller Kartendrucker 2", "Encoder": "Virtueller Encoder 2" },
        { "Name": "*", "Encoder": "Virtueller Encoder 1" }
    ],
    "ReadDelayMs": 20,
    "EncodeDelayMs": 100
}
)";

// Empty when the file cannot be read.
QByteArray Sha256Of(const QString &APath)
{
    QFile file(APath);
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray();
    QCryptographicHash hash(QCryptographicHash::Sha256);
    if (!hash.addData(&file))
        return QByteArray();
    return hash.result().toHex();
}

// The copy is made beside ATo and takes its place only when whole, so a failed copy leaves the earlier
// file (the tool the desk runs, say) as it was.
bool CopyFile(const QString &AFrom, const QString &ATo, QString &AMessage)
{
    QDir().mkpath(QFileInfo(ATo).absolutePath());
    const QString part = ATo + QStringLiteral(".neu");
    QFile::remove(part);
    if (QFile::copy(AFrom, part)) {
        // The installation's files are read-only; the user's copy must be writable, or it could not be
        // replaced by the next version or by the operator.
        QFile::setPermissions(part, QFile::permissions(part) | QFile::WriteOwner);
        if ((!QFileInfo::exists(ATo) || QFile::remove(ATo)) && QFile::rename(part, ATo))
            return true;
    }
    QFile::remove(part);
    AMessage = QStringLiteral("%1 kann nicht nach %2 kopiert werden.")
                   .arg(QDir::toNativeSeparators(AFrom), QDir::toNativeSeparators(ATo));
    return false;
}

} // namespace

TUserProgramFolder::TUserProgramFolder(const QString &AInstallDir, const QString &AHome)
    : FInstallDir(QDir(AInstallDir).absolutePath()), FHome(QDir(AHome).absolutePath())
{
}

bool TUserProgramFolder::HomeFromEnvironment(QString &AHome, QString &AMessage)
{
    AHome = qEnvironmentVariable("BADGORA_HOME");
    if (!AHome.isEmpty())
        return true;
    const QString local = qEnvironmentVariable("LOCALAPPDATA");
    if (local.isEmpty()) {
        AMessage = QStringLiteral("Weder BADGORA_HOME noch LOCALAPPDATA ist gesetzt.");
        return false;
    }
    AHome = QDir(local).filePath(QStringLiteral("Badgora"));
    return true;
}

bool TUserProgramFolder::Fill(QString &AMessage)
{
    if (!QDir().mkpath(FHome + QStringLiteral("/Data"))) {
        AMessage =
            QStringLiteral("Der Programmordner %1 kann nicht angelegt werden.").arg(QDir::toNativeSeparators(FHome));
        return false;
    }
    qputenv("BADGORA_HOME", QDir::toNativeSeparators(FHome).toLocal8Bit());
    return CopyMissing(FInstallDir + QStringLiteral("/reports_benutzer"), FHome + QStringLiteral("/reports_benutzer"),
                       AMessage) &&
           CopyMissing(FInstallDir + QStringLiteral("/default.jpg"), FHome + QStringLiteral("/Data/default.jpg"),
                       AMessage) &&
           CopyFollowing(QStringLiteral("Handbuch.pdf"), AMessage) &&
           CopyFollowing(QStringLiteral("Dokumentation.pdf"), AMessage) && CopyFollowing(cToolName, AMessage) &&
           SetDefaultCardTemplate(AMessage) && SeedEncoderStandIn(AMessage);
}

QProcessEnvironment TUserProgramFolder::Environment() const
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("BADGORA_HOME"), QDir::toNativeSeparators(FHome));
    const QString path = environment.value(QStringLiteral("PATH"));
    environment.insert(QStringLiteral("PATH"), QDir::toNativeSeparators(FInstallDir) +
                                                   (path.isEmpty() ? QString() : QDir::listSeparator() + path));
    return environment;
}

// AFrom, a file or a folder tree, to ATo file by file; every file ATo has already stays.
bool TUserProgramFolder::CopyMissing(const QString &AFrom, const QString &ATo, QString &AMessage) const
{
    const QFileInfo from(AFrom);
    if (from.isFile())
        return QFileInfo::exists(ATo) || CopyFile(AFrom, ATo, AMessage);
    if (!from.isDir())
        return true;
    QDirIterator files(AFrom, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (files.hasNext()) {
        const QString file = files.next();
        if (!CopyMissing(file, ATo + QLatin1Char('/') + QDir(AFrom).relativeFilePath(file), AMessage))
            return false;
    }
    return true;
}

// The copy AName follows the installation as long as it is as it was copied (its SHA-256 in cCopiesFile).
bool TUserProgramFolder::CopyFollowing(const QString &AName, QString &AMessage) const
{
    const QString from = FInstallDir + QLatin1Char('/') + AName;
    const QString to = FHome + QLatin1Char('/') + AName;
    if (!QFileInfo(from).isFile())
        return true;
    QSettings copies(FHome + QLatin1Char('/') + cCopiesFile, QSettings::IniFormat);
    const QByteArray copied = copies.value(AName).toByteArray();
    const QByteArray installed = Sha256Of(from);
    if (QFileInfo::exists(to)) {
        const QByteArray current = Sha256Of(to);
        if (current == installed) {
            if (copied != installed)
                copies.setValue(AName, installed);
            return true;
        }
        // Not the copy that was made: the operator's own file.
        if (current != copied)
            return true;
    }
    if (!CopyFile(from, to, AMessage))
        return false;
    copies.setValue(AName, installed);
    copies.sync();
    return true;
}

bool TUserProgramFolder::SetDefaultCardTemplate(QString &AMessage) const
{
    if (QFileInfo::exists(FHome + QStringLiteral("/CONFIG.INI")) ||
        !QFileInfo::exists(FHome + QLatin1Char('/') + cCardTemplate))
        return true;
    try {
        WriteConfigIni(QStringLiteral("REPORTE"), QStringLiteral("DEFAULT_REPORT_Auswertungen"),
                       QFileInfo(cCardTemplate).fileName());
    } catch (const EBadgoraError &error) {
        AMessage = error.Message();
        return false;
    }
    return true;
}

// Only while the user's tool is the installed stand-in, and only once (its state folder is made here).
bool TUserProgramFolder::SeedEncoderStandIn(QString &AMessage) const
{
    const QString state = FHome + QStringLiteral("/Data/encoder-sim");
    const QString tool = FInstallDir + QLatin1Char('/') + cToolName;
    if (QFileInfo::exists(state) || !QFileInfo(tool).isFile() ||
        Sha256Of(tool) != Sha256Of(FHome + QLatin1Char('/') + cToolName))
        return true;
    QFile config(state + QStringLiteral("/config.json"));
    if (!QDir().mkpath(state) || !config.open(QIODevice::WriteOnly) ||
        config.write(cStandInConfig) != qint64(sizeof(cStandInConfig) - 1)) {
        AMessage = QStringLiteral("%1 kann nicht geschrieben werden.").arg(QDir::toNativeSeparators(config.fileName()));
        return false;
    }
    config.close();
    QProcess reset;
    QProcessEnvironment environment = Environment();
    environment.insert(QStringLiteral("BADGORA_ENCODER_SIM_STATE"), QDir::toNativeSeparators(state));
    reset.setProcessEnvironment(environment);
    reset.start(tool, {QStringLiteral("sim-reset"), QStringLiteral("--cards"), QStringLiteral("200")});
    if (!reset.waitForFinished(60000) || reset.exitStatus() != QProcess::NormalExit || reset.exitCode() != 0) {
        AMessage =
            QStringLiteral("Die Nachbildung des Kodierprogramms konnte nicht vorbereitet werden: %1")
                .arg(reset.error() == QProcess::UnknownError ? QString::fromLocal8Bit(reset.readAllStandardError())
                                                             : reset.errorString());
        return false;
    }
    return true;
}
