#include "ui/TfrmReport.h"

void ShowReportCatalogue(const QString &, const QString &, QWidget *)
{
}
