/*
 * Builds small report templates as XML text, renders them over three fixed rows and checks either
 * the texts drawn on the pages or the colour of single pixels. Band, Master and Page assemble the
 * XML, ReportXml wraps it, and TStaffReport parses it and binds the rows as "Mitarbeiter".
 * DrawnPages then turns a whole render into one string to compare. Tests of positions render at 96
 * dpi, where a template unit is one pixel, and measure from the 10 mm margin, about 38 pixels. The
 * two tests that need no staff rows build template and renderer themselves.
 */
#include "foundation/EBadgoraError.h"
#include "reports/IReportDataset.h"
#include "reports/TReportRenderer.h"
#include "reports/TReportTemplate.h"
#include "TTestVariables.h"

#include <QGuiApplication>
#include <QImage>
#include <QTest>

namespace {

// Rows of named fields, as a bound data set of the caller.
class TListDataset : public IReportDataset {
public:
    explicit TListDataset(QList<QVariantMap> ARows) : FRows(std::move(ARows)) {}
    int RowCount() const override { return static_cast<int>(FRows.size()); }
    // Takes any index; Field does the range check, so a position before the first or behind the
    // last row is harmless here.
    void SetCurrentRow(int ARow) override { FiRow = ARow; }
    QVariant Field(const QString &AName) const override
    {
        // An invalid QVariant stands for no current row as well as for an unknown field name. The
        // range check must come first, since at() does not accept an index outside the list.
        if (FiRow < 0 || FiRow >= FRows.size() || !FRows.at(FiRow).contains(AName))
            return QVariant();
        return FRows.at(FiRow).value(AName);
    }

private:
    QList<QVariantMap> FRows;
    // No row is current until SetCurrentRow is called.
    int FiRow = -1;
};

// Staff of two departments, sorted by department as a grouped report expects.
QList<QVariantMap> Staff()
{
    const auto row = [](const QString &ADepartment, const QString &AName, int AAmount) {
        return QVariantMap{{QStringLiteral("Abteilung"), ADepartment},
                           {QStringLiteral("Name"), AName},
                           {QStringLiteral("Betrag"), AAmount}};
    };
    // The expected texts below rest on these amounts: together they give 35, by department 30 and
    // 5, and a filter for more than 5 leaves out Clara only. The order matters too, as a
    // department that came back later would open a second group.
    return {row(QStringLiteral("Einkauf"), QStringLiteral("Anna"), 10),
            row(QStringLiteral("Einkauf"), QStringLiteral("Bernd"), 20),
            row(QStringLiteral("Verkauf"), QStringLiteral("Clara"), 5)};
}

// A band of AHeight pixels holding one memo with AText.
QString Band(const QString &AClass, const QString &AName, double ATop, const QString &AText,
             const QString &AAttributes = QString(), double AHeight = 20)
{
    // The text is escaped here, so callers may write quotes and angle brackets in it as they are.
    // AAttributes goes into the start tag unchanged and needs &quot; and &lt; from the caller. The
    // memo is named after its band with "Text" added, which the test of error messages relies on.
    // All arguments are put in at once, so a percent sign in one of them is not taken for a
    // placeholder.
    return QStringLiteral("<%1 Name=\"%2\" Left=\"0\" Top=\"%3\" Width=\"700\" Height=\"%4\" %5>"
                          "<TfrxMemoView Name=\"%2Text\" Left=\"0\" Top=\"0\" Width=\"300\" Height=\"18\" Text=\"%6\"/>"
                          "</%1>")
        .arg(AClass, AName, QString::number(ATop), QString::number(AHeight), AAttributes, AText.toHtmlEscaped());
}

QString Master(const QString &AName, double ATop, const QString &AText, const QString &AAttributes = QString(),
               double AHeight = 20)
{
    // The space after the data set name separates it from the attributes that follow. A band over
    // another data set, or none, is built with Band directly.
    return Band(QStringLiteral("TfrxMasterData"), AName, ATop, AText,
                QStringLiteral("DataSetName=\"Mitarbeiter\" ") + AAttributes, AHeight);
}

// A4 pages with 10 mm margins: 1047 pixels of printable height.
QByteArray ReportXml(const QString &APages)
{
    return (QStringLiteral("<?xml version=\"1.0\" encoding=\"utf-8\"?><TfrxReport Version=\"6.9.3\">") + APages +
            QStringLiteral("</TfrxReport>"))
        .toUtf8();
}

QString Page(const QString &AName, const QString &ABody, const QString &AAttributes = QString())
{
    // The margins leave 190 mm or 718 pixels of width, so the bands of 700 fit. AAttributes
    // extends the page's own tag, for instance with Columns.
    return QStringLiteral("<TfrxReportPage Name=\"%1\" PaperWidth=\"210\" PaperHeight=\"297\" LeftMargin=\"10\" "
                          "RightMargin=\"10\" TopMargin=\"10\" BottomMargin=\"10\" %2>%3</TfrxReportPage>")
        .arg(AName, AAttributes, ABody);
}

// Texts drawn on each page, pages joined by " / " and texts by "|".
// A template over the staff rows, bound and ready to render.
struct TStaffReport {
    explicit TStaffReport(const QByteArray &AXml) : Report(TReportTemplate::FromXml(AXml)), Rows(Staff())
    {
        // "Mitarbeiter" is the name that Master writes as DataSetName and that the expressions in
        // the texts use; the three must agree.
        Renderer.AddDataset(QStringLiteral("Mitarbeiter"), &Rows);
    }
    TReportTemplate Report;
    TListDataset Rows;
    TTestVariables Variables;
    // Must stay behind Report and Variables: members are initialised in the order of their
    // declaration, and this one is built from both.
    TReportRenderer Renderer{Report, Variables};
};

// Returns one string for the whole report: pages joined by " / ", the texts of a page by "|". An
// EBadgoraError ends the loop and its message is appended like a page, so a failing render shows
// up as a readable difference in the comparison instead of ending the test run.
QString DrawnPages(TReportRenderer &ARenderer)
{
    QStringList pages;
    try {
        for (int i = 0; i < ARenderer.PageCount(); ++i) {
            // The low resolution saves time, as only the texts matter here. They are fetched
            // before the next page is rendered.
            ARenderer.RenderPageImage(i, 24);
            pages.append(ARenderer.DrawnTexts().join(QLatin1Char('|')));
        }
    } catch (const EBadgoraError &error) {
        pages.append(error.Message());
    }
    return pages.join(QStringLiteral(" / "));
}

// Global because a Qt message handler is a plain function and has no object to store anything in.
QStringList GMessages;

void CollectMessages(QtMsgType, const QMessageLogContext &, const QString &AMessage)
{
    // Messages with another start are dropped, not passed on to the handler that was installed
    // before.
    if (AMessage.startsWith(QStringLiteral("Bericht:")))
        GMessages.append(AMessage);
}

} // namespace

// Test functions with a partner ending in _data run once for each row that it adds; the others
// hold a single case with its own template.
class TestReportLayout : public QObject {
    Q_OBJECT

private slots:
    void bandsPrintInTheEnginesOrder_data()
    {
        QTest::addColumn<QString>("body");
        QTest::addColumn<QString>("expected");

        // The file lists the bands in any order; their design Top ties headers and footers to their data band.
        const QString all = Band(QStringLiteral("TfrxPageFooter"), QStringLiteral("Fuss"), 400, QStringLiteral("Fuß")) +
                            Band(QStringLiteral("TfrxReportSummary"), QStringLiteral("Summe"), 300,
                                 QStringLiteral("Ende")) +
                            Band(QStringLiteral("TfrxFooter"), QStringLiteral("DatenFuss"), 200,
                                 QStringLiteral("Listenende")) +
                            Master(QStringLiteral("Daten"), 150, QStringLiteral("[Mitarbeiter.\"Name\"]")) +
                            Band(QStringLiteral("TfrxHeader"), QStringLiteral("DatenKopf"), 100,
                                 QStringLiteral("Liste")) +
                            Band(QStringLiteral("TfrxPageHeader"), QStringLiteral("Kopf"), 50, QStringLiteral("Seitenkopf")) +
                            Band(QStringLiteral("TfrxReportTitle"), QStringLiteral("Titel"), 0, QStringLiteral("Titel"));
        // The bands stand in the file in exactly the reverse of the expected order, so printing
        // them as listed would fail. The title comes before the page header.
        QTest::newRow("title, page header, header, rows, footer, summary, page footer")
            << all << QStringLiteral("Titel|Seitenkopf|Liste|Anna|Bernd|Clara|Listenende|Ende|Fuß");
        // The child prints while its parent's row is still current, hence "Betrag 10" directly
        // after Anna.
        QTest::newRow("child band follows each row of its parent")
            << Master(QStringLiteral("Daten"), 100, QStringLiteral("[Mitarbeiter.\"Name\"]"),
                      QStringLiteral("Child=\"Zusatz\"")) +
                   Band(QStringLiteral("TfrxChild"), QStringLiteral("Zusatz"), 150, QStringLiteral("Betrag [Mitarbeiter.\"Betrag\"]"))
            << QStringLiteral("Anna|Betrag 10|Bernd|Betrag 20|Clara|Betrag 5");
        // The footer of a group is printed only once the department has changed or the rows have
        // ended, yet it must still show the group it closes: "Ende Einkauf", not "Ende Verkauf",
        // before Clara's group.
        QTest::newRow("group header and footer at each change of the condition")
            << Band(QStringLiteral("TfrxGroupHeader"), QStringLiteral("Gruppe"), 50,
                    QStringLiteral("[Mitarbeiter.\"Abteilung\"]"),
                    QStringLiteral("Condition=\"Mitarbeiter.&quot;Abteilung&quot;\"")) +
                   Master(QStringLiteral("Daten"), 100, QStringLiteral("[Mitarbeiter.\"Name\"]")) +
                   Band(QStringLiteral("TfrxGroupFooter"), QStringLiteral("GruppenFuss"), 150,
                        QStringLiteral("Ende [Mitarbeiter.\"Abteilung\"]"))
            << QStringLiteral("Einkauf|Anna|Bernd|Ende Einkauf|Verkauf|Clara|Ende Verkauf");
        // The filter keeps amounts above 5, so Clara with exactly 5 is left out. The detail band
        // has no data set and prints twice by its RowCount, once more for each master row that
        // remains.
        QTest::newRow("detail band prints its rows below each master row")
            << Master(QStringLiteral("Daten"), 100, QStringLiteral("[Mitarbeiter.\"Name\"]"),
                      QStringLiteral("Filter=\"&lt;Mitarbeiter.&quot;Betrag&quot;&gt; &gt; 5\"")) +
                   Band(QStringLiteral("TfrxDetailData"), QStringLiteral("Einzeln"), 150, QStringLiteral("*"),
                        QStringLiteral("RowCount=\"2\""))
            << QStringLiteral("Anna|*|*|Bernd|*|*");
        // The RowCount of 1 must not stand in for the missing data set. The summary belongs to no
        // data band and still prints, which shows that the page itself was rendered.
        QTest::newRow("band over a data set that is not bound prints nothing, nor its header and footer")
            << Band(QStringLiteral("TfrxHeader"), QStringLiteral("Kopf"), 50, QStringLiteral("Liste")) +
                   Band(QStringLiteral("TfrxMasterData"), QStringLiteral("Daten"), 100, QStringLiteral("Zeile"),
                        QStringLiteral("DataSetName=\"Fehlt\" RowCount=\"1\"")) +
                   Band(QStringLiteral("TfrxFooter"), QStringLiteral("Fuss"), 150, QStringLiteral("Ende")) +
                   Band(QStringLiteral("TfrxReportSummary"), QStringLiteral("Summe"), 200, QStringLiteral("Schluss"))
            << QStringLiteral("Schluss");
        // Header and two rows take 20 + 400 + 400 = 820 of 1047 pixels; a third row would need
        // 1220 and moves to page two, where the header is repeated. The footer still comes just
        // once, after the last row.
        QTest::newRow("header asked to reprint repeats on each page of its rows")
            << Band(QStringLiteral("TfrxHeader"), QStringLiteral("Kopf"), 50, QStringLiteral("Liste"),
                    QStringLiteral("ReprintOnNewPage=\"True\"")) +
                   Master(QStringLiteral("Daten"), 100, QStringLiteral("[Mitarbeiter.\"Name\"]"), QString(), 400) +
                   Band(QStringLiteral("TfrxFooter"), QStringLiteral("Fuss"), 550, QStringLiteral("Ende"))
            << QStringLiteral("Liste|Anna|Bernd / Liste|Clara|Ende");
        // Rows and summary need only 80 pixels, so nothing but StartNewPage can cause the second
        // page.
        QTest::newRow("band that starts a new page")
            << Master(QStringLiteral("Daten"), 100, QStringLiteral("[Mitarbeiter.\"Name\"]")) +
                   Band(QStringLiteral("TfrxReportSummary"), QStringLiteral("Summe"), 200, QStringLiteral("Ende"),
                        QStringLiteral("StartNewPage=\"True\""))
            << QStringLiteral("Anna|Bernd|Clara / Ende");
        // The overlay is drawn before the other bands although its Top of 600 is the largest in
        // the template.
        QTest::newRow("overlay and column header on every page")
            << Band(QStringLiteral("TfrxOverlay"), QStringLiteral("Stempel"), 600, QStringLiteral("Entwurf")) +
                   Band(QStringLiteral("TfrxColumnHeader"), QStringLiteral("Spalten"), 20, QStringLiteral("Name")) +
                   Master(QStringLiteral("Daten"), 100, QStringLiteral("[Mitarbeiter.\"Name\"]"), QString(), 400)
            << QStringLiteral("Entwurf|Name|Anna|Bernd / Entwurf|Name|Clara");
        // The summary is there to tell a hidden band apart from a render that drew nothing at all.
        QTest::newRow("hidden band prints neither itself nor its child")
            << Master(QStringLiteral("Daten"), 100, QStringLiteral("[Mitarbeiter.\"Name\"]"),
                      QStringLiteral("Visible=\"False\" Child=\"Zusatz\"")) +
                   Band(QStringLiteral("TfrxChild"), QStringLiteral("Zusatz"), 150, QStringLiteral("Kind")) +
                   Band(QStringLiteral("TfrxReportSummary"), QStringLiteral("Summe"), 200, QStringLiteral("Schluss"))
            << QStringLiteral("Schluss");
    }

    void bandsPrintInTheEnginesOrder()
    {
        QFETCH(QString, body);
        QFETCH(QString, expected);
        // A fresh template and renderer for each row, so no state is carried from one case into
        // the next.
        TStaffReport staff(ReportXml(Page(QStringLiteral("Page1"), body)));
        TReportRenderer &renderer = staff.Renderer;
        QCOMPARE(DrawnPages(renderer), expected);
    }

    void pageHeaderAndFooterFollowFirstAndLastPage_data()
    {
        // Header K and footer F take 20 pixels each. With two rows that makes 840 of 1047 pixels,
        // and a third row would need 1240.
        QTest::addColumn<QString>("headerAttributes");
        QTest::addColumn<QString>("footerAttributes");
        QTest::addColumn<QString>("expected");

        // Rows of 400 pixels: two fit on a page, the third starts the second page.
        QTest::newRow("both on every page") << QString() << QString()
                                            << QStringLiteral("K|Anna|Bernd|F / K|Clara|F");
        // Leaving out a header or footer frees just 20 pixels, too little for another row. The
        // page break therefore stays behind Bernd in the four cases, and only the letters K and F
        // differ.
        QTest::newRow("header not on the first page")
            << QStringLiteral("PrintOnFirstPage=\"False\"") << QString()
            << QStringLiteral("Anna|Bernd|F / K|Clara|F");
        QTest::newRow("footer not on the first page")
            << QString() << QStringLiteral("PrintOnFirstPage=\"False\"") << QStringLiteral("K|Anna|Bernd / K|Clara|F");
        // Whether a page is the last one has to be known when its footer is drawn, so the page
        // break must be settled before.
        QTest::newRow("footer not on the last page")
            << QString() << QStringLiteral("PrintOnLastPage=\"False\"") << QStringLiteral("K|Anna|Bernd|F / K|Clara");
    }

    void pageHeaderAndFooterFollowFirstAndLastPage()
    {
        QFETCH(QString, headerAttributes);
        QFETCH(QString, footerAttributes);
        QFETCH(QString, expected);
        // The attributes under test go into the start tags of the two bands; an empty string
        // leaves the renderer's defaults in force.
        TStaffReport staff(ReportXml(Page(
            QStringLiteral("Page1"),
            Band(QStringLiteral("TfrxPageHeader"), QStringLiteral("Kopf"), 0, QStringLiteral("K"), headerAttributes) +
                Master(QStringLiteral("Daten"), 50, QStringLiteral("[Mitarbeiter.\"Name\"]"), QString(), 400) +
                Band(QStringLiteral("TfrxPageFooter"), QStringLiteral("Fuss"), 500, QStringLiteral("F"),
                     footerAttributes))));
        TReportRenderer &renderer = staff.Renderer;
        QCOMPARE(DrawnPages(renderer), expected);
    }

    void subreportPrintsItsPageInsideTheBandOnly()
    {
        // The subreport names the page it prints by that page's Name. Band can hold a single memo
        // only, so the title band around it is written out by hand.
        const QString subreport = QStringLiteral(
            "<TfrxSubreport Name=\"Unterbericht\" Left=\"20\" Top=\"20\" Width=\"100\" Height=\"20\" Page=\"Page2\"/>");
        TStaffReport staff(ReportXml(
            Page(QStringLiteral("Page1"),
                 QStringLiteral("<TfrxReportTitle Name=\"Titel\" Left=\"0\" Top=\"0\" Width=\"700\" Height=\"40\">"
                                "<TfrxMemoView Name=\"TitelText\" Left=\"0\" Top=\"0\" Width=\"300\" Height=\"18\" "
                                "Text=\"Titel\"/>") +
                     subreport + QStringLiteral("</TfrxReportTitle>") +
                     Band(QStringLiteral("TfrxReportSummary"), QStringLiteral("Summe"), 100, QStringLiteral("Ende"))) +
            Page(QStringLiteral("Page2"), Master(QStringLiteral("Liste"), 20, QStringLiteral("[Mitarbeiter.\"Name\"]")))));
        TReportRenderer &renderer = staff.Renderer;
        // The subreport's page prints where the subreport stands, never as a page of its own.
        QCOMPARE(DrawnPages(renderer), QStringLiteral("Titel|Anna|Bernd|Clara|Ende"));
        const QImage page = renderer.RenderPageImage(0, 96);
        Q_UNUSED(page);
    }

    void subreportRowsStartAtTheSubreportsPlace()
    {
        // The subreport stands 200 pixels into a title band of 40: its rows begin there, shifted right by its
        // Left, and the summary follows below the last of them.
        TStaffReport staff(ReportXml(
            Page(QStringLiteral("Page1"),
                 QStringLiteral("<TfrxReportTitle Name=\"Titel\" Left=\"0\" Top=\"0\" Width=\"700\" Height=\"40\">"
                                "<TfrxSubreport Name=\"Unterbericht\" Left=\"300\" Top=\"200\" Width=\"100\" "
                                "Height=\"20\" Page=\"Page2\"/></TfrxReportTitle>") +
                     QStringLiteral("<TfrxReportSummary Name=\"Summe\" Left=\"0\" Top=\"100\" Width=\"700\" Height=\"20\">"
                                    "<TfrxMemoView Name=\"Strich\" Left=\"0\" Top=\"0\" Width=\"50\" Height=\"10\" "
                                    "Fill.BackColor=\"0\" Frame.Typ=\"0\"/></TfrxReportSummary>")) +
            Page(QStringLiteral("Page2"),
                 QStringLiteral("<TfrxMasterData Name=\"Liste\" Left=\"0\" Top=\"20\" Width=\"300\" Height=\"30\" "
                                "DataSetName=\"Mitarbeiter\"><TfrxMemoView Name=\"Block\" Left=\"0\" Top=\"0\" "
                                "Width=\"40\" Height=\"30\" Fill.BackColor=\"255\" Frame.Typ=\"0\"/></TfrxMasterData>"))));
        TReportRenderer &renderer = staff.Renderer;
        // The three rows end at 200 + 3 * 30 = 290 and the summary at 310, well within one page.
        // Page2 must not be counted.
        QCOMPARE(renderer.PageCount(), 1);
        const QImage image = renderer.RenderPageImage(0, 96);
        // 37.8 pixels. It stays a fraction here and is rounded once together with the offset, so
        // that no second rounding error is added.
        const double margin = 10 / 25.4 * 96;
        // Takes offsets from the top left corner of the printable area. The blocks have
        // Fill.BackColor 255, which is expected as pure red, while 0 in the summary is expected as
        // black.
        const auto red = [&](int AX, int AY) { return image.pixelColor(qRound(margin + AX), qRound(margin + AY)) == QColor(Qt::red); };
        // The first row's block covers 300 to 340 across and 200 to 230 down, so this point lies
        // inside it.
        QVERIFY(red(320, 205));
        QVERIFY(red(320, 285)); // third row: 200 + 2 * 30 .. 200 + 3 * 30
        // Five pixels below the end of the last row at 290.
        QVERIFY(!red(320, 295));
        // Would be red if the rows ignored the subreport's Left of 300.
        QVERIFY(!red(20, 205));
        // Summary below the rows: 290 .. 300.
        QCOMPARE(image.pixelColor(qRound(margin + 20), qRound(margin + 295)), QColor(Qt::black));
        // Still above the summary, and left of the rows: the summary must not begin before the
        // last row has ended.
        QCOMPARE(image.pixelColor(qRound(margin + 20), qRound(margin + 285)), QColor(Qt::white));
    }

    void subreportRowsBreakingThePageLeaveThePageHeaderInPlace()
    {
        // Rows of 400 pixels in a subreport 300 pixels from the left: the third row goes to a new page, whose
        // header spans the page from its left edge while the row keeps the subreport's offset.
        TStaffReport staff(ReportXml(
            Page(QStringLiteral("Page1"),
                 QStringLiteral("<TfrxPageHeader Name=\"Kopf\" Left=\"0\" Top=\"0\" Width=\"700\" Height=\"20\">"
                                "<TfrxMemoView Name=\"KopfBlock\" Left=\"0\" Top=\"0\" Width=\"40\" Height=\"10\" "
                                "Fill.BackColor=\"0\" Frame.Typ=\"0\"/></TfrxPageHeader>"
                                "<TfrxReportTitle Name=\"Titel\" Left=\"0\" Top=\"50\" Width=\"700\" Height=\"20\">"
                                "<TfrxSubreport Name=\"Unterbericht\" Left=\"300\" Top=\"0\" Width=\"100\" "
                                "Height=\"20\" Page=\"Page2\"/></TfrxReportTitle>")) +
            Page(QStringLiteral("Page2"),
                 QStringLiteral("<TfrxMasterData Name=\"Liste\" Left=\"0\" Top=\"20\" Width=\"300\" Height=\"400\" "
                                "DataSetName=\"Mitarbeiter\"><TfrxMemoView Name=\"Block\" Left=\"0\" Top=\"0\" "
                                "Width=\"40\" Height=\"30\" Fill.BackColor=\"255\" Frame.Typ=\"0\"/></TfrxMasterData>"))));
        TReportRenderer &renderer = staff.Renderer;
        // Three rows of 400 need 1200 pixels, more than the 1047 of a page.
        QCOMPARE(renderer.PageCount(), 2);
        const QImage second = renderer.RenderPageImage(1, 96);
        const int margin = qRound(10 / 25.4 * 96);
        // The header's block covers 0 to 40 across and 0 to 10 down. This point is white if the
        // header is shifted by the subreport's offset.
        QCOMPARE(second.pixelColor(margin + 20, margin + 5), QColor(Qt::black));
        // The counterpart at that offset: no part of the header may show up 300 pixels further
        // right.
        QCOMPARE(second.pixelColor(margin + 320, margin + 5), QColor(Qt::white));
        // The row begins below the header at 20, so its block reaches from 20 to 50 down and, with
        // the offset of 300, from 300 to 340 across.
        QCOMPARE(second.pixelColor(margin + 320, margin + 35), QColor(Qt::red));
    }

    void pageColumnsFillOneColumnAfterTheOther()
    {
        // Two columns of 90 mm; rows of 400 pixels: two per column, so the third lands at the top of column two.
        TStaffReport staff(ReportXml(Page(
            QStringLiteral("Page1"),
            QStringLiteral("<TfrxMasterData Name=\"Daten\" Left=\"0\" Top=\"20\" Width=\"300\" Height=\"400\" "
                           "DataSetName=\"Mitarbeiter\"><TfrxMemoView Name=\"Block\" Left=\"0\" Top=\"0\" "
                           "Width=\"40\" Height=\"30\" Fill.BackColor=\"255\" Frame.Typ=\"0\"/></TfrxMasterData>"),
            QStringLiteral("Columns=\"2\" ColumnWidth=\"90\""))));
        TReportRenderer &renderer = staff.Renderer;
        // The third row would not fit below the other two, but it goes to the second column and
        // not to a second page.
        QCOMPARE(renderer.PageCount(), 1);
        const QImage image = renderer.RenderPageImage(0, 96);
        const double margin = 10 / 25.4 * 96;
        // 90 mm are 340.2 pixels, the distance from the first column to the second. The page gives
        // its ColumnWidth in millimetres, unlike the band in bandColumnsPutRowsSideBySide, which
        // gives it in pixels.
        const double second = 90 / 25.4 * 96;
        QCOMPARE(image.pixelColor(qRound(margin + 10), qRound(margin + 10)), QColor(Qt::red));
        // The second row starts at 400 in the same column, so the columns are filled from top to
        // bottom.
        QCOMPARE(image.pixelColor(qRound(margin + 10), qRound(margin + 410)), QColor(Qt::red));
        QCOMPARE(image.pixelColor(qRound(margin + second + 10), qRound(margin + 10)), QColor(Qt::red));
        // There is no fourth row, so the place below Clara's stays empty.
        QCOMPARE(image.pixelColor(qRound(margin + second + 10), qRound(margin + 410)), QColor(Qt::white));
    }

    void bandColumnsPutRowsSideBySide()
    {
        TStaffReport staff(ReportXml(Page(
            QStringLiteral("Page1"),
            QStringLiteral("<TfrxMasterData Name=\"Daten\" Left=\"0\" Top=\"20\" Width=\"300\" Height=\"40\" "
                           "Columns=\"2\" ColumnWidth=\"100\" ColumnGap=\"20\" DataSetName=\"Mitarbeiter\">"
                           "<TfrxMemoView Name=\"Block\" Left=\"0\" Top=\"0\" Width=\"40\" Height=\"30\" "
                           "Fill.BackColor=\"255\" Frame.Typ=\"0\"/></TfrxMasterData>"))));
        TReportRenderer &renderer = staff.Renderer;
        const QImage image = renderer.RenderPageImage(0, 96);
        const int margin = qRound(10 / 25.4 * 96);
        // Column width 100 and gap 20 put the second block at 120 to 160 across. The third row
        // wraps to the left and lies one band height lower, its block at 40 to 70 down.
        QCOMPARE(image.pixelColor(margin + 10, margin + 10), QColor(Qt::red));
        QCOMPARE(image.pixelColor(margin + 130, margin + 10), QColor(Qt::red)); // second row beside the first
        QCOMPARE(image.pixelColor(margin + 10, margin + 50), QColor(Qt::red));  // third row below
        // Only three rows exist, so the second place of the lower line stays empty.
        QCOMPARE(image.pixelColor(margin + 130, margin + 50), QColor(Qt::white));
    }

    void pageNumbersAndLinesAreKnownWhenDrawn_data()
    {
        QTest::addColumn<QString>("footerText");
        QTest::addColumn<QString>("rowText");
        QTest::addColumn<QString>("expected");

        // "von 2" already stands on the first page, so the pages must be counted before the first
        // one is drawn.
        QTest::newRow("Page and TotalPages in the page footer")
            << QStringLiteral("Seite [Page] von [TotalPages]") << QStringLiteral("[Mitarbeiter.\"Name\"]")
            << QStringLiteral("Anna|Bernd|Seite 1 von 2 / Clara|Seite 2 von 2");
        // The forms with # are expected to give the same numbers as those without.
        QTest::newRow("Page# and TotalPages# in the page footer")
            << QStringLiteral("[Page#]/[TotalPages#]") << QStringLiteral("[Mitarbeiter.\"Name\"]")
            << QStringLiteral("Anna|Bernd|1/2 / Clara|2/2");
        // The row number runs on over the page break: Clara is 3 on page two, not 1. The dash only
        // fills the footer, which this case does not examine.
        QTest::newRow("Line and Line# number the rows")
            << QStringLiteral("-") << QStringLiteral("[Line]. [Line#] [Mitarbeiter.\"Name\"]")
            << QStringLiteral("1. 1 Anna|2. 2 Bernd|- / 3. 3 Clara|-");
    }

    void pageNumbersAndLinesAreKnownWhenDrawn()
    {
        QFETCH(QString, footerText);
        QFETCH(QString, rowText);
        QFETCH(QString, expected);
        // The row height of 400 forces the second page: two rows and the footer take 820 pixels, a
        // third row would need 1220.
        TStaffReport staff(ReportXml(Page(
            QStringLiteral("Page1"), Master(QStringLiteral("Daten"), 50, rowText, QString(), 400) +
                                         Band(QStringLiteral("TfrxPageFooter"), QStringLiteral("Fuss"), 500, footerText))));
        TReportRenderer &renderer = staff.Renderer;
        QCOMPARE(DrawnPages(renderer), expected);
    }

    void aggregatesCountTheRowsOfTheirScope_data()
    {
        QTest::addColumn<QString>("body");
        QTest::addColumn<QString>("expected");

        // The condition is passed as a raw attribute and needs &quot; for its quotes, whereas Band
        // escapes the text for the memo itself.
        const QString groupHeader =
            Band(QStringLiteral("TfrxGroupHeader"), QStringLiteral("Gruppe"), 50, QStringLiteral("[Mitarbeiter.\"Abteilung\"]"),
                 QStringLiteral("Condition=\"Mitarbeiter.&quot;Abteilung&quot;\""));
        const QString rows = Master(QStringLiteral("Daten"), 100, QStringLiteral("[Mitarbeiter.\"Name\"]"));
        // The second argument names the band whose rows are counted: 10 + 20 + 5 = 35.
        QTest::newRow("SUM over the master band in the summary")
            << rows + Band(QStringLiteral("TfrxReportSummary"), QStringLiteral("Summe"), 200,
                           QStringLiteral("Summe [SUM(<Mitarbeiter.\"Betrag\">, Daten)]"))
            << QStringLiteral("Anna|Bernd|Clara|Summe 35");
        // Without a band name the rows of the current group count. Einkauf gives 10 + 20 = 30, two
        // rows and an average of 15; Verkauf starts afresh and gives 5 with one row, not 35 with
        // three.
        QTest::newRow("SUM, COUNT, MIN, MAX and AVG in a group footer")
            << groupHeader + rows +
                   Band(QStringLiteral("TfrxGroupFooter"), QStringLiteral("GruppenFuss"), 150,
                        QStringLiteral("[SUM(<Mitarbeiter.\"Betrag\">)] [COUNT(Daten)] [MIN(<Mitarbeiter.\"Betrag\">)] "
                                       "[MAX(<Mitarbeiter.\"Betrag\">)] [AVG(<Mitarbeiter.\"Betrag\">)]"))
            << QStringLiteral("Einkauf|Anna|Bernd|30 2 10 20 15|Verkauf|Clara|5 1 5 5 5");
        // The footer is printed after the last row, and it must show the total of 35 rather than
        // the 5 of that row.
        QTest::newRow("footer of a data band sums all its rows")
            << rows + Band(QStringLiteral("TfrxFooter"), QStringLiteral("Fuss"), 150,
                           QStringLiteral("[SUM(<Mitarbeiter.\"Betrag\">, Daten)]"))
            << QStringLiteral("Anna|Bernd|Clara|35");
    }

    void aggregatesCountTheRowsOfTheirScope()
    {
        QFETCH(QString, body);
        QFETCH(QString, expected);
        TStaffReport staff(ReportXml(Page(QStringLiteral("Page1"), body)));
        TReportRenderer &renderer = staff.Renderer;
        QCOMPARE(DrawnPages(renderer), expected);
    }

    void aggregateOverAnUnknownBandNamesIt()
    {
        // No band is called Gibtsnicht, so the aggregate has no rows to run over and must raise an
        // error.
        TStaffReport staff(ReportXml(Page(
            QStringLiteral("Page1"), Band(QStringLiteral("TfrxReportSummary"), QStringLiteral("Summe"), 200,
                                          QStringLiteral("[SUM(<Mitarbeiter.\"Betrag\">, Gibtsnicht)]")))));
        TReportRenderer &renderer = staff.Renderer;
        try {
            // Called directly, because DrawnPages would catch the error and turn it into text.
            renderer.RenderPageImage(0);
            // Reached only if no error came; it marks the test as failed and leaves the function.
            QFAIL("kein Fehler");
        } catch (const EBadgoraError &error) {
            // The message begins with the name of the memo, which Band forms from "Summe" and
            // "Text", so the faulty object can be found in the template.
            QVERIFY2(error.Message().startsWith(QStringLiteral("SummeText: ")), qPrintable(error.Message()));
            QVERIFY2(error.Message().contains(QStringLiteral("Gibtsnicht")), qPrintable(error.Message()));
        }
    }

    void dialogPagesAndDataObjectsAreKeptQuietly()
    {
        // A dialog page with its controls and a query lying on the report page print nothing and say nothing;
        // an unknown visual object is still named, once.
        const TReportTemplate report = TReportTemplate::FromXml(ReportXml(
            QStringLiteral("<TfrxDataPage Name=\"Data\" Width=\"1000\" Height=\"1000\">"
                           "<TfrxDBDataset Name=\"Quelle\" UserName=\"Quelle\"/></TfrxDataPage>") +
            Page(QStringLiteral("Page1"),
                 QStringLiteral("<TfrxADOQuery Name=\"Abfrage\" Left=\"0\" Top=\"0\" SQL.Text=\"select 1\"/>"
                                "<TfrxFIBQuery Name=\"Abfrage2\" Left=\"0\" Top=\"0\"/>"
                                "<TfrxUserDataSet Name=\"Eigene\" Left=\"0\" Top=\"0\"/>"
                                "<TfrxRichView Name=\"Hinweis\" Left=\"0\" Top=\"0\" Width=\"300\" Height=\"60\"/>"
                                "<TfrxRichView Name=\"Hinweis2\" Left=\"0\" Top=\"60\" Width=\"300\" Height=\"60\"/>") +
                     Band(QStringLiteral("TfrxReportTitle"), QStringLiteral("Titel"), 150, QStringLiteral("Titel"))) +
            QStringLiteral("<TfrxDialogPage Name=\"Dialog\" Width=\"300\" Height=\"200\">"
                           "<TfrxButtonControl Name=\"Knopf\" Left=\"10\" Top=\"10\" Width=\"75\" Height=\"25\" Caption=\"OK\"/>"
                           "<TfrxDateEditControl Name=\"Datum\" Left=\"10\" Top=\"50\" Width=\"75\" Height=\"25\"/>"
                           "</TfrxDialogPage>")));
        TTestVariables variables;
        TReportRenderer renderer(report, variables);
        // The list is global and could still hold messages from an earlier render.
        GMessages.clear();
        // Installed after the template has been parsed, so only messages from rendering are
        // collected.
        const QtMessageHandler previous = qInstallMessageHandler(CollectMessages);
        const QString drawn = DrawnPages(renderer);
        // Renders the page a second time, to show that the message about the unknown object is not
        // repeated.
        renderer.RenderPageImage(0);
        // Put back before the checks: a failing check leaves the function at once, and the
        // collecting handler would stay installed for the tests that follow.
        qInstallMessageHandler(previous);
        // The missing " / " also shows that neither the data page nor the dialog page became a
        // page of the report.
        QCOMPARE(drawn, QStringLiteral("Titel"));
        // Two TfrxRichView objects lie on the page and it is rendered more than once, yet there is
        // just one message. It is therefore given by class, not by object or render.
        QCOMPARE(GMessages.size(), 1);
        QVERIFY2(GMessages.first().contains(QStringLiteral("TfrxRichView")), qPrintable(GMessages.first()));
    }

    void tableCellsPrintAsMemosInTheirGrid()
    {
        // The cells carry no position or size of their own: both follow from the column widths of
        // 100 and 80, the row height of 20 and the table's Left of 10.
        TStaffReport staff(ReportXml(Page(
            QStringLiteral("Page1"),
            QStringLiteral("<TfrxMasterData Name=\"Daten\" Left=\"0\" Top=\"20\" Width=\"700\" Height=\"40\" "
                           "DataSetName=\"Mitarbeiter\"><TfrxTableObject Name=\"Tabelle\" Left=\"10\" Top=\"0\">"
                           "<TfrxTableColumn Name=\"Spalte1\" Width=\"100\"/><TfrxTableColumn Name=\"Spalte2\" Width=\"80\"/>"
                           "<TfrxTableRow Name=\"Zeile1\" Height=\"20\">"
                           "<TfrxTableCell Name=\"Zelle1\" Text=\"[Mitarbeiter.&quot;Name&quot;]\"/>"
                           "<TfrxTableCell Name=\"Zelle2\" Text=\"[Mitarbeiter.&quot;Betrag&quot;]\" "
                           "Fill.BackColor=\"255\"/></TfrxTableRow></TfrxTableObject></TfrxMasterData>"))));
        TReportRenderer &renderer = staff.Renderer;
        // The cells of a row print from left to right, once for each row of the data band around
        // the table.
        QCOMPARE(DrawnPages(renderer), QStringLiteral("Anna|10|Bernd|20|Clara|5"));
        const QImage image = renderer.RenderPageImage(0, 96);
        const int margin = qRound(10 / 25.4 * 96);
        // The second cell starts where the first column ends, 10 + 100 pixels into the band, and is 80 wide;
        // the first row flows to the top of the page body.
        QCOMPARE(image.pixelColor(margin + 105, margin + 5), QColor(Qt::white));
        // The second cell covers 110 to 190 across and 0 to 20 down, so this point lies in its
        // middle.
        QCOMPARE(image.pixelColor(margin + 150, margin + 5), QColor(Qt::red));
        // Close to the far corner, which shows that the fill has the full width and height of the
        // cell.
        QCOMPARE(image.pixelColor(margin + 185, margin + 18), QColor(Qt::red));
        // Just beyond the right edge at 190.
        QCOMPARE(image.pixelColor(margin + 195, margin + 5), QColor(Qt::white));
    }

    void designViewShowsEveryBandOnceAsWritten()
    {
        // The template is full of things a normal render would stumble over: a data set that is
        // not bound, a bar code whose text is no number and a call to an unknown function.
        const TReportTemplate report = TReportTemplate::FromXml(ReportXml(
            Page(QStringLiteral("Page1"),
                 Band(QStringLiteral("TfrxPageHeader"), QStringLiteral("Kopf"), 0, QStringLiteral("Seite [Page#]")) +
                     QStringLiteral("<TfrxMasterData Name=\"Daten\" Left=\"0\" Top=\"300\" Width=\"700\" "
                                    "Height=\"40\" DataSetName=\"NichtGebunden\">"
                                    "<TfrxMemoView Name=\"Block\" Left=\"0\" Top=\"0\" Width=\"40\" Height=\"30\" "
                                    "Fill.BackColor=\"255\" Frame.Typ=\"0\"/>"
                                    "<TfrxBarcodeView Name=\"Strich\" Left=\"100\" Top=\"0\" Width=\"100\" Height=\"30\" "
                                    "BarType=\"bcCodeEAN13\" Expression=\"&lt;NichtGebunden.&quot;Nr&quot;&gt;\" "
                                    "Text=\"keine Zahl\"/></TfrxMasterData>")) +
            Page(QStringLiteral("Page2"), Band(QStringLiteral("TfrxMasterData"), QStringLiteral("Zweite"), 20,
                                               QStringLiteral("[Unbekannt(1)]")))));
        TTestVariables variables;
        TReportRenderer renderer(report, variables);
        // Set before the pages are counted and drawn. Each page of the template then counts as one
        // page, whatever rows its bands would have.
        renderer.SetDesignView(true);
        QCOMPARE(renderer.PageCount(), 2);
        const QImage first = renderer.RenderPageImage(0, 96);
        const int margin = qRound(10 / 25.4 * 96);
        // The band stands at its design Top although its data set is not bound.
        QCOMPARE(first.pixelColor(margin + 10, margin + 310), QColor(Qt::red));
        // The bar code cannot show its design text: a hatched box and a listed reason naming it.
        QCOMPARE(renderer.DesignErrors().size(), 1);
        // As with errors in a normal render, the entry starts with the object's name.
        QVERIFY2(renderer.DesignErrors().first().startsWith(QStringLiteral("Strich: ")),
                 qPrintable(renderer.DesignErrors().first()));
        // Expressions are not evaluated, so an unknown function is no error.
        renderer.RenderPageImage(1, 96);
        // The list still holds just the bar code's entry, so the second page added nothing to it.
        QCOMPARE(renderer.DesignErrors().size(), 1);
    }
};

// The test class is defined in this source file and not in a header, so the moc output has to be
// included at its end.
QTEST_MAIN(TestReportLayout)
#include "tst_report_layout.moc"
