#pragma once

#include <QColor>
#include <QFont>
#include <QList>
#include <QString>

class TReportObject;

// Fonts of templates made on Windows. Their names are mapped explicitly to installed families with the same
// metrics, so a name that fitted a card in the original designer fits here too, whatever fontconfig would pick.

// The installed family that prints a template's font name: the metric-compatible one where there is one
// (Arial -> Liberation Sans, Calibri -> Carlito, ...), the closest one chosen for names without one (Tahoma,
// Verdana, MS Sans Serif, ...), an installed family of that name itself, else the family the system
// substitutes. Without a GUI application (no font database) the mapped or given name.
QString ReportFontStandIn(const QString &ATemplateFontName);
// True when the family that prints the name has the same character widths as the font the template names:
// the font itself or its metric-compatible stand-in is installed. False means the text may run longer or
// shorter than designed.
bool ReportFontSameMetrics(const QString &ATemplateFontName);
// A font of the stand-in family, with the horizontal stretch of narrow variants (Arial Narrow); hinting is off
// so that text is as wide as the font's design at every size and resolution.
QFont ReportFont(const QString &ATemplateFontName);

// The view's font (Font.Name, Font.Height in pixels at 96 dpi, Font.Style) with its stand-in family;
// ADefaultHeight is used when the view has no Font.Height. Dot-matrix views get the fixed-pitch font of
// their character grid.
QFont ReportViewFont(const TReportObject &AView, int ADefaultHeight = -13);

// Font.Color; black where the colour is missing or clNone.
QColor ReportTextColor(const TReportObject &AView);

// A view with ParentFont (the default) keeps no font of its own in the file and prints in the font of its
// band, and a band in that of its page. False when AView has its own font or its ancestors (nearest first)
// give none; otherwise AResult is AView with the Font.* attributes it lacks taken from the nearest ancestor.
bool ReportInheritedFontView(const TReportObject &AView, const QList<const TReportObject *> &AAncestors,
                             TReportObject &AResult);
