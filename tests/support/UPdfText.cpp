/*
 * Runs pdftotext with "-" so the text arrives on standard output; a document without text gives a
 * string, not nullopt.
 */
#include "UPdfText.h"

#include <QProcess>

std::optional<QString> PdfText(const QString &APath)
{
    QProcess process;
    process.start(QStringLiteral("pdftotext"), {APath, QStringLiteral("-")});
    if (!process.waitForFinished(30000) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        return std::nullopt;
    return QString::fromUtf8(process.readAllStandardOutput());
}
