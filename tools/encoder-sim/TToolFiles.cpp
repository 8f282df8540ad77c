/*
 * Reads and writes small text files in one folder, with Encode and Decode as the two sides of
 * their byte format. WriteError builds on WriteLines, which replaces a file in a single step, so
 * that a reader does not meet a half-written one.
 */
#include "TToolFiles.h"

#include <QDir>
#include <QFile>
#include <QSaveFile>

namespace {

const QByteArray cBom = QByteArrayLiteral("\xEF\xBB\xBF");

} // namespace

const QString TToolFiles::cEncoders = QStringLiteral("encoders.dat");
const QString TToolFiles::cUid = QStringLiteral("uid.dat");
const QString TToolFiles::cCode = QStringLiteral("code.dat");
const QString TToolFiles::cError = QStringLiteral("error.dat");

TToolFiles::TToolFiles(const QString &AProgramFolder) : FcFolder(QDir(AProgramFolder).filePath(QStringLiteral("Data")))
{
    // The result is not checked here; when the folder cannot be created, the first WriteLines
    // reports the failure.
    QDir().mkpath(FcFolder);
}

QString TToolFiles::Path(const QString &AName) const
{
    return QDir(FcFolder).filePath(AName);
}

bool TToolFiles::WriteLines(const QString &AName, const QStringList &ALines, QString &AError) const
{
    QSaveFile file(Path(AName));
    if (!file.open(QIODevice::WriteOnly) || file.write(Encode(ALines)) < 0 || !file.commit()) {
        AError = QStringLiteral("%1: %2").arg(Path(AName), file.errorString());
        return false;
    }
    return true;
}

bool TToolFiles::WriteError(int ACode, const QString &AMessage, QString &AError) const
{
    QStringList lines{QString::number(ACode)};
    if (!AMessage.isEmpty())
        lines.append(AMessage);
    return WriteLines(cError, lines, AError);
}

void TToolFiles::Remove(const QString &AName) const
{
    QFile::remove(Path(AName));
}

std::optional<QString> TToolFiles::ReadText(const QString &AName) const
{
    QFile file(Path(AName));
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    return Decode(file.readAll());
}

QByteArray TToolFiles::Encode(const QStringList &ALines)
{
    QString text;
    for (const QString &line : ALines)
        text += line + QStringLiteral("\r\n");
    // A single character above 0x7F switches the whole file to UTF-8 with BOM: "Tür" becomes EF BB
    // BF 54 C3 BC 72 0D 0A, whereas "Tor" stays 54 6F 72 0D 0A.
    for (const QChar c : text) {
        if (c.unicode() > 0x7F)
            return cBom + text.toUtf8();
    }
    // Only ASCII gets this far, so the conversion loses nothing.
    return text.toLatin1();
}

QString TToolFiles::Decode(const QByteArray &ABytes)
{
    if (ABytes.startsWith(cBom))
        return QString::fromUtf8(ABytes.mid(cBom.size()));
    return QString::fromLatin1(ABytes);
}
