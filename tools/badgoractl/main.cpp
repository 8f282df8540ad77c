// badgoractl: the administrators' command line, built on the same libraries as the program.
#include "UCtlCommandLine.h"
#include "UCtlSupport.h"
#include "UDesignViewCommand.h"
#include "UIssueCommands.h"
#include "UTemplateCommands.h"
#include "app/UServices.h"
#include "db/TdtmDB.h"
#include "db/USaltoSearch.h"
#include "desk/TDeskWorkflows.h"
#include "desk/TPersonDataset.h"
#include "desk/UServiceRegistry.h"
#include "foundation/EBadgoraError.h"
#include "foundation/UFolders.h"
#include "foundation/ULog.h"
#include "foundation/USettings.h"
#include "persons/TPersonTable.h"
#include "persons/UPersonTsv.h"
#include "reports/TReportEngine.h"
#include "reports/TReportRenderer.h"
#include "reports/TdtmReport.h"

#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QScopeGuard>

#include <memory>
#include <QTextStream>

int main(int argc, char *argv[])
{
    // The application is made before the arguments are read through it, so the command word comes from argv.
    QStringList rawArgs;
    for (int i = 1; i < argc; ++i)
        rawArgs.append(QString::fromLocal8Bit(argv[i]));
    const TCtlApplication kind = ApplicationFor(rawArgs);
    std::unique_ptr<QCoreApplication> app;
    if (kind != TCtlApplication::Core) {
#ifndef Q_OS_WIN
        // A terminal need not have a display. Windows always has its own platform, and its printing needs
        // it: under the offscreen platform the text of a card reaches the Windows print engine without a
        // font family, and Qt's engine then reads past an empty list.
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
#endif
        app = std::make_unique<QGuiApplication>(argc, argv);
    } else {
        app = std::make_unique<QCoreApplication>(argc, argv);
    }
    QCoreApplication::setApplicationName(QStringLiteral("badgoractl"));

    TCtlGlobalArgs global;
    if (!ReadGlobalArgs(QCoreApplication::arguments().mid(1), global)) {
        PrintUsage();
        return 2;
    }
    if (global.bHasHome)
        qputenv("BADGORA_HOME", QDir(global.cHome).absolutePath().toLocal8Bit());

    const QStringList &args = global.Rest;
    if (args.isEmpty() || args.first() == QStringLiteral("--help") || args.first() == QStringLiteral("-h")) {
        PrintUsage();
        return args.isEmpty() ? 2 : 0;
    }
    RegisterServices();
    try {
        return RunCtlCommand(args);
    } catch (const EBadgoraError &e) {
        Err() << "Fehler: " << e.Message() << Qt::endl;
        return 1;
    }
}
