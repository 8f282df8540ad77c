/*
 * Exercises reading, editing and writing of .fr3 report templates, from whole fixture files down
 * to single attribute values, colours, units and picture streams. Input comes from files below
 * TEST_DATA or from bytes put together by the helpers, becomes an object tree through Load or
 * FromXml, and is searched by name with Find. Tests that edit the tree then look at the object
 * itself, at the bytes of ToXml or at a reloaded copy. Two demands run through the cases: what was
 * not edited keeps its spelling, and a value is understood in the different forms in which report
 * writers store it. The cases share no state, so they can run singly and in any order.
 */
#include "foundation/EBadgoraError.h"
#include "reports/TReportTemplate.h"
#include "reports/UReportPicture.h"
#include "reports/UReportUnits.h"

#include <QBuffer>
#include <QColor>
#include <QImage>
#include <QTemporaryDir>
#include <QTest>
#include <QtEndian>

namespace {

QString DataFile(const QString &AName)
{
    // TEST_DATA has to be a string literal supplied by the build, because the compiler joins it
    // with the "/" inside the macro; a variable would not compile here.
    return QStringLiteral(TEST_DATA "/") + AName;
}

// Saves to a temporary file and loads it again, as the designer does between sessions.
TReportTemplate SavedAndLoaded(const TReportTemplate &AReport, const QTemporaryDir &ADir)
{
    // The name is fixed, so a second call with the same directory writes to the same path. The
    // directory belongs to the caller and disappears with its QTemporaryDir, which is why the
    // template is loaded before returning.
    const QString fileName = ADir.filePath(QStringLiteral("kopie.fr3"));
    AReport.Save(fileName);
    return TReportTemplate::Load(fileName);
}

// Searches depth first and returns the first match in file order, so with duplicate names the
// earlier element wins. AParent itself is not compared, only what lies below it. The result points
// into the tree of AParent and must not outlive it; callers therefore keep the loaded template in
// a local variable. Null means the name was not found.
const TReportObject *Find(const TReportObject &AParent, const QString &AName)
{
    for (const TReportObject &child : AParent.Children()) {
        if (child.Name() == AName)
            return &child;
        if (const TReportObject *found = Find(child, AName))
            return found;
    }
    return nullptr;
}

// Same search as Find, but through the non-const Children(), so that an edit reaches the template
// itself. The template must not be const, and the pointer is good only while the tree it points
// into exists.
TReportObject *FindMutable(TReportObject &AParent, const QString &AName)
{
    for (TReportObject &child : AParent.Children()) {
        if (child.Name() == AName)
            return &child;
        if (TReportObject *found = FindMutable(child, AName))
            return found;
    }
    return nullptr;
}

// A report as real designers write it: declaration, "/>" for empty elements, two blanks per level.
QByteArray Report(const QByteArray &AAttributes, const QByteArray &AContent, const QByteArray &ALineBreak = "\n")
{
    // AAttributes follows the tag name directly and therefore has to start with a blank, as in "
    // Name=\"\"". ALineBreak is used for the three breaks written here; breaks inside AContent are
    // the caller's, so a CR LF case must pass them in both places.
    return "<?xml version=\"1.0\" encoding=\"utf-8\"?>" + ALineBreak + "<TfrxReport" + AAttributes + ">" + ALineBreak
         + AContent + "</TfrxReport>" + ALineBreak;
}

// Encodes a small test picture in memory. Three by two pixels makes exchanged width and height
// visible, and a pure red shows exchanged colour channels. The format must be one that the Qt
// installation can write, so the JPEG cases need its JPEG plugin.
QByteArray ImageFile(const char *AFormat)
{
    QImage image(3, 2, QImage::Format_RGB32);
    image.fill(QColor(200, 0, 0));
    QByteArray file;
    QBuffer buffer(&file);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, AFormat);
    return file;
}

// Four-byte length as it stands in the streams, lowest byte first whatever the machine's own byte
// order is: 258 gives 02 01 00 00.
QByteArray Size32(qsizetype ASize)
{
    // The four bytes have to exist before the number is copied into them, since the conversion
    // writes to raw memory and does not grow the array.
    QByteArray size(4, '\0');
    qToLittleEndian<quint32>(static_cast<quint32>(ASize), size.data());
    return size;
}

// A Delphi short string: its length byte, then the text.
QByteArray Short(const QByteArray &AText)
{
    // One byte holds the length, so the text may have at most 255 bytes. The cast to char makes
    // the sum a byte in front of the text: "Data" becomes 04 44 61 74 61.
    return char(AText.size()) + AText;
}

// One binary property of a Delphi property stream.
QByteArray BinaryProperty(const QByteArray &AName, const QByteArray &AValue)
{
    // Byte 0A marks the value as binary and is followed by its four-byte length. A value of 3
    // bytes under the name "Data" takes 5 + 1 + 4 + 3 = 13 bytes.
    return Short(AName) + '\x0A' + Size32(AValue.size()) + AValue;
}

} // namespace

// Qt Test runs the private slots as test cases; a slot ending in _data is not a case of its own
// but fills the table for its namesake, which then runs once per row. A new case has to be
// declared here as a slot, or it is not run. There are no fields: each case builds its own
// templates.
class TestReportTemplate : public QObject {
    Q_OBJECT

private slots:
    void idCardReportAndPage();
    void idCardBandsAndObjects();
    void idCardViews();
    void commaDecimals_data();
    void commaDecimals();
    void memoTextChild();
    void unknownContentSurvivesSave();
    void changedValuesUseDecimalPoint();
    void roundTripKeepsModel_data();
    void roundTripKeepsModel();
    void loadErrors_data();
    void loadErrors();
    void singleByteCodePage();
    void variablesWithCategories();
    void clearAndSetVariables();
    void colors_data();
    void colors();
    void pickedColorsAreStoredAsDelphiColors_data();
    void pickedColorsAreStoredAsDelphiColors();
    void inkWithoutColorIsBlack_data();
    void inkWithoutColorIsBlack();
    void frameTyp_data();
    void frameTyp();
    void units_data();
    void units();
    void codePageValues_data();
    void codePageValues();
    void unchangedFileSavesSameBytes_data();
    void unchangedFileSavesSameBytes();
    void editedValueWrittenEscaped();
    void numbersAsWritten_data();
    void numbersAsWritten();
    void flagsAsWritten_data();
    void flagsAsWritten();
    void oldAndNewMemoText_data();
    void oldAndNewMemoText();
    void classNames_data();
    void classNames();
    void pictureLayouts_data();
    void pictureLayouts();
    void metafilePlaceholder_data();
    void metafilePlaceholder();
    void pictureStoredInDelphiLayout();
    void propDataDatasetsAndVariables();
    void textBesideChildrenSurvivesSave();
};

// Checks the values that belong to the report as a whole and to its page. QCOMPARE leaves the
// function when it fails, so checking a list's size first keeps first() from being called on an
// empty list.
void TestReportTemplate::idCardReportAndPage()
{
    const TReportTemplate report = TReportTemplate::Load(DataFile(QStringLiteral("id1_card.fr3")));
    QCOMPARE(report.Name(), QStringLiteral("Mitarbeiterausweis"));
    QCOMPARE(report.Description(), QStringLiteral("Ausweis ID-1 quer mit Foto"));
    QCOMPARE(report.Root().Attribute(QStringLiteral("ScriptLanguage")), QStringLiteral("PascalScript"));
    // The line break has to arrive as CR LF. XML turns a bare line break inside an attribute into
    // a blank, so it survives only as character references.
    QCOMPARE(report.ScriptText(), QStringLiteral("begin\r\nend."));
    const QList<TReportTemplate::TDataset> datasets = report.Datasets();
    QCOMPARE(datasets.size(), 1);
    QCOMPARE(datasets.first().DataSetName, QStringLiteral("Personen"));

    // The list holds pointers into the report, not copies, so the report must stay alive as long
    // as the page reference is used.
    const QList<const TReportObject *> pages = report.Pages();
    QCOMPARE(pages.size(), 1);
    const TReportObject &page = *pages.first();
    QCOMPARE(page.Name(), QStringLiteral("Page1"));
    // QCOMPARE compares doubles with a small relative tolerance, so 85.6 need not match to the
    // last bit. Against 0.0, as for the left margin below, that tolerance shrinks to nothing and
    // the value must be exactly zero.
    QCOMPARE(page.PaperWidth(), 85.6);
    QCOMPARE(page.PaperHeight(), 54.0);
    QCOMPARE(page.PaperSize(), 256);
    QCOMPARE(page.LeftMargin(), 0.0);
    QCOMPARE(page.Orientation(), TReportObject::TOrientation::Landscape);
}

// Checks the order and nesting of objects. The band appears in the page's list beside the plain
// objects, while the three objects on the band are counted only by the band's own Objects().
void TestReportTemplate::idCardBandsAndObjects()
{
    const TReportTemplate report = TReportTemplate::Load(DataFile(QStringLiteral("id1_card.fr3")));
    const TReportObject &page = *report.Pages().first();
    const QList<const TReportObject *> objects = page.Objects();
    // Checked first because the fixed indexes 0 to 3 below rely on it.
    QCOMPARE(objects.size(), 4);
    QCOMPARE(objects.at(0)->Kind(), TReportObject::TKind::Picture);
    QCOMPARE(objects.at(1)->Kind(), TReportObject::TKind::Shape);
    QCOMPARE(objects.at(2)->Kind(), TReportObject::TKind::Line);
    const TReportObject &band = *objects.at(3);
    QCOMPARE(band.Kind(), TReportObject::TKind::MasterData);
    QVERIFY(band.IsBand());
    QVERIFY(!band.IsView());
    QCOMPARE(band.DataSetName(), QStringLiteral("Personen"));
    // Angle brackets and quotes have to come back as plain characters, although an XML attribute
    // can hold "<" only in escaped form.
    QCOMPARE(band.Filter(), QStringLiteral("<Personen.\"cExtUserID\"> = <ID>"));
    QCOMPARE(band.RowCount(), 0);
    QCOMPARE(band.Height(), 204.09448);
    QCOMPARE(band.Objects().size(), 3);
    // The band covers the whole card: 323.52756 px at 96 dpi are 85.6 mm.
    QVERIFY(qAbs(ReportPixelsToMm(band.Width()) - 85.6) < 0.001);
}

// Looks up objects by name wherever they are nested and checks that the typed getters translate
// the attribute strings. Each pointer is verified before use, as a missing object would otherwise
// crash the run instead of failing the case.
void TestReportTemplate::idCardViews()
{
    const TReportTemplate report = TReportTemplate::Load(DataFile(QStringLiteral("id1_card.fr3")));
    const TReportObject *photo = Find(report.Root(), QStringLiteral("Foto"));
    QVERIFY(photo);
    QCOMPARE(photo->FileLink(), QStringLiteral("[FotoPath]"));
    QVERIFY(photo->Stretched());
    QVERIFY(photo->KeepAspectRatio());
    QVERIFY(photo->Center());
    QCOMPARE(photo->Left(), 11.33859);
    // The stored stream has 19 bytes, the picture in it 8, here just the PNG signature. The other
    // 11 are wrapping that PictureImage() has to take off.
    QCOMPARE(photo->PictureData().size(), 19);
    QCOMPARE(photo->PictureImage(), QByteArray("\x89PNG\r\n\x1a\n"));

    const TReportObject *first = Find(report.Root(), QStringLiteral("Vorname"));
    QVERIFY(first);
    QCOMPARE(first->Kind(), TReportObject::TKind::Memo);
    QCOMPARE(first->Text(), QStringLiteral("[Personen.\"cVorname\"]"));
    QCOMPARE(first->FontName(), QStringLiteral("Arial"));
    // Delphi writes a negative font height for the character height in pixels. At 96 dpi, 16
    // pixels are 16 * 72 / 96 = 12 points.
    QCOMPARE(first->FontHeight(), -16);
    // The cast is needed because QCOMPARE wants the same type on both sides and FontStyle() is a
    // combination of flags held as int. Where two flags are joined with |, as for the frame below,
    // the result is an int already.
    QCOMPARE(first->FontStyle(), int(TReportObject::fsBold));
    // The expected value is ARGB: opaque, full red. The stored number has red in its lowest byte
    // instead, so a getter without the conversion would show blue.
    QCOMPARE(ReportDelphiColorToArgb(first->FontColor()), 0xFFFF0000u);
    QCOMPARE(first->HAlign(), TReportObject::THAlign::Center);
    QCOMPARE(first->VAlign(), TReportObject::TVAlign::Center);
    QCOMPARE(first->FrameTyp(), TReportObject::ftLeft | TReportObject::ftBottom);
    QCOMPARE(ReportDelphiColorToArgb(first->FillColor()), 0xFF0000FFu);
    QVERIFY(!first->WordWrap());
    QCOMPARE(first->Rotation(), 0);

    const TReportObject *last = Find(report.Root(), QStringLiteral("Nachname"));
    QVERIFY(last);
    QCOMPARE(last->FontStyle(), TReportObject::fsItalic | TReportObject::fsUnderline);
    QCOMPARE(last->HAlign(), TReportObject::THAlign::Right);
    QCOMPARE(last->VAlign(), TReportObject::TVAlign::Top);
    QVERIFY(last->WordWrap());
    QCOMPARE(ReportDelphiColorToArgb(last->FillColor()), 0xFFF0F0F0u);

    const TReportObject *shape = Find(report.Root(), QStringLiteral("Rahmen"));
    QVERIFY(shape);
    QCOMPARE(shape->ShapeKind(), TReportObject::TShapeKind::RoundRectangle);
    QCOMPARE(ReportDelphiColorToArgb(shape->FillColor()), 0xFFFFFFFFu);

    const TReportObject *line = Find(report.Root(), QStringLiteral("Trennlinie"));
    QVERIFY(line);
    QCOMPARE(line->Kind(), TReportObject::TKind::Line);
    QCOMPARE(ReportDelphiColorToArgb(line->FillColor()), 0xFF000000u);

    const TReportObject *barcode = Find(report.Root(), QStringLiteral("Strichcode"));
    QVERIFY(barcode);
    QCOMPARE(barcode->Kind(), TReportObject::TKind::Barcode);
    QCOMPARE(barcode->BarType(), QStringLiteral("bcCode128"));
    QCOMPARE(barcode->Expression(), QStringLiteral("<Personen.\"cExtUserID\">"));
    QCOMPARE(barcode->Text(), QStringLiteral("12345678"));
}

// The rows cover a page, a band and a memo, so that the reading of numbers is checked at each
// level of nesting. The types streamed into a row must match the declared columns, and QFETCH must
// ask for the same types.
void TestReportTemplate::commaDecimals_data()
{
    QTest::addColumn<QString>("object");
    QTest::addColumn<QString>("attribute");
    QTest::addColumn<double>("expected");
    QTest::newRow("paper width") << QStringLiteral("Seite") << QStringLiteral("PaperWidth") << 85.6;
    QTest::newRow("paper height") << QStringLiteral("Seite") << QStringLiteral("PaperHeight") << 53.98;
    QTest::newRow("left margin") << QStringLiteral("Seite") << QStringLiteral("LeftMargin") << 2.5;
    QTest::newRow("top margin") << QStringLiteral("Seite") << QStringLiteral("TopMargin") << 1.25;
    QTest::newRow("band top") << QStringLiteral("Titel") << QStringLiteral("Top") << 18.89765;
    QTest::newRow("memo left") << QStringLiteral("Besuchername") << QStringLiteral("Left") << 12.5;
    QTest::newRow("memo width") << QStringLiteral("Besuchername") << QStringLiteral("Width") << 150.25;
    QTest::newRow("memo height") << QStringLiteral("Besuchername") << QStringLiteral("Height") << 20.1;
}

void TestReportTemplate::commaDecimals()
{
    QFETCH(QString, object);
    QFETCH(QString, attribute);
    QFETCH(double, expected);
    const TReportTemplate report = TReportTemplate::Load(DataFile(QStringLiteral("comma_decimals.fr3")));
    const TReportObject *found = Find(report.Root(), object);
    QVERIFY(found);
    QCOMPARE(found->Number(attribute), expected);
}

// Covers a memo whose text stands in a child element "Memo.Text" instead of an attribute. Text()
// has to find it there, and SetText() has to write it back to the same place, or the file would
// end up with two texts for one memo.
void TestReportTemplate::memoTextChild()
{
    TReportTemplate report = TReportTemplate::Load(DataFile(QStringLiteral("comma_decimals.fr3")));
    TReportObject *memo = FindMutable(report.Root(), QStringLiteral("Besuchername"));
    QVERIFY(memo);
    QCOMPARE(memo->Text(), QStringLiteral("Besucher: [Personen.\"cVorname\"] [Personen.\"cNachname\"]"));
    QCOMPARE(memo->HAlign(), TReportObject::THAlign::Block);
    QCOMPARE(memo->VAlign(), TReportObject::TVAlign::Bottom);
    QCOMPARE(report.Pages().first()->Orientation(), TReportObject::TOrientation::Landscape);

    // A changed text stays in the child element instead of turning into an attribute.
    memo->SetText(QStringLiteral("Gast: [Personen.\"cNachname\"]"));
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const TReportTemplate loaded = SavedAndLoaded(report, dir);
    // The pointer leads into the reloaded template, so what follows checks the file's content and
    // not the object that was edited.
    const TReportObject *saved = Find(loaded.Root(), QStringLiteral("Besuchername"));
    QVERIFY(saved);
    QVERIFY(!saved->HasAttribute(QStringLiteral("Text")));
    QVERIFY(saved->Child(QStringLiteral("Memo.Text")));
    QCOMPARE(saved->Text(), QStringLiteral("Gast: [Personen.\"cNachname\"]"));
}

// Edits one memo in a file full of content the program has no meaning for, then checks that the
// rest comes through a save. Losing such content would damage reports that are still edited with
// another designer.
void TestReportTemplate::unknownContentSurvivesSave()
{
    TReportTemplate report = TReportTemplate::Load(DataFile(QStringLiteral("unknown_content.fr3")));
    // A copy by value, taken before the edit. A reference would follow the change made below and
    // the comparisons would prove nothing.
    const TReportObject original = report.Root();
    TReportObject *memo = FindMutable(report.Root(), QStringLiteral("Vorname"));
    QVERIFY(memo);
    memo->SetText(QStringLiteral("[Personen.\"cNachname\"]"));

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const TReportTemplate loaded = SavedAndLoaded(report, dir);
    QCOMPARE(loaded.ScriptText(), original.Attribute(QStringLiteral("ScriptText.Text")));
    QVERIFY(loaded.ScriptText().contains(QStringLiteral("Vorname.Visible := True;\r\n")));

    const TReportObject *rich = Find(loaded.Root(), QStringLiteral("Hinweis"));
    QVERIFY(rich);
    // A class that is not recognised is still kept as an object of kind Unknown with its
    // attributes and children, which is what makes the comparison as a whole possible.
    QCOMPARE(rich->Kind(), TReportObject::TKind::Unknown);
    QCOMPARE(*rich, *Find(original, QStringLiteral("Hinweis")));
    QCOMPARE(rich->Child(QStringLiteral("Custom"))->InnerText(), QStringLiteral("erster Absatz"));

    const TReportObject *savedMemo = Find(loaded.Root(), QStringLiteral("Vorname"));
    QVERIFY(savedMemo);
    QCOMPARE(savedMemo->Attribute(QStringLiteral("OnBeforePrint")), QStringLiteral("Vorname_OnBeforePrint"));
    QCOMPARE(savedMemo->Text(), QStringLiteral("[Personen.\"cNachname\"]"));
    // Attributes keep their order; only the changed value differs.
    const TReportObject *originalMemo = Find(original, QStringLiteral("Vorname"));
    // The equal sizes make the shared index in the loop valid for both lists. The names are
    // compared by position, so an attribute that moved would fail as well as one that was lost.
    QCOMPARE(savedMemo->Attributes().size(), originalMemo->Attributes().size());
    for (qsizetype i = 0; i < savedMemo->Attributes().size(); ++i)
        QCOMPARE(savedMemo->Attributes().at(i).first, originalMemo->Attributes().at(i).first);
    QCOMPARE(Find(loaded.Root(), QStringLiteral("Kopf"))->Attribute(QStringLiteral("OnBeforePrint")),
             QStringLiteral("KopfDrucken"));
    QCOMPARE(loaded.Pages().first()->Attribute(QStringLiteral("OnBeforePrint")), QStringLiteral("Page1OnBeforePrint"));
    // Child() looks among the direct children by element name, so the data page has to be still
    // where it was, directly below the root.
    QVERIFY(loaded.Root().Child(QStringLiteral("TfrxDataPage")));
}

// Shows when a setter rewrites an attribute. Values are compared as numbers: of the left edge,
// width and height, only the width differs from the file, 160.75 against 150.25, so it alone
// changes its spelling.
void TestReportTemplate::changedValuesUseDecimalPoint()
{
    TReportTemplate report = TReportTemplate::Load(DataFile(QStringLiteral("comma_decimals.fr3")));
    TReportObject *memo = FindMutable(report.Root(), QStringLiteral("Besuchername"));
    QVERIFY(memo);
    // The arguments are left, top, width and height in pixels.
    memo->SetGeometry(12.5, 7.55906, 160.75, 20.1);
    // Unchanged values keep the comma they were written with.
    QCOMPARE(memo->Attribute(QStringLiteral("Left")), QStringLiteral("12,5"));
    QCOMPARE(memo->Attribute(QStringLiteral("Width")), QStringLiteral("160.75"));
    memo->SetFlag(QStringLiteral("WordWrap"), false);
    QCOMPARE(memo->Attribute(QStringLiteral("WordWrap")), QStringLiteral("False"));
    // The memo had no such attribute at the end before, so a new one is appended and the existing
    // order is not disturbed. This has to be checked right after SetFlag, before a further edit
    // could add something behind it.
    QCOMPARE(memo->Attributes().last().first, QStringLiteral("WordWrap"));
    memo->SetHAlign(TReportObject::THAlign::Right);
    QCOMPARE(memo->Attribute(QStringLiteral("HAlign")), QStringLiteral("haRight"));

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // The saved element now mixes "12,5" and "160.75", so the reader has to decide between comma
    // and point for each value and not once for the file.
    const TReportTemplate loaded = SavedAndLoaded(report, dir);
    QCOMPARE(Find(loaded.Root(), QStringLiteral("Besuchername"))->Width(), 160.75);
    QVERIFY(!Find(loaded.Root(), QStringLiteral("Besuchername"))->WordWrap());
}

// Add a row here when a new fixture file shows a structure the others lack; the case itself needs
// no change.
void TestReportTemplate::roundTripKeepsModel_data()
{
    QTest::addColumn<QString>("file");
    QTest::newRow("ID-1 card") << QStringLiteral("id1_card.fr3");
    QTest::newRow("comma decimals") << QStringLiteral("comma_decimals.fr3");
    QTest::newRow("unknown content") << QStringLiteral("unknown_content.fr3");
}

void TestReportTemplate::roundTripKeepsModel()
{
    QFETCH(QString, file);
    const TReportTemplate report = TReportTemplate::Load(DataFile(file));
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const TReportTemplate loaded = SavedAndLoaded(report, dir);
    // The comparison of the models comes first, as it tells a loss of content from a mere
    // difference in how the same content is written, which the byte comparison below would catch
    // too.
    QVERIFY(loaded == report);
    // Saving twice gives the same bytes.
    QCOMPARE(loaded.ToXml(), report.ToXml());
}

// The second column is a fragment of the German message, so a change of wording in the loader has
// to be repeated here. The first file must stay absent from the test data. A file that is not XML
// at all counts as no report template, not as a damaged one.
void TestReportTemplate::loadErrors_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("expected");
    QTest::newRow("missing") << QStringLiteral("gibt_es_nicht.fr3") << QStringLiteral("nicht gefunden");
    QTest::newRow("damaged") << QStringLiteral("damaged.fr3") << QStringLiteral("beschädigt");
    QTest::newRow("other root") << QStringLiteral("not_a_report.fr3") << QStringLiteral("keine Berichtsvorlage");
    QTest::newRow("settings file, not XML") << QStringLiteral("designer_settings.fr3")
                                            << QStringLiteral("keine Berichtsvorlage");
}

void TestReportTemplate::loadErrors()
{
    QFETCH(QString, file);
    QFETCH(QString, expected);
    try {
        // The result is dropped, since only the exception matters. If Load returns, QFAIL ends the
        // case. The message has to name both the reason and the file, so that a user with many
        // templates knows which one to look at.
        TReportTemplate::Load(DataFile(file));
        QFAIL("loading must fail");
    } catch (const EBadgoraError &error) {
        QVERIFY2(error.Message().contains(expected), qPrintable(error.Message()));
        QVERIFY2(error.Message().contains(file), qPrintable(error.Message()));
    }
}

// The file declares its encoding itself, so the bytes FC and E4 have to be read by that
// declaration, as ü and ä. Taken as UTF-8 they would be invalid.
void TestReportTemplate::singleByteCodePage()
{
    const QByteArray xml = QByteArrayLiteral("<?xml version=\"1.0\" encoding=\"Windows-1252\"?>\n"
                                             "<TfrxReport ReportOptions.Name=\"Ausweis f\xFCr G\xE4ste\"/>");
    const TReportTemplate report = TReportTemplate::FromXml(xml);
    QCOMPARE(report.Name(), QStringLiteral("Ausweis für Gäste"));
    // Saved as UTF-8, so the text survives a reload.
    QCOMPARE(TReportTemplate::FromXml(report.ToXml()).Name(), QStringLiteral("Ausweis für Gäste"));
}

// The fields of a variable are category, name and value. A variable standing before the first
// category has an empty one, and Categories() does not list that empty name. Values are
// expressions, so a text carries its own quotes, '4711', while the number 1 has none.
void TestReportTemplate::variablesWithCategories()
{
    const TReportTemplate report = TReportTemplate::Load(DataFile(QStringLiteral("id1_card.fr3")));
    const QList<TReportTemplate::TVariable> expected = {
        {QString(), QStringLiteral("Kopfzeile"), QStringLiteral("'Firmenausweis'")},
        {QStringLiteral("KorvelIT"), QStringLiteral("ID"), QStringLiteral("'4711'")},
        {QStringLiteral("KorvelIT"), QStringLiteral("FotoPath"), QStringLiteral("'C:\\Fotos\\4711.jpg'")},
        {QStringLiteral("Druck"), QStringLiteral("Kopien"), QStringLiteral("1")}};
    QCOMPARE(report.Variables(), expected);
    QCOMPARE(report.Categories(), QStringList({QStringLiteral("KorvelIT"), QStringLiteral("Druck")}));
}

// Checks how SetVariable tells variables apart: by category and name together, with the name
// compared regardless of case.
void TestReportTemplate::clearAndSetVariables()
{
    TReportTemplate report = TReportTemplate::Load(DataFile(QStringLiteral("id1_card.fr3")));
    report.ClearVariables();
    QVERIFY(report.Variables().isEmpty());
    QVERIFY(report.Categories().isEmpty());

    report.SetVariable(QStringLiteral("KorvelIT"), QStringLiteral("ID"), QStringLiteral("'0815'"));
    report.SetVariable(QStringLiteral("KorvelIT"), QStringLiteral("FotoPath"), QStringLiteral("'D:\\a.jpg'"));
    report.SetVariable(QStringLiteral("Druck"), QStringLiteral("ID"), QStringLiteral("2"));
    // The same variable as the first call, since "id" matches "ID". It replaces the value but
    // keeps the old spelling and position, so the four calls leave three variables. The "ID" in
    // category Druck is untouched.
    report.SetVariable(QStringLiteral("KorvelIT"), QStringLiteral("id"), QStringLiteral("'0816'"));

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const TReportTemplate loaded = SavedAndLoaded(report, dir);
    const QList<TReportTemplate::TVariable> expected = {
        {QStringLiteral("KorvelIT"), QStringLiteral("ID"), QStringLiteral("'0816'")},
        {QStringLiteral("KorvelIT"), QStringLiteral("FotoPath"), QStringLiteral("'D:\\a.jpg'")},
        {QStringLiteral("Druck"), QStringLiteral("ID"), QStringLiteral("2")}};
    QCOMPARE(loaded.Variables(), expected);

    // A template without any variables gets the element before its first page.
    TReportTemplate bare = TReportTemplate::Load(DataFile(QStringLiteral("comma_decimals.fr3")));
    QVERIFY(bare.Variables().isEmpty());
    bare.SetVariable(QString(), QStringLiteral("ID"), QStringLiteral("'1'"));
    // The new element goes in front of the page and must not be taken for one, so the number of
    // pages stays at one.
    QCOMPARE(bare.Root().Children().first().ClassName(), QStringLiteral("Variables"));
    QCOMPARE(bare.Variables().size(), 1);
    QCOMPARE(bare.Pages().size(), 1);
}

// Delphi keeps a colour as blue, green, red from the high to the low byte, the expected values as
// alpha, red, green, blue. Thus 0x336699 has red 99, green 66 and blue 33 and becomes 0xFF996633.
// The literals are cast because a streamed value must have exactly the column's type.
void TestReportTemplate::colors_data()
{
    QTest::addColumn<qint64>("delphi");
    QTest::addColumn<quint32>("argb");
    QTest::newRow("clRed") << qint64(255) << 0xFFFF0000u;
    QTest::newRow("clLime") << qint64(65280) << 0xFF00FF00u;
    QTest::newRow("clBlue") << qint64(16711680) << 0xFF0000FFu;
    QTest::newRow("clBlack") << qint64(0) << 0xFF000000u;
    QTest::newRow("clWhite") << qint64(16777215) << 0xFFFFFFFFu;
    QTest::newRow("mixed BGR") << qint64(0x336699) << 0xFF996633u;
    // System colours are negative: -16777216 plus the Windows colour index, so -16777211 is index
    // 5, the window background. The expected values are fixed, so the conversion must not depend
    // on the theme of the machine it runs on.
    QTest::newRow("clWindow") << qint64(-16777211) << 0xFFFFFFFFu;
    QTest::newRow("clWindowText") << qint64(-16777208) << 0xFF000000u;
    QTest::newRow("clBtnFace") << qint64(-16777201) << 0xFFF0F0F0u;
    // clNone and clDefault are no colours and give alpha 0. They differ by one, 0x1FFFFFFF and
    // 0x20000000, and both have to be caught before the number is split into bytes.
    QTest::newRow("clNone") << qint64(536870911) << 0x00000000u;
    QTest::newRow("clDefault") << qint64(536870912) << 0x00000000u;
    QTest::newRow("clHighlight") << qint64(-16777203) << 0xFF0078D7u;
    QTest::newRow("clGradientActiveCaption") << qint64(-16777189) << 0xFFB9D1EAu;
    QTest::newRow("clMenuHighlight") << qint64(-16777187) << 0xFF3399FFu;
    QTest::newRow("clMenuBar") << qint64(-16777186) << 0xFFF0F0F0u;
}

void TestReportTemplate::colors()
{
    QFETCH(qint64, delphi);
    QFETCH(quint32, argb);
    QCOMPARE(ReportDelphiColorToArgb(delphi), argb);
}

// The opposite direction to the colors table. Two different inputs end as clNone: a colour with
// alpha 0, whatever its other parts, and a default-constructed QColor, which is invalid.
void TestReportTemplate::pickedColorsAreStoredAsDelphiColors_data()
{
    QTest::addColumn<QColor>("picked");
    QTest::addColumn<qint64>("delphi");
    QTest::newRow("red is stored in the low byte") << QColor(255, 0, 0) << qint64(255);
    QTest::newRow("blue is stored in the high byte") << QColor(0, 0, 255) << qint64(16711680);
    QTest::newRow("mixed BGR") << QColor(0x99, 0x66, 0x33) << qint64(0x336699);
    QTest::newRow("transparent is clNone") << QColor(10, 20, 30, 0) << ReportColorNone;
    QTest::newRow("no colour is clNone") << QColor() << ReportColorNone;
}

void TestReportTemplate::pickedColorsAreStoredAsDelphiColors()
{
    QFETCH(QColor, picked);
    QFETCH(qint64, delphi);
    // Opaque colours have to survive the way there and back unchanged. With clNone the picked
    // parts are gone: QColor(10, 20, 30, 0) comes back merely as something with alpha 0, so only
    // that can be compared.
    QCOMPARE(ReportDelphiColor(picked), delphi);
    // What is stored shows again as the colour that was picked.
    if (delphi != ReportColorNone)
        QCOMPARE(ReportColor(delphi), picked);
    else
        QCOMPARE(ReportColor(delphi).alpha(), 0);
}

// For text and lines, clNone and clDefault mean black, whereas the plain conversion makes them
// transparent and the text would vanish. Real colours and system colours must pass through
// unaffected.
void TestReportTemplate::inkWithoutColorIsBlack_data()
{
    QTest::addColumn<qint64>("delphi");
    QTest::addColumn<QColor>("ink");
    QTest::newRow("clNone draws black") << ReportColorNone << QColor(Qt::black);
    QTest::newRow("clDefault draws black") << ReportColorDefault << QColor(Qt::black);
    QTest::newRow("clRed stays red") << qint64(255) << QColor(255, 0, 0);
    QTest::newRow("clWindow is the system white") << qint64(-16777211) << QColor(Qt::white);
}

void TestReportTemplate::inkWithoutColorIsBlack()
{
    QFETCH(qint64, delphi);
    QFETCH(QColor, ink);
    QCOMPARE(ReportInkColor(delphi), ink);
}

// The frame sides come either as a decimal bit mask or as a Delphi set, with or without brackets
// and with a blank after the comma. All four sides together give 15, and the top side alone is 4.
// An empty value means no frame.
void TestReportTemplate::frameTyp_data()
{
    QTest::addColumn<QString>("value");
    QTest::addColumn<int>("expected");
    QTest::newRow("bitmask all") << QStringLiteral("15") << 15;
    QTest::newRow("bitmask top") << QStringLiteral("4") << int(TReportObject::ftTop);
    QTest::newRow("set") << QStringLiteral("ftLeft,ftTop") << (TReportObject::ftLeft | TReportObject::ftTop);
    QTest::newRow("set in brackets") << QStringLiteral("[ftRight, ftBottom]")
                                     << (TReportObject::ftRight | TReportObject::ftBottom);
    QTest::newRow("empty") << QString() << 0;
}

void TestReportTemplate::frameTyp()
{
    QFETCH(QString, value);
    QFETCH(int, expected);
    // An object can be built from its class name alone, so single attributes are tested without a
    // file around them.
    TReportObject memo(QStringLiteral("TfrxMemoView"));
    memo.SetAttribute(QStringLiteral("Frame.Typ"), value);
    QCOMPARE(memo.FrameTyp(), expected);
}

// The conversion rests on 96 pixels and 25.4 mm per inch: 204.09448818897638 * 25.4 / 96 = 54. The
// card sizes are given with full precision here, unlike the five decimals found in report files.
void TestReportTemplate::units_data()
{
    QTest::addColumn<double>("pixels");
    QTest::addColumn<double>("mm");
    QTest::newRow("one inch") << 96.0 << 25.4;
    QTest::newRow("card width") << 323.52755905511811 << 85.6;
    QTest::newRow("card height") << 204.09448818897638 << 54.0;
    QTest::newRow("zero") << 0.0 << 0.0;
}

void TestReportTemplate::units()
{
    QFETCH(double, pixels);
    QFETCH(double, mm);
    // An absolute limit is used since the relative one of QCOMPARE would demand an exact result in
    // the zero row. Both directions are checked with the same pair of numbers.
    QVERIFY(qAbs(ReportPixelsToMm(pixels) - mm) < 1e-9);
    QVERIFY(qAbs(ReportMmToPixels(mm) - pixels) < 1e-9);
}

// Each row puts bytes of a Windows code page into a file declared as UTF-8. The rows differ in
// what tells the reader which page it is: the charset of the view, the charsets elsewhere in the
// report, the letters used in its other texts, or nothing at all.
void TestReportTemplate::codePageValues_data()
{
    QTest::addColumn<QByteArray>("xml");
    QTest::addColumn<QString>("object");
    QTest::addColumn<QString>("attribute");
    QTest::addColumn<QString>("expected");
    // "Счет" in proper UTF-8. It serves as the hint for the first rows: its Font.Charset of 1 is
    // the default charset and names no code page, so the Cyrillic letters have to decide.
    const QByteArray cyrillicMemo = "<TfrxMemoView Name=\"Kopf\" Font.Charset=\"1\" Text=\"\xD0\xA1\xD1\x87\xD0\xB5\xD1\x82\"/>";
    // D1 F7 E5 F2 is the same word in code page 1251. It is recognisable as not being UTF-8,
    // because after the lead byte D1 a byte from 80 to BF would have to follow, and F7 is none.
    QTest::newRow("1251 name in a report with Cyrillic texts")
        << Report(" ReportOptions.Name=\"\xD1\xF7\xE5\xF2\"", cyrillicMemo) << QString() << QStringLiteral("ReportOptions.Name")
        << QStringLiteral("Счет");
    // The decision falls for each value on its own. If the whole file were switched to 1251
    // because of the name, this correct text would be garbled.
    QTest::newRow("UTF-8 text beside it stays UTF-8")
        << Report(" ReportOptions.Name=\"\xD1\xF7\xE5\xF2\"", cyrillicMemo) << QStringLiteral("Kopf")
        << QStringLiteral("Text") << QStringLiteral("Счет");
    QTest::newRow("GBK font name by the view's charset 134")
        << Report(QByteArray(), "<TfrxMemoView Name=\"Wert\" Font.Charset=\"134\" Font.Name=\"\xCB\xCE\xCC\xE5\"/>")
        << QStringLiteral("Wert") << QStringLiteral("Font.Name") << QStringLiteral("宋体");
    // A variable has no font and so no charset of its own; the hint comes from the memo elsewhere
    // in the report. The variable is found by its Name like any other object.
    QTest::newRow("GBK variable value by the report's charsets")
        << Report(QByteArray(), "<Variables><item Name=\"Pfeil\" Value=\"\xA1\xFC\"/></Variables>"
                                "<TfrxMemoView Name=\"Wert\" Font.Charset=\"134\" Text=\"x\"/>")
        << QStringLiteral("Pfeil") << QStringLiteral("Value") << QStringLiteral("↑");
    // With neither a charset nor telling letters in the report, 1252 is the last resort, where E3
    // is ã.
    QTest::newRow("1252 printer name without any hint")
        << Report(" PrintOptions.Printer=\"Padr\xE3o\"", QByteArray()) << QString()
        << QStringLiteral("PrintOptions.Printer") << QStringLiteral("Padrão");
    // The literal is split before the "d" on purpose: a hex escape takes as many hex digits as
    // follow, so "\xF3d" would be read as one number instead of the byte F3 and a letter.
    QTest::newRow("1250 caption by charset 238")
        << Report(QByteArray(), "<TfrxMemoView Name=\"Ort\" Font.Charset=\"238\" Text=\"\xA3\xF3" "d\x9F\"/>")
        << QStringLiteral("Ort") << QStringLiteral("Text") << QStringLiteral("Łódź");
    QTest::newRow("1253 by charset 161")
        << Report(QByteArray(), "<TfrxMemoView Name=\"Land\" Font.Charset=\"161\" Text=\"\xC5\xEB\xEB\xDC\xE4\xE1\"/>")
        << QStringLiteral("Land") << QStringLiteral("Text") << QStringLiteral("Ελλάδα");
    QTest::newRow("1254 by charset 162")
        << Report(QByteArray(), "<TfrxMemoView Name=\"Stadt\" Font.Charset=\"162\" Text=\"A\xF0r\xFD\"/>")
        << QStringLiteral("Stadt") << QStringLiteral("Text") << QStringLiteral("Ağrı");
    // References and code page meet in one value. The references have to be resolved as well as
    // the bytes decoded, giving a real CR LF, quotes and an ampersand.
    QTest::newRow("character references in a code-page value")
        << Report(" ReportOptions.Name=\"\xD1\xF7\xE5\xF2&#13;&#10;&quot;1&quot; &amp; 2\"", cyrillicMemo) << QString()
        << QStringLiteral("ReportOptions.Name") << QStringLiteral("Счет\r\n\"1\" & 2");
}

// A file in UTF-8 whose writer put some values in its Windows code page loads, and shows them in their letters.
void TestReportTemplate::codePageValues()
{
    QFETCH(QByteArray, xml);
    QFETCH(QString, object);
    QFETCH(QString, attribute);
    QFETCH(QString, expected);
    const TReportTemplate report = TReportTemplate::FromXml(xml);
    // Find does not look at the object it starts from, so an empty name in the table stands for
    // the root itself.
    const TReportObject *found = object.isEmpty() ? &report.Root() : Find(report.Root(), object);
    QVERIFY(found);
    QCOMPARE(found->Attribute(attribute), expected);
}

// Each row holds something that decoding and encoding again would change without altering its
// meaning, so the writer has to reuse the original spelling of untouched parts.
void TestReportTemplate::unchangedFileSavesSameBytes_data()
{
    QTest::addColumn<QByteArray>("xml");
    // Gathers spellings with more than one form: "&#60;" beside "&lt;", "&#38;" for "&amp;", a
    // decimal comma, a lower-case "false", and bytes of two code pages beside UTF-8.
    QTest::newRow("mixed code pages and escapes")
        << Report(" ReportOptions.Name=\"\xD1\xF7\xE5\xF2\" ScriptText.Text=\"begin&#13;&#10;  x := &#39;a&#39; &#38; b;&#13;&#10;end.\"",
                  "  <TfrxReportPage Name=\"Page1\" PaperWidth=\"210,015666666667\" Font.Name=\"\xCB\xCE\xCC\xE5\">\n"
                  "    <TfrxMemoView Name=\"M\" Left=\"-4,44089209850063E-16\" Visible=\"false\" Text=\"&#60;b&#62;\xD0\xA1&lt;/b&gt;\"/>\n"
                  "  </TfrxReportPage>\n");
    // The content brings its own CR LF, as the third argument reaches only the breaks around it.
    QTest::newRow("CR LF line ends") << Report(" Name=\"\"", "  <TfrxReportPage Name=\"Page1\"/>\r\n", "\r\n");
    QTest::newRow("byte-order mark") << "\xEF\xBB\xBF" + Report(" Name=\"\"", "  <TfrxReportPage Name=\"Page1\"/>\n");
    // Written out in full because the Report helper declares UTF-8. Both the declaration and the
    // single byte E4 have to come back.
    QTest::newRow("declared single-byte code page")
        << QByteArray("<?xml version=\"1.0\" encoding=\"windows-1252\"?>\n<TfrxReport ReportOptions.Name=\"G\xE4ste\"/>\n");
    QTest::newRow("text element") << Report(QByteArray(), "  <Memo.Text>Zeile&#13;&#10;\xD0\xA1 &amp; 2</Memo.Text>\n");
}

// Resaving an unedited template writes the file it was read from, byte for byte.
void TestReportTemplate::unchangedFileSavesSameBytes()
{
    QFETCH(QByteArray, xml);
    QCOMPARE(TReportTemplate::FromXml(xml).ToXml(), xml);
}

// Follows one edited and one untouched code-page value through a save. The edited one is written
// anew in the file's declared encoding, the untouched one keeps its raw bytes, so both kinds can
// stand in the same element.
void TestReportTemplate::editedValueWrittenEscaped()
{
    const QByteArray xml = Report(" ReportOptions.Name=\"\xD1\xF7\xE5\xF2\" PrintOptions.Printer=\"\xD1\xF7\"",
                                  "  <TfrxMemoView Name=\"Kopf\" Text=\"\xD0\xA1\"/>\n");
    TReportTemplate report = TReportTemplate::FromXml(xml);
    // The new text contains what an attribute must escape: the ampersand, the quotes and the line
    // break, which a reader would otherwise turn into a blank.
    report.Root().SetAttribute(QStringLiteral("ReportOptions.Name"), QStringLiteral("Счет & \"Ф\"\r\n"));
    // Setting the value it already has keeps the bytes.
    report.Root().SetAttribute(QStringLiteral("PrintOptions.Printer"), report.Root().Attribute(QStringLiteral("PrintOptions.Printer")));
    const QByteArray saved = report.ToXml();
    // The edited name now stands in UTF-8, where "С" is D0 A1, although the value it replaces was
    // in code page 1251.
    QVERIFY2(saved.contains("ReportOptions.Name=\"\xD0\xA1\xD1\x87\xD0\xB5\xD1\x82 &amp; &quot;\xD0\xA4&quot;&#13;&#10;\""),
             saved.constData());
    QVERIFY(saved.contains("PrintOptions.Printer=\"\xD1\xF7\""));
    // AttributeAsWritten gives the bytes between the quotes with escapes left in, whereas
    // Attribute gives the decoded text. For an edited value these are the bytes that will be
    // saved.
    QCOMPARE(report.Root().AttributeAsWritten(QStringLiteral("PrintOptions.Printer")), QByteArray("\xD1\xF7"));
    QCOMPARE(report.Root().AttributeAsWritten(QStringLiteral("ReportOptions.Name")),
             QByteArray("\xD0\xA1\xD1\x87\xD0\xB5\xD1\x82 &amp; &quot;\xD0\xA4&quot;&#13;&#10;"));
    QCOMPARE(TReportTemplate::FromXml(saved).Name(), QStringLiteral("Счет & \"Ф\"\r\n"));

    // A file declared in a single-byte code page gets character references for what it cannot hold.
    TReportTemplate latin = TReportTemplate::FromXml(
        "<?xml version=\"1.0\" encoding=\"windows-1252\"?>\n<TfrxReport ReportOptions.Name=\"G\xE4ste\"/>\n");
    // Windows-1252 has no Ł, so it becomes a reference to its code point, 0x141 = 321. The
    // rewritten ä is expected as a reference too, 0xE4 = 228, although the page could hold it.
    latin.Root().SetAttribute(QStringLiteral("ReportOptions.Name"), QStringLiteral("Gäste Ł"));
    QVERIFY(latin.ToXml().contains("ReportOptions.Name=\"G&#228;ste &#321;\""));
    QCOMPARE(TReportTemplate::FromXml(latin.ToXml()).Name(), QStringLiteral("Gäste Ł"));
}

// The spellings found in files, including tiny remainders of floating-point arithmetic that stand
// for practically zero. They must be read with their exponent: dropping it would turn -4,44E-16
// into -4.44 and shift the object.
void TestReportTemplate::numbersAsWritten_data()
{
    QTest::addColumn<QString>("written");
    QTest::addColumn<double>("expected");
    QTest::newRow("comma") << QStringLiteral("18,89765") << 18.89765;
    QTest::newRow("point") << QStringLiteral("18.89765") << 18.89765;
    QTest::newRow("exponent with comma") << QStringLiteral("-4,44089209850063E-16") << -4.44089209850063e-16;
    QTest::newRow("exponent with point") << QStringLiteral("1.27328703136698E-15") << 1.27328703136698e-15;
    QTest::newRow("float noise") << QStringLiteral("210,015666666667") << 210.015666666667;
}

void TestReportTemplate::numbersAsWritten()
{
    QFETCH(QString, written);
    QFETCH(double, expected);
    TReportObject memo(QStringLiteral("TfrxMemoView"));
    memo.SetAttribute(QStringLiteral("Left"), written);
    QCOMPARE(memo.Left(), expected);
    // The number equals the stored one, so the setter must leave the text alone. It has to compare
    // the parsed values, since formatting the double anew would give another spelling, at least
    // for the rows with a comma.
    memo.SetNumber(QStringLiteral("Left"), expected);
    QCOMPARE(memo.Attribute(QStringLiteral("Left")), written);
}

void TestReportTemplate::flagsAsWritten_data()
{
    QTest::addColumn<QString>("written");
    QTest::addColumn<bool>("expected");
    QTest::newRow("True") << QStringLiteral("True") << true;
    QTest::newRow("true") << QStringLiteral("true") << true;
    QTest::newRow("False") << QStringLiteral("False") << false;
    QTest::newRow("false") << QStringLiteral("false") << false;
}

void TestReportTemplate::flagsAsWritten()
{
    QFETCH(QString, written);
    QFETCH(bool, expected);
    TReportObject memo(QStringLiteral("TfrxMemoView"));
    memo.SetAttribute(QStringLiteral("WordWrap"), written);
    // The default passed is the opposite of the expected result. If a spelling were not
    // recognised, Flag would fall back to the default and the case would fail instead of passing
    // by luck.
    QCOMPARE(memo.Flag(QStringLiteral("WordWrap"), !expected), expected);
    // Setting the value it has keeps the spelling.
    memo.SetFlag(QStringLiteral("WordWrap"), expected);
    QCOMPARE(memo.Attribute(QStringLiteral("WordWrap")), written);
}

// Three places where a memo's text can stand: the attribute Text, the attribute Memo.Text and the
// child element Memo.Text. Text() has to give the same result for them, including the CR LF from
// the references.
void TestReportTemplate::oldAndNewMemoText_data()
{
    QTest::addColumn<QByteArray>("memo");
    QTest::newRow("Text") << QByteArray("<TfrxMemoView Name=\"M\" Text=\"Zeile 1&#13;&#10;Zeile 2\"/>");
    QTest::newRow("Memo.Text of old files") << QByteArray("<TfrxMemoView Name=\"M\" Memo.Text=\"Zeile 1&#13;&#10;Zeile 2\"/>");
    QTest::newRow("Memo.Text element")
        << QByteArray("<TfrxMemoView Name=\"M\"><Memo.Text>Zeile 1&#13;&#10;Zeile 2</Memo.Text></TfrxMemoView>");
}

void TestReportTemplate::oldAndNewMemoText()
{
    QFETCH(QByteArray, memo);
    const TReportTemplate report = TReportTemplate::FromXml(Report(QByteArray(), memo + '\n'));
    const TReportObject *found = Find(report.Root(), QStringLiteral("M"));
    QVERIFY(found);
    QCOMPARE(found->Text(), QStringLiteral("Zeile 1\r\nZeile 2"));
}

// Kinds are passed as int, so the table and the failure message need no support for the enum type.
// The rows pin down names that a simple rule would get wrong: bar codes come in two spellings, and
// a dialog page is Unknown although its name ends in "Page" like the dot-matrix page.
void TestReportTemplate::classNames_data()
{
    QTest::addColumn<QString>("className");
    QTest::addColumn<int>("kind");
    QTest::newRow("old bar code spelling") << QStringLiteral("TfrxBarCodeView") << int(TReportObject::TKind::Barcode);
    QTest::newRow("2D bar code") << QStringLiteral("TfrxBarcode2DView") << int(TReportObject::TKind::Barcode);
    QTest::newRow("system memo") << QStringLiteral("TfrxSysMemoView") << int(TReportObject::TKind::Memo);
    QTest::newRow("dot-matrix page") << QStringLiteral("TfrxDMPPage") << int(TReportObject::TKind::Page);
    QTest::newRow("dot-matrix memo") << QStringLiteral("TfrxDMPMemoView") << int(TReportObject::TKind::Memo);
    QTest::newRow("dot-matrix line") << QStringLiteral("TfrxDMPLineView") << int(TReportObject::TKind::Line);
    QTest::newRow("detail band") << QStringLiteral("TfrxDetailData") << int(TReportObject::TKind::OtherBand);
    QTest::newRow("styles element") << QStringLiteral("Styles") << int(TReportObject::TKind::Container);
    QTest::newRow("dialog page") << QStringLiteral("TfrxDialogPage") << int(TReportObject::TKind::Unknown);
}

void TestReportTemplate::classNames()
{
    QFETCH(QString, className);
    QFETCH(int, kind);
    QCOMPARE(int(TReportObject(className).Kind()), kind);
}

// The layouts differ in what precedes the image file: a property name, a class name, a four-byte
// size, some of these or none. The reader has to find where the file begins, as a loader given the
// wrapping would not recognise the format.
void TestReportTemplate::pictureLayouts_data()
{
    QTest::addColumn<QByteArray>("data");
    const QByteArray png = ImageFile("PNG");
    const QByteArray bmp = ImageFile("BMP");
    const QByteArray jpeg = ImageFile("JPEG");
    QTest::newRow("VCL PNG object") << BinaryProperty("Data", Short("TPNGObject") + png);
    QTest::newRow("VCL third-party PNG class") << BinaryProperty("Data", Short("TdxPNGImage") + png);
    // Bitmaps and JPEGs have their own length between the class name and the file, while the PNG
    // rows do not. The four bytes must be skipped here and must not be skipped there.
    QTest::newRow("VCL bitmap with size") << BinaryProperty("Data", Short("TBitmap") + Size32(bmp.size()) + bmp);
    QTest::newRow("VCL JPEG with size") << BinaryProperty("Data", Short("TJPEGImage") + Size32(jpeg.size()) + jpeg);
    // The content decides, not the class name: a JPEG labelled as a PNG class still has to load.
    QTest::newRow("JPEG under a misleading class name") << BinaryProperty("Data", Short("TPNGObject") + jpeg);
    QTest::newRow("FMX PNG property") << BinaryProperty("PNG", png);
    QTest::newRow("class name and PNG without property") << Short("TPNGObject") + png;
    QTest::newRow("plain PNG file") << png;
}

void TestReportTemplate::pictureLayouts()
{
    QFETCH(QByteArray, data);
    TReportObject picture(QStringLiteral("TfrxPictureView"));
    // The bytes are stored as hex text, in capitals here and in small letters for the page below,
    // so both have to be accepted.
    picture.SetAttribute(QStringLiteral("Picture.PropData"), QString::fromLatin1(data.toHex().toUpper()));
    QImage image;
    QVERIFY(image.loadFromData(picture.PictureImage()));
    QCOMPARE(image.size(), QSize(3, 2));
    const QColor pixel = image.pixelColor(1, 1);
    // JPEG is lossy, so the red of 200 is only bounded and not compared exactly. The limits still
    // fail if red and blue are exchanged.
    QVERIFY2(pixel.red() > 150 && pixel.green() < 60 && pixel.blue() < 60, qPrintable(pixel.name()));
    // The same bytes as a page's background picture.
    TReportObject page(QStringLiteral("TfrxReportPage"));
    page.SetAttribute(QStringLiteral("BackPicture.PropData"), QString::fromLatin1(data.toHex()));
    QVERIFY(!ReportPictureImage(page.PictureData(QStringLiteral("BackPicture.PropData"))).isNull());
}

// Builds just enough of the two metafile headers for their size to be read; there are no drawing
// records behind them.
void TestReportTemplate::metafilePlaceholder_data()
{
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<QSize>("size");
    // An enhanced metafile header: record type 1, bounds 0,0 - 119,59 in pixels, " EMF" at offset 40.
    QByteArray emf(88, '\0');
    // The bounds are four numbers from offset 8 on; left and top stay 0, right goes to offset 16
    // and bottom to 20. They include the last pixel, so 0 to 119 is 120 wide and 0 to 59 is 60
    // high.
    qToLittleEndian<quint32>(1, emf.data());
    qToLittleEndian<quint32>(119, emf.data() + 16);
    qToLittleEndian<quint32>(59, emf.data() + 20);
    // Replaces four bytes by four, so the header keeps its length and the offsets stay right.
    emf.replace(40, 4, " EMF");
    // A placeable Windows metafile of 2 x 1 inches at 1440 units per inch.
    QByteArray wmf = QByteArray("\xD7\xCD\xC6\x9A\0\0", 6) + QByteArray(16, '\0');
    // Right edge, bottom edge and units per inch. The size in pixels is 2880 / 1440 * 96 = 192 by
    // 1440 / 1440 * 96 = 96.
    qToLittleEndian<qint16>(2880, wmf.data() + 10);
    qToLittleEndian<qint16>(1440, wmf.data() + 12);
    qToLittleEndian<quint16>(1440, wmf.data() + 14);
    QTest::newRow("EMF in TMetafile") << BinaryProperty("Data", Short("TMetafile") + emf) << QSize(120, 60);
    QTest::newRow("placeable WMF") << BinaryProperty("Data", Short("TMetafile") + wmf) << QSize(192, 96);
}

// Metafiles are not drawn, but show as a box of their size rather than as nothing.
void TestReportTemplate::metafilePlaceholder()
{
    QFETCH(QByteArray, data);
    QFETCH(QSize, size);
    // Starts as None, so the check below fails if the function does not report a format.
    TReportPictureFormat format = TReportPictureFormat::None;
    ReportPictureFile(data, &format);
    QVERIFY(format == TReportPictureFormat::Emf || format == TReportPictureFormat::Wmf);
    const QImage image = ReportPictureImage(data);
    QCOMPARE(image.size(), size);
    TReportObject picture(QStringLiteral("TfrxPictureView"));
    picture.SetAttribute(QStringLiteral("Picture.PropData"), QString::fromLatin1(data.toHex()));
    QImage shown;
    // PictureImage() has to deliver the placeholder as an encoded image that QImage can load, not
    // the metafile's own bytes, so callers need no special case for metafiles.
    QVERIFY(shown.loadFromData(picture.PictureImage()));
    QCOMPARE(shown.size(), size);
    // No picture at all is nothing, not an error.
    QVERIFY(TReportObject(QStringLiteral("TfrxPictureView")).PictureImage().isEmpty());
    QVERIFY(ReportPictureImage(QByteArray()).isNull());
}

// The writing direction of the first layout in the picture table. The wrapping is compared byte
// for byte, since Delphi programs have to read it, and taking it off again must return the very
// PNG that was put in, not a newly encoded one.
void TestReportTemplate::pictureStoredInDelphiLayout()
{
    const QByteArray png = ImageFile("PNG");
    QCOMPARE(ReportPictureData(png), BinaryProperty("Data", Short("TPNGObject") + png));
    TReportObject picture(QStringLiteral("TfrxPictureView"));
    picture.SetPictureData(ReportPictureData(png));
    QCOMPARE(picture.PictureImage(), png);
}

// Older files keep datasets and variables in the report's property stream "PropData".
void TestReportTemplate::propDataDatasetsAndVariables()
{
    // Builds one entry of a list in the stream: 01, the text with its length, then 00 as the end.
    // The explicit return type makes sure that finished bytes are returned, whatever type the
    // additions have.
    const auto item = [](const QByteArray &AText, bool ALong) -> QByteArray {
        // Long texts are marked 0C and have a four-byte length, short ones 06 and a single byte.
        // The single byte is wrapped in a QByteArray because adding two char values would give a
        // number instead of two bytes.
        const QByteArray length = ALong ? '\x0C' + Size32(AText.size()) : '\x06' + QByteArray(1, char(AText.size()));
        return '\x01' + length + AText + '\0';
    };
    // Each list opens with 01 and closes with 00. "Left" in front and "Style" behind are
    // properties the reader has to step over and the writer has to keep. The entry with a blank
    // before its name and no value starts a category; the entries after it belong to it, and the
    // blank is not part of the category's name.
    const QByteArray stream = Short("Left") + QByteArray("\x03\x88\x00", 3) + Short("Datasets") + '\x01'
                            + item(" DataSet=\"dsPersonen\" DataSetName=\"Personen\"", true) + '\0' + Short("Variables")
                            + '\x01' + item(" Name=\" KorvelIT\"", false) + item(" Name=\"ID\" Value=\"&#39;4711&#39;\"", true)
                            + item(" Name=\"Ort\" Value=\"'\xCC\xEE\xF1\xEA\xE2\xE0'\"", false) + '\0' + Short("Style")
                            + QByteArray("\x0E\x00", 2);
    // The memo is there for its charset 204, which tells the reader to take the bytes of the
    // variable "Ort" as code page 1251.
    const QByteArray xml = Report(" PropData=\"" + stream.toHex().toUpper() + "\"",
                                  "  <TfrxMemoView Name=\"M\" Font.Charset=\"204\" Text=\"x\"/>\n");
    TReportTemplate report = TReportTemplate::FromXml(xml);
    const QList<TReportTemplate::TDataset> datasets = {{QStringLiteral("dsPersonen"), QStringLiteral("Personen")}};
    QCOMPARE(report.Datasets(), datasets);
    const QList<TReportTemplate::TVariable> variables = {
        {QStringLiteral("KorvelIT"), QStringLiteral("ID"), QStringLiteral("'4711'")},
        {QStringLiteral("KorvelIT"), QStringLiteral("Ort"), QStringLiteral("'Москва'")}};
    QCOMPARE(report.Variables(), variables);
    QCOMPARE(report.Categories(), QStringList{QStringLiteral("KorvelIT")});

    // Loading for printing removes them; the datasets and the other properties stay.
    report.ClearVariables();
    QVERIFY(report.Variables().isEmpty());
    QCOMPARE(report.Datasets(), datasets);
    // The new variable is set after the old ones were removed from the stream. After reloading
    // there must be exactly one, so neither old variable may return and the new one may not be
    // read twice.
    report.SetVariable(QStringLiteral("KorvelIT"), QStringLiteral("ID"), QStringLiteral("'0815'"));
    const TReportTemplate saved = TReportTemplate::FromXml(report.ToXml());
    QCOMPARE(saved.Variables().size(), 1);
    QCOMPARE(saved.Variables().first().Value, QStringLiteral("'0815'"));
    QCOMPARE(saved.Datasets(), datasets);
    // The stream still begins with the property "Left", 04 4C 65 66 74 in hex, so it was cut and
    // put together again without touching its beginning.
    QVERIFY(saved.Root().Attribute(QStringLiteral("PropData")).startsWith(QString::fromLatin1(Short("Left").toHex().toUpper())));
}

// An element with text and child elements gets no line breaks inside, which would become part of its text.
void TestReportTemplate::textBesideChildrenSurvivesSave()
{
    // Text stands before and after the child element. InnerText joins the two pieces, "erster" and
    // "zweiter", with nothing between them, so even a single blank or line break added on saving
    // would show.
    const TReportTemplate report = TReportTemplate::FromXml(
        Report(QByteArray(), "  <Custom>erster<Teil Name=\"a\"><Unter/></Teil>zweiter</Custom>\n"));
    const TReportTemplate again = TReportTemplate::FromXml(report.ToXml());
    QCOMPARE(again.Root().Child(QStringLiteral("Custom"))->InnerText(), QStringLiteral("ersterzweiter"));
    QVERIFY(again == report);
}

// A main function without a window system, so the tests run on machines with no display. QImage
// and QColor work that way; a test that needs fonts or pixmaps would require QTEST_MAIN. The moc
// include below has to stay, because the Q_OBJECT class is defined in this source file and not in
// a header.
QTEST_GUILESS_MAIN(TestReportTemplate)
#include "tst_report_template.moc"
