/*
 * Shows a report one page at a time: the renderer draws the current page into an image at the
 * current zoom, and a label in a scroll area displays it. The page and zoom commands change FiPage
 * or FZoom and then call ShowPage, which redraws and ends in UpdateControls, so the toolbar
 * follows the state. Rendering errors caught here lead to ShowRenderError, whose FbFailed flag
 * stops later drawing and leaves closing as the one useful button. Printing and PDF export pass
 * the same renderer on and do not touch the page or zoom shown.
 */
#include "ui/TfrmReportPreview.h"

#include "foundation/EBadgoraError.h"
#include "foundation/UBusyCursor.h"
#include "foundation/UOperatorDialogs.h"
#include "reports/TReportRenderer.h"
#include "reports/UReportPdf.h"
#include "ui/TQtReportFrontEnd.h"
#include "ui/TfrmParent.h"
#include "ui/UErrorDisplay.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QKeySequence>
#include <QLabel>
#include <QPixmap>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <array>

namespace {

// The steps must stay in ascending order: ZoomIn takes the first one above the current zoom,
// ZoomOut searches from the end for the first one below it.
constexpr std::array cZoomSteps{0.25, 0.5, 0.75, 1.0, 1.5, 2.0, 3.0, 4.0};
constexpr double cMinZoom = 0.1;
constexpr double cMaxZoom = 8.0;
// Room around the page inside the scroll area, so the whole page does not touch its border.
constexpr int cPageMargin = 12;

// An empty optional means that ExportPdf asks with a file dialog. A set optional holding empty
// text acts like a cancelled dialog, which is why a plain QString would not do.
std::optional<QString> &NextPdfFileName()
{
    static std::optional<QString> name;
    return name;
}

// The job name as a file name: characters that no file system takes become underscores.
QString PdfFileNameOf(const QString &AJobName)
{
    // Example: " Karte 3/4: neu " becomes "Karte 3_4_ neu.pdf". The fallback name serves a job
    // name that is empty or only blanks; a name made only of forbidden characters becomes
    // underscores instead.
    QString name = AJobName.trimmed();
    for (QChar &c : name) {
        if (QStringView(u"/\\:*?\"<>|").contains(c))
            c = QLatin1Char('_');
    }
    if (name.isEmpty())
        name = QStringLiteral("Bericht");
    return name + QStringLiteral(".pdf");
}

} // namespace

// The toolbar comes first because AddButton puts its buttons there, and the order of those calls
// is the order on the bar. The other widgets must exist before the page count is read, since both
// ShowRenderError and ShowPage use them.
TfrmReportPreview::TfrmReportPreview(TReportRenderer &ARenderer, const TReportPrintOptions &AOptions,
                                     QWidget *AParent)
    : QDialog(AParent), FRenderer(ARenderer), FOptions(AOptions)
{
    setObjectName(QStringLiteral("frmReportPreview"));
    setWindowTitle(QStringLiteral("Vorschau – %1").arg(AOptions.JobName));
    setModal(true);
    setWindowFlag(Qt::WindowMaximizeButtonHint);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);

    tbrPreview = new QToolBar(this);
    tbrPreview->setObjectName(QStringLiteral("tbrPreview"));
    btnPrint = AddButton(QStringLiteral("btnPrint"), QStringLiteral("Drucken"), QStringLiteral("Drucken (Strg+P)"),
                         QKeySequence::Print, &TfrmReportPreview::PrintReport);
    btnExportPdf = AddButton(QStringLiteral("btnExportPdf"), QStringLiteral("Als PDF exportieren"),
                             QStringLiteral("Alle Seiten als PDF-Datei speichern"), QKeySequence::Save,
                             &TfrmReportPreview::ExportPdf);
    tbrPreview->addSeparator();
    btnZoomIn = AddButton(QStringLiteral("btnZoomIn"), QStringLiteral("Vergrößern"),
                          QStringLiteral("Vergrößern (Strg++)"), QKeySequence::ZoomIn, &TfrmReportPreview::ZoomIn);
    btnZoomOut = AddButton(QStringLiteral("btnZoomOut"), QStringLiteral("Verkleinern"),
                           QStringLiteral("Verkleinern (Strg+-)"), QKeySequence::ZoomOut, &TfrmReportPreview::ZoomOut);
    btnZoom100 = AddButton(QStringLiteral("btnZoom100"), QStringLiteral("100 %"),
                           QStringLiteral("Originalgröße (Strg+0)"), QKeySequence(Qt::CTRL | Qt::Key_0),
                           &TfrmReportPreview::ZoomActualSize);
    btnWholePage = AddButton(QStringLiteral("btnWholePage"), QStringLiteral("Ganze Seite"),
                             QStringLiteral("Ganze Seite im Fenster"), QKeySequence(),
                             &TfrmReportPreview::ZoomWholePage);
    lblZoom = new QLabel(tbrPreview);
    lblZoom->setObjectName(QStringLiteral("lblZoom"));
    lblZoom->setMinimumWidth(lblZoom->fontMetrics().horizontalAdvance(QStringLiteral("0000 %")));
    lblZoom->setAlignment(Qt::AlignCenter);
    tbrPreview->addWidget(lblZoom);
    tbrPreview->addSeparator();
    btnFirst = AddButton(QStringLiteral("btnFirst"), QStringLiteral("Erste"), QStringLiteral("Erste Seite (Pos1)"),
                         QKeySequence(Qt::Key_Home), &TfrmReportPreview::FirstPage);
    btnPrior = AddButton(QStringLiteral("btnPrior"), QStringLiteral("Vorige"), QStringLiteral("Vorige Seite (Bild auf)"),
                         QKeySequence(Qt::Key_PageUp), &TfrmReportPreview::PriorPage);
    lblPage = new QLabel(tbrPreview);
    lblPage->setObjectName(QStringLiteral("lblPage"));
    lblPage->setAlignment(Qt::AlignCenter);
    lblPage->setContentsMargins(8, 0, 8, 0);
    // Room for long documents from the start, so the bar does not grow while the operator pages.
    lblPage->setMinimumWidth(lblPage->fontMetrics().horizontalAdvance(QStringLiteral("Seite 000 von 000")) + 16);
    tbrPreview->addWidget(lblPage);
    btnNext = AddButton(QStringLiteral("btnNext"), QStringLiteral("Nächste"),
                        QStringLiteral("Nächste Seite (Bild ab)"), QKeySequence(Qt::Key_PageDown),
                        &TfrmReportPreview::NextPage);
    btnLast = AddButton(QStringLiteral("btnLast"), QStringLiteral("Letzte"), QStringLiteral("Letzte Seite (Ende)"),
                        QKeySequence(Qt::Key_End), &TfrmReportPreview::LastPage);
    tbrPreview->addSeparator();
    btnClose = new QToolButton(tbrPreview);
    btnClose->setObjectName(QStringLiteral("btnClose"));
    btnClose->setText(QStringLiteral("Schließen"));
    tbrPreview->addWidget(btnClose);
    connect(btnClose, &QToolButton::clicked, this, &QDialog::accept);

    lblError = new QLabel(this);
    lblError->setObjectName(QStringLiteral("lblError"));
    lblError->setTextFormat(Qt::PlainText);
    lblError->setWordWrap(true);
    lblError->setAlignment(Qt::AlignCenter);
    lblError->setTextInteractionFlags(Qt::TextSelectableByMouse);
    lblError->setStyleSheet(QStringLiteral("color: #b00000; padding: 24px;"));
    lblError->hide();

    scbPage = new QScrollArea(this);
    scbPage->setObjectName(QStringLiteral("scbPage"));
    scbPage->setAlignment(Qt::AlignCenter);
    scbPage->setBackgroundRole(QPalette::Dark);
    imgPage = new QLabel;
    imgPage->setObjectName(QStringLiteral("imgPage"));
    imgPage->setFrameShape(QFrame::Box);
    imgPage->setLineWidth(1);
    imgPage->setContentsMargins(0, 0, 0, 0);
    // setWidget makes the scroll area the owner of imgPage, which is why the label is created
    // without a parent.
    scbPage->setWidget(imgPage);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(tbrPreview);
    // The error label and the scroll area share the same place: one of them is hidden at a time,
    // and ShowRenderError swaps them.
    layout->addWidget(lblError, 1);
    layout->addWidget(scbPage, 1);

    // Here, in WholePageZoom and in ShowPage a template that cannot be laid out or drawn becomes the window's
    // message in place of the page; the window stays usable for closing.
    try {
        FiPageCount = FRenderer.PageCount();
    } catch (const EBadgoraError &error) {
        ShowRenderError(error.Message());
    }
    ShowPage();
    FitStartingSize(this, QSize(900, 650), tbrPreview);
}

void TfrmReportPreview::SetNextPdfFileName(std::optional<QString> AFileName)
{
    NextPdfFileName() = std::move(AFileName);
}

// Needs tbrPreview to exist. The shortcut is set after the text because QAbstractButton::setText
// replaces an earlier shortcut with the one from the text, or clears it when the text has none.
QToolButton *TfrmReportPreview::AddButton(const QString &AName, const QString &AText, const QString &AToolTip,
                                          const QKeySequence &AShortcut, void (TfrmReportPreview::*ASlot)())
{
    auto *button = new QToolButton(tbrPreview);
    button->setObjectName(AName);
    button->setText(AText);
    button->setToolTip(AToolTip);
    button->setShortcut(AShortcut);
    button->setAutoRaise(true);
    tbrPreview->addWidget(button);
    connect(button, &QToolButton::clicked, this, ASlot);
    return button;
}

void TfrmReportPreview::FirstPage()
{
    FiPage = 0;
    ShowPage();
}

void TfrmReportPreview::PriorPage()
{
    FiPage = qMax(0, FiPage - 1);
    ShowPage();
}

void TfrmReportPreview::NextPage()
{
    // The outer qMax covers a report without pages: with FiPageCount 0 the inner qMin gives -1,
    // and the index must not fall below 0.
    FiPage = qMax(0, qMin(FiPageCount - 1, FiPage + 1));
    ShowPage();
}

void TfrmReportPreview::LastPage()
{
    FiPage = qMax(0, FiPageCount - 1);
    ShowPage();
}

// Goes to the next fixed step, so a whole-page zoom of 0.63 becomes 0.75. Beyond the last step it
// grows by a quarter up to the limit: 4.0, 5.0, 6.25, 7.8125, 8.0. The margin of 0.001 keeps
// rounding from finding the current step again.
void TfrmReportPreview::ZoomIn()
{
    for (const double step : cZoomSteps) {
        if (step > FZoom + 0.001) {
            SetZoom(step);
            return;
        }
    }
    SetZoom(qMin(cMaxZoom, FZoom * 1.25));
}

// The mirror of ZoomIn: below 0.25 it divides by 1.25, giving 0.2, 0.16 and so on down to
// cMinZoom. From 8.0 it goes straight to 4.0, the highest fixed step.
void TfrmReportPreview::ZoomOut()
{
    for (auto it = cZoomSteps.rbegin(); it != cZoomSteps.rend(); ++it) {
        if (*it < FZoom - 0.001) {
            SetZoom(*it);
            return;
        }
    }
    SetZoom(qMax(cMinZoom, FZoom / 1.25));
}

void TfrmReportPreview::ZoomActualSize()
{
    SetZoom(1.0);
}

void TfrmReportPreview::ZoomWholePage()
{
    SetZoom(WholePageZoom());
    // Set after SetZoom, which clears the flag; the other order would lose the whole-page mode at
    // once.
    FbWholePage = true;
}

// The one place that changes FZoom, so the limits hold for fixed steps and whole-page values
// alike. Choosing a zoom ends the whole-page mode; callers that want to keep it set the flag
// again.
void TfrmReportPreview::SetZoom(double AZoom)
{
    FbWholePage = false;
    FZoom = qBound(cMinZoom, AZoom, cMaxZoom);
    ShowPage();
}

// Returns the smaller of the width and height ratios, so the page fits both ways. Example: A4 at
// 96 dpi is about 794 x 1123 pixels; a viewport of 900 x 600 leaves 876 x 576 after the margins,
// so the ratios are 1.10 and 0.51 and the result is 0.51. Without a usable page or room it returns
// the present zoom, which also avoids dividing by zero.
double TfrmReportPreview::WholePageZoom()
{
    if (FbFailed || FiPageCount == 0)
        return FZoom;
    try {
        const QSizeF mm = FRenderer.PageLayout(FiPage).fullRect(QPageLayout::Millimeter).size();
        const double dpi = logicalDpiX();
        // maximumViewportSize counts the room as if no scroll bars were shown, so bars needed by
        // the present zoom do not shrink the result.
        const QSize room = scbPage->maximumViewportSize() - QSize(2 * cPageMargin, 2 * cPageMargin);
        if (mm.isEmpty() || room.isEmpty())
            return FZoom;
        return qMin(room.width() / (mm.width() / 25.4 * dpi), room.height() / (mm.height() / 25.4 * dpi));
    } catch (const EBadgoraError &error) {
        ShowRenderError(error.Message());
        return FZoom;
    }
}

void TfrmReportPreview::ShowPage()
{
    if (!FbFailed && FiPageCount > 0) {
        // Rendered for the screen's pixel density, so that the page stays sharp on high-resolution screens.
        const double ratio = devicePixelRatioF();
        try {
            // Example: zoom 1.5 at 96 dpi and pixel ratio 2 renders at 288 dpi. Setting the same
            // ratio on the pixmap brings its size on the window back to that of 144 dpi.
            QImage image = FRenderer.RenderPageImage(FiPage, FZoom * logicalDpiX() * ratio);
            QPixmap pixmap = QPixmap::fromImage(std::move(image));
            pixmap.setDevicePixelRatio(ratio);
            imgPage->setPixmap(pixmap);
            // The scroll area is not set to resize its widget, so the label must take the new
            // pixmap's size itself.
            imgPage->adjustSize();
        } catch (const EBadgoraError &error) {
            ShowRenderError(error.Message());
        }
    }
    UpdateControls();
}

// Nothing sets FbFailed back, so the message stays for the life of the window. The buttons are
// disabled by the UpdateControls call at the end of ShowPage.
void TfrmReportPreview::ShowRenderError(const QString &AMessage)
{
    FbFailed = true;
    lblError->setText(QStringLiteral("Die Vorschau kann nicht erstellt werden:\n%1").arg(AMessage));
    lblError->show();
    scbPage->hide();
    imgPage->clear();
}

void TfrmReportPreview::UpdateControls()
{
    const bool usable = !FbFailed && FiPageCount > 0;
    lblPage->setText(QStringLiteral("Seite %1 von %2").arg(FiPageCount > 0 ? FiPage + 1 : 0).arg(FiPageCount));
    lblZoom->setText(QStringLiteral("%1 %").arg(qRound(FZoom * 100)));
    btnFirst->setEnabled(usable && FiPage > 0);
    btnPrior->setEnabled(usable && FiPage > 0);
    btnNext->setEnabled(usable && FiPage + 1 < FiPageCount);
    btnLast->setEnabled(usable && FiPage + 1 < FiPageCount);
    btnZoomIn->setEnabled(usable && FZoom < cMaxZoom - 0.001);
    btnZoomOut->setEnabled(usable && FZoom > cMinZoom + 0.001);
    btnZoom100->setEnabled(usable);
    btnWholePage->setEnabled(usable);
    btnPrint->setEnabled(usable);
    btnExportPdf->setEnabled(usable);
}

void TfrmReportPreview::resizeEvent(QResizeEvent *AEvent)
{
    QDialog::resizeEvent(AEvent);
    // "Ganze Seite" follows the window; any other zoom keeps its scale.
    if (FbWholePage) {
        // SetZoom clears FbWholePage, so it is set again here; otherwise only the first resize
        // would be followed.
        SetZoom(WholePageZoom());
        FbWholePage = true;
    }
}

void TfrmReportPreview::PrintReport()
{
    // From the preview the operator always sees the print dialog, with the job's printer preselected.
    TReportPrintOptions options = FOptions;
    if (!options.Printer.isEmpty())
        options.PreferredPrinter = options.Printer;
    // Cleared in the local copy only, so FOptions still holds the printer for the next print.
    options.Printer.clear();
    // A print that fails ends this action only: the preview stays open.
    RunGuarded([&] { TQtReportFrontEnd::PrintReport(FRenderer, options, this); });
}

void TfrmReportPreview::ExportPdf()
{
    QString path;
    if (std::optional<QString> &next = NextPdfFileName(); next) {
        path = *next;
        // Reset after one use, so the following export asks with the dialog again.
        next.reset();
    } else {
        path = QFileDialog::getSaveFileName(this, QStringLiteral("Als PDF exportieren"), PdfFileNameOf(FOptions.JobName),
                                            QStringLiteral("PDF-Dateien (*.pdf)"));
    }
    if (path.isEmpty())
        return;
    // "Liste" becomes "Liste.pdf", while a name that already has a suffix is kept as chosen.
    if (QFileInfo(path).suffix().isEmpty())
        path += QStringLiteral(".pdf");
    QString error;
    bool written = false;
    {
        // The inner block ends the busy cursor before an error message can open.
        const TBusyCursor busy;
        written = ExportReportPdf(FRenderer, path, error);
    }
    if (!written)
        ::ShowError(error);
}
