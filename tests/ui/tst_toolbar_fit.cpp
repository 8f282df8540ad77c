#include "TScriptedDialogs.h"
#include "TTestVariables.h"
#include "UPrivateUserStore.h"
#include "app/UServices.h"
#include "foundation/UOperatorDialogs.h"
#include "foundation/USettings.h"
#include "reports/TReportRenderer.h"
#include "reports/TReportTemplate.h"
#include "ui/TdtmGlobal.h"
#include "ui/TfrmMain.h"
#include "ui/TfrmReport.h"
#include "ui/TfrmReportDesigner.h"
#include "ui/TfrmReportPreview.h"
#include "ui/TfrmSettings.h"

#include <QAbstractButton>
#include <QApplication>
#include <QFontInfo>
#include <QScreen>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QToolBar>
#include <QToolButton>

#include <memory>

namespace {

// The main window without its start: no SHIP check, no persons; only its controls count here.
class TLayoutMain : public TfrmMain {
protected:
    void FormShow() override {}
};

// Where a tool bar put its actions: every visible one must have its own widget inside the bar, none may sit
// in the overflow menu behind the extension arrow.
QStringList OverflowOf(QToolBar *AToolBar)
{
    QStringList hidden;
    for (QAction *action : AToolBar->actions()) {
        if (!action->isVisible() || action->isSeparator())
            continue;
        // Null if the bar has made no widget for the action. The name then falls back to the
        // action's text, as it does for a widget without an object name.
        QWidget *widget = AToolBar->widgetForAction(action);
        const QString name = widget && !widget->objectName().isEmpty() ? widget->objectName() : action->text();
        // geometry() is relative to the parent, here the bar, so it can be compared with the bar's
        // own rect() without conversion.
        if (!widget || !widget->isVisible() || !AToolBar->rect().contains(widget->geometry()))
            hidden.append(name);
    }
    // Qt's own arrow button is not among the actions of the bar and can only be found by its
    // internal object name.
    const auto *extension = AToolBar->findChild<QToolButton *>(QStringLiteral("qt_toolbar_ext_button"));
    if (extension && extension->isVisible())
        hidden.append(QStringLiteral("<Erweiterungspfeil>"));
    return hidden;
}

// Buttons of the window that are shown but cut off by its edge.
QStringList ButtonsOutside(QWidget *AWindow)
{
    QStringList outside;
    for (QAbstractButton *button : AWindow->findChildren<QAbstractButton *>()) {
        // Buttons on tab pages that are not open count as invisible and are skipped, so the caller
        // has to open each page and ask again. Names starting with qt_ belong to helper buttons
        // that Qt creates itself.
        if (!button->isVisible() || button->objectName().startsWith(QStringLiteral("qt_")))
            continue;
        // A button may sit several containers deep, so its position is mapped to the window before
        // the comparison.
        const QRect inWindow(button->mapTo(AWindow, QPoint(0, 0)), button->size());
        if (!AWindow->rect().contains(inWindow))
            outside.append(button->objectName().isEmpty() ? button->text() : button->objectName());
    }
    return outside;
}

} // namespace

// The windows with tool bars, at the size they open with, on a 1366 x 768 screen and with the fonts the
// system has: every button is reachable without an overflow arrow, and no window is larger than the screen.
class TestToolbarFit : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void everyButtonShowsAtTheStartingSize_data();
    void everyButtonShowsAtTheStartingSize();

private:
    std::unique_ptr<QWidget> NewWindow(const QString &AWindow);

    QTemporaryDir FHome;
    std::shared_ptr<TScriptedDialogs> FDialogs = std::make_shared<TScriptedDialogs>();
    std::unique_ptr<TdtmGlobal> FGlobal;
    // Has to stay above FRenderer and FDesignTemplate, because members are initialised in the
    // order of their declaration and both are built from this one.
    TReportTemplate FTemplate = TReportTemplate::FromXml(QByteArrayLiteral(
        "<?xml version=\"1.0\" encoding=\"utf-8\"?><TfrxReport Version=\"6.9.3\">"
        "<TfrxReportPage Name=\"Page1\" PaperWidth=\"85.6\" PaperHeight=\"54\" LeftMargin=\"0\" RightMargin=\"0\" "
        "TopMargin=\"0\" BottomMargin=\"0\"/><TfrxReportPage Name=\"Page2\" PaperWidth=\"85.6\" "
        "PaperHeight=\"54\"/></TfrxReport>"));
    TTestVariables FVariables;
    TReportRenderer FRenderer{FTemplate, FVariables};
    TReportTemplate FDesignTemplate = FTemplate;
    QString FDesignFile;
};

void TestToolbarFit::initTestCase()
{
    QVERIFY(FHome.isValid());
    qputenv("BADGORA_HOME", QFile::encodeName(FHome.path()));
    // The main window keeps its view and legend in the per-user store: a private one.
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(FHome.filePath(QStringLiteral("config"))));
    UsePrivateUserStore();
    SetOperatorDialogs(FDialogs);
    RegisterServices();
    FGlobal = std::make_unique<TdtmGlobal>();
    const QScreen *screen = QGuiApplication::primaryScreen();
    QVERIFY(screen);
    QCOMPARE(screen->geometry().size(), QSize(1366, 768));
    qInfo("Schrift der Fenster: %s", qPrintable(QFontInfo(QFont(QStringLiteral("Tahoma"), 8)).family()));
}

void TestToolbarFit::cleanupTestCase()
{
    FGlobal.reset();
    SetOperatorDialogs(nullptr);
}

std::unique_ptr<QWidget> TestToolbarFit::NewWindow(const QString &AWindow)
{
    if (AWindow == QStringLiteral("frmMain"))
        return std::make_unique<TLayoutMain>();
    if (AWindow == QStringLiteral("frmReport"))
        return std::make_unique<TfrmReport>();
    if (AWindow == QStringLiteral("frmReportPreview")) {
        TReportPrintOptions options;
        options.JobName = QStringLiteral("Ausweis");
        return std::make_unique<TfrmReportPreview>(FRenderer, options);
    }
    if (AWindow == QStringLiteral("frmReportDesigner"))
        return std::make_unique<TfrmReportDesigner>(FDesignTemplate, FDesignFile, FHome.path(), FVariables,
                                                    TReportDatasetList());
    return std::make_unique<TfrmSettings>();
}

void TestToolbarFit::everyButtonShowsAtTheStartingSize_data()
{
    QTest::addColumn<QString>("window");
    QTest::newRow("main window") << QStringLiteral("frmMain");
    QTest::newRow("report catalogue") << QStringLiteral("frmReport");
    QTest::newRow("report preview") << QStringLiteral("frmReportPreview");
    QTest::newRow("report designer") << QStringLiteral("frmReportDesigner");
    QTest::newRow("settings dialog") << QStringLiteral("frmSettings");
}

void TestToolbarFit::everyButtonShowsAtTheStartingSize()
{
    QFETCH(QString, window);
    const auto form = NewWindow(window);
    form->show();
    QVERIFY(QTest::qWaitForWindowExposed(form.get()));
    const QRect available = form->screen()->availableGeometry();
    QVERIFY2(form->frameGeometry().width() <= available.width() && form->frameGeometry().height() <= available.height(),
             qPrintable(QStringLiteral("%1 x %2").arg(form->frameGeometry().width()).arg(form->frameGeometry().height())));

    const QList<QToolBar *> toolBars = form->findChildren<QToolBar *>();
    for (QToolBar *toolBar : toolBars) {
        if (toolBar->isVisible())
            QVERIFY2(OverflowOf(toolBar).isEmpty(), qPrintable(OverflowOf(toolBar).join(QStringLiteral(", "))));
    }
    // Pages of a page control count each, as the operator opens them.
    const QList<QTabWidget *> pages = form->findChildren<QTabWidget *>();
    if (pages.isEmpty()) {
        QVERIFY2(ButtonsOutside(form.get()).isEmpty(), qPrintable(ButtonsOutside(form.get()).join(QStringLiteral(", "))));
        return;
    }
    for (int i = 0; i < pages.first()->count(); ++i) {
        pages.first()->setCurrentIndex(i);
        QVERIFY2(ButtonsOutside(form.get()).isEmpty(), qPrintable(ButtonsOutside(form.get()).join(QStringLiteral(", "))));
    }
}

int main(int argc, char *argv[])
{
    // A screen of the size of the smallest desks' displays.
    qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" TEST_DATA "/screen_1366x768.json");
    QApplication app(argc, argv);
    TestToolbarFit test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_toolbar_fit.moc"
