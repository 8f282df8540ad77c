#pragma once

#include "ui/TReportDesignerDocument.h"

#include <QWidget>

#include <functional>

class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QFormLayout;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QSpinBox;
class QToolButton;

// The side panel of the designer: the page set-up of the page shown (paper preset, orientation, size and
// margins in mm) and the main properties of the selected object, with the rows that fit its kind. Every
// change goes to the document as an undo step; typing into one field is one step.
class TReportDesignerProperties : public QWidget {
    Q_OBJECT
public:
    enum TPaperPreset { ppId1, ppA4, ppCustom };

    TReportDesignerProperties(TReportDesignerDocument &ADocument, const QStringList &ADatasets,
                              QWidget *AParent = nullptr);

    // Test hook: the file the next "Bild laden…" reads instead of asking with a file dialog.
    static void SetNextPictureFileName(const QString &AFileName);

private:
    void BuildPage();
    void BuildObject();
    QWidget *AddRow(const QString &ALabel, QWidget *AField, int ACategories);
    void Refresh();
    void RefreshPage();
    void RefreshObject();
    // Changes the selected object; edits with the same merge name in a row make one undo step.
    void EditSelected(const std::function<void(TReportObject &)> &AChange, const QString &AMergeName = QString());
    void EditPage(const std::function<void(TReportObject &)> &AChange);
    void ApplyPreset(int APreset);
    void ApplyOrientation(int AIndex);
    void ApplyPaperSize();
    void ApplyName();
    void ApplyFontStyle();
    void ApplyFrameSides();
    void ApplyFill(bool AOn);
    void ChooseColor(const QString &AAttribute, const QString &ATitle);
    void LoadPicture();

    TReportDesignerDocument &FDocument;
    QStringList FDatasets;
    bool FbUpdating = false;
    struct TRow {
        QWidget *Field;
        int Categories;
    };
    QList<TRow> FRows;

    QGroupBox *grpPage = nullptr;
    QComboBox *cobPaperSize = nullptr;
    QComboBox *cobOrientation = nullptr;
    QDoubleSpinBox *edtPaperWidth = nullptr;
    QDoubleSpinBox *edtPaperHeight = nullptr;
    QDoubleSpinBox *edtLeftMargin = nullptr;
    QDoubleSpinBox *edtTopMargin = nullptr;
    QDoubleSpinBox *edtRightMargin = nullptr;
    QDoubleSpinBox *edtBottomMargin = nullptr;

    QGroupBox *grpObject = nullptr;
    QFormLayout *layObject = nullptr;
    QLineEdit *edtName = nullptr;
    QDoubleSpinBox *edtLeft = nullptr;
    QDoubleSpinBox *edtTop = nullptr;
    QDoubleSpinBox *edtWidth = nullptr;
    QDoubleSpinBox *edtHeight = nullptr;
    QPlainTextEdit *memText = nullptr;
    QLineEdit *edtExpression = nullptr;
    QComboBox *cobBarType = nullptr;
    QComboBox *cobFontName = nullptr;
    QSpinBox *spnFontSize = nullptr;
    QCheckBox *chkBold = nullptr;
    QCheckBox *chkItalic = nullptr;
    QCheckBox *chkUnderline = nullptr;
    QToolButton *btnFontColor = nullptr;
    QComboBox *cobHAlign = nullptr;
    QComboBox *cobVAlign = nullptr;
    QCheckBox *chkFrameLeft = nullptr;
    QCheckBox *chkFrameTop = nullptr;
    QCheckBox *chkFrameRight = nullptr;
    QCheckBox *chkFrameBottom = nullptr;
    QDoubleSpinBox *edtFrameWidth = nullptr;
    QToolButton *btnFrameColor = nullptr;
    QCheckBox *chkFill = nullptr;
    QToolButton *btnFillColor = nullptr;
    QCheckBox *chkWordWrap = nullptr;
    QSpinBox *spnRotation = nullptr;
    QLineEdit *edtFileLink = nullptr;
    QCheckBox *chkStretched = nullptr;
    QCheckBox *chkKeepAspectRatio = nullptr;
    QCheckBox *chkCenter = nullptr;
    QToolButton *btnLoadPicture = nullptr;
    QToolButton *btnClearPicture = nullptr;
    QComboBox *cobShape = nullptr;
    QComboBox *cobDataSet = nullptr;
    QLineEdit *edtFilter = nullptr;
    QLabel *lblUnknown = nullptr;
};
