/*
 * Checks the base dialog and grid forms, the stored grid layout and the default-print messages by
 * operating real widgets. initTestCase() redirects the home folder and the user store and installs
 * a scripted dialog object before a form is built, and init() empties that object before each data
 * row. The layout tests work with two widgets in turn: the first is changed and its layout stored,
 * then the second must come up with the same columns or sort. Small helpers supply a four-column
 * model, read its row order back and click on headings.
 */
#include "TScriptedDialogs.h"
#include "UPrivateUserStore.h"
#include "foundation/UOperatorDialogs.h"
#include "foundation/USettings.h"
#include "ui/TDataGrid.h"
#include "ui/TGridLayout.h"
#include "ui/TfrmParent.h"

#include <QApplication>
#include <QHeaderView>
#include <QPushButton>
#include <QSettings>
#include <QStandardPaths>
#include <QStandardItemModel>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

namespace {

// Four columns named by their key role, as the person model names its columns.
QStandardItemModel *NewModel(QObject *AParent, int ARows = 3)
{
    // AParent owns the model. The tests pass the test object itself, so a model outlives the form
    // showing it and can be given to a second form.
    auto *model = new QStandardItemModel(ARows, 4, AParent);
    const QStringList names = {QStringLiteral("cExtUserID"), QStringLiteral("cVorname"), QStringLiteral("cNachname"),
                               QStringLiteral("cTitel")};
    for (int i = 0; i < names.size(); ++i) {
        // The heading drops the leading letter, so "cVorname" is shown as "Vorname", while the key
        // role below keeps the full name.
        model->setHeaderData(i, Qt::Horizontal, names.at(i).mid(1), Qt::DisplayRole);
        model->setHeaderData(i, Qt::Horizontal, names.at(i), TGridLayout::GridColumnKeyRole);
    }
    return model;
}

// Three last names in the third column, not in alphabetical order.
void FillNames(QStandardItemModel &AModel)
{
    const QStringList names = {QStringLiteral("Meier"), QStringLiteral("Adler"), QStringLiteral("Zander")};
    for (int row = 0; row < names.size(); ++row) {
        AModel.setItem(row, 0, new QStandardItem(QString::number(row + 1)));
        AModel.setItem(row, 2, new QStandardItem(names.at(row)));
    }
}

// Reads the model and not the view. A sort shows up here because QStandardItemModel moves its own
// rows when it is sorted.
QStringList Names(const QStandardItemModel &AModel)
{
    QStringList names;
    for (int row = 0; row < AModel.rowCount(); ++row)
        names.append(AModel.index(row, 2).data().toString());
    return names;
}

// AColumn is a logical column, so the click finds it wherever it has been moved. The middle of the
// section is hit because a press near its edge would start a resize: a section at 100 that is 80
// wide is clicked at 140. The column must lie inside the visible part of the header.
void ClickHeading(QTableView &AGrid, int AColumn)
{
    QHeaderView *header = AGrid.horizontalHeader();
    const QPoint centre(header->sectionViewportPosition(AColumn) + header->sectionSize(AColumn) / 2, header->height() / 2);
    QTest::mouseClick(header->viewport(), Qt::LeftButton, Qt::NoModifier, centre);
}

class TGridForm : public TfrmParentGrid {
public:
    explicit TGridForm(QAbstractItemModel *AModel)
    {
        // The stored layout is filed under this name (on Windows as the subkey frmTestGrid), so
        // two forms of this class share one layout.
        setObjectName(QStringLiteral("frmTestGrid"));
        grdMain->setModel(AModel);
    }
};

// Forgets the per-form layouts stored so far, where the platform keeps them.
void ClearStoredLayouts()
{
#ifdef Q_OS_WIN
    QSettings(QStringLiteral("HKEY_CURRENT_USER\\Software\\QUILLdoor_Badgora"), QSettings::NativeFormat)
        .remove(QStringLiteral("Grid"));
#else
    // Drops the whole group, whichever form wrote it. The temporary QSettings writes the removal
    // out when it is destroyed at the end of the statement.
    QSettings(QStringLiteral("QUILLdoor"), QStringLiteral("Badgora")).remove(QStringLiteral("Grid"));
#endif
}

} // namespace

class TestFormFamily : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // A failure in initTestCase() makes Qt Test skip all test functions, so none runs without
        // a home folder.
        QVERIFY(FHome.isValid());
        qputenv("BADGORA_HOME", FHome.path().toLocal8Bit());
        QStandardPaths::setTestModeEnabled(true);
        UsePrivateUserStore();
        FDialogs = std::make_shared<TScriptedDialogs>();
        SetOperatorDialogs(FDialogs);
    }

    void init() { FDialogs->Clear(); }

    void bottomDialogShowsOnlyOkAndCancel()
    {
        TfrmParentBottom form;
        // A child widget counts as visible only once its window is shown; before show() the two
        // positive checks would fail.
        form.show();
        QVERIFY(form.btnOk->isVisible());
        QVERIFY(form.btnCancel->isVisible());
        QVERIFY(!form.btnUebernehmen->isVisible());
        QVERIFY(!form.btnDrucken->isVisible());
    }

    void keysEndTheDialog_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<int>("result");
        QTest::newRow("Esc cancels") << int(Qt::Key_Escape) << int(Qt::NoModifier) << int(QDialog::Rejected);
        QTest::newRow("Ctrl+Enter accepts") << int(Qt::Key_Return) << int(Qt::ControlModifier) << int(QDialog::Accepted);
    }

    void keysEndTheDialog()
    {
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QFETCH(int, result);
        TfrmParentBottom form;
        // A new QDialog already has the result 0, which equals Rejected. With -1 the Esc row
        // passes only if the key really sets a result.
        form.setResult(-1);
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        QTest::keyClick(&form, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
        // Polls while events are processed, so a close that is carried out a little later also
        // counts.
        QTRY_VERIFY(!form.isVisible());
        QCOMPARE(form.result(), result);
    }

    void gridFormFindsItsGridAndStylesIt()
    {
        QStandardItemModel model(0, 4);
        TGridForm form(&model);
        form.show();
        // QCOMPARE wants the same type on both sides, hence the cast to the base class pointer.
        QCOMPARE(form.myGrid, static_cast<QTableView *>(form.grdMain));
        QCOMPARE(form.grdMain->editTriggers(), QAbstractItemView::NoEditTriggers);
        QCOMPARE(form.grdMain->selectionBehavior(), QAbstractItemView::SelectRows);
        QCOMPARE(form.grdMain->selectionMode(), QAbstractItemView::SingleSelection);
        QCOMPARE(form.grdMain->palette().color(QPalette::AlternateBase), QColor(216, 231, 216));
        QVERIFY(form.grdMain->horizontalHeader()->font().bold());
        QCOMPARE(form.grdMain->EmptyText(), QStringLiteral("< keine Daten vorhanden >"));
        QVERIFY(!form.pnlFilter->isVisible());
        QVERIFY(!form.docTop->isVisible());
    }

    void perFormLayoutBringsBackHiddenColumns()
    {
        // Layouts outlast a form, so what an earlier test stored under the same name has to go
        // before the first form is shown.
        ClearStoredLayouts();
        auto *model = NewModel(this);
        {
            TGridForm form(model);
            form.bSaveLoadGrid = true;
            form.show();
            form.grdMain->horizontalHeader()->resizeSection(2, 171);
            // The arguments are visual positions: the fourth column goes to the front, giving the
            // order 3, 0, 1, 2.
            form.grdMain->horizontalHeader()->moveSection(3, 0);
            form.close();
        }
#ifdef Q_OS_WIN
        // Windows keeps the layout under the desk's registry key, one subkey per window.
        QVERIFY(!QSettings(QStringLiteral("HKEY_CURRENT_USER\\Software\\QUILLdoor_Badgora\\Grid\\frmTestGrid"),
                           QSettings::NativeFormat)
                     .allKeys()
                     .isEmpty());
#endif
        TGridForm form(model);
        form.bSaveLoadGrid = true;
        // The window's own set-up hides a column that the stored layout shows.
        form.grdMain->setColumnHidden(1, true);
        form.show();
        QCOMPARE(form.grdMain->horizontalHeader()->sectionSize(2), 171);
        QCOMPARE(form.grdMain->horizontalHeader()->visualIndex(3), 0);
        QVERIFY(!form.grdMain->isColumnHidden(1));
    }

    void viewFileKeepsTheColumnsOfTheView()
    {
        auto *model = NewModel(this);
        QTableView source;
        source.setModel(model);
        source.setColumnHidden(0, true);
        source.horizontalHeader()->resizeSection(1, 140);
        source.horizontalHeader()->moveSection(2, 0);
        const QString file = FHome.filePath(QStringLiteral("frmMain_Test.dat"));
        QString error;
        // The second argument comes back as bFooter after loading. The view then goes through the
        // file into a new layout object, so nothing is carried over in memory.
        QVERIFY2(TGridLayout::Capture(&source, true).SaveToFile(file, error), qPrintable(error));

        TGridLayout layout;
        QVERIFY2(layout.LoadFromFile(file, error), qPrintable(error));
        QVERIFY(layout.bFooter);
        QTableView target;
        target.setModel(model);
        layout.Apply(&target);
        QCOMPARE(target.model()->columnCount(), 4);
        QVERIFY(target.isColumnHidden(0));
        QCOMPARE(target.horizontalHeader()->sectionSize(1), 140);
        QCOMPARE(target.horizontalHeader()->visualIndex(2), 0);
        // Compares the complete layouts, which also covers columns and fields not checked one by
        // one above.
        QCOMPARE(TGridLayout::Capture(&target, true), TGridLayout::Capture(&source, true));
    }

    void perFormLayoutKeepsTheSort()
    {
        ClearStoredLayouts();
        auto *model = NewModel(this);
        FillNames(*model);
        {
            TGridForm form(model);
            form.bSaveLoadGrid = true;
            form.show();
            // A click sorts, a second click reverses.
            ClickHeading(*form.grdMain, 2);
            QCOMPARE(Names(*model), (QStringList{QStringLiteral("Adler"), QStringLiteral("Meier"), QStringLiteral("Zander")}));
            ClickHeading(*form.grdMain, 2);
            QCOMPARE(Names(*model), (QStringList{QStringLiteral("Zander"), QStringLiteral("Meier"), QStringLiteral("Adler")}));
            form.close();
        }
        // The first model was itself reordered by the clicks. A new one in the order Meier, Adler,
        // Zander shows that the stored sort is applied again.
        auto *fresh = NewModel(this);
        FillNames(*fresh);
        TGridForm form(fresh);
        form.bSaveLoadGrid = true;
        form.show();
        QCOMPARE(form.grdMain->horizontalHeader()->sortIndicatorSection(), 2);
        QCOMPARE(form.grdMain->horizontalHeader()->sortIndicatorOrder(), Qt::DescendingOrder);
        QCOMPARE(Names(*fresh), (QStringList{QStringLiteral("Zander"), QStringLiteral("Meier"), QStringLiteral("Adler")}));
    }

    void gridWithoutStoredSortKeepsItsOrder()
    {
        // A grid is sortable from its first show, but it does not sort before the operator asks.
        auto *model = NewModel(this);
        FillNames(*model);
        // The test before leaves a sort stored under the same form name. This form does not switch
        // bSaveLoadGrid on, and must not, if the grid is to come up unsorted.
        TGridForm form(model);
        form.show();
        QVERIFY(form.grdMain->isSortingEnabled());
        // -1 means that no column carries the sort indicator.
        QCOMPARE(form.grdMain->horizontalHeader()->sortIndicatorSection(), -1);
        QCOMPARE(Names(*model), (QStringList{QStringLiteral("Meier"), QStringLiteral("Adler"), QStringLiteral("Zander")}));
    }

    void tabLeavesTheGrid_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::newRow("Tab") << int(Qt::Key_Tab) << int(Qt::NoModifier);
        // Qt reports Shift+Tab as the key Backtab with the Shift modifier.
        QTest::newRow("Shift+Tab") << int(Qt::Key_Backtab) << int(Qt::ShiftModifier);
    }

    void tabLeavesTheGrid()
    {
        QFETCH(int, key);
        QFETCH(int, modifiers);
        auto *model = NewModel(this);
        FillNames(*model);
        TGridForm form(model);
        form.bBottom = true; // OK and cancel take the focus too
        form.show();
        form.activateWindow();
        // QApplication::focusWidget() is null while the application has no active window, so the
        // focus checks need this wait.
        QVERIFY(QTest::qWaitForWindowActive(&form));
        form.grdMain->setFocus();
        form.grdMain->setCurrentIndex(model->index(1, 0));
        QCOMPARE(QApplication::focusWidget(), form.grdMain);
        QTest::keyClick(form.grdMain, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
        QVERIFY(QApplication::focusWidget() != form.grdMain);
        QVERIFY(form.isAncestorOf(QApplication::focusWidget()));
        // The grid selects rows: a Tab never walks to another cell.
        QCOMPARE(form.grdMain->currentIndex(), model->index(1, 0));
    }

    void damagedViewFileIsRefused_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::newRow("empty") << QByteArray();
        QTest::newRow("garbage") << QByteArray("\x01\x02 kein Layout\n[[[\n");
        QTest::newRow("no column names") << QByteArray("[Column]\n1\\Width=20\nsize=1\n");
    }

    void damagedViewFileIsRefused()
    {
        QFETCH(QByteArray, content);
        const QString file = FHome.filePath(QStringLiteral("kaputt.dat"));
        QFile out(file);
        QVERIFY(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
        out.write(content);
        out.close();
        TGridLayout layout;
        // One column is filled in beforehand, so the last check can tell whether a refused file
        // left the layout untouched.
        layout.Columns.append(TGridLayout::TColumn{QStringLiteral("cVorname"), 0, 50, true, 0});
        const TGridLayout before = layout;
        QString error;
        QVERIFY(!layout.LoadFromFile(file, error));
        QVERIFY(error.contains(QStringLiteral("beschädigt")));
        QCOMPARE(layout, before);
    }

    void defaultPrintNeedsATemplate_data()
    {
        QTest::addColumn<QString>("area");
        QTest::addColumn<QString>("id");
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("message");
        QTest::newRow("no area: nothing") << QString() << QStringLiteral("7") << QString() << QString();
        QTest::newRow("no default") << QStringLiteral("Info") << QStringLiteral("7") << QString()
                                    << QStringLiteral("Es wurde keine Standard-Ausdruck für den Bereich Info definiert!");
        QTest::newRow("default missing") << QStringLiteral("Info") << QStringLiteral("7") << QStringLiteral("fehlt.fr3")
                                         << QStringLiteral("Der Standard-Ausdruck für den Bereich Info konnte nicht gefunden werden!");
    }

    void defaultPrintNeedsATemplate()
    {
        QFETCH(QString, area);
        QFETCH(QString, id);
        QFETCH(QString, stored);
        QFETCH(QString, message);
        // Removes the default written by an earlier row; the rows without a stored template rely
        // on there being none.
        QFile::remove(FHome.filePath(QStringLiteral("CONFIG.INI")));
        if (!stored.isEmpty())
            WriteConfigIni(QStringLiteral("REPORTE"), QStringLiteral("DEFAULT_REPORT_") + area, stored);
        TfrmParentBottom form;
        form.ReportBereich = area;
        form.ReportDbID = id;
        form.actDruckenVorschau->trigger();
        // An empty message stands for no error at all. Otherwise exactly this one error must have
        // been reported.
        QCOMPARE(FDialogs->Texts(TScriptedDialogs::TKind::Error), message.isEmpty() ? QStringList() : QStringList{message});
    }

private:
    // Deletes the folder with the CONFIG.INI and view files when the test object is destroyed.
    QTemporaryDir FHome;
    std::shared_ptr<TScriptedDialogs> FDialogs;
};

QTEST_MAIN(TestFormFamily)
#include "tst_form_family.moc"
