#pragma once

#include <QStringList>

// "issue": the desk's assign-and-print run without windows, for a batch of persons.
int CmdIssue(QStringList &AArgs);
// "print-card": prints (or exports as PDF) the card of one person without encoding.
int CmdPrintCard(QStringList &AArgs);
