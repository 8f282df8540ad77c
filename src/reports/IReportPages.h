#pragma once

#include <QPageLayout>
#include <QString>

class QPainter;

// The pages of a laid-out report as a printer loop reads them. The loop lives in the print library (and
// in the print plugin of the programs without windows), which knows nothing else of the engine.
class IReportPages {
public:
    virtual ~IReportPages() = default;

    virtual int PageCount() const = 0;
    // Paper size and orientation of a page, without margins.
    virtual QPageLayout PageLayout(int APageIndex) const = 0;
    // Paints a page at the painter's origin at ADeviceDpi; false with a German message when it cannot be drawn.
    virtual bool PaintPage(QPainter &APainter, int APageIndex, double ADeviceDpi, QString &AError) = 0;
};
