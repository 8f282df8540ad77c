// The real main window with 100,000 persons from the SHIP simulator (a separate process): the resident
// memory after the load, that the grid paints without a widget per row, the search box's filter as Enter
// applies it followed by a synchronous repaint of the grid, paging down with a repaint, and sorting by a
// heading (the operator's click) with a repaint, also a filter and a reload while sorted.

#include "BenchReport.h"
#include "bench_desk_support.h"

#include "app/TBadgoraApplication.h"
#include "app/UStartup.h"
#include "desk/TPersonSession.h"
#include "foundation/USettings.h"
#include "ui/TDataGrid.h"
#include "ui/TfrmMain.h"

#include <QHeaderView>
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

    // A click on a heading sorts all 100,000 rows, a second click on it reverses; each click is followed by
    // a synchronous repaint. What a click does: the header's indicator changes and the grid sorts.
    bar->setValue(0);
    QHeaderView *header = form.grdData->horizontalHeader();
    const QList<QPair<QString, int>> sortColumns = {
        {QStringLiteral("Nachname"), TfrmMain::ColumnOf(QStringLiteral("colNachname"))},
        {QStringLiteral("ExtUserID"), TfrmMain::ColumnOf(QStringLiteral("colcExtUserID"))},
        {QStringLiteral("key status"), TfrmMain::ColumnOf(QStringLiteral("colImgMediumStatus"))},
        {QStringLiteral("Zutritt Bis"), TfrmMain::ColumnOf(QStringLiteral("colZutrittBis"))},
    };
    std::map<QString, std::vector<double>> sortTimes;
    std::vector<double> allSortTimes;
    for (int round = 0; round < cRounds; ++round) {
        for (const auto &[name, column] : sortColumns) {
            for (const Qt::SortOrder order : {Qt::AscendingOrder, Qt::DescendingOrder}) {
                QElapsedTimer timer;
                timer.start();
                header->setSortIndicator(column, order);
                QCoreApplication::processEvents();
                form.grdData->viewport()->repaint();
                const double ms = timer.nsecsElapsed() / 1e6;
                sortTimes[name].push_back(ms);
                allSortTimes.push_back(ms);
            }
        }
    }
    out << "sorted by column " << header->sortIndicatorSection() << ": " << form.grdData->model()->rowCount()
        << " rows, first " << form.grdData->model()->index(0, 0).data().toString() << Qt::endl;
    bench::Figure(QStringLiteral("grid: sort by a heading + repaint, all columns, 100k"), bench::Median(allSortTimes),
                  50, QStringLiteral("ms"));
    for (const auto &column : sortColumns)
        bench::Figure(QStringLiteral("grid: sort by %1 + repaint, 100k").arg(column.first),
                      bench::Median(sortTimes[column.first]), 50, QStringLiteral("ms"));

    // Sorted by last name: every filter sorts what it leaves.
    header->setSortIndicator(TfrmMain::ColumnOf(QStringLiteral("colNachname")), Qt::AscendingOrder);
    QCoreApplication::processEvents();
    std::map<QString, std::vector<double>> sortedFilterTimes;
    std::vector<double> allSortedFilterTimes;
    for (int round = 0; round < cRounds; ++round) {
        for (const QString &text : texts) {
            QElapsedTimer timer;
            timer.start();
            TypeAndEnter(form, text);
            QCoreApplication::processEvents();
            form.grdData->viewport()->repaint();
            const double ms = timer.nsecsElapsed() / 1e6;
            sortedFilterTimes[text].push_back(ms);
            allSortedFilterTimes.push_back(ms);
        }
    }
    bench::Figure(QStringLiteral("grid: filter + repaint while sorted by Nachname, all texts, 100k"),
                  bench::Median(allSortedFilterTimes), 50, QStringLiteral("ms"));
    bench::Figure(QStringLiteral("grid: empty search (all 100k rows) + repaint while sorted"),
                  bench::Median(sortedFilterTimes[QString()]), 50, QStringLiteral("ms"));

    // A reload unsorted and one sorted: the persons arrive row by row and are sorted in once at the end.
    TypeAndEnter(form, QString());
    QCoreApplication::processEvents();
    const auto reload = [&] {
        QElapsedTimer timer;
        timer.start();
        form.Session().LoadPersons();
        QCoreApplication::processEvents();
        return timer.nsecsElapsed() / 1e6;
    };
    header->setSortIndicator(-1, Qt::AscendingOrder);
    const double reloadMs = reload();
    header->setSortIndicator(TfrmMain::ColumnOf(QStringLiteral("colNachname")), Qt::AscendingOrder);
    const double sortedReloadMs = reload();
    if (form.grdData->model()->rowCount() != cPersons || dialogs->iErrors > 0)
        return 1;
    bench::Info(QStringLiteral("main window: reload 100k persons from ship-sim, unsorted"), reloadMs, QStringLiteral("ms"));
    bench::Info(QStringLiteral("main window: reload 100k persons from ship-sim while sorted"), sortedReloadMs,
                QStringLiteral("ms"));
    return 0;
}
