#include "desk/TPersonSession.h"

#include "db/USaltoSearch.h"
#include "desk/IPersonView.h"
#include "desk/USALTOInterface.h"
#include "foundation/UBusyCursor.h"
#include "foundation/UOperatorDialogs.h"
#include "foundation/UProgress.h"
#include "foundation/USettings.h"
#include "persons/TPersonTable.h"
#include "persons/TPrintedList.h"

#include <QScopeGuard>
#include <QStringList>

namespace {

// The fields the search box compares, in the order the operator reads them in the grid.
const QList<TPersonField> &SearchFields()
{
    static const QList<TPersonField> fields = {
        TPersonField::cVorname, TPersonField::cNachname, TPersonField::cExtUserID, TPersonField::cGPF1,
        TPersonField::cGPF2,    TPersonField::cGPF3,     TPersonField::cGPF4,      TPersonField::cGPF5};
    return fields;
}

} // namespace

TPersonSession::TPersonSession(TPersonTable &ATable, TPrintedList &APrinted, IPersonView &AView,
                               std::shared_ptr<IShip> AShip)
    : FTable(ATable), FPrinted(APrinted), FView(AView), FShip(std::move(AShip)),
      FClock([] { return QTime::currentTime(); })
{
}

void TPersonSession::ReadSearchMode()
{
    bUseDBForSearch = ReadConfigBool(QStringLiteral("DB"), QStringLiteral("UsingSaltoDBForSearch"), false);
}

bool TPersonSession::CheckShipConnection()
{
    QString error;
    FShip->GetInfo(error);
    // Set before the message: its modal loop may let other handlers look at the state.
    bShipOk = error.isEmpty();
    if (!bShipOk)
        ShowError(QStringLiteral("Fehler: ") + error + QStringLiteral("\rBitte SHIP-Einstellungen prüfen!"));
    return bShipOk;
}

void TPersonSession::LoadPersons()
{
    const QString progressText = QStringLiteral("SALTO Daten werden geladen ...");
    const TBusyCursor busy;
    FView.SetSearchEnabled(false);
    const QTime started = FClock();
    // Runs before the cursor is restored, also when the fill step or the database throws.
    const auto finalStep = qScopeGuard([this] {
        CloseProgress();
        FView.SetSearchEnabled(true);
        const int first = FTable.RowCount() > 0 ? 0 : -1;
        FTable.SetCurrentRow(first);
        FView.SetCurrentRow(first);
        FView.Redraw();
    });

    ShowProgress(progressText, 2);
    UpdateProgress(progressText, 1);

    QString error;
    const bool filled =
        bUseDBForSearch ? LoadPersonsBySearch(error, FTable) : FShip->GetUserListTab(error, FTable, QString());
    if (!filled) {
        ShowError(QStringLiteral("Fehler SALTO: ") + error);
        return;
    }

    IndexLoadedPersons();
    ApplySearchFilter(FView.SearchText());
    // The long time format of a German system; Qt's long format would add the time zone.
    FView.SetLoadStamp(QStringLiteral("Datenbestand von ") + started.toString(QStringLiteral("HH:mm:ss")) +
                       QStringLiteral(" Uhr"));
}

void TPersonSession::IndexLoadedPersons()
{
    if (!FTable.IsOpen())
        FTable.Open();
    FTable.BeginUpdate();
    const auto resume = qScopeGuard([this] { FTable.EndUpdate(); });
    // The walk covers every row: the filter is lifted here and set again from the search box afterwards
    // (in search mode it stays lifted, the search chose the rows).
    FTable.RemoveFilter();
    const int count = FTable.TotalRowCount();
    QHash<QString, QString> romCodes;
    romCodes.reserve(count);
    // A later row with the same ROM code replaces the earlier one. Persons without a medium share the empty
    // key, which therefore ends with the last of them: only that one is stored.
    int lastWithoutMedium = -1;
    for (int i = 0; i < count; ++i) {
        QString romCode = FTable.TextAt(i, TPersonField::cRomCode);
        if (romCode.isEmpty())
            lastWithoutMedium = i;
        else
            romCodes.emplace(std::move(romCode), FTable.TextAt(i, TPersonField::cExtUserID));
    }
    if (lastWithoutMedium >= 0)
        romCodes.emplace(FTable.TextAt(lastWithoutMedium, TPersonField::cRomCode),
                         FTable.TextAt(lastWithoutMedium, TPersonField::cExtUserID));
    oRomCodes.swap(romCodes);
    ApplyPrintedMarks(FTable, FPrinted);
}

bool TPersonSession::LoadPersonsBySearch(QString &AError, TPersonTable &ATable)
{
    FView.SetEmptyText(QStringLiteral("<keine Daten> Bitte Suche verwenden (min. 3 Zeichen)!"));
    const QString text = FView.SearchText();
    // Counted as typed: blanks count, so "  M" searches.
    if (text.size() < 3)
        return true;
    AError.clear();
    ATable.Clear();
    ATable.Open();
    QStringList extIDs;
    if (!SearchSaltoDb(text, extIDs, AError))
        return false;
    for (const QString &extID : std::as_const(extIDs)) {
        if (!FShip->GetUserToTab(AError, ATable, extID))
            return false;
    }
    return true;
}

void TPersonSession::ApplySearchFilter(const QString &AText)
{
    if (bUseDBForSearch)
        return;
    if (!FTable.IsOpen())
        FTable.Open();
    FTable.BeginUpdate();
    const auto resume = qScopeGuard([this] { FTable.EndUpdate(); });
    FTable.RemoveFilter();
    QString text = AText.trimmed();
    if (text.isEmpty())
        return;
    // Only a final "*" is the wildcard the search box's hint promises; a "*" elsewhere stands for itself,
    // so IDs and free fields that contain one can still be found exactly.
    const bool prefix = text.endsWith(QLatin1Char('*'));
    if (prefix)
        text.chop(1);
    FTable.SetFilter(SearchFields(), text, prefix);
}

void TPersonSession::NoteRomCode(const QString &AExtUserID, const QString &ARomCode)
{
    oRomCodes.removeIf([&AExtUserID](const QHash<QString, QString>::iterator AEntry) {
        return AEntry.value().compare(AExtUserID, Qt::CaseInsensitive) == 0;
    });
    if (!ARomCode.isEmpty())
        oRomCodes.insert(ARomCode, AExtUserID);
}

void TPersonSession::RefreshPersonKey(const QString &AExtUserID, bool AShowError)
{
    QString error;
    int keyStatus = 0;
    QString romCode;
    if (!FShip->GetUserKeyStatusAndRomCode(error, AExtUserID, keyStatus, romCode)) {
        // The SHIP client names the reason, SALTO not knowing the person included.
        if (AShowError)
            ShowError(error);
        return;
    }
    NoteRomCode(AExtUserID, romCode);

    FTable.BeginUpdate();
    const int noted = FView.CurrentRow();
    // Resuming resets the grid's model and with it the grid's row, so the row is set back afterwards.
    const auto restore = qScopeGuard([this, noted] {
        FTable.EndUpdate();
        FTable.SetCurrentRow(noted);
        FView.SetCurrentRow(noted);
        FView.Redraw();
    });

    int count = 0;
    const int index = FTable.FindExtUserID(AExtUserID, &count);
    // Without a filter a row's number is its table index; the filter is set again below.
    FTable.RemoveFilter();
    if (count == 1) {
        FTable.SetRowInteger(index, TPersonField::iCurrentKeyStatus, keyStatus);
        FTable.SetRowText(index, TPersonField::cRomCode, romCode);
    }
    // In search mode this leaves no filter.
    ApplySearchFilter(FView.SearchText());
}
