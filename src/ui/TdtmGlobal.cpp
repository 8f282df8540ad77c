/*
 * Draws the small symbols of the user interface with QPainter, keeps them as pixmaps and hands
 * them out by enum value, and puts fixed style sheets on tool bars and menus. The constructor asks
 * a lookup function for the drawing routine or card colour of each enum value, has it painted into
 * a bitmap and stores the result under that value. The getters then only read these arrays, so
 * nothing is painted after construction. The first object created also registers itself in the
 * global pointer and withdraws it on destruction.
 */
#include "ui/TdtmGlobal.h"

#include <QApplication>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QPainterPath>
#include <QPalette>
#include <QToolBar>

#include <cmath>
#include <functional>
#include <numbers>

// Set by the constructor and cleared by the destructor of the same object, so it does not dangle
// once that object is gone.
TdtmGlobal *dtmGlobal = nullptr;

namespace {

// Every symbol is drawn on a 16 by 16 grid and scaled, so both sizes show the same picture.
using TDraw = std::function<void(QPainter &)>;

// Runs ADraw on a transparent square of ASize pixels. The scale maps the 16-unit grid to it: at 24
// pixels the factor is 1.5, so a pen of 0.8 becomes 1.2 pixels wide.
QPixmap Paint(int ASize, const TDraw &ADraw)
{
    QImage image(ASize, ASize, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.scale(ASize / 16.0, ASize / 16.0);
    ADraw(painter);
    // Ends painting before the image is read, so that the pixmap is made from a finished picture.
    painter.end();
    return QPixmap::fromImage(image);
}

// Outline and text lines are darker shades of AColor, so one routine serves every card colour;
// only the chip has a fixed colour.
void DrawCard(QPainter &APainter, const QColor &AColor)
{
    APainter.setPen(QPen(AColor.darker(160), 0.8));
    APainter.setBrush(AColor);
    APainter.drawRoundedRect(QRectF(1.5, 3.5, 13, 9), 1.5, 1.5);
    // The chip and a text line make it read as a card even at 16 pixels.
    APainter.setPen(Qt::NoPen);
    APainter.setBrush(QColor(240, 200, 80));
    APainter.drawRect(QRectF(3, 6, 3, 2.5));
    APainter.setBrush(AColor.darker(140));
    APainter.drawRect(QRectF(8, 6, 5, 1));
    APainter.drawRect(QRectF(8, 8.5, 4, 1));
}

// The order matters: the printed sheet spans 10.5 to 14.5 and overlaps the body, which ends at
// 12.5, so it has to be painted after the body to appear in front of it.
void DrawPrinter(QPainter &APainter)
{
    APainter.setPen(QPen(QColor(60, 60, 60), 0.8));
    APainter.setBrush(Qt::white);
    APainter.drawRect(QRectF(4.5, 1.5, 7, 5));   // paper
    APainter.setBrush(QColor(120, 120, 130));
    APainter.drawRoundedRect(QRectF(1.5, 6.5, 13, 6), 1, 1); // body
    APainter.setBrush(Qt::white);
    APainter.drawRect(QRectF(4.5, 10.5, 7, 4));  // printed sheet
    APainter.setPen(Qt::NoPen);
    APainter.setBrush(QColor(90, 200, 90));
    APainter.drawEllipse(QRectF(12, 8, 1.5, 1.5));
}

void DrawDoor(QPainter &APainter)
{
    APainter.setPen(QPen(QColor(90, 60, 30), 0.8));
    APainter.setBrush(QColor(170, 120, 70));
    APainter.drawRect(QRectF(2.5, 1.5, 7, 13));
    APainter.setBrush(QColor(240, 210, 90));
    APainter.drawEllipse(QRectF(7, 8, 1.4, 1.4));
    APainter.setPen(QPen(QColor(200, 40, 40), 1.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    APainter.drawLine(QPointF(9, 8), QPointF(15, 8));
    APainter.drawPolyline(QPolygonF({QPointF(12.5, 5.5), QPointF(15, 8), QPointF(12.5, 10.5)}));
}

void DrawGear(QPainter &APainter, const QPointF &ACentre, double ARadius, const QColor &AColor)
{
    QPainterPath path;
    constexpr int cTeeth = 8;
    for (int i = 0; i < cTeeth * 2; ++i) {
        const double angle = i * std::numbers::pi / cTeeth;
        const double radius = (i % 2 == 0) ? ARadius : ARadius * 0.72;
        const QPointF point = ACentre + QPointF(std::cos(angle) * radius, std::sin(angle) * radius);
        if (i == 0)
            path.moveTo(point);
        else
            path.lineTo(point);
    }
    path.closeSubpath();
    path.addEllipse(ACentre, ARadius * 0.3, ARadius * 0.3);
    // Under the odd-even rule the inner circle counts as outside the shape, so the hub stays a
    // see-through hole.
    path.setFillRule(Qt::OddEvenFill);
    APainter.setPen(QPen(AColor.darker(150), 0.6));
    APainter.setBrush(AColor);
    APainter.drawPath(path);
}

void DrawGears(QPainter &APainter)
{
    DrawGear(APainter, QPointF(6, 6), 5, QColor(140, 140, 150));
    DrawGear(APainter, QPointF(11.5, 11.5), 3.8, QColor(100, 120, 160));
}

// Qt takes pie angles in sixteenths of a degree, counter-clockwise from three o'clock, hence the
// factor 16. The slices run from 90 to 290, from 290 over 360 to 30, and from 30 to 90 degrees;
// the spans 200, 100 and 60 fill the circle, so changing one means adjusting another.
void DrawPieChart(QPainter &APainter)
{
    const QRectF rect(1.5, 1.5, 13, 13);
    APainter.setPen(QPen(Qt::white, 0.6));
    APainter.setBrush(QColor(60, 120, 200));
    APainter.drawPie(rect, 90 * 16, 200 * 16);
    APainter.setBrush(QColor(230, 160, 40));
    APainter.drawPie(rect, 290 * 16, 100 * 16);
    APainter.setBrush(QColor(90, 180, 90));
    // The last slice is shifted right and up, so it looks pulled out of the pie.
    APainter.drawPie(rect.translated(0.6, -0.6), 30 * 16, 60 * 16);
}

void DrawCardWithBarcode(QPainter &APainter)
{
    APainter.setPen(QPen(QColor(40, 70, 120), 0.8));
    APainter.setBrush(QColor(235, 240, 250));
    APainter.drawRoundedRect(QRectF(1.5, 3.5, 13, 9), 1.5, 1.5);
    APainter.setPen(Qt::NoPen);
    APainter.setBrush(Qt::black);
    const double bars[] = {3, 4.2, 5, 6.6, 7.4, 8.2, 9.8, 10.6, 12};
    // The bar's position also decides its width: x = 3 gives 30, divisible by 3, and a wide bar of
    // 0.9; x = 5 gives 50 and a narrow one of 0.5. Moving a bar can therefore change its width.
    for (const double x : bars)
        APainter.drawRect(QRectF(x, 5.5, (static_cast<int>(x * 10) % 3 == 0) ? 0.9 : 0.5, 5));
}

void DrawRedCross(QPainter &APainter)
{
    APainter.setPen(QPen(QColor(200, 30, 30), 3, Qt::SolidLine, Qt::RoundCap));
    APainter.drawLine(QPointF(3.5, 3.5), QPointF(12.5, 12.5));
    APainter.drawLine(QPointF(12.5, 3.5), QPointF(3.5, 12.5));
}

void DrawArrowDown(QPainter &APainter)
{
    APainter.setPen(QPen(QColor(20, 110, 20), 0.8));
    APainter.setBrush(QColor(60, 180, 60));
    APainter.drawPolygon(QPolygonF({QPointF(5.5, 1.5), QPointF(10.5, 1.5), QPointF(10.5, 7.5), QPointF(14, 7.5),
                                    QPointF(8, 14.5), QPointF(2, 7.5), QPointF(5.5, 7.5)}));
}

void DrawPreview(QPainter &APainter)
{
    // The shift makes room for the magnifier at the lower right; save and restore confine it to
    // the printer, otherwise the lens and handle would move too.
    APainter.save();
    APainter.translate(-1, -1);
    DrawPrinter(APainter);
    APainter.restore();
    APainter.setPen(QPen(QColor(30, 30, 30), 1.2));
    // The alpha of 200 lets the printer show faintly through the lens.
    APainter.setBrush(QColor(200, 230, 255, 200));
    APainter.drawEllipse(QRectF(8, 8, 5, 5));
    APainter.setPen(QPen(QColor(30, 30, 30), 2, Qt::SolidLine, Qt::RoundCap));
    APainter.drawLine(QPointF(12.5, 12.5), QPointF(15, 15));
}

void DrawHelp(QPainter &APainter)
{
    APainter.setPen(QPen(QColor(30, 80, 160), 0.8));
    APainter.setBrush(QColor(60, 120, 210));
    APainter.drawEllipse(QRectF(1.5, 1.5, 13, 13));
    QFont font = QApplication::font();
    font.setBold(true);
    // The pixel size is in grid units and is scaled with the painter: 11 comes out as 16.5 pixels
    // in the 24-pixel symbol. A point size would depend on the resolution as well.
    font.setPixelSize(11);
    APainter.setFont(font);
    APainter.setPen(Qt::white);
    APainter.drawText(QRectF(1.5, 1.5, 13, 13), Qt::AlignCenter, QStringLiteral("?"));
}

// The question mark is also the fallback: a value without its own case leaves the switch and gets
// DrawHelp.
TDraw DrawerOf(TdtmGlobal::TImage AImage)
{
    switch (AImage) {
    case TdtmGlobal::imgClose: return DrawDoor;
    case TdtmGlobal::imgSettings: return DrawGears;
    case TdtmGlobal::imgReports: return DrawPieChart;
    case TdtmGlobal::imgBadgora: return DrawCardWithBarcode;
    case TdtmGlobal::imgCancelKey: return DrawRedCross;
    case TdtmGlobal::imgPrinter: return DrawPrinter;
    case TdtmGlobal::imgReload: return DrawArrowDown;
    case TdtmGlobal::imgPreview: return DrawPreview;
    case TdtmGlobal::imgHelp:
    case TdtmGlobal::cImageCount: break;
    }
    return DrawHelp;
}

// Red is shared by crdRed and any value without its own case.
QColor CardColour(TdtmGlobal::TCard ACard)
{
    switch (ACard) {
    case TdtmGlobal::crdLightBlue: return QColor(120, 190, 240);
    case TdtmGlobal::crdGreen: return QColor(60, 170, 60);
    case TdtmGlobal::crdOrange: return QColor(245, 150, 30);
    case TdtmGlobal::crdRed:
    case TdtmGlobal::cCardCount: break;
    }
    return QColor(210, 40, 40);
}

// The transparent border reserves the pixel that the hover border fills, so buttons do not shift
// under the mouse.
const QString cToolBarStyle =
    QStringLiteral("QToolBar { background: white; border: none; spacing: 2px; }"
                   "QToolBar QToolButton { background: white; border: 1px solid transparent; padding: 1px; }"
                   "QToolBar QToolButton:hover { background: #FCE4A8; border: 1px solid #E5C365; }"
                   "QToolBar QToolButton:pressed { background: #F8C866; }"
                   "QToolBar QToolButton:disabled { color: #A0A0A0; }");
const QString cMenuStyle = QStringLiteral("QMenuBar { background: white; }"
                                          "QMenuBar::item:selected { background: #FCE4A8; }"
                                          "QMenu { background: white; border: 1px solid #A0A0A0; }"
                                          "QMenu::item:selected { background: #FCE4A8; color: black; }"
                                          "QMenu::item:disabled { color: #A0A0A0; }");

} // namespace

// Needs a running QApplication, because pixmaps and the application font are used here. The loops
// rely on both enums counting up from 0 without gaps, with the count as the last entry.
TdtmGlobal::TdtmGlobal(QObject *AParent) : QObject(AParent)
{
    setObjectName(QStringLiteral("dtmGlobal"));
    for (int i = 0; i < cImageCount; ++i) {
        const TDraw draw = DrawerOf(static_cast<TImage>(i));
        FImages16[i] = Paint(16, draw);
        FImages24[i] = Paint(24, draw);
    }
    for (int i = 0; i < cCardCount; ++i) {
        const QColor colour = CardColour(static_cast<TCard>(i));
        FCards[i] = Paint(16, [colour](QPainter &APainter) { DrawCard(APainter, colour); });
    }
    FPrinter = Paint(16, DrawPrinter);
    // A second instance gets its own symbols but leaves the global pointer with the first.
    if (!dtmGlobal)
        dtmGlobal = this;
}

TdtmGlobal::~TdtmGlobal()
{
    if (dtmGlobal == this)
        dtmGlobal = nullptr;
}

// AImage indexes the arrays directly, so it has to be a real symbol, below cImageCount.
QIcon TdtmGlobal::Icon(TImage AImage) const
{
    QIcon icon;
    icon.addPixmap(FImages16[AImage]);
    icon.addPixmap(FImages24[AImage]);
    return icon;
}

QPixmap TdtmGlobal::Image16(TImage AImage) const
{
    return FImages16[AImage];
}

QPixmap TdtmGlobal::Image24(TImage AImage) const
{
    return FImages24[AImage];
}

QPixmap TdtmGlobal::CardSymbol(TCard ACard) const
{
    return FCards[ACard];
}

// Status codes are not TCard values: status 3 means orange, while the enum value 3 is crdRed.
// Hence the switch instead of a cast.
QPixmap TdtmGlobal::KeyStatusSymbol(int AKeyStatus) const
{
    switch (AKeyStatus) {
    case 0: return FCards[crdLightBlue];
    case 1: return FCards[crdGreen];
    case 2:
    case 3: return FCards[crdOrange];
    case 4:
    case 5: return FCards[crdRed];
    default: return QPixmap();
    }
}

void TdtmGlobal::ApplyToolBarStyle(QToolBar *AToolBar) const
{
    AToolBar->setMovable(false);
    AToolBar->setFloatable(false);
    // Replaces any style sheet set on this tool bar before.
    AToolBar->setStyleSheet(cToolBarStyle);
}

void TdtmGlobal::ApplyMenuStyle(QMenuBar *AMenuBar) const
{
    AMenuBar->setStyleSheet(cMenuStyle);
}

// For menus that do not sit under a styled menu bar, such as context menus; the QMenuBar rules in
// the shared sheet simply do not match here.
void TdtmGlobal::ApplyMenuStyle(QMenu *AMenu) const
{
    AMenu->setStyleSheet(cMenuStyle);
}
