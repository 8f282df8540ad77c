/*
 * Writes a report's pages to a PDF file and turns an EBadgoraError raised on the way into a
 * message for the caller. ExportReportPdf clears the target, sets up the writer with its
 * properties and XMP packet, and only then starts the painter that the renderer draws all pages
 * with.
 */
#include "reports/UReportPdf.h"

#include "foundation/EBadgoraError.h"
#include "reports/TReportRenderer.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPainter>
#include <QPdfWriter>

namespace {

// Goes to both the writer and the renderer; with two different values the drawing would not match
// the paper size.
constexpr int cPdfDpi = 300;

} // namespace

QByteArray ReportPdfXmpMetadata(const TReportPdfInfo &AInfo)
{
    QString xmp = QStringLiteral("<?xpacket begin=\"\xFEFF\" id=\"W5M0MpCehiHzreSzNTczkc9d\"?>\n"
                                 "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\">\n"
                                 "<rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">\n"
                                 "<rdf:Description rdf:about=\"\" xmlns:dc=\"http://purl.org/dc/elements/1.1/\">\n");
    // Escaped because a title like "A & B" would otherwise make the packet invalid XML. Each value
    // is put into its own literal, so a "%1" inside a title is not replaced by a later one.
    if (!AInfo.Author.isEmpty())
        xmp += QStringLiteral("<dc:creator><rdf:Seq><rdf:li>%1</rdf:li></rdf:Seq></dc:creator>\n")
                   .arg(AInfo.Author.toHtmlEscaped());
    if (!AInfo.Title.isEmpty())
        xmp += QStringLiteral("<dc:title><rdf:Alt><rdf:li xml:lang=\"x-default\">%1</rdf:li></rdf:Alt></dc:title>\n")
                   .arg(AInfo.Title.toHtmlEscaped());
    if (!AInfo.Subject.isEmpty())
        xmp += QStringLiteral("<dc:description><rdf:Alt><rdf:li xml:lang=\"x-default\">%1</rdf:li></rdf:Alt>"
                              "</dc:description>\n")
                   .arg(AInfo.Subject.toHtmlEscaped());
    xmp += QStringLiteral("</rdf:Description>\n"
                          "<rdf:Description rdf:about=\"\" xmlns:xmp=\"http://ns.adobe.com/xap/1.0/\">"
                          "<xmp:CreatorTool>Badgora</xmp:CreatorTool></rdf:Description>\n"
                          "</rdf:RDF>\n</x:xmpmeta>\n<?xpacket end=\"w\"?>");
    return xmp.toUtf8();
}

bool ExportReportPdf(TReportRenderer &ARenderer, const QString &APath, QString &AError, const TReportPdfInfo &AInfo)
{
    try {
        // Asked first, so that an error raised here leaves an existing file untouched.
        const int pages = ARenderer.PageCount();
        if (QFile::exists(APath) && !QFile::remove(APath)) {
            AError = QStringLiteral("Die Datei \"%1\" kann nicht ersetzt werden.").arg(APath);
            return false;
        }
        if (!QFileInfo(APath).absoluteDir().exists()) {
            AError = QStringLiteral("Der Ordner für \"%1\" existiert nicht.").arg(APath);
            return false;
        }
        QPdfWriter writer(APath);
        writer.setResolution(cPdfDpi);
        writer.setCreator(QStringLiteral("Badgora"));
        writer.setTitle(AInfo.Title);
        writer.setDocumentXmpMetadata(ReportPdfXmpMetadata(AInfo));
        // Must be set before the painter begins, because that already opens the first page.
        if (pages > 0)
            writer.setPageLayout(ARenderer.PageLayout(0));
        QPainter painter;
        if (!painter.begin(&writer)) {
            AError = QStringLiteral("Die PDF-Datei \"%1\" kann nicht geschrieben werden.").arg(APath);
            return false;
        }
        try {
            ARenderer.PaintAllPages(painter, writer, cPdfDpi);
        } catch (const EBadgoraError &) {
            // No half-written file is left behind.
            painter.end();
            // Comes after end(), which closes the file, as Windows does not delete an open one.
            // The rethrown error becomes the message in the outer handler.
            QFile::remove(APath);
            throw;
        }
        painter.end();
        return true;
    } catch (const EBadgoraError &error) {
        AError = error.Message();
        return false;
    }
}
