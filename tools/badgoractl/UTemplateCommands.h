#pragma once

#include <QStringList>

// "template resave IN OUT": loads a template through the template model and saves it again.
// "template compare A B": lists the elements and attributes of A that B lost, changed or added.
int CmdTemplate(QStringList &AArgs);
