#pragma once

#include <QStringList>

class QCommandLineParser;

// "report VORLAGE --design-view --pdf AUS.pdf [--png AUS.png]": every page of the template once as the
// designer shows it, without variables or data; prints the page count and the objects that could not be drawn.
int CmdReportDesignView(const QStringList &AValues, const QCommandLineParser &AOptions);
