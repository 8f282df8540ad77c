#include "encoder/UEncoderFiles.h"

#include "foundation/UCodePage.h"
#include "foundation/UHelpers.h"
#include "foundation/UTextFile.h"

#include <QFile>
#include <QFileInfo>

bool ReadToolFile(const QString &APath, QStringList &ALines)
{
    ALines.clear();
    QFile file(APath);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    ALines = SplitLines(DecodeText(file.readAll()));
    return true;
}

bool WriteCodeFile(const QString &APath, const QString &AData)
{
    // The card's key data is for the tool alone: the file is made anew, so that it is never readable by
    // others, not even for a moment, whatever an earlier file allowed.
    QFile::remove(APath);
    QFile file(APath);
    if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly, QFileDevice::ReadOwner | QFileDevice::WriteOwner))
        return false;
    const QByteArray bytes = QByteArrayLiteral("\xEF\xBB\xBF") + AData.toUtf8() + "\r\n";
    const bool written = file.write(bytes) == bytes.size() && file.flush();
    file.close();
    if (!written || file.error() != QFileDevice::NoError) {
        file.remove();
        return false;
    }
    return true;
}

TToolResult EvaluateResultFile(const QString &APath)
{
    TToolResult result;
    QStringList lines;
    if (!QFile::exists(APath) || !ReadToolFile(APath, lines)) {
        result.cMessage = QStringLiteral("Es wurde keine Ergebnisdatei geliefert.");
        return result;
    }
    if (lines.isEmpty()) {
        result.cMessage = QStringLiteral("Es wurden keine Ergebnisdaten gefunden.");
        return result;
    }
    bool isNumber = false;
    result.iCode = lines.at(0).trimmed().toInt(&isNumber);
    if (!isNumber)
        result.iCode = -1;
    result.bSuccess = result.iCode == 0;
    if (lines.size() > 1)
        result.cMessage = lines.at(1);
    // A failure always reaches the operator with words, also when the tool left only a damaged line.
    if (!result.bSuccess && result.cMessage.trimmed().isEmpty()) {
        result.cMessage = isNumber ? QStringLiteral("Der Encoder meldet den Fehler %1 ohne Beschreibung.").arg(result.iCode)
                                   : QStringLiteral("Die Ergebnisdatei %1 des Encoders ist beschädigt.")
                                         .arg(QFileInfo(APath).fileName());
    }
    return result;
}

bool ReadUidFile(const QString &APath, QString &ACardId, int &ACardType, bool &AHasType)
{
    QStringList lines;
    AHasType = false;
    // A blank first line is a damaged file, not a card without ID.
    if (!ReadToolFile(APath, lines) || lines.isEmpty() || lines.at(0).trimmed().isEmpty())
        return false;
    if (lines.size() > 1) {
        bool isNumber = false;
        ACardType = lines.at(1).trimmed().toInt(&isNumber);
        if (!isNumber)
            ACardType = 0;
        AHasType = true;
    }
    ACardId = lines.at(0);
    return true;
}

bool IsCardId(const QString &ACardId)
{
    if (ACardId.isEmpty() || ACardId.size() > 20)
        return false;
    for (const QChar c : ACardId)
        if (!((c >= u'0' && c <= u'9') || (c >= u'A' && c <= u'F') || (c >= u'a' && c <= u'f')))
            return false;
    return true;
}

QString CardIdForShip(const QString &ACardId, int ACardType)
{
    const QString padded = ACardType == 1 ? PadLeftZeros(ACardId, 14) : PadRightZeros(ACardId, 14);
    if (padded.size() < 14)
        return padded;
    QString result;
    for (int group = 6; group >= 0; --group)
        result += padded.mid(group * 2, 2);
    return result;
}
