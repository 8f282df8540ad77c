#pragma once

#include <QByteArray>
#include <QString>

class TReportRenderer;

// Document properties of an exported PDF file.
struct TReportPdfInfo {
    QString Title;
    QString Author = QStringLiteral("KorvelIT");
    QString Subject;
};

// Writes all pages of the renderer's report at 300 dpi with embedded fonts, each on the paper of its template
// page, replacing an existing file; false with a German message on failure (a bad folder, a file that cannot
// be replaced, an expression or bar code error), and then no half-written file is left behind.
bool ExportReportPdf(TReportRenderer &ARenderer, const QString &APath, QString &AError,
                     const TReportPdfInfo &AInfo = TReportPdfInfo());

// The XMP packet of an exported file: author, title and subject (each only when given) and Badgora as the
// creating tool. Qt's own document information has no author or subject, so this packet carries them.
QByteArray ReportPdfXmpMetadata(const TReportPdfInfo &AInfo);
