/*
 * Checks how report memos print by painting them into images and measuring the dark pixels, so the
 * tests need no reference pictures. Small helpers build a memo, paint it on white and reduce the
 * image to an ink box or to runs of inked rows, and the test slots compare those numbers between
 * two memos or against a position worked out by hand. A second group skips the pixels and compares
 * the expanded text of memos with display formats, and the last two tests send whole XML templates
 * through the renderer. The widths depend on which fonts are found, so main() sets up a font
 * configuration of its own before the Qt application starts.
 */
#include "reports/TReportObject.h"
#include "reports/TReportRenderer.h"
#include "reports/TReportTemplate.h"
#include "reports/UReportDisplayFormat.h"
#include "reports/UReportFonts.h"
#include "reports/UReportMemo.h"
#include "TTestVariables.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>
#include <QTest>

namespace {

using TAttributes = QList<QPair<QString, QString>>;

// Sets the name first and then the given attributes in list order. A test passes just the
// attributes it is about and leaves the rest to the defaults of the memo code.
TReportObject Memo(const TAttributes &AAttributes, const QString &AClassName = QStringLiteral("TfrxMemoView"))
{
    TReportObject memo(AClassName);
    memo.SetAttribute(QStringLiteral("Name"), QStringLiteral("Memo1"));
    for (const auto &attribute : AAttributes)
        memo.SetAttribute(attribute.first, attribute.second);
    return memo;
}

// The memo painted on white at 96 dpi, one template pixel per image pixel.
QImage Painted(const TReportObject &AMemo, const QString &AText, QSize ASize = QSize(400, 100))
{
    // A new QImage holds undefined pixels, so the white fill has to come before painting;
    // otherwise leftovers in memory could count as ink.
    QImage image(ASize, QImage::Format_ARGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    PaintMemoView(painter, AMemo, QRectF(QPointF(0, 0), QSizeF(ASize)), AText);
    // Ends painting before the image is handed back, so no painter is still active on it when the
    // caller reads pixels.
    painter.end();
    return image;
}

// The threshold drops the pale edge pixels of smoothed letters and keeps coloured text: pure red
// has a qGray of 255 * 11 / 32 = 87 and counts as ink, white has 255 and does not.
bool IsInk(QRgb APixel)
{
    return qGray(APixel) < 160;
}

// Grows the box by one pixel rectangle at a time; uniting with the null start rectangle yields the
// other one. A blank image gives a null box with width 0 and isEmpty() true, which is why several
// tests check for ink before they compare.
QRect InkBox(const QImage &AImage)
{
    QRect box;
    for (int y = 0; y < AImage.height(); ++y)
        for (int x = 0; x < AImage.width(); ++x)
            if (IsInk(AImage.pixel(x, y)))
                box |= QRect(x, y, 1, 1);
    return box;
}

// Rows with ink, as runs of [first, last] row.
QList<QPair<int, int>> InkRowRuns(const QImage &AImage)
{
    // Ink in rows 3, 4, 5 and 9 gives {3, 5} and {9, 9}. A run stands for one line of text as long
    // as a blank row separates the lines and tall letters bridge the gap between a dot and its
    // stem, so choose test texts with that in mind.
    QList<QPair<int, int>> runs;
    for (int y = 0; y < AImage.height(); ++y) {
        bool ink = false;
        for (int x = 0; x < AImage.width() && !ink; ++x)
            ink = IsInk(AImage.pixel(x, y));
        if (!ink)
            continue;
        if (!runs.isEmpty() && runs.last().second == y - 1)
            runs.last().second = y;
        else
            runs.append({y, y});
    }
    return runs;
}

// One line of text in a font, unwrapped, large enough that a tenth of its width is many pixels.
int LineWidth(const QString &AFontName, const QString &AText = QStringLiteral("Ausweis 2026: Maximilian Mustermann-Schmidt"))
{
    // Wrapping is off and the image is 1200 pixels wide, so the whole text stays on one line. A
    // longer text or a larger font could run past the edge, and the measured width would then stop
    // at the image border.
    const TReportObject memo = Memo({{QStringLiteral("Font.Name"), AFontName},
                                     {QStringLiteral("Font.Height"), QStringLiteral("-24")},
                                     {QStringLiteral("WordWrap"), QStringLiteral("False")}});
    return InkBox(Painted(memo, AText, QSize(1200, 60))).width();
}

} // namespace

// Qt Test runs each private slot as a test, and a slot with a partner ending in _data once per row
// of that partner. The class has no fields: every slot builds its own memos and variables, so the
// tests can run singly and in any order. Q_OBJECT in a source file is what makes the moc include
// at the end necessary.
class TestReportMemo : public QObject {
    Q_OBJECT

private slots:
    void standIn_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("family");
        QTest::addColumn<bool>("sameMetrics");
        QTest::newRow("Arial prints with Liberation Sans") << "Arial" << "Liberation Sans" << true;
        QTest::newRow("Times New Roman prints with Liberation Serif") << "Times New Roman" << "Liberation Serif" << true;
        QTest::newRow("Courier New prints with Liberation Mono") << "Courier New" << "Liberation Mono" << true;
        QTest::newRow("Calibri prints with Carlito") << "Calibri" << "Carlito" << true;
        QTest::newRow("Cambria prints with Caladea") << "Cambria" << "Caladea" << true;
        QTest::newRow("Tahoma has Liberation Sans as closest") << "Tahoma" << "Liberation Sans" << false;
        QTest::newRow("Verdana has DejaVu Sans as closest") << "Verdana" << "DejaVu Sans" << false;
        // The odd capitals are the point of this row: the lookup has to ignore letter case.
        QTest::newRow("MS Sans Serif in any letter case") << "MS sans Serif" << "Liberation Sans" << false;
        // A leading @ marks the vertical variant of a font on Windows. The mapping has to drop it
        // and still report equal metrics.
        QTest::newRow("vertical variant prints upright") << "@Arial" << "Liberation Sans" << true;
        QTest::newRow("installed family prints as itself") << "DejaVu Serif" << "DejaVu Serif" << true;
    }
    void standIn()
    {
        QFETCH(QString, name);
        QFETCH(QString, family);
        QFETCH(bool, sameMetrics);
        QCOMPARE(ReportFontStandIn(name), family);
        QCOMPARE(ReportFontSameMetrics(name), sameMetrics);
        QCOMPARE(QFontInfo(ReportFont(name)).family(), family);
    }

    void unknownFontNamesTheFamilyThatStandsIn()
    {
        // Any installed family will do here. The name must differ from the request and resolve to
        // itself, which shows that the font exists and was not replaced a second time.
        const QString family = ReportFontStandIn(QStringLiteral("Gulim Fantasie"));
        QVERIFY(!family.isEmpty());
        QVERIFY(family != QStringLiteral("Gulim Fantasie"));
        QCOMPARE(QFontInfo(QFont(family)).family(), family);
        QVERIFY(!ReportFontSameMetrics(QStringLiteral("Gulim Fantasie")));
    }

    // These are the fonts for which standIn_data() expects equal metrics under another name; here
    // the claim is measured on a painted line.
    void lineHasTheWidthOfTheMetricCompatibleFont_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("family");
        QTest::newRow("Arial") << "Arial" << "Liberation Sans";
        QTest::newRow("Times New Roman") << "Times New Roman" << "Liberation Serif";
        QTest::newRow("Courier New") << "Courier New" << "Liberation Mono";
        QTest::newRow("Calibri") << "Calibri" << "Carlito";
        QTest::newRow("Cambria") << "Cambria" << "Caladea";
    }
    void lineHasTheWidthOfTheMetricCompatibleFont()
    {
        QFETCH(QString, name);
        QFETCH(QString, family);
        const int width = LineWidth(name);
        // Guards the comparison below: if nothing were painted, both widths would be 0 and would
        // agree.
        QVERIFY(width > 300);
        // One pixel of difference is allowed because ink edges are rounded to whole pixels.
        QVERIFY2(qAbs(width - LineWidth(family)) <= 1,
                 qPrintable(QStringLiteral("%1: %2 px, %3: %4 px").arg(name).arg(width).arg(family).arg(LineWidth(family))));
    }

    // The factor asks for a clear gap and not a chance pixel: if DejaVu Sans measures 600 pixels,
    // Arial has to stay below 570.
    void arialIsNarrowerThanDejaVuSans()
    {
        // The system's usual fallback for Arial is about a tenth wider: names that fitted the card would wrap.
        QVERIFY(LineWidth(QStringLiteral("Arial")) < LineWidth(QStringLiteral("DejaVu Sans")) * 0.95);
    }

    void arialNarrowIsNarrow()
    {
        // The cast keeps the fraction; dividing the two integers would give 0. The accepted window
        // is centred on 0.82, so both an unchanged Arial (1.0) and text squeezed too far fail.
        const double ratio = double(LineWidth(QStringLiteral("Arial Narrow"))) / LineWidth(QStringLiteral("Arial"));
        QVERIFY2(ratio > 0.78 && ratio < 0.86, qPrintable(QString::number(ratio)));
    }

    void dotMatrixMemoPrintsTenCharactersPerInch()
    {
        // Ten characters at 9.6 pixels each: 96 pixels from the first character's start to the next one's.
        const TReportObject memo = Memo({{QStringLiteral("GapX"), QStringLiteral("0")}},
                                        QStringLiteral("TfrxDMPMemoView"));
        const QRect one = InkBox(Painted(memo, QStringLiteral("IIIIIIIIIII"), QSize(300, 20)));
        const QRect other = InkBox(Painted(memo, QStringLiteral("I"), QSize(300, 20)));
        QVERIFY2(qAbs(one.width() - other.width() - 96) <= 1, qPrintable(QString::number(one.width() - other.width())));
        QCOMPARE(QFontInfo(ReportViewFont(memo)).family(), QStringLiteral("Liberation Mono"));
        // A label of 18 characters in a view of 18 cells stays on one line, from the view's left edge.
        const TReportObject label(QStringLiteral("TfrxDMPMemoView"));
        // The label has no attributes at all, so the defaults for this class decide the gap and
        // the wrapping. The view is 18 * 9.6 = 172.8 pixels wide, exactly the width of the text,
        // so even a small default gap would force a second line.
        QImage image(180, 40, QImage::Format_ARGB32);
        image.fill(Qt::white);
        {
            // The inner block destroys the painter before the pixels are read below.
            QPainter painter(&image);
            PaintMemoView(painter, label, QRectF(0, 0, 18 * 9.6, 40), QStringLiteral("Datum der Ausgabe:"));
        }
        // The view is 40 pixels high, so a wrapped word would show up as a second run of rows.
        QCOMPARE(InkRowRuns(image).size(), 1);
        QVERIFY(InkBox(image).left() <= 1);
    }

    // The check column selects the comparison in htmlTagsFormatTheText(). "same" has no branch of
    // its own there: it lands in the final else, as would a misspelt word, and demands identical
    // images.
    void htmlTagsFormatTheText_data()
    {
        QTest::addColumn<QString>("marked");
        QTest::addColumn<QString>("plain");
        QTest::addColumn<QString>("check");
        QTest::addColumn<QString>("switchName");
        QTest::newRow("bold is wider") << "<b>Mustermann</b>" << "Mustermann" << "wider" << "AllowHTMLTags";
        // Repeats the first row with the other attribute name, since either switch has to turn the
        // tags on.
        QTest::newRow("bold is wider with AllowHTML") << "<b>Mustermann</b>" << "Mustermann" << "wider" << "AllowHTML";
        QTest::newRow("bold in capitals is wider") << "<B>Mustermann</B>" << "Mustermann" << "wider" << "AllowHTMLTags";
        QTest::newRow("italic leans") << "<i>Mustermann</i>" << "Mustermann" << "different" << "AllowHTMLTags";
        QTest::newRow("underline reaches below the letters") << "<u>mnmnm</u>" << "mnmnm" << "lower" << "AllowHTMLTags";
        QTest::newRow("strike-out crosses the letters") << "<s>mnmnm</s>" << "mnmnm" << "more ink" << "AllowHTMLTags";
        QTest::newRow("font colour paints red") << "<font color=\"#FF0000\">Mustermann</font>" << "Mustermann" << "red" << "AllowHTMLTags";
        QTest::newRow("font colour by name") << "<font color=\"red\">Mustermann</font>" << "Mustermann" << "red" << "AllowHTMLTags";
        QTest::newRow("subscript sits lower") << "mm<sub>2</sub>" << "mm2" << "lower" << "AllowHTMLTags";
        QTest::newRow("superscript sits higher") << "cm<sup>3</sup>" << "cm3" << "higher" << "AllowHTMLTags";
        QTest::newRow("entities are characters") << "a&amp;b" << "a&b" << "same" << "AllowHTMLTags";
        // Both columns hold the same string, so the row cannot tell a literal print from a dropped
        // tag; it shows that painting it gives the same image twice and some ink.
        QTest::newRow("unknown tags print as written") << "<q>Name</q>" << "<q>Name</q>" << "same" << "AllowHTMLTags";
        // Just the M is bold, so the line gains a little width. If the closing tag were ignored,
        // the whole word would be bold and break the upper limit of 4 percent.
        QTest::newRow("closed tags end their format") << "<b>M</b>ustermann" << "Mustermann" << "slightly wider" << "AllowHTMLTags";
    }
    void htmlTagsFormatTheText()
    {
        QFETCH(QString, marked);
        QFETCH(QString, plain);
        QFETCH(QString, check);
        QFETCH(QString, switchName);
        // Both texts are painted with the same memo and the tags switched on, so the markup is the
        // one difference between the two images.
        const TReportObject html = Memo({{switchName, QStringLiteral("True")},
                                         {QStringLiteral("Font.Height"), QStringLiteral("-20")}});
        const QImage withTags = Painted(html, marked);
        const QImage without = Painted(html, plain);
        const QRect tagged = InkBox(withTags);
        const QRect untagged = InkBox(without);
        // An empty box would make the comparisons below meaningless, and in the "same" case two
        // blank images would pass.
        QVERIFY(!tagged.isEmpty());
        if (check == QStringLiteral("wider")) {
            // The margin keeps rounding from passing as bold: a plain line of 100 pixels needs a
            // tagged one of at least 105.
            QVERIFY2(tagged.width() > untagged.width() * 1.04, qPrintable(QStringLiteral("%1 vs %2").arg(tagged.width()).arg(untagged.width())));
        } else if (check == QStringLiteral("slightly wider")) {
            QVERIFY(tagged.width() > untagged.width());
            QVERIFY(tagged.width() < untagged.width() * 1.04);
        } else if (check == QStringLiteral("different")) {
            QVERIFY(withTags != without);
        } else if (check == QStringLiteral("lower")) {
            // Image rows count downwards, so lower on the page means a larger bottom value and, in
            // the next branch, higher means a smaller top.
            QVERIFY2(tagged.bottom() > untagged.bottom(), qPrintable(QStringLiteral("%1 vs %2").arg(tagged.bottom()).arg(untagged.bottom())));
        } else if (check == QStringLiteral("higher")) {
            QVERIFY2(tagged.top() < untagged.top(), qPrintable(QStringLiteral("%1 vs %2").arg(tagged.top()).arg(untagged.top())));
        } else if (check == QStringLiteral("more ink")) {
            // The middle row of the letters: the stroke runs through the gaps between the stems.
            const int y = untagged.center().y();
            int taggedInk = 0;
            int plainInk = 0;
            for (int x = 0; x < withTags.width(); ++x) {
                taggedInk += IsInk(withTags.pixel(x, y)) ? 1 : 0;
                plainInk += IsInk(without.pixel(x, y)) ? 1 : 0;
            }
            // The ten extra pixels rule out small shifts in the letter edges; a stroke across five
            // letters fills far more than that.
            QVERIFY2(taggedInk > plainInk + 10, qPrintable(QStringLiteral("%1 vs %2").arg(taggedInk).arg(plainInk)));
        } else if (check == QStringLiteral("red")) {
            int red = 0;
            for (int y = tagged.top(); y <= tagged.bottom(); ++y)
                for (int x = tagged.left(); x <= tagged.right(); ++x) {
                    const QColor color = withTags.pixelColor(x, y);
                    // Smoothed edges mix red with white and fail the limits on green and blue, so
                    // just the solid core of the strokes is counted. Black text fails the limit on
                    // red.
                    red += color.red() > 200 && color.green() < 80 && color.blue() < 80 ? 1 : 0;
                }
            QVERIFY(red > 20);
        } else {
            // Compares the images pixel by pixel, so a shift of the text by one pixel would fail
            // too.
            QCOMPARE(withTags, without);
        }
    }

    // With neither switch set, eleven characters are printed instead of four, hence more than
    // twice the width. If the tags were obeyed, bold alone would add only a few percent.
    void tagsPrintAsWrittenWithoutAllowHtml()
    {
        const TReportObject memo = Memo({{QStringLiteral("Font.Height"), QStringLiteral("-20")}});
        const QRect tagged = InkBox(Painted(memo, QStringLiteral("<b>Name</b>")));
        const QRect plain = InkBox(Painted(memo, QStringLiteral("Name")));
        QVERIFY(tagged.width() > plain.width() * 2);
    }

    void alignmentPlacesTheText_data()
    {
        QTest::addColumn<QString>("hAlign");
        QTest::addColumn<QString>("vAlign");
        QTest::addColumn<int>("column"); // 0 left, 1 centre, 2 right
        QTest::addColumn<int>("row");    // 0 top, 1 centre, 2 bottom
        QTest::newRow("left top") << "haLeft" << "vaTop" << 0 << 0;
        QTest::newRow("centre centre") << "haCenter" << "vaCenter" << 1 << 1;
        QTest::newRow("right bottom") << "haRight" << "vaBottom" << 2 << 2;
        // Justifying stretches lines that are followed by another one. A single line is also the
        // last one and keeps its normal word gaps.
        QTest::newRow("justified single line stays left") << "haBlock" << "vaTop" << 0 << 0;
    }
    void alignmentPlacesTheText()
    {
        QFETCH(QString, hAlign);
        QFETCH(QString, vAlign);
        QFETCH(int, column);
        QFETCH(int, row);
        // Both gaps are 0 so that the expected positions can be counted from the edges of the
        // image.
        const TReportObject memo = Memo({{QStringLiteral("HAlign"), hAlign}, {QStringLiteral("VAlign"), vAlign},
                                         {QStringLiteral("GapX"), QStringLiteral("0")},
                                         {QStringLiteral("GapY"), QStringLiteral("0")},
                                         {QStringLiteral("Font.Height"), QStringLiteral("-20")}});
        const QRect ink = InkBox(Painted(memo, QStringLiteral("Name"), QSize(400, 200)));
        // Derived from the measured ink, so the text's width need not be known: 60 pixels of ink
        // in 400 should start at 0, at 200 - 30 = 170 or at 400 - 60 = 340.
        const int expectedX = column == 0 ? 0 : column == 1 ? 200 - ink.width() / 2 : 400 - ink.width();
        QVERIFY2(qAbs(ink.left() - expectedX) <= 4, qPrintable(QString::number(ink.left())));
        const int expectedY = row == 0 ? 0 : row == 1 ? 100 : 200;
        // Compares the edge that the alignment pins down. The tolerance is wider than the
        // horizontal one because a line is taller than its letters: room for accents lies above
        // the ink of "Name", and room for descenders below it.
        const int inkY = row == 0 ? ink.top() : row == 1 ? ink.center().y() : ink.bottom();
        QVERIFY2(qAbs(inkY - expectedY) <= 8, qPrintable(QString::number(inkY)));
    }

    void justifyFillsTheWrappedLines()
    {
        const QString text = QStringLiteral("Dieser Ausweis bleibt Eigentum des Hauses und ist beim Austritt "
                                            "unaufgefordert an der Pforte abzugeben.");
        // Returns the last inked column of the first line, or -1 when the text takes fewer than
        // three lines. The line count makes sure that the first line is a wrapped one, which
        // justifying has to stretch.
        const auto firstLineRight = [&](const QString &AAlign) {
            const TReportObject memo = Memo({{QStringLiteral("HAlign"), AAlign},
                                             {QStringLiteral("GapX"), QStringLiteral("0")},
                                             {QStringLiteral("Font.Height"), QStringLiteral("-16")}});
            const QImage image = Painted(memo, text, QSize(300, 150));
            const QList<QPair<int, int>> lines = InkRowRuns(image);
            if (lines.size() < 3)
                return -1;
            int right = -1;
            for (int y = lines.first().first; y <= lines.first().second; ++y)
                for (int x = 0; x < image.width(); ++x)
                    if (IsInk(image.pixel(x, y)))
                        right = qMax(right, x);
            return right;
        };
        const int justified = firstLineRight(QStringLiteral("haBlock"));
        const int left = firstLineRight(QStringLiteral("haLeft"));
        // Catches the -1 of the helper, which would otherwise satisfy the last comparison.
        QVERIFY(left > 0);
        // The last column of the image is 299, so up to three pixels may stay free for the side
        // margin of the last letter.
        QVERIFY2(justified >= 296, qPrintable(QString::number(justified)));
        // The left-aligned line has to leave a visible gap, otherwise the test could not tell the
        // two alignments apart. Another text or font size may need a new look at whether the first
        // line still falls short.
        QVERIFY2(left < justified - 8, qPrintable(QStringLiteral("%1 vs %2").arg(left).arg(justified)));
    }

    void wordWrapBreaksLongLines_data()
    {
        QTest::addColumn<QString>("wordWrap");
        QTest::addColumn<int>("lines");
        // The name consists of three words separated by blanks, so four lines take a break inside
        // a word as well, such as the one after the hyphen.
        QTest::newRow("wrapping") << "True" << 4;
        QTest::newRow("one line without wrapping") << "False" << 1;
    }
    void wordWrapBreaksLongLines()
    {
        QFETCH(QString, wordWrap);
        QFETCH(int, lines);
        const TReportObject memo = Memo({{QStringLiteral("WordWrap"), wordWrap},
                                         {QStringLiteral("Font.Height"), QStringLiteral("-16")}});
        // Without wrapping, the line may run past the 130 pixels and be cut off; the number of row
        // runs is not affected by that.
        const QImage image = Painted(memo, QStringLiteral("Maximilian Alexander Mustermann-Schmidt"), QSize(130, 150));
        QCOMPARE(InkRowRuns(image).size(), lines);
    }

    void gapsMoveTheText()
    {
        const auto ink = [](const QString &AGapX, const QString &AGapY) {
            const TReportObject memo = Memo({{QStringLiteral("GapX"), AGapX}, {QStringLiteral("GapY"), AGapY},
                                             {QStringLiteral("Font.Height"), QStringLiteral("-16")}});
            return InkBox(Painted(memo, QStringLiteral("Name")));
        };
        const QRect none = ink(QStringLiteral("0"), QStringLiteral("0"));
        const QRect gaps = ink(QStringLiteral("20"), QStringLiteral("15"));
        // Subtracting the position without gaps removes the letter's own side margin, so the shift
        // has to match the attribute to the pixel.
        QCOMPARE(gaps.left() - none.left(), 20);
        QCOMPARE(gaps.top() - none.top(), 15);
    }

    void lineSpacingAddsPixelsBetweenLines()
    {
        // Gives the distance from the top of the first line to the top of the second, or -1 if
        // there are not exactly two. Both lines are the same capitals, so the distance is the full
        // step from line to line.
        const auto secondLineTop = [](const QString &ASpacing) {
            const TReportObject memo = Memo({{QStringLiteral("LineSpacing"), ASpacing},
                                             {QStringLiteral("Font.Height"), QStringLiteral("-16")}});
            const QList<QPair<int, int>> lines = InkRowRuns(Painted(memo, QStringLiteral("HHH\r\nHHH")));
            return lines.size() == 2 ? lines.at(1).first - lines.at(0).first : -1;
        };
        const int tight = secondLineTop(QStringLiteral("0"));
        // Rules out the -1, so that the differences below are taken from a real distance.
        QVERIFY(tight > 0);
        QCOMPARE(secondLineTop(QStringLiteral("20")) - tight, 20);
        // Without the attribute the report engine's two pixels apply.
        const TReportObject memo = Memo({{QStringLiteral("Font.Height"), QStringLiteral("-16")}});
        const QList<QPair<int, int>> lines = InkRowRuns(Painted(memo, QStringLiteral("HHH\r\nHHH")));
        QCOMPARE(lines.size(), 2);
        QCOMPARE(lines.at(1).first - lines.at(0).first - tight, 2);
    }

    void charSpacingWidensTheLine()
    {
        const auto width = [](const QString &ASpacing) {
            const TReportObject memo = Memo({{QStringLiteral("CharSpacing"), ASpacing},
                                             {QStringLiteral("Font.Height"), QStringLiteral("-16")}});
            return InkBox(Painted(memo, QStringLiteral("HHHHH"))).width();
        };
        // Five letters have four gaps between them, so 5 extra pixels each add 4 * 5 = 20. Spacing
        // after the last letter leaves no ink and does not count.
        QVERIFY(qAbs(width(QStringLiteral("5")) - width(QStringLiteral("0")) - 20) <= 1);
    }

    // 200 / 17 is about 11.8 rules; 10 to 13 leaves room for where the first one sits and for
    // rounding of the line height.
    void underlinesRuleEveryLineToTheBottom_data()
    {
        QTest::addColumn<QString>("underlines");
        QTest::addColumn<int>("minimum");
        QTest::addColumn<int>("maximum");
        // 200 pixels of 13-pixel text with two pixels between lines: a rule about every 17 pixels.
        QTest::newRow("ruled") << "True" << 10 << 13;
        QTest::newRow("plain") << "False" << 0 << 0;
    }
    void underlinesRuleEveryLineToTheBottom()
    {
        QFETCH(QString, underlines);
        QFETCH(int, minimum);
        QFETCH(int, maximum);
        const TReportObject memo = Memo({{QStringLiteral("Underlines"), underlines}});
        // Two lines of text fill a small part of the 200 pixels, so the count is reached only if
        // the rules go on below the text.
        const QImage image = Painted(memo, QStringLiteral("Erste Zeile\r\nZweite Zeile"), QSize(300, 200));
        int rules = 0;
        for (int y = 0; y < image.height(); ++y) {
            int ink = 0;
            for (int x = 0; x < image.width(); ++x)
                ink += IsInk(image.pixel(x, y)) ? 1 : 0;
            // A row counts as a rule with more than 300 * 9 / 10 = 270 dark pixels, which letters
            // do not reach. Rows are counted, not rules, so a rule two pixels thick would count
            // twice.
            rules += ink > image.width() * 9 / 10 ? 1 : 0;
        }
        QVERIFY2(rules >= minimum && rules <= maximum, qPrintable(QString::number(rules)));
    }

    void rotationTurnsTheText_data()
    {
        QTest::addColumn<int>("degrees");
        QTest::addColumn<bool>("upright"); // the text runs up or down the page
        // The numbers run against the clock, so each quarter turn moves the start on by one
        // corner: corner = degrees / 90.
        QTest::addColumn<int>("corner");   // where the text starts: 0 top left, 1 bottom left, 2 bottom right, 3 top right
        QTest::newRow("0 degrees") << 0 << false << 0;
        QTest::newRow("90 degrees reads upwards") << 90 << true << 1;
        QTest::newRow("180 degrees upside down") << 180 << false << 2;
        QTest::newRow("270 degrees reads downwards") << 270 << true << 3;
    }
    void rotationTurnsTheText()
    {
        QFETCH(int, degrees);
        QFETCH(bool, upright);
        QFETCH(int, corner);
        const TReportObject memo = Memo({{QStringLiteral("Rotation"), QString::number(degrees)},
                                         {QStringLiteral("Font.Height"), QStringLiteral("-16")}});
        // The image is square, so every direction gives the text the same room and the middle lies
        // at 100 on both axes.
        const QRect ink = InkBox(Painted(memo, QStringLiteral("Mustermann"), QSize(200, 200)));
        QVERIFY(!ink.isEmpty());
        QCOMPARE(ink.height() > ink.width(), upright);
        // Text that starts in a corner has its centre in that quarter of the image as long as it
        // is shorter than the 200 pixels of a side. At 90 degrees it starts at the bottom left, so
        // left is true and top is false.
        const bool left = ink.center().x() < 100;
        const bool top = ink.center().y() < 100;
        QCOMPARE(left, corner == 0 || corner == 1);
        QCOMPARE(top, corner == 0 || corner == 3);
    }

    void autoWidthFitsTheText()
    {
        const TReportObject memo = Memo({{QStringLiteral("AutoWidth"), QStringLiteral("True")},
                                         {QStringLiteral("GapX"), QStringLiteral("3")},
                                         {QStringLiteral("Font.Height"), QStringLiteral("-16")}});
        const QString text = QStringLiteral("Maximilian Mustermann");
        const QRectF rect = ReportMemoRect(memo, QRectF(10, 10, 40, 30), text);
        const QRect ink = InkBox(Painted(memo, text, QSize(400, 30)));
        QCOMPARE(rect.left(), 10.0);
        // The fitted width is the text plus a gap of 3 on both sides, hence 6. The remaining 3
        // pixels cover the side margins of the outer letters, which are not ink.
        QVERIFY2(qAbs(rect.width() - (ink.width() + 6)) <= 3, qPrintable(QStringLiteral("%1 vs ink %2").arg(rect.width()).arg(ink.width())));
        // The text keeps to one line however narrow the memo was drawn.
        QCOMPARE(InkRowRuns(Painted(memo, text, QSize(40, 100))).size(), 1);
        // Without AutoWidth the rectangle comes back unchanged, even though the text is wider than
        // its 40 pixels.
        QCOMPARE(ReportMemoRect(Memo({}), QRectF(10, 10, 40, 30), text), QRectF(10, 10, 40, 30));
        // Right-aligned text grows to the left.
        TReportObject right = memo;
        right.SetAttribute(QStringLiteral("HAlign"), QStringLiteral("haRight"));
        // The right edge stays at 10 + 40 = 50 while the left one moves.
        QCOMPARE(ReportMemoRect(right, QRectF(10, 10, 40, 30), text).right(), 50.0);
    }

    void displayFormatPrintsTheValue_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("format");
        QTest::addColumn<QString>("decimal");
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<QString>("expected");
        const QString numeric = QStringLiteral("fkNumeric");
        QTest::newRow("%2.2n thousands and two decimals") << numeric << "%2.2n" << "," << QVariant(1234.5) << "1.234,50";
        QTest::newRow("%2.2f two decimals") << numeric << "%2.2f" << "," << QVariant(1234.5) << "1234,50";
        QTest::newRow("%2.2m currency") << numeric << "%2.2m" << "," << QVariant(1234.5) << "1.234,50 €";
        QTest::newRow("%g shortest") << numeric << "%g" << "," << QVariant(0.25) << "0,25";
        QTest::newRow("%d rounds to whole") << numeric << "%d" << "," << QVariant(41.6) << "42";
        // The precision pads 7 with zeros to three digits, "007", and the width then fills up to
        // five characters with blanks on the left.
        QTest::newRow("%5.3d padded") << numeric << "%5.3d" << "," << QVariant(7) << "  007";
        // The precision counts all digits of the mantissa, not the decimals: 1234.5 becomes 1,23
        // with three of them. The exponent has three digits here, whereas the 0.00E+00 pattern
        // below prints two.
        QTest::newRow("%e scientific") << numeric << "%.3e" << "," << QVariant(1234.5) << "1,23E+003";
        QTest::newRow("text around the value") << numeric << "Summe %2.2f EUR" << "," << QVariant(3) << "Summe 3,00 EUR";
        QTest::newRow("decimal point as the template says") << numeric << "%2.2f" << "." << QVariant(1234.5) << "1234.50";
        // The text is read with a decimal comma, turned into 2.5 and then formatted like a number.
        QTest::newRow("number text under fkNumeric") << numeric << "%2.2f" << "," << QVariant(QStringLiteral("2,5")) << "2,50";
        QTest::newRow("#,##0.00 pattern") << numeric << "#,##0.00" << "," << QVariant(1234567.891) << "1.234.567,89";
        QTest::newRow("0.### drops trailing zeros") << numeric << "0.###" << "," << QVariant(2.5) << "2,5";
        QTest::newRow("#.## without leading zero") << numeric << "#.##" << "," << QVariant(0.5) << ",5";
        // The section after the semicolon replaces the minus sign: its brackets alone mark the
        // value as negative.
        QTest::newRow("negative section") << numeric << "#,##0.00;(#,##0.00)" << "," << QVariant(-1234.5) << "(1.234,50)";
        // Halves are rounded away from zero; rounding to the even digit would print -2,2.
        QTest::newRow("minus without negative section") << numeric << "0.0" << "," << QVariant(-2.25) << "-2,3";
        // The third section is for zero and may be plain quoted text without any digit.
        QTest::newRow("zero section") << numeric << "0.00;-0.00;'keine'" << "," << QVariant(0) << "keine";
        QTest::newRow("quoted suffix") << numeric << "0.0 'kg'" << "," << QVariant(3) << "3,0 kg";
        QTest::newRow("scientific pattern") << numeric << "0.00E+00" << "," << QVariant(12345) << "1,23E+04";
        QTest::newRow("text under fkNumeric prints as it is") << numeric << "%2.2f" << "," << QVariant(QStringLiteral("abc")) << "abc";
        const QString dateTime = QStringLiteral("fkDateTime");
        QTest::newRow("date") << dateTime << "dd.mm.yyyy" << "," << QVariant(QDateTime(QDate(2026, 3, 5), QTime(8, 7)))
                              << "05.03.2026";
        // Minutes are nn, because mm stands for the month.
        QTest::newRow("time") << dateTime << "hh:nn" << "," << QVariant(QDateTime(QDate(2026, 3, 5), QTime(8, 7))) << "08:07";
        // Day numbers count from 30 December 1899, the zero day of Delphi dates, which puts 46000
        // on 9 December 2025.
        QTest::newRow("date from a day number") << dateTime << "dd.mm.yyyy" << "," << QVariant(46000) << "09.12.2025";
        const QString boolean = QStringLiteral("fkBoolean");
        // The text for false comes first in the pair.
        QTest::newRow("boolean true") << boolean << "Nein,Ja" << "," << QVariant(true) << "Ja";
        QTest::newRow("boolean false") << boolean << "Nein,Ja" << "," << QVariant(false) << "Nein";
        QTest::newRow("fkText prints as usual") << "fkText" << "%2.2f" << "," << QVariant(1234.5) << "1234,5";
        // A value that is not set must print nothing, not 0,00; a real zero is still formatted.
        QTest::newRow("empty value stays empty") << numeric << "%2.2f" << "," << QVariant() << "";
    }
    void displayFormatPrintsTheValue()
    {
        QFETCH(QString, kind);
        QFETCH(QString, format);
        QFETCH(QString, decimal);
        QFETCH(QVariant, value);
        QFETCH(QString, expected);
        TTestVariables variables;
        variables.Set(QStringLiteral("Wert"), value);
        // The format travels in three separate attributes, so each row can change the kind, the
        // pattern or the decimal separator alone.
        const TReportObject memo = Memo({{QStringLiteral("Text"), QStringLiteral("[Wert]")},
                                         {QStringLiteral("DisplayFormat.DecimalSeparator"), decimal},
                                         {QStringLiteral("DisplayFormat.FormatStr"), format},
                                         {QStringLiteral("DisplayFormat.Kind"), kind}});
        QCOMPARE(ExpandReportMemo(memo, variables), expected);
    }

    void displayFormatAppliesToEachExpression()
    {
        TTestVariables variables;
        variables.Set(QStringLiteral("Netto"), 100);
        variables.Set(QStringLiteral("Steuer"), 19);
        // The word Netto outside the brackets stays as it is although a variable has that name. No
        // decimal separator is set, so the commas in the result come from the default.
        const TReportObject memo = Memo({{QStringLiteral("Text"), QStringLiteral("Netto [Netto] + [Steuer] EUR")},
                                         {QStringLiteral("DisplayFormat.FormatStr"), QStringLiteral("%2.2n")},
                                         {QStringLiteral("DisplayFormat.Kind"), QStringLiteral("fkNumeric")}});
        QCOMPARE(ExpandReportMemo(memo, variables), QStringLiteral("Netto 100,00 + 19,00 EUR"));
    }

    void formatsListHasOneFormatPerExpression()
    {
        TTestVariables variables;
        variables.Set(QStringLiteral("Preis"), 3);
        TReportObject memo = Memo({{QStringLiteral("Text"), QStringLiteral("[Preis] / [Preis] / [Preis]")}});
        TReportObject formats(QStringLiteral("Formats"));
        TReportObject first(QStringLiteral("item"));
        first.SetAttribute(QStringLiteral("FormatStr"), QStringLiteral("%2.2f"));
        first.SetAttribute(QStringLiteral("Kind"), QStringLiteral("fkNumeric"));
        // Item, list and memo are filled from the inside out, so the result does not depend on
        // whether append() takes a copy.
        formats.Children().append(first);
        formats.Children().append(TReportObject(QStringLiteral("item")));
        memo.Children().append(formats);
        // The first expression takes the first item. The second has an item without any format and
        // the third has none at all; both print the plain value.
        QCOMPARE(ExpandReportMemo(memo, variables), QStringLiteral("3,00 / 3 / 3"));
    }

    void expansionFollowsTheMemoSettings_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("attribute");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("expected");
        QTest::newRow("hide zeros") << "[Null]/[Eins]" << "HideZeros" << "True" << "/1";
        QTest::newRow("zeros shown by default") << "[Null]/[Eins]" << "HideZeros" << "False" << "0/1";
        // The attribute holds the opening and closing marks separated by a comma. Once they are
        // replaced, square brackets are ordinary text.
        QTest::newRow("own delimiters") << "<%Eins%> [Eins]" << "ExpressionDelimiters" << "<%,%>" << "1 [Eins]";
        QTest::newRow("expressions switched off") << "[Eins]" << "AllowExpressions" << "False" << "[Eins]";
        // A search for the first closing bracket would cut the expression off inside the quotes.
        // Tag is there because each row has to set some attribute; the result does not depend on
        // it.
        QTest::newRow("quoted bracket belongs to the expression") << "[IIF(Eins = 1, ']', 'x')]" << "Tag" << "0" << "]";
    }
    void expansionFollowsTheMemoSettings()
    {
        QFETCH(QString, text);
        QFETCH(QString, attribute);
        QFETCH(QString, value);
        QFETCH(QString, expected);
        TTestVariables variables;
        variables.Set(QStringLiteral("Null"), 0);
        variables.Set(QStringLiteral("Eins"), 1);
        const TReportObject memo = Memo({{QStringLiteral("Text"), text}, {attribute, value}});
        QCOMPARE(ExpandReportMemo(memo, variables), expected);
    }

    void viewWithoutFontTakesItsBandsFont_data()
    {
        QTest::addColumn<QString>("memoFont");
        QTest::addColumn<QString>("expectedFont");
        // The memo names no font, and page and band name different ones. Courier New is much wider
        // than the page's Times New Roman, so the measured width tells which of the two was
        // inherited.
        QTest::newRow("band font") << "" << "Courier New";
        QTest::newRow("own font with ParentFont off") << "ParentFont=\"False\" Font.Name=\"Arial\"" << "Arial";
    }
    void viewWithoutFontTakesItsBandsFont()
    {
        QFETCH(QString, memoFont);
        QFETCH(QString, expectedFont);
        const QString xml = QStringLiteral(
            "<?xml version=\"1.0\" encoding=\"utf-8\"?><TfrxReport Version=\"6.9.3\">"
            "<TfrxReportPage Name=\"Page1\" PaperWidth=\"100\" PaperHeight=\"30\" LeftMargin=\"0\" RightMargin=\"0\" "
            "TopMargin=\"0\" BottomMargin=\"0\" Font.Name=\"Times New Roman\">"
            "<TfrxReportTitle Name=\"Titel\" Left=\"0\" Top=\"0\" Width=\"370\" Height=\"40\" Font.Name=\"Courier New\" "
            "Font.Height=\"-24\"><TfrxMemoView Name=\"Name\" Left=\"0\" Top=\"0\" Width=\"370\" Height=\"40\" %1 "
            "Font.Height=\"-24\" WordWrap=\"False\" Text=\"Maximilian Mustermann\"/></TfrxReportTitle>"
            "</TfrxReportPage></TfrxReport>").arg(memoFont);
        const TReportTemplate report = TReportTemplate::FromXml(xml.toUtf8());
        TTestVariables variables;
        TReportRenderer renderer(report, variables);
        // At 96 dpi a template pixel is an image pixel, so the width can be compared with
        // LineWidth(), which uses the same font height and no wrapping. The page's 100 mm are
        // about 378 pixels and hold the full 370 of the view.
        const int printed = InkBox(renderer.RenderPageImage(0, 96)).width();
        QVERIFY(qAbs(printed - LineWidth(expectedFont, QStringLiteral("Maximilian Mustermann"))) <= 1);
    }

    void printedCardShowsFormattedValues()
    {
        // This text must not be passed through arg(): it contains %2.2n, and arg() would take the
        // %2 for a place marker.
        const QByteArray xml = QStringLiteral(
            "<?xml version=\"1.0\" encoding=\"utf-8\"?><TfrxReport Version=\"6.9.3\">"
            "<TfrxReportPage Name=\"Page1\" PaperWidth=\"86\" PaperHeight=\"54\" LeftMargin=\"0\" RightMargin=\"0\" "
            "TopMargin=\"0\" BottomMargin=\"0\">"
            "<TfrxMemoView Name=\"Bis\" Left=\"8\" Top=\"8\" Width=\"200\" Height=\"20\" DisplayFormat.FormatStr=\"dd.mm.yy\" "
            "DisplayFormat.Kind=\"fkDateTime\" Text=\"Gültig bis [Bis]\"/>"
            "<TfrxSysMemoView Name=\"Betrag\" Left=\"8\" Top=\"30\" Width=\"200\" Height=\"20\" DisplayFormat.FormatStr=\"%2.2n\" "
            "DisplayFormat.Kind=\"fkNumeric\" Text=\"[Betrag]\"/>"
            "</TfrxReportPage></TfrxReport>").toUtf8();
        const TReportTemplate report = TReportTemplate::FromXml(xml);
        TTestVariables variables;
        variables.Set(QStringLiteral("Bis"), QDateTime(QDate(2027, 1, 31), QTime(0, 0)));
        variables.Set(QStringLiteral("Betrag"), 1500);
        TReportRenderer renderer(report, variables);
        // The image is not needed here; the page is rendered so that the renderer has drawn texts
        // to report.
        renderer.RenderPageImage(0, 96);
        // The texts are expected in the order of the views in the template, with the format of
        // each view applied to its expression alone.
        QCOMPARE(renderer.DrawnTexts(), QStringList({QStringLiteral("Gültig bis 31.01.27"), QStringLiteral("1.500,00")}));
    }
};

// Fontconfig without its alias rules, as on a system that has no idea what Arial is: the report's own mapping
// must choose the fonts, not the system's substitution.
int main(int argc, char *argv[])
{
    // Declared before the application object and therefore destroyed after it, so the folder with
    // the configuration and the font cache exists as long as Qt may use fonts.
    QTemporaryDir fontConfig;
    QFile config(fontConfig.filePath(QStringLiteral("fonts.conf")));
    if (!config.open(QIODevice::WriteOnly))
        return 1;
    config.write(QStringLiteral("<?xml version=\"1.0\"?><fontconfig><dir>/usr/share/fonts</dir>"
                                "<cachedir>%1</cachedir></fontconfig>")
                     .arg(fontConfig.filePath(QStringLiteral("cache")))
                     .toUtf8());
    // Closing writes the buffered text to disk; until then Fontconfig could read an empty file.
    config.close();
    // Has to be set before the application object is created, because the font setup reads the
    // variable once fonts are first needed.
    qputenv("FONTCONFIG_FILE", config.fileName().toLocal8Bit());
    QGuiApplication app(argc, argv);
    TestReportMemo test;
    // qExec() returns the number of failed tests, so the process ends with 0 when all pass.
    return QTest::qExec(&test, argc, argv);
}

#include "tst_report_memo.moc"
