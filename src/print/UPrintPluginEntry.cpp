// The print plugin: the printer loop of the print library, for programs without windows. Qt Print Support
// brings the widget library with it, so such programs load this only when a job goes to a printer.
#include "print/TReportPrinter.h"

#include <QtGlobal>

extern "C" Q_DECL_EXPORT QString BadgoraDefaultPrinter()
{
    return TReportPrinter::DefaultPrinter();
}

extern "C" Q_DECL_EXPORT bool BadgoraPrintPages(IReportPages &APages, const TReportPrintOptions &AOptions,
                                                QString &AError)
{
    TReportPrinter printer(APages, AOptions);
    return printer.Prepare(AError) && printer.PrintPages(AError);
}
