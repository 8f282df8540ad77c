#pragma once

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

// The fields of a person record, in record order.
enum class TPersonField : int {
    cExtUserID,
    cRomCode,
    cVorname,
    cNachname,
    cTitel,
    cGPF1,
    cGPF2,
    cGPF3,
    cGPF4,
    cGPF5,
    dZutrittBis,
    dZutrittVon,
    iCurrentKeyStatus,
    bCurrentKeyExists,
    bBanned,
    bGedruckt
};
constexpr int cPersonFieldCount = 16;
constexpr int cPersonTextFieldCount = 10; // cExtUserID .. cGPF5

enum class TPersonFieldType { Text, Date, Integer, Boolean };

struct TPersonFieldDef {
    TPersonField Field;
    QString cName; // "cExtUserID"
    TPersonFieldType Type;
    int iSize;      // characters for text fields, 0 otherwise
    QString cLabel; // display label, e.g. "Key exisitert"
};

const std::array<TPersonFieldDef, cPersonFieldCount> &PersonFieldDefs();
const TPersonFieldDef &PersonFieldDef(TPersonField AField);
// The field of that name (letter case ignored); false when there is none.
bool PersonFieldByName(const QString &AName, TPersonField &AField);

// Key status codes of iCurrentKeyStatus.
constexpr int cKeyStatusNone = 0;
constexpr int cKeyStatusOk = 1;

// One person as a value: the edit buffer of Append/Post and the result of Record().
struct TPersonRecord {
    QString cExtUserID;
    QString cRomCode;
    QString cVorname;
    QString cNachname;
    QString cTitel;
    QString cGPF1;
    QString cGPF2;
    QString cGPF3;
    QString cGPF4;
    QString cGPF5;
    QDate dZutrittBis;
    QDate dZutrittVon;
    qint32 iCurrentKeyStatus = 0;
    bool bCurrentKeyExists = false;
    bool bBanned = false;
    bool bGedruckt = false;
};

// Receives the table's changes, so a view (the grid's model) can follow; installed by the model.
class IPersonTableObserver {
public:
    virtual ~IPersonTableObserver() = default;
    virtual void TableAboutToReset() = 0;
    virtual void TableReset() = 0;
    virtual void RowsAboutToBeAppended(int AFirst, int ALast) = 0; // visible row numbers
    virtual void RowsAppended() = 0;
    virtual void RowChanged(int AVisibleRow) = 0;
};

class TPersonStore;

// tblPersonen: the in-memory table of persons. Texts are cut to their field size when stored.
// Rows are addressed by their number among the visible rows (those the filter lets through);
// with no filter every row is visible. The rows themselves live in a TPersonStore.
class TPersonTable {
public:
    TPersonTable();
    ~TPersonTable();
    TPersonTable(const TPersonTable &) = delete;
    TPersonTable &operator=(const TPersonTable &) = delete;

    // --- open, empty
    void Open();
    bool IsOpen() const { return FbOpen; }
    void Close(); // empties and closes
    void Clear(); // removes all rows; stays open

    // --- appending: Append starts an edit buffer, Set* fill it, Post stores it as a new row.
    // Cancel (or another Append) drops a buffer that was never posted.
    void Append();
    // Only tests and the fuzz target ask today; kept as part of the table's interface.
    bool IsAppending() const;
    void SetText(TPersonField AField, const QString &AValue);
    void SetDate(TPersonField AField, const QDate &AValue);
    void SetInteger(TPersonField AField, qint32 AValue);
    void SetBoolean(TPersonField AField, bool AValue);
    // Set a field by its name; false when there is no such field or the type does not fit.
    bool SetFieldByName(const QString &AName, const QVariant &AValue);
    void Post();
    void Cancel();
    // Appends a whole record in one step.
    void AppendRecord(const TPersonRecord &ARecord);

    // --- reading and changing visible rows
    int RowCount() const;      // visible rows
    int TotalRowCount() const; // all rows, filter lifted
    TPersonRecord Record(int ARow) const;
    QString Text(int ARow, TPersonField AField) const;
    // The text where the table keeps it, without a copy: valid until the table changes.
    QStringView TextView(int ARow, TPersonField AField) const;
    QDate Date(int ARow, TPersonField AField) const;
    qint32 Integer(int ARow, TPersonField AField) const;
    bool Boolean(int ARow, TPersonField AField) const;
    QVariant Value(int ARow, TPersonField AField) const;
    void SetRowText(int ARow, TPersonField AField, const QString &AValue);
    void SetRowInteger(int ARow, TPersonField AField, qint32 AValue);
    // Only tests call this today; kept as part of the table's interface.
    void SetRowBoolean(int ARow, TPersonField AField, bool AValue);

    // --- all rows, filter lifted (row numbers 0 .. TotalRowCount()-1 in table order)
    // Only tests call this today; kept as part of the table's interface.
    TPersonRecord RecordAt(int AIndex) const;
    QString TextAt(int AIndex, TPersonField AField) const;
    void SetBooleanAt(int AIndex, TPersonField AField, bool AValue);

    // --- filter: show only the rows in which at least one of AFields equals AText (letter case
    // ignored), or begins with it when APrefix is set. An empty field list shows nothing; only text
    // fields can be filtered. Rows posted later pass the same test; a changed row stays visible
    // until the filter is set again, so row numbers do not shift under the caller.
    void SetFilter(const QList<TPersonField> &AFields, const QString &AText, bool APrefix);
    void RemoveFilter();
    // Only tests ask today; kept as part of the table's interface.
    bool IsFiltered() const { return FbFiltered; }
    // The visible row number of a table index, -1 when the filter hides it.
    int VisibleRowOf(int AIndex) const;
    int IndexOfVisibleRow(int ARow) const;

    // --- find: the table index of the row whose cExtUserID equals AExtUserID without regard to
    // case; -1 when there is none. ACount tells how many rows have it.
    int FindExtUserID(const QString &AExtUserID, int *ACount = nullptr) const;
    // The table indexes of all rows with that cExtUserID (same comparison), ascending.
    QList<int> FindAllExtUserID(const QString &AExtUserID) const;

    // --- display updates and the current row
    void BeginUpdate();
    void EndUpdate();
    // Only tests ask today; kept as part of the table's interface.
    bool UpdatesSuspended() const { return FiUpdateLock > 0; }
    int CurrentRow() const { return FiCurrentRow; }
    void SetCurrentRow(int ARow);

    void SetObserver(IPersonTableObserver *AObserver) { FObserver = AObserver; }
    IPersonTableObserver *Observer() const { return FObserver; }

private:
    int CheckedIndex(int ARow) const;
    void BeginReset();
    void EndReset();
    void NotifyRowChanged(int AVisibleRow);

    std::unique_ptr<TPersonStore> FStore;
    std::vector<std::uint32_t> FVisible; // table indexes of the visible rows when filtered, ascending
    std::unique_ptr<TPersonRecord> FEdit;
    bool FbOpen = false;
    bool FbFiltered = false;
    bool FbPendingReset = false; // the visible rows changed while updates were suspended
    int FiUpdateLock = 0;
    int FiCurrentRow = -1;
    IPersonTableObserver *FObserver = nullptr;
};
