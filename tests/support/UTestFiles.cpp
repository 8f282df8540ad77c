/*
 * Reads and writes whole files as raw bytes, so what a test compares has no line ends translated.
 */
#include "UTestFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTest>

QByteArray FileBytes(const QString &APath)
{
    QFile file(APath);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void WriteFileBytes(const QString &APath, const QByteArray &ABytes)
{
    QDir().mkpath(QFileInfo(APath).absolutePath());
    QFile file(APath);
    // A failure returns from this function only, so the calling test runs on.
    QVERIFY2(file.open(QIODevice::WriteOnly | QIODevice::Truncate),
             qPrintable(APath + QStringLiteral(": ") + file.errorString()));
    QCOMPARE(file.write(ABytes), qint64(ABytes.size()));
}
