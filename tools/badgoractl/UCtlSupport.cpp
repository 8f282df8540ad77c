/*
 * Gives the commands one buffered stream per channel, created on first use and kept until exit;
 * text ended with '\n' may wait for a flush, while Qt::endl sends messages at once.
 */
#include "UCtlSupport.h"

#include "desk/USALTOInterface.h"
#include "desk/UServiceRegistry.h"

#include "reports/TReportRenderer.h"

#include <QCommandLineParser>
#include <QDir>
#include <QFileInfo>
#include <QImage>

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

std::shared_ptr<IShip> ShipFor(const QCommandLineParser &AOptions)
{
    // An option that is not given leaves the client's own setting untouched.
    auto ship = TServiceRegistry::Instance().Ship();
    if (AOptions.isSet(QStringLiteral("host")))
        ship->SetcHost(AOptions.value(QStringLiteral("host")));
    if (AOptions.isSet(QStringLiteral("port")))
        ship->SetcPort(AOptions.value(QStringLiteral("port")));
    return ship;
}

int Usage(const QString &ACall)
{
    Err() << "Aufruf: badgoractl " << ACall << Qt::endl;
    return 2;
}

bool WriteFirstPage(TReportRenderer &ARenderer, const QString &AFileName)
{
    const QImage page = ARenderer.RenderPageImage(0, 300);
    // A page that cannot be rendered, a null image, and a failed save end in the same message.
    if (page.isNull() || !page.save(AFileName, "PNG")) {
        Err() << "Fehler: Das Bild \"" << AFileName << "\" kann nicht geschrieben werden." << Qt::endl;
        return false;
    }
    Out() << "PNG: " << QDir::toNativeSeparators(QFileInfo(AFileName).absoluteFilePath()) << '\n';
    return true;
}
