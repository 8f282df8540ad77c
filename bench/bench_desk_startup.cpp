// Start-up to the first painted main window while SHIP answers the user list with no users.
//
// Every start is a fresh process, as at the desk: this program starts itself with "--once", which runs
// the program's own start-up (application object and its set-up, TStartup::Create, show with its show
// step, events until the grid's first paint) and prints the times it took. The parent measures the wall
// time from starting the process to that line, so the process start (exec, loading the Qt libraries)
// counts as well; "--noop" ends at once and gives that process start alone.

#include "BenchReport.h"
#include "bench_desk_support.h"

#include "app/TBadgoraApplication.h"
#include "app/UStartup.h"
#include "foundation/USettings.h"
#include "ui/TDataGrid.h"
#include "ui/TfrmMain.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {

constexpr int cStarts = 9;

// One start as badgora does it; the environment (program folder with CONFIG.INI) comes from the parent.
int RunOnce(int argc, char *argv[])
{
    QElapsedTimer sinceMain;
    sinceMain.start();
    TBadgoraApplication app(argc, argv);
    InitBadgoraApplication(app);
    auto dialogs = std::make_shared<deskbench::TSilentDialogs>();
    SetOperatorDialogs(dialogs);
    const double appMs = sinceMain.nsecsElapsed() / 1e6;

    TStartup startup;
    if (!startup.Create())
        return 1;
    const double createMs = sinceMain.nsecsElapsed() / 1e6;
    TfrmMain &form = *startup.MainWindow();
    deskbench::TPaintSpy spy;
    form.grdData->viewport()->installEventFilter(&spy);
    form.show();
    const double shownMs = sinceMain.nsecsElapsed() / 1e6;
    while (!spy.bPainted && sinceMain.elapsed() < 30000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    const double paintedMs = sinceMain.nsecsElapsed() / 1e6;
    if (!spy.bPainted || dialogs->iErrors > 0 || !form.StatusText(2).startsWith(QStringLiteral("Datenbestand von ")))
        return 1;
    std::printf("STARTED\t%.3f\t%.3f\t%.3f\t%.3f\n", appMs, createMs, shownMs, paintedMs);
    std::fflush(stdout);
    return 0;
}

} // namespace

int main(int argc, char *argv[])
{
    if (argc > 1 && std::strcmp(argv[1], "--noop") == 0)
        return 0;
    if (argc > 1 && std::strcmp(argv[1], "--once") == 0)
        return RunOnce(argc, argv);

    QTemporaryDir home;
    if (!home.isValid())
        return 1;
    deskbench::UseHome(home.path());
    QCoreApplication app(argc, argv);
    QTextStream out(stdout);
    deskbench::TShipSim sim;
    QString error;
    const quint16 port = sim.Start(0, home.path(), error);
    if (port == 0) {
        out << error << Qt::endl;
        return 1;
    }
    WriteConfigIni(QStringLiteral("SHIP"), QStringLiteral("Host"), QStringLiteral("127.0.0.1"));
    WriteConfigIni(QStringLiteral("SHIP"), QStringLiteral("Port"), QString::number(port));

    const QString self = QCoreApplication::applicationFilePath();
    std::vector<double> noop;
    std::vector<double> total;
    std::vector<double> inProcess;
    std::vector<double> create;
    std::vector<double> show;
    // One start first that is not counted: it brings the libraries and fonts into the page cache, as on
    // a desk where the program has run before.
    for (int start = -1; start < cStarts; ++start) {
        QProcess process;
        process.setProcessChannelMode(QProcess::SeparateChannels);
        QElapsedTimer timer;
        timer.start();
        process.start(self, {QStringLiteral("--noop")});
        process.waitForFinished(30000);
        if (start >= 0)
            noop.push_back(timer.nsecsElapsed() / 1e6);

        QProcess child;
        timer.restart();
        child.start(self, {QStringLiteral("--once")});
        QByteArray line;
        while (!line.contains('\n') && child.state() != QProcess::NotRunning && timer.elapsed() < 30000) {
            child.waitForReadyRead(100);
            line += child.readAllStandardOutput();
        }
        const double wall = timer.nsecsElapsed() / 1e6;
        child.waitForFinished(30000);
        line += child.readAllStandardOutput();
        const QList<QByteArray> parts = line.trimmed().split('\t');
        if (parts.size() != 5 || parts[0] != "STARTED") {
            out << "start failed: " << line << child.readAllStandardError() << Qt::endl;
            return 1;
        }
        if (start < 0)
            continue;
        total.push_back(wall);
        create.push_back(parts[2].toDouble() - parts[1].toDouble());
        show.push_back(parts[4].toDouble() - parts[2].toDouble());
        inProcess.push_back(parts[4].toDouble());
    }
    out << "starts: " << cStarts << " fresh processes, SHIP with 0 users on port " << port << Qt::endl;
    bench::Figure(QStringLiteral("start-up: process start to first painted main window, 0 users"), bench::Median(total), 500,
                  QStringLiteral("ms"));
    bench::Info(QStringLiteral("start-up: main() to first painted main window"), bench::Median(inProcess),
                QStringLiteral("ms"));
    bench::Info(QStringLiteral("start-up: TStartup::Create"), bench::Median(create), QStringLiteral("ms"));
    bench::Info(QStringLiteral("start-up: show step and first paint"), bench::Median(show), QStringLiteral("ms"));
    bench::Info(QStringLiteral("start-up: bare process start and exit (same libraries)"), bench::Median(noop),
                QStringLiteral("ms"));
    return 0;
}
