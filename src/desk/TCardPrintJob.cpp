#include "desk/TCardPrintJob.h"

#include "db/USaltoSearch.h"
#include "desk/TPersonDataset.h"
#include "foundation/EBadgoraError.h"
#include "foundation/UFolders.h"
#include "foundation/ULog.h"
#include "foundation/UOperatorDialogs.h"
#include "foundation/UProgress.h"
#include "foundation/USettings.h"
#include "persons/TPersonTable.h"
#include "persons/TPrintedList.h"
#include "reports/TReportEngine.h"
#include "reports/TdtmReport.h"

#include <QDir>
#include <QEventLoop>
#include <QFileInfo>
#include <QScopeGuard>
#include <QTimer>

#include <chrono>

namespace {

const QString cSectionBadgora = QStringLiteral("Badgora");
const QString cPrintingCard = QStringLiteral("Drucke Ausweis...");
constexpr int cDefaultTimerPrint = 20;

TReportEngine &Engine()
{
    if (!oReportEngine)
        throw EBadgoraError(QStringLiteral("Das Berichtsmodul ist nicht angelegt."));
    return *oReportEngine;
}

} // namespace

TCardPrintJob::TCardPrintJob(TPersonTable &ATable, TPrintedList &APrinted, IReportSelection &ASelection)
    : FTable(ATable), FPrinted(APrinted), FSelection(ASelection), FWait(&TCardPrintJob::WaitProcessingEvents)
{
}

TCardPrintJob::~TCardPrintJob()
{
    // The engine's data pipe must not point at a data set that is gone.
    if (FPersonen && oReportEngine && dtmReport && dtmReport->frxDBDataset1.DataSet == FPersonen.get())
        oReportEngine->AddDataSet(nullptr, QString());
}

QString TCardPrintJob::ReportFolder()
{
    return ProgramFolder() + QStringLiteral("reports_benutzer") + QDir::separator() + QStringLiteral("Auswertungen") +
           QDir::separator();
}

QString TCardPrintJob::DefaultReportPath()
{
    return ReportFolder() + ReadConfigIni(QStringLiteral("REPORTE"), QStringLiteral("DEFAULT_REPORT_Auswertungen"));
}

int TCardPrintJob::TimerPrintSeconds()
{
    // A negative wait cannot be waited; it counts as none. A huge one would overflow the timer's
    // milliseconds into a wait that never ends: it counts as the longest allowed.
    return ReadConfigSeconds(cSectionBadgora, QStringLiteral("TimerPrint"), cDefaultTimerPrint, cMaxTimerPrintSeconds);
}

void TCardPrintJob::WaitProcessingEvents(int ASeconds)
{
    if (ASeconds <= 0)
        return;
    QEventLoop loop;
    QTimer::singleShot(std::chrono::seconds(ASeconds), &loop, &QEventLoop::quit);
    loop.exec(QEventLoop::ExcludeUserInputEvents);
}

TPersonDataset &TCardPrintJob::PersonenOf(TPersonTable &ATable)
{
    if (!FPersonen || FPersonenTable != &ATable) {
        FPersonen = std::make_unique<TPersonDataset>(ATable);
        FPersonenTable = &ATable;
    }
    return *FPersonen;
}

bool TCardPrintJob::PrintIdCard(const QString &AExtUserID, TPersonTable &ATable, QString &AError,
                                const QString &AReportPath, bool APreview)
{
    AError.clear();
    ShowProgress(cPrintingCard, 2);
    ATable.BeginUpdate();
    const auto finally = qScopeGuard([&ATable] {
        CloseProgress();
        ATable.EndUpdate();
    });

    const QString reportPath = AReportPath.isEmpty() ? DefaultReportPath() : AReportPath;
    const QString printer = ReadConfigIni(cSectionBadgora, QStringLiteral("Printer"));
    // Without a stored file name the default path names the folder, which counts as missing too.
    if (!QFileInfo(reportPath).isFile()) {
        AError = QStringLiteral("Reportdatei ") + reportPath +
                 QStringLiteral(" ist nicht vorhanden. Bitte definieren Sie unter \"Reporte\" einen Standard-Report.");
        return false;
    }

    TReportEngine &engine = Engine();
    engine.LadeReport(reportPath);
    engine.VariableHinzu(QStringLiteral("KorvelIT"), QStringLiteral("ID"), AExtUserID, true);
    const QString photoPath = DataFolder() + FetchPhoto(AExtUserID);
    engine.VariableHinzu(QStringLiteral("KorvelIT"), QStringLiteral("FotoPath"), photoPath, true);
    engine.AddDataSet(&PersonenOf(ATable), QStringLiteral("Personen"));

    bool printed = true;
    if (APreview) {
        engine.VorschauReport();
    } else {
        UpdateProgress(cPrintingCard, 1);
        // A cancelled print dialog printed no card: no wait for the printer, and no mark.
        printed = engine.DruckeReport(1, printer, QString());
        if (printed)
            FWait(TimerPrintSeconds());
    }
    DeletePhotoFiles();
    return printed;
}

bool TCardPrintJob::PrintCardAndMark(const QString &AExtUserID)
{
    QString reportPath;
    if (oReportLst.size() > 1) {
        reportPath = SelectReport();
        if (reportPath.isEmpty())
            return false;
    }
    QString error;
    bool printed = false;
    // A printer that is gone or a damaged template stops this card only; a run goes on with the next person,
    // so the print's exception becomes this card's shown message here.
    try {
        printed = PrintIdCard(AExtUserID, FTable, error, reportPath, false);
    } catch (const EBadgoraError &failure) {
        error = failure.Message();
    }
    if (!printed) {
        if (!error.isEmpty())
            ShowError(error);
        return false;
    }
    if (!FPrinted.Contains(AExtUserID)) {
        FPrinted.Add(AExtUserID);
        RefreshPrintedMark(FTable, FPrinted, AExtUserID);
    }
    return true;
}

QString TCardPrintJob::SelectReport()
{
    return FSelection.ChooseReport(oReportLst, sDefaultReport);
}

void TCardPrintJob::LoadReportList()
{
    oReportLst.clear();
    sDefaultReport = DefaultReportPath();
    if (!ReadConfigBool(cSectionBadgora, QStringLiteral("UsingReportSelector"), false))
        return;
    const QString folder = ReportFolder();
    // Formed like sDefaultReport, so the selection can preselect the default by exact comparison.
    const QStringList files = QDir(folder).entryList({QStringLiteral("*.fr3")}, QDir::Files, QDir::Name);
    for (const QString &file : files) {
        QString designation;
        // Of two templates with the same designation the first one found is offered.
        if (ReportDesignation(folder + file, designation) && ReportPathOf(oReportLst, designation).isEmpty())
            oReportLst.append(qMakePair(designation, folder + file));
    }
}

bool TCardPrintJob::ReportDesignation(const QString &AReportPath, QString &ADesignation)
{
    ADesignation.clear();
    if (!QFileInfo(AReportPath).isFile())
        return false;
    TReportEngine &engine = Engine();
    // A damaged template is left out of the list instead of stopping the window's start; the log says why.
    try {
        engine.LadeReport(AReportPath);
    } catch (const EBadgoraError &error) {
        WriteDailyLog(error.Message(), cKorvelLog);
        return false;
    }
    ADesignation = engine.GibReportBezeichnung();
    return !ADesignation.isEmpty();
}
