#pragma once

#include "desk/IPersonView.h"
#include "desk/IReportSelection.h"
#include "desk/ISignatureCapture.h"
#include "persons/TPersonTable.h"
#include "persons/TPrintedList.h"
#include "ui/TfrmParent.h"

#include <QList>
#include <QPointer>

#include <memory>

class QLabel;
class QLineEdit;
class QMenuBar;
class QStatusBar;
class QToolBar;
class TDataGrid;
class TGridFooter;
class TMainGridModel;
class TPersonDataset;
class TPersonModel;
class TCardPrintJob;
class TDeskWorkflows;
class TPersonSession;
class TfrmAnsichtBearbeiten;

// The operator's working window: the tool bar with the main actions and the search box, the grid of
// persons, the legend of the card symbols and the status bar. It owns the person table, the printed
// list and the loading session; the operator workflows run from its actions.
class TfrmMain : public TfrmParentBase, public IPersonView, public IReportSelection, public ISignatureCapture {
    Q_OBJECT

public:
    // The registry keys of the two view preferences.
    static QString GridKey() { return QStringLiteral("Software\\QUILLdoor_Badgora\\Grid"); }
    static QString MainKey() { return QStringLiteral("Software\\QUILLdoor_Badgora"); }
    static QString ViewValueName() { return QStringLiteral("frmMain_Ansicht"); }
    // Data/TableView beside the program, with trailing separator; created only when a view is saved.
    static QString TableViewFolder();
    static QString ViewFileName(const QString &AView);

    // Creation step: state, SHIP client, printed list, status bar.
    explicit TfrmMain(QWidget *AParent = nullptr);
    // Destroy step: writes the current view name and the legend's visibility.
    ~TfrmMain() override;

    // The grid's columns: object name and the model column (field) it shows. Only tests and benchmarks call
    // these today; kept so they find a column by the name the view files use.
    static int ColumnOf(const QString &AColumnName);
    static QStringList ColumnNames();

    // IPersonView
    QString SearchText() const override;
    void SetSearchEnabled(bool AEnabled) override;
    void SetEmptyText(const QString &AText) override;
    void SetLoadStamp(const QString &AText) override;
    int CurrentRow() const override;
    void SetCurrentRow(int ARow) override;
    void Redraw() override;

    // IReportSelection: the report selection dialog over the card template list.
    QString ChooseReport(const TReportList &AList, const QString &ADefaultReport) override;
    TCardPrintJob &CardPrintJob() const { return *FCardPrintJob; }
    // ISignatureCapture: the capture dialog.
    bool CaptureSignature(const QString &AExtUserID, const QString &AName) override;

    // Enables or disables together the three actions that need the SALTO server.
    void EnableShipActions(bool AEnabled);
    // The selected rows of the grid (visible row numbers of the person table) in selection order.
    QList<int> SelectedRows() const;
    // The text of status bar panel APanel and the legend's visibility: only tests and benchmarks read them
    // today; kept as the window's observable state.
    QString StatusText(int APanel) const;
    const QString &CurrentView() const { return sAnsicht; }
    bool LegendVisible() const { return FbLegende; }
    QMenu *ViewMenu() const { return mnuAnsichtWechseln; }
    // The open column customisation; null when none is open.
    TfrmAnsichtBearbeiten *ColumnCustomisation() const;

    TPersonSession &Session() const { return *FSession; }

    TPersonTable tblPersonen;
    TPrintedList slPrinted;

    QWidget *docTop = nullptr;
    QToolBar *tlbMain = nullptr;
    QLabel *lblSuche = nullptr;
    QLineEdit *edtSuche = nullptr;
    TDataGrid *grdData = nullptr;
    TGridFooter *grdDataFooter = nullptr;
    QWidget *pnlLegende = nullptr;
    QStatusBar *stbMain = nullptr;
    QMenuBar *mnuMain = nullptr;
    QMenu *mnuDatei = nullptr;
    QMenu *popGrid = nullptr;
    QMenu *mnuAnsichtWechseln = nullptr;

    QAction *actClose = nullptr;
    QAction *actSettings = nullptr;
    QAction *actReporte = nullptr;
    QAction *actHilfe = nullptr;
    QAction *actAnsichtBearbeiten = nullptr;
    QAction *actAnsichtSpeichern = nullptr;
    QAction *actBadgora = nullptr;
    QAction *actCancelKey = nullptr;
    QAction *actSwitchPrinted = nullptr;
    QAction *actSaltoLaden = nullptr;
    QAction *actDruckvorschau = nullptr;
    QAction *actPrint = nullptr;
    QAction *actSignatureShow = nullptr;
    QAction *actSuchen = nullptr; // Ctrl+F: into the search box

protected:
    void showEvent(QShowEvent *AEvent) override;
    void closeEvent(QCloseEvent *AEvent) override;
    void keyPressEvent(QKeyEvent *AEvent) override;
    bool eventFilter(QObject *AWatched, QEvent *AEvent) override;

    // Show step: grid set-up, views, printed marks, card templates, SHIP check and load.
    virtual void FormShow();

    // The operator workflows behind the actions; each runs with its action's enabling rule already in
    // force and ends by the action's final step.
    virtual void RunBadgora();
    virtual void RunCancelKey();
    virtual void RunPrint();
    virtual void RunPreview();
    virtual void RunSignatureShow();
    // The card template list (oReportLst) of the print job.
    virtual void LoadReportList();
    // Creates the settings dialog, shows it modally and frees it.
    virtual void ShowSettingsDialog();

    // A printed.txt that cannot be read is shown as an error; the start or step goes on with the marks unknown.
    void LoadPrintedMarks();
    // False when the marks could not be written; the error has been shown and the list is unchanged.
    bool SavePrintedMarks();

private:
    void BuildActions();
    void BuildToolBar();
    void BuildGrid();
    void BuildLegend();
    void BuildStatusBar();
    void BuildMenus();

    void PrepareGrid();
    void BuildViewMenu(bool ALoad);
    void ReadViewSettings();
    void RestoreView(const QString &AView, bool AIsFallback);
    void ViewMenuItemClick(QAction *AItem);
    void CheckViewMenuItem(const QString &AView);
    void SaveCurrentView(const QString &AView);
    static QString ViewNameFromFile(const QString &AFilePath);
    static QString CleanMenuCaption(const QString &ACaption);

    void actCloseExecute();
    void actSettingsExecute();
    void actReporteExecute();
    void actHilfeExecute();
    void actAnsichtBearbeitenExecute();
    void actAnsichtSpeichernExecute();
    void actBadgoraExecute();
    void actPrintExecute();
    void actSwitchPrintedExecute();
    void actSaltoLadenExecute();
    void edtSucheKeyUp(int AKey);
    void grdDataDblClick();
    void ClampColumnWidth(int AColumn);

    std::unique_ptr<TPersonModel> FModel;
    TMainGridModel *FGridModel = nullptr;
    std::unique_ptr<TPersonSession> FSession;
    std::unique_ptr<TCardPrintJob> FCardPrintJob;
    std::unique_ptr<TDeskWorkflows> FWorkflows;
    std::unique_ptr<TPersonDataset> FPersonenDataSet;
    QList<QLabel *> FStatusPanels;
    QPointer<TfrmAnsichtBearbeiten> FfrmAnsicht;
    QString sAnsicht;
    bool FbLegende = true;
    bool FbShown = false;
};
