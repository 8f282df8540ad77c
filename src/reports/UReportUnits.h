#pragma once

#include <QString>
#include <QtGlobal>

class QColor;

// Units and value forms of template files: geometry in pixels at 96 dpi, paper in millimetres,
// numbers with a decimal point or comma, colours as Delphi TColor values.

double ReportPixelsToMm(double APixels);
double ReportMmToPixels(double AMm);

// Reads "12.5" and "12,5" alike; false for empty or malformed text.
bool ReportParseNumber(const QString &AText, double &AResult);
// Writes the way the report engine does: decimal point, no trailing zeros.
QString ReportFormatNumber(double AValue);

// The Delphi colour "none": nothing is painted.
constexpr qint64 ReportColorNone = 0x1FFFFFFF;
constexpr qint64 ReportColorDefault = 0x20000000;
// A Delphi TColor (BGR, negative = system colour) as 0xAARRGGBB; clNone and unknown system colours
// give a fully transparent value.
quint32 ReportDelphiColorToArgb(qint64 AColor);
// The same as a QColor (transparent for clNone), and a colour that draws text, bars or rules, where clNone
// draws black.
QColor ReportColor(qint64 AColor);
QColor ReportInkColor(qint64 AColor);
// A colour picked in the designer as a Delphi TColor; an invalid or transparent one is clNone.
qint64 ReportDelphiColor(const QColor &AColor);
