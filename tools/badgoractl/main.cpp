// badgoractl: the administrators' command line, built on the same libraries as the program.
#include "app/UServices.h"
#include "foundation/EBadgoraError.h"
#include "foundation/ULog.h"
#include "foundation/UServiceRegistry.h"
#include "foundation/USettings.h"

#include <QCoreApplication>
#include <QDir>
#include <QTextStream>

namespace {

QTextStream &Out()
{
    static QTextStream stream(stdout);
    return stream;
}

QTextStream &Err()
{
    static QTextStream stream(stderr);
    return stream;
}

void PrintUsage()
{
    Out() << "Aufruf: badgoractl [--home ORDNER] BEFEHL [OPTIONEN]\n"
             "\n"
             "Befehle:\n"
             "  ship-info [--host H] [--port P]   Verbindung zum SHIP-Server prüfen (GetInfo)\n"
             "  config get ABSCHNITT SCHLÜSSEL    Wert aus CONFIG.INI ausgeben\n"
             "  config set ABSCHNITT SCHLÜSSEL WERT  Wert in CONFIG.INI schreiben\n"
             "\n"
             "--home ORDNER   Programmordner mit CONFIG.INI (sonst BADGORA_HOME oder der Ordner des Programms)\n"
          << Qt::flush;
}

// Takes "--name value" out of AArgs; false when the option is there without a value.
bool TakeOption(QStringList &AArgs, const QString &AName, QString &AValue, bool &AFound)
{
    AFound = false;
    const qsizetype i = AArgs.indexOf(AName);
    if (i < 0)
        return true;
    if (i + 1 >= AArgs.size())
        return false;
    AFound = true;
    AValue = AArgs.at(i + 1);
    AArgs.remove(i, 2);
    return true;
}

int CmdShipInfo(QStringList AArgs)
{
    QString host, port;
    bool hasHost = false, hasPort = false;
    if (!TakeOption(AArgs, QStringLiteral("--host"), host, hasHost) ||
        !TakeOption(AArgs, QStringLiteral("--port"), port, hasPort) || !AArgs.isEmpty()) {
        Err() << "Aufruf: badgoractl ship-info [--host H] [--port P]" << Qt::endl;
        return 2;
    }
    auto ship = TServiceRegistry::Instance().Ship();
    if (hasHost)
        ship->SetcHost(host);
    if (hasPort)
        ship->SetcPort(port);
    QString error;
    const QString result = ship->GetInfo(error);
    if (!error.isEmpty()) {
        Err() << "Fehler: " << error << Qt::endl;
        return 1;
    }
    Out() << "Erfolgreich: " << result << Qt::endl;
    return 0;
}

int CmdConfig(const QStringList &AArgs)
{
    if (AArgs.size() == 3 && AArgs.at(0) == QStringLiteral("get")) {
        Out() << ReadConfigIni(AArgs.at(1), AArgs.at(2)) << Qt::endl;
        return 0;
    }
    if (AArgs.size() == 4 && AArgs.at(0) == QStringLiteral("set")) {
        WriteConfigIni(AArgs.at(1), AArgs.at(2), AArgs.at(3));
        return 0;
    }
    Err() << "Aufruf: badgoractl config get ABSCHNITT SCHLÜSSEL | config set ABSCHNITT SCHLÜSSEL WERT" << Qt::endl;
    return 2;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("badgoractl"));
    QStringList args = QCoreApplication::arguments().mid(1);

    QString home;
    bool hasHome = false;
    if (!TakeOption(args, QStringLiteral("--home"), home, hasHome)) {
        PrintUsage();
        return 2;
    }
    if (hasHome)
        qputenv("BADGORA_HOME", QDir(home).absolutePath().toLocal8Bit());

    if (args.isEmpty() || args.first() == QStringLiteral("--help") || args.first() == QStringLiteral("-h")) {
        PrintUsage();
        return args.isEmpty() ? 2 : 0;
    }
    const QString command = args.takeFirst();
    RegisterServices();
    try {
        if (command == QStringLiteral("ship-info"))
            return CmdShipInfo(args);
        if (command == QStringLiteral("config"))
            return CmdConfig(args);
    } catch (const EBadgoraError &e) {
        Err() << "Fehler: " << e.Message() << Qt::endl;
        return 1;
    }
    Err() << "Unbekannter Befehl: " << command << Qt::endl;
    PrintUsage();
    return 2;
}
