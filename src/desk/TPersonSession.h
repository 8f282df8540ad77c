#pragma once

#include <QHash>
#include <QString>
#include <QTime>

#include <functional>
#include <memory>

class IPersonView;
class IShip;
class TPersonTable;
class TPrintedList;

// The main window's state beside the person table and the operations that fill, filter and refresh it:
// the SHIP connection check, loading all persons (or those a database search finds), the search filter
// over eight fields and the refresh of one person's key. GUI-free: messages go through the operator
// dialogs, progress through the progress interface, the grid through IPersonView.
class TPersonSession {
public:
    TPersonSession(TPersonTable &ATable, TPrintedList &APrinted, IPersonView &AView, std::shared_ptr<IShip> AShip);

    bool bShipOk = false;
    bool bUseDBForSearch = false;
    // ROM code -> cExtUserID, rebuilt on every load and kept current by every change the desk makes, so a
    // card handed back is never taken for its former owner's.
    QHash<QString, QString> oRomCodes;

    // Reads UsingSaltoDBForSearch of section DB (absent or not a boolean: false).
    void ReadSearchMode();
    // GetInfo; on failure "Fehler: " + error + CR + "Bitte SHIP-Einstellungen prüfen!". Sets bShipOk.
    bool CheckShipConnection();
    // Fills the table (all SALTO users, or in search mode those the database search finds), rebuilds the
    // ROM-code map and the printed marks, applies the search box's filter and stamps the load time. The
    // progress window, the search box, the cursor and the grid's row are restored on every way out.
    void LoadPersons();
    // The walk after a fill: rebuilds the ROM-code map from every row and sets the printed marks of every
    // row; the filter is lifted (LoadPersons sets it again from the search box).
    void IndexLoadedPersons();
    // The fill step of the search mode: nothing below 3 typed characters, else the found persons; false with
    // the message when the search cannot run or a found person cannot be loaded.
    bool LoadPersonsBySearch(QString &AError, TPersonTable &ATable);
    // Rows with one of cVorname, cNachname, cExtUserID, cGPF1..cGPF5 equal to the trimmed text (letter
    // case ignored); a "*" as the last character asks for a prefix match, a "*" anywhere else is an
    // ordinary character. Blanks only: no filter. Search mode: nothing, the search chose the rows.
    void ApplySearchFilter(const QString &AText);
    // Re-reads the person's key status and ROM code from SALTO into the one row with that ExtUserID
    // (letter case ignored) and into the ROM-code map; the search box's filter and the grid's row stay.
    // A failure is shown unless AShowError is false (the caller then has a message of its own to show).
    void RefreshPersonKey(const QString &AExtUserID, bool AShowError = true);
    // The person now holds the card ARomCode (empty: none): the map forgets every card it named for them.
    void NoteRomCode(const QString &AExtUserID, const QString &ARomCode);

    // The clock that gives the time of the load stamp; tests fix it.
    void SetClock(std::function<QTime()> AClock) { FClock = std::move(AClock); }

    TPersonTable &Table() const { return FTable; }
    TPrintedList &Printed() const { return FPrinted; }
    IShip &Ship() const { return *FShip; }

private:
    TPersonTable &FTable;
    TPrintedList &FPrinted;
    IPersonView &FView;
    std::shared_ptr<IShip> FShip;
    std::function<QTime()> FClock;
};
