#pragma once

#include <QStringList>

class QCommandLineParser;

// "template resave IN OUT": loads a template through the template model and saves it again.
int CmdTemplateResave(const QStringList &AValues, const QCommandLineParser &AOptions);
// "template compare A B": lists the elements and attributes of A that B lost, changed or added.
int CmdTemplateCompare(const QStringList &AValues, const QCommandLineParser &AOptions);
