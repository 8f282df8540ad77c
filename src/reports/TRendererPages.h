#pragma once

#include "reports/IReportPages.h"

class TReportRenderer;

// A renderer's pages for a printer loop: the engine's exceptions become messages at this border.
class TRendererPages : public IReportPages {
public:
    // Lays the report out; throws EBadgoraError as TReportRenderer::PageCount does.
    explicit TRendererPages(TReportRenderer &ARenderer);

    int PageCount() const override { return FiPageCount; }
    QPageLayout PageLayout(int APageIndex) const override;
    bool PaintPage(QPainter &APainter, int APageIndex, double ADeviceDpi, QString &AError) override;

private:
    TReportRenderer &FRenderer;
    int FiPageCount = 0;
};
