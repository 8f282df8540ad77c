/*
 * Drives the report designer form through its real widgets, with keys, mouse, drops and actions,
 * and checks the edited template, the saved file and the preview. Each designer test works on a
 * temporary copy of a template fixture and finds widgets and objects by name, so nothing it does
 * reaches the fixture itself. Tests that open the form by hand go through TDesignerSession. The
 * two that need the modal call queue a zero timer first, because that call returns only once the
 * designer is closed. Operator questions go to one scripted dialog object shared by all tests,
 * which must be given its answer before the action that asks. Where a slot has a partner ending in
 * _data, Qt Test runs it once for each row of that partner.
 */
#include "TModalDriver.h"
#include "TScriptedDialogs.h"
#include "TTestVariables.h"
#include "UTestFiles.h"
#include "desk/TPersonDataset.h"
#include "foundation/UOperatorDialogs.h"
#include "persons/TPersonTable.h"
#include "reports/TReportEngine.h"
#include "reports/TReportTemplate.h"
#include "reports/TdtmReport.h"
#include "reports/UReportUnits.h"
#include "ui/TMessageDlg.h"
#include "ui/TQtReportFrontEnd.h"
#include "ui/TReportDesignerCanvas.h"
#include "ui/TReportDesignerDocument.h"
#include "ui/TReportDesignerPreview.h"
#include "ui/TReportDesignerProperties.h"
#include "ui/TfrmReportDesigner.h"
#include "ui/UQtDialogs.h"

#include <QAction>
#include <QApplication>
#include <QBuffer>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QDoubleSpinBox>
#include <QFile>
#include <QHash>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QScopeGuard>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>
#include <QtTest>

#include <memory>

using TPath = TReportDesignerDocument::TPath;

namespace {

QString ReportData(const QString &AName)
{
    // TEST_REPORT_DATA has to be a string literal from the build, because the slash is joined to
    // it at compile time inside QStringLiteral.
    return QStringLiteral(TEST_REPORT_DATA "/") + AName;
}

QString UiData(const QString &AName)
{
    return QStringLiteral(TEST_DATA "/") + AName;
}

void AddPerson(TPersonTable &ATable, const QString &AId, const QString &AFirst, const QString &ALast)
{
    // The fields set here are the ones the tests see in the output. The identifier is text, and it
    // is what the tests put into the variable ID to choose a person for the preview.
    TPersonRecord record;
    record.cExtUserID = AId;
    record.cVorname = AFirst;
    record.cNachname = ALast;
    ATable.AppendRecord(record);
}

// Picks an item the way the operator's click does, which is what the designer listens to.
void Choose(QComboBox *ACombo, int AIndex)
{
    // Qt emits activated only for a choice made by the user, so setCurrentIndex alone would change
    // the display without reaching a listener on that signal. The index has to be set first, so
    // that a slot reading the combo box already finds the new entry.
    ACombo->setCurrentIndex(AIndex);
    emit ACombo->activated(AIndex);
}

double Mm(const TReportObject *AObject, const QString &AAttribute)
{
    // A template pixel is 1/96 inch, about 0.2646 mm, so a width of 200 pixels reads as 52.92 mm.
    return ReportPixelsToMm(AObject->Number(AAttribute));
}

// Template pixels are stored with a few decimals, so millimetres come back within a thousandth.
#define QCOMPARE_MM(actual, expected)                                                                                  \
    QVERIFY2(qAbs((actual) - (expected)) < 0.001,                                                                      \
             qPrintable(QStringLiteral("%1 mm instead of %2 mm").arg(actual).arg(expected)))

// A designer on a copy of a fixture, with three persons bound as the data set "Personen".
class TDesignerSession {
public:
    // The order matters: the file must be copied before it is loaded, the persons filled before
    // the preview can draw them, and the data set list built before the form receives it.
    // AWithPersons set to false gives an open but empty table, while the data set is bound all the
    // same.
    explicit TDesignerSession(const QString &AFixture, bool AWithPersons = true)
    {
        FileName = Dir.filePath(QStringLiteral("karte.fr3"));
        QFile::copy(AFixture, FileName);
        // QFile::copy takes over the permissions of its source, so a read-only fixture would give
        // a copy that the save tests could not overwrite.
        QFile::setPermissions(FileName, QFile::ReadOwner | QFile::WriteOwner);
        // Loaded once and then copied, so both templates start equal. A later difference between
        // them can only come from the designer.
        Original = TReportTemplate::Load(FileName);
        Template = Original;
        Persons.Open();
        if (AWithPersons) {
            AddPerson(Persons, QStringLiteral("1"), QStringLiteral("Anna"), QStringLiteral("Albrecht"));
            AddPerson(Persons, QStringLiteral("2"), QStringLiteral("Bernd"), QStringLiteral("Brandt"));
            AddPerson(Persons, QStringLiteral("3"), QStringLiteral("Seamus"), QStringLiteral("O'Neill"));
        }
        Dataset = std::make_unique<TPersonDataset>(Persons);
        // The name has to match the one in the template expressions, as in [Personen."cVorname"].
        // The list holds a bare pointer, and Dataset keeps the ownership.
        Datasets = {{QStringLiteral("Personen"), Dataset.get()}};
        Form = std::make_unique<TfrmReportDesigner>(Template, FileName, Dir.path(), Variables, Datasets);
        Form->show();
    }

    // Looks a widget or action up by its object name and type. It gives null when no child matches
    // both, so renaming a control in the form breaks the tests that use that name.
    template <typename T> T *Find(const char *AName) const { return Form->findChild<T *>(QString::fromLatin1(AName)); }
    void Trigger(const char *AAction) const { Find<QAction>(AAction)->trigger(); }
    TReportDesignerDocument &Document() const { return Form->Document(); }
    TReportDesignerCanvas *Canvas() const { return Find<TReportDesignerCanvas>("pbxCanvas"); }
    TReportDesignerPreview *Preview() const { return Find<TReportDesignerPreview>("pnlPreview"); }
    // Searches only the page currently shown and gives an empty path when the name is not on it.
    // Tests use that emptiness to prove that an object was deleted or lies on another page.
    TPath Path(const QString &AName) const { return Document().FindOnPage(AName); }
    // Resolves the name afresh on every call, so a test that asks again after an edit or an undo
    // reads the state of that moment.
    const TReportObject *Object(const QString &AName) const { return Document().Object(Path(AName)); }
    void Select(const QString &AName) const { Document().Select(Path(AName)); }
    // Switching to the second tab is all it takes to get output: the tests read the preview right
    // after this call.
    void ShowPreview() const { Find<QTabWidget>("tabMain")->setCurrentIndex(1); }

    // Declared first and so destroyed last: the folder and the template copy in it are removed
    // only after the form and everything it uses are gone.
    QTemporaryDir Dir;
    QString FileName;
    // The template as loaded. It is never written to afterwards and serves as the yardstick for a
    // complete undo and for content that must survive a save.
    TReportTemplate Original;
    // The caller's template that is handed to the designer. Edits stay in the designer's document,
    // and this object changes only when the designer saves.
    TReportTemplate Template;
    TTestVariables Variables;
    TPersonTable Persons;
    std::unique_ptr<TPersonDataset> Dataset;
    TReportDatasetList Datasets;
    std::unique_ptr<TfrmReportDesigner> Form; // last: it refers to the members above
};

} // namespace

// Tests share nothing but the scripted dialogs. Each builds its own designer and folder, so the
// slots can be run singly or in another order.
class TestReportDesigner : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // Installed once for the whole run. The member keeps a second reference to the same
        // object, through which tests queue answers and read back which questions and errors came
        // up.
        FDialogs = std::make_shared<TScriptedDialogs>();
        SetOperatorDialogs(FDialogs);
    }

    // Qt Test calls this before every test function and every data row. Tests compare the number
    // of dialogs shown, so calls recorded by an earlier row must not be counted again.
    void init() { FDialogs->Clear(); }

    // Each row names the action, the class it must create, the names of the first and second
    // object, and the attributes a new object must carry. Attributes are written as name=value.
    void insertActionsAddNamedObjectsWithDefaults_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<QString>("className");
        QTest::addColumn<QString>("firstName");
        QTest::addColumn<QString>("secondName");
        QTest::addColumn<QStringList>("attributes");
        QTest::newRow("Text is Memo1 in Arial -13")
            << QStringLiteral("actAddMemo") << QStringLiteral("TfrxMemoView") << QStringLiteral("Memo1")
            << QStringLiteral("Memo2")
            << QStringList{QStringLiteral("Font.Name=Arial"), QStringLiteral("Font.Height=-13")};
        QTest::newRow("Barcode is BarCode1 in Code 128")
            << QStringLiteral("actAddBarcode") << QStringLiteral("TfrxBarcodeView") << QStringLiteral("BarCode1")
            << QStringLiteral("BarCode2") << QStringList{QStringLiteral("BarType=bcCode128")};
        QTest::newRow("Bild is Picture1, stretched")
            << QStringLiteral("actAddPicture") << QStringLiteral("TfrxPictureView") << QStringLiteral("Picture1")
            << QStringLiteral("Picture2") << QStringList{QStringLiteral("Stretched=True")};
        QTest::newRow("Linie is Line1, flat")
            << QStringLiteral("actAddLine") << QStringLiteral("TfrxLineView") << QStringLiteral("Line1")
            << QStringLiteral("Line2") << QStringList{QStringLiteral("Height=0")};
        QTest::newRow("Form is Shape1, a rectangle")
            << QStringLiteral("actAddShape") << QStringLiteral("TfrxShapeView") << QStringLiteral("Shape1")
            << QStringLiteral("Shape2") << QStringList{QStringLiteral("Shape=skRectangle")};
        // The fixture already holds a band MasterData1, so counting starts at 2 here, while the
        // other kinds start at 1. The new band is bound at once to Personen, the one data set the
        // session offers.
        QTest::newRow("Datenband after MasterData1 is MasterData2 on Personen")
            << QStringLiteral("actAddBand") << QStringLiteral("TfrxMasterData") << QStringLiteral("MasterData2")
            << QStringLiteral("MasterData3")
            << QStringList{QStringLiteral("DataSetName=Personen"), QStringLiteral("DataSet=Personen")};
    }

    void insertActionsAddNamedObjectsWithDefaults()
    {
        QFETCH(QString, action);
        QFETCH(QString, className);
        QFETCH(QString, firstName);
        QFETCH(QString, secondName);
        QFETCH(QStringList, attributes);
        TDesignerSession session(ReportData(QStringLiteral("id1_card.fr3")));

        session.Trigger(action.toLatin1().constData());
        // An insert leaves the new object selected, which is how the test gets hold of it without
        // knowing where on the page it was placed.
        const TReportObject *added = session.Document().Selected();
        QVERIFY(added);
        QCOMPARE(added->ClassName(), className);
        QCOMPARE(added->Name(), firstName);
        // Splits at the first equals sign: "Font.Height=-13" gives the attribute Font.Height and
        // the value -13. Everything behind the first sign belongs to the value, even further
        // equals signs.
        for (const QString &attribute : attributes)
            QCOMPARE(added->Attribute(attribute.section(QLatin1Char('='), 0, 0)),
                     attribute.section(QLatin1Char('='), 1));
        // Holds for the line as well, whose height is 0: without a width it would have no extent
        // at all.
        QVERIFY(added->Width() > 0);

        // Nothing is selected on the page, so the second one lies on the page too, with the next number.
        session.Document().Select({});
        session.Trigger(action.toLatin1().constData());
        QCOMPARE(session.Document().Selected()->Name(), secondName);
        // The first object must still be found under its own name, so the second insert neither
        // renamed nor replaced it.
        QVERIFY(session.Object(firstName));
        QVERIFY(session.Document().Modified());
    }

    // The counterpart to inserting with nothing selected: the selection decides the parent. The
    // memo has to be a child of the band, not merely lie on top of it, because only children of a
    // data band are repeated with its records.
    void viewAddedWhileABandIsSelectedGoesIntoTheBand()
    {
        TDesignerSession session(ReportData(QStringLiteral("id1_card.fr3")));
        session.Select(QStringLiteral("MasterData1"));
        session.Trigger("actAddMemo");
        const TPath memo = session.Path(QStringLiteral("Memo1"));
        QCOMPARE(session.Document().ParentPath(memo), session.Path(QStringLiteral("MasterData1")));
    }

    // Each row sets a start position, the snapping and the grid, presses one key, and names the
    // attribute to read with its expected value in millimetres.
    void arrowKeysMoveOnTheGrid_data()
    {
        QTest::addColumn<double>("startLeftMm");
        QTest::addColumn<bool>("snap");
        QTest::addColumn<double>("gridMm");
        QTest::addColumn<int>("key");
        QTest::addColumn<bool>("shift");
        QTest::addColumn<QString>("attribute");
        QTest::addColumn<double>("expectedMm");
        // Trennlinie lies at 30 mm / 15 mm and is 200 px (52.92 mm) wide.
        QTest::newRow("right from 30 mm goes to 31 mm")
            << 30.0 << true << 1.0 << int(Qt::Key_Right) << false << QStringLiteral("Left") << 31.0;
        QTest::newRow("left from 30 mm goes to 29 mm")
            << 30.0 << true << 1.0 << int(Qt::Key_Left) << false << QStringLiteral("Left") << 29.0;
        // One step from 29.6 mm leads to 30.6 mm, and the nearest grid line is 31. A move that
        // merely went to the next grid line would stop at 30, so this row tells the two apart.
        QTest::newRow("right from off-grid 29.6 mm lands on 31 mm")
            << 29.6 << true << 1.0 << int(Qt::Key_Right) << false << QStringLiteral("Left") << 31.0;
        QTest::newRow("down from 15 mm goes to 16 mm")
            << 30.0 << true << 1.0 << int(Qt::Key_Down) << false << QStringLiteral("Top") << 16.0;
        // With Shift it is the right edge that snaps, not the width. The edge starts at 30 + 52.92
        // = 82.92 mm, one step makes 83.92, which snaps to 84, and 84 - 30 leaves a width of 54
        // mm.
        QTest::newRow("shift right puts the right edge on 84 mm")
            << 30.0 << true << 1.0 << int(Qt::Key_Right) << true << QStringLiteral("Width") << 54.0;
        QTest::newRow("a 0.5 mm grid moves half a millimetre")
            << 30.0 << true << 0.5 << int(Qt::Key_Right) << false << QStringLiteral("Left") << 30.5;
        // Without snapping the grid plays no part, and one key press is one template pixel: 29.6 +
        // 0.2646 = 29.8646 mm.
        QTest::newRow("without snapping off-grid 29.6 mm moves one pixel")
            << 29.6 << false << 1.0 << int(Qt::Key_Right) << false << QStringLiteral("Left")
            << 29.6 + ReportPixelsToMm(1);
    }

    void arrowKeysMoveOnTheGrid()
    {
        QFETCH(double, startLeftMm);
        QFETCH(bool, snap);
        QFETCH(double, gridMm);
        QFETCH(int, key);
        QFETCH(bool, shift);
        QFETCH(QString, attribute);
        QFETCH(double, expectedMm);
        TDesignerSession session(ReportData(QStringLiteral("id1_card.fr3")));
        const TPath line = session.Path(QStringLiteral("Trennlinie"));
        // The start position is set through the document, because the rows with 29.6 mm need the
        // line off the grid, where the fixture does not have it.
        session.Document().EditObject(line, [&](TReportObject &AObject) {
            AObject.SetNumber(QStringLiteral("Left"), ReportMmToPixels(startLeftMm));
        });
        session.Document().Select(line);
        auto *actSnap = session.Find<QAction>("actSnap");
        // The action is a toggle, so triggering it switches snapping off only if it was on.
        // Without this check a changed default would silently turn the rows round.
        QVERIFY(actSnap->isChecked());
        if (!snap)
            actSnap->trigger();
        session.Find<QDoubleSpinBox>("edtGrid")->setValue(gridMm);

        // The key goes straight to the canvas, which acts on the selected object. Nothing would
        // move without the selection made above.
        QTest::keyClick(session.Canvas(), static_cast<Qt::Key>(key), shift ? Qt::ShiftModifier : Qt::NoModifier);

        // Compared with a tolerance, since the value has been through pixels and back: 31 mm is
        // 117.165... pixels and is not stored exactly.
        QCOMPARE_MM(Mm(session.Object(QStringLiteral("Trennlinie")), attribute), expectedMm);
    }

    void dragOnTheCanvasSnapsAndIsOneUndoStep_data()
    {
        QTest::addColumn<bool>("byHandle");
        QTest::addColumn<QPointF>("deltaMm");
        QTest::addColumn<QRectF>("expectedMm");
        // Vorname lies at 30 mm / 18 mm in its band and is 52.92 × 6 mm.
        const double width = ReportPixelsToMm(200);
        // The left edge goes to 30 + 10.4 = 40.4 mm and snaps to 40, the top to 18 - 3.3 = 14.7 mm
        // and snaps to 15. Only the position snaps, and the size keeps its odd 52.92 mm.
        QTest::newRow("dragging the body moves it to whole millimetres")
            << false << QPointF(10.4, -3.3) << QRectF(40, 15, width, 6);
        // Here the moved corner snaps and the opposite one stays. The right edge goes to 82.92 +
        // 5.2 = 88.12 and snaps to 88, the bottom to 24 + 2.6 = 26.6 and snaps to 27, which leaves
        // 58 × 9 mm.
        QTest::newRow("dragging the bottom right handle resizes to whole millimetres")
            << true << QPointF(5.2, 2.6) << QRectF(30, 18, 58, 9);
    }

    void dragOnTheCanvasSnapsAndIsOneUndoStep()
    {
        QFETCH(bool, byHandle);
        QFETCH(QPointF, deltaMm);
        QFETCH(QRectF, expectedMm);
        TDesignerSession session(ReportData(QStringLiteral("id1_card.fr3")));
        // The mouse positions come from the canvas geometry, which is settled only once the window
        // is really on the screen.
        QVERIFY(QTest::qWaitForWindowExposed(session.Form.get()));
        session.Find<QComboBox>("cobZoom")->setCurrentIndex(1); // 100 %: one template pixel per widget pixel
        QCOMPARE(session.Canvas()->Zoom(), 1.0);
        const TPath path = session.Path(QStringLiteral("Vorname"));
        // A copy and not a pointer, since it has to keep the old values while the object in the
        // document is dragged and later restored.
        const TReportObject before = *session.Object(QStringLiteral("Vorname"));
        // Resizing needs the object selected beforehand. For a drag of the body nothing is
        // selected here, so the press itself has to do it, which the check of the selection below
        // proves.
        if (byHandle)
            session.Document().Select(path);
        const QRectF rect = session.Canvas()->WidgetRect(path);
        const QPoint start = (byHandle ? rect.bottomRight() : rect.center()).toPoint();
        // Whole widget pixels are enough, because the snapping absorbs the rounding: 10.4 mm is
        // 39.3 pixels, and 39 pixels are 10.32 mm, which still ends on 40 mm.
        const QPoint delta(qRound(ReportMmToPixels(deltaMm.x())), qRound(ReportMmToPixels(deltaMm.y())));

        QTest::mousePress(session.Canvas(), Qt::LeftButton, Qt::NoModifier, start);
        // Three moves instead of one jump, as a hand would make them. For a delta of 39 pixels the
        // pointer passes 13, 26 and 39. Several moves are needed to show that they are gathered
        // into one undo step.
        for (int step = 1; step <= 3; ++step)
            QTest::mouseMove(session.Canvas(), start + delta * step / 3);
        QTest::mouseRelease(session.Canvas(), Qt::LeftButton, Qt::NoModifier, start + delta);

        const TReportObject *moved = session.Object(QStringLiteral("Vorname"));
        QCOMPARE(session.Document().Selection(), path);
        QCOMPARE_MM(Mm(moved, QStringLiteral("Left")), expectedMm.left());
        QCOMPARE_MM(Mm(moved, QStringLiteral("Top")), expectedMm.top());
        QCOMPARE_MM(Mm(moved, QStringLiteral("Width")), expectedMm.width());
        QCOMPARE_MM(Mm(moved, QStringLiteral("Height")), expectedMm.height());
        // A single undo has to restore the object and also clear the modified state. If each move
        // had left a step of its own, both checks would fail.
        session.Trigger("actUndo");
        QCOMPARE(*session.Object(QStringLiteral("Vorname")), before);
        QVERIFY(!session.Document().Modified());
    }

    void barcodePropertiesFollowTheKindOfCode()
    {
        // A linear and a 2D bar code are offered their own bar types, and the text box shows and edits the
        // data where the template designer keeps it (HexData for a 2D code).
        TDesignerSession session(ReportData(QStringLiteral("barcodes_linear_2d.fr3")));
        auto *cobBarType = session.Find<QComboBox>("cobBarType");
        auto *memText = session.Find<QPlainTextEdit>("memText");

        session.Select(QStringLiteral("Linear"));
        QVERIFY(cobBarType->findText(QStringLiteral("bcCode_2_5_interleaved")) >= 0);
        // findText gives -1 when there is no such entry, so this proves that the 2D types are not
        // merely unselected but not offered for a linear code.
        QCOMPARE(cobBarType->findText(QStringLiteral("bcCodeQR")), -1);
        QCOMPARE(cobBarType->currentText(), QStringLiteral("bcCode128"));
        QCOMPARE(memText->toPlainText(), QStringLiteral("P001"));

        session.Select(QStringLiteral("Quadrat"));
        QVERIFY(cobBarType->findText(QStringLiteral("bcCodeQR")) >= 0);
        QCOMPARE(cobBarType->findText(QStringLiteral("bcCode128")), -1);
        QCOMPARE(cobBarType->currentText(), QStringLiteral("bcCodeQR"));
        // The text box shows readable text although the template keeps this code in HexData, so
        // the value is decoded for display and encoded again on input.
        QCOMPARE(memText->toPlainText(), QStringLiteral("AB"));
        // Showing the selection changes nothing.
        QVERIFY(!session.Document().Modified());

        // Typed keys go in at the cursor. Without this move the letter could land in front and
        // give "CAB".
        memText->moveCursor(QTextCursor::End);
        QTest::keyClicks(memText, QStringLiteral("C"));
        const TReportObject *code = session.Object(QStringLiteral("Quadrat"));
        // Each character takes four hex digits with the low byte first: A is 4100, B is 4200 and
        // the added C is 4300.
        QCOMPARE(code->Attribute(QStringLiteral("HexData")), QStringLiteral("410042004300"));
        // The edit must not leave a second copy of the data in Text, which could later disagree
        // with HexData.
        QVERIFY(!code->HasAttribute(QStringLiteral("Text")));
    }

    // Makes three edits of different kinds, a style, an alignment and a text, and takes them back
    // in reverse order. After each undo it checks that the older edits are still in place.
    void propertyEditsAreUndoneStepByStep()
    {
        TDesignerSession session(ReportData(QStringLiteral("id1_card.fr3")));
        session.Select(QStringLiteral("Vorname"));
        auto *chkBold = session.Find<QCheckBox>("chkBold");
        auto *cobHAlign = session.Find<QComboBox>("cobHAlign");
        auto *memText = session.Find<QPlainTextEdit>("memText");
        QVERIFY(chkBold->isChecked());
        QCOMPARE(cobHAlign->currentText(), QStringLiteral("Zentriert"));

        chkBold->click();
        Choose(cobHAlign, cobHAlign->findText(QStringLiteral("Rechts")));
        memText->moveCursor(QTextCursor::End);
        QTest::keyClicks(memText, QStringLiteral(" Hallo"));

        const TReportObject *memo = session.Object(QStringLiteral("Vorname"));
        // The font style is a set of flags. The memo starts with bold alone, so clearing it leaves
        // 0.
        QCOMPARE(memo->FontStyle(), 0);
        QCOMPARE(memo->Attribute(QStringLiteral("HAlign")), QStringLiteral("haRight"));
        QCOMPARE(memo->Text(), QStringLiteral("[Personen.\"cVorname\"] Hallo"));

        // The typed text is one step, however many keys it took.
        session.Trigger("actUndo");
        QCOMPARE(session.Object(QStringLiteral("Vorname"))->Text(), QStringLiteral("[Personen.\"cVorname\"]"));
        // The property field has to follow the undo too. With stale text in it, the next key press
        // would write the undone text back into the memo.
        QCOMPARE(memText->toPlainText(), QStringLiteral("[Personen.\"cVorname\"]"));
        QCOMPARE(session.Object(QStringLiteral("Vorname"))->HAlign(), TReportObject::THAlign::Right);
        session.Trigger("actUndo");
        QCOMPARE(session.Object(QStringLiteral("Vorname"))->HAlign(), TReportObject::THAlign::Center);
        QCOMPARE(session.Object(QStringLiteral("Vorname"))->FontStyle(), 0);
        session.Trigger("actUndo");
        QCOMPARE(session.Object(QStringLiteral("Vorname"))->FontStyle(), int(TReportObject::fsBold));
        QVERIFY(chkBold->isChecked());
        // Compares the whole template and not just the memo, so a side effect left behind by one
        // of the three edits would show as well.
        QCOMPARE(session.Document().Template(), session.Original);
    }

    void strgZUndoesTwentyFiveSteps()
    {
        TDesignerSession session(ReportData(QStringLiteral("id1_card.fr3")));
        session.Form->activateWindow();
        // Strg+Z is a shortcut, and Qt delivers shortcuts only within the active window, so the
        // key presses below would have no effect without this wait.
        QVERIFY(QTest::qWaitForWindowActive(session.Form.get()));
        session.Select(QStringLiteral("Trennlinie"));
        // Unlike typed text, every arrow key press is an undo step of its own. The line goes from
        // 30 mm in 25 steps of 1 mm to 55 mm.
        for (int i = 0; i < 25; ++i)
            QTest::keyClick(session.Canvas(), Qt::Key_Right);
        QCOMPARE_MM(Mm(session.Object(QStringLiteral("Trennlinie")), QStringLiteral("Left")), 55.0);

        // Undoes all but one of the steps: 55 - 24 = 31 mm. Stopping short shows that each Strg+Z
        // takes back exactly one step and that the last one is still there to undo.
        for (int i = 0; i < 24; ++i)
            QTest::keyClick(session.Canvas(), Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE_MM(Mm(session.Object(QStringLiteral("Trennlinie")), QStringLiteral("Left")), 31.0);
        QTest::keyClick(session.Canvas(), Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(session.Document().Template(), session.Original);
        // With every step taken back there is nothing left to undo, and the action must say so.
        QVERIFY(!session.Find<QAction>("actUndo")->isEnabled());
    }

    void deleteKeyRemovesTheSelectionAndUndoBringsItBack()
    {
        TDesignerSession session(ReportData(QStringLiteral("id1_card.fr3")));
        session.Select(QStringLiteral("Nachname"));
        QTest::keyClick(session.Canvas(), Qt::Key_Delete);
        // An empty path means that the object is no longer on the page. The check of Vorname after
        // it shows that only the selection was removed and that its neighbour is still found at
        // its depth of three path entries.
        QVERIFY(session.Path(QStringLiteral("Nachname")).isEmpty());
        QVERIFY(session.Path(QStringLiteral("Vorname")).size() == 3);
        session.Trigger("actUndo");
        QCOMPARE(session.Document().Template(), session.Original);
    }

    // Each row gives what is typed, the name the object must have afterwards and whether an error
    // message is expected. Wherever the name is refused, the old one stays.
    void renamingChecksTheName_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("refused");
        QTest::newRow("a free name is taken") << QStringLiteral("Vorname2") << QStringLiteral("Vorname2") << false;
        QTest::newRow("a name in use is refused") << QStringLiteral("Nachname") << QStringLiteral("Vorname") << true;
        // Names are compared without regard to letter case, so NACHNAME clashes with the existing
        // Nachname.
        QTest::newRow("a name in use in other letter case is refused")
            << QStringLiteral("NACHNAME") << QStringLiteral("Vorname") << true;
        QTest::newRow("a name that is no identifier is refused")
            << QStringLiteral("1 Name") << QStringLiteral("Vorname") << true;
    }

    void renamingChecksTheName()
    {
        QFETCH(QString, typed);
        QFETCH(QString, name);
        QFETCH(bool, refused);
        TDesignerSession session(ReportData(QStringLiteral("id1_card.fr3")));
        // The path is kept because the name itself is about to change. It still leads to the
        // object when looking it up as Vorname would fail.
        const TPath path = session.Path(QStringLiteral("Vorname"));
        session.Document().Select(path);
        auto *edtName = session.Find<QLineEdit>("edtName");

        // Selecting everything makes the typed text replace the old name instead of being added to
        // it.
        edtName->selectAll();
        QTest::keyClicks(edtName, typed);
        QTest::keyClick(edtName, Qt::Key_Return);

        QCOMPARE(session.Document().Object(path)->Name(), name);
        // After a refusal the field has to return to the valid name. Otherwise it would show one
        // that the object does not have.
        QCOMPARE(edtName->text(), name);
        // Exactly one message for a refused name: Return must not report the same mistake twice,
        // and an accepted name must not report anything.
        QCOMPARE(FDialogs->Texts(TScriptedDialogs::TKind::Error).size(), refused ? 1 : 0);
        // Enter in a property field does not close the designer.
        QVERIFY(session.Form->isVisible());
    }

    void saveWritesTheChangesAndKeepsUnknownContent()
    {
        TDesignerSession session(ReportData(QStringLiteral("unknown_content.fr3")));
        // The new memo is selected by the insert, so the text typed next goes into it.
        session.Trigger("actAddMemo");
        QTest::keyClicks(session.Find<QPlainTextEdit>("memText"), QStringLiteral("Neu [Kopfzeile]"));
        session.Trigger("actSave");

        QVERIFY(session.Form->SavedOnce());
        QVERIFY(!session.Document().Modified());
        const TReportTemplate saved = TReportTemplate::Load(session.FileName);
        // The caller's template and the file on disk must agree after a save, since the caller
        // goes on working with the template without loading it again.
        QCOMPARE(session.Template, saved);
        const TReportObject *page = saved.Pages().first();
        const TReportObject *memo = nullptr;
        // Looks only at the direct children of the page. Nothing was selected when the memo was
        // added, so that is where it has to be.
        for (const TReportObject *object : page->Objects())
            if (object->Name() == QStringLiteral("Memo1"))
                memo = object;
        QVERIFY(memo);
        QCOMPARE(memo->Text(), QStringLiteral("Neu [Kopfzeile]"));
        const TReportObject *originalPage = session.Original.Pages().first();
        // The objects compared here and below were not touched by the edit. They have to come back
        // equal in every attribute, including those of classes the designer has no editor for.
        QCOMPARE(*page->Child(QStringLiteral("TfrxRichView")), *originalPage->Child(QStringLiteral("TfrxRichView")));
        QCOMPARE(*page->Child(QStringLiteral("TfrxPageHeader")),
                 *originalPage->Child(QStringLiteral("TfrxPageHeader")));
        QCOMPARE(*saved.Root().Child(QStringLiteral("TfrxDataPage")),
                 *session.Original.Root().Child(QStringLiteral("TfrxDataPage")));
        QCOMPARE(saved.ScriptText(), session.Original.ScriptText());
        QCOMPARE(page->Attribute(QStringLiteral("OnBeforePrint")), QStringLiteral("Page1OnBeforePrint"));

        // Saved: closing asks nothing.
        session.Form->close();
        QVERIFY(!session.Form->isVisible());
        // Covers the whole test, so the save itself must not have asked or reported anything
        // either.
        QVERIFY(FDialogs->Calls().isEmpty());
    }

    // Runs the designer through the modal call as a caller does, with an empty file name. The name
    // chosen while saving has to come back through the same variable.
    void saveWithoutANameAsksForOneAndStoresIt()
    {
        QTemporaryDir dir;
        TReportTemplate report = TReportTemplate::Load(ReportData(QStringLiteral("id1_card.fr3")));
        QString fileName;
        TTestVariables variables;
        QString title;
        bool sawDesigner = false;
        // Would answer a question about unsaved changes, which must not come after saving.
        FDialogs->QueueAnswer(mrNo);
        // The call below blocks until the designer is closed, so its operation is queued
        // beforehand and runs in the designer's own event loop. Capturing the locals by reference
        // works because they outlive that call.
        QTimer::singleShot(0, this, [&] {
            auto *form = qobject_cast<TfrmReportDesigner *>(QApplication::activeModalWidget());
            sawDesigner = form != nullptr;
            if (!form) {
                // Never leave the test waiting on a designer it cannot drive.
                for (QWidget *widget : QApplication::topLevelWidgets())
                    if (auto *designer = qobject_cast<TfrmReportDesigner *>(widget))
                        designer->done(QDialog::Rejected);
                return;
            }
            // Takes the place of the file dialog for the next save. The name is given without an
            // extension on purpose, and the designer has to add .fr3 to it.
            TfrmReportDesigner::SetNextSaveFileName(dir.filePath(QStringLiteral("neu")));
            form->findChild<QAction *>(QStringLiteral("actAddMemo"))->trigger();
            form->findChild<QAction *>(QStringLiteral("actSave"))->trigger();
            // Read before closing, because the form is not available to the test once the modal
            // call has returned.
            title = form->windowTitle();
            form->close();
        });

        const bool saved = ExecReportDesigner(nullptr, report, fileName, dir.path(), variables, {});

        QVERIFY(sawDesigner);
        QVERIFY(saved);
        QCOMPARE(fileName, dir.filePath(QStringLiteral("neu.fr3")));
        QCOMPARE(title, QStringLiteral("Report-Designer – neu.fr3"));
        // The template handed back must be the one that was written, so loading the returned file
        // name gives the same content.
        QCOMPARE(TReportTemplate::Load(fileName), report);
        bool hasMemo = false;
        for (const TReportObject *object : report.Pages().first()->Objects())
            hasMemo = hasMemo || object->Name() == QStringLiteral("Memo1");
        QVERIFY(hasMemo);
        // No question was put, so the answer queued above stays unused. If the designer had asked,
        // the question would be listed here.
        QVERIFY(FDialogs->Texts(TScriptedDialogs::TKind::Captions).isEmpty());
    }

    // The engine's design call opens this designer on its current template and takes the saved state back.
    void engineDesignsTheCurrentTemplate()
    {
        QTemporaryDir dir;
        const QString fileName = dir.filePath(QStringLiteral("karte.fr3"));
        QVERIFY(QFile::copy(ReportData(QStringLiteral("id1_card.fr3")), fileName));
        // The engine and its data module are global objects and must exist before a front end is
        // installed or a report loaded.
        CreateReportModule();
        // A failing QVERIFY leaves the function at once, so the clean-up hangs on the scope. The
        // front end is detached before the module it serves is freed.
        const auto freeModule = qScopeGuard([] {
            SetReportFrontEnd(nullptr);
            FreeReportModule();
        });
        InstallQtReportFrontEnd();
        oReportEngine->LadeReport(fileName);
        bool sawDesigner = false;
        // Queued before DesignReport for the same reason as above: that call comes back only when
        // the designer is closed.
        QTimer::singleShot(0, this, [&] {
            auto *form = qobject_cast<TfrmReportDesigner *>(QApplication::activeModalWidget());
            sawDesigner = form != nullptr;
            if (!form)
                return;
            form->findChild<QAction *>(QStringLiteral("actAddMemo"))->trigger();
            form->findChild<QAction *>(QStringLiteral("actSave"))->trigger();
            form->close();
        });
        oReportEngine->DesignReport();
        QVERIFY(sawDesigner);
        const TReportTemplate saved = TReportTemplate::Load(fileName);
        QStringList names;
        for (const TReportObject *object : saved.Pages().first()->Objects())
            names.append(object->Name());
        // Prints the names found when the memo is missing, so a failure shows what was saved
        // instead.
        QVERIFY2(names.contains(QStringLiteral("Memo1")), qPrintable(names.join(QLatin1Char(','))));
        // The engine must go on with the saved state, so its template in memory is compared with
        // the file as a whole.
        QCOMPARE(dtmReport->frxRep1, saved);
    }

    void closingWithChangesAsks_data()
    {
        QTest::addColumn<int>("answer");
        QTest::addColumn<bool>("closed");
        QTest::addColumn<bool>("fileChanged");
        // The three answers differ in two results: whether the designer closes and whether the
        // file changes. Cancelling does neither, and only Ja does both.
        QTest::newRow("Nein closes and leaves the file untouched") << mrNo << true << false;
        QTest::newRow("Abbrechen keeps the designer open") << mrCancel << false << false;
        QTest::newRow("Ja saves and closes") << mrYes << true << true;
    }

    void closingWithChangesAsks()
    {
        QFETCH(int, answer);
        QFETCH(bool, closed);
        QFETCH(bool, fileChanged);
        TDesignerSession session(ReportData(QStringLiteral("id1_card.fr3")));
        // The raw bytes are compared instead of the parsed template, so that even a rewrite with
        // equal content would be noticed.
        const QByteArray before = FileBytes(session.FileName);
        session.Trigger("actAddBarcode");
        // The question is asked from within close(), so the answer has to be waiting before that
        // call.
        FDialogs->QueueAnswer(answer);

        session.Form->close();

        // Compares the whole list, so the question has to come exactly once and in these words.
        QCOMPARE(FDialogs->Texts(TScriptedDialogs::TKind::Captions),
                 QStringList{QStringLiteral("Änderungen am Report speichern?")});
        QCOMPARE(FDialogs->Calls().first().Captions,
                 (QStringList{QStringLiteral("&Ja"), QStringLiteral("&Nein"), QStringLiteral("Abbrechen")}));
        QCOMPARE(!session.Form->isVisible(), closed);
        QCOMPARE(FileBytes(session.FileName) != before, fileChanged);
        QCOMPARE(session.Form->SavedOnce(), fileChanged);
        // The caller's template holds what was saved, and only that.
        QCOMPARE(session.Template == session.Original, !fileChanged);
    }

    // A stray Enter on the question answers "Abbrechen": the designer stays open and the file as it was.
    void enterOnTheClosingQuestionKeepsEverything()
    {
        // The scripted dialogs have no default button to press, so this test needs the real
        // message box.
        SetOperatorDialogs(std::make_shared<TQtDialogs>());
        // Puts the scripted dialogs back however the test ends. Otherwise later tests would wait
        // on real message boxes that nobody answers.
        const auto scripted = qScopeGuard([this] { SetOperatorDialogs(FDialogs); });
        TDesignerSession session(ReportData(QStringLiteral("id1_card.fr3")));
        const QByteArray before = FileBytes(session.FileName);
        session.Trigger("actAddBarcode");
        TModalDriver driver;
        QString question;
        // Has to be set up before close(), which does not return while the message box is open.
        // The text is read before the key press, as the box is gone afterwards.
        driver.WhenModal<TMessageDlg>([&question](TMessageDlg *ADialog) {
            question = ADialog->findChild<QLabel *>(QStringLiteral("lblText"))->text();
            QTest::keyClick(ADialog, Qt::Key_Return);
        });

        session.Form->close();

        QVERIFY(driver.Shown());
        // Ensures that Return itself ended the dialog and that the driver did not have to clear it
        // away.
        QVERIFY(!driver.LeftOpen());
        QCOMPARE(question, QStringLiteral("Änderungen am Report speichern?"));
        QVERIFY(session.Form->isVisible());
        QCOMPARE(FileBytes(session.FileName), before);
        QVERIFY(!session.Form->SavedOnce());
        QVERIFY(session.Document().Modified());
    }

    void paperPresetsAndOrientation_data()
    {
        QTest::addColumn<QString>("fixture");
        QTest::addColumn<QString>("combo");
        QTest::addColumn<int>("index");
        QTest::addColumn<double>("width");
        QTest::addColumn<double>("height");
        QTest::addColumn<int>("paperSize");
        QTest::addColumn<QString>("orientation");
        // The paper list has the ID-1 card at index 0 and A4 at 1, the orientation list Hoch at 0
        // and Quer at 1. The card goes with paper code 256, A4 with 9.
        QTest::newRow("ID-1 on an A4 page gives a landscape card")
            << QStringLiteral("unknown_content.fr3") << QStringLiteral("cobPaperSize") << 0 << 85.6 << 54.0 << 256
            << QStringLiteral("poLandscape");
        // A preset changes the paper and not the orientation: A4 on a landscape page becomes 297 ×
        // 210 mm, with the longer side as the width.
        QTest::newRow("A4 on a landscape card keeps landscape")
            << QStringLiteral("id1_card.fr3") << QStringLiteral("cobPaperSize") << 1 << 297.0 << 210.0 << 9
            << QStringLiteral("poLandscape");
        QTest::newRow("Quer turns portrait A4")
            << QStringLiteral("unknown_content.fr3") << QStringLiteral("cobOrientation") << 1 << 297.0 << 210.0 << 9
            << QStringLiteral("poLandscape");
        // Turning swaps the two sides and keeps the paper code: 85.6 × 54 becomes 54 × 85.6.
        QTest::newRow("Hoch turns the card upright")
            << QStringLiteral("id1_card.fr3") << QStringLiteral("cobOrientation") << 0 << 54.0 << 85.6 << 256
            << QStringLiteral("poPortrait");
    }

    void paperPresetsAndOrientation()
    {
        QFETCH(QString, fixture);
        QFETCH(QString, combo);
        QFETCH(int, index);
        QFETCH(double, width);
        QFETCH(double, height);
        QFETCH(int, paperSize);
        QFETCH(QString, orientation);
        TDesignerSession session(ReportData(fixture));

        Choose(session.Find<QComboBox>(combo.toLatin1().constData()), index);

        const TReportObject *page = session.Document().Page();
        QCOMPARE(page->PaperWidth(), width);
        QCOMPARE(page->PaperHeight(), height);
        QCOMPARE(page->PaperSize(), paperSize);
        QCOMPARE(page->Attribute(QStringLiteral("Orientation")), orientation);
        // The field must show the result as well. A stale width in it could be written back to the
        // page by the next edit.
        QCOMPARE(session.Find<QDoubleSpinBox>("edtPaperWidth")->value(), width);
    }

    void pageSelectorShowsTheOtherPage()
    {
        TDesignerSession session(UiData(QStringLiteral("designer_two_pages.fr3")));
        auto *cobPage = session.Find<QComboBox>("cobPage");
        QCOMPARE(cobPage->count(), 2);
        // Vorname lies on the second page. It is not found while the first one is shown, because
        // the search covers the current page only.
        QVERIFY(session.Path(QStringLiteral("Vorname")).isEmpty());

        Choose(cobPage, 1);

        QCOMPARE(session.Document().CurrentPage(), 1);
        QCOMPARE(session.Document().Page()->Name(), QStringLiteral("Liste"));
        QVERIFY(!session.Path(QStringLiteral("Vorname")).isEmpty());
        // The search goes through all levels, as the object may lie inside a band, and matches the
        // beginning, so an entry may show more than the name. One hit means that the tree was
        // rebuilt for the new page and not merely extended.
        const QList<QTreeWidgetItem *> items =
            session.Find<QTreeWidget>("treObjects")
                ->findItems(QStringLiteral("Vorname"), Qt::MatchStartsWith | Qt::MatchRecursive);
        QCOMPARE(items.size(), 1);
    }

    void previewShowsTheBoundPerson_data()
    {
        QTest::addColumn<QString>("id");
        QTest::addColumn<QString>("expected");
        QTest::addColumn<QString>("other");
        QTest::newRow("ID 2 shows Bernd")
            << QStringLiteral("2") << QStringLiteral("Hallo Bernd") << QStringLiteral("Anna");
        QTest::newRow("ID 3 shows Seamus")
            << QStringLiteral("3") << QStringLiteral("Hallo Seamus") << QStringLiteral("Bernd");
    }

    void previewShowsTheBoundPerson()
    {
        QFETCH(QString, id);
        QFETCH(QString, expected);
        QFETCH(QString, other);
        TDesignerSession session(ReportData(QStringLiteral("card_filter.fr3")));
        // The variables are set after the form has been built, so the preview has to read them
        // when it draws and not when the designer opens.
        session.Variables.Set(QStringLiteral("ID"), id);
        session.Variables.Set(QStringLiteral("FotoPath"), QString());
        // The preview shows the template as edited, not as saved.
        session.Select(QStringLiteral("Vorname"));
        auto *memText = session.Find<QPlainTextEdit>("memText");
        // The greeting has to stand in front of the field expression, so that the output reads
        // "Hallo Bernd".
        memText->moveCursor(QTextCursor::Start);
        QTest::keyClicks(memText, QStringLiteral("Hallo "));

        session.ShowPreview();

        TReportDesignerPreview *preview = session.Preview();
        QCOMPARE(preview->ErrorText(), QString());
        QVERIFY(preview->DrawnTexts().contains(expected));
        // Searches the texts joined together, so the other person's name is found even as part of
        // a longer text. The separator keeps two neighbouring texts from forming it by accident.
        QVERIFY(!preview->DrawnTexts().join(QLatin1Char('|')).contains(other));
        QVERIFY(!preview->PageImage().isNull());
        QVERIFY(!session.Find<QLabel>("lblPreviewImage")->pixmap().isNull());
    }

    // Never an empty card: an ID that names nobody shows the first person, an empty table a sample person.
    void previewNeverShowsAnEmptyCard_data()
    {
        QTest::addColumn<bool>("withPersons");
        QTest::addColumn<QString>("id");
        QTest::addColumn<QStringList>("expected");
        // The filter of the template would leave no record for 99, so the preview has to fall back
        // to the first person in the table.
        QTest::newRow("unknown ID shows the first person")
            << true << QStringLiteral("99") << QStringList{QStringLiteral("Anna"), QStringLiteral("Albrecht")};
        QTest::newRow("empty ID shows the first person")
            << true << QString() << QStringList{QStringLiteral("Anna"), QStringLiteral("Albrecht")};
        // The persons table has no record at all here, so the names can only come from the
        // preview's own sample.
        QTest::newRow("empty table shows a sample person")
            << false << QStringLiteral("1") << QStringList{QStringLiteral("Erika"), QStringLiteral("Mustermann")};
    }

    void previewNeverShowsAnEmptyCard()
    {
        QFETCH(bool, withPersons);
        QFETCH(QString, id);
        QFETCH(QStringList, expected);
        TDesignerSession session(ReportData(QStringLiteral("card_filter.fr3")), withPersons);
        session.Variables.Set(QStringLiteral("ID"), id);
        session.Variables.Set(QStringLiteral("FotoPath"), QString());

        session.ShowPreview();

        TReportDesignerPreview *preview = session.Preview();
        QCOMPARE(preview->ErrorText(), QString());
        for (const QString &text : expected)
            QVERIFY2(preview->DrawnTexts().contains(text), qPrintable(preview->DrawnTexts().join(QLatin1Char('|'))));
        // The caller's variables are left as they were.
        QVariant value;
        // The fallback to another person is for the drawing only. ID must still read 99, or be
        // empty, as the caller set it.
        QVERIFY(session.Variables.Variable(QStringLiteral("ID"), value));
        QCOMPARE(value.toString(), id);
    }

    void dataTreeOffersFieldsVariablesAndFunctions_data()
    {
        QTest::addColumn<QString>("entry");
        QTest::addColumn<QString>("expression");
        // A field is written with its data set and quotes, a variable as its bare name. A function
        // gets parentheses to fill in only if it takes arguments, as FormatDateTime does and Date
        // does not.
        QTest::newRow("a field of the persons") << QStringLiteral("cVorname") << QStringLiteral("[Personen.\"cVorname\"]");
        QTest::newRow("the person's ID") << QStringLiteral("ID") << QStringLiteral("[ID]");
        // Nothing sets FotoPath in this test. It has to be offered all the same, so that a
        // template can be designed before a photo exists.
        QTest::newRow("the photo path before it is set") << QStringLiteral("FotoPath") << QStringLiteral("[FotoPath]");
        QTest::newRow("a library function") << QStringLiteral("FormatDateTime") << QStringLiteral("[FormatDateTime()]");
        QTest::newRow("a user function of KorvelIT") << QStringLiteral("EndOfTheYear") << QStringLiteral("[EndOfTheYear()]");
        QTest::newRow("a function without arguments") << QStringLiteral("Date") << QStringLiteral("[Date]");
    }

    void dataTreeOffersFieldsVariablesAndFunctions()
    {
        QFETCH(QString, entry);
        QFETCH(QString, expression);
        TDesignerSession session(ReportData(QStringLiteral("card_filter.fr3")));
        auto *treData = session.Find<QTreeWidget>("treData");
        const QList<QTreeWidgetItem *> items = treData->findItems(entry, Qt::MatchExactly | Qt::MatchRecursive);
        // Each entry must occur exactly once in the whole tree, otherwise the test would not know
        // which one it drags.
        QCOMPARE(items.size(), 1);

        treData->setCurrentItem(items.first());
        // Asks the model for the data as a real drag would, without moving a mouse. The model
        // hands over a new object, which the caller has to delete.
        const std::unique_ptr<QMimeData> dragged(treData->model()->mimeData({treData->currentIndex()}));

        QVERIFY(dragged);
        QCOMPARE(dragged->text(), expression);
        // Needed besides the text: the model gives out data even for an item that the operator
        // could not pick up.
        QVERIFY(items.first()->flags().testFlag(Qt::ItemIsDragEnabled));
    }

    // A field dragged from the data tree: onto a memo it joins the memo's text, elsewhere it becomes a memo
    // there, inside the band under it.
    void droppedFieldBecomesAMemoOrJoinsOne_data()
    {
        QTest::addColumn<QString>("fixture");
        QTest::addColumn<QString>("anchor");
        QTest::addColumn<QPointF>("point"); // template pixels from the anchor's top left corner
        QTest::addColumn<QString>("memo");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("parent");
        // The point lies 150 and 75 pixels from the corner of Rahmen, where Vorname lies on top of
        // it. The topmost object counts, and the new field is added behind the text already there.
        QTest::newRow("onto a memo joins its text")
            << ReportData(QStringLiteral("id1_card.fr3")) << QStringLiteral("Rahmen") << QPointF(150, 75)
            << QStringLiteral("Vorname") << QStringLiteral("[Personen.\"cVorname\"][Personen.\"cNachname\"]")
            << QStringLiteral("MasterData1");
        QTest::newRow("onto an empty place of the page becomes a memo on the page")
            << UiData(QStringLiteral("designer_two_pages.fr3")) << QStringLiteral("NameFeld") << QPointF(0, 60)
            << QStringLiteral("Memo1") << QStringLiteral("[Personen.\"cNachname\"]") << QStringLiteral("Vorderseite");
        // A shape cannot take the field into a text and cannot hold other objects, so the memo
        // goes into the band that contains the shape.
        QTest::newRow("onto a shape in a data band becomes a memo in the band")
            << ReportData(QStringLiteral("id1_card.fr3")) << QStringLiteral("Rahmen") << QPointF(30, 160)
            << QStringLiteral("Memo1") << QStringLiteral("[Personen.\"cNachname\"]") << QStringLiteral("MasterData1");
        QTest::newRow("onto an empty place of a data band becomes a memo in the band")
            << ReportData(QStringLiteral("card_filter.fr3")) << QStringLiteral("MasterData1") << QPointF(30, 180)
            << QStringLiteral("Memo1") << QStringLiteral("[Personen.\"cNachname\"]") << QStringLiteral("MasterData1");
    }

    void droppedFieldBecomesAMemoOrJoinsOne()
    {
        QFETCH(QString, fixture);
        QFETCH(QString, anchor);
        QFETCH(QPointF, point);
        QFETCH(QString, memo);
        QFETCH(QString, text);
        QFETCH(QString, parent);
        TDesignerSession session(fixture);
        QVERIFY(QTest::qWaitForWindowExposed(session.Form.get()));
        session.Find<QComboBox>("cobZoom")->setCurrentIndex(1);
        const int viewsBefore = int(session.Document().Views().size());
        auto *treData = session.Find<QTreeWidget>("treData");
        treData->setCurrentItem(treData->findItems(QStringLiteral("cNachname"), Qt::MatchExactly | Qt::MatchRecursive).first());
        const std::unique_ptr<QMimeData> dragged(treData->model()->mimeData({treData->currentIndex()}));
        TReportDesignerCanvas *canvas = session.Canvas();
        // The row gives template pixels, the canvas needs widget pixels, hence the zoom factor. At
        // 100 % both are the same.
        const QPointF pos = canvas->WidgetRect(session.Path(anchor)).topLeft() + point * canvas->Zoom();

        // A drop follows an entry that was accepted, so both events are sent in that order. They
        // do not own the dragged data, which has to live until the second one has been handled.
        QDragEnterEvent enter(pos.toPoint(), Qt::CopyAction, dragged.get(), Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(canvas, &enter);
        QDropEvent drop(pos, Qt::CopyAction, dragged.get(), Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(canvas, &drop);

        QVERIFY(enter.isAccepted());
        QVERIFY(drop.isAccepted());
        const TPath path = session.Path(memo);
        QVERIFY(!path.isEmpty());
        QCOMPARE(session.Object(memo)->Text(), text);
        QCOMPARE(session.Document().Object(session.Document().ParentPath(path))->Name(), parent);
        QCOMPARE(session.Document().Selection(), path);
        const bool added = session.Document().Views().size() > viewsBefore;
        // Memo1 is the name of a newly made memo, so the number of views must grow exactly in
        // those rows. Joining an existing memo adds nothing.
        QCOMPARE(added, memo == QStringLiteral("Memo1"));
        if (added) {
            // Its top left corner lies where it was dropped, on the grid.
            const QRectF at = canvas->WidgetRect(path);
            QVERIFY2(qAbs(at.left() - pos.x()) <= ReportMmToPixels(1) * canvas->Zoom() &&
                         qAbs(at.top() - pos.y()) <= ReportMmToPixels(1) * canvas->Zoom(),
                     qPrintable(QStringLiteral("%1,%2 for %3,%4").arg(at.left()).arg(at.top()).arg(pos.x()).arg(pos.y())));
        }
        QVERIFY(session.Document().Modified());

        // One Strg+Z takes the whole drop back.
        session.Trigger("actUndo");
        // Creating the memo, setting its text and placing it belong to one operation, so a single
        // undo must return to the unmodified state.
        QVERIFY(!session.Document().Modified());
    }

    // Dropped into the text field of the selected memo, the entry lands where it is dropped.
    void droppedFieldJoinsTheTextFieldOfTheMemo()
    {
        TDesignerSession session(ReportData(QStringLiteral("id1_card.fr3")));
        QVERIFY(QTest::qWaitForWindowExposed(session.Form.get()));
        session.Select(QStringLiteral("Vorname"));
        const QString before = session.Object(QStringLiteral("Vorname"))->Text();
        auto *treData = session.Find<QTreeWidget>("treData");
        treData->setCurrentItem(treData->findItems(QStringLiteral("cTitel"), Qt::MatchExactly | Qt::MatchRecursive).first());
        const std::unique_ptr<QMimeData> dragged(treData->model()->mimeData({treData->currentIndex()}));
        auto *memText = session.Find<QPlainTextEdit>("memText");
        // Behind the end of the text, so the entry is appended.
        const QPointF pos(memText->viewport()->width() - 2, memText->viewport()->height() - 2);

        QDragEnterEvent enter(pos.toPoint(), Qt::CopyAction, dragged.get(), Qt::LeftButton, Qt::NoModifier);
        // Drag events of a scrolling text field arrive at its viewport, so they are sent there and
        // in the coordinates of the viewport.
        QApplication::sendEvent(memText->viewport(), &enter);
        QDropEvent drop(pos, Qt::CopyAction, dragged.get(), Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(memText->viewport(), &drop);

        QCOMPARE(session.Object(QStringLiteral("Vorname"))->Text(), before + QStringLiteral("[Personen.\"cTitel\"]"));
    }

    void previewPagesThroughTheOutput()
    {
        TDesignerSession session(UiData(QStringLiteral("designer_two_pages.fr3")));
        session.Variables.Set(QStringLiteral("Name"), QStringLiteral("Erika"));
        session.ShowPreview();
        TReportDesignerPreview *preview = session.Preview();
        auto *lblPreviewPage = session.Find<QLabel>("lblPreviewPage");
        auto *btnPreviewNext = session.Find<QToolButton>("btnPreviewNext");
        // One page comes from the first template page and three from the second, one for each
        // person.
        QCOMPARE(preview->PageCount(), 4);
        QCOMPARE(lblPreviewPage->text(), QStringLiteral("Seite 1 von 4"));
        // The texts are those of the page on display, not of the whole output. Here that is only
        // the value of the variable Name.
        QCOMPARE(preview->DrawnTexts(), QStringList{QStringLiteral("Erika")});

        btnPreviewNext->click();
        btnPreviewNext->click();

        // Two clicks lead from page 1 to page 3. Page 1 has no person on it, so the second person,
        // Bernd, stands there.
        QCOMPARE(lblPreviewPage->text(), QStringLiteral("Seite 3 von 4"));
        QCOMPARE(preview->DrawnTexts(), QStringList{QStringLiteral("Bernd")});
        btnPreviewNext->click();
        // On the last page there is nowhere further to go, so the button has to switch itself off.
        QVERIFY(!btnPreviewNext->isEnabled());
        QCOMPARE(preview->DrawnTexts(), QStringList{QStringLiteral("Seamus")});
    }

    void previewShowsExpressionErrors()
    {
        TDesignerSession session(ReportData(QStringLiteral("card_filter.fr3")));
        session.Trigger("actAddMemo");
        session.ShowPreview();
        // A memo without text is valid. This check makes sure that the error seen later comes from
        // the expression typed next.
        QCOMPARE(session.Preview()->ErrorText(), QString());

        // Edited while the preview is shown: it follows at once.
        auto *memText = session.Find<QPlainTextEdit>("memText");
        memText->selectAll();
        // The preview also follows the unfinished expression while it is being typed, so only the
        // state after the last key counts.
        QTest::keyClicks(memText, QStringLiteral("[GibtEsNicht]"));

        QVERIFY(session.Preview()->ErrorText().contains(QStringLiteral("GibtEsNicht")));
        // The image of the last good output must be dropped. Left in place, it would look like the
        // result of the faulty expression.
        QVERIFY(session.Preview()->PageImage().isNull());
        auto *lblPreviewError = session.Find<QLabel>("lblPreviewError");
        QVERIFY(lblPreviewError->isVisible());
        QCOMPARE(lblPreviewError->text(), session.Preview()->ErrorText());
    }

    void unknownObjectIsShownAsAHatchedBox()
    {
        TDesignerSession session(ReportData(QStringLiteral("unknown_content.fr3")));
        QVERIFY(QTest::qWaitForWindowExposed(session.Form.get()));
        session.Find<QComboBox>("cobZoom")->setCurrentIndex(1);
        // Drawn in by two pixels on each side, so that the frame of the box is not counted as
        // hatching.
        const QRect box =
            session.Canvas()->WidgetRect(session.Path(QStringLiteral("Hinweis"))).toRect().adjusted(2, 2, -2, -2);
        const QImage image = session.Canvas()->grab().toImage();
        int hatch = 0;
        int ground = 0;
        for (int y = box.top(); y <= box.bottom(); ++y)
            for (int x = box.left(); x <= box.right(); ++x) {
                const QColor color = image.pixelColor(x, y);
                // Equal red, green and blue make a grey, which keeps coloured pixels such as
                // selection marks or guides out of both counts.
                const bool grey = color.red() == color.green() && color.green() == color.blue();
                // Dark grey below 0xB0 counts as a hatch line, light grey between 0xD0 and 0xF0 as
                // the ground. White is above both ranges, so an empty box scores nothing. A
                // comparison adds 1 when true and 0 when not.
                hatch += grey && color.red() < 0xB0;
                ground += grey && color.red() > 0xD0 && color.red() < 0xF0;
            }
        // The limits grow with the box: for 100 × 40 pixels, more than 200 must be hatch and more
        // than 1333 ground. They are loose enough for smoothed lines.
        QVERIFY2(hatch > box.width() * box.height() / 20, qPrintable(QStringLiteral("%1 hatch pixels").arg(hatch)));
        QVERIFY2(ground > box.width() * box.height() / 3, qPrintable(QStringLiteral("%1 ground pixels").arg(ground)));
        // It can be selected and shows what it is.
        session.Select(QStringLiteral("Hinweis"));
        QVERIFY(session.Find<QLabel>("lblUnknown")->isVisible());
    }

    void loadedPictureIsEmbeddedAsPng()
    {
        TDesignerSession session(ReportData(QStringLiteral("id1_card.fr3")));
        session.Trigger("actAddPicture");
        // Small, but with unequal sides, so that a swap of width and height would show in the size
        // check.
        QImage source(7, 5, QImage::Format_RGB32);
        source.fill(Qt::red);
        const QString pictureFile = session.Dir.filePath(QStringLiteral("foto.bmp"));
        QVERIFY(source.save(pictureFile));
        // Takes the place of the file dialog, which would otherwise block the click below.
        TReportDesignerProperties::SetNextPictureFileName(pictureFile);

        session.Find<QToolButton>("btnLoadPicture")->click();

        const TReportObject *picture = session.Object(QStringLiteral("Picture1"));
        // As the template designer stores it: the property "Data", then the graphic's class name and the PNG.
        QVERIFY(picture->Attribute(QStringLiteral("Picture.PropData")).startsWith(QStringLiteral("04446174610A")));
        QVERIFY(picture->Attribute(QStringLiteral("Picture.PropData")).contains(QStringLiteral("0A54504E474F626A656374")));
        QImage stored;
        // The format is given, so the bytes must really be PNG. The source is a bitmap file, and
        // storing its bytes unconverted would fail here.
        QVERIFY(stored.loadFromData(picture->PictureImage(), "PNG"));
        QCOMPARE(stored.size(), source.size());
        // The middle of the 7 × 5 picture. PNG is lossless, so the red has to come back exactly.
        QCOMPARE(stored.pixelColor(3, 2), QColor(Qt::red));
    }

    // Templates made by others, in the folder BADGORA_TEMPLATE_CORPUS: opened and saved without an edit, each comes
    // back byte for byte, so a site's templates do not change by merely passing through the designer.
    void unchangedTemplatesSaveByteForByte_data()
    {
        QTest::addColumn<QString>("fileName");
        // Without the variable the list stays empty. The folder is read by file name only and not
        // searched below its top level.
        const QString folder = qEnvironmentVariable("BADGORA_TEMPLATE_CORPUS");
        const QFileInfoList files =
            folder.isEmpty() ? QFileInfoList()
                             : QDir(folder).entryInfoList({QStringLiteral("*.fr3"), QStringLiteral("*.FR3")},
                                                          QDir::Files, QDir::Name | QDir::IgnoreCase);
        // A row with an empty name gives the test something to run, so that it can skip with its
        // reason.
        if (files.isEmpty())
            QTest::newRow("no corpus") << QString();
        for (const QFileInfo &file : files)
            QTest::newRow(qPrintable(file.fileName())) << file.absoluteFilePath();
    }

    void unchangedTemplatesSaveByteForByte()
    {
        QFETCH(QString, fileName);
        if (fileName.isEmpty())
            QSKIP("BADGORA_TEMPLATE_CORPUS names no folder with templates");
        TDesignerSession session(fileName);
        QVERIFY(!session.Document().Modified());
        // A second name in the same folder, so the result can be compared with the source and the
        // copy being edited is not overwritten.
        const QString savedName = session.Dir.filePath(QStringLiteral("gespeichert.fr3"));
        TfrmReportDesigner::SetNextSaveFileName(savedName);
        session.Trigger("actSaveAs");

        // Saving must not ask or report anything, whatever content the template has.
        QVERIFY(FDialogs->Calls().isEmpty());
        QVERIFY(session.Form->SavedOnce());
        const QByteArray original = FileBytes(fileName);
        const QByteArray saved = FileBytes(savedName);
        if (saved != original) {
            // Walks to the first byte that differs. If one file is merely the beginning of the
            // other, the walk stops at the end of the shorter one.
            qsizetype at = 0;
            while (at < qMin(saved.size(), original.size()) && saved.at(at) == original.at(at))
                ++at;
            // Shows up to 120 bytes of each side, beginning 40 before the difference. For a
            // difference at byte 100 that is 60 to 179, and near the start the excerpt begins at
            // 0.
            QFAIL(qPrintable(QStringLiteral("differs from byte %1 on: original \"%2\", saved \"%3\"")
                                 .arg(at)
                                 .arg(QString::fromLatin1(original.mid(qMax<qsizetype>(0, at - 40), 120)))
                                 .arg(QString::fromLatin1(saved.mid(qMax<qsizetype>(0, at - 40), 120)))));
        }
    }

private:
    // The same object that is installed as the operator dialogs. It is kept here so that tests can
    // script it and reinstall it after using real dialogs.
    std::shared_ptr<TScriptedDialogs> FDialogs;
};

// Supplies main() with a QApplication, which the widgets need. The class is declared in a source
// file, so its generated meta-object code has to be included after it.
QTEST_MAIN(TestReportDesigner)
#include "tst_report_designer.moc"
