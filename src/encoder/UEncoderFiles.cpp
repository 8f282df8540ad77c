#include "encoder/UEncoderFiles.h"

#include "foundation/UCodePage.h"
#include "foundation/UHelpers.h"

#include <QFile>
#include <QSaveFile>
#include <QStringDecoder>

bool ReadToolFile(const QString &APath, QStringList &ALines)
{
    ALines.clear();
    QFile file(APath);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray bytes = file.readAll();
    QString text;
    if (bytes.startsWith("\xEF\xBB\xBF")) {
        text = QString::fromUtf8(bytes.mid(3));
    } else if (bytes.startsWith("\xFF\xFE") || bytes.startsWith("\xFE\xFF")) {
        QStringDecoder decoder(bytes.startsWith("\xFF\xFE") ? QStringConverter::Utf16LE : QStringConverter::Utf16BE);
        text = decoder(bytes.mid(2));
    } else {
        text = FromAnsi(bytes);
    }
    qsizetype start = 0;
    while (start < text.size()) {
        qsizetype end = start;
        while (end < text.size() && text.at(end) != QLatin1Char('\r') && text.at(end) != QLatin1Char('\n'))
            ++end;
        ALines.append(text.mid(start, end - start));
        if (end + 1 < text.size() && text.at(end) == QLatin1Char('\r') && text.at(end + 1) == QLatin1Char('\n'))
            ++end;
        start = end + 1;
    }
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
