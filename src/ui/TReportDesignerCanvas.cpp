/*
 * Draws a report page to scale and lets the operator select, move and resize its bands and views
 * by mouse and keyboard. The canvas keeps only view and drag state: each edit goes into the shared
 * document, whose signals bring the repaint. Objects live in unscaled paper pixels, while mouse
 * positions, labels and handles are widget pixels; ToWidget and WidgetRect lead from one to the
 * other. A mouse press fixes the handle, the start point and the start geometry, and DragTo works
 * out each later position from these, so the press has to come first.
 */
#include "ui/TReportDesignerCanvas.h"

#include "foundation/EBadgoraError.h"
#include "reports/TReportViewPainter.h"
#include "reports/UReportBarcode.h"
#include "reports/UReportUnits.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace {

using TKind = TReportObject::TKind;

constexpr double cBorder = 20;    // widget pixels around the paper
constexpr double cHandleSize = 7; // widget pixels
constexpr double cHitSlack = 3;   // widget pixels around thin objects
// Widget pixels as well, so a label keeps this height at every zoom; it has to hold the 10 pixel
// font of BandLabelRect and paintEvent.
constexpr double cLabelHeight = 14;

// Each handle is a set of edge bits, and a corner joins two of them. The numbers must agree with
// hLeft, hRight, hTop and hBottom, which HandleRect and DragTo test bit by bit.
const QList<int> AllHandles = {1 | 4, 4, 2 | 4, 2, 2 | 8, 8, 1 | 8, 1};

// One colour per kind serves the band's tint, its outline and its label, so the three are seen to
// belong together; header and footer share one.
QColor BandColor(TKind AKind)
{
    switch (AKind) {
    case TKind::MasterData: return QColor(0x4A, 0x80, 0xD0);
    case TKind::ReportTitle: return QColor(0xD0, 0xA0, 0x20);
    case TKind::PageHeader:
    case TKind::PageFooter: return QColor(0x40, 0xA0, 0x60);
    default: return QColor(0x90, 0x90, 0x90);
    }
}

QString BandKindText(TKind AKind)
{
    switch (AKind) {
    case TKind::MasterData: return QStringLiteral("Datenband");
    case TKind::ReportTitle: return QStringLiteral("Berichtstitel");
    case TKind::PageHeader: return QStringLiteral("Seitenkopf");
    case TKind::PageFooter: return QStringLiteral("Seitenfuß");
    default: return QStringLiteral("Band");
    }
}

// Width 0 and the cosmetic flag keep the line one pixel wide although paintEvent scales the
// painter; an ordinary pen would grow thick at a high zoom.
QPen CosmeticPen(const QColor &AColor, Qt::PenStyle AStyle = Qt::SolidLine)
{
    QPen pen(AColor, 0, AStyle);
    pen.setCosmetic(true);
    return pen;
}

// Opposite corners share a cursor because they stretch along the same diagonal. The default covers
// hNone, so the arrow comes back when the mouse leaves a handle.
Qt::CursorShape CursorOf(int AHandle)
{
    switch (AHandle) {
    case 1 | 4:
    case 2 | 8: return Qt::SizeFDiagCursor;
    case 2 | 4:
    case 1 | 8: return Qt::SizeBDiagCursor;
    case 1:
    case 2: return Qt::SizeHorCursor;
    case 4:
    case 8: return Qt::SizeVerCursor;
    default: return Qt::ArrowCursor;
    }
}

} // namespace

TReportDesignerCanvas::TReportDesignerCanvas(TReportDesignerDocument &ADocument, QWidget *AParent)
    : QWidget(AParent), FDocument(ADocument)
{
    setFocusPolicy(Qt::StrongFocus);
    setMouseTracking(true);
    // Qt then no longer clears the background, so paintEvent must fill the whole widget itself
    // before it draws anything else.
    setAttribute(Qt::WA_OpaquePaintEvent);
    // A change may concern the paper size too, so the widget is resized before the repaint; a new
    // selection below needs the repaint only.
    connect(&FDocument, &TReportDesignerDocument::Changed, this, [this] {
        UpdateSize();
        update();
    });
    connect(&FDocument, &TReportDesignerDocument::SelectionChanged, this, qOverload<>(&QWidget::update));
    UpdateSize();
}

void TReportDesignerCanvas::SetZoom(double AZoom)
{
    // The value is limited before it is compared, so zooming on at a limit costs nothing: with
    // FZoom at 8, a request for 10 becomes 8 and returns. The lower limit also keeps DragTo from
    // dividing by zero.
    const double zoom = qBound(0.1, AZoom, 8.0);
    if (qFuzzyCompare(zoom, FZoom))
        return;
    FZoom = zoom;
    UpdateSize();
    update();
}

// The paper size at zoom 1. Without a page it answers 210 x 297 mm, so the widget still has room
// for the message paintEvent shows then.
QSizeF TReportDesignerCanvas::PaperPixels() const
{
    const TReportObject *page = FDocument.Page();
    if (!page)
        return QSizeF(ReportMmToPixels(210), ReportMmToPixels(297));
    return QSizeF(ReportMmToPixels(page->PaperWidth()), ReportMmToPixels(page->PaperHeight()));
}

double TReportDesignerCanvas::FitZoom(const QSize &AViewport) const
{
    const QSizeF paper = PaperPixels();
    if (paper.isEmpty())
        return 1;
    // A little to spare, so rounding up the widget's size never brings in scroll bars that shrink the viewport.
    const double spare = 2 * cBorder + 2;
    // The tighter direction decides. A viewport of 842 x 742 and a paper of 1000 x 1400 give 800 /
    // 1000 = 0.8 and 700 / 1400 = 0.5, so 0.5 is used; the widget is then 740 high and fits. A
    // viewport smaller than the border gives a negative value, which becomes 0.1.
    return qBound(0.1, qMin((AViewport.width() - spare) / paper.width(), (AViewport.height() - spare) / paper.height()),
                  8.0);
}

void TReportDesignerCanvas::SetSnapToGrid(bool ASnap)
{
    FbSnap = ASnap;
    update();
}

void TReportDesignerCanvas::SetGridMm(double AMm)
{
    // Zero or a negative width keeps the former grid, since Snap divides by it and PaintGrid steps
    // by it.
    if (AMm > 0)
        FGridMm = AMm;
    update();
}

double TReportDesignerCanvas::Snap(double APixels) const
{
    if (!FbSnap || FGridMm <= 0)
        return APixels;
    // Rounds in millimetres to the nearest grid multiple, counted from the zero point of the value
    // passed in. With a 5 mm grid, 12.4 mm is 2.48 steps and becomes 10 mm, while 12.6 mm is 2.52
    // steps and becomes 15 mm.
    return ReportMmToPixels(std::round(ReportPixelsToMm(APixels) / FGridMm) * FGridMm);
}

QSize TReportDesignerCanvas::sizeHint() const
{
    const QSizeF paper = PaperPixels() * FZoom;
    return QSize(qCeil(paper.width() + 2 * cBorder), qCeil(paper.height() + 2 * cBorder));
}

void TReportDesignerCanvas::UpdateSize()
{
    if (size() != sizeHint())
        resize(sizeHint());
}

QPointF TReportDesignerCanvas::ToWidget(const QPointF &APaper) const
{
    // Must match the translate and scale in paintEvent, or clicks and handles would miss what is
    // drawn. At zoom 1.5 the paper point (100, 50) lies at (170, 95).
    return QPointF(cBorder, cBorder) + APaper * FZoom;
}

QRectF TReportDesignerCanvas::WidgetRect(const TPath &APath) const
{
    // A negative width or height is turned round here, because hit tests and handles count on left
    // lying before right and top above bottom.
    const QRectF paper = FDocument.PaperRect(APath).normalized();
    return QRectF(ToWidget(paper.topLeft()), paper.size() * FZoom);
}

// Decides both which handles are drawn and which can be grabbed, as paintEvent and HandleAt both
// ask here. Paths shorter than two steps get none.
QList<int> TReportDesignerCanvas::HandlesOf(const TPath &APath) const
{
    const TReportObject *object = FDocument.Object(APath);
    if (!object || APath.size() < 2)
        return {};
    // Bands span the page's width; only their top and bottom edges move.
    if (object->IsBand())
        return {hTop, hBottom};
    return AllHandles;
}

QRectF TReportDesignerCanvas::HandleRect(const QRectF &AWidgetRect, int AHandle) const
{
    // A direction without an edge bit takes the middle. For a rectangle from (100, 50) to (200,
    // 90), hTop alone gives the centre (150, 50), and the square starts at (146.5, 46.5).
    const double x = (AHandle & hLeft)    ? AWidgetRect.left()
                     : (AHandle & hRight) ? AWidgetRect.right()
                                          : AWidgetRect.center().x();
    const double y = (AHandle & hTop)      ? AWidgetRect.top()
                     : (AHandle & hBottom) ? AWidgetRect.bottom()
                                           : AWidgetRect.center().y();
    return QRectF(x - cHandleSize / 2, y - cHandleSize / 2, cHandleSize, cHandleSize);
}

int TReportDesignerCanvas::HandleAt(const QPointF &APos) const
{
    const TPath selection = FDocument.Selection();
    const QRectF rect = WidgetRect(selection);
    // Each square is grown by one pixel on every side, so a handle 7 pixels wide can be caught
    // over 9.
    for (int handle : HandlesOf(selection))
        if (HandleRect(rect, handle).adjusted(-1, -1, 1, 1).contains(APos))
            return handle;
    return hNone;
}

QString TReportDesignerCanvas::BandLabel(const TReportObject &ABand) const
{
    QString label = BandKindText(ABand.Kind()) + QStringLiteral(": ") + ABand.Name();
    if (ABand.Kind() == TKind::MasterData && !ABand.DataSetName().isEmpty())
        label += QStringLiteral(" (") + ABand.DataSetName() + QLatin1Char(')');
    return label;
}

// The path must name an existing band, as those from Bands() do, because the object is used
// without a check. The font size must be the one paintEvent draws with, or the measured width
// would not fit the text.
QRectF TReportDesignerCanvas::BandLabelRect(const TPath &APath) const
{
    const TReportObject *band = FDocument.Object(APath);
    const QRectF rect = WidgetRect(APath);
    QFont font = this->font();
    font.setPixelSize(10);
    const double width = QFontMetricsF(font).horizontalAdvance(BandLabel(*band)) + 8;
    // The label is cut to the band's width but never below 20 pixels, so it can still be clicked:
    // a 100 pixel label becomes 60 on a band 60 wide and 20 on a band 5 wide.
    return QRectF(rect.left(), rect.top(), qMin(width, qMax(rect.width(), 20.0)), cLabelHeight);
}

// Searches in reverse painting order, so the topmost object wins. Labels come first because they
// are painted over the views, and they keep a band within reach even when views cover it. Band
// areas come last, or no view inside a band could be picked. An empty path means nothing was hit.
TReportDesignerCanvas::TPath TReportDesignerCanvas::ObjectAt(const QPointF &APos) const
{
    const QList<TPath> bands = FDocument.Bands();
    for (auto it = bands.crbegin(); it != bands.crend(); ++it)
        if (BandLabelRect(*it).contains(APos))
            return *it;
    const QList<TPath> views = FDocument.Views();
    for (auto it = views.crbegin(); it != views.crend(); ++it)
        if (WidgetRect(*it).adjusted(-cHitSlack, -cHitSlack, cHitSlack, cHitSlack).contains(APos))
            return *it;
    for (auto it = bands.crbegin(); it != bands.crend(); ++it)
        if (WidgetRect(*it).contains(APos))
            return *it;
    return {};
}

void TReportDesignerCanvas::mousePressEvent(QMouseEvent *AEvent)
{
    setFocus(Qt::MouseFocusReason);
    if (AEvent->button() != Qt::LeftButton)
        return;
    const QPointF pos = AEvent->position();
    // Handles are tried before objects: they reach beyond the selected object, and a press there
    // must not select the neighbour beneath. Only a press off the handles changes the selection,
    // and it starts a move if it hit something.
    int handle = HandleAt(pos);
    if (handle == hNone) {
        FDocument.Select(ObjectAt(pos));
        handle = FDocument.Selected() ? hMove : hNone;
    }
    FDragHandle = handle;
    FbDragging = false;
    FDragStart = pos;
    FDragPath = FDocument.Selection();
    if (const TReportObject *object = FDocument.Selected())
        FDragGeometry = QRectF(object->Left(), object->Top(), object->Width(), object->Height());
    // Gives every press its own number, which DragTo passes on with each edit, so the steps of one
    // drag share a text that differs from that of the next.
    ++FiDragSerial;
}

void TReportDesignerCanvas::mouseMoveEvent(QMouseEvent *AEvent)
{
    const QPointF pos = AEvent->position();
    if (FDragHandle == hNone) {
        setCursor(CursorOf(HandleAt(pos)));
        return;
    }
    // A click must not nudge an object onto the grid; only a real drag moves it.
    if (!FbDragging && (pos - FDragStart).manhattanLength() < QApplication::startDragDistance())
        return;
    // Stays set until the release, so a drag that comes back near its start still follows the
    // mouse and can restore the old position.
    FbDragging = true;
    DragTo(pos);
}

void TReportDesignerCanvas::mouseReleaseEvent(QMouseEvent *AEvent)
{
    // Takes the final position from the release itself; a plain click never set the flag and so
    // edits nothing.
    if (FbDragging)
        DragTo(AEvent->position());
    FDragHandle = hNone;
    FbDragging = false;
}

// Works from the geometry saved at the press, not from the object's present one, so snapping
// errors do not add up over many mouse moves.
void TReportDesignerCanvas::DragTo(const QPointF &APos)
{
    const TReportObject *object = FDocument.Object(FDragPath);
    if (!object)
        return;
    const bool band = object->IsBand();
    // Mouse travel is in widget pixels and geometry in paper pixels: 50 pixels at zoom 2 move the
    // object by 25.
    const QPointF delta = (APos - FDragStart) / FZoom;
    // Lines may shrink to 0, as a level or upright line has no height or width; everything else
    // keeps at least one pixel.
    const double minimum = object->Kind() == TKind::Line ? 0 : 1;
    const QRectF start = FDragGeometry;
    double left = start.left();
    double top = start.top();
    double right = start.left() + start.width();
    double bottom = start.top() + start.height();
    if (FDragHandle == hMove) {
        // A band moves up and down only. For other objects the left and top edges are snapped and
        // the size is carried along unchanged.
        if (!band)
            left = Snap(start.left() + delta.x());
        top = Snap(start.top() + delta.y());
        right = left + start.width();
        bottom = top + start.height();
    } else {
        if (FDragHandle & hLeft)
            left = qMin(Snap(start.left() + delta.x()), right - minimum);
        if (FDragHandle & hRight)
            right = qMax(Snap(right + delta.x()), left + minimum);
        if (FDragHandle & hTop)
            top = qMin(Snap(start.top() + delta.y()), bottom - minimum);
        if (FDragHandle & hBottom)
            bottom = qMax(Snap(bottom + delta.y()), top + minimum);
    }
    FDocument.EditObject(
        FDragPath, [&](TReportObject &AObject) { AObject.SetGeometry(left, top, right - left, bottom - top); },
        QStringLiteral("drag %1").arg(FiDragSerial));
}

void TReportDesignerCanvas::Nudge(int ADx, int ADy, bool AResize)
{
    const TReportObject *object = FDocument.Selected();
    if (!object || FDocument.Selection().size() < 2)
        return;
    if (object->IsBand())
        ADx = 0;
    const double step = FbSnap ? ReportMmToPixels(FGridMm) : 1;
    auto moved = [this, step](double AValue, int ADirection) {
        // Steps first and snaps afterwards, so an object off the grid lands on it: with a 5 mm
        // grid, 12 mm goes right to 17 and snaps to 15, or left to 7 and snaps to 5.
        return FbSnap ? Snap(AValue + ADirection * step) : AValue + ADirection * step;
    };
    double left = object->Left();
    double top = object->Top();
    double width = object->Width();
    double height = object->Height();
    const double minimum = object->Kind() == TKind::Line ? 0 : 1;
    if (AResize) {
        // When resizing, the far edge is snapped and the width follows from it; snapping the width
        // itself would leave the edge off the grid if the left side is. A direction without a key
        // press is left alone.
        if (ADx)
            width = qMax(moved(left + width, ADx) - left, minimum);
        if (ADy)
            height = qMax(moved(top + height, ADy) - top, minimum);
    } else {
        if (ADx)
            left = moved(left, ADx);
        if (ADy)
            top = moved(top, ADy);
    }
    FDocument.EditObject(FDocument.Selection(),
                         [&](TReportObject &AObject) { AObject.SetGeometry(left, top, width, height); });
}

void TReportDesignerCanvas::keyPressEvent(QKeyEvent *AEvent)
{
    const bool resize = AEvent->modifiers() & Qt::ShiftModifier;
    switch (AEvent->key()) {
    case Qt::Key_Left: Nudge(-1, 0, resize); break;
    case Qt::Key_Right: Nudge(1, 0, resize); break;
    case Qt::Key_Up: Nudge(0, -1, resize); break;
    case Qt::Key_Down: Nudge(0, 1, resize); break;
    case Qt::Key_Delete: FDocument.DeleteSelected(); break;
    case Qt::Key_Escape:
        // The first Escape drops the selection; the next one reaches the dialog.
        if (FDocument.Selected()) {
            FDocument.Select({});
            break;
        }
        QWidget::keyPressEvent(AEvent);
        return;
    default: QWidget::keyPressEvent(AEvent); return;
    }
    // Handled keys end here, even when nothing was selected to act on; the others go to QWidget,
    // which lets them travel on to the parent.
    AEvent->accept();
}

void TReportDesignerCanvas::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), QColor(0x9A, 0x9A, 0x9A));
    const TReportObject *page = FDocument.Page();
    if (!page) {
        painter.drawText(rect(), Qt::AlignCenter, QStringLiteral("Der Report hat keine Seite."));
        return;
    }
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    const QRectF paper(ToWidget(QPointF()), PaperPixels() * FZoom);
    painter.fillRect(paper.translated(3, 3), QColor(0x60, 0x60, 0x60));
    painter.fillRect(paper, Qt::white);

    // From here to the matching restore everything is given in paper pixels, and the painter
    // applies border and zoom.
    painter.save();
    painter.translate(cBorder, cBorder);
    painter.scale(FZoom, FZoom);
    const QRectF printable = TReportViewPainter::PrintableRect(*page);
    PaintGrid(painter, *page);
    painter.setPen(CosmeticPen(QColor(0xB0, 0xB0, 0xB0), Qt::DashLine));
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(printable);

    const QList<TPath> bands = FDocument.Bands();
    // The tints go beneath the views and the outlines further down above them, so a view that
    // fills its band hides neither its own colours nor the band's edge.
    for (const TPath &path : bands) {
        QColor tint = BandColor(FDocument.Object(path)->Kind());
        tint.setAlpha(28);
        painter.fillRect(FDocument.PaperRect(path), tint);
    }
    for (const TPath &path : FDocument.Views()) {
        // Each view is painted between save and restore, since PaintView leaves pens and brushes
        // changed.
        painter.save();
        PaintView(painter, *FDocument.Object(path), FDocument.PaperRect(path));
        painter.restore();
    }
    for (const TPath &path : bands) {
        painter.setPen(CosmeticPen(BandColor(FDocument.Object(path)->Kind()), Qt::DashLine));
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(FDocument.PaperRect(path));
    }
    painter.restore();

    // Labels and handles keep their size at every zoom.
    QFont labelFont = font();
    labelFont.setPixelSize(10);
    painter.setFont(labelFont);
    for (const TPath &path : bands) {
        const QRectF label = BandLabelRect(path);
        painter.fillRect(label, BandColor(FDocument.Object(path)->Kind()));
        painter.setPen(Qt::white);
        painter.drawText(label.adjusted(4, 0, -2, 0), Qt::AlignLeft | Qt::AlignVCenter,
                         BandLabel(*FDocument.Object(path)));
    }
    const TPath selection = FDocument.Selection();
    if (FDocument.Selected() && selection.size() >= 2) {
        const QRectF selected = WidgetRect(selection);
        painter.setRenderHint(QPainter::Antialiasing, false);
        painter.setPen(QPen(QColor(0x00, 0x60, 0xD0), 1, Qt::DashLine));
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(selected);
        painter.setPen(QPen(Qt::white, 1));
        painter.setBrush(QColor(0x00, 0x60, 0xD0));
        for (int handle : HandlesOf(selection))
            painter.drawRect(HandleRect(selected, handle));
    }
}

void TReportDesignerCanvas::PaintGrid(QPainter &APainter, const TReportObject &APage)
{
    const double step = ReportMmToPixels(FGridMm);
    // Dots closer than a few screen pixels would only grey the paper.
    if (!FbSnap || step * FZoom < 8)
        return;
    const QSizeF paper = PaperPixels();
    const double originX = ReportMmToPixels(APage.LeftMargin());
    const double originY = ReportMmToPixels(APage.TopMargin());
    QList<QPointF> points;
    // Starts at the first dot on the paper that is in step with the margin corner: a margin of 23
    // mm and a 5 mm grid give 3, 8, 13, 18 and 23 mm.
    for (double x = originX - std::floor(originX / step) * step; x < paper.width(); x += step)
        for (double y = originY - std::floor(originY / step) * step; y < paper.height(); y += step)
            points.append(QPointF(x, y));
    // Very fine grids on large paper are left out altogether, to keep each repaint quick.
    if (points.size() > 40000)
        return;
    APainter.setPen(CosmeticPen(QColor(0xC8, 0xC8, 0xC8)));
    APainter.drawPoints(points.constData(), static_cast<int>(points.size()));
}

void TReportDesignerCanvas::PaintView(QPainter &APainter, const TReportObject &AView, const QRectF &ARect)
{
    if (!TReportViewPainter::Paints(AView)) {
        // Content this program does not understand: shown where it lies, and kept unchanged on save.
        TReportViewPainter::PaintUnknown(APainter, AView, ARect);
        return;
    }
    // A picture without stored image shows where it goes; a linked file found here is drawn over it.
    if (AView.Kind() == TKind::Picture && AView.Attribute(QStringLiteral("Picture.PropData")).isEmpty())
        PaintPicturePlace(APainter, AView, ARect);
    // Nothing may leave a paint event: a view that cannot be drawn shows its message in its place.
    try {
        TReportViewPainter::Paint(APainter, AView, ARect, DesignText(AView));
    } catch (const EBadgoraError &error) {
        TReportViewPainter::PaintFailed(APainter, ARect, error.Message());
        return;
    }
    if (AView.Kind() == TKind::Memo && AView.FrameTyp() == 0) {
        // Frameless memos would be invisible while empty.
        APainter.setPen(CosmeticPen(QColor(0xC0, 0xC0, 0xC0), Qt::DotLine));
        APainter.setBrush(Qt::NoBrush);
        APainter.drawRect(ARect);
    }
}

// The design view has no data to fill in, so texts are shown as they are stored in the template.
QString TReportDesignerCanvas::DesignText(const TReportObject &AView)
{
    switch (AView.Kind()) {
    case TKind::Memo:
        return AView.Text();
    case TKind::Barcode: {
        // A data-bound bar code shows its design-time text; only without one its expression stands in.
        const QString text = ReportBarcodeDesignText(AView);
        return text.isEmpty() ? AView.Expression().trimmed() : text;
    }
    case TKind::Picture:
        return AView.FileLink();
    default:
        return QString();
    }
}

// Draws inside the scaled painter, so the caption's 10 pixels grow and shrink with the zoom,
// unlike the band labels. Save and restore give the painter back unchanged to the picture that
// PaintView draws next.
void TReportDesignerCanvas::PaintPicturePlace(QPainter &APainter, const TReportObject &AView, const QRectF &ARect)
{
    APainter.save();
    APainter.fillRect(ARect, QColor(0xEE, 0xEE, 0xEE));
    APainter.setPen(CosmeticPen(QColor(0xA0, 0xA0, 0xA0)));
    APainter.drawLine(ARect.topLeft(), ARect.bottomRight());
    APainter.drawLine(ARect.topRight(), ARect.bottomLeft());
    QFont font = APainter.font();
    font.setPixelSize(10);
    APainter.setFont(font);
    APainter.setPen(QColor(0x50, 0x50, 0x50));
    const QString link = AView.FileLink();
    APainter.drawText(ARect, Qt::AlignCenter | Qt::TextWordWrap, link.isEmpty() ? QStringLiteral("Bild") : link);
    APainter.restore();
}
