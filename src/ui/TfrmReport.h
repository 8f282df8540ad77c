#pragma once

#include "ui/TfrmParent.h"

#include <QString>

#include <functional>

class IReportDataset;
class QLabel;
class QStandardItemModel;
class QStatusBar;

// The report catalogue of one area: lists the ".fr3" templates of the area folder with name, description
// and default mark, previews, prints, creates, designs and deletes them, and stores the area's default
// print and PDF template in CONFIG.INI (section REPORTE).
class TfrmReport : public TfrmParentGrid {
    Q_OBJECT

public:
    // Columns of vtReports.
    enum TReportColumn { colName = 0, colBeschreibung = 1, colDatei = 2, colStandard = 3 };

    explicit TfrmReport(QWidget *AParent = nullptr);

    // The person table that templates see as "Personen": the main window's table, which lives as long as
    // the program. nullptr leaves the templates without it.
    static void SetPersonenDataSet(IReportDataset *ADataSet);
    // The ExtUserID of the person selected in the main window (empty when none); the preview and the designer
    // show a card with this person.
    static void SetSelectedPerson(std::function<QString()> ASelectedId);

    QString sReportOrdner; // the area folder, with trailing separator
    // The catalogue's own area and data id; the family's fields of the same names stay empty here, so the
    // family's print actions do nothing in this window.
    QString ReportBereich;
    QString ReportDbID;
    bool bStandardBtn = true; // "Standard", "Standard PDF" and the column "Standard" are shown

    QAction *actVorschau = nullptr;
    QAction *actInsert = nullptr;
    QAction *actEdit = nullptr;
    QAction *actDelete = nullptr;
    QAction *actSetDefault = nullptr;
    QAction *actSetDefaultPDF = nullptr;
    QAction *sepStandard = nullptr; // the separator before "Standard"
    QStandardItemModel *vtReports = nullptr;
    QStatusBar *StatusBar = nullptr;
    QLabel *pnlOrdner = nullptr;

protected:
    void FormShow() override;

private:
    void actVorschauExecute();
    void actDruckenExecute();
    void actInsertExecute();
    void InsertReport();
    void actEditExecute();
    void actDeleteExecute();
    void actSetDefaultExecute();
    void actSetDefaultPDFExecute();
    void grdMainTabDblClick();

    void OpenReportArea();
    void DefineReportTable();
    void FillReportList();
    void ClearReportList();
    // AShowPerson: a template bound to the persons gets the person to show as "ID" (preview and designer).
    void PrepareSelectedReport(bool AShowPerson = false);

    void ApplyColumns();
    void UpdateActions();
    int SelectedRow() const;
    QString SelectedFile() const;
};

// Opens the report catalogue for an area and data id, modally, owned by AOwner, and frees it afterwards.
void ShowReportCatalogue(const QString &AArea, const QString &ADbId, QWidget *AOwner = nullptr);
