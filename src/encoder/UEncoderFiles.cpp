#include "encoder/UEncoderFiles.h"

#include "foundation/UCodePage.h"
#include "foundation/UHelpers.h"
#include "foundation/UTextFile.h"

#include <QFile>
#include <QSaveFile>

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
    QSaveFile file(APath);
    const QByteArray bytes = QByteArrayLiteral("\xEF\xBB\xBF") + AData.toUtf8() + "\r\n";
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() && file.commit();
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
    return result;
}

bool ReadUidFile(const QString &APath, QString &ACardId, int &ACardType, bool &AHasType)
{
    QStringList lines;
    AHasType = false;
    if (!ReadToolFile(APath, lines) || lines.isEmpty())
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
