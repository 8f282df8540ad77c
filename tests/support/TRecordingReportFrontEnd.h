#pragma once

#include "reports/IReportFrontEnd.h"
#include "reports/TReportRenderer.h"

#include <QStringList>

// Stands in for the report windows in tests: counts print and preview jobs, keeps the options of the last
// one and renders every page of it, so a test reads exactly which texts the job would have shown.
class TRecordingReportFrontEnd : public IReportFrontEnd {
public:
    int FPrints = 0;
    int FPreviews = 0;
    bool FPrintResult = true; // false: the operator cancelled the print dialog
    TReportPrintOptions FOptions;
    QStringList FTexts;       // drawn texts of every page of the last job
    QString FNextFile;        // the answer of the template file dialog

    bool Print(TReportRenderer &ARenderer, const TReportPrintOptions &AOptions) override
    {
        ++FPrints;
        Record(ARenderer, AOptions);
        return FPrintResult;
    }
    void Preview(TReportRenderer &ARenderer, const TReportPrintOptions &AOptions) override
    {
        ++FPreviews;
        Record(ARenderer, AOptions);
    }
    bool Design(TReportTemplate &, QString &, const QString &, const IReportContext &, const TReportDatasetList &) override
    {
        return false;
    }
    QString ChooseReportFile(const QString &) override { return FNextFile; }

protected:
    // What a test needs beyond the texts, taken while the job runs.
    virtual void RecordMore(const TReportPrintOptions &) {}

private:
    void Record(TReportRenderer &ARenderer, const TReportPrintOptions &AOptions)
    {
        FOptions = AOptions;
        RecordMore(AOptions);
        FTexts.clear();
        for (int page = 0; page < ARenderer.PageCount(); ++page) {
            ARenderer.RenderPageImage(page, 96);
            FTexts += ARenderer.DrawnTexts();
        }
    }
};
