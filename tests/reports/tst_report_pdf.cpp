/*
 * Exports small report templates to PDF and searches the raw bytes of the written file. The
 * helpers build the template XML with one memo per page. Exported then writes the file into a
 * temporary folder owned by the calling test and hands back its bytes. One test looks for the
 * document properties in the XML metadata and again in the document information, the other
 * compares the page boxes with the paper sizes of the template. An export that fails yields no
 * bytes, so the first check on the file's signature stops the test.
 */
#include "reports/TReportRenderer.h"
#include "reports/TReportTemplate.h"
#include "reports/UReportPdf.h"

#include "TTestVariables.h"
#include "UTestFiles.h"

#include <QFile>
#include <QGuiApplication>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

// The PDF export: document properties in the written file, and every page on the paper of its template page.

namespace {

// The pages are joined as plain text, so a caller passes several pages by concatenating the
// results of PageXml.
QByteArray ReportXml(const QString &APages)
{
    return (QStringLiteral("<?xml version=\"1.0\" encoding=\"utf-8\"?><TfrxReport Version=\"6.9.3\">") + APages +
            QStringLiteral("</TfrxReport>"))
        .toUtf8();
}

QString PageXml(const QString &AName, int AWidthMm, int AHeightMm, const QString &AText)
{
    // arg replaces every occurrence of a marker, so page "1" also names its memo "Memo1". The
    // values go in unescaped: AText must not hold markup characters, and an earlier value must not
    // hold a marker such as %2, because the next arg call would fill it.
    return QStringLiteral("<TfrxReportPage Name=\"%1\" PaperWidth=\"%2\" PaperHeight=\"%3\" LeftMargin=\"0\" "
                          "RightMargin=\"0\" TopMargin=\"0\" BottomMargin=\"0\"><TfrxMemoView Name=\"Memo%1\" "
                          "Left=\"10\" Top=\"10\" Width=\"150\" Height=\"20\" Text=\"%4\"/></TfrxReportPage>")
        .arg(AName)
        .arg(AWidthMm)
        .arg(AHeightMm)
        .arg(AText);
}

// The file's bytes after exporting the report; empty (with a failed check) when the export fails.
QByteArray Exported(TReportRenderer &ARenderer, const QTemporaryDir &ADir, const TReportPdfInfo &AInfo)
{
    const QString path = ADir.filePath(QStringLiteral("export.pdf"));
    QString error;
    if (!ExportReportPdf(ARenderer, path, error, AInfo)) {
        qWarning().noquote() << error;
        // The check that fails is the caller's: an empty array does not start with "%PDF".
        return QByteArray();
    }
    return FileBytes(path);
}

// Qt writes the document information strings as UTF-16 big endian with a byte order mark.
QByteArray Utf16BigEndian(const QString &AText)
{
    QByteArray bytes("\xFE\xFF");
    // Works on UTF-16 code units, high byte first: "Ba" becomes FE FF 00 42 00 61.
    for (const QChar c : AText)
        bytes.append(static_cast<char>(c.unicode() >> 8)).append(static_cast<char>(c.unicode() & 0xFF));
    return bytes;
}

} // namespace

class TReportPdfTest : public QObject {
    Q_OBJECT

private slots:
    void documentPropertiesReachTheFile_data()
    {
        // The first three columns are the exported properties. The last two list byte sequences
        // that the file must hold and must not hold, which is how a row states that an unset
        // property leaves out its element altogether.
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("author");
        QTest::addColumn<QString>("subject");
        QTest::addColumn<QByteArrayList>("contained");
        QTest::addColumn<QByteArrayList>("absent");

        QTest::newRow("the engine's defaults: author only")
            << QString() << QStringLiteral("KorvelIT") << QString()
            << QByteArrayList{"<dc:creator><rdf:Seq><rdf:li>KorvelIT</rdf:li></rdf:Seq></dc:creator>",
                              "<xmp:CreatorTool>Badgora</xmp:CreatorTool>"}
            << QByteArrayList{"<dc:title>", "<dc:description>"};
        QTest::newRow("title and subject")
            << QStringLiteral("Ausweis") << QStringLiteral("KorvelIT") << QStringLiteral("Karte 4711")
            << QByteArrayList{"<dc:title><rdf:Alt><rdf:li xml:lang=\"x-default\">Ausweis</rdf:li></rdf:Alt></dc:title>",
                              "<dc:description><rdf:Alt><rdf:li xml:lang=\"x-default\">Karte 4711</rdf:li></rdf:Alt>"
                              "</dc:description>"}
            << QByteArrayList{};
        // The unescaped spelling in the last list would turn up if the title went into the XML as
        // it is. The same title in the document information does not match it, since there each
        // character takes two bytes.
        QTest::newRow("markup characters are escaped, umlauts written as UTF-8")
            << QStringLiteral("Müller & Söhne <GmbH>") << QString() << QString()
            << QByteArrayList{QStringLiteral("<rdf:li xml:lang=\"x-default\">Müller &amp; Söhne &lt;GmbH&gt;</rdf:li>")
                                  .toUtf8()}
            << QByteArrayList{"<dc:creator>", "Söhne <GmbH>"};
    }

    void documentPropertiesReachTheFile()
    {
        QFETCH(QString, title);
        QFETCH(QString, author);
        QFETCH(QString, subject);
        QFETCH(QByteArrayList, contained);
        QFETCH(QByteArrayList, absent);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const TReportTemplate report =
            TReportTemplate::FromXml(ReportXml(PageXml(QStringLiteral("1"), 86, 54, QStringLiteral("Karte"))));
        TTestVariables variables;
        TReportRenderer renderer(report, variables);
        const QByteArray content = Exported(renderer, dir, TReportPdfInfo{title, author, subject});
        // Must come first: on an empty result the checks for absent parts would all pass.
        QVERIFY(content.startsWith("%PDF"));
        for (const QByteArray &part : contained)
            QVERIFY2(content.contains(part), part.constData());
        for (const QByteArray &part : absent)
            QVERIFY2(!content.contains(part), part.constData());
        // The document information names Badgora as the creator and carries the title.
        QVERIFY(content.contains(Utf16BigEndian(QStringLiteral("Badgora"))) || content.contains("(Badgora)"));
        // Without a title the pattern would shrink to the two bytes of the byte order mark and
        // prove nothing.
        if (!title.isEmpty())
            QVERIFY(content.contains(Utf16BigEndian(title)));
    }

    void everyPageHasThePaperOfItsTemplatePage()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        // A landscape card, an A4 sheet and a portrait card, in this order.
        const TReportTemplate report =
            TReportTemplate::FromXml(ReportXml(PageXml(QStringLiteral("1"), 86, 54, QStringLiteral("Vorderseite")) +
                                               PageXml(QStringLiteral("2"), 210, 297, QStringLiteral("Blatt")) +
                                               PageXml(QStringLiteral("3"), 54, 86, QStringLiteral("Rückseite"))));
        TTestVariables variables;
        TReportRenderer renderer(report, variables);
        const QByteArray content = Exported(renderer, dir, TReportPdfInfo());
        QVERIFY(content.startsWith("%PDF"));
        QList<QSizeF> sizes;
        // The captured numbers are width and height in points.
        const QRegularExpression box(QStringLiteral("/MediaBox \\[0 0 ([0-9.]+) ([0-9.]+)\\]"));
        // Latin-1 turns each byte into one character, so binary streams in the file do not disturb
        // the search. The boxes are collected in file order, which the comparison takes as page
        // order.
        for (const QRegularExpressionMatch &match : box.globalMatch(QString::fromLatin1(content)))
            sizes.append(QSizeF(match.captured(1).toDouble(), match.captured(2).toDouble()));
        // Points: millimetres / 25.4 * 72.
        const QList<QSizeF> expected{QSizeF(243.8, 153.1), QSizeF(595.3, 841.9), QSizeF(153.1, 243.8)};
        // A failed comparison leaves the function, so the loop below cannot index past the shorter
        // list.
        QCOMPARE(sizes.size(), expected.size());
        for (qsizetype i = 0; i < sizes.size(); ++i) {
            // One point is about 0.35 mm, enough for rounding, while a card exported in the wrong
            // orientation would be off by about 90 points on both sides.
            QVERIFY2(
                qAbs(sizes.at(i).width() - expected.at(i).width()) < 1 &&
                    qAbs(sizes.at(i).height() - expected.at(i).height()) < 1,
                qPrintable(
                    QStringLiteral("Seite %1: %2 x %3").arg(i + 1).arg(sizes.at(i).width()).arg(sizes.at(i).height())));
        }
        // One export draws every page, so the drawn texts are those of all three.
        QCOMPARE(renderer.DrawnTexts(),
                 QStringList({QStringLiteral("Vorderseite"), QStringLiteral("Blatt"), QStringLiteral("Rückseite")}));
    }
};

// The class with Q_OBJECT is defined in this source file, so its generated moc code has to be
// included here, after the class.
QTEST_MAIN(TReportPdfTest)

#include "tst_report_pdf.moc"
