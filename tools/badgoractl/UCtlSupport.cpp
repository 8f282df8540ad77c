#include "UCtlSupport.h"

#include "ship/USALTOInterface.h"
#include "desk/UServiceRegistry.h"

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

std::shared_ptr<IShip> ShipFor(QStringList &AArgs)
{
    QString host, port;
    bool hasHost = false, hasPort = false;
    if (!TakeOption(AArgs, QStringLiteral("--host"), host, hasHost) ||
        !TakeOption(AArgs, QStringLiteral("--port"), port, hasPort))
        return nullptr;
    auto ship = TServiceRegistry::Instance().Ship();
    if (hasHost)
        ship->SetcHost(host);
    if (hasPort)
        ship->SetcPort(port);
    return ship;
}

int Usage(const char *AText)
{
    Err() << "Aufruf: badgoractl " << AText << Qt::endl;
    return 2;
}
