#include "UIssueCommands.h"

#include "UCtlSupport.h"

#include "db/TdtmDB.h"
#include "desk/IPersonView.h"
#include "desk/IReportSelection.h"
#include "desk/ISignatureCapture.h"
#include "desk/TCardPrintJob.h"
#include "desk/TDeskWorkflows.h"
#include "desk/TPersonSession.h"
#include "desk/USALTOInterface.h"
#include "foundation/EBadgoraError.h"
#include "foundation/UOperatorDialogs.h"
#include "persons/TPersonTable.h"
#include "persons/TPrintedList.h"
#include "print/TPrintPlugin.h"
#include "reports/TRendererPages.h"
#include "reports/TReportEngine.h"
#include "reports/TReportRenderer.h"
#include "reports/TdtmReport.h"

#include <QCommandLineParser>
#include <QDir>
#include <QFileInfo>
#include <QScopeGuard>

#include <optional>

namespace {

// One line of output for a message that may span several.
QString OneLine(const QString &AText)
{
    QString text = AText;
    text.replace(QStringLiteral("\r\n"), QStringLiteral(" ")).replace(QLatin1Char('\r'), QLatin1Char(' '));
    return text.replace(QLatin1Char('\n'), QLatin1Char(' ')).simplified();
}

// An ExtUserID comes from SALTO; as a file name it must stay in its folder and be valid everywhere.
QString FileNameOf(const QString &AExtUserID)
{
    QString name;
    for (const QChar c : AExtUserID)
        name += (c.unicode() < 0x20 || QStringLiteral("\\/:*?\"<>|").contains(c)) ? QLatin1Char('_') : c;
    if (name.isEmpty() || name == QStringLiteral(".") || name == QStringLiteral(".."))
        name = QStringLiteral("_") + name;
    return name + QStringLiteral(".pdf");
}

// The operator at the terminal: confirmations are answered yes, the question about a medium already held as
// --replace says (or on the terminal), so is the one about a blocked or expired person (ask: on the terminal,
// else no), input boxes are cancelled. Messages go to standard error; the last
// error is kept for the person's line.
class TBatchDialogs : public IOperatorDialogs {
public:
    enum class TReplace { Ask, All, Never };
    explicit TBatchDialogs(TReplace AReplace) : FReplace(AReplace) {}

    QString cLastError;

    void ShowInfo(const QString &AText) override { Err() << OneLine(AText) << Qt::endl; }
    bool AskYesNo(const QString &AText) override
    {
        Err() << OneLine(AText) << " Ja" << Qt::endl;
        return true;
    }
    // Whether a blocked or expired person gets a medium all the same: asked at the terminal when the run asks
    // there anyway, otherwise the question's default "Nein".
    bool AskYesNoDefaultNo(const QString &AText) override
    {
        if (FReplace == TReplace::Ask)
            return FConsole.AskYesNo(AText);
        Err() << OneLine(AText) << " Nein" << Qt::endl;
        return false;
    }
    void ShowError(const QString &AText) override
    {
        cLastError = OneLine(AText);
        Err() << "Fehler: " << cLastError << Qt::endl;
    }
    int MessageDlgCaptions(const QString &AText, const TMsgDlgButtons &AButtons, const QStringList &ACaptions) override
    {
        // The answer is found by its caption, so it holds whatever button kind carries it.
        const QString wanted = FReplace == TReplace::All     ? QStringLiteral("Ja alle")
                               : FReplace == TReplace::Never ? QStringLiteral("Nie")
                                                             : QString();
        const QStringList captions = ButtonCaptions(AButtons, ACaptions);
        const qsizetype index = wanted.isEmpty() ? -1 : captions.indexOf(wanted);
        if (index < 0)
            return FConsole.MessageDlgCaptions(AText, AButtons, ACaptions);
        Err() << OneLine(AText) << ' ' << wanted << Qt::endl;
        return ModalResultOf(*std::next(AButtons.begin(), index));
    }
    bool InputQuery(const QString &, const QString &, QString &) override { return false; }

private:
    TReplace FReplace;
    TConsoleDialogs FConsole;
};

// There is no pad at the terminal: the run goes on without a new signature.
class TSkippedSignature : public ISignatureCapture {
public:
    bool CaptureSignature(const QString &AExtUserID, const QString &) override
    {
        Err() << AExtUserID << ": Unterschrift übersprungen (kein Unterschriftenpad)" << Qt::endl;
        return true;
    }
};

// The default card template only: nothing to choose at the terminal.
class TDefaultReportSelection : public IReportSelection {
public:
    QString ChooseReport(const TReportList &, const QString &ADefaultReport) override { return ADefaultReport; }
};

// Cards go to the printer the settings name (the system's default printer when none is named), never
// through a dialog; or, with a PDF target, into a file.
class TBatchReportFrontEnd : public IReportFrontEnd {
public:
    // A file for every card: ADir/<ExtUserID>.pdf.
    void SetPdfDir(const QString &ADir) { FcPdfDir = ADir; }
    void SetPdfFile(const QString &AFile) { FcPdfFile = AFile; }
    bool WritesPdf() const { return !FcPdfDir.isEmpty() || !FcPdfFile.isEmpty(); }
    // The person whose card comes next; names the file in the PDF folder.
    void SetPerson(const QString &AExtUserID) { FcPerson = AExtUserID; }
    // Where the last card went: a PDF file or a printer's name.
    const QString &LastOutput() const { return FcLastOutput; }

    bool Print(TReportRenderer &ARenderer, const TReportPrintOptions &AOptions) override
    {
        FcLastOutput.clear();
        if (WritesPdf()) {
            const QString path =
                FcPdfFile.isEmpty() ? QDir(FcPdfDir).absoluteFilePath(FileNameOf(FcPerson)) : FcPdfFile;
            QString error;
            TReportPdfInfo info;
            info.Title = AOptions.JobName;
            if (!ARenderer.ExportPdf(path, error, info))
                throw EBadgoraError(error);
            FcLastOutput = QDir::toNativeSeparators(QFileInfo(path).absoluteFilePath());
            return true;
        }
        TReportPrintOptions options = AOptions;
        QString error;
        if (options.Printer.isEmpty() && !TPrintPlugin::DefaultPrinter(options.Printer, error))
            throw EBadgoraError(error);
        if (options.Printer.isEmpty())
            throw EBadgoraError(QStringLiteral("Es ist kein Kartendrucker eingestellt und kein Standarddrucker "
                                               "vorhanden."));
        TRendererPages pages(ARenderer);
        if (!TPrintPlugin::Print(pages, options, error))
            throw EBadgoraError(error);
        FcLastOutput = options.Printer;
        return true;
    }
    void Preview(TReportRenderer &, const TReportPrintOptions &) override
    {
        throw EBadgoraError(QStringLiteral("Die Druckvorschau gibt es nur im Programm."));
    }
    bool Design(TReportTemplate &, QString &, const QString &, const IReportContext &,
                const TReportDatasetList &) override
    {
        throw EBadgoraError(QStringLiteral("Den Designer gibt es nur im Programm."));
    }
    QString ChooseReportFile(const QString &) override { return QString(); }

private:
    QString FcPdfDir;
    QString FcPdfFile;
    QString FcPerson;
    QString FcLastOutput;
};

// The program's modules as the start-up makes them, for as long as a command runs.
class TDeskModules {
public:
    TDeskModules() { CreateReportModule(); }
    ~TDeskModules()
    {
        SetReportFrontEnd(nullptr);
        FreeReportModule();
    }
    TDeskModules(const TDeskModules &) = delete;
    TDeskModules &operator=(const TDeskModules &) = delete;

    // Connects the databases that are switched on; false with the message on standard error.
    bool ConnectDatabases()
    {
        if (TdtmDB::UseDB() && !oDB->ConnectDB()) {
            Err() << "Fehler DB: " << OneLine(oDB->LastError()) << Qt::endl;
            return false;
        }
        if (TdtmDB2::UseDB() && (!oDB2->ConnectDB() || !oDB2->CreateDB())) {
            Err() << "Fehler DB: " << OneLine(oDB2->LastError()) << Qt::endl;
            return false;
        }
        return true;
    }

private:
    TdtmDB FdtmDB;
    TdtmDB2 FdtmDB2;
};

// printed.txt as the program keeps it; false with the message on standard error.
bool SavePrinted(TPrintedList &APrinted)
{
    QString error;
    if (APrinted.Save(error))
        return true;
    Err() << "Fehler: " << OneLine(error) << Qt::endl;
    return false;
}

// What became of one person of the batch; printed as its line once it is settled.
struct TPersonLine {
    enum class TState { Waiting, Encoded, Done, Skipped, Failed };
    QString cExtUserID;
    TState State = TState::Waiting;
    QStringList Notes;
    bool bShown = false;

    // Prints the line once the person's outcome is settled, so a long batch shows its progress.
    void ShowWhenSettled()
    {
        if (bShown || State == TState::Waiting || State == TState::Encoded)
            return;
        Out() << cExtUserID << '\t' << StateText() << '\t' << Notes.join(QStringLiteral(", ")) << Qt::endl;
        bShown = true;
    }

    QString StateText() const
    {
        switch (State) {
        case TState::Done:
            return QStringLiteral("erledigt");
        case TState::Skipped:
            return QStringLiteral("übersprungen");
        default:
            return QStringLiteral("Fehler");
        }
    }
};

// What "issue" was asked for.
struct TIssueOptions {
    QStringList ExtUserIDs; // each person once, in the order given
    TBatchDialogs::TReplace Replace = TBatchDialogs::TReplace::Ask;
    bool bPrint = true;
    std::optional<QString> PdfDir; // the cards as PDF files there instead of printed
};

// The arguments of "issue" read into AIssue; false for a call that does not fit.
bool ParseIssueOptions(const QStringList &AValues, const QCommandLineParser &AOptions, TIssueOptions &AIssue)
{
    AIssue.bPrint = !AOptions.isSet(QStringLiteral("no-print"));
    if (AOptions.isSet(QStringLiteral("pdf-dir"))) {
        if (!AIssue.bPrint)
            return false;
        AIssue.PdfDir = AOptions.value(QStringLiteral("pdf-dir"));
    }
    const QString replace = AOptions.value(QStringLiteral("replace"));
    if (replace == QStringLiteral("all"))
        AIssue.Replace = TBatchDialogs::TReplace::All;
    else if (replace == QStringLiteral("never"))
        AIssue.Replace = TBatchDialogs::TReplace::Never;
    else if (AOptions.isSet(QStringLiteral("replace")) && replace != QStringLiteral("ask"))
        return false;
    for (const QString &id : AValues) {
        if (!AIssue.ExtUserIDs.contains(id, Qt::CaseInsensitive))
            AIssue.ExtUserIDs.append(id);
    }
    return true;
}

// The batch's operator dialogs, for as long as it runs.
class TInstalledDialogs {
public:
    explicit TInstalledDialogs(std::shared_ptr<IOperatorDialogs> ADialogs) { SetOperatorDialogs(std::move(ADialogs)); }
    ~TInstalledDialogs() { SetOperatorDialogs({}); }
    TInstalledDialogs(const TInstalledDialogs &) = delete;
    TInstalledDialogs &operator=(const TInstalledDialogs &) = delete;
};

// One "issue" run: the desk's session, print job and workflows as the program wires them, without windows.
class TIssueBatch {
public:
    TIssueBatch(const TIssueOptions &AOptions, std::shared_ptr<IShip> AShip);
    TIssueBatch(const TIssueBatch &) = delete;
    TIssueBatch &operator=(const TIssueBatch &) = delete;

    // The PDF folder, the databases, the printed marks, SALTO and its persons; false after the message.
    bool SetUp();
    // Assigns and prints person by person; each line shows as soon as its outcome is settled.
    void Run();
    // The lines still open, and the exit code: 0 when every person is done and the marks are saved.
    int Summary();

private:
    void Report(const QString &AExtUserID, TDeskWorkflows::TIssueStep AStep, const QString &AText);
    // The table's own spelling of an ID leads to the line of the spelling given.
    TPersonLine *LineOf(const QString &AExtUserID);

    const TIssueOptions &FOptions;
    std::shared_ptr<TBatchDialogs> FDialogs;
    TInstalledDialogs FInstalledDialogs;
    TDeskModules FModules;
    TBatchReportFrontEnd FFrontEnd;
    TPersonTable FTable;
    TPrintedList FPrinted;
    TPlainPersonView FView;
    TPersonSession FSession;
    TDefaultReportSelection FSelection;
    TCardPrintJob FPrintJob;
    TSkippedSignature FCapture;
    TDeskWorkflows FWorkflows;
    QList<TPersonLine> FLines;
    std::optional<QString> FStopped; // why the run ended before its last person
    bool FbSaved = false;
};

TIssueBatch::TIssueBatch(const TIssueOptions &AOptions, std::shared_ptr<IShip> AShip)
    : FOptions(AOptions), FDialogs(std::make_shared<TBatchDialogs>(AOptions.Replace)), FInstalledDialogs(FDialogs),
      FSession(FTable, FPrinted, FView, std::move(AShip)), FPrintJob(FTable, FPrinted, FSelection),
      FWorkflows(FSession, FPrintJob, FView, FCapture)
{
}

bool TIssueBatch::SetUp()
{
    if (FOptions.PdfDir && !QDir().mkpath(*FOptions.PdfDir)) {
        Err() << "Fehler: Der Ordner \"" << QDir::toNativeSeparators(*FOptions.PdfDir)
              << "\" kann nicht angelegt werden." << Qt::endl;
        return false;
    }
    if (FOptions.PdfDir)
        FFrontEnd.SetPdfDir(*FOptions.PdfDir);
    SetReportFrontEnd(&FFrontEnd);
    if (!FModules.ConnectDatabases())
        return false;
    FPrinted.Load();
    if (!FSession.CheckShipConnection())
        return false;
    FSession.LoadPersons();
    if (FFrontEnd.WritesPdf())
        FPrintJob.SetWait([](int) {});
    FWorkflows.SetPrintCards(FOptions.bPrint);
    FWorkflows.SetIssueReport([this](const QString &AExtUserID, TDeskWorkflows::TIssueStep AStep,
                                     const QString &AText) { Report(AExtUserID, AStep, AText); });
    return true;
}

void TIssueBatch::Run()
{
    QList<int> rows;
    for (const QString &id : FOptions.ExtUserIDs) {
        TPersonLine &line = FLines.emplace_back();
        line.cExtUserID = id;
        const int index = FTable.FindExtUserID(id);
        const int row = index < 0 ? -1 : FTable.VisibleRowOf(index);
        if (row < 0) {
            line.State = TPersonLine::TState::Failed;
            line.Notes << QStringLiteral("Fehler: keine Person mit dieser ExtUserID in SALTO");
            line.ShowWhenSettled();
        } else {
            rows.append(row);
        }
    }
    // The batch's action runner, as the window's guarded actions are: a run that cannot go on ends here, and
    // the marks of the cards done so far are saved and the summary says where it stopped.
    try {
        if (!rows.isEmpty())
            FWorkflows.AssignAndPrint(rows);
    } catch (const EBadgoraError &error) {
        FStopped = OneLine(error.Message());
    }
    FbSaved = SavePrinted(FPrinted);
}

int TIssueBatch::Summary()
{
    using T = TPersonLine::TState;
    bool allDone = FbSaved;
    bool stopShown = false;
    for (TPersonLine &line : FLines) {
        if (line.State == T::Encoded) {
            // The run stopped while this person's card was printed.
            line.State = T::Failed;
            line.Notes << QStringLiteral("Karte nicht gedruckt: ") + FStopped.value_or(QString());
            stopShown = true;
        } else if (line.State == T::Waiting) {
            line.State = T::Failed;
            line.Notes << QStringLiteral("nicht bearbeitet");
        }
        line.ShowWhenSettled();
        allDone = allDone && line.State != T::Failed;
    }
    if (FStopped && !stopShown)
        Err() << "Fehler: " << *FStopped << Qt::endl;
    return allDone ? 0 : 1;
}

void TIssueBatch::Report(const QString &AExtUserID, TDeskWorkflows::TIssueStep AStep, const QString &AText)
{
    using S = TDeskWorkflows::TIssueStep;
    using T = TPersonLine::TState;
    TPersonLine *line = LineOf(AExtUserID);
    if (!line) {
        // A card taken from someone outside the batch.
        Err() << AExtUserID << ": Medium entzogen, die Karte gehört jetzt " << AText << Qt::endl;
        return;
    }
    switch (AStep) {
    case S::Skipped:
        line->State = T::Skipped;
        line->Notes << QStringLiteral("hat bereits ein Medium, nicht ersetzt");
        break;
    case S::Declined:
        line->State = T::Skipped;
        line->Notes << QStringLiteral("in SALTO gesperrt oder Zutritt abgelaufen, kein Medium erstellt");
        break;
    case S::MediumWithdrawn:
        line->Notes << (AText.isEmpty() ? QStringLiteral("altes Medium entzogen")
                                        : QStringLiteral("Medium entzogen, die Karte gehört jetzt ") + AText);
        break;
    case S::Failed:
        line->State = T::Failed;
        line->Notes << QStringLiteral("Fehler: ") + OneLine(AText);
        break;
    case S::Encoded:
        line->State = FOptions.bPrint ? T::Encoded : T::Done;
        line->Notes << QStringLiteral("Medium erstellt");
        FFrontEnd.SetPerson(AExtUserID);
        FDialogs->cLastError.clear();
        break;
    case S::Printed:
        line->State = T::Done;
        line->Notes << (FFrontEnd.WritesPdf() ? QStringLiteral("Karte als PDF: ")
                                              : QStringLiteral("Karte gedruckt: ")) +
                           FFrontEnd.LastOutput();
        break;
    case S::NotPrinted:
        line->State = T::Failed;
        line->Notes << QStringLiteral("Karte nicht gedruckt") +
                           (FDialogs->cLastError.isEmpty() ? QString() : QStringLiteral(": ") + FDialogs->cLastError);
        break;
    }
    line->ShowWhenSettled();
}

TPersonLine *TIssueBatch::LineOf(const QString &AExtUserID)
{
    for (TPersonLine &line : FLines) {
        if (line.cExtUserID.compare(AExtUserID, Qt::CaseInsensitive) == 0)
            return &line;
    }
    return nullptr;
}

} // namespace

int CmdIssue(const QStringList &AValues, const QCommandLineParser &AOptions)
{
    TIssueOptions options;
    if (!ParseIssueOptions(AValues, AOptions, options))
        return cWrongCall;
    TIssueBatch batch(options, ShipFor(AOptions));
    if (!batch.SetUp())
        return 1;
    batch.Run();
    return batch.Summary();
}

int CmdPrintCard(const QStringList &AValues, const QCommandLineParser &AOptions)
{
    const bool hasPdf = AOptions.isSet(QStringLiteral("pdf"));
    const QString pdf = AOptions.value(QStringLiteral("pdf"));
    const auto ship = ShipFor(AOptions);
    const QString id = AValues.first();

    TDeskModules modules;
    TBatchReportFrontEnd frontEnd;
    if (hasPdf)
        frontEnd.SetPdfFile(pdf);
    frontEnd.SetPerson(id);
    SetReportFrontEnd(&frontEnd);
    if (!modules.ConnectDatabases())
        return 1;

    TPersonTable table;
    table.Open();
    QString error;
    if (!ship->GetUserToTab(error, table, id)) {
        Err() << "Fehler SALTO: " << OneLine(error) << Qt::endl;
        return 1;
    }
    if (table.RowCount() == 0) {
        Err() << "Kein Benutzer mit der ExtUserID " << id << Qt::endl;
        return 1;
    }
    const QString extUserID = table.Text(0, TPersonField::cExtUserID);

    TPrintedList printed;
    printed.Load();
    TDefaultReportSelection selection;
    TCardPrintJob printJob(table, printed, selection);
    // Nothing follows this card, so there is nothing to wait for.
    printJob.SetWait([](int) {});
    if (hasPdf) {
        // An exported card is no printed card: no mark.
        if (!printJob.PrintIdCard(extUserID, table, error, QString(), false)) {
            Err() << "Fehler: " << OneLine(error) << Qt::endl;
            return 1;
        }
        Out() << "PDF: " << frontEnd.LastOutput() << Qt::endl;
        return 0;
    }
    if (!printJob.PrintCardAndMark(extUserID))
        return 1;
    if (!SavePrinted(printed))
        return 1;
    Out() << "Karte gedruckt: " << frontEnd.LastOutput() << Qt::endl;
    return 0;
}
