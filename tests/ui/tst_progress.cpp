/*
 * Drives the global ShowProgress, UpdateProgress and CloseProgress functions against a TQtProgress
 * and checks the TfrmMeldung windows that result. The tests find windows through QApplication's
 * list of top-level widgets, so they see what really exists, not only what IsOpen() reports. The
 * progress object is shared global state: it is installed anew before a test and closed and
 * removed afterwards. The later tests cover event handling, including a window that is closed by a
 * queued call while a show or update is still running.
 */
#include "foundation/UProgress.h"
#include "ui/TQtProgress.h"
#include "ui/TfrmMeldung.h"

#include <QApplication>
#include <QFontDatabase>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QScreen>
#include <QtTest>

#include <functional>

namespace {

// Every progress window that exists, shown or not.
QList<TfrmMeldung *> AllWindows()
{
    QList<TfrmMeldung *> windows;
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        if (auto *window = qobject_cast<TfrmMeldung *>(widget))
            windows.append(window);
    }
    return windows;
}

// A window that is hidden but not yet deleted is still in AllWindows() but not here; tests choose
// between the two depending on whether deletion may still be pending.
QList<TfrmMeldung *> ShownWindows()
{
    QList<TfrmMeldung *> windows = AllWindows();
    windows.removeIf([](const TfrmMeldung *AWindow) { return !AWindow->isVisible(); });
    return windows;
}

// Looks the child up by object name, so renaming it in the form makes this return nullptr.
QLabel *Text(TfrmMeldung *AWindow)
{
    return AWindow->findChild<QLabel *>(QStringLiteral("lblText"));
}

QProgressBar *Bar(TfrmMeldung *AWindow)
{
    return AWindow->findChild<QProgressBar *>(QStringLiteral("pBar1"));
}

} // namespace

// Qt Test runs the private slots as test functions, except that init() and cleanup() surround each
// test, and each data row, and a slot ending in _data supplies the rows for its namesake.
class TestProgress : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void windowLooksAsDescribed();
    void updateMovesBar_data();
    void updateMovesBar();
    void runningIndicatorWrapsAfter99();
    void updateLetsPendingEventsRun();
    void updateAndCloseAfterCloseDoNothing();
    void secondShowReplacesFirst();
    void closedByEventWhileItRuns_data();
    void closedByEventWhileItRuns();

private:
    // The one window on screen; fails the test when there is not exactly one.
    TfrmMeldung *OnlyWindow();
};

void TestProgress::init()
{
    SetProgress(std::make_shared<TQtProgress>());
}

void TestProgress::cleanup()
{
    CloseProgress();
    SetProgress(nullptr);
    // Keeps processing events while it waits, so deferred deletions can finish. A window left over
    // here would be counted by the next test.
    QTRY_VERIFY(AllWindows().isEmpty());
}

// Returns nullptr for no window as well as for several, so callers check the result before using
// it.
TfrmMeldung *TestProgress::OnlyWindow()
{
    const QList<TfrmMeldung *> windows = ShownWindows();
    return windows.size() == 1 ? windows.first() : nullptr;
}

void TestProgress::windowLooksAsDescribed()
{
    ShowProgress(QStringLiteral("Drucke Ausweis..."), 2);
    TfrmMeldung *window = OnlyWindow();
    QVERIFY(window);

    QCOMPARE(window->windowTitle(), QStringLiteral("Information"));
    QCOMPARE(window->windowType(), Qt::Dialog);
    const Qt::WindowFlags flags = window->windowFlags();
    QVERIFY(flags.testFlag(Qt::CustomizeWindowHint) && flags.testFlag(Qt::WindowTitleHint));
    for (Qt::WindowType button : {Qt::WindowCloseButtonHint, Qt::WindowMinimizeButtonHint, Qt::WindowMaximizeButtonHint,
                                  Qt::WindowSystemMenuHint, Qt::WindowContextHelpButtonHint})
        QVERIFY2(!flags.testFlag(button), qPrintable(QString::number(button, 16)));
    QCOMPARE(window->size(), QSize(426, 61));
    // Equal minimum and maximum sizes mean the user cannot resize the window.
    QCOMPARE(window->minimumSize(), window->maximumSize());
    QVERIFY(!window->isModal());
    QVERIFY(!QApplication::activeModalWidget());
    // One pixel in total is tolerated because centring rounds to whole pixels: an offset of 1,0
    // passes, 1,1 has length 2 and fails.
    const QPoint offCentre = window->frameGeometry().center() - QGuiApplication::primaryScreen()->geometry().center();
    QVERIFY2(offCentre.manhattanLength() <= 1,
             qPrintable(QStringLiteral("%1,%2").arg(offCentre.x()).arg(offCentre.y())));

    QCOMPARE(window->font().pointSize(), 8);
    // Tahoma is not installed on every platform; without it the window is expected to use the
    // application's font family.
    const QString family = QFontDatabase::families().contains(QStringLiteral("Tahoma")) ? QStringLiteral("Tahoma")
                                                                                        : QApplication::font().family();
    QCOMPARE(window->font().family(), family);

    QLabel *lblText = Text(window);
    QProgressBar *pBar1 = Bar(window);
    QVERIFY(lblText && pBar1);
    QCOMPARE(lblText->text(), QStringLiteral("Drucke Ausweis..."));
    QVERIFY(lblText->font().bold());
    QCOMPARE(lblText->alignment(), Qt::AlignCenter);
    QCOMPARE(pBar1->size(), QSize(405, 16));
    QVERIFY(!pBar1->isTextVisible());
    // bottom() is the last row inside the rectangle, so strictly less means that label and bar
    // share no row.
    QVERIFY(lblText->geometry().bottom() < pBar1->geometry().top());
    QVERIFY(window->rect().contains(lblText->geometry()) && window->rect().contains(pBar1->geometry()));
}

void TestProgress::updateMovesBar_data()
{
    QTest::addColumn<QString>("showText");
    QTest::addColumn<int>("max");
    QTest::addColumn<QString>("updateText");
    QTest::addColumn<int>("pos");
    QTest::addColumn<int>("value");

    QTest::newRow("card print at half") << QStringLiteral("Drucke Ausweis...") << 2
                                        << QStringLiteral("Drucke Ausweis...") << 1 << 1;
    QTest::newRow("encoding with new text")
        << QStringLiteral("Medium wird kodiert") << 5 << QStringLiteral("Encode...") << 4 << 4;
    // QProgressBar ignores a value outside its range, which would leave the bar at 0. Expecting 2
    // for position 3 of 2 therefore requires the position to be limited before it is set.
    QTest::newRow("position beyond maximum shows a full bar")
        << QStringLiteral("Hole Encoder") << 2 << QStringLiteral("Daten holen...") << 3 << 2;
}

void TestProgress::updateMovesBar()
{
    QFETCH(QString, showText);
    QFETCH(int, max);
    QFETCH(QString, updateText);
    QFETCH(int, pos);
    QFETCH(int, value);

    ShowProgress(showText, max);
    TfrmMeldung *window = OnlyWindow();
    QVERIFY(window);
    QCOMPARE(Bar(window)->value(), 0);

    UpdateProgress(updateText, pos);
    // An update must reuse the window from ShowProgress, not open another.
    QCOMPARE(OnlyWindow(), window);
    QCOMPARE(Text(window)->text(), updateText);
    QCOMPARE(Bar(window)->minimum(), 0);
    QCOMPARE(Bar(window)->maximum(), max);
    QCOMPARE(Bar(window)->value(), value);
}

void TestProgress::runningIndicatorWrapsAfter99()
{
    ShowProgress(QStringLiteral("Hole Encoder"), -1);
    TfrmMeldung *window = OnlyWindow();
    QVERIFY(window);
    // A maximum of -1 selects the running indicator, which uses a fixed range up to 100 and
    // already stands at 1 once shown.
    QCOMPARE(Bar(window)->maximum(), 100);
    QCOMPARE(Bar(window)->value(), 1);

    // Showing starts the indicator afresh, and the positions given are ignored.
    QList<int> values;
    QList<int> expected;
    for (int i = 1; i <= 100; ++i) {
        UpdateProgress(QStringLiteral("Hole Encoder"), 50);
        values.append(Bar(window)->value());
        // The first update gives 1 again, the 99th gives 99 and the 100th wraps to 0, so the bar
        // never reaches its maximum of 100.
        expected.append(i % 100);
    }
    QCOMPARE(values, expected);
}

void TestProgress::updateLetsPendingEventsRun()
{
    ShowProgress(QStringLiteral("SALTO Daten werden geladen ..."), 2);
    bool ran = false;
    // A queued call runs only when events are processed. Nothing else in this test does that
    // before the check, so the flag proves that UpdateProgress did.
    QMetaObject::invokeMethod(
        this, [&ran] { ran = true; }, Qt::QueuedConnection);

    UpdateProgress(QStringLiteral("SALTO Daten werden geladen ..."), 1);
    QVERIFY(ran);
}

void TestProgress::updateAndCloseAfterCloseDoNothing()
{
    ShowProgress(QStringLiteral("Drucke Ausweis..."), 2);
    QPointer<TfrmMeldung> window = OnlyWindow();
    QVERIFY(window);

    CloseProgress();
    // Checked without waiting: in an ordinary close the window is already deleted when
    // CloseProgress returns.
    QVERIFY(window.isNull());
    QVERIFY(!Progress()->IsOpen());

    UpdateProgress(QStringLiteral("Drucke Ausweis..."), 1);
    CloseProgress();
    QVERIFY(AllWindows().isEmpty());
    QVERIFY(!Progress()->IsOpen());
}

void TestProgress::secondShowReplacesFirst()
{
    ShowProgress(QStringLiteral("Hole Encoder"), 2);
    QPointer<TfrmMeldung> first = OnlyWindow();
    QVERIFY(first);

    ShowProgress(QStringLiteral("Medium wird kodiert"), 5);
    // The first window must be gone, not just hidden, when the second ShowProgress returns.
    QVERIFY(first.isNull());
    TfrmMeldung *second = OnlyWindow();
    QVERIFY(second);
    QCOMPARE(Text(second)->text(), QStringLiteral("Medium wird kodiert"));
    QCOMPARE(Bar(second)->maximum(), 5);
}

void TestProgress::closedByEventWhileItRuns_data()
{
    QTest::addColumn<bool>("duringShow");
    QTest::addColumn<int>("hops"); // queued calls before the close: each update runs one round of events

    QTest::newRow("closed while ShowProgress sets the text") << true << 1;
    QTest::newRow("closed while the window is being shown") << true << 2;
    QTest::newRow("closed while UpdateProgress runs") << false << 1;
}

// The encoder's watchdog is a timer: it may close the window from inside the window's own update.
void TestProgress::closedByEventWhileItRuns()
{
    QFETCH(bool, duringShow);
    QFETCH(int, hops);
    if (!duringShow)
        ShowProgress(QStringLiteral("Medium wird kodiert"), 5);
    QPointer<TfrmMeldung> closed;
    bool bClosed = false;
    // A std::function lets the lambda post itself again by name. AHops is captured by value
    // because the parameter no longer exists when the queued call runs. With 2 hops, the first
    // call only posts the second, which then closes the window.
    std::function<void(int)> post = [&](int AHops) {
        QMetaObject::invokeMethod(
            this,
            [&, AHops] {
                if (AHops > 1) {
                    post(AHops - 1);
                    return;
                }
                // Taken from all windows because the window may exist without being shown yet, and
                // taken before closing because it may be gone afterwards. value(0) gives nullptr
                // for an empty list.
                closed = AllWindows().value(0);
                bClosed = true;
                CloseProgress();
            },
            Qt::QueuedConnection);
    };
    // Must be posted before the show or update below, whose own event processing is what runs it.
    post(hops);

    if (duringShow)
        ShowProgress(QStringLiteral("Hole Encoder"), 2);
    else
        UpdateProgress(QStringLiteral("Encode..."), 4);

    // Without this check the test could pass with no close at all, since closed starts out null.
    QVERIFY(bClosed);
    QVERIFY(!Progress()->IsOpen());
    // Only visible windows count here; the closed one may still await deletion, which the last
    // check waits for.
    QVERIFY(ShownWindows().isEmpty());
    // A late update must not bring the window back.
    UpdateProgress(QStringLiteral("Encode..."), 4);
    QVERIFY(ShownWindows().isEmpty());
    QTRY_VERIFY(closed.isNull());
}

// Supplies main() with a QApplication, which widgets need. The moc include after it is required
// because the Q_OBJECT class is defined in a source file.
QTEST_MAIN(TestProgress)
#include "tst_progress.moc"
