// ship-sim: a SALTO server stand-in that speaks SHIP on TCP, for tests and the demo.
#include "TShipSimServer.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QTextStream>

#include <cstdio>

namespace {

bool ParseFault(const QString &AText, TSimFault &AFault)
{
    static const QList<QPair<QString, TSimFault>> faults = {{QStringLiteral("none"), TSimFault::None},
                                                            {QStringLiteral("silent"), TSimFault::Silent},
                                                            {QStringLiteral("close-early"), TSimFault::CloseEarly},
                                                            {QStringLiteral("garbage"), TSimFault::Garbage},
                                                            {QStringLiteral("slow"), TSimFault::Slow}};
    for (const auto &fault : faults) {
        if (fault.first == AText) {
            AFault = fault.second;
            return true;
        }
    }
    return false;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("ship-sim"));
    QTextStream out(stdout);
    QTextStream err(stderr);

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("SALTO SHIP server simulator. The first line of output is the port."));
    parser.addHelpOption();
    parser.addOption({QStringLiteral("port"), QStringLiteral("TCP port, 0 for any free port (default 0)."),
                      QStringLiteral("port"), QStringLiteral("0")});
    parser.addOption({QStringLiteral("bind"), QStringLiteral("Address to listen on (default 127.0.0.1)."),
                      QStringLiteral("address"), QStringLiteral("127.0.0.1")});
    parser.addOption({QStringLiteral("fault"),
                      QStringLiteral("Misbehave: none, silent, close-early, garbage or slow (default none)."),
                      QStringLiteral("mode"), QStringLiteral("none")});
    parser.addOption({QStringLiteral("slow-ms"), QStringLiteral("Pause between pieces of a slow answer (default 200)."),
                      QStringLiteral("ms"), QStringLiteral("200")});
    parser.process(app);

    TSimOptions options;
    bool ok = false;
    const int port = parser.value(QStringLiteral("port")).toInt(&ok);
    if (!ok || port < 0 || port > 0xFFFF) {
        err << "ship-sim: invalid --port " << parser.value(QStringLiteral("port")) << Qt::endl;
        return 2;
    }
    options.iPort = static_cast<quint16>(port);
    if (!options.Bind.setAddress(parser.value(QStringLiteral("bind")))) {
        err << "ship-sim: invalid --bind " << parser.value(QStringLiteral("bind")) << Qt::endl;
        return 2;
    }
    if (!ParseFault(parser.value(QStringLiteral("fault")), options.Fault)) {
        err << "ship-sim: invalid --fault " << parser.value(QStringLiteral("fault")) << Qt::endl;
        return 2;
    }
    options.iSlowPauseMs = qMax(0, parser.value(QStringLiteral("slow-ms")).toInt());

    TShipSimServer server(options);
    QString error;
    if (!server.Listen(error)) {
        err << "ship-sim: cannot listen: " << error << Qt::endl;
        return 1;
    }
    server.SetLog(&out);
    out << server.Port() << Qt::endl;
    out << "ship-sim listening on " << options.Bind.toString() << ':' << server.Port() << Qt::endl;
    return app.exec();
}
