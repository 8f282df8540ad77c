#pragma once

// What the desk benchmarks share: a program folder and settings store of their own, the SHIP simulator
// as a separate process (so its users do not count in the desk's memory), the resident memory of the
// process, and operator dialogs that never wait for an answer.

#include "foundation/UOperatorDialogs.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEvent>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTextStream>
#include <QThread>

#include <cstdio>

namespace deskbench {

// Notes the first paint of a widget.
class TPaintSpy : public QObject {
public:
    bool bPainted = false;

protected:
    bool eventFilter(QObject *AWatched, QEvent *AEvent) override
    {
        if (AEvent->type() == QEvent::Paint)
            bPainted = true;
        return QObject::eventFilter(AWatched, AEvent);
    }
};


// Program folder (CONFIG.INI, Data) and the per-user settings store in AHome, the offscreen platform
// unless one is chosen; before the application object exists.
inline void UseHome(const QString &AHome)
{
    qputenv("BADGORA_HOME", AHome.toLocal8Bit());
    qputenv("XDG_CONFIG_HOME", AHome.toLocal8Bit());
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
}

// VmRSS of this process in bytes, 0 when /proc cannot be read.
inline double ResidentBytes()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toDouble() * 1024.0;
    }
    return 0;
}

// The ship-sim of the same bin folder with AUsers generated users on a free loopback port.
class TShipSim {
public:
    TShipSim() = default;
    TShipSim(const TShipSim &) = delete;
    TShipSim &operator=(const TShipSim &) = delete;
    ~TShipSim()
    {
        if (FProcess.state() != QProcess::NotRunning) {
            FProcess.terminate();
            if (!FProcess.waitForFinished(5000))
                FProcess.kill();
            FProcess.waitForFinished(5000);
        }
    }

    // The port, 0 when the simulator did not start within a minute (AError says why).
    quint16 Start(int AUsers, const QString &ALogFolder, QString &AError)
    {
        QString bin = qEnvironmentVariable("BADGORA_BIN");
        if (bin.isEmpty())
            bin = QCoreApplication::applicationDirPath();
        const QString program = QDir(bin).filePath(QStringLiteral("ship-sim"));
        const QString log = QDir(ALogFolder).filePath(QStringLiteral("ship-sim.log"));
        // Its request log goes to a file: a pipe nobody reads while the client waits would stall it.
        FProcess.setStandardOutputFile(log);
        FProcess.setStandardErrorFile(log, QIODevice::Append);
        FProcess.start(program, {QStringLiteral("--port"), QStringLiteral("0"), QStringLiteral("--users"),
                                 QString::number(AUsers)});
        if (!FProcess.waitForStarted(10000)) {
            AError = program + QStringLiteral(": ") + FProcess.errorString();
            return 0;
        }
        QElapsedTimer waited;
        waited.start();
        while (waited.elapsed() < 60000 && FProcess.state() == QProcess::Running) {
            QFile file(log);
            if (file.open(QIODevice::ReadOnly)) {
                const QByteArray first = file.readLine().trimmed();
                bool ok = false;
                const uint port = first.toUInt(&ok);
                if (ok && port > 0 && port < 65536)
                    return static_cast<quint16>(port);
            }
            QThread::msleep(20);
        }
        QFile file(log);
        AError = QStringLiteral("ship-sim did not start: ") +
                 (file.open(QIODevice::ReadOnly) ? QString::fromLocal8Bit(file.readAll()) : QString());
        return 0;
    }

private:
    QProcess FProcess;
};

// Tells and asks nothing: texts go to standard error and are counted; every question is answered No.
class TSilentDialogs : public IOperatorDialogs {
public:
    int iErrors = 0;
    void ShowInfo(const QString &AText) override { std::fprintf(stderr, "info: %s\n", qPrintable(AText)); }
    bool AskYesNo(const QString &AText) override
    {
        std::fprintf(stderr, "question: %s\n", qPrintable(AText));
        return false;
    }
    void ShowError(const QString &AText) override
    {
        ++iErrors;
        std::fprintf(stderr, "error: %s\n", qPrintable(AText));
    }
    int MessageDlgCaptions(const QString &AText, const TMsgDlgButtons &, const QStringList &) override
    {
        std::fprintf(stderr, "question: %s\n", qPrintable(AText));
        return mrCancel;
    }
    bool InputQuery(const QString &, const QString &, QString &) override { return false; }
};

} // namespace deskbench
