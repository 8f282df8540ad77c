#pragma once

#include "foundation/UTextFile.h"

#include <QString>
#include <QStringList>

class TPersonTable;

// slPrinted: the ExtUserIDs whose ID card was printed at this workstation, in the order in which
// they were read or added; not sorted, duplicates kept. Kept in Data/printed.txt, one ID a line.
//
// Membership compares with QString::compare(Qt::CaseInsensitive), i.e. simple Unicode case folding
// independent of the locale: the same rule as the person table's FindExtUserID, so the list and the
// table always agree on who is meant (a locale collation could call two different IDs equal).
class TPrintedList {
public:
    // Data folder + "printed.txt".
    static QString FilePath();

    // LoadPrintedMarks: empties the list, then reads printed.txt when it exists. A file without a
    // byte-order mark is Windows-1252; a UTF-8 or UTF-16 (LE/BE) mark selects that encoding, which
    // is remembered for Save. A missing file leaves the remembered encoding as it was. An existing
    // file that cannot be opened or whose reading breaks off gives false with AError naming the file;
    // the list is then unknown (see Save) and holds only the marks set from now on.
    bool TryLoad(QString &AError);
    // As TryLoad; a file that cannot be read throws EBadgoraError.
    void Load();
    // The last load failed: the file's marks are not in the list.
    bool Unknown() const { return FbUnknown; }
    // SavePrintedMarks: replaces printed.txt atomically, every line ended by CR LF, in the
    // remembered encoding with its mark. An empty list writes only the mark (nothing for
    // Windows-1252), so the encoding survives the next Load. A Windows-1252 list whose first mark
    // would read as a byte-order mark is written as UTF-8 with mark instead. On failure the previous
    // file and the list stay as they were and AError names the file.
    // An unknown list is never written over the file: the file is read first, and once that works the
    // marks set since are added to the file's own (the list then holds all and is known). While it
    // cannot be read nothing is written: true when the list holds no mark, else false with AError.
    // A Windows-1252 file has no byte for characters such as "Ł" or "И": a mark whose ExtUserID holds one
    // is refused (never written with "?"): it leaves the list, the other marks are written, and false
    // with AError names it.
    bool Save(QString &AError);

    bool Contains(const QString &AExtUserID) const { return IndexOf(AExtUserID) >= 0; }
    // The first matching entry; -1 when there is none.
    int IndexOf(const QString &AExtUserID) const;
    // Marking after a print: appends only when the ID is not in the list yet.
    void Add(const QString &AExtUserID);
    // "Druckkennzeichen wechseln": appends when absent, otherwise deletes the first matching entry.
    void Toggle(const QString &AExtUserID);
    const QStringList &Entries() const { return FEntries; }
    void Clear() { FEntries.clear(); }

private:
    QStringList FEntries;
    TTextEncoding FEncoding = TTextEncoding::Ansi;
    bool FbUnknown = false;
};

// "Druckkennz. zurücksetzen" of the settings dialog: asks, then deletes printed.txt and asks the
// operator to restart; the list in memory is left alone.
void ResetPrintedMarks();

// Re-evaluates bGedruckt for the (first) row with that ExtUserID, letter case ignored, with display
// updates suspended; the table's filter stays in force.
void RefreshPrintedMark(TPersonTable &ATab, const TPrintedList &AList, const QString &AExtUserID);
// Sets bGedruckt of every row, those hidden by the filter too: the walk after a load.
void ApplyPrintedMarks(TPersonTable &ATab, const TPrintedList &AList);
