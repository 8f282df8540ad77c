/*
 * Renders one report view twice, as a printed page image and as a grab of the designer's canvas
 * widget, and counts the pixels on which the two disagree. The view's XML is wrapped in a small
 * page without margins, and one parsed template feeds both the renderer and the designer document,
 * so a difference comes from the drawing. A further test grabs the canvas alone, for a bar code
 * whose text its type cannot encode, and looks for red pixels.
 */
#include "reports/TReportRenderer.h"
#include "reports/TReportTemplate.h"
#include "ui/TReportDesignerCanvas.h"
#include "ui/TReportDesignerDocument.h"
#include "TTestVariables.h"

#include <QApplication>
#include <QImage>
#include <QTest>

// The designer's canvas draws views through the same painter as printing: at zoom 1 a view looks on the canvas
// as it looks on the printed page.

namespace {

// Page pixel (20, 20) is canvas pixel (40, 40). The value has to match the margin the canvas
// leaves around the paper, or the comparison reads shifted pixels.
constexpr int cBorder = 20; // widget pixels around the paper

QByteArray CardXml(const QString &ABody)
{
    // With all margins at zero, a view's Left and Top are also its distance from the paper's edge.
    // ABody goes in unescaped, so it must be well-formed XML.
    return (QStringLiteral("<?xml version=\"1.0\" encoding=\"utf-8\"?><TfrxReport Version=\"6.9.3\">"
                           "<TfrxReportPage Name=\"Page1\" PaperWidth=\"100\" PaperHeight=\"60\" LeftMargin=\"0\" "
                           "RightMargin=\"0\" TopMargin=\"0\" BottomMargin=\"0\">") +
            ABody + QStringLiteral("</TfrxReportPage></TfrxReport>"))
        .toUtf8();
}

// Pixels of ARect (page pixels) whose colours differ by more than a little between the two images.
int Differing(const QImage &APrinted, const QImage &ACanvas, const QRect &ARect)
{
    int differing = 0;
    // QRect's right and bottom are the last pixels inside it, hence <=: a view at 20 with width
    // 120 covers x from 20 to 139.
    for (int y = ARect.top(); y <= ARect.bottom(); ++y)
        for (int x = ARect.left(); x <= ARect.right(); ++x) {
            const QColor printed = APrinted.pixelColor(x, y);
            const QColor shown = ACanvas.pixelColor(x + cBorder, y + cBorder);
            // One channel off by more than 40 is enough, and the pixel still counts once: 200
            // against 235 passes as smoothing, 200 against 250 counts.
            if (qAbs(printed.red() - shown.red()) > 40 || qAbs(printed.green() - shown.green()) > 40 ||
                qAbs(printed.blue() - shown.blue()) > 40)
                ++differing;
        }
    return differing;
}

} // namespace

class TestReportCanvas : public QObject {
    Q_OBJECT

private slots:
    void canvasShowsViewsAsTheyPrint_data()
    {
        QTest::addColumn<QString>("view");

        QTest::newRow("triangle with a hatch fill")
            << QStringLiteral("<TfrxShapeView Name=\"Objekt\" Left=\"20\" Top=\"20\" Width=\"120\" Height=\"100\" "
                              "Shape=\"skTriangle\" Fill.BackColor=\"255\" Fill.Style=\"bsDiagCross\"/>");
        QTest::newRow("diamond with a dashed outline")
            << QStringLiteral("<TfrxShapeView Name=\"Objekt\" Left=\"20\" Top=\"20\" Width=\"120\" Height=\"100\" "
                              "Shape=\"skDiamond\" Frame.Width=\"2\" Frame.Style=\"fsDash\"/>");
        QTest::newRow("bar code with its design-time text")
            << QStringLiteral("<TfrxBarcodeView Name=\"Objekt\" Left=\"20\" Top=\"20\" Width=\"200\" Height=\"60\" "
                              "BarType=\"bcCode128\" Text=\"4711\"/>");
        QTest::newRow("gradient view with a shadow")
            << QStringLiteral("<TfrxGradientView Name=\"Objekt\" Left=\"20\" Top=\"20\" Width=\"200\" Height=\"60\" "
                              "BeginColor=\"255\" EndColor=\"16711680\" Frame.DropShadow=\"True\" Frame.Typ=\"15\"/>");
    }

    void canvasShowsViewsAsTheyPrint()
    {
        QFETCH(QString, view);
        const TReportTemplate report = TReportTemplate::FromXml(CardXml(view));
        TTestVariables variables;
        TReportRenderer renderer(report, variables);
        // At 96 dpi one unit of Left or Width is one image pixel, which lets the area below index
        // the image directly.
        const QImage printed = renderer.RenderPageImage(0, 96);

        TReportDesignerDocument document(report);
        TReportDesignerCanvas canvas(document);
        canvas.SetSnapToGrid(false);
        canvas.SetZoom(1);
        // The canvas is not shown, so no layout gives it a size; without this the grab could be
        // smaller than the area compared.
        canvas.resize(canvas.sizeHint());
        const QImage shown = canvas.grab().toImage().convertToFormat(QImage::Format_ARGB32);

        const TReportObject &object = *report.Pages().first()->Objects().first();
        const QRect area = QRectF(object.Left(), object.Top(), object.Width(), object.Height()).toRect();
        // Something is drawn there at all (an outline at least), and the canvas draws the same.
        int inked = 0;
        for (int y = area.top(); y <= area.bottom(); ++y)
            for (int x = area.left(); x <= area.right(); ++x)
                inked += printed.pixelColor(x, y) != QColor(Qt::white);
        // Two blank images would agree perfectly, so ink is required first. Every view here covers
        // 12000 pixels, which means more than 600 must not be white.
        QVERIFY2(inked > area.width() * area.height() / 20, qPrintable(QString::number(inked)));
        const int differing = Differing(printed, shown, area);
        // Of the 12000 pixels fewer than 120 may differ.
        QVERIFY2(differing < area.width() * area.height() / 100,
                 qPrintable(QStringLiteral("%1 of %2 pixels differ").arg(differing).arg(area.width() * area.height())));
    }

    void barcodeItsTypeCannotHoldShowsAsFailedBox()
    {
        // "[<ID>]" as written is no EAN-13; the canvas shows the object with the reason instead of failing.
        const TReportTemplate report = TReportTemplate::FromXml(CardXml(QStringLiteral(
            "<TfrxBarcodeView Name=\"Objekt\" Left=\"20\" Top=\"20\" Width=\"200\" Height=\"60\" "
            "BarType=\"bcCodeEAN13\" Text=\"[&lt;ID&gt;]\"/>")));
        TReportDesignerDocument document(report);
        TReportDesignerCanvas canvas(document);
        canvas.SetSnapToGrid(false);
        canvas.resize(canvas.sizeHint());
        const QImage shown = canvas.grab().toImage();
        int reddish = 0;
        // The scan stays two pixels inside the box, which spans 20 to 220 by 20 to 80, so its
        // outline does not count.
        for (int y = 22 + cBorder; y < 78 + cBorder; ++y)
            for (int x = 22 + cBorder; x < 218 + cBorder; ++x) {
                const QColor color = shown.pixelColor(x, y);
                // White, grey and black have equal red and green and add 0; a pixel such as (200,
                // 60, 60) adds 1.
                reddish += color.red() > color.green() + 40;
            }
        QVERIFY2(reddish > 200, qPrintable(QString::number(reddish)));
    }
};

// The canvas is a widget and needs the QApplication this macro creates. The .moc include has to
// follow because the Q_OBJECT class is defined in a .cpp.
QTEST_MAIN(TestReportCanvas)
#include "tst_report_canvas.moc"
