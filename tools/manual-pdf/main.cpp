// manual-pdf: turns a manual written in Markdown into an A4 PDF with Qt's own text layout, so the manuals
// are built from text sources in the repository without further tools.
//
// Beyond Qt's Markdown import it adds what a printed manual needs: a table of contents with page numbers
// where the source has a paragraph "[[INHALT]]", tables over the full width with a repeated header row,
// code in a monospace font on a grey ground, and a footer with the title and "Seite n von m".
#include <QAbstractTextDocumentLayout>
#include <QFile>
#include <QGuiApplication>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextStream>
#include <QTextTable>

#include <cmath>
#include <memory>

namespace {

const QString cTocMarker = QStringLiteral("[[INHALT]]");
const QString cBodyFont = QStringLiteral("DejaVu Sans");
const QString cMonoFont = QStringLiteral("DejaVu Sans Mono");
constexpr qreal cResolution = 96; // device units per inch of the PDF writer
constexpr qreal cMarginMm = 20;
constexpr qreal cFooterMm = 12; // below the text area: the footer line and text

qreal Mm(qreal AMillimetres)
{
    return AMillimetres / 25.4 * cResolution;
}

struct THeading {
    QTextBlock Block;
    int iLevel;
};

// Code gets the monospace font; code blocks (fenced or indented) also a grey ground.
bool IsCodeBlock(const QTextBlock &ABlock)
{
    return ABlock.isValid() && (ABlock.blockFormat().hasProperty(QTextFormat::BlockCodeFence) ||
                                ABlock.blockFormat().hasProperty(QTextFormat::BlockCodeLanguage));
}

void StyleCode(QTextDocument &ADocument)
{
    for (QTextBlock block = ADocument.begin(); block.isValid(); block = block.next()) {
        const bool codeBlock = IsCodeBlock(block);
        QTextCursor cursor(block);
        if (codeBlock) {
            QTextBlockFormat format = block.blockFormat();
            // The lines of one code block stand close together, the block apart from the text around it.
            format.setTopMargin(IsCodeBlock(block.previous()) ? 0 : Mm(1));
            format.setBottomMargin(IsCodeBlock(block.next()) ? 0 : Mm(2.5));
            format.setBackground(QColor(0xF0, 0xF0, 0xF0));
            format.setLeftMargin(Mm(2));
            format.setRightMargin(Mm(2));
            // A line too long for the page wraps rather than running off its edge.
            format.setNonBreakableLines(false);
            cursor.setBlockFormat(format);
        }
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            if (!codeBlock && !fragment.charFormat().fontFixedPitch())
                continue;
            QTextCharFormat format = fragment.charFormat();
            format.setFontFamilies({cMonoFont});
            format.setFontFixedPitch(true);
            format.setFontPointSize(9);
            QTextCursor range(&ADocument);
            range.setPosition(fragment.position());
            range.setPosition(fragment.position() + fragment.length(), QTextCursor::KeepAnchor);
            range.setCharFormat(format);
        }
    }
}

QList<QTextTable *> Tables(QTextDocument &ADocument)
{
    QList<QTextTable *> tables;
    for (QTextFrame *frame : ADocument.rootFrame()->childFrames())
        if (auto *table = qobject_cast<QTextTable *>(frame))
            tables.append(table);
    return tables;
}

// Tables span the text width, have thin collapsed borders, padded cells and a header row that repeats
// on every page the table reaches.
void StyleTables(QTextDocument &ADocument)
{
    for (QTextTable *table : Tables(ADocument)) {
        QTextTableFormat format = table->format();
        format.setWidth(QTextLength(QTextLength::PercentageLength, 100));
        format.setCellPadding(3);
        format.setCellSpacing(0);
        format.setBorder(0.75);
        format.setBorderStyle(QTextFrameFormat::BorderStyle_Solid);
        format.setBorderCollapse(true);
        format.setBorderBrush(QColor(0x90, 0x90, 0x90));
        format.setHeaderRowCount(1);
        format.setTopMargin(Mm(1));
        format.setBottomMargin(Mm(2));
        table->setFormat(format);
        for (int column = 0; column < table->columns(); ++column) {
            QTextTableCell cell = table->cellAt(0, column);
            QTextCharFormat cellFormat = cell.format();
            cellFormat.setBackground(QColor(0xE4, 0xEA, 0xF2));
            cell.setFormat(cellFormat);
            QTextCursor cursor = cell.firstCursorPosition();
            cursor.setPosition(cell.lastCursorPosition().position(), QTextCursor::KeepAnchor);
            QTextCharFormat bold;
            bold.setFontWeight(QFont::Bold);
            cursor.mergeCharFormat(bold);
        }
    }
}

// Headings of levels 2 and 3 after the marker, the title (level 1) left out.
QList<THeading> Headings(QTextDocument &ADocument)
{
    QList<THeading> headings;
    for (QTextBlock block = ADocument.begin(); block.isValid(); block = block.next()) {
        const int level = block.blockFormat().headingLevel();
        if ((level == 2 || level == 3) && !block.text().trimmed().isEmpty())
            headings.append({block, level});
    }
    return headings;
}

// Replaces the marker paragraph by one line per heading: its text, a right tab and a page number
// placeholder. Returns the blocks of the lines, in the order of the headings.
QList<QTextBlock> InsertToc(QTextDocument &ADocument, const QList<THeading> &AHeadings, qreal ATextWidth)
{
    QTextBlock marker;
    for (QTextBlock block = ADocument.begin(); block.isValid(); block = block.next())
        if (block.text().trimmed() == cTocMarker) {
            marker = block;
            break;
        }
    QList<QTextBlock> lines;
    if (!marker.isValid())
        return lines;

    QTextCursor cursor(marker);
    cursor.movePosition(QTextCursor::EndOfBlock, QTextCursor::KeepAnchor);
    cursor.removeSelectedText();

    QTextBlockFormat title = marker.blockFormat();
    title.setHeadingLevel(0);
    title.setTopMargin(Mm(3));
    title.setBottomMargin(Mm(1.5));
    QTextCharFormat titleFormat;
    titleFormat.setFontWeight(QFont::Bold);
    titleFormat.setFontPointSize(12);
    cursor.setBlockFormat(title);
    cursor.insertText(QStringLiteral("Inhalt"), titleFormat);

    QTextCharFormat lineFormat;
    lineFormat.setFontWeight(QFont::Normal);
    lineFormat.setFontPointSize(10);
    for (const THeading &heading : AHeadings) {
        QTextBlockFormat format;
        const qreal indent = heading.iLevel == 3 ? Mm(6) : 0;
        format.setLeftMargin(indent);
        format.setTabPositions({QTextOption::Tab(ATextWidth - indent - Mm(1), QTextOption::RightTab)});
        format.setTopMargin(heading.iLevel == 2 ? Mm(0.8) : 0);
        QTextCharFormat entry = lineFormat;
        entry.setFontWeight(heading.iLevel == 2 ? QFont::DemiBold : QFont::Normal);
        cursor.insertBlock(format, entry);
        cursor.insertText(heading.Block.text() + QLatin1Char('\t') + QStringLiteral("000"), entry);
        lines.append(cursor.block());
    }
    QTextBlockFormat gap;
    gap.setBottomMargin(Mm(4));
    cursor.mergeBlockFormat(gap);
    return lines;
}

// A copy of the document laid out from scratch. Qt redoes only the changed part of a layout, which after
// a page break leaves later blocks where they were; every measurement is therefore taken on a fresh copy.
std::unique_ptr<QTextDocument> FreshLayout(const QTextDocument &ADocument, QPaintDevice *ADevice)
{
    std::unique_ptr<QTextDocument> copy(ADocument.clone());
    copy->documentLayout()->setPaintDevice(ADevice);
    copy->setPageSize(ADocument.pageSize());
    (void)copy->pageCount();
    return copy;
}

// The page of a block's first line; a block's bounding rectangle may begin in the gap above it.
int PageOf(const QTextDocument &ALaidOut, int ABlockNumber)
{
    const QTextBlock block = ALaidOut.findBlockByNumber(ABlockNumber);
    qreal top = ALaidOut.documentLayout()->blockBoundingRect(block).top();
    if (block.layout() && block.layout()->lineCount() > 0)
        top += block.layout()->lineAt(0).y();
    return static_cast<int>(std::floor(top / ALaidOut.pageSize().height())) + 1;
}

void BreakBefore(const QTextBlock &ABlock)
{
    QTextBlockFormat format;
    format.setPageBreakPolicy(QTextFormat::PageBreak_AlwaysBefore);
    QTextCursor(ABlock).mergeBlockFormat(format);
}

// A short table that would be cut by a page end starts on the next page instead, together with the
// headings right above it; long tables run on, with their header row repeated.
void KeepShortTablesTogether(QTextDocument &ADocument, QPaintDevice *ADevice)
{
    const qreal pageHeight = ADocument.pageSize().height();
    const QList<QTextTable *> tables = Tables(ADocument);
    std::unique_ptr<QTextDocument> laidOut = FreshLayout(ADocument, ADevice);
    for (qsizetype i = 0; i < tables.size(); ++i) {
        QTextTable *probe = Tables(*laidOut).at(i);
        const QRectF bounds = laidOut->documentLayout()->frameBoundingRect(probe);
        if (bounds.height() > 0.4 * pageHeight ||
            std::floor(bounds.top() / pageHeight) == std::floor((bounds.bottom() - 1) / pageHeight))
            continue;
        QTextTable *table = tables.at(i);
        QTextBlock first;
        for (QTextBlock before = table->cellAt(0, 0).firstCursorPosition().block().previous();
             before.isValid() && (before.blockFormat().headingLevel() > 0 || before.text().isEmpty());
             before = before.previous())
            if (before.blockFormat().headingLevel() > 0)
                first = before;
        if (first.isValid()) {
            BreakBefore(first);
        } else {
            QTextTableFormat format = table->format();
            format.setPageBreakPolicy(QTextFormat::PageBreak_AlwaysBefore);
            table->setFormat(format);
        }
        laidOut = FreshLayout(ADocument, ADevice);
    }
}

// A heading whose following paragraph starts on the next page moves to that page itself. Each move
// shifts what follows, so the headings are settled one after the other from the top.
void KeepHeadingsWithNext(QTextDocument &ADocument, const QList<THeading> &AHeadings, QPaintDevice *ADevice)
{
    std::unique_ptr<QTextDocument> laidOut = FreshLayout(ADocument, ADevice);
    for (const THeading &heading : AHeadings) {
        // A heading followed by a sub-heading stays with the text below both.
        QTextBlock next = heading.Block.next();
        while (next.isValid() && next.blockFormat().headingLevel() > 0)
            next = next.next();
        if (!next.isValid() ||
            PageOf(*laidOut, next.blockNumber()) == PageOf(*laidOut, heading.Block.blockNumber()))
            continue;
        BreakBefore(heading.Block);
        laidOut = FreshLayout(ADocument, ADevice);
    }
}

// Writes each heading's page into its line; the placeholder is as wide as the numbers, so the layout
// and with it every page stay as they were.
void FillTocPages(QTextDocument &ADocument, const QList<THeading> &AHeadings, const QList<QTextBlock> &ALines,
                  QPaintDevice *ADevice)
{
    const std::unique_ptr<QTextDocument> laidOut = FreshLayout(ADocument, ADevice);
    for (qsizetype i = 0; i < ALines.size(); ++i) {
        QTextCursor cursor(ALines.at(i));
        cursor.movePosition(QTextCursor::EndOfBlock);
        cursor.movePosition(QTextCursor::PreviousCharacter, QTextCursor::KeepAnchor, 3);
        cursor.insertText(QString::number(PageOf(*laidOut, AHeadings.at(i).Block.blockNumber())));
    }
}

void DrawFooter(QPainter &APainter, const QSizeF &APage, const QString &ATitle, int APage1, int APageCount)
{
    const qreal left = Mm(cMarginMm);
    const qreal right = APage.width() - Mm(cMarginMm);
    const qreal lineY = APage.height() - Mm(cMarginMm) + Mm(2);
    APainter.save();
    APainter.setPen(QPen(QColor(0x90, 0x90, 0x90), 0.5));
    APainter.drawLine(QPointF(left, lineY), QPointF(right, lineY));
    QFont font(cBodyFont);
    font.setPointSizeF(8);
    APainter.setFont(font);
    APainter.setPen(QColor(0x50, 0x50, 0x50));
    const QRectF area(left, lineY + Mm(1), right - left, Mm(cFooterMm - 4));
    APainter.drawText(area, Qt::AlignLeft | Qt::AlignTop, ATitle);
    APainter.drawText(area, Qt::AlignRight | Qt::AlignTop, QStringLiteral("Seite %1 von %2").arg(APage1).arg(APageCount));
    APainter.restore();
}

} // namespace

int main(int argc, char *argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    QTextStream err(stderr);
    if (args.size() != 4) {
        err << "Aufruf: manual-pdf QUELLE.md ZIEL.pdf TITEL\n";
        return 2;
    }
    QFile source(args.at(1));
    if (!source.open(QIODevice::ReadOnly)) {
        err << "Die Quelle \"" << args.at(1) << "\" kann nicht gelesen werden: " << source.errorString() << '\n';
        return 1;
    }
    const QString title = args.at(3);

    QPdfWriter writer(args.at(2));
    writer.setResolution(static_cast<int>(cResolution));
    writer.setTitle(title);
    writer.setCreator(QStringLiteral("Badgora"));
    writer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(0, 0, 0, 0),
                                     QPageLayout::Millimeter));
    const QSizeF page(Mm(210), Mm(297));

    QTextDocument document;
    // The layout measures with the writer's metrics, so the lines are exactly as wide on the page.
    document.documentLayout()->setPaintDevice(&writer);
    QFont font(cBodyFont);
    font.setPointSizeF(10);
    document.setDefaultFont(font);
    document.setMarkdown(QString::fromUtf8(source.readAll()));
    document.setPageSize(page);
    QTextFrameFormat frame = document.rootFrame()->frameFormat();
    frame.setLeftMargin(Mm(cMarginMm));
    frame.setRightMargin(Mm(cMarginMm));
    frame.setTopMargin(Mm(cMarginMm));
    frame.setBottomMargin(Mm(cMarginMm));
    document.rootFrame()->setFrameFormat(frame);

    StyleCode(document);
    StyleTables(document);
    const QList<THeading> headings = Headings(document);
    const QList<QTextBlock> tocLines = InsertToc(document, headings, page.width() - 2 * Mm(cMarginMm));
    KeepShortTablesTogether(document, &writer);
    KeepHeadingsWithNext(document, headings, &writer);
    FillTocPages(document, headings, tocLines, &writer);
    const std::unique_ptr<QTextDocument> laidOut = FreshLayout(document, &writer);

    QPainter painter;
    if (!painter.begin(&writer)) {
        err << "Die Datei \"" << args.at(2) << "\" kann nicht geschrieben werden.\n";
        return 1;
    }
    const int pageCount = laidOut->pageCount();
    for (int i = 0; i < pageCount; ++i) {
        if (i > 0)
            writer.newPage();
        painter.save();
        const QRectF visible(0, i * page.height(), page.width(), page.height());
        painter.translate(0, -visible.top());
        painter.setClipRect(visible);
        QAbstractTextDocumentLayout::PaintContext context;
        context.clip = visible;
        context.palette.setColor(QPalette::Text, Qt::black);
        laidOut->documentLayout()->draw(&painter, context);
        painter.restore();
        DrawFooter(painter, page, title, i + 1, pageCount);
    }
    painter.end();
    return 0;
}
