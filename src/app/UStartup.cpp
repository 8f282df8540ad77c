/*
 * Takes the program from the application object to its exit code. RunBadgora builds and prepares
 * the application object first, then lets a local TStartup create the modules and run the message
 * loop. As TStartup lives inside the try block, its destructor has freed windows and databases
 * before the handler shows an error.
 */
#include "app/UStartup.h"

#include "app/TBadgoraApplication.h"
#include "app/UServices.h"
#include "db/TdtmDB.h"
#include "foundation/ULog.h"
#include "reports/TReportEngine.h"
#include "ui/TdtmGlobal.h"
#include "ui/TfrmMain.h"
#include "ui/TfrmReport.h"
#include "ui/UErrorDisplay.h"
#include "ui/UQtDialogs.h"

TStartup::TStartup() = default;

TStartup::~TStartup()
{
    // The report window goes before the report module. FbReportModule is set only after
    // CreateReportModule has returned, so a Create that stopped earlier does not free a module
    // that was not made.
    FfrmReport.reset();
    if (FbReportModule)
        FreeReportModule();
    FfrmMain.reset();
    FdtmDB2.reset();
    FdtmDB.reset();
    FdtmGlobal.reset();
}

bool TStartup::Create()
{
    RegisterServices();
    FdtmGlobal = std::make_unique<TdtmGlobal>();
    FdtmDB = std::make_unique<TdtmDB>();
    FdtmDB2 = std::make_unique<TdtmDB2>();
    if (TdtmDB::UseDB() && !oDB->ConnectDB())
        return false;
    if (TdtmDB2::UseDB() && (!oDB2->ConnectDB() || !oDB2->CreateDB()))
        return false;
    FfrmMain = std::make_unique<TfrmMain>();
    CreateReportModule();
    FbReportModule = true;
    FfrmReport = std::make_unique<TfrmReport>();
    return true;
}

int TStartup::Run()
{
    FfrmMain->show();
    return QApplication::exec();
}

void InitBadgoraApplication(QApplication &AApp)
{
    QApplication::setApplicationName(QStringLiteral("QUILLdoor Badgora"));
    InitEncoderLogging(QApplication::arguments());
    InstallQtDialogs(AApp);
}

int RunBadgora(int &AArgc, char **AArgv)
{
    TBadgoraApplication app(AArgc, AArgv);
    InitBadgoraApplication(app);
    try {
        TStartup startup;
        if (!startup.Create())
            return 1;
        return startup.Run();
    } catch (...) {
        // An error before the message loop runs (or after it has ended) still reaches the operator.
        ShowCurrentException();
        return 1;
    }
}
