#pragma once

#include "reports/IReportContext.h"
#include "reports/IReportFrontEnd.h"
#include "reports/TReportTemplate.h"

#include <QImage>
#include <QStringList>
#include <QWidget>

class QLabel;
class QScrollArea;
class QToolButton;

// The designer's live preview: the template as it prints with the bound variables and data, one output
// page at a time. An expression that cannot be evaluated shows its message instead of the page.
class TReportDesignerPreview : public QWidget {
    Q_OBJECT
public:
    // Variables and data sets must outlive the preview.
    TReportDesignerPreview(const IReportContext &AVariables, const TReportDatasetList &ADatasets,
                           QWidget *AParent = nullptr);

    // Lays out and renders ATemplate again, staying on the page shown when it still exists.
    void ShowTemplate(const TReportTemplate &ATemplate);
    void ShowPage(int AIndex);

    int PageIndex() const { return FiPage; }
    int PageCount() const { return FiPageCount; }
    // What the last rendering drew and the message of its failure (empty when it succeeded).
    const QStringList &DrawnTexts() const { return FDrawnTexts; }
    const QImage &PageImage() const { return FImage; }
    const QString &ErrorText() const { return FcError; }

private:
    void Render();
    void UpdateControls();

    const IReportContext &FVariables;
    TReportDatasetList FDatasets;
    TReportTemplate FTemplate;
    int FiPage = 0;
    int FiPageCount = 0;
    QStringList FDrawnTexts;
    QImage FImage;
    QString FcError;

    QToolButton *btnPreviewPrior = nullptr;
    QToolButton *btnPreviewNext = nullptr;
    QLabel *lblPreviewPage = nullptr;
    QLabel *lblPreviewError = nullptr;
    QScrollArea *scrPreview = nullptr;
    QLabel *lblPreviewImage = nullptr;
};
