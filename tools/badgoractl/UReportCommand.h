#pragma once

#include <QStringList>

class QCommandLineParser;

// "report VORLAGE --pdf AUS.pdf": renders a template offline, variables from the command line, persons from a file
// written by "users"; page 1 as a picture besides with --png.
int CmdReport(const QStringList &AValues, const QCommandLineParser &AOptions);
