/*
 * Replaces the expressions in a memo's text by their values, and measures and paints the resulting
 * text. The steps are separate: ExpandReportMemo has to run first, and ReportMemoRect and
 * PaintMemoView take its result as AText without evaluating anything. Both of these go through
 * LayOut, which reads the tags, splits the text at line breaks and sets the lines, so a memo is
 * measured with the same font and options it is painted with. As tags are read after expansion,
 * tags inside a value format the text too.
 */
#include "reports/UReportMemo.h"

#include "foundation/EBadgoraError.h"
#include "reports/TReportExpression.h"
#include "reports/TReportObject.h"
#include "reports/UReportDisplayFormat.h"
#include "reports/UReportFonts.h"
#include "reports/UReportPainting.h"
#include "reports/UReportUnits.h"
#include "reports/UReportValues.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QTextLayout>

#include <cmath>
#include <memory>
#include <vector>

namespace {

// Index where the expression opened at AOpen is closed by AClose, or -1. Delimiters inside quoted texts
// belong to the expression; nested pairs are counted.
qsizetype ClosingDelimiter(const QString &AText, qsizetype AOpen, const QString &AOpenText, const QString &ACloseText)
{
    // Starts at 0 because the scan begins on the opening delimiter itself, which raises it to 1.
    // In "[a[1]]" it goes to 2 at index 2, back to 1 at index 4 and reaches 0 at index 5, the
    // result.
    int depth = 0;
    QChar quote;
    qsizetype i = AOpen;
    while (i < AText.size()) {
        const QChar c = AText.at(i);
        if (!quote.isNull()) {
            // A doubled quote inside a text reads as leaving and re-entering it, which gives the same result.
            if (c == quote)
                quote = QChar();
        } else if (depth > 0 && QStringView(AText).mid(i).startsWith(ACloseText)) {
            // Closing is tested before opening, so a memo that names the same text for both
            // delimiters still works: at depth 0 the first one opens, the next one closes.
            if (--depth == 0)
                return i;
            i += ACloseText.size();
            continue;
        } else if (QStringView(AText).mid(i).startsWith(AOpenText)) {
            ++depth;
            i += AOpenText.size();
            continue;
        } else if (depth > 0 && (c == QLatin1Char('\'') || c == QLatin1Char('"'))) {
            // A quote without its partner hides all delimiters after it; the result is then -1 and
            // Expand copies the text as written.
            quote = c;
        }
        ++i;
    }
    return -1;
}

// Calls AValueText(expression, index) for every expression between the delimiters and joins the results
// with the text around them.
template <typename TValueText>
QString Expand(const QString &AText, const QString &AOpen, const QString &AClose, TValueText AValueText)
{
    QString result;
    qsizetype pos = 0;
    int index = 0;
    for (;;) {
        const qsizetype open = AText.indexOf(AOpen, pos);
        const qsizetype close = open < 0 ? -1 : ClosingDelimiter(AText, open, AOpen, AClose);
        if (close < 0) {
            // Without a closing delimiter the whole rest is copied, complete pairs further on
            // included: "[a [b]" stays as it is, since its one closing bracket only ends the inner
            // level.
            result += QStringView(AText).mid(pos);
            return result;
        }
        result += QStringView(AText).mid(pos, open - pos);
        // The index counts expressions from 0, also those whose text turns out empty, so a display
        // format picked by position stays with its expression.
        result += AValueText(AText.mid(open + AOpen.size(), close - open - AOpen.size()), index++);
        // The search goes on in AText and not in the result, so brackets that come out of a value
        // are printed and not evaluated.
        pos = close + AClose.size();
    }
}

// ---- Text with the memo's HTML tags ----

struct TMarkedText {
    QString Text; // lines separated by '\n'
    // Start and length count from the beginning of Text, across its line breaks; LayOut cuts them
    // up per paragraph. Text without any active tag has no entry.
    QList<QTextLayout::FormatRange> Formats;
};

// The pair has to go first: replacing single carriage returns before it would turn one Windows
// line break into two.
QString NormalizedBreaks(QString AText)
{
    AText.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    AText.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return AText;
}

QColor TagColor(const QString &AValue)
{
    QString value = AValue.trimmed();
    // The template designer writes web colours as #RRGGBB; names (red, navy, …) are read as the web knows them.
    QColor color = QColor::fromString(value);
    // A value such as FF0000 is no colour name, so it gets a second try as #FF0000. If that fails
    // too, the invalid colour tells ReadMarkup to keep the current one.
    if (!color.isValid() && !value.startsWith(QLatin1Char('#')))
        color = QColor::fromString(QLatin1Char('#') + value);
    return color;
}

// The value of AName="…" (or '…', or unquoted) inside a tag's text.
QString TagAttribute(const QString &ATag, const QString &AName)
{
    const qsizetype at = ATag.indexOf(AName + QLatin1Char('='), 0, Qt::CaseInsensitive);
    if (at < 0)
        return QString();
    qsizetype start = at + AName.size() + 1;
    if (start >= ATag.size())
        return QString();
    const QChar quote = ATag.at(start);
    if (quote == QLatin1Char('"') || quote == QLatin1Char('\'')) {
        // In font color='red' the name is found at 5, so start is 11 and the closing quote 15,
        // which leaves the 3 characters from 12 on. Without a closing quote the value runs to the
        // end of the tag.
        const qsizetype end = ATag.indexOf(quote, start + 1);
        return ATag.mid(start + 1, (end < 0 ? ATag.size() : end) - start - 1);
    }
    qsizetype end = start;
    while (end < ATag.size() && !ATag.at(end).isSpace())
        ++end;
    return ATag.mid(start, end - start);
}

// An empty result means the name is not known, and ReadMarkup then prints the ampersand as
// written. Names must be in lower case, only the x of a hexadecimal code may be either.
QString Entity(const QString &AName)
{
    if (AName == QStringLiteral("amp"))
        return QStringLiteral("&");
    if (AName == QStringLiteral("lt"))
        return QStringLiteral("<");
    if (AName == QStringLiteral("gt"))
        return QStringLiteral(">");
    if (AName == QStringLiteral("quot"))
        return QStringLiteral("\"");
    if (AName == QStringLiteral("nbsp"))
        return QString(QChar(0x00A0));
    if (AName.startsWith(QLatin1Char('#'))) {
        bool ok = false;
        const uint code = AName.startsWith(QStringLiteral("#x"), Qt::CaseInsensitive) ? AName.mid(2).toUInt(&ok, 16)
                                                                                        : AName.mid(1).toUInt(&ok);
        // Zero and numbers beyond the last Unicode code point count as unknown. Both #8364 and
        // #x20AC give the euro sign; codes above 0xFFFF become two QChars, hence fromUcs4.
        if (ok && code > 0 && code <= 0x10FFFF)
            return QString::fromUcs4(reinterpret_cast<const char32_t *>(&code), 1);
    }
    return QString();
}

// Reads the tags the report engine knows; anything else that looks like a tag is printed as written.
TMarkedText ReadMarkup(const QString &AText)
{
    TMarkedText result;
    // Counters and not flags, so that with nested tags of one kind the inner closing tag does not
    // end the outer one.
    int bold = 0;
    int italic = 0;
    int underline = 0;
    int strike = 0;
    // Used as stacks: the last entry applies, and a closing tag brings back the one that was in
    // force before.
    QList<QColor> colors;
    QList<QTextCharFormat::VerticalAlignment> shifts;
    const auto append = [&](const QString &APiece) {
        if (APiece.isEmpty())
            return;
        QTextCharFormat format;
        bool formatted = false;
        if (bold > 0) {
            format.setFontWeight(QFont::Bold);
            formatted = true;
        }
        if (italic > 0) {
            format.setFontItalic(true);
            formatted = true;
        }
        if (underline > 0) {
            format.setFontUnderline(true);
            formatted = true;
        }
        if (strike > 0) {
            format.setFontStrikeOut(true);
            formatted = true;
        }
        // The last entry can be an invalid colour, pushed by a font tag without a readable one
        // while no other was open. Such text gets no colour of its own and is drawn with the
        // painter's pen.
        if (!colors.isEmpty() && colors.last().isValid()) {
            format.setForeground(colors.last());
            formatted = true;
        }
        if (!shifts.isEmpty()) {
            format.setVerticalAlignment(shifts.last());
            formatted = true;
        }
        if (formatted)
            result.Formats.append({static_cast<int>(result.Text.size()), static_cast<int>(APiece.size()), format});
        // Must follow the range above, which takes the length of Text before this piece as its
        // start.
        result.Text += APiece;
    };

    QString pending;
    qsizetype i = 0;
    while (i < AText.size()) {
        const QChar c = AText.at(i);
        if (c == QLatin1Char('&')) {
            const qsizetype end = AText.indexOf(QLatin1Char(';'), i + 1);
            // At most nine characters may stand between the ampersand and the semicolon, so a
            // plain ampersand is not paired with a semicolon far behind it.
            const QString entity = end > i && end - i <= 10 ? Entity(AText.mid(i + 1, end - i - 1)) : QString();
            if (!entity.isEmpty()) {
                // The character goes straight to the pending text and is not scanned again, so a
                // "<" written as an entity cannot start a tag.
                pending += entity;
                i = end + 1;
                continue;
            }
        } else if (c == QLatin1Char('<')) {
            const qsizetype end = AText.indexOf(QLatin1Char('>'), i + 1);
            const QString tag = end < 0 ? QString() : AText.mid(i + 1, end - i - 1).trimmed();
            const bool closing = tag.startsWith(QLatin1Char('/'));
            const QString name = (closing ? tag.mid(1) : tag).section(QLatin1Char(' '), 0, 0).toLower();
            const int step = closing ? -1 : 1;
            static const QStringList cKnown{QStringLiteral("b"),   QStringLiteral("strong"), QStringLiteral("i"),
                                            QStringLiteral("em"),  QStringLiteral("u"),      QStringLiteral("s"),
                                            QStringLiteral("strike"), QStringLiteral("sub"), QStringLiteral("sup"),
                                            QStringLiteral("font"), QStringLiteral("br"),    QStringLiteral("br/")};
            // Only the "<" itself is printed and the scan goes on right behind it. In "5 < 7"
            // followed by a real tag, the piece up to the next ">" starts with 7, which is no
            // known name, and the real tag is still found afterwards.
            if (end < 0 || !cKnown.contains(name)) {
                pending += c;
                ++i;
                continue;
            }
            // The text so far keeps the format it was written in.
            append(pending);
            pending.clear();
            i = end + 1;
            // Held at 0 so that a stray closing tag does not cancel the next opening one.
            if (name == QStringLiteral("b") || name == QStringLiteral("strong"))
                bold = qMax(0, bold + step);
            else if (name == QStringLiteral("i") || name == QStringLiteral("em"))
                italic = qMax(0, italic + step);
            else if (name == QStringLiteral("u"))
                underline = qMax(0, underline + step);
            else if (name == QStringLiteral("s") || name == QStringLiteral("strike"))
                strike = qMax(0, strike + step);
            else if (name == QStringLiteral("sub") || name == QStringLiteral("sup")) {
                if (closing) {
                    if (!shifts.isEmpty())
                        shifts.removeLast();
                } else {
                    shifts.append(name == QStringLiteral("sub") ? QTextCharFormat::AlignSubScript
                                                                : QTextCharFormat::AlignSuperScript);
                }
            } else if (name == QStringLiteral("font")) {
                if (closing) {
                    if (!colors.isEmpty())
                        colors.removeLast();
                } else {
                    const QColor color = TagColor(TagAttribute(tag, QStringLiteral("color")));
                    // A <font> without a readable colour keeps the current one, so its </font> still pairs up.
                    colors.append(color.isValid() || colors.isEmpty() ? color : colors.last());
                }
            } else {
                pending += QLatin1Char('\n');
            }
            continue;
        }
        pending += c;
        ++i;
    }
    // The text behind the last tag has not been added yet.
    append(pending);
    return result;
}

// ---- Layout of the memo's lines ----

struct TMemoLayout {
    // Held by pointer because a QTextLayout cannot be copied or moved.
    std::vector<std::unique_ptr<QTextLayout>> Paragraphs;
    double Height = 0;     // from the first line's top to the last line's bottom
    double LineStep = 0;   // one line of the memo's font plus LineSpacing
    double WidestLine = 0; // natural width of the longest line
};

// Lays AText out in lines of AWidth (no wrapping when AWrap is false), one QTextLayout per paragraph.
TMemoLayout LayOut(const TReportObject &AView, const QString &AText, double AWidth, bool AWrap)
{
    QFont font = ReportViewFont(AView, AView.FontHeight());
    const double charSpacing = AView.Number(QStringLiteral("CharSpacing"), 0);
    if (charSpacing != 0)
        font.setLetterSpacing(QFont::AbsoluteSpacing, charSpacing);
    // The report engine's default: two pixels between lines.
    const double lineSpacing = AView.Number(QStringLiteral("LineSpacing"), 2);

    TMarkedText marked;
    // The designer writes AllowHTMLTags; AllowHTML is read as well.
    if (AView.Flag(QStringLiteral("AllowHTMLTags"), AView.Flag(QStringLiteral("AllowHTML"), false)))
        marked = ReadMarkup(NormalizedBreaks(AText));
    else
        marked.Text = NormalizedBreaks(AText);

    QTextOption option;
    switch (AView.HAlign()) {
    case TReportObject::THAlign::Left: option.setAlignment(Qt::AlignLeft); break;
    case TReportObject::THAlign::Right: option.setAlignment(Qt::AlignRight); break;
    case TReportObject::THAlign::Center: option.setAlignment(Qt::AlignHCenter); break;
    case TReportObject::THAlign::Block: option.setAlignment(Qt::AlignJustify); break;
    }
    // A word longer than the line is broken inside, as a last resort, instead of running out of
    // the memo.
    option.setWrapMode(AWrap ? QTextOption::WrapAtWordBoundaryOrAnywhere : QTextOption::NoWrap);
    // Widths as the font was designed, not rounded to whole pixels at the memo's size.
    option.setUseDesignMetrics(true);

    TMemoLayout layout;
    const QFontMetricsF metrics(font);
    // The pitch of the Underlines. It comes from the memo's own font, whatever the tags change
    // within a line.
    layout.LineStep = metrics.ascent() + metrics.descent() + lineSpacing;
    double y = 0;
    qsizetype start = 0;
    // The equal sign lets an empty paragraph take its turn: an empty text gives one paragraph, and
    // a text ending in a break gives an empty last one.
    while (start <= marked.Text.size()) {
        qsizetype end = marked.Text.indexOf(QLatin1Char('\n'), start);
        if (end < 0)
            end = marked.Text.size();
        auto paragraph = std::make_unique<QTextLayout>(marked.Text.mid(start, end - start), font);
        paragraph->setTextOption(option);
        QList<QTextLayout::FormatRange> formats;
        for (const QTextLayout::FormatRange &range : marked.Formats) {
            // Ranges are cut to the paragraph and counted from its start. In "ab\ncd" a range from
            // 1 with length 3 becomes 1 to 2 in the first paragraph, and in the second, which
            // starts at 3, it becomes 0 to 1.
            const int from = qMax<int>(range.start, start);
            const int to = qMin<int>(range.start + range.length, end);
            if (from < to)
                formats.append({static_cast<int>(from - start), to - from, range.format});
        }
        paragraph->setFormats(formats);
        paragraph->beginLayout();
        for (QTextLine line = paragraph->createLine(); line.isValid(); line = paragraph->createLine()) {
            // Half a pixel of slack: a text the designer measured to fit exactly stays on its line.
            line.setLineWidth(qMax(0.0, AWidth + 0.5));
            // y is not reset between paragraphs: each line is placed relative to the top of the
            // whole text, which is why PaintMemoView draws all paragraphs at the same point.
            line.setPosition(QPointF(0, y));
            layout.WidestLine = qMax(layout.WidestLine, line.naturalTextWidth());
            y += line.height() + lineSpacing;
        }
        paragraph->endLayout();
        layout.Paragraphs.push_back(std::move(paragraph));
        start = end + 1;
    }
    // The spacing behind the last line does not count: three lines of 14 with a spacing of 2 bring
    // y to 48 and the height to 46.
    layout.Height = qMax(0.0, y - lineSpacing);
    return layout;
}

// Gaps between frame and text; dot-matrix views fill their character cells without any.
double Gap(const TReportObject &AView, const QString &AName, double ADefault)
{
    const bool dotMatrix = AView.ClassName().startsWith(QStringLiteral("TfrxDMP"), Qt::CaseInsensitive);
    return AView.Number(AName, dotMatrix ? 0 : ADefault);
}

// Asked by ReportMemoRect and PaintMemoView alike, so that the memo whose width follows its text
// is also the one painted without wrapping. A turned memo keeps its rectangle and its WordWrap
// setting.
bool AutoWidth(const TReportObject &AView)
{
    return AView.Flag(QStringLiteral("AutoWidth"), false) && NormalizedDegrees(AView.Rotation()) == 0;
}

} // namespace

// Works without a memo, so the delimiters are fixed and no display format applies.
QString ExpandReportMemo(const QString &AText, const IReportContext &AContext)
{
    return Expand(AText, QStringLiteral("["), QStringLiteral("]"), [&](const QString &AExpression, int) {
        return ReportValueToText(TReportExpression::Evaluate(AExpression, AContext));
    });
}

QString ExpandReportMemo(const TReportObject &AMemo, const IReportContext &AContext)
{
    const QString text = AMemo.Text();
    if (!AMemo.Flag(QStringLiteral("AllowExpressions"), true))
        return text;
    QString open = QStringLiteral("[");
    QString close = QStringLiteral("]");
    const QStringList delimiters = AMemo.Attribute(QStringLiteral("ExpressionDelimiters")).split(QLatin1Char(','));
    // Anything but two non-empty parts keeps the brackets. "<%,%>" gives "<%" and "%>"; a comma
    // cannot be part of a delimiter, as it separates them.
    if (delimiters.size() == 2 && !delimiters.at(0).isEmpty() && !delimiters.at(1).isEmpty()) {
        open = delimiters.at(0);
        close = delimiters.at(1);
    }
    const bool hideZeros = AMemo.Flag(QStringLiteral("HideZeros"), false);
    return Expand(text, open, close, [&](const QString &AExpression, int AIndex) {
        const QVariant value = TReportExpression::Evaluate(AExpression, AContext);
        double number = 0;
        // Tests the value and not its printed form: 0.004 shown with two decimals is not hidden.
        // The index has still moved on, so later expressions keep their formats.
        if (hideZeros && ReportIsNumber(value) && ReportToNumber(value, number) && number == 0)
            return QString();
        return ReportFormatDisplayValue(ReportMemoDisplayFormat(AMemo, AIndex), value);
    });
}

QRectF ReportMemoRect(const TReportObject &AView, const QRectF &ARect, const QString &AText)
{
    if (!AutoWidth(AView))
        return ARect;
    const double gapX = Gap(AView, QStringLiteral("GapX"), 2);
    // The width of 0 does not matter, since without wrapping only the natural line widths are
    // used.
    const TMemoLayout layout = LayOut(AView, AText, 0, false);
    QRectF rect = ARect;
    // Rounded up so the text surely fits between the gaps: a line of 57.3 with gaps of 2 gives 58
    // + 4 = 62.
    rect.setWidth(std::ceil(layout.WidestLine) + 2 * gapX);
    // setWidth kept the left edge, which suits left and block alignment. For a right-aligned memo
    // from 10 to 110 the width of 62 moves the left edge to 48.
    switch (AView.HAlign()) {
    case TReportObject::THAlign::Right: rect.moveRight(ARect.right()); break;
    case TReportObject::THAlign::Center: rect.moveCenter(ARect.center()); break;
    default: break;
    }
    return rect;
}

void PaintMemoView(QPainter &APainter, const TReportObject &AView, const QRectF &ARect, const QString &AText)
{
    // Takes back the pens, the clipping and the turn set below, whichever way the method is left.
    const TPainterStateGuard restore(APainter);
    const QRectF rect = ReportMemoRect(AView, ARect, AText);
    APainter.setPen(ReportTextColor(AView));
    // Text turned by a right angle stays inside its object; other angles would lose their corners.
    if (AView.Flag(QStringLiteral("Clipped"), true) && NormalizedDegrees(AView.Rotation()) % 90 == 0)
        APainter.setClipRect(rect);
    // Has to come after the clipping: rect is in the caller's coordinates, while box and
    // everything derived from it belong to the turned painter. The gaps therefore follow the
    // direction of the text.
    const QRectF box = TurnPainter(APainter, rect, AView.Rotation());
    const double gapX = Gap(AView, QStringLiteral("GapX"), 2);
    const double gapY = Gap(AView, QStringLiteral("GapY"), 1);
    const QRectF inner = box.adjusted(gapX, gapY, -gapX, -gapY);

    const bool wrap = AView.WordWrap() && !AutoWidth(AView);
    const TMemoLayout layout = LayOut(AView, AText, inner.width(), wrap);
    double top = inner.top();
    // Text higher than the memo is not moved back inside. With 46 of text in 40 of room, Center
    // starts 3 above the inner edge and Bottom 6 above it.
    switch (AView.VAlign()) {
    case TReportObject::TVAlign::Top: break;
    case TReportObject::TVAlign::Center: top += (inner.height() - layout.Height) / 2; break;
    case TReportObject::TVAlign::Bottom: top = inner.bottom() - layout.Height; break;
    }
    for (const std::unique_ptr<QTextLayout> &paragraph : layout.Paragraphs)
        paragraph->draw(&APainter, QPointF(inner.left(), top));

    // A negative LineSpacing can bring the step to 0 or below, and the loop would then never reach
    // the bottom.
    if (AView.Flag(QStringLiteral("Underlines"), false) && layout.LineStep > 0) {
        // Ruled like a form: a line under each text line, on down to the bottom, in the frame's colour and width.
        APainter.setPen(QPen(ReportInkColor(AView.Integer(QStringLiteral("Frame.Color"), 0)),
                             AView.Number(QStringLiteral("Frame.Width"), 1)));
        const double lineSpacing = AView.Number(QStringLiteral("LineSpacing"), 2);
        // The rule lies in the middle of the spacing: with a step of 16 and a spacing of 2 the
        // first one is 15 below the top, between the text's end at 14 and the next line at 16.
        for (double y = top + layout.LineStep - lineSpacing / 2; y <= box.bottom(); y += layout.LineStep)
            APainter.drawLine(QPointF(box.left(), y), QPointF(box.right(), y));
    }
}
