/*
 * Keeps one current report in the module behind dtmReport and drives it from loading to output. A
 * caller loads or empties the template, adds variables and a data set, and then prints, previews,
 * designs or writes a PDF; loading comes first because it clears the variables. Each output call
 * lays the template out anew through PrepareReport and hands the renderer to the front end or to
 * the PDF export. CreateReportModule must run before the engine is used. Printing, preview,
 * designer and file dialog also need an installed front end; the PDF export does not.
 */
#include "reports/TReportEngine.h"

#include "foundation/EBadgoraError.h"
#include "foundation/UFolders.h"
#include "foundation/UOperatorDialogs.h"
#include "reports/TReportRenderer.h"
#include "reports/TdtmReport.h"
#include "reports/UReportFunctions.h"
#include "reports/UReportPdf.h"
#include "reports/UReportUnits.h"

#include <QMetaType>

#include <memory>

// Points at the engine that GEngine owns; null before CreateReportModule and after
// FreeReportModule.
TReportEngine *oReportEngine = nullptr;

namespace {

IReportFrontEnd *GFrontEnd = nullptr;

// Throws instead of returning null, so the callers below can use the reference without a test of
// their own.
TdtmReport &Module()
{
    if (!dtmReport)
        throw EBadgoraError(QStringLiteral("Das Berichtsmodul ist nicht angelegt."));
    return *dtmReport;
}

IReportFrontEnd &FrontEnd()
{
    if (!GFrontEnd)
        throw EBadgoraError(QStringLiteral("Vorschau, Druck und Designer sind ohne Programmfenster nicht verfügbar."));
    return *GFrontEnd;
}

// A text as a literal of the template language: enclosed in single quotes, inner quotes doubled.
QString QuotedLiteral(const QString &AText)
{
    // replace() changes the string in place, hence the copy. O'Neil becomes 'O''Neil', which the
    // expression parser reads back as O'Neil.
    QString text = AText;
    return QLatin1Char('\'') + text.replace(QLatin1Char('\''), QStringLiteral("''")) + QLatin1Char('\'');
}

// A value handed over unchanged becomes the expression that yields it.
QString ValueExpression(const QVariant &AValue)
{
    if (AValue.isNull())
        return QString();
    switch (AValue.typeId()) {
    case QMetaType::Bool:
        return AValue.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
    case QMetaType::Float:
        return ReportFormatNumber(AValue.toDouble());
    // Text is passed on unquoted, as an expression: Meier would be read as the name of a variable.
    // A caller who means the text itself sets bIstString in VariableHinzu.
    default:
        return AValue.toString();
    }
}

// Lays the current template out with its variables and the bound data pipe; earlier prepared pages are
// discarded because every call prepares afresh.
std::unique_ptr<TReportRenderer> PrepareReport()
{
    TdtmReport &module = Module();
    auto renderer = std::make_unique<TReportRenderer>(module.frxRep1, module.Variables());
    for (const auto &dataset : module.Datasets())
        renderer->AddDataset(dataset.first, dataset.second);
    // Called for its effect, not for the number: it lays the report out, so layout errors are
    // thrown here, before a window opens or a file is written.
    renderer->PageCount();
    return renderer;
}

} // namespace

IReportFrontEnd *ReportFrontEnd()
{
    return GFrontEnd;
}

void SetReportFrontEnd(IReportFrontEnd *AFrontEnd)
{
    GFrontEnd = AFrontEnd;
}

// Registration goes through Module(), so the data module must exist before an engine is
// constructed.
TReportEngine::TReportEngine()
{
    RegisterUserFunctions();
}

void TReportEngine::RegisterUserFunctions()
{
    for (const QString &declaration : ReportUserFunctionDeclarations())
        FunktionHinzu(declaration, QStringLiteral("KorvelIT"), QString());
}

void TReportEngine::VariableHinzu(const QString &sKategorie, const QString &sName, const QVariant &vWert, bool bIstString)
{
    // Only a value without a name is refused. A name with a null value is stored with an empty
    // expression, and a call with neither can still add the category.
    if (sName.isEmpty() && !vWert.isNull()) {
        ShowError(QStringLiteral("Die Variable muss einen Namen haben, bzw. sie muss einen Wert haben."));
        return;
    }
    TReportTemplate &report = Module().frxRep1;
    if (!sKategorie.isEmpty())
        report.AddCategory(sKategorie);
    // A nameless variable without a value passes the check but names nothing to add.
    if (sName.isEmpty())
        return;
    report.SetVariable(sKategorie, sName, bIstString ? QuotedLiteral(vWert.toString()) : ValueExpression(vWert));
}

bool TReportEngine::DruckeReport(int iAnzahl, const QString &ADrucker, const QString &AName)
{
    if (iAnzahl < 1) {
        ShowError(QStringLiteral("Die Anzahl der Ausdrucke muss größer als 0 sein."));
        return false;
    }
    TdtmReport &module = Module();
    if (!AName.trimmed().isEmpty())
        module.frxRep1.Root().SetAttribute(QStringLiteral("ReportOptions.Name"), AName.trimmed());

    // This is a reference: the settings stay in the module after the print, and VorschauReport
    // starts from a copy of them.
    TReportPrintOptions &options = module.PrintOptions;
    options.Duplex = false;
    options.Copies = iAnzahl;
    options.Printer = ADrucker;
    // The template's own printer ("Default" means none in particular) is preselected in the dialog.
    const QString own = module.frxRep1.Root().Attribute(QStringLiteral("PrintOptions.Printer")).trimmed();
    options.PreferredPrinter = own.compare(QStringLiteral("Default"), Qt::CaseInsensitive) == 0 ? QString() : own;
    options.JobName = GibReportBezeichnung();

    // Fetched before the layout, so that a program without windows fails at once instead of after
    // laying out the whole report.
    IReportFrontEnd &frontEnd = FrontEnd();
    const std::unique_ptr<TReportRenderer> renderer = PrepareReport();
    return frontEnd.Print(*renderer, options);
}

void TReportEngine::DruckeReportAsPDF(const QString &AFileName)
{
    TdtmReport &module = Module();
    const std::unique_ptr<TReportRenderer> renderer = PrepareReport();
    // Of these settings only title, author and subject reach the export call below; the file name
    // is passed to it separately.
    TdtmReport::TPdfExport &pdf = module.frxPDFExport;
    pdf.ShowDialog = false;
    pdf.FileName = AFileName;
    pdf.DefaultPath = AFileName;
    pdf.EmbeddedFonts = true;
    pdf.OverwritePrompt = false;
    pdf.Title.clear();
    pdf.Author = QStringLiteral("KorvelIT");
    pdf.Subject.clear();
    QString error;
    if (!ExportReportPdf(*renderer, AFileName, error, TReportPdfInfo{pdf.Title, pdf.Author, pdf.Subject}))
        throw EBadgoraError(error);
}

void TReportEngine::VorschauReport()
{
    IReportFrontEnd &frontEnd = FrontEnd();
    TdtmReport &module = Module();
    const std::unique_ptr<TReportRenderer> renderer = PrepareReport();
    // A copy, so that clearing the printer for the preview leaves the module's settings as they
    // were.
    TReportPrintOptions options = module.PrintOptions;
    options.Printer.clear();
    options.JobName = GibReportBezeichnung();
    frontEnd.Preview(*renderer, options);
}

void TReportEngine::LadeReport(const QString &sDateiname)
{
    if (sDateiname.isEmpty()) {
        ShowError(QStringLiteral("Bitte erst einen Dateinamen übergeben."));
        return;
    }
    TdtmReport &module = Module();
    // Loading replaces the current template only once the new one has been read completely.
    module.frxRep1 = TReportTemplate::Load(sDateiname);
    module.cReportFileName = sDateiname;
    // Variables saved in the file are dropped, and so are those set before loading: callers add
    // theirs after this call.
    module.frxRep1.ClearVariables();
    module.bDoublePass = true;
}

void TReportEngine::DesignReport()
{
    IReportFrontEnd &frontEnd = FrontEnd();
    TdtmReport &module = Module();
    // The file name goes in by reference, so a name chosen while saving a new report is kept for
    // the next call.
    frontEnd.Design(module.frxRep1, module.cReportFileName, ReportsFolder(), module.Variables(), module.Datasets());
}

void TReportEngine::SucheUndStarteReport(bool bVorschau, int iAnzahl)
{
    const QString fileName = SucheReport();
    if (fileName.isEmpty())
        return;
    LadeReport(fileName);
    if (bVorschau)
        VorschauReport();
    else
        DruckeReport(iAnzahl, QString(), QString());
}

QString TReportEngine::SucheReport()
{
    return FrontEnd().ChooseReportFile(Module().odReportFilter);
}

void TReportEngine::FunktionHinzu(const QString &sFunktion, const QString &sKategorie, const QString &sBeschreibung)
{
    Module().UserFunctions.append(TdtmReport::TUserFunction{sFunktion, sKategorie, sBeschreibung});
}

QString TReportEngine::GibReportBeschreibung() const
{
    return Module().frxRep1.Description().trimmed();
}

QString TReportEngine::GibReportBezeichnung() const
{
    return Module().frxRep1.Name().trimmed();
}

void TReportEngine::AddPageToReport()
{
    TReportTemplate &report = Module().frxRep1;
    QStringList names;
    for (const TReportObject *page : report.Pages())
        names.append(page->Name());
    // Takes the lowest free number: with Page1 and Page3 present the new page becomes Page2.
    // Letter case is ignored, so PAGE1 also blocks Page1.
    int number = 1;
    while (names.contains(QStringLiteral("Page%1").arg(number), Qt::CaseInsensitive))
        ++number;
    TReportObject page(QStringLiteral("TfrxReportPage"));
    page.SetAttribute(QStringLiteral("Name"), QStringLiteral("Page%1").arg(number));
    page.SetNumber(QStringLiteral("PaperWidth"), 210);
    page.SetNumber(QStringLiteral("PaperHeight"), 297);
    page.SetAttribute(QStringLiteral("PaperSize"), QStringLiteral("9"));
    for (const QString &margin : {QStringLiteral("LeftMargin"), QStringLiteral("RightMargin"),
                                  QStringLiteral("TopMargin"), QStringLiteral("BottomMargin")})
        page.SetNumber(margin, 10);
    page.SetOrientation(TReportObject::TOrientation::Portrait);
    report.Root().Children().append(page);
}

void TReportEngine::AddDataSet(IReportDataset *ADataSet, const QString &AName)
{
    TdtmReport &module = Module();
    // There is a single data pipe: a second call replaces the data set and the name of the first.
    module.frxDBDataset1.DataSet = ADataSet;
    module.frxDBDataset1.UserName = AName;
}

void TReportEngine::NeuerReport()
{
    TdtmReport &module = Module();
    module.frxRep1 = TReportTemplate();
    // An empty name makes the designer ask for one when the new report is saved.
    module.cReportFileName.clear();
}

namespace {
// Declared before the engine because statics are destroyed in reverse order: the engine goes
// first, then the module it works on.
std::unique_ptr<TdtmReport> GModule;
std::unique_ptr<TReportEngine> GEngine;
} // namespace

void CreateReportModule()
{
    GModule = std::make_unique<TdtmReport>();
    // Must be set before the next line, since the engine's constructor already reaches the module
    // through this pointer.
    dtmReport = GModule.get();
    GEngine = std::make_unique<TReportEngine>();
    oReportEngine = GEngine.get();
}

void FreeReportModule()
{
    // Each global pointer is cleared before its object is freed, and the engine goes before the
    // module it depends on.
    oReportEngine = nullptr;
    GEngine.reset();
    dtmReport = nullptr;
    GModule.reset();
}
