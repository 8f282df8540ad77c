#pragma once

#include <QList>
#include <QPair>
#include <QString>

class IReportContext;
class IReportDataset;
class TReportRenderer;
class TReportTemplate;

// How a print job leaves the engine.
struct TReportPrintOptions {
    int Copies = 1;
    QString Printer;        // empty: the print dialog asks, with the template's own printer preselected
    QString PreferredPrinter; // the template's printer setting, preselected in the dialog
    QString JobName;        // the template's name; the spooler shows it
    bool Duplex = false;
};

// The data a designer's live preview binds, by the names templates use.
using TReportDatasetList = QList<QPair<QString, IReportDataset *>>;

// What the report engine needs from a user interface: printing, the preview window, the designer and
// the template file dialog. The engine itself stays free of widgets; without a front end installed it
// can still write PDF files and page images.
class IReportFrontEnd {
public:
    virtual ~IReportFrontEnd() = default;

    // Prints every page of the renderer. False when the operator cancelled the print dialog;
    // throws EBadgoraError with a German message when the printer is unknown or printing fails.
    virtual bool Print(TReportRenderer &ARenderer, const TReportPrintOptions &AOptions) = 0;
    // Modal preview with page navigation, zoom, print (with dialog) and export to PDF.
    virtual void Preview(TReportRenderer &ARenderer, const TReportPrintOptions &AOptions) = 0;
    // Modal designer on ATemplate. Saving writes AFileName (asks for a name below ADefaultFolder when
    // it is empty); true when the template was saved. The live preview reads the given variables and data.
    virtual bool Design(TReportTemplate &ATemplate, QString &AFileName, const QString &ADefaultFolder,
                        const IReportContext &AVariables, const TReportDatasetList &ADatasets) = 0;
    // The template file dialog: a chosen file name, or empty text when cancelled.
    virtual QString ChooseReportFile(const QString &AFilter) = 0;
};

// The installed front end, or nullptr in programs without windows.
IReportFrontEnd *ReportFrontEnd();
void SetReportFrontEnd(IReportFrontEnd *AFrontEnd);
