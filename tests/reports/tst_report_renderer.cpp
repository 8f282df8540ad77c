/*
 * Lays out and draws report templates and judges the outcome by the texts drawn, by pixels of the
 * page image and by bytes of the exported PDF. A test typically takes a template from the test
 * data or from the XML helpers, wraps the person table in a data set, registers it as "Personen",
 * sets variables, and renders. DrawnTexts is read after rendering, because it reports what the
 * last rendering or export drew. The person table is the state the tests share, and it is built
 * anew before each run. The pixel helpers reduce an image to a bounding box or to run lengths, so
 * that expectations can be written in template pixels or barcode modules.
 */
#include "TTestVariables.h"
#include "desk/TPersonDataset.h"
#include "foundation/EBadgoraError.h"
#include "persons/TPersonTable.h"
#include "reports/TReportRenderer.h"
#include "reports/TReportTemplate.h"

#include <QFile>
#include <QGuiApplication>
#include <QHash>
#include <QImage>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <cmath>

namespace {

QString DataFile(const QString &AName)
{
    // TEST_DATA has to be a string literal supplied by the build, because it is joined with "/" at
    // compile time inside QStringLiteral.
    return QStringLiteral(TEST_DATA "/") + AName;
}

// Fills only the three fields the templates print or filter on. There is no check for an id that
// already exists; the test with doubled ids depends on that.
void AddPerson(TPersonTable &ATable, const QString &AId, const QString &AFirst, const QString &ALast)
{
    TPersonRecord record;
    record.cExtUserID = AId;
    record.cVorname = AFirst;
    record.cNachname = ALast;
    ATable.AppendRecord(record);
}

QByteArray PageXml(const QString &ABody, const QString &APageAttributes = QString())
{
    // An A4 page with 10 mm margins, which leaves 190 mm x 277 mm, about 718 x 1047 pixels at 96
    // dpi. APageAttributes lands inside the opening page tag, ABody between the tags, both
    // unescaped, so quotes within an expression must already be written as &quot;.
    const QString xml = QStringLiteral("<?xml version=\"1.0\" encoding=\"utf-8\"?><TfrxReport Version=\"6.9.3\">"
                                       "<TfrxReportPage Name=\"Page1\" PaperWidth=\"210\" PaperHeight=\"297\" "
                                       "LeftMargin=\"10\" RightMargin=\"10\" TopMargin=\"10\" BottomMargin=\"10\" ")
        + APageAttributes + QStringLiteral(">") + ABody + QStringLiteral("</TfrxReportPage></TfrxReport>");
    return xml.toUtf8();
}

// A page of 100 mm x 100 mm without margins, so that template pixels fall on whole image pixels at 96 dpi.
QByteArray CardXml(const QString &ABody)
{
    // 100 mm are about 378 pixels at 96 dpi, so an object at Left 20 with a width of 300 still
    // lies inside the image, and its left edge is image column 20.
    const QString xml = QStringLiteral("<?xml version=\"1.0\" encoding=\"utf-8\"?><TfrxReport Version=\"6.9.3\">"
                                       "<TfrxReportPage Name=\"Page1\" PaperWidth=\"100\" PaperHeight=\"100\" "
                                       "LeftMargin=\"0\" RightMargin=\"0\" TopMargin=\"0\" BottomMargin=\"0\">")
        + ABody + QStringLiteral("</TfrxReportPage></TfrxReport>");
    return xml.toUtf8();
}

bool IsDark(QRgb APixel)
{
    // Saturated colours count as dark too: qGray gives 87 for pure red and 39 for pure blue. White
    // paper and faint smoothed edges fall on the light side.
    return qGray(APixel) < 128;
}

// Bounding box of the pixels APredicate accepts; empty when there are none.
template <typename TPredicate>
QRect InkBox(const QImage &AImage, TPredicate APredicate)
{
    // A default QRect is null, and uniting it with another rectangle yields that other one, so the
    // first hit sets the box. Hits at (3, 4) and (7, 9) give QRect(3, 4, 5, 6), since both edge
    // pixels belong to the box.
    QRect box;
    for (int y = 0; y < AImage.height(); ++y)
        for (int x = 0; x < AImage.width(); ++x)
            if (APredicate(AImage.pixel(x, y)))
                box |= QRect(x, y, 1, 1);
    return box;
}

// Lengths of the alternating dark and light runs along a scan line, from the first dark pixel to the last.
QList<int> DarkLightRuns(const QImage &AImage, QPoint AStart, QPoint AStep, int ALength)
{
    // The result starts and ends with a dark run, so n bars give 2n - 1 entries, and a line
    // without dark pixels gives an empty list. The pixels light, dark, dark, light, dark, light,
    // light give 2, 1, 1. Every point from AStart over ALength steps must lie inside the image.
    QList<int> runs;
    bool dark = false;
    int trailingLight = 0;
    for (int i = 0; i < ALength; ++i) {
        const QPoint point = AStart + AStep * i;
        const bool pixelDark = IsDark(AImage.pixel(point));
        // Light pixels ahead of the first bar are skipped, so a scan may start in the blank area
        // before the code.
        if (runs.isEmpty()) {
            if (pixelDark) {
                runs.append(1);
                dark = true;
            }
            continue;
        }
        if (pixelDark == dark) {
            ++runs.last();
        } else {
            runs.append(1);
            dark = pixelDark;
        }
        // Holds the length of the current run while it is light and drops to 0 as soon as a dark
        // pixel follows.
        trailingLight = dark ? 0 : runs.last();
    }
    // The light run after the last bar is blank paper, not a gap between bars.
    if (trailingLight > 0)
        runs.removeLast();
    return runs;
}

// Run lengths in modules of a module pattern such as "1101001".
QList<int> PatternRuns(const QString &APattern)
{
    // "1101001" gives 2, 1, 1, 2, 1. Only the lengths are kept, so the pattern has to begin with a
    // bar to be comparable with the result of DarkLightRuns.
    QList<int> runs;
    for (qsizetype i = 0; i < APattern.size(); ++i) {
        if (i > 0 && APattern.at(i) == APattern.at(i - 1))
            ++runs.last();
        else
            runs.append(1);
    }
    return runs;
}

// A list of first names, one band per person that passes AFilter; the template variable "Wer" is the row's first name.
QByteArray FilteredListXml(const QString &AFilter)
{
    // The filter is passed in its readable form, such as <Personen."cExtUserID"> = <ID>, and
    // escaped here, because its angle brackets and quotes would otherwise break the attribute. The
    // bands are 20 pixels high, so the nine persons of the filter test need at most 180 pixels and
    // page 0 shows each row that passes.
    const QString xml =
        QStringLiteral("<?xml version=\"1.0\" encoding=\"utf-8\"?><TfrxReport Version=\"6.9.3\">"
                       "<Variables><item Name=\" KorvelIT\"/><item Name=\"ID\" Value=\"''\"/>"
                       "<item Name=\"Wer\" Value=\"&lt;Personen.&quot;cVorname&quot;&gt;\"/></Variables>"
                       "<TfrxReportPage Name=\"Page1\" PaperWidth=\"210\" PaperHeight=\"297\" LeftMargin=\"10\" "
                       "RightMargin=\"10\" TopMargin=\"10\" BottomMargin=\"10\">"
                       "<TfrxMasterData Name=\"Daten\" Left=\"0\" Top=\"0\" Width=\"700\" Height=\"20\" "
                       "DataSetName=\"Personen\" Filter=\"") +
        AFilter.toHtmlEscaped() +
        QStringLiteral("\"><TfrxMemoView Name=\"Name\" Left=\"0\" Top=\"0\" Width=\"200\" Height=\"20\" "
                       "Text=\"[Personen.&quot;cVorname&quot;]\"/></TfrxMasterData></TfrxReportPage></TfrxReport>");
    return xml.toUtf8();
}

// The person table as a data set that counts the rows a layout looks at.
class TCountingPersonDataset : public TPersonDataset {
public:
    using TPersonDataset::TPersonDataset;
    // Counts each call, also one that selects the same row again. The call has to be passed on, or
    // the base class would not move to the row and the fields read afterwards would belong to
    // another person.
    void SetCurrentRow(int ARow) override
    {
        ++FiRowsSelected;
        TPersonDataset::SetCurrentRow(ARow);
    }
    int FiRowsSelected = 0;
};

// Global because a Qt message handler is a plain function without a context argument. A test has
// to reset it before counting.
int GUnknownKindLines = 0;

// Counts info messages that mention TfrxRichView and passes nothing on, so while it is installed
// all other log output is swallowed as well.
void CountUnknownKindLines(QtMsgType AType, const QMessageLogContext &, const QString &AMessage)
{
    if (AType == QtInfoMsg && AMessage.contains(QStringLiteral("TfrxRichView")))
        ++GUnknownKindLines;
}

} // namespace

// Qt Test calls the private slots as tests and feeds a test once per row of the slot of the same
// name ending in _data.
class TestReportRenderer : public QObject {
    Q_OBJECT

private slots:
    // Runs before each test function and before each data row, so persons added or a table filter
    // set by one run are gone in the next. The ids 1 to 3 and the order of the rows are what the
    // expected texts below are built on.
    void init()
    {
        FTable = std::make_unique<TPersonTable>();
        FTable->Open();
        AddPerson(*FTable, QStringLiteral("1"), QStringLiteral("Anna"), QStringLiteral("Albrecht"));
        AddPerson(*FTable, QStringLiteral("2"), QStringLiteral("Bernd"), QStringLiteral("Brandt"));
        AddPerson(*FTable, QStringLiteral("3"), QStringLiteral("Seamus"), QStringLiteral("O'Neill"));
    }

    void filterPrintsOnlyThePersonWithThatId()
    {
        const TReportTemplate report = TReportTemplate::Load(DataFile(QStringLiteral("card_filter.fr3")));
        TPersonDataset dataset(*FTable);
        TTestVariables variables;
        // The filter of the template compares the person's id with this variable, so it has to be
        // set before the renderer lays out the pages.
        variables.Set(QStringLiteral("ID"), QStringLiteral("2"));
        TReportRenderer renderer(report, variables);
        renderer.AddDataset(QStringLiteral("Personen"), &dataset);
        QCOMPARE(renderer.PageCount(), 1);
        const QImage second = renderer.RenderPageImage(0, 96);
        // The drawn texts come in the order of drawing: first name, last name, id.
        QCOMPARE(renderer.DrawnTexts(),
                 QStringList({QStringLiteral("Bernd"), QStringLiteral("Brandt"), QStringLiteral("2")}));

        variables.Set(QStringLiteral("ID"), QStringLiteral("1"));
        // The second id gets a renderer of its own, while template, variables and data set are
        // shared with the first.
        TReportRenderer other(report, variables);
        other.AddDataset(QStringLiteral("Personen"), &dataset);
        const QImage first = other.RenderPageImage(0, 96);
        QCOMPARE(other.DrawnTexts(),
                 QStringList({QStringLiteral("Anna"), QStringLiteral("Albrecht"), QStringLiteral("1")}));
        // Ties the list of drawn texts to real output: the two cards must also differ in their
        // pixels.
        QVERIFY(first != second);
    }

    void imageHasPaperSizeOfLandscapeCard()
    {
        const TReportTemplate report = TReportTemplate::Load(DataFile(QStringLiteral("card_filter.fr3")));
        TTestVariables variables;
        // No data set is registered here. The page still has to come out in its full paper size.
        TReportRenderer renderer(report, variables);
        const QImage image = renderer.RenderPageImage(0, 300);
        // 85.6 mm x 54 mm at 300 dpi.
        QCOMPARE(image.width(), 1011);
        // 54 / 25.4 * 300 is 637.8 and 85.6 / 25.4 * 300 is 1011.02, so the sizes are rounded to
        // the nearest pixel rather than cut off.
        QCOMPARE(image.height(), 638);
        // Shows that the paper is painted white and not left transparent or unset.
        QCOMPARE(image.pixelColor(2, 2), QColor(Qt::white));
    }

    void noMatchingPersonPrintsNoBand()
    {
        const TReportTemplate report = TReportTemplate::Load(DataFile(QStringLiteral("card_filter.fr3")));
        TPersonDataset dataset(*FTable);
        TTestVariables variables;
        variables.Set(QStringLiteral("ID"), QStringLiteral("99"));
        TReportRenderer renderer(report, variables);
        renderer.AddDataset(QStringLiteral("Personen"), &dataset);
        // An empty result still gives one page, which is then blank, rather than a report without
        // pages.
        QCOMPARE(renderer.PageCount(), 1);
        renderer.RenderPageImage(0);
        QVERIFY(renderer.DrawnTexts().isEmpty());
    }

    // A filter on the person's id is answered from the table's id index; what passes must stay exactly what
    // the filter says: letter case counts, doubled ids print twice, hidden rows never, numbers compare as numbers,
    // and a value that depends on the row is compared row by row.
    void idFilterPrintsExactlyThePassingRows_data()
    {
        QTest::addColumn<QString>("filter");
        QTest::addColumn<QVariant>("id");
        QTest::addColumn<QString>("tableFilter");
        QTest::addColumn<QStringList>("printed");
        // The default form of the filter, with the row's field on the left. The rows below replace
        // it where the position or the kind of the other operand matters. The expected names are
        // those of the persons from init and of the six added by the test, in table order.
        const QString idFirst = QStringLiteral("<Personen.\"cExtUserID\"> = <ID>");
        QTest::newRow("the person of the id")
            << idFirst << QVariant(QStringLiteral("2")) << QString() << QStringList{QStringLiteral("Bernd")};
        QTest::newRow("id on the left") << QStringLiteral("<ID> = <Personen.\"cExtUserID\">")
                                        << QVariant(QStringLiteral("2")) << QString()
                                        << QStringList{QStringLiteral("Bernd")};
        QTest::newRow("letter case counts, upper")
            << idFirst << QVariant(QStringLiteral("A7")) << QString() << QStringList{QStringLiteral("Dora")};
        QTest::newRow("letter case counts, lower")
            << idFirst << QVariant(QStringLiteral("a7")) << QString() << QStringList{QStringLiteral("Carla")};
        QTest::newRow("doubled id prints twice") << idFirst << QVariant(QStringLiteral("5")) << QString()
                                                 << QStringList{QStringLiteral("Emil"), QStringLiteral("Frida")};
        QTest::newRow("unknown id") << idFirst << QVariant(QStringLiteral("9")) << QString() << QStringList();
        // Bernd has the id 2 but the last name Brandt, so the table filter hides him. A lookup by
        // id that ignored the table filter would still print him.
        QTest::newRow("hidden by the table filter")
            << idFirst << QVariant(QStringLiteral("2")) << QStringLiteral("Albrecht") << QStringList();
        QTest::newRow("shown by the table filter") << idFirst << QVariant(QStringLiteral("1"))
                                                   << QStringLiteral("Albrecht") << QStringList{QStringLiteral("Anna")};
        // As a number, 2 equals both "2" and "02", so Gerd is printed as well. The text "2" in the
        // first row of this table matches Bernd alone.
        QTest::newRow("number compares as number") << idFirst << QVariant(qint64(2)) << QString()
                                                   << QStringList{QStringLiteral("Bernd"), QStringLiteral("Gerd")};
        // Both sides come from the row, so no single id can be looked up in advance. Hans is the
        // one person whose id and first name are equal.
        QTest::newRow("other field of the row")
            << QStringLiteral("<Personen.\"cExtUserID\"> = <Personen.\"cVorname\">") << QVariant(QStringLiteral("2"))
            << QString() << QStringList{QStringLiteral("Hans")};
        // Here the right side looks like a plain variable, but the template defines "Wer" as the
        // first name of the current row, so its value changes from row to row. The invalid
        // QVariant leaves ID unset.
        QTest::newRow("template variable reading the row")
            << QStringLiteral("<Personen.\"cExtUserID\"> = <Wer>") << QVariant() << QString()
            << QStringList{QStringLiteral("Hans")};
    }

    void idFilterPrintsExactlyThePassingRows()
    {
        QFETCH(QString, filter);
        QFETCH(QVariant, id);
        QFETCH(QString, tableFilter);
        QFETCH(QStringList, printed);
        // These persons exist for single data rows: two ids that differ in letter case, one id
        // used twice, one with a leading zero, and one that equals the first name.
        AddPerson(*FTable, QStringLiteral("a7"), QStringLiteral("Carla"), QStringLiteral("Conrad"));
        AddPerson(*FTable, QStringLiteral("A7"), QStringLiteral("Dora"), QStringLiteral("Conrad"));
        AddPerson(*FTable, QStringLiteral("5"), QStringLiteral("Emil"), QStringLiteral("Engel"));
        AddPerson(*FTable, QStringLiteral("5"), QStringLiteral("Frida"), QStringLiteral("Engel"));
        AddPerson(*FTable, QStringLiteral("02"), QStringLiteral("Gerd"), QStringLiteral("Graf"));
        AddPerson(*FTable, QStringLiteral("Hans"), QStringLiteral("Hans"), QStringLiteral("Huber"));
        // The filter is set after the persons are appended and before the data set and the
        // renderer are created.
        if (!tableFilter.isEmpty())
            FTable->SetFilter({TPersonField::cNachname}, tableFilter, false);
        const TReportTemplate report = TReportTemplate::FromXml(FilteredListXml(filter));
        TPersonDataset dataset(*FTable);
        TTestVariables variables;
        if (id.isValid())
            variables.Set(QStringLiteral("ID"), id);
        TReportRenderer renderer(report, variables);
        renderer.AddDataset(QStringLiteral("Personen"), &dataset);
        renderer.RenderPageImage(0);
        // Compares the whole list, so a missing row, an extra row and a wrong order all fail.
        QCOMPARE(renderer.DrawnTexts(), printed);
    }

    // A card among many persons looks at its person's row only, not at every row of the table.
    void cardFilterLooksAtThePersonOnly()
    {
        // Adds the ids 4 to 199, which makes 199 persons together with the three from init.
        for (int i = 4; i < 200; ++i)
            AddPerson(*FTable, QString::number(i), QStringLiteral("Vorname %1").arg(i), QStringLiteral("Nachname"));
        const TReportTemplate report = TReportTemplate::Load(DataFile(QStringLiteral("card_filter.fr3")));
        TCountingPersonDataset dataset(*FTable);
        TTestVariables variables;
        variables.Set(QStringLiteral("ID"), QStringLiteral("150"));
        TReportRenderer renderer(report, variables);
        renderer.AddDataset(QStringLiteral("Personen"), &dataset);
        QCOMPARE(renderer.PageCount(), 1);
        // Has to stand between the page count and the rendering: the page count already forces the
        // filter to be evaluated, while drawing may select the row again and raise the counter. A
        // search row by row would have counted up to 199 here.
        QCOMPARE(dataset.FiRowsSelected, 1);
        renderer.RenderPageImage(0);
        QCOMPARE(renderer.DrawnTexts().first(), QStringLiteral("Vorname 150"));
    }

    void singleQuoteInNamePrintsOnce()
    {
        const TReportTemplate report = TReportTemplate::Load(DataFile(QStringLiteral("card_filter.fr3")));
        TPersonDataset dataset(*FTable);
        TTestVariables variables;
        variables.Set(QStringLiteral("ID"), QStringLiteral("3"));
        TReportRenderer renderer(report, variables);
        renderer.AddDataset(QStringLiteral("Personen"), &dataset);
        renderer.RenderPageImage(0);
        // contains compares whole list entries, so a name drawn with a doubled quote would not
        // match.
        QVERIFY(renderer.DrawnTexts().contains(QStringLiteral("O'Neill")));
    }

    void pictureFromFileLinkIsDrawn()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString photo = dir.filePath(QStringLiteral("rot.png"));
        // One solid colour makes the check independent of how the picture is scaled into its
        // frame, as long as it covers the middle.
        QImage red(20, 30, QImage::Format_RGB32);
        red.fill(Qt::red);
        QVERIFY(red.save(photo));

        const TReportTemplate report = TReportTemplate::Load(DataFile(QStringLiteral("card_filter.fr3")));
        TTestVariables variables;
        variables.Set(QStringLiteral("FotoPath"), photo);
        TReportRenderer renderer(report, variables);
        const QImage image = renderer.RenderPageImage(0, 192);
        // The picture covers 10..90 x 20..120 template pixels; at 192 dpi its middle lies at (100, 140).
        QCOMPARE(image.pixelColor(100, 140), QColor(Qt::red));
        // Image pixel (200, 140) is template pixel (100, 70), just right of the picture's edge at
        // 90, so the picture must not spill over its frame.
        QCOMPARE(image.pixelColor(200, 140), QColor(Qt::white));
    }

    void missingPictureDrawsNothing()
    {
        const TReportTemplate report = TReportTemplate::Load(DataFile(QStringLiteral("card_filter.fr3")));
        TTestVariables variables;
        variables.Set(QStringLiteral("FotoPath"), QStringLiteral("/gibt/es/nicht.png"));
        TReportRenderer renderer(report, variables);
        const QImage image = renderer.RenderPageImage(0, 192);
        // A file that cannot be found neither stops the rendering nor leaves a mark: the spot that
        // is red in the test above stays white.
        QCOMPARE(image.pixelColor(100, 140), QColor(Qt::white));
    }

    void pageWithoutMasterBandPrintsOnce()
    {
        // The memo sits directly on the page and not in a band, so the three rows of the
        // registered data set must not multiply the page.
        const TReportTemplate report = TReportTemplate::FromXml(PageXml(QStringLiteral(
            "<TfrxMemoView Name=\"Memo1\" Left=\"0\" Top=\"0\" Width=\"200\" Height=\"20\" Text=\"Hallo [Name]\"/>")));
        TPersonDataset dataset(*FTable);
        TTestVariables variables;
        variables.Set(QStringLiteral("Name"), QStringLiteral("Welt"));
        TReportRenderer renderer(report, variables);
        renderer.AddDataset(QStringLiteral("Personen"), &dataset);
        QCOMPARE(renderer.PageCount(), 1);
        renderer.RenderPageImage(0);
        QCOMPARE(renderer.DrawnTexts(), QStringList({QStringLiteral("Hallo Welt")}));
    }

    void rowsThatDoNotFitStartANewPage()
    {
        // Printable height: 277 mm = about 1047 px; bands of 400 px from Top 100 fit twice per page.
        const TReportTemplate report = TReportTemplate::FromXml(PageXml(QStringLiteral(
            "<TfrxPageHeader Name=\"Kopf\" Left=\"0\" Top=\"0\" Width=\"700\" Height=\"30\">"
            "<TfrxMemoView Name=\"Titel\" Left=\"0\" Top=\"0\" Width=\"200\" Height=\"20\" Text=\"Liste\"/>"
            "</TfrxPageHeader>"
            "<TfrxMasterData Name=\"Daten\" Left=\"0\" Top=\"100\" Width=\"700\" Height=\"400\" DataSetName=\"Personen\">"
            "<TfrxMemoView Name=\"Name\" Left=\"0\" Top=\"0\" Width=\"200\" Height=\"20\" "
            "Text=\"[Personen.&quot;cNachname&quot;]\"/></TfrxMasterData>")));
        TPersonDataset dataset(*FTable);
        TTestVariables variables;
        TReportRenderer renderer(report, variables);
        renderer.AddDataset(QStringLiteral("Personen"), &dataset);
        // Three bands need 1200 pixels, more than the page offers, so the third person moves to a
        // second page.
        QCOMPARE(renderer.PageCount(), 2);
        renderer.RenderPageImage(0);
        QCOMPARE(renderer.DrawnTexts(),
                 QStringList({QStringLiteral("Liste"), QStringLiteral("Albrecht"), QStringLiteral("Brandt")}));
        // The page header is printed again on the second page, and the drawn texts start afresh
        // with each rendered page.
        renderer.RenderPageImage(1);
        QCOMPARE(renderer.DrawnTexts(), QStringList({QStringLiteral("Liste"), QStringLiteral("O'Neill")}));
    }

    void filteredTableGivesOnlyVisibleRows()
    {
        FTable->SetFilter({TPersonField::cNachname}, QStringLiteral("Brandt"), false);
        // Makes sure that the filter took effect: RowCount gives the visible rows, of which there
        // is one out of three.
        QCOMPARE(FTable->RowCount(), 1);
        const TReportTemplate report = TReportTemplate::FromXml(PageXml(QStringLiteral(
            "<TfrxMasterData Name=\"Daten\" Left=\"0\" Top=\"0\" Width=\"700\" Height=\"20\" DataSetName=\"Personen\">"
            "<TfrxMemoView Name=\"Name\" Left=\"0\" Top=\"0\" Width=\"200\" Height=\"20\" "
            "Text=\"[Personen.&quot;cVorname&quot;]\"/></TfrxMasterData>")));
        TPersonDataset dataset(*FTable);
        TTestVariables variables;
        TReportRenderer renderer(report, variables);
        renderer.AddDataset(QStringLiteral("Personen"), &dataset);
        renderer.RenderPageImage(0);
        QCOMPARE(renderer.DrawnTexts(), QStringList({QStringLiteral("Bernd")}));
    }

    void ellipseIsFilledAndOffsetByMargins()
    {
        // Margins of 10 mm are about 37.8 px at 96 dpi; the ellipse spans 100 px from there.
        const TReportTemplate report = TReportTemplate::FromXml(PageXml(QStringLiteral(
            "<TfrxShapeView Name=\"Kreis\" Left=\"0\" Top=\"0\" Width=\"100\" Height=\"100\" "
            "Shape=\"skEllipse\" Fill.BackColor=\"255\" Frame.Color=\"255\"/>")));
        TTestVariables variables;
        TReportRenderer renderer(report, variables);
        // The colour 255 in the template is red, because the lowest byte holds the red part.
        const QImage image = renderer.RenderPageImage(0, 96);
        // The middle of the ellipse lies at 37.8 + 50, about pixel 88. Without the margins the
        // middle would be at 50 and this point just outside the ellipse.
        QCOMPARE(image.pixelColor(88, 88), QColor(Qt::red));
        // Inside the bounding box but about 68 pixels from the middle, beyond the radius of 50. A
        // filled rectangle would be red here.
        QCOMPARE(image.pixelColor(40, 40), QColor(Qt::white));
        // Lies in the left margin. If the margins were ignored, this point would fall inside the
        // ellipse and be red.
        QCOMPARE(image.pixelColor(20, 88), QColor(Qt::white));
    }

    void memoExpressionErrorNamesTheObject()
    {
        const TReportTemplate report = TReportTemplate::FromXml(PageXml(QStringLiteral(
            "<TfrxMemoView Name=\"Memo1\" Left=\"0\" Top=\"0\" Width=\"200\" Height=\"20\" Text=\"[1 +]\"/>")));
        TTestVariables variables;
        TReportRenderer renderer(report, variables);
        // Rendering to an image reports a broken expression by throwing, while the PDF export
        // returns false with an error text. QFAIL covers the case that nothing is thrown.
        try {
            renderer.RenderPageImage(0);
            QFAIL("kein Fehler");
        } catch (const EBadgoraError &error) {
            // The object's name comes first in the message, so that the faulty memo can be found
            // in the template.
            QVERIFY2(error.Message().startsWith(QStringLiteral("Memo1: Fehler im Ausdruck")), qPrintable(error.Message()));
        }
    }

    void pdfExportWritesAndReplacesFile()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString path = dir.filePath(QStringLiteral("karte.pdf"));
        {
            // The inner block closes the old file, and so writes it out, before the export opens
            // the same path. Its 100000 bytes are meant to outlast a shorter PDF if the export
            // wrote over the file without cutting it.
            QFile old(path);
            QVERIFY(old.open(QIODevice::WriteOnly));
            old.write(QByteArray(100000, 'x'));
        }
        const TReportTemplate report = TReportTemplate::Load(DataFile(QStringLiteral("card_filter.fr3")));
        TPersonDataset dataset(*FTable);
        TTestVariables variables;
        variables.Set(QStringLiteral("ID"), QStringLiteral("1"));
        TReportRenderer renderer(report, variables);
        renderer.AddDataset(QStringLiteral("Personen"), &dataset);
        QString error;
        QVERIFY2(renderer.ExportPdf(path, error), qPrintable(error));
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray content = file.readAll();
        QVERIFY(content.startsWith("%PDF"));
        // A long run of the old filler would mean that the rest of the old file is still there
        // behind the new content.
        QVERIFY(!content.contains(QByteArray(1000, 'x')));
        // The card is 85.6 mm x 54 mm landscape: about 242.6 x 153.1 points.
        const QRegularExpressionMatch box =
            QRegularExpression(QStringLiteral("/MediaBox \\[0 0 ([0-9.]+) ([0-9.]+)\\]")).match(QString::fromLatin1(content));
        // Has to pass before the captured numbers are read; without a match they would be empty
        // texts.
        QVERIFY(box.hasMatch());
        QVERIFY2(qAbs(box.captured(1).toDouble() - 242.6) < 1, qPrintable(box.captured(0)));
        QVERIFY2(qAbs(box.captured(2).toDouble() - 153.1) < 1, qPrintable(box.captured(0)));
        // Qt writes document information as UTF-16 big endian.
        const QByteArray creator(reinterpret_cast<const char *>(u"KorvelIT"), 16);
        // The 8 characters are read as 16 bytes in the order of the machine. On a little-endian
        // machine, swapping each pair gives the big endian form, so K, stored as 4B 00, becomes 00
        // 4B. There is no byte order mark in the pattern, so it also matches in the middle of a
        // longer string. The number 16 has to follow the text if that changes.
        QByteArray creatorBigEndian;
        for (qsizetype i = 0; i + 1 < creator.size(); i += 2)
            creatorBigEndian.append(creator.at(i + 1)).append(creator.at(i));
        QVERIFY(content.contains("KorvelIT") || content.contains(creatorBigEndian));
        // An export fills the list of drawn texts just as rendering to an image does.
        QCOMPARE(renderer.DrawnTexts(),
                 QStringList({QStringLiteral("Anna"), QStringLiteral("Albrecht"), QStringLiteral("1")}));
    }

    void pdfExportIntoMissingFolderFails()
    {
        const TReportTemplate report = TReportTemplate::Load(DataFile(QStringLiteral("card_filter.fr3")));
        TTestVariables variables;
        TReportRenderer renderer(report, variables);
        QString error;
        // A target that cannot be written is reported by the return value and a non-empty error
        // text, not by an exception.
        QVERIFY(!renderer.ExportPdf(QStringLiteral("/gibt/es/nicht/karte.pdf"), error));
        QVERIFY(!error.isEmpty());
    }

    void unknownObjectIsSkipped()
    {
        const TReportTemplate report = TReportTemplate::FromXml(PageXml(QStringLiteral(
            "<TfrxRichView Name=\"Hinweis\" Left=\"0\" Top=\"0\" Width=\"300\" Height=\"60\"/>"
            "<TfrxRichView Name=\"Hinweis2\" Left=\"0\" Top=\"60\" Width=\"300\" Height=\"30\"/>"
            "<TfrxMemoView Name=\"Memo1\" Left=\"0\" Top=\"100\" Width=\"200\" Height=\"20\" Text=\"danach\"/>")));
        TTestVariables variables;
        TReportRenderer renderer(report, variables);
        // The counter is global, so it is reset right before the handler that uses it is
        // installed.
        GUnknownKindLines = 0;
        const QtMessageHandler previous = qInstallMessageHandler(CountUnknownKindLines);
        // Rendered twice on purpose: two objects of the unknown kind in two passes are met four
        // times, and the log must still hold a single line.
        QImage image = renderer.RenderPageImage(0);
        image = renderer.RenderPageImage(0);
        // Put back before the checks, because a failed check returns from the function at once and
        // would leave the counting handler installed for the tests that follow.
        qInstallMessageHandler(previous);
        QVERIFY(!image.isNull());
        // The memo behind the two unknown objects is still drawn, so skipping them does not end
        // the page.
        QCOMPARE(renderer.DrawnTexts(), QStringList({QStringLiteral("danach")}));
        // One line per object kind, however often it occurs.
        QCOMPARE(GUnknownKindLines, 1);
    }

    void pdfExportWithExpressionErrorFails()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString path = dir.filePath(QStringLiteral("fehler.pdf"));
        const TReportTemplate report = TReportTemplate::FromXml(PageXml(QStringLiteral(
            "<TfrxMemoView Name=\"Memo7\" Left=\"0\" Top=\"0\" Width=\"200\" Height=\"20\" Text=\"[Unbekannt]\"/>")));
        TTestVariables variables;
        TReportRenderer renderer(report, variables);
        QString error;
        QVERIFY(!renderer.ExportPdf(path, error));
        // The expression names something unknown, which shows up only when the text is evaluated,
        // that is during the export. The message carries the object's name as it does when
        // rendering an image.
        QVERIFY2(error.startsWith(QStringLiteral("Memo7: ")), qPrintable(error));
        // A failed export must not leave a partly written file behind.
        QVERIFY(!QFile::exists(path));
    }

    void code128BarsFollowTheModulePattern_data()
    {
        QTest::addColumn<int>("rotation");
        QTest::addColumn<QString>("geometry");
        QTest::addColumn<QString>("sizing");
        QTest::addColumn<double>("dpi");
        QTest::addColumn<QPoint>("start");
        QTest::addColumn<QPoint>("step");
        QTest::addColumn<int>("length");
        QTest::addColumn<double>("module");

        // The object lies at (20, 20); the scan line crosses the bars 5 pixels from their upright top edge,
        // starting where an upright code starts.
        const QString wide = QStringLiteral("Width=\"200\" Height=\"60\"");
        // For a quarter turn the object's sides are swapped, so it covers x 20 to 79 and y 20 to
        // 219.
        const QString tall = QStringLiteral("Width=\"60\" Height=\"200\"");
        const QString zoom2 = QStringLiteral("Zoom=\"2\"");
        // The code has 57 modules, so at two pixels each it takes 114 of the 200 pixels. The scan
        // covers the whole width, and the blank rest is dropped by DarkLightRuns.
        QTest::newRow("upright, two pixels per module at zoom 2")
            << 0 << wide << zoom2 << 96.0 << QPoint(20, 25) << QPoint(1, 0) << 200 << 2.0;
        // Turning moves the upright top edge to the left side. The scan line therefore runs at x =
        // 25, five pixels from that edge, and climbs from the last row, 219.
        QTest::newRow("turned 90 degrees reads upwards from the bottom left")
            << 90 << tall << zoom2 << 96.0 << QPoint(25, 219) << QPoint(0, -1) << 200 << 2.0;
        // The top edge now lies at the bottom, so the line is at y = 74, five pixels above the
        // last row 79, and runs from right to left.
        QTest::newRow("turned 180 degrees reads leftwards from the bottom right")
            << 180 << wide << zoom2 << 96.0 << QPoint(219, 74) << QPoint(-1, 0) << 200 << 2.0;
        // The top edge lies on the right, so the line is at x = 74 and runs downwards.
        QTest::newRow("turned 270 degrees reads downwards from the top right")
            << 270 << tall << zoom2 << 96.0 << QPoint(74, 20) << QPoint(0, 1) << 200 << 2.0;
        // Four pixels per module would need 228 pixels. With 171 available, the 57 modules shrink
        // to three pixels each.
        QTest::newRow("zoom 4 too wide for the object shrinks to its width")
            << 0 << QStringLiteral("Width=\"171\" Height=\"60\"") << QStringLiteral("Zoom=\"4\"") << 96.0
            << QPoint(20, 25) << QPoint(1, 0) << 171 << 3.0;
        // The numbers are the 96 dpi values times 3.125: the start (20, 25) becomes about (62,
        // 78), the width 171 about 534, and three pixels per module become 9.375. The scan is
        // slightly longer so that rounding does not cut off the last bar.
        QTest::newRow("AutoSize off stretches to the width, at 300 dpi")
            << 0 << QStringLiteral("Width=\"171\" Height=\"60\"") << QStringLiteral("AutoSize=\"False\"") << 300.0
            << QPoint(62, 78) << QPoint(1, 0) << 536 << 3.0 * 300 / 96;
    }

    void code128BarsFollowTheModulePattern()
    {
        QFETCH(int, rotation);
        QFETCH(QString, geometry);
        QFETCH(QString, sizing);
        QFETCH(double, dpi);
        QFETCH(QPoint, start);
        QFETCH(QPoint, step);
        QFETCH(int, length);
        QFETCH(double, module);
        const TReportTemplate report = TReportTemplate::FromXml(CardXml(
            QStringLiteral("<TfrxBarcodeView Name=\"Strich\" Left=\"20\" Top=\"20\" %1 %2 Rotation=\"%3\" "
                           "BarType=\"bcCode128\" Expression=\"&lt;ID&gt;\"/>")
                .arg(geometry, sizing)
                .arg(rotation)));
        TTestVariables variables;
        variables.Set(QStringLiteral("ID"), QStringLiteral("4711"));
        TReportRenderer renderer(report, variables);
        const QImage image = renderer.RenderPageImage(0, dpi);
        // For barcodes, the list of drawn texts holds the encoded data, here the value of the
        // variable in the expression.
        QCOMPARE(renderer.DrawnTexts(), QStringList({QStringLiteral("4711")}));

        // Code 128 set C: start C, "47", "11", check value 71, stop.
        const QList<int> expected =
            PatternRuns(QStringLiteral("110100111001000111011011000100100100110100001100011101011"));
        // The check value in the pattern is (105 + 1 * 47 + 2 * 11) mod 103 = 174 mod 103 = 71,
        // where 105 is the value of start C. Four symbols of 11 modules and the stop of 13 make
        // the 57 modules.
        const QList<int> pixels = DarkLightRuns(image, start, step, length);
        QList<int> modules;
        // Rounding takes up uneven edges: at 9.375 pixels per module a run of 19 pixels gives 2.03
        // and counts as two modules.
        for (int run : pixels)
            modules.append(qRound(run / module));
        QCOMPARE(modules, expected);
    }

    void linearCodesDrawTheirBars_data()
    {
        QTest::addColumn<QString>("barType");
        QTest::addColumn<QString>("data");
        QTest::addColumn<bool>("checkSum");
        // Expected bars follow from the code's structure. EAN-13 has 6 guard bars and 12 digits of
        // two bars, 30 in all; EAN-8 has 6 + 8 * 2 = 22.
        QTest::addColumn<int>("bars");

        QTest::newRow("EAN-13 of four digits is padded, not an add-on") << "bcCodeEAN13" << "4711" << false << 30;
        QTest::newRow("EAN-13 with its check digit") << "bcCodeEAN13" << "4006381333931" << false << 30;
        QTest::newRow("EAN-8 of eight digits keeps its check digit") << "bcCodeEAN8" << "12345670" << false << 22;
        // The bar count does not depend on the digit's value, so this row shows that such a number
        // is drawn and not refused.
        QTest::newRow("EAN-13 with a wrong check digit is drawn as written") << "bcCodeEAN13" << "4006381333932" << false
                                                                             << 30;
        // Code 39 uses five bars per character. ABC with the start and stop characters makes 25,
        // and the check character adds another five.
        QTest::newRow("Code 39 without check character") << "bcCode39" << "ABC" << false << 25;
        QTest::newRow("Code 39 with check character") << "bcCode39" << "ABC" << true << 30;
        // Two bars to start, five for each of the two pairs of digits and two to stop make 14.
        QTest::newRow("2 of 5 interleaved") << "bcCode2_5_interleaved" << "1234" << false << 14;
    }

    void linearCodesDrawTheirBars()
    {
        QFETCH(QString, barType);
        QFETCH(QString, data);
        QFETCH(bool, checkSum);
        QFETCH(int, bars);
        const TReportTemplate report = TReportTemplate::FromXml(CardXml(
            QStringLiteral("<TfrxBarcodeView Name=\"Strich\" Left=\"20\" Top=\"20\" Width=\"300\" Height=\"60\" "
                           "Zoom=\"2\" BarType=\"%1\" CalcCheckSum=\"%2\" Text=\"%3\"/>")
                .arg(barType, checkSum ? QStringLiteral("True") : QStringLiteral("False"), data)));
        TTestVariables variables;
        TReportRenderer renderer(report, variables);
        const QImage image = renderer.RenderPageImage(0, 96);
        // Scans five pixels below the top edge, well away from the text under the bars.
        const QList<int> runs = DarkLightRuns(image, QPoint(20, 25), QPoint(1, 0), 300);
        // There is one gap fewer than there are bars: 30 bars give 59 runs, and (59 + 1) / 2 is 30
        // again.
        QCOMPARE((runs.size() + 1) / 2, bars);
        // The human-readable text lies below the bars, inside the object.
        const QRect text = InkBox(image.copy(20, 70, 300, 10), IsDark);
        // The strip examined is the last ten pixel rows of the object, y 70 to 79.
        QVERIFY(!text.isEmpty());
    }

    void qrCodeIsASquareWithFinderPatterns()
    {
        // The frame is wider than tall, so the box below also shows that the code stays square,
        // starts at the left edge and leaves the remaining 45 pixels blank.
        const TReportTemplate report = TReportTemplate::FromXml(
            CardXml(QStringLiteral("<TfrxBarcode2DView Name=\"QR\" Left=\"20\" Top=\"20\" Width=\"150\" Height=\"105\" "
                                   "BarType=\"bcCodeQR\" Text=\"Karte [ID]\"/>")));
        TTestVariables variables;
        variables.Set(QStringLiteral("ID"), QStringLiteral("4711"));
        TReportRenderer renderer(report, variables);
        const QImage image = renderer.RenderPageImage(0, 96);
        QCOMPARE(renderer.DrawnTexts(), QStringList({QStringLiteral("Karte 4711")}));
        // 21 modules of 5 pixels: the object's height decides.
        QCOMPARE(InkBox(image, IsDark), QRect(20, 20, 105, 105));
        // Samples the middle of a module: with five pixels per module, module n covers 20 + 5n to
        // 24 + 5n, and 22 + 5n is its centre.
        const auto moduleDark = [&](int AColumn, int ARow) {
            return IsDark(image.pixel(22 + AColumn * 5, 22 + ARow * 5));
        };
        // The finder patterns are 7 modules wide, so in a code of 21 they start at 0 and 14. The
        // five probes hit the outer ring at two opposite corners, the light ring at (1, 1) and (5,
        // 3), and the dark core at (3, 3). The fourth corner of the code has no such pattern and
        // is left out.
        for (const QPoint corner : {QPoint(0, 0), QPoint(14, 0), QPoint(0, 14)}) {
            QVERIFY(moduleDark(corner.x(), corner.y()));
            QVERIFY(!moduleDark(corner.x() + 1, corner.y() + 1));
            QVERIFY(moduleDark(corner.x() + 3, corner.y() + 3));
            QVERIFY(moduleDark(corner.x() + 6, corner.y() + 6));
            QVERIFY(!moduleDark(corner.x() + 5, corner.y() + 3));
        }
    }

    void pdfHoldsBarcodesAsVectors_data()
    {
        QTest::addColumn<QString>("body");
        QTest::addColumn<bool>("image");

        QTest::newRow("Code 128 and QR code without a raster image")
            << QStringLiteral("<TfrxBarcodeView Name=\"Strich\" Left=\"20\" Top=\"20\" Width=\"200\" Height=\"60\" "
                              "BarType=\"bcCode128\" Text=\"4711\"/>"
                              "<TfrxBarcode2DView Name=\"QR\" Left=\"20\" Top=\"100\" Width=\"105\" Height=\"105\" "
                              "BarType=\"bcCodeQR\" Text=\"4711\"/>")
            << false;
        // Shows that the check below sees a raster image when there is one.
        QTest::newRow("a picture is a raster image")
            << QStringLiteral("<TfrxPictureView Name=\"Bild\" Left=\"20\" Top=\"20\" Width=\"50\" Height=\"50\" "
                              "FileLink=\"[Bild]\"/>")
            << true;
    }

    void pdfHoldsBarcodesAsVectors()
    {
        QFETCH(QString, body);
        QFETCH(bool, image);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        // The picture file and its variable are prepared for both data rows, although only the row
        // with the picture view refers to them. The file has to exist until the export has run.
        QImage picture(8, 8, QImage::Format_RGB32);
        picture.fill(Qt::blue);
        QVERIFY(picture.save(dir.filePath(QStringLiteral("bild.png"))));
        const TReportTemplate report = TReportTemplate::FromXml(CardXml(body));
        TTestVariables variables;
        variables.Set(QStringLiteral("Bild"), dir.filePath(QStringLiteral("bild.png")));
        TReportRenderer renderer(report, variables);
        const QString path = dir.filePath(QStringLiteral("karte.pdf"));
        QString error;
        QVERIFY2(renderer.ExportPdf(path, error), qPrintable(error));
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll().contains("/Subtype /Image"), image);
    }

    void barcodeThatCannotHoldItsDataNamesTheObject_data()
    {
        QTest::addColumn<QString>("barType");
        QTest::addColumn<QString>("data");

        // The first rows hold data their code cannot carry, by kind of character, by length or by
        // being empty. The last has valid data but a bar type that does not exist, and is expected
        // to end in the same form of message.
        QTest::newRow("letters in EAN-13") << "bcCodeEAN13" << "12AB5";
        QTest::newRow("nine digits in EAN-8") << "bcCodeEAN8" << "123456789";
        QTest::newRow("empty Code 128") << "bcCode128" << "";
        QTest::newRow("unknown bar type") << "bcGibtEsNicht" << "4711";
    }

    void barcodeThatCannotHoldItsDataNamesTheObject()
    {
        QFETCH(QString, barType);
        QFETCH(QString, data);
        const TReportTemplate report = TReportTemplate::FromXml(CardXml(
            QStringLiteral("<TfrxBarcodeView Name=\"Strich\" Left=\"20\" Top=\"20\" Width=\"200\" Height=\"60\" "
                           "BarType=\"%1\" Text=\"%2\"/>")
                .arg(barType, data)));
        TTestVariables variables;
        TReportRenderer renderer(report, variables);
        try {
            renderer.RenderPageImage(0);
            QFAIL("kein Fehler");
        } catch (const EBadgoraError &error) {
            // The message names the object, quotes the data and gives a reason in brackets, as in:
            // Strich: Der Barcode kann "12AB5" nicht darstellen (...).
            const QString prefix = QStringLiteral("Strich: Der Barcode kann \"%1\" nicht darstellen (").arg(data);
            QVERIFY2(error.Message().startsWith(prefix), qPrintable(error.Message()));
            QVERIFY2(error.Message().endsWith(QStringLiteral(").")), qPrintable(error.Message()));
            // The closing bracket and full stop take two characters, so a length above prefix + 3
            // demands a reason of at least two characters. Empty brackets would pass the two
            // checks above but fail here.
            QVERIFY2(error.Message().size() > prefix.size() + 3, qPrintable(error.Message()));
        }
    }

    void rotatedMemoTurnsItsText_data()
    {
        QTest::addColumn<int>("rotation");
        QTest::addColumn<QString>("geometry");
        QTest::addColumn<int>("shape"); // 1 wider than tall, -1 taller than wide, 0 either
        QTest::addColumn<QPointF>("reading");

        const QString wide = QStringLiteral("Left=\"20\" Top=\"150\" Width=\"250\" Height=\"40\"");
        // The tall frame is the wide one turned by a quarter around the same middle, (145, 170).
        const QString tall = QStringLiteral("Left=\"125\" Top=\"45\" Width=\"40\" Height=\"250\"");
        // The last column is the direction of reading in image coordinates, where y grows
        // downwards; reading upwards is therefore (0, -1).
        QTest::newRow("upright reads to the right") << 0 << wide << 1 << QPointF(1, 0);
        QTest::newRow("90 degrees reads upwards") << 90 << tall << -1 << QPointF(0, -1);
        QTest::newRow("180 degrees reads to the left") << 180 << wide << 1 << QPointF(-1, 0);
        QTest::newRow("270 degrees reads downwards") << 270 << tall << -1 << QPointF(0, 1);
        // The box around diagonal text is neither clearly wide nor clearly tall, so its shape is
        // not checked.
        QTest::newRow("45 degrees reads to the upper right") << 45 << wide << 0 << QPointF(1, -1);
    }

    void rotatedMemoTurnsItsText()
    {
        QFETCH(int, rotation);
        QFETCH(QString, geometry);
        QFETCH(int, shape);
        QFETCH(QPointF, reading);
        // Heavy letters first and light ones after: the ink's centre of mass lies towards where reading starts.
        const TReportTemplate report = TReportTemplate::FromXml(
            CardXml(QStringLiteral("<TfrxMemoView Name=\"Senkrecht\" %1 Rotation=\"%2\" Font.Name=\"DejaVu Sans\" "
                                   "Font.Height=\"-20\" WordWrap=\"False\" Text=\"WWWWWWW.......\"/>")
                        .arg(geometry)
                        .arg(rotation)));
        TTestVariables variables;
        TReportRenderer renderer(report, variables);
        const QImage image = renderer.RenderPageImage(0, 96);
        const QRect box = InkBox(image, IsDark);
        // Also guards the division below: a non-empty box means that at least one dark pixel is
        // counted.
        QVERIFY(!box.isEmpty());
        const QString size = QStringLiteral("%1 x %2").arg(box.width()).arg(box.height());
        // The box shows the axis of the text but cannot tell 0 from 180 degrees or 90 from 270.
        // That is left to the centre of mass.
        if (shape > 0)
            QVERIFY2(box.width() > 3 * box.height(), qPrintable(size));
        if (shape < 0)
            QVERIFY2(box.height() > 3 * box.width(), qPrintable(size));
        QPointF sum;
        int count = 0;
        for (int y = box.top(); y <= box.bottom(); ++y)
            for (int x = box.left(); x <= box.right(); ++x)
                if (IsDark(image.pixel(x, y))) {
                    sum += QPointF(x, y);
                    ++count;
                }
        // Mean position of the dark pixels, measured from the middle of their box.
        const QPointF offset = sum / count - QRectF(box).center();
        // Projects the offset on the direction of reading. Dividing by the length of that
        // direction keeps the result in pixels for the diagonal too, whose vector (1, -1) is 1.41
        // long.
        const double towardsEnd = QPointF::dotProduct(offset, reading) / std::hypot(reading.x(), reading.y());
        // A negative value means the heavy letters lie where reading starts. For upright text with
        // its ink 30 pixels left of the middle the value is -30; the same text turned the wrong
        // way round would give +30.
        QVERIFY2(towardsEnd < -10, qPrintable(QStringLiteral("%1").arg(towardsEnd)));
    }

    void masterListFooterSitsAtEveryPageBottom()
    {
        const TReportTemplate report = TReportTemplate::Load(DataFile(QStringLiteral("master_list.fr3")));
        TPersonDataset dataset(*FTable);
        TTestVariables variables;
        TReportRenderer renderer(report, variables);
        renderer.AddDataset(QStringLiteral("Personen"), &dataset);
        // Three rows of 320 pixels below title (50) and header (30) would fit on A4 with 10 mm margins (1047
        // pixels) but for the footer's 30 pixels.
        QCOMPARE(renderer.PageCount(), 2);

        // Each test asks how far one channel exceeds the other two. Black, grey and white have no
        // such excess, so black text does not count as any of the three colours, and each colour
        // can stand for one part of the page.
        const auto red = [](QRgb APixel) { return qRed(APixel) - qMax(qGreen(APixel), qBlue(APixel)) > 100; };
        const auto green = [](QRgb APixel) { return qGreen(APixel) - qMax(qRed(APixel), qBlue(APixel)) > 60; };
        const auto blue = [](QRgb APixel) { return qBlue(APixel) - qMax(qRed(APixel), qGreen(APixel)) > 100; };
        const double margin = 10 / 25.4 * 96;
        // Lower edge of the printable area, about pixel 1084.7; the top margin ends at about 37.8.
        const double bottom = (297 - 10) / 25.4 * 96;

        const QImage first = renderer.RenderPageImage(0, 96);
        QCOMPARE(renderer.DrawnTexts(), QStringList({QStringLiteral("Mitarbeiterliste"), QStringLiteral("Name"),
                                                     QStringLiteral("Albrecht"), QStringLiteral("Brandt"),
                                                     QStringLiteral("Seite")}));
        // The report title appears on the first page only, while the header and the footer text
        // are drawn on both.
        const QImage second = renderer.RenderPageImage(1, 96);
        QCOMPARE(renderer.DrawnTexts(),
                 QStringList({QStringLiteral("Name"), QStringLiteral("O'Neill"), QStringLiteral("Seite")}));

        // The footer must lie within the last 30 pixels above the bottom margin. On the second
        // page, with its single row, that differs clearly from a footer placed right after the
        // rows.
        for (const QImage &page : {first, second}) {
            const QRect footer = InkBox(page, red);
            QVERIFY(!footer.isEmpty());
            QVERIFY2(footer.top() >= bottom - 30 && footer.bottom() <= bottom,
                     qPrintable(QStringLiteral("%1..%2").arg(footer.top()).arg(footer.bottom())));
        }
        const QRect title = InkBox(first, blue);
        QVERIFY(!title.isEmpty());
        QVERIFY(title.top() >= margin && title.bottom() < margin + 50);
        QVERIFY(InkBox(second, blue).isEmpty());
        // Rows flow below title and header, whatever their design Top says.
        const QRect firstRows = InkBox(first, green);
        // Title (50) and header (30) take the first 80 pixels, so the first row's ink must start
        // within the 30 pixels after that.
        QVERIFY2(firstRows.top() >= margin + 80 && firstRows.top() < margin + 110,
                 qPrintable(QString::number(firstRows.top())));
        // The second row starts 80 + 320 = 400 pixels below the margin, so green further down
        // shows that two rows were drawn here.
        QVERIFY(firstRows.bottom() > margin + 400);
        const QRect secondRows = InkBox(second, green);
        // Without a title, the rows of the second page start right below the header's 30 pixels.
        QVERIFY2(secondRows.top() >= margin + 30 && secondRows.top() < margin + 60,
                 qPrintable(QString::number(secondRows.top())));
    }

    void titleAndHeaderFollowTitleBeforeHeader_data()
    {
        QTest::addColumn<QString>("pageAttributes");
        QTest::addColumn<int>("titleTop"); // pixels below the top margin

        // Both bands are 30 pixels high, so whichever comes second starts 30 pixels below the
        // margin.
        QTest::newRow("title above the header by default") << QString() << 0;
        QTest::newRow("header above the title when asked") << QStringLiteral("TitleBeforeHeader=\"False\"") << 30;
    }

    void titleAndHeaderFollowTitleBeforeHeader()
    {
        QFETCH(QString, pageAttributes);
        QFETCH(int, titleTop);
        // The design places the title 50 pixels below the header; the output stacks both from the top margin.
        const TReportTemplate report = TReportTemplate::FromXml(PageXml(
            QStringLiteral("<TfrxPageHeader Name=\"Kopfband\" Left=\"0\" Top=\"0\" Width=\"700\" Height=\"30\">"
                           "<TfrxMemoView Name=\"KopfText\" Left=\"0\" Top=\"0\" Width=\"200\" Height=\"26\" "
                           "Font.Height=\"-20\" Text=\"Kopf\"/></TfrxPageHeader>"
                           "<TfrxReportTitle Name=\"Titelband\" Left=\"0\" Top=\"50\" Width=\"700\" Height=\"30\">"
                           "<TfrxMemoView Name=\"TitelText\" Left=\"0\" Top=\"0\" Width=\"200\" Height=\"26\" "
                           "Font.Height=\"-20\" Font.Color=\"16711680\" Text=\"Titel\"/></TfrxReportTitle>"),
            pageAttributes));
        TTestVariables variables;
        TReportRenderer renderer(report, variables);
        const QImage image = renderer.RenderPageImage(0, 96);
        const double margin = 10 / 25.4 * 96;
        // The title is the one blue text: 16711680 is FF0000 in hexadecimal, and the highest byte
        // is the blue part. The header keeps the default colour and is not picked up.
        const QRect title =
            InkBox(image, [](QRgb APixel) { return qBlue(APixel) - qMax(qRed(APixel), qGreen(APixel)) > 100; });
        // Pure blue also counts as dark, so this box spans title and header together.
        const QRect all = InkBox(image, IsDark);
        QVERIFY(!title.isEmpty());
        // A title left at its design position, 50 pixels down, would miss the expected range in
        // both data rows.
        QVERIFY2(title.top() >= margin + titleTop && title.bottom() < margin + titleTop + 30,
                 qPrintable(QStringLiteral("%1..%2").arg(title.top()).arg(title.bottom())));
        // Nothing lies further down than the two stacked bands.
        QVERIFY2(all.top() >= margin && all.bottom() < margin + 60,
                 qPrintable(QStringLiteral("%1..%2").arg(all.top()).arg(all.bottom())));
    }

private:
    // The data sets in the tests work on this table without owning it. They are local to a test,
    // so they are gone before init replaces the table.
    std::unique_ptr<TPersonTable> FTable;
};

QTEST_MAIN(TestReportRenderer)
#include "tst_report_renderer.moc"
