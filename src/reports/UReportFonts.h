#pragma once

#include <QColor>
#include <QFont>
#include <QString>

class TReportObject;

// Fonts of templates made on Windows. Their names are mapped explicitly to installed families with the same
// metrics, so a name that fitted a card in the original designer fits here too, whatever fontconfig would pick.

// The installed family that prints a template's font name: the metric-compatible one where there is one
// (Arial -> Liberation Sans, Calibri -> Carlito, ...), else the closest installed family, else the name itself.
QString ReportFontStandIn(const QString &ATemplateFontName);

// The view's font (Font.Name, Font.Height in pixels at 96 dpi, Font.Style) with its stand-in family;
// ADefaultHeight is used when the view has no Font.Height.
QFont ReportViewFont(const TReportObject &AView, int ADefaultHeight = -13);

// Font.Color; black where the colour is missing or clNone.
QColor ReportTextColor(const TReportObject &AView);
