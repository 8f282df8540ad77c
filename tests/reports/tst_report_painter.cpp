/*
 * Exercises report drawing from the template text to the finished pixels. Most tests put one or
 * two objects into a one-page XML report built by CardXml, have Render parse it and paint the
 * page, and then probe the resulting image with Inked, Near or Runs. The last test skips the
 * renderer and calls TReportViewPainter::Paint directly on an object taken from a parsed template.
 * Every test builds its own report and image, so the tests share no state and can run in any
 * order. Expected values are worked out from the object's position, size and line width, so
 * changing a fixture's geometry means recalculating the points probed below it.
 */
#include "reports/TReportRenderer.h"
#include "reports/TReportTemplate.h"
#include "reports/TReportViewPainter.h"
#include "TTestVariables.h"

#include <QBuffer>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QTest>

// Fills, frames, shadows, shapes, lines, gradients and pictures as the view painter draws them, checked on the
// pixels of small templates rendered at 96 dpi (one template pixel is one image pixel).

namespace {

// Delphi colours (BGR) of the fixtures.
const QString CRed = QStringLiteral("255");
const QString CGreen = QStringLiteral("65280");
// In BGR the high byte is blue: 16711680 is 0xFF0000 and means blue here, while 255 is 0x0000FF
// and means red. Green, 65280 or 0x00FF00, reads the same in either order.
const QString CBlue = QStringLiteral("16711680");

// A page of 100 mm x 100 mm without margins, unless AMargins says otherwise.
QByteArray CardXml(const QString &ABody, const QString &APageAttributes = QString(), int AMarginsMm = 0)
{
    // The arg call binds to the first literal only, before the pieces are joined, so a percent
    // placeholder inside ABody or APageAttributes is left alone. Callers must therefore fill in
    // their own placeholders first. The literal ends with a space so that APageAttributes can
    // follow directly as further attributes of the page tag.
    const QString xml = QStringLiteral("<?xml version=\"1.0\" encoding=\"utf-8\"?><TfrxReport Version=\"6.9.3\">"
                                       "<TfrxReportPage Name=\"Page1\" PaperWidth=\"100\" PaperHeight=\"100\" "
                                       "LeftMargin=\"%1\" RightMargin=\"%1\" TopMargin=\"%1\" BottomMargin=\"%1\" ")
                            .arg(AMarginsMm) +
                        APageAttributes + QStringLiteral(">") + ABody + QStringLiteral("</TfrxReportPage></TfrxReport>");
    return xml.toUtf8();
}

QImage Render(const QString &ABody, const QString &APageAttributes = QString(), int AMarginsMm = 0)
{
    const TReportTemplate report = TReportTemplate::FromXml(CardXml(ABody, APageAttributes, AMarginsMm));
    TTestVariables variables;
    // The report and the variables are declared before the renderer, so they are destroyed after
    // it.
    TReportRenderer renderer(report, variables);
    return renderer.RenderPageImage(0, 96);
}

// Tells drawn from blank by grey value, not by colour. Pure red gives a grey of 87, green 127 and
// blue 39, so all three count as ink, whereas a light grey such as 0xE6 (230) counts as blank. The
// point has to lie inside the image.
bool Inked(const QImage &AImage, int AX, int AY)
{
    return qGray(AImage.pixel(AX, AY)) < 200;
}

// The tolerance applies to each channel on its own, and alpha is not compared. With a tolerance of
// 10, a pixel that is off by 9 in all three channels still matches, but one off by 11 in a single
// channel does not.
bool Near(const QColor &AActual, const QColor &AExpected, int ATolerance)
{
    return qAbs(AActual.red() - AExpected.red()) <= ATolerance && qAbs(AActual.green() - AExpected.green()) <= ATolerance
           && qAbs(AActual.blue() - AExpected.blue()) <= ATolerance;
}

QString Describe(const QColor &AColor)
{
    return AColor.name();
}

// Lengths of the alternating inked and blank runs along a row, from the first inked pixel to the last.
QList<int> Runs(const QImage &AImage, int AY, int AFromX, int AToX)
{
    // Blank pixels before the first ink are skipped, so even indexes are inked runs and odd
    // indexes are gaps. A row of two blank, three inked, two blank, one inked and four blank
    // pixels gives 3, 2, 1. A row without ink gives an empty list.
    QList<int> runs;
    bool inked = false;
    for (int x = AFromX; x < AToX; ++x) {
        const bool now = Inked(AImage, x, AY);
        if (runs.isEmpty()) {
            if (now) {
                runs.append(1);
                inked = true;
            }
        } else if (now == inked) {
            ++runs.last();
        } else {
            runs.append(1);
            inked = now;
        }
    }
    // The scan may end in blank pixels beyond the line. That run is no gap between two dashes, so
    // it is dropped and a list that is not empty ends with an inked run.
    if (!runs.isEmpty() && !inked)
        runs.removeLast();
    return runs;
}

// Delphi stream layout of a picture: the class name with its length byte, then the file bytes.
QString PropData(const QByteArray &AClassName, const QByteArray &AFile)
{
    QByteArray data;
    // The length is a single byte, so the class name may have at most 255 characters. For
    // TMetafile the data starts with 09, for TPNGObject with 0A, followed by the letters of the
    // name.
    data.append(static_cast<char>(AClassName.size()));
    data.append(AClassName);
    data.append(AFile);
    return QString::fromLatin1(data.toHex().toUpper());
}

QByteArray PngOf(const QColor &AColor)
{
    // One flat colour makes the picture independent of scaling: however far the 10 x 10 pixels are
    // stretched, the result has the same colour and can be compared exactly.
    QImage image(10, 10, QImage::Format_RGB32);
    image.fill(AColor);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return png;
}

} // namespace

// Qt Test runs each private slot as a test. A slot whose name ends in _data is no test of its own:
// it fills the table for the slot with the same name in front, which then runs once per row and
// reads the columns with QFETCH. The names of both slots, and the column names and types in
// addColumn and QFETCH, have to match.
class TestReportPainter : public QObject {
    Q_OBJECT

private slots:
    void hatchFillDrawsItsLines_data()
    {
        QTest::addColumn<QString>("fill");
        QTest::addColumn<bool>("rows");
        QTest::addColumn<bool>("columns");
        QTest::addColumn<bool>("forward");
        QTest::addColumn<bool>("backward");

        // Only this row states the FillType. The rows below leave it out and expect Fill.Style, or
        // the old BrushStyle, to bring the hatch by itself.
        QTest::newRow("Fill.Style bsHorizontal") << "FillType=\"ftBrush\" Fill.Style=\"bsHorizontal\"" << true << false << false << false;
        QTest::newRow("Fill.Style bsVertical") << "Fill.Style=\"bsVertical\"" << false << true << false << false;
        QTest::newRow("Fill.Style bsFDiagonal runs down to the right") << "Fill.Style=\"bsFDiagonal\"" << false << false << true << false;
        QTest::newRow("Fill.Style bsBDiagonal runs up to the right") << "Fill.Style=\"bsBDiagonal\"" << false << false << false << true;
        QTest::newRow("Fill.Style bsCross") << "Fill.Style=\"bsCross\"" << true << true << false << false;
        QTest::newRow("Fill.Style bsDiagCross") << "Fill.Style=\"bsDiagCross\"" << false << false << true << true;
        QTest::newRow("old BrushStyle bsHorizontal") << "BrushStyle=\"bsHorizontal\"" << true << false << false << false;
        QTest::newRow("old BrushStyle bsDiagCross") << "BrushStyle=\"bsDiagCross\"" << false << false << true << true;
        QTest::newRow("bsSolid without colour draws nothing") << "Fill.Style=\"bsSolid\"" << false << false << false << false;
    }

    void hatchFillDrawsItsLines()
    {
        QFETCH(QString, fill);
        QFETCH(bool, rows);
        QFETCH(bool, columns);
        QFETCH(bool, forward);
        QFETCH(bool, backward);
        const QImage image = Render(
            QStringLiteral("<TfrxMemoView Name=\"Schraffur\" Left=\"10\" Top=\"10\" Width=\"80\" Height=\"80\" %1/>").arg(fill));

        // A single row inked over its whole width proves horizontal lines, since vertical or
        // diagonal hatching leaves gaps in every row. The scan stays one pixel inside the object,
        // which covers 10 to 89, to keep clear of its edges.
        const auto fullRow = [&] {
            for (int y = 11; y < 89; ++y) {
                bool all = true;
                for (int x = 11; x < 89 && all; ++x)
                    all = Inked(image, x, y);
                if (all)
                    return true;
            }
            return false;
        };
        const auto fullColumn = [&] {
            for (int x = 11; x < 89; ++x) {
                bool all = true;
                for (int y = 11; y < 89 && all; ++y)
                    all = Inked(image, x, y);
                if (all)
                    return true;
            }
            return false;
        };
        // A diagonal run of 30 inked pixels lies on a hatch line of that direction, not across lines.
        const auto diagonalRun = [&](int ADirection) {
            // Sixteen neighbouring starting columns are tried so that the test does not depend on
            // where the pattern begins. All probes stay inside the object: columns run from 45 -
            // 29 = 16 to 60 + 29 = 89, rows from 20 to 49. Direction 1 goes down to the right, -1
            // down to the left.
            for (int offset = 0; offset < 16; ++offset) {
                bool all = true;
                for (int k = 0; k < 30 && all; ++k)
                    all = Inked(image, 45 + offset + ADirection * k, 20 + k);
                if (all)
                    return true;
            }
            return false;
        };
        // All four directions are compared in every row of the table, so lines that should not be
        // there fail as well. A solid area would make all four true, which is what the bsSolid row
        // rules out.
        QCOMPARE(fullRow(), rows);
        QCOMPARE(fullColumn(), columns);
        QCOMPARE(diagonalRun(1), forward);
        QCOMPARE(diagonalRun(-1), backward);
        // Nothing outside the object.
        QVERIFY(!Inked(image, 5, 50));
        QVERIFY(!Inked(image, 95, 50));
    }

    void hatchLinesInForeColourOverBackColour()
    {
        const QImage image = Render(
            QStringLiteral("<TfrxMemoView Name=\"Schraffur\" Left=\"10\" Top=\"10\" Width=\"80\" Height=\"80\" "
                           "Fill.Style=\"bsHorizontal\" Fill.BackColor=\"%1\" Fill.ForeColor=\"%2\"/>")
                .arg(CRed, CBlue));
        int blueRows = 0;
        int redRows = 0;
        // The object is 80 rows high, so one line every 8 rows gives 10 blue and 70 red ones. The
        // two counts add up to 80, which leaves no row for a blurred mix of both colours.
        for (int y = 10; y < 90; ++y) {
            const QColor color = image.pixelColor(50, y);
            blueRows += Near(color, Qt::blue, 10);
            redRows += Near(color, Qt::red, 10);
        }
        // One line every 8 pixels over the red background.
        QCOMPARE(blueRows, 10);
        QCOMPARE(redRows, 70);
    }

    void gradientsShadeFromBeginToEnd_data()
    {
        QTest::addColumn<QString>("body");
        QTest::addColumn<QList<QPoint>>("beginAt");
        QTest::addColumn<QList<QPoint>>("endAt");

        const QString fill = QStringLiteral("<TfrxMemoView Name=\"Verlauf\" Left=\"10\" Top=\"10\" Width=\"80\" "
                                            "Height=\"80\" FillType=\"ftGradient\" Fill.StartColor=\"%1\" "
                                            "Fill.EndColor=\"%2\" Fill.GradientStyle=\"%3\"/>");
        const QString view = QStringLiteral("<TfrxGradientView Name=\"Verlauf\" Left=\"10\" Top=\"10\" Width=\"80\" "
                                            "Height=\"80\" BeginColor=\"%1\" EndColor=\"%2\" Style=\"%3\"/>");
        // The object covers pixels 10 to 89, so 89 is the last column or row inside it and 90
        // would already be the white page.
        const QPoint left(10, 50), right(89, 50), top(50, 10), bottom(50, 89), centre(50, 50), corner(10, 10);
        QTest::newRow("fill gsHorizontal: left to right")
            << fill.arg(CRed, CBlue, QStringLiteral("gsHorizontal")) << QList<QPoint>{left} << QList<QPoint>{right};
        QTest::newRow("fill gsVertical: top to bottom")
            << fill.arg(CRed, CBlue, QStringLiteral("gsVertical")) << QList<QPoint>{top} << QList<QPoint>{bottom};
        QTest::newRow("fill gsVertCenter: top and bottom to the middle")
            << fill.arg(CRed, CBlue, QStringLiteral("gsVertCenter")) << QList<QPoint>{top, bottom}
            << QList<QPoint>{centre};
        QTest::newRow("fill gsHorizCenter: both sides to the middle")
            << fill.arg(CRed, CBlue, QStringLiteral("gsHorizCenter")) << QList<QPoint>{left, right}
            << QList<QPoint>{centre};
        // The corner lies further from the centre than the middle of the left side, yet both must
        // show the begin colour: the shading has to reach it at the sides already and keep it out
        // to the corners.
        QTest::newRow("fill gsElliptic: outside to the centre")
            << fill.arg(CRed, CBlue, QStringLiteral("gsElliptic")) << QList<QPoint>{corner, left}
            << QList<QPoint>{centre};
        QTest::newRow("fill gsRectangle: every side to the centre")
            << fill.arg(CRed, CBlue, QStringLiteral("gsRectangle")) << QList<QPoint>{left, right, top, bottom}
            << QList<QPoint>{centre};
        QTest::newRow("gradient view gsHorizontal")
            << view.arg(CRed, CBlue, QStringLiteral("gsHorizontal")) << QList<QPoint>{left} << QList<QPoint>{right};
        QTest::newRow("gradient view gsVertCenter")
            << view.arg(CRed, CBlue, QStringLiteral("gsVertCenter")) << QList<QPoint>{top, bottom}
            << QList<QPoint>{centre};
        // The designer's defaults: grey to white.
        QTest::newRow("gradient view without colours")
            << QStringLiteral("<TfrxGradientView Name=\"Verlauf\" Left=\"10\" Top=\"10\" Width=\"80\" Height=\"80\"/>")
            << QList<QPoint>{left} << QList<QPoint>{};
    }

    void gradientsShadeFromBeginToEnd()
    {
        QFETCH(QString, body);
        QFETCH(QList<QPoint>, beginAt);
        QFETCH(QList<QPoint>, endAt);
        // An empty endAt marks the row without colours. It switches the expected pair from red and
        // blue to grey and white, and the far end is then checked separately at (89, 50).
        const bool defaults = endAt.isEmpty();
        const QColor begin = defaults ? QColor(0x80, 0x80, 0x80) : QColor(Qt::red);
        const QColor end = defaults ? QColor(Qt::white) : QColor(Qt::blue);
        const QImage image = Render(body);
        // The tolerance is needed because an edge pixel already lies a little way into the
        // shading. Over 80 pixels a channel changes by about 3 per pixel, and by about 6 where the
        // gradient runs only to the middle, so 20 allows a few pixels of offset.
        for (const QPoint &point : beginAt)
            QVERIFY2(Near(image.pixelColor(point), begin, 20),
                     qPrintable(QStringLiteral("%1 at %2,%3").arg(Describe(image.pixelColor(point))).arg(point.x()).arg(point.y())));
        for (const QPoint &point : endAt)
            QVERIFY2(Near(image.pixelColor(point), end, 20),
                     qPrintable(QStringLiteral("%1 at %2,%3").arg(Describe(image.pixelColor(point))).arg(point.x()).arg(point.y())));
        if (defaults)
            QVERIFY2(Near(image.pixelColor(89, 50), end, 20), qPrintable(Describe(image.pixelColor(89, 50))));
        QCOMPARE(image.pixelColor(5, 50), QColor(Qt::white));
    }

    void glassFillLightensOneHalf_data()
    {
        QTest::addColumn<QString>("direction");
        QTest::addColumn<QPoint>("light");
        QTest::addColumn<QPoint>("full");

        QTest::newRow("vertical: upper half light") << "foVertical" << QPoint(50, 20) << QPoint(50, 80);
        QTest::newRow("horizontal: left half light") << "foHorizontal" << QPoint(20, 50) << QPoint(80, 50);
    }

    void glassFillLightensOneHalf()
    {
        QFETCH(QString, direction);
        QFETCH(QPoint, light);
        QFETCH(QPoint, full);
        // The blend is written with a decimal comma, as in the templates, and must be read as one
        // half.
        const QImage image = Render(QStringLiteral("<TfrxMemoView Name=\"Glas\" Left=\"10\" Top=\"10\" Width=\"80\" "
                                                   "Height=\"80\" FillType=\"ftGlass\" Fill.Color=\"%1\" "
                                                   "Fill.Blend=\"0,5\" Fill.Direction=\"%2\"/>")
                                        .arg(CBlue, direction));
        QVERIFY2(Near(image.pixelColor(full), Qt::blue, 2), qPrintable(Describe(image.pixelColor(full))));
        // Half white over pure blue lifts red and green from 0 to 127.5, about 0x80, and leaves
        // blue at 0xFF. The tolerance of 2 absorbs the rounding.
        QVERIFY2(Near(image.pixelColor(light), QColor(0x80, 0x80, 0xFF), 2), qPrintable(Describe(image.pixelColor(light))));
    }

    void dropShadowLiesRightAndBelow_data()
    {
        QTest::addColumn<QString>("shadow");
        QTest::addColumn<int>("width");

        QTest::newRow("default width 4") << "Frame.DropShadow=\"True\"" << 4;
        QTest::newRow("lower-case true") << "Frame.DropShadow=\"true\"" << 4;
        QTest::newRow("ShadowWidth 8") << "Frame.DropShadow=\"True\" Frame.ShadowWidth=\"8\"" << 8;
        QTest::newRow("no shadow") << "Frame.DropShadow=\"False\"" << 0;
    }

    void dropShadowLiesRightAndBelow()
    {
        QFETCH(QString, shadow);
        QFETCH(int, width);
        // 60 x 40 at (20, 20): green inside, the shadow red.
        const QImage image = Render(QStringLiteral("<TfrxMemoView Name=\"Schatten\" Left=\"20\" Top=\"20\" Width=\"60\" "
                                                   "Height=\"40\" Fill.BackColor=\"%1\" Frame.ShadowColor=\"%2\" %3/>")
                                        .arg(CGreen, CRed, shadow));
        // The scans run past the object's right edge at 80 and its bottom edge at 60. With width 4
        // the view ends at column 76 and the shadow fills 76 to 79, so exactly 4 red pixels are
        // counted on row 40.
        int redRight = 0;
        int redBelow = 0;
        for (int x = 70; x < 85; ++x)
            redRight += image.pixelColor(x, 40) == QColor(Qt::red);
        for (int y = 50; y < 65; ++y)
            redBelow += image.pixelColor(50, y) == QColor(Qt::red);
        QCOMPARE(redRight, width);
        QCOMPARE(redBelow, width);
        // The view gives up the shadow's width; the shadow is offset by it at its start.
        QCOMPARE(image.pixelColor(78 - width, 40), QColor(Qt::green));
        // With a shadow, the top right and bottom left corners belong to neither part: the view
        // has shrunk away from them and the shadow starts further down or to the right. Without a
        // shadow the green view covers both.
        QCOMPARE(image.pixelColor(79, 21), width > 0 ? QColor(Qt::white) : QColor(Qt::green));
        QCOMPARE(image.pixelColor(21, 59), width > 0 ? QColor(Qt::white) : QColor(Qt::green));
        // For width 4 this is (79, 24), the first row of the shadow on the right. With width 0 the
        // point would be part of the green view.
        if (width > 0)
            QCOMPARE(image.pixelColor(79, 20 + width), QColor(Qt::red));
    }

    void frameStylesAlongTheTopEdge_data()
    {
        QTest::addColumn<QString>("style");
        QTest::addColumn<QList<int>>("pattern"); // inked and blank run lengths, repeating; one entry: solid

        // Width 2 at whole pixels: the top edge covers rows 19 and 20 fully; a solid line's square caps add a pixel
        // at each end.
        QTest::newRow("fsSolid") << "fsSolid" << QList<int>{62};
        // The lengths are pixels at line width 2, starting with a dash. Runs also starts at the
        // first inked pixel, so both lists begin at the same place.
        QTest::newRow("fsDash") << "fsDash" << QList<int>{12, 6};
        QTest::newRow("fsDot") << "fsDot" << QList<int>{2, 4};
        QTest::newRow("fsDashDot") << "fsDashDot" << QList<int>{12, 4, 2, 4};
        QTest::newRow("fsDashDotDot") << "fsDashDotDot" << QList<int>{12, 4, 2, 4, 2, 4};
    }

    void frameStylesAlongTheTopEdge()
    {
        QFETCH(QString, style);
        QFETCH(QList<int>, pattern);
        const QImage image = Render(QStringLiteral("<TfrxMemoView Name=\"Rahmen\" Left=\"20\" Top=\"20\" Width=\"60\" "
                                                   "Height=\"40\" Frame.Typ=\"4\" Frame.Width=\"2\" Frame.Style=\"%1\"/>")
                                        .arg(style));
        const QList<int> runs = Runs(image, 20, 0, 100);
        QVERIFY2(!runs.isEmpty(), "keine Linie");
        if (pattern.size() == 1) {
            QCOMPARE(runs, pattern);
        } else {
            // Whole repeats of the pattern, each run within a pixel of its length.
            QVERIFY2(runs.size() >= 2 * pattern.size(), qPrintable(QStringLiteral("%1 Abschnitte").arg(runs.size())));
            // The last run is left out because the end of the edge may cut it short: of the 60
            // pixels, three repeats of 12 and 6 use 54, which leaves only 6 for the fourth dash.
            for (int i = 0; i + 1 < runs.size(); ++i)
                QVERIFY2(qAbs(runs.at(i) - pattern.at(i % pattern.size())) <= 1,
                         qPrintable(QStringLiteral("Abschnitt %1: %2").arg(i).arg(runs.at(i))));
        }
        // Only the top side is framed.
        QVERIFY(!Inked(image, 20, 40));
        QVERIFY(!Inked(image, 50, 60));
    }

    void doubleFrameIsTwoLinesWithAGap()
    {
        const QImage image = Render(QStringLiteral("<TfrxMemoView Name=\"Rahmen\" Left=\"20\" Top=\"20\" Width=\"60\" "
                                                   "Height=\"40\" Frame.Typ=\"4\" Frame.Width=\"2\" Frame.Style=\"fsDouble\"/>"));
        // Lines of width 2 centred 2 pixels above and below the edge: rows 17-18 and 21-22, blank between.
        QList<bool> column;
        // The list starts at row 15, so entries 2 and 3 stand for rows 17 and 18, and entries 6
        // and 7 for rows 21 and 22.
        for (int y = 15; y < 25; ++y)
            column.append(Inked(image, 50, y));
        QCOMPARE(column, (QList<bool>{false, false, true, true, false, false, true, true, false, false}));
    }

    void frameSidesColourAndWidth()
    {
        // A red 4-pixel frame whose left side has its own blue 2-pixel line.
        const QImage image = Render(QStringLiteral("<TfrxMemoView Name=\"Rahmen\" Left=\"20\" Top=\"20\" Width=\"60\" "
                                                   "Height=\"40\" Frame.Typ=\"15\" Frame.Width=\"4\" Frame.Color=\"%1\" "
                                                   "Frame.LeftLine.Color=\"%2\" Frame.LeftLine.Width=\"2\"/>")
                                        .arg(CRed, CBlue));
        // Frame lines are centred on the edge: 4 pixels around y = 20 cover rows 18 to 21, and
        // rows 17 and 22 must stay pure white.
        for (int y = 18; y < 22; ++y)
            QCOMPARE(image.pixelColor(50, y), QColor(Qt::red));
        QCOMPARE(image.pixelColor(50, 17), QColor(Qt::white));
        QCOMPARE(image.pixelColor(50, 22), QColor(Qt::white));
        // The left line has width 2 and covers only columns 19 and 20. White at 18 and 21 shows
        // that the general width of 4 is not used for this side, and red at column 80 that the
        // right side keeps the general colour.
        QCOMPARE(image.pixelColor(19, 40), QColor(Qt::blue));
        QCOMPARE(image.pixelColor(20, 40), QColor(Qt::blue));
        QCOMPARE(image.pixelColor(18, 40), QColor(Qt::white));
        QCOMPARE(image.pixelColor(21, 40), QColor(Qt::white));
        QCOMPARE(image.pixelColor(80, 40), QColor(Qt::red));
    }

    void shapesHaveTheirOutline_data()
    {
        QTest::addColumn<QString>("shape");
        QTest::addColumn<QList<QPoint>>("filled");
        QTest::addColumn<QList<QPoint>>("blank");
        QTest::addColumn<QList<QPoint>>("lined");

        // Every shape spans (10, 10) to (90, 90), red inside, black outline.
        QTest::newRow("skRectangle") << "Shape=\"skRectangle\"" << QList<QPoint>{{12, 12}, {87, 87}, {50, 50}}
                                     << QList<QPoint>{{8, 50}} << QList<QPoint>{{10, 50}};
        QTest::newRow("skRoundRectangle") << "Shape=\"skRoundRectangle\"" << QList<QPoint>{{50, 50}, {12, 50}}
                                          << QList<QPoint>{{11, 11}} << QList<QPoint>{};
        // The blank point moves inwards from (11, 11) to (14, 14), so the corner must be cut much
        // deeper. For a circular corner, (11, 11) needs a radius above 5 pixels and (14, 14) one
        // above 15.
        QTest::newRow("skRoundRectangle with Curve 4") << "Shape=\"skRoundRectangle\" Curve=\"4\""
                                                       << QList<QPoint>{{50, 50}, {12, 50}}
                                                       << QList<QPoint>{{14, 14}} << QList<QPoint>{};
        QTest::newRow("skEllipse") << "Shape=\"skEllipse\"" << QList<QPoint>{{50, 50}, {13, 50}}
                                   << QList<QPoint>{{15, 15}, {85, 85}} << QList<QPoint>{};
        // With the tip at the top centre, the triangle is 38 pixels wide to each side at row 86,
        // so columns 15 and 85 are inside. At row 30 it is only 10 to each side, which leaves
        // columns 20 and 80 blank.
        QTest::newRow("skTriangle") << "Shape=\"skTriangle\"" << QList<QPoint>{{50, 30}, {15, 86}, {85, 86}}
                                    << QList<QPoint>{{20, 30}, {80, 30}} << QList<QPoint>{};
        // A point is inside when its horizontal and vertical distances from (50, 50) add up to
        // less than 40: (20, 50) has 30, (20, 20) has 60.
        QTest::newRow("skDiamond") << "Shape=\"skDiamond\"" << QList<QPoint>{{50, 50}, {20, 50}, {50, 20}}
                                   << QList<QPoint>{{20, 20}, {80, 80}, {20, 80}} << QList<QPoint>{};
        // The rising line satisfies x + y = 100. The centre of pixel (30, 69) is (30.5, 69.5) and
        // lies exactly on it, hence 69 and not 70. The falling line below runs through the centres
        // of pixels with equal coordinates.
        QTest::newRow("skDiagonal1 from bottom left to top right")
            << "Shape=\"skDiagonal1\"" << QList<QPoint>{} << QList<QPoint>{{30, 30}, {70, 70}, {50, 40}}
            << QList<QPoint>{{30, 69}, {69, 30}, {49, 50}};
        QTest::newRow("skDiagonal2 from top left to bottom right")
            << "Shape=\"skDiagonal2\"" << QList<QPoint>{} << QList<QPoint>{{30, 69}, {69, 30}, {50, 40}}
            << QList<QPoint>{{30, 30}, {70, 70}, {50, 50}};
    }

    void shapesHaveTheirOutline()
    {
        QFETCH(QString, shape);
        QFETCH(QList<QPoint>, filled);
        QFETCH(QList<QPoint>, blank);
        QFETCH(QList<QPoint>, lined);
        const QImage image = Render(QStringLiteral("<TfrxShapeView Name=\"Form\" Left=\"10\" Top=\"10\" Width=\"80\" "
                                                   "Height=\"80\" Fill.BackColor=\"%1\" %2/>")
                                        .arg(CRed, shape));
        // Filled and blank points must match exactly, so they have to keep clear of the outline
        // and its smoothed edge. Points on the outline only need to be dark enough, as smoothing
        // may mix their colour.
        for (const QPoint &point : filled)
            QVERIFY2(image.pixelColor(point) == QColor(Qt::red),
                     qPrintable(QStringLiteral("%1 at %2,%3").arg(Describe(image.pixelColor(point))).arg(point.x()).arg(point.y())));
        for (const QPoint &point : blank)
            QVERIFY2(image.pixelColor(point) == QColor(Qt::white),
                     qPrintable(QStringLiteral("%1 at %2,%3").arg(Describe(image.pixelColor(point))).arg(point.x()).arg(point.y())));
        for (const QPoint &point : lined)
            QVERIFY2(Inked(image, point.x(), point.y()),
                     qPrintable(QStringLiteral("%1 at %2,%3").arg(Describe(image.pixelColor(point))).arg(point.x()).arg(point.y())));
    }

    void shapeTakesAHatchFill()
    {
        const QImage image = Render(QStringLiteral("<TfrxShapeView Name=\"Form\" Left=\"10\" Top=\"10\" Width=\"80\" "
                                                   "Height=\"80\" Shape=\"skEllipse\" Fill.Style=\"bsHorizontal\" "
                                                   "Fill.ForeColor=\"%1\"/>")
                                        .arg(CBlue));
        // Two rows are left out at the top and bottom, where the black outline crosses column 50.
        // The remaining 76 rows still hold 10 lines if the first one falls within rows 12 to 15.
        int blueRows = 0;
        for (int y = 12; y < 88; ++y)
            blueRows += Near(image.pixelColor(50, y), Qt::blue, 10);
        QCOMPARE(blueRows, 10);
        // Outside the ellipse, in its bounding box, no hatch.
        for (int y = 11; y < 20; ++y)
            QVERIFY(!Near(image.pixelColor(13, y), Qt::blue, 60));
    }

    void linesWithStylesAndArrows()
    {
        // Upwards diagonal written with a negative height, and a dashed horizontal line with a solid arrow head.
        const QImage image = Render(QStringLiteral(
            "<TfrxLineView Name=\"Schraeg\" Left=\"10\" Top=\"50\" Width=\"40\" Height=\"-40\" Diagonal=\"True\" "
            "Frame.Width=\"2\"/>"
            "<TfrxLineView Name=\"Pfeil\" Left=\"10\" Top=\"80\" Width=\"80\" Height=\"0\" Frame.Width=\"2\" "
            "Frame.Style=\"fsDash\" ArrowEnd=\"True\" ArrowSolid=\"True\"/>"));
        // The line rises from (10, 50) to (50, 10), so the centre of pixel (30, 29) lies on it.
        // The two blank points would be inked if the line were drawn falling from (10, 10) to (50,
        // 50) instead.
        QVERIFY(Inked(image, 30, 29));
        QVERIFY(!Inked(image, 20, 20));
        QVERIFY(!Inked(image, 40, 40));
        // The arrow head: 20 pixels long, 5 pixels to each side of the line at its base.
        QVERIFY(Inked(image, 80, 77));
        // The head ends at x = 90, so column 80 is halfway along it and the head reaches about 2.5
        // pixels to each side of y = 80 there. Rows 77 and 82 lie on its two edges.
        QVERIFY(Inked(image, 80, 82));
        QVERIFY(!Inked(image, 80, 73));
        QVERIFY(!Inked(image, 30, 77));
        // The dashes leave gaps before the head.
        const QList<int> runs = Runs(image, 80, 0, 65);
        // The scan stops at column 65, before the head's base at 70. Dashes of 12 with gaps of 6
        // put three dashes and two gaps into columns 10 to 57, which makes the five runs.
        QVERIFY2(runs.size() >= 5, qPrintable(QStringLiteral("%1 Abschnitte").arg(runs.size())));
    }

    void metafileShowsAPlaceholder()
    {
        // An enhanced metafile header: record type 1, its signature " EMF" at byte 40.
        QByteArray emf(88, '\0');
        // The record type is a little-endian 32-bit number, so setting the first byte of the
        // zeroed header is enough.
        emf[0] = 1;
        emf.replace(40, 4, " EMF");
        const QImage image = Render(QStringLiteral("<TfrxPictureView Name=\"Bild\" Left=\"10\" Top=\"10\" Width=\"80\" "
                                                   "Height=\"60\" Picture.PropData=\"%1\"/>")
                                        .arg(PropData("TMetafile", emf)));
        // A light grey box with its diagonals crossing in the middle, nothing around it.
        QVERIFY2(Near(image.pixelColor(14, 20), QColor(0xE6, 0xE6, 0xE6), 12), qPrintable(Describe(image.pixelColor(14, 20))));
        // The box spans (10, 10) to (90, 70), so its diagonals meet at (50, 40). Its grey of 0xE6
        // is too light for Inked, so ink here can only come from the diagonals.
        QVERIFY2(Inked(image, 50, 40), qPrintable(Describe(image.pixelColor(50, 40))));
        QCOMPARE(image.pixelColor(5, 5), QColor(Qt::white));
        QCOMPARE(image.pixelColor(50, 75), QColor(Qt::white));
    }

    void pictureWithoutDataDrawsNothing()
    {
        const QImage image = Render(QStringLiteral(
            "<TfrxPictureView Name=\"Bild\" Left=\"10\" Top=\"10\" Width=\"80\" Height=\"60\"/>"
            "<TfrxPictureView Name=\"Bild2\" Left=\"10\" Top=\"10\" Width=\"80\" Height=\"60\" FileLink=\"\" "
            "Picture.PropData=\"\"/>"));
        // Size and format are taken from the rendered image, so that only the pixels can make the
        // comparison fail.
        QImage white(image.size(), image.format());
        white.fill(Qt::white);
        QCOMPARE(image, white);
    }

    void pageBackgroundPictureLiesUnderEverything()
    {
        const QString background =
            QStringLiteral("BackPicture.PropData=\"%1\"").arg(PropData("TPNGObject", PngOf(Qt::green)));
        // A red memo on a page with 10 mm margins: the green picture fills the printable area, under the memo.
        const QImage image = Render(QStringLiteral("<TfrxMemoView Name=\"Oben\" Left=\"10\" Top=\"10\" Width=\"30\" "
                                                   "Height=\"30\" Fill.BackColor=\"%1\"/>")
                                        .arg(CRed),
                                    background, 10);
        // 10 mm are about 37.8 pixels.
        QCOMPARE(image.pixelColor(20, 20), QColor(Qt::white));
        // The printable area reaches from about 37.8 to 340.2 pixels both ways. Green at (300,
        // 300) and near the lower left corner at (45, 330) shows that the 10 x 10 picture is
        // stretched over all of it.
        QCOMPARE(image.pixelColor(300, 300), QColor(Qt::green));
        QCOMPARE(image.pixelColor(45, 330), QColor(Qt::green));
        // The memo's position counts from the margin: 37.8 + 10 puts its red area at about 48 to
        // 78, on top of the picture.
        QCOMPARE(image.pixelColor(60, 60), QColor(Qt::red));
        QCOMPARE(image.pixelColor(370, 370), QColor(Qt::white));
    }

    void hiddenPageBackgroundIsNotDrawn()
    {
        const QString background = QStringLiteral("BackPictureVisible=\"False\" BackPicture.PropData=\"%1\"")
                                       .arg(PropData("TPNGObject", PngOf(Qt::green)));
        const QImage image = Render(QString(), background, 10);
        // The same point is green in the test above, where the picture is visible.
        QCOMPARE(image.pixelColor(300, 300), QColor(Qt::white));
    }

    void painterDrawsTheTextItIsGiven()
    {
        // The design view hands the text as written; the painter does not evaluate it.
        const TReportTemplate report = TReportTemplate::FromXml(CardXml(QStringLiteral(
            "<TfrxMemoView Name=\"Text\" Left=\"0\" Top=\"0\" Width=\"300\" Height=\"40\" Font.Height=\"-30\" "
            "Text=\"[Unbekannt]\"/>")));
        // This is a reference and not a copy, so the report has to stay in scope until the memo
        // has been painted.
        const TReportObject &memo = *report.Pages().first()->Objects().first();
        QImage image(300, 40, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::white);
        {
            // The inner block ends the painter before the pixels are read.
            QPainter painter(&image);
            TReportViewPainter::Paint(painter, memo, QRectF(0, 0, 300, 40), QStringLiteral("[Unbekannt]"));
        }
        int dark = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                dark += qGray(image.pixel(x, y)) < 128;
        // The count is a low threshold and not an exact number, because the shapes of the letters
        // depend on the fonts installed. Paint is given no variables, so the bracketed text can
        // only be drawn as it stands.
        QVERIFY2(dark > 50, qPrintable(QString::number(dark)));
    }
};

// The class with Q_OBJECT is defined in this .cpp file, so its moc file has to be included here,
// after the class.
QTEST_MAIN(TestReportPainter)
#include "tst_report_painter.moc"
