#pragma once

#include "reports/IReportFrontEnd.h"

#include <QDialog>

#include <optional>

class QLabel;
class QScrollArea;
class QToolBar;
class QToolButton;

// The print preview "Vorschau – <job>": one page at a time at a chosen zoom, page navigation, printing
// through the print dialog and export to PDF. Errors in the template's expressions are shown in the window.
class TfrmReportPreview : public QDialog {
    Q_OBJECT
public:
    // The renderer must outlive the window.
    TfrmReportPreview(TReportRenderer &ARenderer, const TReportPrintOptions &AOptions, QWidget *AParent = nullptr);

    // Test hook: the answer of the next "Als PDF exportieren" file dialog (empty text: cancelled); used once.
    static void SetNextPdfFileName(std::optional<QString> AFileName);

    // Zero-based page shown, and the zoom factor (1 is the paper's real size on the screen).
    int PageIndex() const { return FiPage; }
    double Zoom() const { return FZoom; }

protected:
    void resizeEvent(QResizeEvent *AEvent) override;

private:
    void FirstPage();
    void PriorPage();
    void NextPage();
    void LastPage();
    void ZoomIn();
    void ZoomOut();
    void ZoomActualSize();
    void ZoomWholePage();
    void PrintReport();
    void ExportPdf();

    QToolButton *AddButton(const QString &AName, const QString &AText, const QString &AToolTip,
                           const QKeySequence &AShortcut, void (TfrmReportPreview::*ASlot)());
    void SetZoom(double AZoom);
    double WholePageZoom();
    void ShowPage();
    void ShowRenderError(const QString &AMessage);
    void UpdateControls();

    TReportRenderer &FRenderer;
    TReportPrintOptions FOptions;
    int FiPage = 0;
    int FiPageCount = 0;
    double FZoom = 1.0;
    bool FbWholePage = false;
    bool FbFailed = false;

    QToolBar *tbrPreview = nullptr;
    QToolButton *btnPrint = nullptr;
    QToolButton *btnExportPdf = nullptr;
    QToolButton *btnZoomIn = nullptr;
    QToolButton *btnZoomOut = nullptr;
    QToolButton *btnZoom100 = nullptr;
    QToolButton *btnWholePage = nullptr;
    QToolButton *btnFirst = nullptr;
    QToolButton *btnPrior = nullptr;
    QToolButton *btnNext = nullptr;
    QToolButton *btnLast = nullptr;
    QToolButton *btnClose = nullptr;
    QLabel *lblPage = nullptr;
    QLabel *lblZoom = nullptr;
    QScrollArea *scbPage = nullptr;
    QLabel *imgPage = nullptr;
    QLabel *lblError = nullptr;
};
