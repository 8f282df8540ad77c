#include "reports/UReportMemo.h"

#include "reports/TReportExpression.h"
#include "reports/TReportObject.h"
#include "reports/UReportFonts.h"
#include "reports/UReportValues.h"

#include <QPainter>

namespace {

// Restores the painter's state on every way out.
class TPainterRestore {
public:
    explicit TPainterRestore(QPainter &APainter) : FPainter(APainter) { FPainter.save(); }
    ~TPainterRestore() { FPainter.restore(); }
    TPainterRestore(const TPainterRestore &) = delete;
    TPainterRestore &operator=(const TPainterRestore &) = delete;

private:
    QPainter &FPainter;
};

int NormalizedDegrees(int ADegrees)
{
    return ((ADegrees % 360) + 360) % 360;
}

// Turns the painter so that what is laid out upright in the returned box appears turned by ADegrees
// counter-clockwise about the centre of ARect; at 90 and 270 degrees the box has ARect's height as width.
QRectF TurnPainter(QPainter &APainter, const QRectF &ARect, int ADegrees)
{
    const int degrees = NormalizedDegrees(ADegrees);
    if (degrees == 0)
        return ARect;
    const QSizeF size = degrees == 90 || degrees == 270 ? ARect.size().transposed() : ARect.size();
    APainter.translate(ARect.center());
    // The y axis points down, so a negative angle turns counter-clockwise on the page.
    APainter.rotate(-degrees);
    return QRectF(QPointF(-size.width() / 2, -size.height() / 2), size);
}

// Index of the bracket that closes the one at AOpen, or -1.
qsizetype ClosingBracket(const QString &AText, qsizetype AOpen)
{
    int depth = 0;
    QChar quote;
    for (qsizetype i = AOpen; i < AText.size(); ++i) {
        const QChar c = AText.at(i);
        if (!quote.isNull()) {
            // A doubled quote inside a text reads as leaving and re-entering it, which gives the same result.
            if (c == quote)
                quote = QChar();
        } else if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            quote = c;
        } else if (c == QLatin1Char('[')) {
            ++depth;
        } else if (c == QLatin1Char(']') && --depth == 0) {
            return i;
        }
    }
    return -1;
}

} // namespace

QString ExpandReportMemo(const QString &AText, const IReportContext &AContext)
{
    QString result;
    qsizetype pos = 0;
    for (;;) {
        const qsizetype open = AText.indexOf(QLatin1Char('['), pos);
        const qsizetype close = open < 0 ? -1 : ClosingBracket(AText, open);
        if (close < 0) {
            result += QStringView(AText).mid(pos);
            return result;
        }
        result += QStringView(AText).mid(pos, open - pos);
        const QString expression = AText.mid(open + 1, close - open - 1);
        result += ReportValueToText(TReportExpression::Evaluate(expression, AContext));
        pos = close + 1;
    }
}

void PaintMemoView(QPainter &APainter, const TReportObject &AView, const QRectF &ARect, const QString &AText)
{
    const TPainterRestore restore(APainter);
    APainter.setFont(ReportViewFont(AView, AView.FontHeight()));
    APainter.setPen(ReportTextColor(AView));

    int flags = 0;
    switch (AView.HAlign()) {
    case TReportObject::THAlign::Left: flags |= Qt::AlignLeft; break;
    case TReportObject::THAlign::Right: flags |= Qt::AlignRight; break;
    case TReportObject::THAlign::Center: flags |= Qt::AlignHCenter; break;
    case TReportObject::THAlign::Block: flags |= Qt::AlignJustify; break;
    }
    switch (AView.VAlign()) {
    case TReportObject::TVAlign::Top: flags |= Qt::AlignTop; break;
    case TReportObject::TVAlign::Bottom: flags |= Qt::AlignBottom; break;
    case TReportObject::TVAlign::Center: flags |= Qt::AlignVCenter; break;
    }
    if (AView.WordWrap())
        flags |= Qt::TextWordWrap;
    const double gapX = AView.Number(QStringLiteral("GapX"), 2);
    const double gapY = AView.Number(QStringLiteral("GapY"), 1);
    // Text turned by a right angle stays inside its object; other angles would lose their corners.
    if (NormalizedDegrees(AView.Rotation()) % 90 == 0)
        APainter.setClipRect(ARect);
    const QRectF box = TurnPainter(APainter, ARect, AView.Rotation());
    APainter.drawText(box.adjusted(gapX, gapY, -gapX, -gapY), flags, AText);
}
