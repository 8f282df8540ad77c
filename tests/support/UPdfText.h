#pragma once

#include <QString>

#include <optional>

// The text of a PDF file as pdftotext (poppler-utils) reads it; none when the tool is missing or fails.
std::optional<QString> PdfText(const QString &APath);
