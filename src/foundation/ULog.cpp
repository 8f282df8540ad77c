/*
 * Appends time-stamped lines to one log file per day and adds an optional, more detailed trace for
 * the encoder. The trace passes its switch first and then takes the same path as other entries.
 * Switch and clock are process-wide variables without a lock.
 */
#include "foundation/ULog.h"

#include "foundation/EBadgoraError.h"
#include "foundation/UCodePage.h"
#include "foundation/UFolders.h"

#include <QDir>
#include <QFile>
#include <QLocale>

namespace {

bool gbEncoderLogging = false;
std::function<QDateTime()> gLogClock;

QDateTime Now()
{
    return gLogClock ? gLogClock() : QDateTime::currentDateTime();
}

} // namespace

void WriteDailyLog(const QString &AText, const QString &ALogName)
{
    const QString folder = LogFolder();
    if (!QDir(folder).exists())
        QDir().mkpath(folder);
    // The clock is read once, so file name and time stamp agree even when midnight passes during
    // the call.
    const QDateTime now = Now();
    QFile file(folder + now.toString(QStringLiteral("yyyyMMdd")) + ALogName);
    const QString line = QLocale::system().toString(now.date(), QLocale::ShortFormat) + QLatin1Char(' ') +
                         now.toString(QStringLiteral("HH:mm:ss")) + QStringLiteral(" | ") + AText +
                         QStringLiteral("\r\n");
#ifdef Q_OS_WIN
    const QByteArray bytes = ToAnsi(line);
#else
    // The size check below needs the encoded bytes, since an umlaut takes two bytes in UTF-8.
    const QByteArray bytes = line.toUtf8();
#endif
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append) || file.write(bytes) != bytes.size())
        throw EBadgoraError(QStringLiteral("E/A-Fehler beim Schreiben von %1: %2")
                                .arg(QDir::toNativeSeparators(file.fileName()), file.errorString()));
}

bool EncoderLoggingEnabled()
{
    return gbEncoderLogging;
}

void SetEncoderLogging(bool AEnabled)
{
    gbEncoderLogging = AEnabled;
}

void InitEncoderLogging(const QStringList &AArguments)
{
    gbEncoderLogging = AArguments.size() > 1 && AArguments.at(1) == QStringLiteral("encoderlogging");
}

void WriteEncoderLog(const QString &AMessage)
{
    if (!gbEncoderLogging)
        return;
    // WriteDailyLog stamps whole seconds; this second stamp adds the milliseconds.
    WriteDailyLog(QStringLiteral("UEncoder: ") + AMessage + QLatin1Char(' ') +
                  Now().toString(QStringLiteral("yyMMdd_HH:mm:ss.zzz")));
}

void SetLogClock(std::function<QDateTime()> AClock)
{
    gLogClock = std::move(AClock);
}
