/*
 * Keeps the persons in a column store and puts an edit buffer, a filter and change notices around
 * it. A new row is gathered in the buffer, cut to its field sizes and appended by Post. Reads and
 * changes of visible rows turn the row number into a table index first, through the list of
 * visible rows when a filter is set, directly otherwise. Changes reach the observer at once, or as
 * a single reset when the last of the nested update locks is released.
 */
#include "persons/TPersonTable.h"

#include "foundation/EBadgoraError.h"
#include "persons/TPersonStore.h"

#include <algorithm>
#include <limits>

namespace {

// Dates and flags are numbered from 0 in the store, so their field numbers are shifted by these:
// dZutrittVon is 11 - 10 = date column 1, bBanned is 14 - 13 = flag 1. Text fields need no shift
// because they come first in the enum.
constexpr int cFirstDateField = static_cast<int>(TPersonField::dZutrittBis);
constexpr int cFirstBoolField = static_cast<int>(TPersonField::bCurrentKeyExists);
static_assert(TPersonStore::cTextCount == cPersonTextFieldCount);
// The lookups by ExtUserID rely on the store's index, which covers only its key column.
static_assert(TPersonStore::cKeyColumn == static_cast<int>(TPersonField::cExtUserID));

// Indexed by field number, so the order must be that of TPersonField; a swapped pair would still
// compile and silently exchange two fields.
constexpr std::array<QString TPersonRecord::*, cPersonTextFieldCount> cTextMembers = {
    &TPersonRecord::cExtUserID, &TPersonRecord::cRomCode, &TPersonRecord::cVorname, &TPersonRecord::cNachname,
    &TPersonRecord::cTitel,     &TPersonRecord::cGPF1,    &TPersonRecord::cGPF2,    &TPersonRecord::cGPF3,
    &TPersonRecord::cGPF4,      &TPersonRecord::cGPF5};
// In enum order too: Bis stands before Von.
constexpr std::array<QDate TPersonRecord::*, TPersonStore::cDateCount> cDateMembers = {&TPersonRecord::dZutrittBis,
                                                                                       &TPersonRecord::dZutrittVon};
constexpr std::array<bool TPersonRecord::*, TPersonStore::cFlagCount> cBoolMembers = {
    &TPersonRecord::bCurrentKeyExists, &TPersonRecord::bBanned, &TPersonRecord::bGedruckt};

std::array<TPersonFieldDef, cPersonFieldCount> MakeFieldDefs()
{
    using F = TPersonField;
    using T = TPersonFieldType;
    // PersonFieldDef takes the field number as position in this array, so each entry must stand
    // where its enum value says. Text sizes count UTF-16 units and must not exceed
    // TPersonStore::cMaxTextLength, or the store would refuse a text cut to that size.
    return {{
        {F::cExtUserID, QStringLiteral("cExtUserID"), T::Text, 32, QStringLiteral("ExtUserID")},
        {F::cRomCode, QStringLiteral("cRomCode"), T::Text, 32, QStringLiteral("RomCode")},
        {F::cVorname, QStringLiteral("cVorname"), T::Text, 40, QStringLiteral("Vorname")},
        {F::cNachname, QStringLiteral("cNachname"), T::Text, 40, QStringLiteral("Nachname")},
        {F::cTitel, QStringLiteral("cTitel"), T::Text, 10, QStringLiteral("Titel")},
        {F::cGPF1, QStringLiteral("cGPF1"), T::Text, 40, QStringLiteral("Freifeld 1")},
        {F::cGPF2, QStringLiteral("cGPF2"), T::Text, 40, QStringLiteral("Freifeld 2")},
        {F::cGPF3, QStringLiteral("cGPF3"), T::Text, 40, QStringLiteral("Freifeld 3")},
        {F::cGPF4, QStringLiteral("cGPF4"), T::Text, 40, QStringLiteral("Freifeld 4")},
        {F::cGPF5, QStringLiteral("cGPF5"), T::Text, 40, QStringLiteral("Freifeld 5")},
        {F::dZutrittBis, QStringLiteral("dZutrittBis"), T::Date, 0, QStringLiteral("Zutritt Bis")},
        {F::dZutrittVon, QStringLiteral("dZutrittVon"), T::Date, 0, QStringLiteral("Zutritt Von")},
        {F::iCurrentKeyStatus, QStringLiteral("iCurrentKeyStatus"), T::Integer, 0, QStringLiteral("Key Status")},
        {F::bCurrentKeyExists, QStringLiteral("bCurrentKeyExists"), T::Boolean, 0, QStringLiteral("Key exisitert")},
        {F::bBanned, QStringLiteral("bBanned"), T::Boolean, 0, QStringLiteral("Gesperrt")},
        {F::bGedruckt, QStringLiteral("bGedruckt"), T::Boolean, 0, QStringLiteral("Gedruckt")},
    }};
}

int FieldNo(TPersonField AField)
{
    return static_cast<int>(AField);
}

void RequireType(TPersonField AField, TPersonFieldType AType)
{
    // Tested before the definition is looked up, as the array access there would throw
    // std::out_of_range instead of the table's own error.
    if (FieldNo(AField) < 0 || FieldNo(AField) >= cPersonFieldCount)
        throw EBadgoraError(QStringLiteral("Unbekanntes Feld %1 der Personentabelle.").arg(FieldNo(AField)));
    if (PersonFieldDef(AField).Type != AType)
        throw EBadgoraError(
            QStringLiteral("Feld %1 der Personentabelle hat einen anderen Typ.").arg(PersonFieldDef(AField).cName));
}

// Checks a table index against the count of all rows; visible row numbers go through CheckedIndex
// instead.
inline void RequireIndex(int AIndex, int ACount)
{
    if (AIndex < 0 || AIndex >= ACount)
        throw EBadgoraError(QStringLiteral("Satz %1 der Personentabelle gibt es nicht.").arg(AIndex));
}

void RequireEdit(const std::unique_ptr<TPersonRecord> &AEdit)
{
    if (!AEdit)
        throw EBadgoraError(QStringLiteral("Die Personentabelle ist nicht im Anfügemodus."));
}

// A text as stored: cut to the size of its field, never between the halves of a surrogate pair.
inline QStringView CutText(QStringView AText, int ASize)
{
    // With size 10 and 12 units, n is 10; if unit 9 is a high surrogate, its partner at 10 would
    // be cut off, so n becomes 9 and the whole character is dropped. A text that fits is left as
    // it is, even one ending in a lone surrogate.
    qsizetype n = std::min<qsizetype>(AText.size(), ASize);
    if (n < AText.size() && n > 0 && AText[n - 1].isHighSurrogate())
        --n;
    return AText.first(n);
}

// The views in texts point into the strings of ARecord, which therefore has to stay unchanged
// until AppendRow returns. Errors of AppendRow pass through to the caller.
std::uint32_t StoreRecord(TPersonStore &AStore, const TPersonRecord &ARecord)
{
    const auto &defs = PersonFieldDefs();
    TPersonStore::TTexts texts;
    for (int f = 0; f < cPersonTextFieldCount; ++f)
        texts[f] = CutText(ARecord.*cTextMembers[f], defs[f].iSize);
    TPersonStore::TDates dates;
    for (int d = 0; d < TPersonStore::cDateCount; ++d)
        dates[d] = ARecord.*cDateMembers[d];
    TPersonStore::TFlags flags;
    for (int b = 0; b < TPersonStore::cFlagCount; ++b)
        flags[b] = ARecord.*cBoolMembers[b];
    return AStore.AppendRow(texts, dates, ARecord.iCurrentKeyStatus, flags);
}

// The reverse of StoreRecord. Texts are copied out of the arena, so the record stays valid when
// the store changes later.
TPersonRecord StoredRecord(const TPersonStore &AStore, std::uint32_t AIndex)
{
    TPersonRecord record;
    for (int f = 0; f < cPersonTextFieldCount; ++f)
        record.*cTextMembers[f] = AStore.Text(AIndex, f).toString();
    for (int d = 0; d < TPersonStore::cDateCount; ++d)
        record.*cDateMembers[d] = AStore.Date(AIndex, d);
    record.iCurrentKeyStatus = AStore.Integer(AIndex);
    for (int b = 0; b < TPersonStore::cFlagCount; ++b)
        record.*cBoolMembers[b] = AStore.Flag(AIndex, b);
    return record;
}

} // namespace

const std::array<TPersonFieldDef, cPersonFieldCount> &PersonFieldDefs()
{
    // Built on the first call and kept until the program ends, so references to the definitions
    // may be held.
    static const std::array<TPersonFieldDef, cPersonFieldCount> defs = MakeFieldDefs();
    return defs;
}

const TPersonFieldDef &PersonFieldDef(TPersonField AField)
{
    return PersonFieldDefs().at(static_cast<std::size_t>(AField));
}

// AField is written only on a match; the caller's value survives a failed lookup.
bool PersonFieldByName(const QString &AName, TPersonField &AField)
{
    for (const TPersonFieldDef &def : PersonFieldDefs()) {
        if (def.cName.compare(AName, Qt::CaseInsensitive) == 0) {
            AField = def.Field;
            return true;
        }
    }
    return false;
}

TPersonTable::TPersonTable() : FStore(std::make_unique<TPersonStore>()) {}

TPersonTable::~TPersonTable() = default;

void TPersonTable::Open()
{
    FbOpen = true;
}

void TPersonTable::Close()
{
    Clear();
    FbOpen = false;
}

void TPersonTable::Clear()
{
    // An edit buffer not yet posted is lost as well. The filter itself stays set, so rows appended
    // afterwards are still tested against it.
    FEdit.reset();
    BeginReset();
    FStore->Clear();
    FVisible.clear();
    FiCurrentRow = -1;
    EndReset();
}

// Goes before a change of the visible rows, with EndReset after it, so the observer hears of both
// sides of the change. Under an update lock neither call reaches the observer; the reset is only
// noted and EndUpdate delivers it.
void TPersonTable::BeginReset()
{
    if (FiUpdateLock > 0)
        FbPendingReset = true;
    else if (FObserver)
        FObserver->TableAboutToReset();
}

void TPersonTable::EndReset()
{
    if (FiUpdateLock == 0 && FObserver)
        FObserver->TableReset();
}

void TPersonTable::NotifyRowChanged(int AVisibleRow)
{
    // VisibleRowOf gives -1 for a row the filter hides; no view shows it, so there is nothing to
    // report.
    if (AVisibleRow < 0)
        return;
    if (FiUpdateLock > 0)
        FbPendingReset = true;
    else if (FObserver)
        FObserver->RowChanged(AVisibleRow);
}

void TPersonTable::Append()
{
    // A table that is being filled counts as open, as the callers expect after a fill.
    FbOpen = true;
    FEdit = std::make_unique<TPersonRecord>();
}

bool TPersonTable::IsAppending() const
{
    return FEdit != nullptr;
}

void TPersonTable::SetText(TPersonField AField, const QString &AValue)
{
    RequireType(AField, TPersonFieldType::Text);
    RequireEdit(FEdit);
    (*FEdit).*cTextMembers[FieldNo(AField)] = AValue;
}

void TPersonTable::SetDate(TPersonField AField, const QDate &AValue)
{
    RequireType(AField, TPersonFieldType::Date);
    RequireEdit(FEdit);
    (*FEdit).*cDateMembers[FieldNo(AField) - cFirstDateField] = AValue;
}

void TPersonTable::SetInteger(TPersonField AField, qint32 AValue)
{
    RequireType(AField, TPersonFieldType::Integer);
    RequireEdit(FEdit);
    FEdit->iCurrentKeyStatus = AValue;
}

void TPersonTable::SetBoolean(TPersonField AField, bool AValue)
{
    RequireType(AField, TPersonFieldType::Boolean);
    RequireEdit(FEdit);
    (*FEdit).*cBoolMembers[FieldNo(AField) - cFirstBoolField] = AValue;
}

bool TPersonTable::SetFieldByName(const QString &AName, const QVariant &AValue)
{
    TPersonField field = TPersonField::cExtUserID;
    // The name is looked up before the buffer is required: an unknown name gives false even when
    // nothing is being appended, a known one throws then.
    if (!PersonFieldByName(AName, field))
        return false;
    RequireEdit(FEdit);
    const int type = AValue.typeId();
    // An invalid variant counts as an empty value for every type: empty text, no date, 0 or false.
    const bool null = !AValue.isValid();
    switch (PersonFieldDef(field).Type) {
    case TPersonFieldType::Text:
        if (!null && type != QMetaType::QString)
            return false;
        SetText(field, AValue.toString());
        return true;
    case TPersonFieldType::Date:
        if (null)
            SetDate(field, QDate());
        else if (type == QMetaType::QDate)
            SetDate(field, AValue.toDate());
        else if (type == QMetaType::QDateTime)
            SetDate(field, AValue.toDateTime().date());
        else
            return false;
        return true;
    case TPersonFieldType::Integer: {
        if (null) {
            SetInteger(field, 0);
            return true;
        }
        // The type is compared first because QVariant would also convert strings and
        // floating-point numbers to an integer; those are refused here.
        static const QList<int> cIntegerTypes = {QMetaType::Int,       QMetaType::UInt,  QMetaType::LongLong,
                                                 QMetaType::ULongLong, QMetaType::Short, QMetaType::UShort,
                                                 QMetaType::Long,      QMetaType::ULong};
        if (!cIntegerTypes.contains(type))
            return false;
        bool ok = false;
        const qlonglong value = AValue.toLongLong(&ok);
        // Checked in 64 bits before narrowing: an unsigned 3000000000 is above 2147483647 and
        // gives false, leaving the buffer as it was.
        if (!ok || value < std::numeric_limits<qint32>::min() || value > std::numeric_limits<qint32>::max())
            return false;
        SetInteger(field, static_cast<qint32>(value));
        return true;
    }
    case TPersonFieldType::Boolean:
        if (!null && type != QMetaType::Bool)
            return false;
        SetBoolean(field, AValue.toBool());
        return true;
    }
    return false;
}

void TPersonTable::Post()
{
    RequireEdit(FEdit);
    // If the store throws, the buffer is still there, so the caller can correct it and post again,
    // or cancel.
    const std::uint32_t index = StoreRecord(*FStore, *FEdit);
    FEdit.reset();
    // A row the filter hides is stored all the same, but neither the current row nor the observer
    // learns of it.
    if (FbFiltered && !FStore->Matches(index))
        return;
    // The number of the new visible row. Without a filter the store already counts it: 5 rows
    // before, RowCount() is 6, row 5. With a filter FVisible does not hold it yet, so its size is
    // the number.
    const int row = RowCount() - (FbFiltered ? 0 : 1);
    const bool notify = FiUpdateLock == 0 && FObserver;
    if (notify)
        FObserver->RowsAboutToBeAppended(row, row);
    else if (FiUpdateLock > 0)
        FbPendingReset = true;
    // The new index is the highest in the store, so FVisible stays ascending, as the binary search
    // in VisibleRowOf needs.
    if (FbFiltered)
        FVisible.push_back(index);
    // Set before RowsAppended, so an observer asking for the current row in that call already gets
    // the new one.
    FiCurrentRow = row;
    if (notify)
        FObserver->RowsAppended();
}

void TPersonTable::Cancel()
{
    FEdit.reset();
}

// Replaces a buffer in progress. When Post throws, the record remains in the buffer and the table
// stays in append mode.
void TPersonTable::AppendRecord(const TPersonRecord &ARecord)
{
    Append();
    *FEdit = ARecord;
    Post();
}

int TPersonTable::RowCount() const
{
    return static_cast<int>(FbFiltered ? FVisible.size() : FStore->Count());
}

int TPersonTable::TotalRowCount() const
{
    return static_cast<int>(FStore->Count());
}

int TPersonTable::IndexOfVisibleRow(int ARow) const
{
    if (ARow < 0 || ARow >= RowCount())
        return -1;
    return FbFiltered ? static_cast<int>(FVisible[ARow]) : ARow;
}

int TPersonTable::VisibleRowOf(int AIndex) const
{
    if (AIndex < 0 || AIndex >= TotalRowCount())
        return -1;
    if (!FbFiltered)
        return AIndex;
    // lower_bound finds the first visible index not below AIndex; with FVisible {2, 5, 9}, index 5
    // gives row 1, while 6 stops at 9 and is reported as hidden.
    const auto it = std::lower_bound(FVisible.begin(), FVisible.end(), static_cast<std::uint32_t>(AIndex));
    return it != FVisible.end() && *it == static_cast<std::uint32_t>(AIndex) ? static_cast<int>(it - FVisible.begin())
                                                                             : -1;
}

// Turns a visible row number into a table index for the row accessors, throwing where
// IndexOfVisibleRow would return -1.
int TPersonTable::CheckedIndex(int ARow) const
{
    const int index = IndexOfVisibleRow(ARow);
    if (index < 0)
        throw EBadgoraError(QStringLiteral("Zeile %1 der Personentabelle gibt es nicht.").arg(ARow));
    return index;
}

TPersonRecord TPersonTable::Record(int ARow) const
{
    return StoredRecord(*FStore, CheckedIndex(ARow));
}

QString TPersonTable::Text(int ARow, TPersonField AField) const
{
    return TextView(ARow, AField).toString();
}

QStringView TPersonTable::TextView(int ARow, TPersonField AField) const
{
    RequireType(AField, TPersonFieldType::Text);
    return FStore->Text(CheckedIndex(ARow), FieldNo(AField));
}

QDate TPersonTable::Date(int ARow, TPersonField AField) const
{
    RequireType(AField, TPersonFieldType::Date);
    return FStore->Date(CheckedIndex(ARow), FieldNo(AField) - cFirstDateField);
}

qint32 TPersonTable::Integer(int ARow, TPersonField AField) const
{
    RequireType(AField, TPersonFieldType::Integer);
    return FStore->Integer(CheckedIndex(ARow));
}

bool TPersonTable::Boolean(int ARow, TPersonField AField) const
{
    RequireType(AField, TPersonFieldType::Boolean);
    return FStore->Flag(CheckedIndex(ARow), FieldNo(AField) - cFirstBoolField);
}

QVariant TPersonTable::Value(int ARow, TPersonField AField) const
{
    switch (PersonFieldDef(AField).Type) {
    case TPersonFieldType::Text: return Text(ARow, AField);
    case TPersonFieldType::Date: {
        const QDate date = Date(ARow, AField);
        // A missing date becomes an invalid variant, the same form SetFieldByName accepts for an
        // empty date.
        return date.isValid() ? QVariant(date) : QVariant();
    }
    case TPersonFieldType::Integer: return Integer(ARow, AField);
    case TPersonFieldType::Boolean: return Boolean(ARow, AField);
    }
    return {};
}

void TPersonTable::SetRowText(int ARow, TPersonField AField, const QString &AValue)
{
    RequireType(AField, TPersonFieldType::Text);
    // Cut by the same rule as in StoreRecord, so changed and appended texts obey the same limits.
    // FVisible is not recomputed here.
    FStore->SetText(CheckedIndex(ARow), FieldNo(AField), CutText(AValue, PersonFieldDef(AField).iSize));
    NotifyRowChanged(ARow);
}

void TPersonTable::SetRowInteger(int ARow, TPersonField AField, qint32 AValue)
{
    RequireType(AField, TPersonFieldType::Integer);
    FStore->SetInteger(CheckedIndex(ARow), AValue);
    NotifyRowChanged(ARow);
}

void TPersonTable::SetRowBoolean(int ARow, TPersonField AField, bool AValue)
{
    SetBooleanAt(CheckedIndex(ARow), AField, AValue);
}

TPersonRecord TPersonTable::RecordAt(int AIndex) const
{
    RequireIndex(AIndex, TotalRowCount());
    return StoredRecord(*FStore, AIndex);
}

QString TPersonTable::TextAt(int AIndex, TPersonField AField) const
{
    RequireType(AField, TPersonFieldType::Text);
    RequireIndex(AIndex, TotalRowCount());
    return FStore->Text(AIndex, FieldNo(AField)).toString();
}

void TPersonTable::SetBooleanAt(int AIndex, TPersonField AField, bool AValue)
{
    RequireType(AField, TPersonFieldType::Boolean);
    RequireIndex(AIndex, TotalRowCount());
    const int flag = FieldNo(AField) - cFirstBoolField;
    // An unchanged flag causes no notice and no pending reset, unlike the text and integer
    // setters, which report every call.
    if (FStore->Flag(AIndex, flag) == AValue)
        return;
    FStore->SetFlag(AIndex, flag, AValue);
    // The observer counts in visible rows, so the table index is translated back.
    NotifyRowChanged(VisibleRowOf(AIndex));
}

void TPersonTable::SetFilter(const QList<TPersonField> &AFields, const QString &AText, bool APrefix)
{
    // Bit n stands for text column n: cVorname (2) and cNachname (3) give 4 + 8 = 12. All fields
    // are checked before anything changes, so a wrong one throws with the old filter still in
    // force.
    std::uint32_t mask = 0;
    for (TPersonField field : AFields) {
        RequireType(field, TPersonFieldType::Text);
        mask |= 1u << FieldNo(field);
    }
    BeginReset();
    FStore->SetSearch(mask, AText, APrefix);
    // Runs at once even under an update lock; only the notice to the observer waits.
    FStore->Search(FVisible);
    FbFiltered = true;
    // The old current row may be hidden now, so the first visible row takes over.
    FiCurrentRow = RowCount() > 0 ? 0 : -1;
    EndReset();
}

void TPersonTable::RemoveFilter()
{
    if (!FbFiltered)
        return;
    BeginReset();
    FVisible.clear();
    // The list may have held an index for every row; this asks for its memory back, which clear()
    // alone keeps.
    FVisible.shrink_to_fit();
    FbFiltered = false;
    FiCurrentRow = RowCount() > 0 ? 0 : -1;
    EndReset();
}

// The result is a table index that ignores the filter: pass it to TextAt or SetBooleanAt, or
// through VisibleRowOf before using it as a row number.
int TPersonTable::FindExtUserID(const QString &AExtUserID, int *ACount) const
{
    return FStore->Find(AExtUserID, ACount);
}

QList<int> TPersonTable::FindAllExtUserID(const QString &AExtUserID) const
{
    return FStore->FindAll(AExtUserID);
}

void TPersonTable::BeginUpdate()
{
    ++FiUpdateLock;
}

void TPersonTable::EndUpdate()
{
    // Tested before counting down, so the lock never becomes negative.
    if (FiUpdateLock == 0)
        throw EBadgoraError(QStringLiteral("EndUpdate ohne BeginUpdate in der Personentabelle."));
    // Only the outermost EndUpdate goes on: after two BeginUpdate calls the first one leaves the
    // lock at 1 and returns.
    if (--FiUpdateLock > 0 || !FbPendingReset)
        return;
    FbPendingReset = false;
    if (FObserver) {
        // The rows have already changed by now, so both calls come back to back, and any number of
        // changes under the lock costs one reset.
        FObserver->TableAboutToReset();
        FObserver->TableReset();
    }
}

void TPersonTable::SetCurrentRow(int ARow)
{
    const int count = RowCount();
    // With 5 rows, 9 becomes 4 and -3 becomes 0. The empty table is handled apart because
    // std::clamp needs an upper bound not below the lower one.
    FiCurrentRow = count == 0 ? -1 : std::clamp(ARow, 0, count - 1);
}
