#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <memory>

class QTemporaryDir;

// A throwaway CUPS server with one cups-pdf queue (scripts/cups-pdf-server.sh) in a temporary folder under
// /tmp: printed jobs arrive as PDF files in OutDir(). Start() points this process's CUPS clients at it
// through CUPS_SERVER, which libcups reads once, so it must run before the first QPrinter or QPrinterInfo.
class TCupsTestServer {
public:
    TCupsTestServer();
    ~TCupsTestServer();
    TCupsTestServer(const TCupsTestServer &) = delete;
    TCupsTestServer &operator=(const TCupsTestServer &) = delete;

    // Why this machine cannot run the server (not root, cupsd or cups-pdf missing); empty when it can.
    static QString Unavailable();

    bool Start(const QString &APrinter, QString &AError);
    // Stops the server, removes its folder and restores CUPS_SERVER; does nothing when it is not running.
    void Stop();
    bool IsRunning() const { return FRunning; }

    QString Printer() const { return FPrinter; }
    QString Dir() const { return FDirPath; }
    QString SocketPath() const { return FDirPath + QStringLiteral("/cups.sock"); }
    QString OutDir() const { return FDirPath + QStringLiteral("/out"); }

    // The PDF files cups-pdf has finished so far, oldest first.
    QStringList OutputFiles() const;
    // Every job the server has accepted, finished or not; -1 when lpstat fails.
    int JobCount() const;
    // CUPS's page accounting: one line per finished job, "... total <pages times copies> ...".
    QStringList PageLog() const;

    // The script's path in the source tree.
    static QString ScriptPath();

private:
    bool RunScript(const QStringList &AArguments, QString &AOutput) const;

    std::unique_ptr<QTemporaryDir> FDir;
    QString FDirPath;
    QString FPrinter;
    bool FRunning = false;
    bool FHadCupsServer = false;
    QByteArray FOldCupsServer;
};
