#pragma once

#include <memory>

class QApplication;

class TdtmDB;
class TdtmDB2;
class TdtmGlobal;
class TfrmMain;
class TfrmReport;

// The program's objects from start to end, created in the fixed order and freed in the reverse one:
// service registry, global data module, the two database modules (a database in use must connect
// before any window exists), main window, report module, report catalogue window.
class TStartup {
public:
    TStartup();
    ~TStartup();
    TStartup(const TStartup &) = delete;
    TStartup &operator=(const TStartup &) = delete;

    // Everything up to the message loop. False when a database in use could not be connected (the
    // connection dialog has told the operator why); then no window exists and the program ends.
    bool Create();

    TfrmMain *MainWindow() const { return FfrmMain.get(); }
    TfrmReport *ReportCatalogue() const { return FfrmReport.get(); }

    // Shows the main window (its show step runs) and runs the message loop until it has closed.
    int Run();

private:
    std::unique_ptr<TdtmGlobal> FdtmGlobal;
    std::unique_ptr<TdtmDB> FdtmDB;
    std::unique_ptr<TdtmDB2> FdtmDB2;
    std::unique_ptr<TfrmMain> FfrmMain;
    bool FbReportModule = false;
    std::unique_ptr<TfrmReport> FfrmReport;
};

// What the program sets up on its application object before the start-up: the application's name, the
// encoder log switch from the command line, the operator dialogs, progress and report front end of Qt.
void InitBadgoraApplication(QApplication &AApp);

// The program: application object and title, operator dialogs, the start-up above, the message loop.
// Returns the exit code.
int RunBadgora(int &AArgc, char **AArgv);
