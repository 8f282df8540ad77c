/*
 * Shows the page settings and the selected object's attributes in two form groups, and writes what
 * the operator changes back to the document. The document's Changed and SelectionChanged signals
 * lead to Refresh, which copies the template's values into the widgets. In the other direction a
 * widget's signal runs a handler that hands its change to EditSelected or EditPage, and these pass
 * it to the document's EditObject. FbUpdating separates the two directions: while a refresh sets
 * widgets, the signals this raises must not come back as edits. The object group holds the rows of
 * all kinds at once, and a bit mask per row decides which are visible for the current selection.
 */
#include "ui/TReportDesignerProperties.h"

#include "foundation/UOperatorDialogs.h"
#include "reports/UReportBarcode.h"
#include "reports/UReportPicture.h"
#include "reports/UReportUnits.h"

#include <QBuffer>
#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QDir>
#include <QDoubleSpinBox>
#include <QFileDialog>
#include <QFontDatabase>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QRegularExpression>
#include <QScopedValueRollback>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>

namespace {

using TKind = TReportObject::TKind;

// Which kinds of object a row of the panel applies to.
enum TCategory {
    // The values are single bits, so a row can serve several kinds with | and RefreshObject can
    // test it with &. cAll is the sum of the eight bits, 255; a further kind needs the next free
    // bit and a larger cAll.
    cMemo = 1,
    cPicture = 2,
    cLine = 4,
    cShape = 8,
    cBarcode = 16,
    cBand = 32,
    cMaster = 64,
    cUnknown = 128,
    cAll = 255
};

// Measures in millimetres. ID-1 is given with its long side first and A4 with its short side
// first, which does no harm because SetPaper and IsSize accept the two sides in either order.
constexpr double cId1Width = 85.6;
constexpr double cId1Height = 54;
constexpr double cA4Width = 210;
constexpr double cA4Height = 297;
// Numbers written to the PaperSize attribute. An ID-1 page gets cPaperCustom like other free
// sizes, so it can be recognised by its measures alone.
constexpr int cPaperA4 = 9;
constexpr int cPaperCustom = 256;

// Returns a reference so that SetNextPictureFileName can store a name and LoadPicture can read and
// clear it.
QString &NextPictureFileName()
{
    // There is one name for the whole program, not one per panel: the panel that loads a picture
    // next uses it up.
    static QString name;
    return name;
}

// Gives the bits that RefreshObject tests against the row masks. A data band carries two bits, so
// it gets the rows for bands as well as data source and filter. A kind not listed here becomes
// cUnknown, which leaves the common rows and the notice in lblUnknown.
int CategoryOf(const TReportObject &AObject)
{
    switch (AObject.Kind()) {
    case TKind::Memo: return cMemo;
    case TKind::Picture: return cPicture;
    case TKind::Line: return cLine;
    case TKind::Shape: return cShape;
    case TKind::Barcode: return cBarcode;
    case TKind::MasterData: return cBand | cMaster;
    case TKind::ReportTitle:
    case TKind::PageHeader:
    case TKind::PageFooter:
    case TKind::OtherBand: return cBand;
    default: return cUnknown;
    }
}

// Label for the group title. Bands other than the data band and unknown kinds fall back to their
// class name, so the title still tells them apart.
QString KindText(const TReportObject &AObject)
{
    switch (AObject.Kind()) {
    case TKind::Memo: return QStringLiteral("Text");
    case TKind::Picture: return QStringLiteral("Bild");
    case TKind::Line: return QStringLiteral("Linie");
    case TKind::Shape: return QStringLiteral("Form");
    case TKind::Barcode: return QStringLiteral("Barcode");
    case TKind::MasterData: return QStringLiteral("Datenband");
    default: return AObject.ClassName();
    }
}

// Tolerance for millimetre values that went through rounding: 85.64 counts as 85.6 because they
// differ by 0.04, while 85.7 does not.
bool Same(double AValue, double AOther)
{
    return qAbs(AValue - AOther) < 0.05;
}

// The orientation does not matter here: a page of 54 × 85.6 matches ID-1 just as 85.6 × 54 does.
bool IsSize(const TReportObject &APage, double AWidth, double AHeight)
{
    return (Same(APage.PaperWidth(), AWidth) && Same(APage.PaperHeight(), AHeight)) ||
           (Same(APage.PaperWidth(), AHeight) && Same(APage.PaperHeight(), AWidth));
}

// The result is also used as the index in cobPaperSize, so the preset values must follow the order
// of its entries. A4 is decided by the paper number without a look at the measures, ID-1 by the
// measures alone; a 210 × 297 page with another paper number therefore counts as custom.
int PresetOf(const TReportObject &APage)
{
    if (APage.PaperSize() == cPaperA4)
        return TReportDesignerProperties::ppA4;
    if (IsSize(APage, cId1Width, cId1Height))
        return TReportDesignerProperties::ppId1;
    return TReportDesignerProperties::ppCustom;
}

// Width and height follow the orientation, as the report engine stores them.
void SetPaper(TReportObject &APage, double AWidth, double AHeight, bool ALandscape)
{
    // The longer side becomes the width in landscape and the height in portrait, whatever order
    // the caller used: 54 and 85.6 in landscape give width 85.6 and height 54. The caller's
    // measures arrive as values, so writing the width cannot disturb the height.
    APage.SetNumber(QStringLiteral("PaperWidth"), ALandscape ? qMax(AWidth, AHeight) : qMin(AWidth, AHeight));
    APage.SetNumber(QStringLiteral("PaperHeight"), ALandscape ? qMin(AWidth, AHeight) : qMax(AWidth, AHeight));
    APage.SetOrientation(ALandscape ? TReportObject::TOrientation::Landscape : TReportObject::TOrientation::Portrait);
}

// The box holds two decimals, so a finer value from the template is shown rounded. That rounding
// stays out of the template as long as the value is set under FbUpdating.
QDoubleSpinBox *MmEdit(const QString &AName, double AMinimum, QWidget *AParent)
{
    auto *edit = new QDoubleSpinBox(AParent);
    edit->setObjectName(AName);
    edit->setRange(AMinimum, 5000);
    edit->setDecimals(2);
    edit->setSingleStep(1);
    edit->setSuffix(QStringLiteral(" mm"));
    // One change when the operator is done, not one per digit typed.
    edit->setKeyboardTracking(false);
    return edit;
}

QCheckBox *CheckBox(const QString &AName, const QString &AText, QWidget *AParent)
{
    auto *box = new QCheckBox(AText, AParent);
    box->setObjectName(AName);
    return box;
}

QComboBox *ComboBox(const QString &AName, const QStringList &AItems, QWidget *AParent)
{
    auto *box = new QComboBox(AParent);
    box->setObjectName(AName);
    box->addItems(AItems);
    return box;
}

// The text stands beside the icon so that ShowSwatch can place a colour sample next to the
// caption.
QToolButton *Button(const QString &AName, const QString &AText, QWidget *AParent)
{
    auto *button = new QToolButton(AParent);
    button->setObjectName(AName);
    button->setText(AText);
    button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    return button;
}

// Puts several widgets into one field of the form layout. The layout makes them children of the
// row widget, so hiding that one widget hides them together.
QWidget *Row(const QList<QWidget *> &AWidgets, QWidget *AParent)
{
    auto *row = new QWidget(AParent);
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    for (QWidget *widget : AWidgets)
        layout->addWidget(widget);
    layout->addStretch();
    return row;
}

// Paints the colour as a framed 16 × 16 icon. A fully transparent colour leaves just the frame,
// which is how "no colour" is shown.
void ShowSwatch(QToolButton *AButton, const QColor &AColor)
{
    QPixmap swatch(16, 16);
    swatch.fill(AColor.alpha() == 0 ? QColor(Qt::transparent) : AColor);
    QPainter painter(&swatch);
    painter.setPen(Qt::darkGray);
    // A one-pixel outline covers one pixel more than the given size, so 15 reaches the last column
    // and row of the 16-pixel image.
    painter.drawRect(0, 0, 15, 15);
    // Painting has to end before the pixmap is handed to the icon, because the painter is still
    // active on it until then.
    painter.end();
    AButton->setIcon(QIcon(swatch));
}

// Skips values already shown, so a refresh does not disturb a spin box without need. A value with
// more decimals than the box keeps compares unequal and is set again at each refresh, to the same
// display.
template <typename TWidget, typename TValue> void SetValue(TWidget *AWidget, const TValue &AValue)
{
    if (AWidget->value() != AValue)
        AWidget->setValue(AValue);
}

void SetText(QLineEdit *AEdit, const QString &AText)
{
    // Unchanged text is left alone so the cursor stays where the operator types.
    if (AEdit->text() != AText)
        AEdit->setText(AText);
}

// Names the attribute that holds the background. "Color" is chosen only when the object has it and
// lacks "Fill.BackColor"; with both or neither present the answer is "Fill.BackColor". ApplyFill
// and the colour button both ask here, so they write to the same place.
QString FillAttribute(const TReportObject &AObject)
{
    return AObject.HasAttribute(QStringLiteral("Fill.BackColor")) || !AObject.HasAttribute(QStringLiteral("Color"))
               ? QStringLiteral("Fill.BackColor")
               : QStringLiteral("Color");
}

// The position in the list is the index in cobShape and also the numeric value of ShapeKind(). The
// three must stay in the same order, or the panel would show one shape and store another.
const QStringList ShapeNames = {QStringLiteral("skRectangle"), QStringLiteral("skRoundRectangle"),
                                QStringLiteral("skEllipse")};
// Same order as the entries of cobVAlign (Oben, Unten, Mitte) and the numeric values of VAlign():
// bottom comes before centre.
const QStringList VAlignNames = {QStringLiteral("vaTop"), QStringLiteral("vaBottom"), QStringLiteral("vaCenter")};

} // namespace

// The groups must be built before the first Refresh, since it uses their widgets without checking
// for null. That call fills the panel from the document's present state, without waiting for a
// signal.
TReportDesignerProperties::TReportDesignerProperties(TReportDesignerDocument &ADocument, const QStringList &ADatasets,
                                                     QWidget *AParent)
    : QWidget(AParent), FDocument(ADocument), FDatasets(ADatasets)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    BuildPage();
    BuildObject();
    layout->addWidget(grpPage);
    layout->addWidget(grpObject);
    layout->addStretch();
    connect(&FDocument, &TReportDesignerDocument::Changed, this, &TReportDesignerProperties::Refresh);
    connect(&FDocument, &TReportDesignerDocument::SelectionChanged, this, &TReportDesignerProperties::Refresh);
    Refresh();
}

// Lets the next LoadPicture take this file without asking the operator. It holds for one load; an
// empty name brings the file dialog back.
void TReportDesignerProperties::SetNextPictureFileName(const QString &AFileName)
{
    NextPictureFileName() = AFileName;
}

// Widgets are created and filled before their signals are connected, so setting them up raises no
// edits.
void TReportDesignerProperties::BuildPage()
{
    grpPage = new QGroupBox(QStringLiteral("Seite"), this);
    grpPage->setObjectName(QStringLiteral("grpPage"));
    auto *form = new QFormLayout(grpPage);
    // The entry order is fixed: ApplyPreset receives the index as a preset value, and RefreshPage
    // selects an entry by the result of PresetOf.
    cobPaperSize = ComboBox(
        QStringLiteral("cobPaperSize"),
        {QStringLiteral("ID-1 Karte (85,6 × 54 mm)"), QStringLiteral("A4"), QStringLiteral("Benutzerdefiniert")},
        grpPage);
    // Index 1 means landscape, both in ApplyOrientation and in RefreshPage.
    cobOrientation =
        ComboBox(QStringLiteral("cobOrientation"), {QStringLiteral("Hoch"), QStringLiteral("Quer")}, grpPage);
    edtPaperWidth = MmEdit(QStringLiteral("edtPaperWidth"), 1, grpPage);
    edtPaperHeight = MmEdit(QStringLiteral("edtPaperHeight"), 1, grpPage);
    edtLeftMargin = MmEdit(QStringLiteral("edtLeftMargin"), 0, grpPage);
    edtTopMargin = MmEdit(QStringLiteral("edtTopMargin"), 0, grpPage);
    edtRightMargin = MmEdit(QStringLiteral("edtRightMargin"), 0, grpPage);
    edtBottomMargin = MmEdit(QStringLiteral("edtBottomMargin"), 0, grpPage);
    form->addRow(QStringLiteral("Format"), cobPaperSize);
    form->addRow(QStringLiteral("Ausrichtung"), cobOrientation);
    form->addRow(QStringLiteral("Breite"), edtPaperWidth);
    form->addRow(QStringLiteral("Höhe"), edtPaperHeight);
    form->addRow(QStringLiteral("Rand links"), edtLeftMargin);
    form->addRow(QStringLiteral("Rand oben"), edtTopMargin);
    form->addRow(QStringLiteral("Rand rechts"), edtRightMargin);
    form->addRow(QStringLiteral("Rand unten"), edtBottomMargin);

    // The activated signal comes from a choice by the operator and not from setCurrentIndex, so a
    // refresh does not reach the preset and orientation handlers. The spin boxes report
    // valueChanged for both cases and depend on the check in EditPage.
    connect(cobPaperSize, &QComboBox::activated, this, &TReportDesignerProperties::ApplyPreset);
    connect(cobOrientation, &QComboBox::activated, this, &TReportDesignerProperties::ApplyOrientation);
    connect(edtPaperWidth, &QDoubleSpinBox::valueChanged, this, &TReportDesignerProperties::ApplyPaperSize);
    connect(edtPaperHeight, &QDoubleSpinBox::valueChanged, this, &TReportDesignerProperties::ApplyPaperSize);
    const QList<QPair<QDoubleSpinBox *, QString>> margins = {{edtLeftMargin, QStringLiteral("LeftMargin")},
                                                             {edtTopMargin, QStringLiteral("TopMargin")},
                                                             {edtRightMargin, QStringLiteral("RightMargin")},
                                                             {edtBottomMargin, QStringLiteral("BottomMargin")}};
    // Margins are stored in millimetres as typed, unlike the object geometry, which is converted
    // to pixels. The lambda keeps a copy of the attribute name because the list is gone when this
    // method returns.
    for (const auto &[edit, attribute] : margins)
        connect(edit, &QDoubleSpinBox::valueChanged, this, [this, attribute](double AValue) {
            EditPage([&](TReportObject &APage) { APage.SetNumber(attribute, AValue); });
        });
}

// The field has to be recorded in FRows along with its mask, since RefreshObject finds the rows to
// show or hide there. A field added to the layout directly would stay visible for all kinds.
QWidget *TReportDesignerProperties::AddRow(const QString &ALabel, QWidget *AField, int ACategories)
{
    layObject->addRow(ALabel, AField);
    FRows.append({AField, ACategories});
    return AField;
}

// Builds the rows of all kinds once instead of per selection. Hidden fields exist all the time, so
// RefreshObject can fill them without asking which kind is selected.
void TReportDesignerProperties::BuildObject()
{
    grpObject = new QGroupBox(this);
    grpObject->setObjectName(QStringLiteral("grpObject"));
    layObject = new QFormLayout(grpObject);

    edtName = new QLineEdit(grpObject);
    edtName->setObjectName(QStringLiteral("edtName"));
    // Positions may be negative, so that an object can start left of or above the origin; width
    // and height begin at 0.
    edtLeft = MmEdit(QStringLiteral("edtLeft"), -5000, grpObject);
    edtTop = MmEdit(QStringLiteral("edtTop"), -5000, grpObject);
    edtWidth = MmEdit(QStringLiteral("edtWidth"), 0, grpObject);
    edtHeight = MmEdit(QStringLiteral("edtHeight"), 0, grpObject);
    memText = new QPlainTextEdit(grpObject);
    memText->setObjectName(QStringLiteral("memText"));
    // Tab leaves the field instead of inserting a tab character into the text.
    memText->setTabChangesFocus(true);
    memText->setMaximumHeight(90);
    edtExpression = new QLineEdit(grpObject);
    edtExpression->setObjectName(QStringLiteral("edtExpression"));
    // Filled with the linear or the 2D types when a bar code is selected.
    cobBarType = ComboBox(QStringLiteral("cobBarType"), ReportBarcodeTypes(false), grpObject);
    // Being editable, the box can show and keep a type that is not in its list. The font box is
    // editable for the same reason: a template may name a font that this computer lacks.
    cobBarType->setEditable(true);
    cobFontName = ComboBox(QStringLiteral("cobFontName"), QFontDatabase::families(), grpObject);
    cobFontName->setEditable(true);
    spnFontSize = new QSpinBox(grpObject);
    spnFontSize->setObjectName(QStringLiteral("spnFontSize"));
    spnFontSize->setRange(1, 400);
    spnFontSize->setSuffix(QStringLiteral(" pt"));
    spnFontSize->setKeyboardTracking(false);
    chkBold = CheckBox(QStringLiteral("chkBold"), QStringLiteral("Fett"), grpObject);
    chkItalic = CheckBox(QStringLiteral("chkItalic"), QStringLiteral("Kursiv"), grpObject);
    chkUnderline = CheckBox(QStringLiteral("chkUnderline"), QStringLiteral("Unterstrichen"), grpObject);
    btnFontColor = Button(QStringLiteral("btnFontColor"), QStringLiteral("Farbe…"), grpObject);
    // The entry order follows the numeric values of THAlign, because the index is cast to the
    // enumeration when writing and back when refreshing.
    cobHAlign = ComboBox(
        QStringLiteral("cobHAlign"),
        {QStringLiteral("Links"), QStringLiteral("Rechts"), QStringLiteral("Zentriert"), QStringLiteral("Blocksatz")},
        grpObject);
    cobVAlign = ComboBox(QStringLiteral("cobVAlign"),
                         {QStringLiteral("Oben"), QStringLiteral("Unten"), QStringLiteral("Mitte")}, grpObject);
    chkFrameLeft = CheckBox(QStringLiteral("chkFrameLeft"), QStringLiteral("Links"), grpObject);
    chkFrameTop = CheckBox(QStringLiteral("chkFrameTop"), QStringLiteral("Oben"), grpObject);
    chkFrameRight = CheckBox(QStringLiteral("chkFrameRight"), QStringLiteral("Rechts"), grpObject);
    chkFrameBottom = CheckBox(QStringLiteral("chkFrameBottom"), QStringLiteral("Unten"), grpObject);
    edtFrameWidth = new QDoubleSpinBox(grpObject);
    edtFrameWidth->setObjectName(QStringLiteral("edtFrameWidth"));
    edtFrameWidth->setRange(0, 50);
    edtFrameWidth->setDecimals(1);
    edtFrameWidth->setSingleStep(0.5);
    edtFrameWidth->setKeyboardTracking(false);
    btnFrameColor = Button(QStringLiteral("btnFrameColor"), QStringLiteral("Farbe…"), grpObject);
    chkFill = CheckBox(QStringLiteral("chkFill"), QStringLiteral("Füllen"), grpObject);
    btnFillColor = Button(QStringLiteral("btnFillColor"), QStringLiteral("Farbe…"), grpObject);
    chkWordWrap = CheckBox(QStringLiteral("chkWordWrap"), QStringLiteral("Zeilenumbruch"), grpObject);
    spnRotation = new QSpinBox(grpObject);
    spnRotation->setObjectName(QStringLiteral("spnRotation"));
    // A full turn is not offered, as 360 equals 0. RefreshObject brings stored angles into this
    // range first, since the box would otherwise cut them off at its limits.
    spnRotation->setRange(0, 359);
    spnRotation->setSingleStep(90);
    spnRotation->setWrapping(true);
    spnRotation->setSuffix(QStringLiteral("°"));
    spnRotation->setKeyboardTracking(false);
    edtFileLink = new QLineEdit(grpObject);
    edtFileLink->setObjectName(QStringLiteral("edtFileLink"));
    edtFileLink->setPlaceholderText(QStringLiteral("z. B. [FotoPath]"));
    chkStretched = CheckBox(QStringLiteral("chkStretched"), QStringLiteral("Gestreckt"), grpObject);
    chkKeepAspectRatio =
        CheckBox(QStringLiteral("chkKeepAspectRatio"), QStringLiteral("Seitenverhältnis beibehalten"), grpObject);
    chkCenter = CheckBox(QStringLiteral("chkCenter"), QStringLiteral("Zentriert"), grpObject);
    btnLoadPicture = Button(QStringLiteral("btnLoadPicture"), QStringLiteral("Bild laden…"), grpObject);
    btnClearPicture = Button(QStringLiteral("btnClearPicture"), QStringLiteral("Bild entfernen"), grpObject);
    cobShape = ComboBox(
        QStringLiteral("cobShape"),
        {QStringLiteral("Rechteck"), QStringLiteral("Abgerundetes Rechteck"), QStringLiteral("Ellipse")}, grpObject);
    cobDataSet = ComboBox(QStringLiteral("cobDataSet"), {}, grpObject);
    edtFilter = new QLineEdit(grpObject);
    edtFilter->setObjectName(QStringLiteral("edtFilter"));
    edtFilter->setPlaceholderText(QStringLiteral("z. B. <Personen.\"cExtUserID\"> = <ID>"));
    lblUnknown =
        new QLabel(QStringLiteral("Unbekannte Objektart – sie bleibt beim Speichern unverändert erhalten."), grpObject);
    lblUnknown->setObjectName(QStringLiteral("lblUnknown"));
    lblUnknown->setWordWrap(true);

    // The calls set the order on the form, and the mask decides who sees the row. For the text row
    // cMemo | cBarcode is 17: a memo gives 17 & 1 = 1 and shows it, a line gives 17 & 4 = 0 and
    // hides it.
    AddRow(QStringLiteral("Name"), edtName, cAll);
    AddRow(QStringLiteral("Links"), edtLeft, cAll);
    AddRow(QStringLiteral("Oben"), edtTop, cAll);
    AddRow(QStringLiteral("Breite"), edtWidth, cAll);
    AddRow(QStringLiteral("Höhe"), edtHeight, cAll);
    AddRow(QStringLiteral("Text"), memText, cMemo | cBarcode);
    AddRow(QStringLiteral("Ausdruck"), edtExpression, cBarcode);
    AddRow(QStringLiteral("Barcode-Typ"), cobBarType, cBarcode);
    AddRow(QStringLiteral("Schriftart"), cobFontName, cMemo);
    AddRow(QStringLiteral("Schriftgröße"), spnFontSize, cMemo);
    AddRow(QStringLiteral("Schriftstil"), Row({chkBold, chkItalic, chkUnderline}, grpObject), cMemo);
    AddRow(QStringLiteral("Schriftfarbe"), btnFontColor, cMemo);
    AddRow(QStringLiteral("Horizontal"), cobHAlign, cMemo);
    AddRow(QStringLiteral("Vertikal"), cobVAlign, cMemo);
    AddRow(QStringLiteral("Rahmen"), Row({chkFrameLeft, chkFrameTop, chkFrameRight, chkFrameBottom}, grpObject),
           cMemo | cPicture);
    AddRow(QStringLiteral("Linienstärke"), edtFrameWidth, cMemo | cPicture | cLine | cShape);
    AddRow(QStringLiteral("Linienfarbe"), btnFrameColor, cMemo | cPicture | cLine | cShape);
    AddRow(QStringLiteral("Hintergrund"), Row({chkFill, btnFillColor}, grpObject), cMemo | cShape);
    AddRow(QString(), chkWordWrap, cMemo);
    AddRow(QStringLiteral("Drehung"), spnRotation, cMemo | cBarcode);
    AddRow(QStringLiteral("Dateiverweis"), edtFileLink, cPicture);
    AddRow(QString(), chkStretched, cPicture);
    AddRow(QString(), chkKeepAspectRatio, cPicture);
    AddRow(QString(), chkCenter, cPicture);
    AddRow(QStringLiteral("Eingebettet"), Row({btnLoadPicture, btnClearPicture}, grpObject), cPicture);
    AddRow(QStringLiteral("Form"), cobShape, cShape);
    AddRow(QStringLiteral("Datenquelle"), cobDataSet, cMaster);
    AddRow(QStringLiteral("Filter"), edtFilter, cMaster);
    AddRow(QString(), lblUnknown, cUnknown);

    // The name is taken when editing ends, because a half-typed name could be invalid or equal to
    // that of another object.
    connect(edtName, &QLineEdit::editingFinished, this, &TReportDesignerProperties::ApplyName);
    const QList<QPair<QDoubleSpinBox *, QString>> geometry = {{edtLeft, QStringLiteral("Left")},
                                                              {edtTop, QStringLiteral("Top")},
                                                              {edtWidth, QStringLiteral("Width")},
                                                              {edtHeight, QStringLiteral("Height")}};
    // The panel shows millimetres while the template keeps object geometry in pixels, so the
    // conversion happens here and its reverse in RefreshObject.
    for (const auto &[edit, attribute] : geometry)
        connect(edit, &QDoubleSpinBox::valueChanged, this, [this, attribute](double AValue) {
            EditSelected([&](TReportObject &AObject) { AObject.SetNumber(attribute, ReportMmToPixels(AValue)); });
        });
    // Unlike textEdited, textChanged also fires when RefreshObject sets the text; the FbUpdating
    // check in EditSelected drops that case.
    connect(memText, &QPlainTextEdit::textChanged, this, [this] {
        const QString text = memText->toPlainText();
        EditSelected(
            [&](TReportObject &AObject) {
                // A 2D bar code keeps its text where its designer does (HexData).
                if (AObject.Kind() == TReportObject::TKind::Barcode)
                    SetReportBarcodeDesignText(AObject, text);
                else
                    AObject.SetText(text);
            },
            QStringLiteral("Text"));
    });
    // textEdited reports typing and not setText, so refreshing the field does not come back here.
    // The merge name marks successive keystrokes as belonging to the same attribute.
    connect(edtExpression, &QLineEdit::textEdited, this, [this](const QString &AText) {
        EditSelected([&](TReportObject &AObject) { AObject.SetAttribute(QStringLiteral("Expression"), AText); },
                     QStringLiteral("Expression"));
    });
    // A blank entry is passed over, so emptying the box before typing a new type leaves the old
    // one in the template. The font name is handled alike.
    connect(cobBarType, &QComboBox::currentTextChanged, this, [this](const QString &AText) {
        if (!AText.trimmed().isEmpty())
            EditSelected(
                [&](TReportObject &AObject) { AObject.SetAttribute(QStringLiteral("BarType"), AText.trimmed()); },
                QStringLiteral("BarType"));
    });
    connect(cobFontName, &QComboBox::currentTextChanged, this, [this](const QString &AText) {
        if (!AText.trimmed().isEmpty())
            EditSelected(
                [&](TReportObject &AObject) { AObject.SetAttribute(QStringLiteral("Font.Name"), AText.trimmed()); },
                QStringLiteral("Font.Name"));
    });
    // 10 pt gives 13.33 and is stored as -13; the way back in RefreshObject gives 9.75, shown as
    // 10 again. Rounding shifts the height by at most a third of a pixel, or 0.25 pt, so whole
    // point sizes survive the round trip.
    connect(spnFontSize, &QSpinBox::valueChanged, this, [this](int APoints) {
        // The template keeps the negative character height in pixels at 96 dpi, rounded as Delphi's MulDiv does.
        const int height = -qRound(APoints * 96.0 / 72.0);
        EditSelected([&](TReportObject &AObject) {
            AObject.SetAttribute(QStringLiteral("Font.Height"), QString::number(height));
        });
    });
    for (QCheckBox *box : {chkBold, chkItalic, chkUnderline})
        connect(box, &QCheckBox::toggled, this, &TReportDesignerProperties::ApplyFontStyle);
    for (QCheckBox *box : {chkFrameLeft, chkFrameTop, chkFrameRight, chkFrameBottom})
        connect(box, &QCheckBox::toggled, this, &TReportDesignerProperties::ApplyFrameSides);
    connect(btnFontColor, &QToolButton::clicked, this,
            [this] { ChooseColor(QStringLiteral("Font.Color"), QStringLiteral("Schriftfarbe")); });
    connect(btnFrameColor, &QToolButton::clicked, this,
            [this] { ChooseColor(QStringLiteral("Frame.Color"), QStringLiteral("Linienfarbe")); });
    // The attribute is looked up at the click, not when connecting, because it depends on the
    // object selected at that moment.
    connect(btnFillColor, &QToolButton::clicked, this, [this] {
        if (const TReportObject *object = FDocument.Selected())
            ChooseColor(FillAttribute(*object), QStringLiteral("Hintergrundfarbe"));
    });
    connect(chkFill, &QCheckBox::toggled, this, &TReportDesignerProperties::ApplyFill);
    connect(cobHAlign, &QComboBox::activated, this, [this](int AIndex) {
        EditSelected([&](TReportObject &AObject) { AObject.SetHAlign(static_cast<TReportObject::THAlign>(AIndex)); });
    });
    connect(cobVAlign, &QComboBox::activated, this, [this](int AIndex) {
        EditSelected(
            [&](TReportObject &AObject) { AObject.SetAttribute(QStringLiteral("VAlign"), VAlignNames.at(AIndex)); });
    });
    connect(edtFrameWidth, &QDoubleSpinBox::valueChanged, this, [this](double AValue) {
        EditSelected([&](TReportObject &AObject) { AObject.SetNumber(QStringLiteral("Frame.Width"), AValue); });
    });
    connect(chkWordWrap, &QCheckBox::toggled, this, [this](bool AOn) {
        EditSelected([&](TReportObject &AObject) { AObject.SetFlag(QStringLiteral("WordWrap"), AOn); });
    });
    connect(spnRotation, &QSpinBox::valueChanged, this, [this](int AValue) {
        EditSelected([&](TReportObject &AObject) { AObject.SetNumber(QStringLiteral("Rotation"), AValue); });
    });
    connect(edtFileLink, &QLineEdit::textEdited, this, [this](const QString &AText) {
        EditSelected([&](TReportObject &AObject) { AObject.SetAttribute(QStringLiteral("FileLink"), AText); },
                     QStringLiteral("FileLink"));
    });
    const QList<QPair<QCheckBox *, QString>> pictureFlags = {{chkStretched, QStringLiteral("Stretched")},
                                                             {chkKeepAspectRatio, QStringLiteral("KeepAspectRatio")},
                                                             {chkCenter, QStringLiteral("Center")}};
    for (const auto &[box, attribute] : pictureFlags)
        connect(box, &QCheckBox::toggled, this, [this, attribute](bool AOn) {
            EditSelected([&](TReportObject &AObject) { AObject.SetFlag(attribute, AOn); });
        });
    connect(btnLoadPicture, &QToolButton::clicked, this, &TReportDesignerProperties::LoadPicture);
    // Removes the embedded picture data and leaves the file reference as it is.
    connect(btnClearPicture, &QToolButton::clicked, this, [this] {
        EditSelected([](TReportObject &AObject) { AObject.RemoveAttribute(QStringLiteral("Picture.PropData")); });
    });
    connect(cobShape, &QComboBox::activated, this, [this](int AIndex) {
        EditSelected(
            [&](TReportObject &AObject) { AObject.SetAttribute(QStringLiteral("Shape"), ShapeNames.at(AIndex)); });
    });
    connect(cobDataSet, &QComboBox::activated, this, [this](int AIndex) {
        // The name comes from the item's data, not its visible text, so "(keine)" yields an empty
        // name. It is copied before the edit because a refresh rebuilds the list.
        const QString name = cobDataSet->itemData(AIndex).toString();
        EditSelected([&](TReportObject &AObject) {
            // Both attributes are removed or written together, so that they cannot name different
            // data sets.
            if (name.isEmpty()) {
                AObject.RemoveAttribute(QStringLiteral("DataSet"));
                AObject.RemoveAttribute(QStringLiteral("DataSetName"));
                return;
            }
            AObject.SetAttribute(QStringLiteral("DataSet"), name);
            AObject.SetAttribute(QStringLiteral("DataSetName"), name);
        });
    });
    connect(edtFilter, &QLineEdit::textEdited, this, [this](const QString &AText) {
        EditSelected([&](TReportObject &AObject) { AObject.SetAttribute(QStringLiteral("Filter"), AText); },
                     QStringLiteral("Filter"));
    });
}

// The way for changes to the selected object. It does nothing during a refresh or without a
// selection, so handlers may call it without checking first.
void TReportDesignerProperties::EditSelected(const std::function<void(TReportObject &)> &AChange,
                                             const QString &AMergeName)
{
    if (FbUpdating || !FDocument.Selected())
        return;
    // A copy of the path, so the target of this edit stays the same even if the selection changes
    // while the edit runs.
    const TReportDesignerDocument::TPath path = FDocument.Selection();
    // The key joins the attribute name and the object's path: "Text" on path 0, 2 becomes
    // "Text/0/2". Typing in another field or another object thus gives another key. Without a
    // merge name it stays empty.
    QString merge;
    if (!AMergeName.isEmpty()) {
        merge = AMergeName;
        for (int index : path)
            merge += QLatin1Char('/') + QString::number(index);
    }
    FDocument.EditObject(path, AChange, merge);
}

// Counterpart of EditSelected for the page. It takes the page's own path, so the page can be
// edited whatever object is selected.
void TReportDesignerProperties::EditPage(const std::function<void(TReportObject &)> &AChange)
{
    if (FbUpdating || !FDocument.Page())
        return;
    FDocument.EditObject(FDocument.PagePath(), AChange);
}

// APreset is the index chosen in cobPaperSize. ID-1 and A4 replace paper number and measures
// together, while the custom entry changes just the number and leaves the measures for the
// operator to edit.
void TReportDesignerProperties::ApplyPreset(int APreset)
{
    EditPage([APreset](TReportObject &APage) {
        // A4 keeps the way the page lies: a landscape page becomes 297 × 210, a portrait page 210
        // × 297.
        const bool landscape = APage.Orientation() == TReportObject::TOrientation::Landscape;
        switch (APreset) {
        case ppId1:
            // The desk's cards lie landscape; the orientation can be turned afterwards.
            APage.SetNumber(QStringLiteral("PaperSize"), cPaperCustom);
            SetPaper(APage, cId1Width, cId1Height, true);
            break;
        case ppA4:
            APage.SetNumber(QStringLiteral("PaperSize"), cPaperA4);
            SetPaper(APage, cA4Width, cA4Height, landscape);
            break;
        default: APage.SetNumber(QStringLiteral("PaperSize"), cPaperCustom); break;
        }
    });
}

// Sorts the present measures anew for the chosen orientation: 210 × 297 turned to landscape
// becomes 297 × 210. The paper number stays, since it does not depend on the orientation.
void TReportDesignerProperties::ApplyOrientation(int AIndex)
{
    EditPage([AIndex](TReportObject &APage) { SetPaper(APage, APage.PaperWidth(), APage.PaperHeight(), AIndex == 1); });
}

// Serves both measure boxes and writes the two values together, whichever one changed. Paper
// number and orientation are derived from them, so the four attributes stay consistent.
void TReportDesignerProperties::ApplyPaperSize()
{
    const double width = edtPaperWidth->value();
    const double height = edtPaperHeight->value();
    EditPage([width, height](TReportObject &APage) {
        APage.SetNumber(QStringLiteral("PaperWidth"), width);
        APage.SetNumber(QStringLiteral("PaperHeight"), height);
        // IsSize reads the page, so the new measures must be written before this line. 297 × 210
        // counts as A4 in landscape; 297.1 × 210 is off by 0.1 and becomes custom. A square page
        // counts as portrait.
        APage.SetNumber(QStringLiteral("PaperSize"), IsSize(APage, cA4Width, cA4Height) ? cPaperA4 : cPaperCustom);
        APage.SetOrientation(width > height ? TReportObject::TOrientation::Landscape
                                            : TReportObject::TOrientation::Portrait);
    });
}

// Checks the name before it enters the template. Leaving the field with the name unchanged ends
// early and makes no edit.
void TReportDesignerProperties::ApplyName()
{
    const TReportObject *object = FDocument.Selected();
    if (FbUpdating || !object)
        return;
    const QString name = edtName->text().trimmed();
    if (name == object->Name())
        return;
    // The report's script refers to objects by name, so it must be an identifier of its own.
    static const QRegularExpression identifier(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*$"));
    QString error;
    // An empty name fails here too, because the pattern asks for at least one character. A change
    // of case alone, such as memo1 to Memo1, skips the duplicate check, since the name then still
    // matches the object's own.
    if (!identifier.match(name).hasMatch())
        error = QStringLiteral("„%1“ ist kein gültiger Objektname (Buchstaben, Ziffern und _, "
                               "beginnend mit einem Buchstaben).")
                    .arg(name);
    else if (name.compare(object->Name(), Qt::CaseInsensitive) != 0 && FDocument.NameInUse(name))
        error = QStringLiteral("Der Name „%1“ ist im Report schon vergeben.").arg(name);
    if (!error.isEmpty()) {
        {
            // The old name goes back before the message appears. If the message takes the focus
            // and editingFinished fires once more, the name equals the stored one and the method
            // returns. The inner block ends the guard before the message, so FbUpdating does not
            // stay set while it is shown.
            QScopedValueRollback<bool> updating(FbUpdating, true);
            edtName->setText(object->Name());
        }
        ShowError(error);
        return;
    }
    EditSelected([&name](TReportObject &AObject) { AObject.SetAttribute(QStringLiteral("Name"), name); });
}

// Any of the three boxes leads here, and the whole style is written anew from their states. The
// strike-out bit has to come from the object, so it is added inside the edit.
void TReportDesignerProperties::ApplyFontStyle()
{
    int style = (chkBold->isChecked() ? TReportObject::fsBold : 0) |
                (chkItalic->isChecked() ? TReportObject::fsItalic : 0) |
                (chkUnderline->isChecked() ? TReportObject::fsUnderline : 0);
    EditSelected([&style](TReportObject &AObject) {
        // Strike-out has no box here and is kept as it is.
        style |= AObject.FontStyle() & TReportObject::fsStrikeOut;
        AObject.SetAttribute(QStringLiteral("Font.Style"), QString::number(style));
    });
}

// Frame.Typ is one number for all sides, so a change to one box writes the state of all four.
void TReportDesignerProperties::ApplyFrameSides()
{
    const int sides = (chkFrameLeft->isChecked() ? TReportObject::ftLeft : 0) |
                      (chkFrameRight->isChecked() ? TReportObject::ftRight : 0) |
                      (chkFrameTop->isChecked() ? TReportObject::ftTop : 0) |
                      (chkFrameBottom->isChecked() ? TReportObject::ftBottom : 0);
    EditSelected(
        [sides](TReportObject &AObject) { AObject.SetAttribute(QStringLiteral("Frame.Typ"), QString::number(sides)); });
}

// The template has no separate switch for the fill: the colour value itself says whether there is
// one. Switching off therefore replaces the colour, and switching on again begins with white, not
// with the earlier colour.
void TReportDesignerProperties::ApplyFill(bool AOn)
{
    EditSelected([AOn](TReportObject &AObject) {
        const qint64 color = AOn ? ReportDelphiColor(Qt::white) : ReportColorNone;
        AObject.SetAttribute(FillAttribute(AObject), QString::number(color));
    });
}

// The edit runs after the dialog has closed, and EditSelected looks at the selection again at that
// point.
void TReportDesignerProperties::ChooseColor(const QString &AAttribute, const QString &ATitle)
{
    const TReportObject *object = FDocument.Selected();
    if (!object)
        return;
    const QColor current = ReportColor(object->Integer(AAttribute, 0));
    // A colour without opacity would be a poor start for the dialog, so black is offered instead.
    // Cancelling returns an invalid colour, and the template stays unchanged.
    const QColor color = QColorDialog::getColor(current.alpha() ? current : QColor(Qt::black), this, ATitle);
    if (!color.isValid())
        return;
    const qint64 value = ReportDelphiColor(color);
    EditSelected([&](TReportObject &AObject) { AObject.SetAttribute(AAttribute, QString::number(value)); });
}

void TReportDesignerProperties::LoadPicture()
{
    if (!FDocument.Selected())
        return;
    QString fileName = NextPictureFileName();
    // Cleared before the file is read, so a preset name serves one attempt even if loading fails.
    NextPictureFileName().clear();
    if (fileName.isEmpty())
        fileName = QFileDialog::getOpenFileName(this, QStringLiteral("Bild laden"), QString(),
                                                QStringLiteral("Bilder (*.png *.jpg *.jpeg *.bmp *.gif)"));
    if (fileName.isEmpty())
        return;
    QImage image;
    // The picture is decoded before anything changes, so an unreadable file leaves the object with
    // the picture it had.
    if (!image.load(fileName)) {
        ShowError(QStringLiteral("Die Datei „%1“ ist kein lesbares Bild.").arg(QDir::toNativeSeparators(fileName)));
        return;
    }
    // Stored as the template designer stores a PNG picture, so that it opens the template too.
    QByteArray png;
    // The buffer writes straight into png. Whatever format was chosen, the picture is encoded
    // again as PNG, and ReportPictureData turns those bytes into the form the attribute holds.
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    const QByteArray data = ReportPictureData(png);
    EditSelected([&data](TReportObject &AObject) { AObject.SetPictureData(data); });
}

void TReportDesignerProperties::Refresh()
{
    // Without this flag a refresh would write rounded values back. A Font.Height of -14 is 10.5 pt
    // and shows as 11, which the font size handler would store as -15. The rollback restores the
    // former value on leaving, so a nested refresh does not end the guard of the outer one.
    QScopedValueRollback<bool> updating(FbUpdating, true);
    RefreshPage();
    RefreshObject();
}

// Without a page the group is disabled and keeps its last values, which cannot be edited in that
// state.
void TReportDesignerProperties::RefreshPage()
{
    const TReportObject *page = FDocument.Page();
    grpPage->setEnabled(page != nullptr);
    if (!page)
        return;
    // "Benutzerdefiniert" chosen on purpose stays shown while the measures still match a preset.
    if (!(cobPaperSize->currentIndex() == ppCustom && page->PaperSize() == cPaperCustom))
        cobPaperSize->setCurrentIndex(PresetOf(*page));
    cobOrientation->setCurrentIndex(page->Orientation() == TReportObject::TOrientation::Landscape ? 1 : 0);
    SetValue(edtPaperWidth, page->PaperWidth());
    SetValue(edtPaperHeight, page->PaperHeight());
    SetValue(edtLeftMargin, page->LeftMargin());
    SetValue(edtTopMargin, page->TopMargin());
    SetValue(edtRightMargin, page->RightMargin());
    SetValue(edtBottomMargin, page->BottomMargin());
}

void TReportDesignerProperties::RefreshObject()
{
    // A selection path with fewer than two steps is treated as no object. The category is then 0,
    // which matches no mask, so all rows disappear.
    const TReportObject *object = FDocument.Selection().size() >= 2 ? FDocument.Selected() : nullptr;
    const int category = object ? CategoryOf(*object) : 0;
    for (const TRow &row : FRows)
        layObject->setRowVisible(row.Field, (row.Categories & category) != 0);
    grpObject->setEnabled(object != nullptr);
    if (!object) {
        grpObject->setTitle(QStringLiteral("Objekt (keines gewählt)"));
        return;
    }
    // Both values are filled in by one call, so a percent sign within the name is not taken for a
    // placeholder.
    grpObject->setTitle(QStringLiteral("%1 (%2)").arg(object->Name(), KindText(*object)));
    SetText(edtName, object->Name());
    SetValue(edtLeft, ReportPixelsToMm(object->Left()));
    SetValue(edtTop, ReportPixelsToMm(object->Top()));
    SetValue(edtWidth, ReportPixelsToMm(object->Width()));
    SetValue(edtHeight, ReportPixelsToMm(object->Height()));
    const bool barcode = object->Kind() == TReportObject::TKind::Barcode;
    // Must read the text from the place where the memText handler stores it; otherwise a bar
    // code's typed text would be replaced at the next refresh.
    const QString text = barcode ? ReportBarcodeDesignText(*object) : object->Text();
    if (memText->toPlainText() != text)
        memText->setPlainText(text);
    SetText(edtExpression, object->Expression());
    if (barcode) {
        const QStringList types = ReportBarcodeTypes(IsReportBarcode2DView(*object));
        // Comparing the count and the first entry is enough to tell the linear list from the 2D
        // list, and it avoids refilling the box at each refresh. Signals are blocked because
        // clearing and refilling would report an empty type and then the first one.
        if (cobBarType->count() != types.size() || cobBarType->itemText(0) != types.first()) {
            const QSignalBlocker quiet(cobBarType);
            cobBarType->clear();
            cobBarType->addItems(types);
        }
    }
    // Has to follow the refill, which leaves the first entry in the box. A type outside the list
    // is shown as plain text, as the box is editable.
    if (cobBarType->currentText() != object->BarType()) {
        const QSignalBlocker quiet(cobBarType);
        cobBarType->setCurrentText(object->BarType());
    }
    if (cobFontName->currentText() != object->FontName())
        cobFontName->setCurrentText(object->FontName());
    // Reverse of the font size handler: the sign is dropped and pixels become points, so -16 shows
    // as 12.
    SetValue(spnFontSize, qRound(qAbs(object->FontHeight()) * 72.0 / 96.0));
    const int style = object->FontStyle();
    chkBold->setChecked(style & TReportObject::fsBold);
    chkItalic->setChecked(style & TReportObject::fsItalic);
    chkUnderline->setChecked(style & TReportObject::fsUnderline);
    ShowSwatch(btnFontColor, ReportColor(object->FontColor()));
    cobHAlign->setCurrentIndex(static_cast<int>(object->HAlign()));
    cobVAlign->setCurrentIndex(static_cast<int>(object->VAlign()));
    const int sides = object->FrameTyp();
    chkFrameLeft->setChecked(sides & TReportObject::ftLeft);
    chkFrameTop->setChecked(sides & TReportObject::ftTop);
    chkFrameRight->setChecked(sides & TReportObject::ftRight);
    chkFrameBottom->setChecked(sides & TReportObject::ftBottom);
    SetValue(edtFrameWidth, object->Number(QStringLiteral("Frame.Width"), 1));
    // A line without Frame.Color shows its Color instead. Once the operator picks a colour here,
    // Frame.Color is written and takes precedence.
    const qint64 lineColor = object->Kind() == TKind::Line && !object->HasAttribute(QStringLiteral("Frame.Color"))
                                 ? object->Integer(QStringLiteral("Color"))
                                 : object->Integer(QStringLiteral("Frame.Color"));
    ShowSwatch(btnFrameColor, ReportColor(lineColor));
    const QColor fill = ReportColor(object->FillColor());
    // Full transparency stands for no fill. The colour button is locked in that case, so the fill
    // must be switched on before a colour can be chosen.
    chkFill->setChecked(fill.alpha() > 0);
    btnFillColor->setEnabled(fill.alpha() > 0);
    ShowSwatch(btnFillColor, fill);
    chkWordWrap->setChecked(object->WordWrap());
    // The remainder of a negative number is negative in C++, hence the added 360: -90 becomes 270,
    // and 450 becomes 90.
    SetValue(spnRotation, ((object->Rotation() % 360) + 360) % 360);
    SetText(edtFileLink, object->FileLink());
    chkStretched->setChecked(object->Stretched());
    chkKeepAspectRatio->setChecked(object->KeepAspectRatio());
    chkCenter->setChecked(object->Center());
    btnClearPicture->setEnabled(object->HasAttribute(QStringLiteral("Picture.PropData")));
    // A shape beyond the three known names leaves the box empty. Nothing is written for it, so the
    // object keeps its shape until the operator picks one.
    const int shape = static_cast<int>(object->ShapeKind());
    cobShape->setCurrentIndex(shape < ShapeNames.size() ? shape : -1);

    // The list is rebuilt for the selected object, since its own data set may have to be added.
    // The changes of index this causes do not raise activated, so no edit follows.
    cobDataSet->clear();
    cobDataSet->addItem(QStringLiteral("(keine)"), QString());
    QStringList names = FDatasets;
    const QString bound = object->DataSetName();
    // A data set that the template names but the panel was not given is added, so the binding is
    // shown and not mistaken for none.
    if (!bound.isEmpty() && !names.contains(bound, Qt::CaseInsensitive))
        names.append(bound);
    for (const QString &name : names)
        cobDataSet->addItem(name, name);
    // The match ignores case, like the check above: "personen" in the template finds the entry
    // "Personen" and adds no second one. If nothing is found, -1 is raised to 0, the entry
    // "(keine)".
    const int boundIndex = bound.isEmpty() ? 0 : cobDataSet->findData(bound, Qt::UserRole, Qt::MatchFixedString);
    cobDataSet->setCurrentIndex(qMax(0, boundIndex));
    SetText(edtFilter, object->Filter());
}
