#pragma once

#include <QStringList>

class QCommandLineParser;

// "issue": the desk's assign-and-print run without windows, for a batch of persons.
int CmdIssue(const QStringList &AValues, const QCommandLineParser &AOptions);
// "print-card": prints (or exports as PDF) the card of one person without encoding.
int CmdPrintCard(const QStringList &AValues, const QCommandLineParser &AOptions);
