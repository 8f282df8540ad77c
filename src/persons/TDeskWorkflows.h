#pragma once

#include "foundation/USALTOInterface.h"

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

    TDeskWorkflows(TPersonSession &ASession, TCardPrintJob &APrintJob, IPersonView &AView,
                   ISignatureCapture &ACapture);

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

    TPersonSession &FSession;
    TCardPrintJob &FPrintJob;
    IPersonView &FView;
    ISignatureCapture &FCapture;
};
