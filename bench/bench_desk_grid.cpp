// The real main window with 100,000 persons from the SHIP simulator (a separate process): the resident
// memory after the load, that the grid paints without a widget per row, the search box's filter as Enter
// applies it followed by a synchronous repaint of the grid, and paging down with a repaint.

#include "BenchReport.h"
#include "bench_desk_support.h"

#include "app/TBadgoraApplication.h"
#include "app/UStartup.h"
#include "foundation/USettings.h"
#include "persons/TPersonSession.h"
#include "ui/TDataGrid.h"
#include "ui/TfrmMain.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QScrollBar>
#include <QTemporaryDir>

#include <algorithm>
#include <map>
#include <vector>

namespace {

constexpr int cPersons = 100000;
constexpr int cRounds = 15;

// What the operator does: the text into the search box, Enter pressed and released.
void TypeAndEnter(TfrmMain &AForm, const QString &AText)
{
    AForm.edtSuche->setText(AText);
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_Return, Qt::NoModifier);
    QApplication::sendEvent(AForm.edtSuche, &press);
    QApplication::sendEvent(AForm.edtSuche, &release);
}

// The widgets below the grid's viewport and the cells that carry an index widget, over the rows shown.
int PerRowWidgets(TfrmMain &AForm)
{
    TDataGrid *grid = AForm.grdData;
    int widgets = static_cast<int>(grid->viewport()->findChildren<QWidget *>().size());
    const QAbstractItemModel *model = grid->model();
    const int first = std::max(0, grid->rowAt(0));
    const int last = grid->rowAt(grid->viewport()->height() - 1) < 0 ? model->rowCount() - 1
                                                                      : grid->rowAt(grid->viewport()->height() - 1);
    for (int row = first; row <= last && row < model->rowCount(); ++row)
        for (int column = 0; column < model->columnCount(); ++column)
            widgets += grid->indexWidget(model->index(row, column)) ? 1 : 0;
    return widgets;
}

} // namespace

int main(int argc, char *argv[])
{
    QTemporaryDir home;
    if (!home.isValid())
        return 1;
    deskbench::UseHome(home.path());
    TBadgoraApplication app(argc, argv);
    InitBadgoraApplication(app);
    auto dialogs = std::make_shared<deskbench::TSilentDialogs>();
    SetOperatorDialogs(dialogs);
    QTextStream out(stdout);
    const double rssApplication = deskbench::ResidentBytes();

    deskbench::TShipSim sim;
    QString error;
    const quint16 port = sim.Start(cPersons, home.path(), error);
    if (port == 0) {
        out << error << Qt::endl;
        return 1;
    }
    WriteConfigIni(QStringLiteral("SHIP"), QStringLiteral("Host"), QStringLiteral("127.0.0.1"));
    WriteConfigIni(QStringLiteral("SHIP"), QStringLiteral("Port"), QString::number(port));

    TStartup startup;
    if (!startup.Create())
        return 1;
    TfrmMain &form = *startup.MainWindow();
    deskbench::TPaintSpy spy;
    form.grdData->viewport()->installEventFilter(&spy);
    QElapsedTimer loadTimer;
    loadTimer.start();
    form.show(); // the show step checks SHIP and loads every person
    const double loadMs = loadTimer.nsecsElapsed() / 1e6;
    while (!spy.bPainted && loadTimer.elapsed() < 60000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    const double rssLoaded = deskbench::ResidentBytes();
    const int rows = form.grdData->model()->rowCount();
    out << "loaded " << rows << " persons in " << loadMs << " ms, " << dialogs->iErrors << " errors" << Qt::endl;
    if (rows != cPersons || dialogs->iErrors > 0)
        return 1;

    bench::Info(QStringLiteral("main window: load 100k persons from ship-sim (show step)"), loadMs, QStringLiteral("ms"));
    bench::Figure(QStringLiteral("main window: resident memory after loading 100k persons"), rssLoaded / 1048576.0,
                  150, QStringLiteral("MB"));
    bench::Info(QStringLiteral("main window: resident memory the window and 100k persons add"),
                (rssLoaded - rssApplication) / 1048576.0, QStringLiteral("MB"));
    bench::Info(QStringLiteral("grid: widgets below the viewport and index widgets of the rows shown"),
                PerRowWidgets(form), QStringLiteral("widgets"));

    // The walk after a fill in the window itself, the grid following the table (simulator data, one person
    // in five with a medium), and the search box's filter set again as LoadPersons does.
    const double walkMs = bench::MedianMs(15, [&] {
        form.Session().IndexLoadedPersons();
        form.Session().ApplySearchFilter(form.SearchText());
    });
    out << "walk in the window: " << form.Session().oRomCodes.size() << " ROM codes" << Qt::endl;
    bench::Info(QStringLiteral("main window: walk after load (ROM-code map, printed marks, filter)"), walkMs,
                QStringLiteral("ms"));

    // Each step changes what the grid shows: the texts follow one another round after round.
    const QStringList texts = {QStringLiteral("Müller"), QStringLiteral("sch*"), QStringLiteral("P00012*"),
                               QString()};
    std::map<QString, std::vector<double>> filterTimes;
    std::map<QString, int> filterRows;
    std::vector<double> allFilterTimes;
    for (int round = 0; round < cRounds; ++round) {
        for (const QString &text : texts) {
            QElapsedTimer timer;
            timer.start();
            TypeAndEnter(form, text);
            QCoreApplication::processEvents(); // the grid's deferred layout and the footer
            form.grdData->viewport()->repaint();
            const double ms = timer.nsecsElapsed() / 1e6;
            filterTimes[text].push_back(ms);
            allFilterTimes.push_back(ms);
            filterRows[text] = form.grdData->model()->rowCount();
        }
    }
    for (const QString &text : texts)
        out << "filter '" << text << "': " << filterRows[text] << " rows" << Qt::endl;
    bench::Figure(QStringLiteral("grid: filter + repaint, all texts, 100k"), bench::Median(allFilterTimes), 50,
                  QStringLiteral("ms"));
    bench::Figure(QStringLiteral("grid: filter 'Müller' + repaint"), bench::Median(filterTimes[texts[0]]), 50,
                  QStringLiteral("ms"));
    bench::Figure(QStringLiteral("grid: filter 'sch*' + repaint"), bench::Median(filterTimes[texts[1]]), 50,
                  QStringLiteral("ms"));
    bench::Figure(QStringLiteral("grid: filter 'P00012*' + repaint"), bench::Median(filterTimes[texts[2]]), 50,
                  QStringLiteral("ms"));
    bench::Figure(QStringLiteral("grid: empty search (all 100k rows) + repaint"), bench::Median(filterTimes[texts[3]]), 50,
                  QStringLiteral("ms"));

    // All persons shown; page down from the top, then a jump to the end.
    TypeAndEnter(form, QString());
    QCoreApplication::processEvents();
    QScrollBar *bar = form.grdData->verticalScrollBar();
    bar->setValue(0);
    const double pageMs = bench::MedianMs(60, [&] {
        bar->triggerAction(QAbstractSlider::SliderPageStepAdd);
        QCoreApplication::processEvents();
        form.grdData->viewport()->repaint();
    });
    bench::Figure(QStringLiteral("grid: page down + repaint, 100k"), pageMs, 50, QStringLiteral("ms"));
    const double endMs = bench::MedianMs(15, [&] {
        bar->triggerAction(bar->value() == bar->maximum() ? QAbstractSlider::SliderToMinimum
                                                          : QAbstractSlider::SliderToMaximum);
        QCoreApplication::processEvents();
        form.grdData->viewport()->repaint();
    });
    bench::Info(QStringLiteral("grid: jump first/last row + repaint, 100k"), endMs, QStringLiteral("ms"));
    const double grabMs = bench::MedianMs(15, [&] { (void)form.grab(); });
    bench::Info(QStringLiteral("main window: whole window grab(), 100k"), grabMs, QStringLiteral("ms"));
    bench::Info(QStringLiteral("grid: widgets below the viewport and index widgets after scrolling"),
                PerRowWidgets(form), QStringLiteral("widgets"));
    return 0;
}
