#pragma once

#include "desk/USALTOInterface.h"

#include <QDate>
#include <QList>
#include <QString>

#include <functional>

class IPersonView;
class ISignatureCapture;
class TCardPrintJob;
class TPersonSession;

// The operator's workflows on the persons selected in the grid that give out and take back media:
// "Medium zuweisen und drucken", "Medium entziehen" and "Drucken". GUI-free: the rows arrive as visible row numbers
// in selection order, questions go through the operator dialogs, the signature through ISignatureCapture.
class TDeskWorkflows {
public:
    // Enables or disables the action that started a run; the window passes its action's setter.
    using TEnableAction = std::function<void(bool AEnabled)>;

    // What an assign-and-print run did with one person, for callers that report person by person (the command
    // line); the window does not listen.
    enum class TIssueStep {
        Skipped,         // holds a medium and was left alone (answer "Nein" or "Nie")
        MediumWithdrawn, // the person's medium was withdrawn: before a new one (AText empty), or because the
                         // encoded card was this person's (AText: the new owner's ExtUserID)
        Failed,          // withdrawal or encoding failed; AText is the message; the run stops here
        Encoded,         // the new medium is on the card; AText is the encoder's result
        Printed,         // the card was printed and the person marked
        NotPrinted,      // no card came out (the error was shown, or the print dialog was cancelled)
        Declined,        // blocked or expired in SALTO, and the question whether to issue all the same said no
    };
    using TIssueReport = std::function<void(const QString &AExtUserID, TIssueStep AStep, const QString &AText)>;

    TDeskWorkflows(TPersonSession &ASession, TCardPrintJob &APrintJob, IPersonView &AView,
                   ISignatureCapture &ACapture);

    void SetIssueReport(TIssueReport AReport) { FIssueReport = std::move(AReport); }
    // Off: assign-and-print encodes and refreshes but prints no card and sets no mark.
    void SetPrintCards(bool APrintCards) { FbPrintCards = APrintCards; }
    // The day against which an access end date counts as past; tests fix it.
    void SetToday(std::function<QDate()> AToday) { FToday = std::move(AToday); }

    // "Medium zuweisen und drucken" for the selected rows: signature, confirmation, the question about media
    // already held (withdrawn before any encoding), then encoding, card print, mark and key refresh person
    // by person. The action is disabled while it runs; cursor, action and search filter are restored on
    // every way out.
    void AssignAndPrint(const QList<int> &ASelectedRows, const TEnableAction &AEnableAction = {});
    // "Medium entziehen" for the first selected row: withdraws its medium without a question when it holds
    // one, reports the outcome and refreshes the row.
    void CancelKey(const QList<int> &ASelectedRows);
    // "Drucken" without encoding: one person with the signature first when signatures are in use, several
    // persons after one question and without signatures. Cursor and search filter are restored on every way
    // out; each person's print errors are shown and the run goes on.
    void PrintCards(const QList<int> &ASelectedRows);

    // The encoder settings record as section Badgora of CONFIG.INI holds it now.
    static TBadgoraSettings ReadEncoderSettings();

private:
    QString PersonName(int ARow) const;
    // A person blocked in SALTO or whose access has ended gets a card only when the operator says so.
    bool CardWanted(int ARow) const;
    void Report(const QString &AExtUserID, TIssueStep AStep, const QString &AText = QString()) const;

    TPersonSession &FSession;
    TCardPrintJob &FPrintJob;
    IPersonView &FView;
    ISignatureCapture &FCapture;
    TIssueReport FIssueReport;
    bool FbPrintCards = true;
    std::function<QDate()> FToday;
};
