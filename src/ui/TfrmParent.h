#pragma once

#include <QAction>
#include <QDialog>
#include <QMenu>

class QTableView;

class QToolBar;

// The size a window opens with: at least ASize, wide enough for every button of AToolBar (so none sits behind
// the overflow arrow with the fonts at hand), and never larger than the available part of its screen.
void FitStartingSize(QWidget *AWindow, const QSize &ASize, QToolBar *AToolBar = nullptr);

// Root of the program's windows: Tahoma 8 pt, centred on its owner. No behaviour of its own.
class TfrmParentBase : public QDialog {
    Q_OBJECT

public:
    explicit TfrmParentBase(QWidget *AParent = nullptr);
};

// Standard actions (close, OK, cancel, print, more prints, PDF, apply, preview, help) with the print
// drop-down, and the standard look of the window's grid. Descendants build their controls in their own
// constructor and adjust in FormShow after calling the base.
class TfrmParent : public TfrmParentBase {
    Q_OBJECT

public:
    explicit TfrmParent(QWidget *AParent = nullptr);
    ~TfrmParent() override;

    QTableView *myGrid = nullptr;     // found when the window is shown
    QString ReportBereich;            // report area of the window
    QString ReportDbID;               // data id handed to the area's templates
    bool bSaveLoadGrid = false;       // keep the grid's column layout in the per-user store

    QAction *actClose = nullptr;
    QAction *actOk = nullptr;
    QAction *actCancel = nullptr;
    QAction *actDrucken = nullptr;
    QAction *actDruckenWeitere = nullptr;
    QAction *actPDF = nullptr;
    QAction *actUebernehmen = nullptr;
    QAction *actDruckenVorschau = nullptr;
    QAction *actOpenHelp = nullptr;
    QMenu *popDrucken = nullptr;

    // The registry key of the per-form grid layouts on Windows, one subkey named after each window.
    static QString GridLayoutKey() { return QStringLiteral("Software\\QUILLdoor_Badgora\\Grid"); }

protected:
    void showEvent(QShowEvent *AEvent) override;
    void closeEvent(QCloseEvent *AEvent) override;
    virtual void FormShow();

    void PrintDefaultReport(bool bPreview);
    void CreatePdf();

private:
    void StoreGridLayout();

    bool FbLayoutStored = false;
};

// Adds a top tool bar and a bottom button bar (apply, OK, cancel at the right, print at the left),
// each shown only when its flag is set before the window is shown. Content goes into pnlClient.
class TfrmParentTopBottom : public TfrmParent {
    Q_OBJECT

public:
    explicit TfrmParentTopBottom(QWidget *AParent = nullptr);

    bool bTop = false;
    bool bBottom = false;
    bool bUebernehmen = false;
    bool bDrucken = false;

    QWidget *docTop = nullptr;
    class QToolBar *ToolBarMain = nullptr;
    QWidget *pnlClient = nullptr;
    QWidget *pnlBottom = nullptr;
    class QToolButton *btnDrucken = nullptr;
    class QPushButton *btnUebernehmen = nullptr;
    class QPushButton *btnOk = nullptr;
    class QPushButton *btnCancel = nullptr;

protected:
    void FormShow() override;
};

// A client-filling grid with a filter panel (shown with bFilter) and a pop-up menu; a double click runs
// actUebernehmen.
class TfrmParentGrid : public TfrmParentTopBottom {
    Q_OBJECT

public:
    explicit TfrmParentGrid(QWidget *AParent = nullptr);

    bool bFilter = false;
    QWidget *pnlFilter = nullptr;
    class TDataGrid *grdMain = nullptr;
    QMenu *popGrid = nullptr;

protected:
    void FormShow() override;
};

// A dialog with a fixed bottom bar: apply, OK, cancel at the right, print at the left. Content goes into
// pnlClient.
class TfrmParentBottom : public TfrmParent {
    Q_OBJECT

public:
    explicit TfrmParentBottom(QWidget *AParent = nullptr);

    QWidget *pnlClient = nullptr;
    QWidget *pnlBottom = nullptr;
    class QToolButton *btnDrucken = nullptr;
    class QPushButton *btnUebernehmen = nullptr;
    class QPushButton *btnOk = nullptr;
    class QPushButton *btnCancel = nullptr;

protected:
    void FormShow() override;

    bool bUebernehmen = false;
    bool bDrucken = false;
};
