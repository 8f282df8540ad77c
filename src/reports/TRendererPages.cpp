#include "reports/TRendererPages.h"

#include "foundation/EBadgoraError.h"
#include "reports/TReportRenderer.h"

TRendererPages::TRendererPages(TReportRenderer &ARenderer) : FRenderer(ARenderer), FiPageCount(ARenderer.PageCount()) {}

QPageLayout TRendererPages::PageLayout(int APageIndex) const
{
    return FRenderer.PageLayout(APageIndex);
}

bool TRendererPages::PaintPage(QPainter &APainter, int APageIndex, double ADeviceDpi, QString &AError)
{
    try {
        FRenderer.PaintPage(APainter, APageIndex, ADeviceDpi);
        return true;
    } catch (const EBadgoraError &error) {
        // The printer loop reports by message: it may run in the print plugin, beside the engine.
        AError = error.Message();
        return false;
    }
}
