/*
 * Carries out the desk actions that encode, withdraw and print media for the rows selected in the
 * grid. An assign run has two passes: the first walks the rows, settles the questions and
 * withdraws old media while it builds a list of ExtUserIDs; the second encodes, prints and
 * refreshes by that list. Row numbers are not used in the second pass, because marking a person
 * may reset the rows. Session, print job, view and signature capture are held by reference and
 * must outlive this object.
 */
#include "desk/TDeskWorkflows.h"

#include "db/TdtmDB.h"
#include "desk/IPersonView.h"
#include "desk/ISignatureCapture.h"
#include "desk/TCardPrintJob.h"
#include "desk/TPersonSession.h"
#include "desk/UServiceRegistry.h"
#include "desk/USignatureRecapture.h"
#include "foundation/UBusyCursor.h"
#include "foundation/UOperatorDialogs.h"
#include "foundation/USettings.h"
#include "persons/TPersonTable.h"

#include <QScopeGuard>
#include <QStringList>

#include <optional>

namespace {

const QString cBadgora = QStringLiteral("Badgora");

// The answers of the question about a medium already held (its buttons: cMediumQuestionButtons).
const int cAnswerJa = ModalResultOf(cBtnReplace);
const int cAnswerJaAlle = ModalResultOf(cBtnReplaceAll);
const int cAnswerNie = ModalResultOf(cBtnKeepAll);
const int cAnswerAbbruch = ModalResultOf(cBtnStopRun);

QString CancelKeyFailed(const QString &AError)
{
    return QStringLiteral("Karte konnte nicht entzogen werden: ") + QLatin1Char('\r') + AError;
}

} // namespace

TDeskWorkflows::TDeskWorkflows(TPersonSession &ASession, TCardPrintJob &APrintJob, IPersonView &AView,
                               ISignatureCapture &ACapture)
    : FSession(ASession), FPrintJob(APrintJob), FView(AView), FCapture(ACapture),
      FToday([] { return QDate::currentDate(); })
{
}

TBadgoraSettings TDeskWorkflows::ReadEncoderSettings()
{
    TBadgoraSettings settings;
    settings.KeyA = ReadConfigIni(cBadgora, QStringLiteral("KeyA"));
    settings.KeyB = ReadConfigIni(cBadgora, QStringLiteral("KeyB"));
    settings.Timeout = ReadConfigIni(cBadgora, QStringLiteral("Timeout"));
    settings.TimerPrint = ReadConfigIni(cBadgora, QStringLiteral("TimerPrint"));
    settings.Encoder = ReadConfigIni(cBadgora, QStringLiteral("Encoder"));
    settings.Printer = ReadConfigIni(cBadgora, QStringLiteral("Printer"));
    return settings;
}

QString TDeskWorkflows::PersonName(int ARow) const
{
    const TPersonTable &table = FSession.Table();
    return table.Text(ARow, TPersonField::cVorname) + QLatin1Char(' ') + table.Text(ARow, TPersonField::cNachname);
}

// Both questions can come up for one person, the block first, and a "no" to either ends the check.
// Nothing is reported here; the caller decides whether a refusal ends the action or only skips the
// person.
bool TDeskWorkflows::CardWanted(int ARow) const
{
    const TPersonTable &table = FSession.Table();
    const QString name = PersonName(ARow);
    if (table.Boolean(ARow, TPersonField::bBanned) &&
        !AskYesNoDefaultNo(name + QStringLiteral(" ist in SALTO gesperrt. Trotzdem ein Medium erstellen?")))
        return false;
    // A person without an end date never expires.
    const QDate until = table.Date(ARow, TPersonField::dZutrittBis);
    // The end date itself still counts as valid: access ending today raises no question, access
    // that ended yesterday does.
    if (until.isValid() && until < FToday() &&
        !AskYesNoDefaultNo(QStringLiteral("Der Zutritt von ") + name + QStringLiteral(" endete am ") +
                           until.toString(QStringLiteral("dd.MM.yyyy")) +
                           QStringLiteral(". Trotzdem ein Medium erstellen?")))
        return false;
    return true;
}

// Without a listener, as in the window, this does nothing, so callers need not check first.
void TDeskWorkflows::Report(const QString &AExtUserID, TIssueStep AStep, const QString &AText) const
{
    if (FIssueReport)
        FIssueReport(AExtUserID, AStep, AText);
}

void TDeskWorkflows::AssignAndPrint(const QList<int> &ASelectedRows, const TEnableAction &AEnableAction)
{
    // This check stands before the guard below is set up, so a disabled encoder leaves cursor,
    // action and search filter untouched.
    if (!ReadConfigBool(cBadgora, QStringLiteral("EncoderActive"), false)) {
        ShowError(QStringLiteral("Encoder deaktiviert, bitte Einstellungen prüfen!"));
        return;
    }

    // Held in an optional so that the guard can end the busy cursor at a chosen moment, before the
    // filter is applied, instead of at the end of the scope.
    std::optional<TBusyCursor> busy;
    busy.emplace();
    if (AEnableAction)
        AEnableAction(false);
    // Runs on every way out, an exception included, in the order the operator sees it.
    const auto finish = qScopeGuard([&] {
        if (AEnableAction)
            AEnableAction(true);
        busy.reset();
        // The filter comes last because it may change which rows are visible, while the first pass
        // still reads the table by visible row number.
        FSession.ApplySearchFilter(FView.SearchText());
    });

    TPersonTable &table = FSession.Table();
    QStringList workList;
    const qsizetype count = ASelectedRows.size();
    if (count == 0)
        return;

    if (count == 1) {
        const int row = ASelectedRows.first();
        const QString extUserID = table.Text(row, TPersonField::cExtUserID);
        const QString name = PersonName(row);
        // A blocked or expired person is asked about before signing for a card they may not get.
        if (!CardWanted(row)) {
            Report(extUserID, TIssueStep::Declined);
            return;
        }
        // Signatures are asked for only with a single person and only while the signature database
        // is in use. A cancelled capture ends the run before any medium is touched.
        if (TdtmDB2::UseDB() && SignatureCaptureWanted(extUserID) && !FCapture.CaptureSignature(extUserID, name))
            return;
        if (!AskYesNo(QStringLiteral("Möchten Sie jetzt das Medium für \"") + name + QStringLiteral("\" erstellen?")))
            return;
    } else if (!AskYesNo(QStringLiteral("Möchten Sie jetzt das Medium für ") + QString::number(count) +
                         QStringLiteral(" Personen erstellen?"))) {
        return;
    }

    // Kept outside the loop so that "Ja alle" and "Nie" hold for the rest of the run. With three
    // holders A, B and C, "Ja alle" at A withdraws all three without asking again, whereas "Ja" or
    // "Nein" at A brings the question back at B.
    int answer = mrNone;
    for (const int row : ASelectedRows) {
        const QString extUserID = table.Text(row, TPersonField::cExtUserID);
        const QString romCode = table.Text(row, TPersonField::cRomCode);
        // A single person was already asked about above; with several, a refusal drops only this
        // person.
        if (count > 1 && !CardWanted(row)) {
            Report(extUserID, TIssueStep::Declined);
            continue;
        }
        if (!romCode.isEmpty() && answer != cAnswerJaAlle && answer != cAnswerNie)
            answer = MessageDlgCaptions(PersonName(row) +
                                            QStringLiteral(" hat bereits ein Medium. Möchten Sie ein neues Medium "
                                                           "erstellen?"),
                                        cMediumQuestionButtons,
                                        {QStringLiteral("Ja"), QStringLiteral("Ja alle"), QStringLiteral("Nein"),
                                         QStringLiteral("Nie"), QStringLiteral("Abbruch")});
        // Stops before anything is encoded, but media already withdrawn for earlier rows stay
        // withdrawn.
        if (answer == cAnswerAbbruch)
            return;
        // Persons without a medium join the list whatever the last answer was, so "Nie" spares
        // only those who hold one.
        if (romCode.isEmpty()) {
            workList.append(extUserID);
        } else if (answer == cAnswerJa || answer == cAnswerJaAlle) {
            QString error;
            // The old medium must be withdrawn before the person joins the work list. A failure
            // ends the whole run, with no card encoded yet.
            if (!FSession.Ship().SetUserCancelKey(error, extUserID)) {
                Report(extUserID, TIssueStep::Failed, CancelKeyFailed(error));
                ShowError(CancelKeyFailed(error));
                return;
            }
            // Noted straight after the withdrawal, so the session does not go on showing a code
            // that SALTO no longer holds, even if the run stops later.
            FSession.NoteRomCode(extUserID, QString());
            Report(extUserID, TIssueStep::MediumWithdrawn);
            workList.append(extUserID);
        } else {
            Report(extUserID, TIssueStep::Skipped);
        }
    }

    // A card fed while SALTO cannot be reached would be lost: the connection is checked before the first one.
    if (!workList.isEmpty() && !FSession.CheckShipConnection())
        return;

    // The encoder keeps the map's address only for this run, during which the session outlives it.
    const std::unique_ptr<IEncoder> encoder = TServiceRegistry::Instance().NewEncoder();
    // The map and the settings are handed over before the first card; the settings are read anew
    // for each run, so changes in CONFIG.INI take effect with the next one.
    encoder->SetRomCodeMap(&FSession.oRomCodes);
    encoder->Init(ReadEncoderSettings());
    for (const QString &extUserID : std::as_const(workList)) {
        QString result;
        QString removed;
        // The third argument receives the ExtUserID of a person whose medium the encoder withdrew,
        // and it may be filled even when encoding fails. That is why it is handled before the
        // result is checked.
        const bool encoded = encoder->PrintAndEncode(extUserID, result, removed);
        // The card the encoder withdrew is nobody's now, also when the refresh below cannot reach SALTO.
        if (!removed.isEmpty())
            FSession.NoteRomCode(removed, QString());
        // An encoding failure ends the run: with A, B and C in the list and a failure at B, A
        // keeps the finished card and C is not started.
        if (!encoded) {
            // The rows show what SALTO holds after the failed attempt before the operator reads why.
            FSession.RefreshPersonKey(extUserID, false);
            if (!removed.isEmpty())
                FSession.RefreshPersonKey(removed, false);
            Report(extUserID, TIssueStep::Failed, result);
            ShowError(result);
            return;
        }
        Report(extUserID, TIssueStep::Encoded, result);
        if (!removed.isEmpty())
            Report(removed, TIssueStep::MediumWithdrawn, extUserID);
        // A card that fails to print does not stop the run, since the medium is already encoded;
        // PrintCardAndMark shows its own errors and the outcome is only reported.
        if (FbPrintCards)
            Report(extUserID, FPrintJob.PrintCardAndMark(extUserID) ? TIssueStep::Printed : TIssueStep::NotPrinted);
        FSession.RefreshPersonKey(extUserID);
        if (!removed.isEmpty())
            FSession.RefreshPersonKey(removed);
    }
}

void TDeskWorkflows::CancelKey(const QList<int> &ASelectedRows)
{
    if (ASelectedRows.isEmpty())
        return;
    const int row = ASelectedRows.first();
    const TPersonTable &table = FSession.Table();
    const QString extUserID = table.Text(row, TPersonField::cExtUserID);
    // A row without an ExtUserID or without a medium has nothing to withdraw, so the action ends
    // without a message.
    if (extUserID.isEmpty() || table.Text(row, TPersonField::cRomCode).isEmpty())
        return;
    QString error;
    if (FSession.Ship().SetUserCancelKey(error, extUserID)) {
        FSession.NoteRomCode(extUserID, QString());
        ShowInfo(QStringLiteral("Karte erfolgreich entzogen"));
    } else {
        ShowError(CancelKeyFailed(error));
    }
    // Refreshed after success and failure alike, so the row is brought up to date with SALTO
    // either way.
    FSession.RefreshPersonKey(extUserID);
}

void TDeskWorkflows::PrintCards(const QList<int> &ASelectedRows)
{
    std::optional<TBusyCursor> busy;
    busy.emplace();
    // Set up before the first return, so an empty selection or a declined question also restores
    // the cursor and reapplies the filter.
    const auto finish = qScopeGuard([&] {
        busy.reset();
        FSession.ApplySearchFilter(FView.SearchText());
    });
    if (ASelectedRows.isEmpty())
        return;
    const TPersonTable &table = FSession.Table();
    if (ASelectedRows.size() == 1) {
        const int row = ASelectedRows.first();
        const QString extUserID = table.Text(row, TPersonField::cExtUserID);
        if (!CardWanted(row))
            return;
        // The signature comes after the question about a blocked or expired person, and cancelling
        // it prints nothing.
        if (TdtmDB2::UseDB() && SignatureCaptureWanted(extUserID)) {
            if (!FCapture.CaptureSignature(extUserID, PersonName(row)))
                return;
        }
        FPrintJob.PrintCardAndMark(extUserID);
        return;
    }
    // The number is that of the selected rows, before refusals: with 10 selected and 2 declined
    // below, the question says 10 and 8 cards are attempted.
    if (!AskYesNo(QStringLiteral("Möchten Sie jetzt für %1 Personen drucken?").arg(ASelectedRows.size())))
        return;
    // The ids first: marking a person may reset the rows the numbers point at.
    QStringList ids;
    for (const int row : ASelectedRows) {
        if (CardWanted(row))
            ids.append(table.Text(row, TPersonField::cExtUserID));
    }
    // The result is ignored so that one failed card does not hold up the others. When several
    // templates are on offer, the choice appears again for each person.
    for (const QString &id : ids)
        FPrintJob.PrintCardAndMark(id);
}
