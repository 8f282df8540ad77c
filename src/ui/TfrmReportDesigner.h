#pragma once

#include "reports/IReportContext.h"
#include "reports/IReportFrontEnd.h"
#include "reports/TReportTemplate.h"

#include <QDialog>

#include <functional>

class QAction;
class QComboBox;
class QDoubleSpinBox;
class QLabel;
class QMenuBar;
class QPushButton;
class QScrollArea;
class QTabWidget;
class QToolBar;
class QTreeWidget;
class TReportDesignerCanvas;
class TReportDesignerDocument;
class TReportDesignerPreview;
class TReportDesignerProperties;

// Modal designer on ATemplate. Saving writes AFileName (asks for a file name below ADefaultFolder with the
// filter "Fast-Reports (*.fr3)" when it is empty, and stores the chosen name back); returns true when the
// template was saved at least once. The live preview renders with AVariables and ADatasets.
bool ExecReportDesigner(QWidget *AParent, TReportTemplate &ATemplate, QString &AFileName, const QString &ADefaultFolder,
                        const IReportContext &AVariables, const TReportDatasetList &ADatasets);

// The report designer "Report-Designer – <file>": the design view of a page with the object tree and the
// data tree beside it (data sets with their fields, the variables of KorvelIT, the functions; an entry
// dragged onto the card becomes a memo or joins a memo's text), the property panel, the live preview on its own tab, undo of the last
// steps, saving and the question about unsaved changes on every way out. ATemplate receives the state
// last saved; AFileName the name saved under.
class TfrmReportDesigner : public QDialog {
    Q_OBJECT
public:
    TfrmReportDesigner(TReportTemplate &ATemplate, QString &AFileName, const QString &ADefaultFolder,
                       const IReportContext &AVariables, const TReportDatasetList &ADatasets,
                       QWidget *AParent = nullptr);
    ~TfrmReportDesigner() override;

    // Test hook: the name the next "Speichern unter…" uses instead of asking with a file dialog.
    static void SetNextSaveFileName(const QString &AFileName);

    bool SavedOnce() const { return FbSavedOnce; }
    TReportDesignerDocument &Document() { return *FDocument; }
    // False when the file could not be written or no name was chosen; a failure has been shown.
    bool Save();
    bool SaveAs();

    // An expression from the data tree dropped at APos of the canvas: appended to the text of the memo there,
    // else a new memo there (in the band under it, else on the page). False when nothing could take it.
    bool DropExpression(const QPointF &APos, const QString &AExpression);

    // Escape, the close box and "Schließen" end here; unsaved changes are asked about first.
    void reject() override;

protected:
    bool eventFilter(QObject *AWatched, QEvent *AEvent) override;

private:
    void BuildActions(const TReportDatasetList &ADatasets);
    void BuildLayout();
    bool ConfirmClose();
    bool WriteFile(const QString &AFileName);
    QString AskFileName();
    void AfterChange();
    void UpdateTitle();
    void ApplyZoom();
    void RefreshPages();
    void RefreshObjectTree();
    void SelectTreeItem();
    void RefreshDataTree();
    void RefreshPreview();
    void Insert(const std::function<void()> &AAdd);

    TReportTemplate &FTemplate;
    QString &FFileName;
    QString FDefaultFolder;
    TReportDesignerDocument *FDocument = nullptr;
    bool FbSavedOnce = false;
    bool FbSyncingTree = false;
    QString FTreeSignature;
    TReportDatasetList FDatasets;

    QAction *actSave = nullptr;
    QAction *actSaveAs = nullptr;
    QAction *actClose = nullptr;
    QAction *actUndo = nullptr;
    QAction *actRedo = nullptr;
    QAction *actDelete = nullptr;
    QAction *actAddMemo = nullptr;
    QAction *actAddPicture = nullptr;
    QAction *actAddLine = nullptr;
    QAction *actAddShape = nullptr;
    QAction *actAddBarcode = nullptr;
    QAction *actAddBand = nullptr;
    QAction *actSnap = nullptr;
    QAction *actPageSelector = nullptr;

    QMenuBar *mnuMain = nullptr;
    QToolBar *tlbMain = nullptr;
    QComboBox *cobPage = nullptr;
    QComboBox *cobZoom = nullptr;
    QDoubleSpinBox *edtGrid = nullptr;
    QTabWidget *tabMain = nullptr;
    QTreeWidget *treObjects = nullptr;
    QTreeWidget *treData = nullptr;
    QScrollArea *scrCanvas = nullptr;
    TReportDesignerCanvas *pbxCanvas = nullptr;
    QScrollArea *scrProperties = nullptr;
    TReportDesignerProperties *pnlProperties = nullptr;
    TReportDesignerPreview *pnlPreview = nullptr;
    QLabel *lblStatus = nullptr;
    QPushButton *btnClose = nullptr;
};
