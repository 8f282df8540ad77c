/*
 * Holds the person rows in memory, column by column, and gives readers two ways to address them:
 * by visible row, which follows the filter, and by table index, which stays fixed until the table
 * is cleared. A new row is built in a separate edit record between Append and Post; Post cuts its
 * texts, stores them in the arena and enters the row in the ExtUserID hash index. Filtering keeps
 * an ascending list of matching table indexes beside the rows and leaves the rows themselves
 * alone. Changes reach the observer at once, or as one reset at the last EndUpdate while updates
 * are locked.
 */
#include "persons/TPersonTable.h"

#include "foundation/EBadgoraError.h"

#include <QVarLengthArray>

#include <algorithm>
#include <limits>

namespace {

using TTextLengths = std::array<std::uint8_t, cPersonTextFieldCount>;

// These two offsets turn a field number into a position in cDateMembers, DateDays, cBoolMembers or
// the flag bits. The arithmetic holds only while the date fields and the Boolean fields each stay
// consecutive in TPersonField, in the order of the arrays below.
constexpr int cFirstDateField = static_cast<int>(TPersonField::dZutrittBis);
constexpr int cFirstBoolField = static_cast<int>(TPersonField::bCurrentKeyExists);
constexpr int cExtUserIDField = static_cast<int>(TPersonField::cExtUserID);

// Indexed directly by field number, so the text fields have to be the first values of TPersonField
// and in this order. A swapped entry would still compile but would store one field's text under
// another.
constexpr std::array<QString TPersonRecord::*, cPersonTextFieldCount> cTextMembers = {
    &TPersonRecord::cExtUserID, &TPersonRecord::cRomCode, &TPersonRecord::cVorname, &TPersonRecord::cNachname,
    &TPersonRecord::cTitel,     &TPersonRecord::cGPF1,    &TPersonRecord::cGPF2,    &TPersonRecord::cGPF3,
    &TPersonRecord::cGPF4,      &TPersonRecord::cGPF5};
constexpr std::array<QDate TPersonRecord::*, 2> cDateMembers = {&TPersonRecord::dZutrittBis,
                                                                &TPersonRecord::dZutrittVon};
// The position of a member here is also its bit in the Flags column: bCurrentKeyExists is bit 0,
// bBanned bit 1, bGedruckt bit 2. A row with an existing key that is printed but not banned
// therefore has flags 1 + 4 = 5.
constexpr std::array<bool TPersonRecord::*, 3> cBoolMembers = {&TPersonRecord::bCurrentKeyExists,
                                                               &TPersonRecord::bBanned, &TPersonRecord::bGedruckt};

std::array<TPersonFieldDef, cPersonFieldCount> MakeFieldDefs()
{
    using F = TPersonField;
    using T = TPersonFieldType;
    // The entries must stand in enum order, because PersonFieldDef looks them up by field number
    // and CutTexts by text position. A text size must not exceed 255, since lengths are stored in
    // one byte. With the sizes given here a row takes at most 354 units, far less than one arena
    // block.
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

// Guards the typed accessors: their index arithmetic and member choice are valid only for a field
// of the matching type. The range is tested first, so that a bad enum value gives the table's own
// error and not the out-of-range exception of at() in PersonFieldDef.
void RequireType(TPersonField AField, TPersonFieldType AType)
{
    if (FieldNo(AField) < 0 || FieldNo(AField) >= cPersonFieldCount)
        throw EBadgoraError(QStringLiteral("Unbekanntes Feld %1 der Personentabelle.").arg(FieldNo(AField)));
    if (PersonFieldDef(AField).Type != AType)
        throw EBadgoraError(
            QStringLiteral("Feld %1 der Personentabelle hat einen anderen Typ.").arg(PersonFieldDef(AField).cName));
}

// The setters that fill a new row call this before they touch the edit record, which exists only
// between Append and Post or Cancel.
void RequireEdit(const std::unique_ptr<TPersonRecord> &AEdit)
{
    if (!AEdit)
        throw EBadgoraError(QStringLiteral("Die Personentabelle ist nicht im Anfügemodus."));
}

// The stored length of a text: cut to the field size, never between the halves of a surrogate pair.
qsizetype CutLength(QStringView AText, int ASize)
{
    qsizetype n = std::min<qsizetype>(AText.size(), ASize);
    // Only a text that is really cut can lose half a pair. With size 40, a pair at positions 39
    // and 40 would be split, so 39 units are kept; a text that fits is left as it is, even if it
    // ends in a lone high surrogate.
    if (n < AText.size() && n > 0 && AText[n - 1].isHighSurrogate())
        --n;
    return n;
}

// Letter case is compared by simple Unicode case folding, one code point to one code point; every
// folding maps BMP to BMP and supplementary to supplementary, so UTF-16 lengths stay comparable.
inline char32_t FoldCodePoint(char32_t AChar)
{
    // The subtraction is unsigned, so characters below 'A' wrap to huge values and one comparison
    // covers both ends of the range: '@' wraps and stays, 'A' gives 0 and becomes 'a', '[' gives
    // 26 and stays.
    if (AChar < 0x80)
        return AChar - U'A' < 26u ? AChar + 32 : AChar;
    return QChar::toCaseFolded(AChar);
}

template <typename TSink> void ForEachFoldedUnit(QStringView AText, TSink ASink)
{
    const qsizetype n = AText.size();
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t c = AText[i].unicode();
        // A valid pair is folded as one code point and passed on as two units. A surrogate without
        // its partner falls to the other branch and counts as a single unit, so the number of
        // units going out equals the number coming in.
        if (QChar::isHighSurrogate(c) && i + 1 < n && QChar::isLowSurrogate(AText[i + 1].unicode())) {
            const char32_t cp = FoldCodePoint(QChar::surrogateToUcs4(c, AText[i + 1].unicode()));
            ASink(QChar::highSurrogate(cp));
            ASink(QChar::lowSurrogate(cp));
            ++i;
        } else {
            ASink(static_cast<char16_t>(FoldCodePoint(c)));
        }
    }
}

using TFolded = QVarLengthArray<char16_t, 64>;

// Callers fold the search text once with this and then compare it with many rows through
// FoldedStartsWith, which folds the stored side as it goes. Texts of up to 64 units need no heap
// memory.
TFolded Folded(QStringView AText)
{
    TFolded result;
    ForEachFoldedUnit(AText, [&result](char16_t AUnit) { result.append(AUnit); });
    return result;
}

// Whether the field text (AField, ALength units) begins with the already folded ANeedle (AN units).
// The same folding as ForEachFoldedUnit, with the ASCII case first because it is nearly every character.
bool FoldedStartsWith(const char16_t *AField, qsizetype ALength, const char16_t *ANeedle, qsizetype AN)
{
    // A prefix test becomes an equality test when the caller has already made sure that both
    // lengths are equal, as the ID lookup and the exact filter do.
    if (ALength < AN)
        return false;
    for (qsizetype i = 0; i < AN; ++i) {
        char16_t c = AField[i];
        if (c < 0x80) {
            if (static_cast<unsigned>(c - u'A') < 26u)
                c += 32;
            if (c != ANeedle[i])
                return false;
        } else if (QChar::isHighSurrogate(c) && i + 1 < ALength && QChar::isLowSurrogate(AField[i + 1])) {
            const char32_t cp = FoldCodePoint(QChar::surrogateToUcs4(c, AField[i + 1]));
            // The needle may end after the first half of a pair; without the bound check the
            // second comparison would read past its end. Such a needle does not match a field that
            // has the whole pair at that place.
            if (i + 1 >= AN || QChar::highSurrogate(cp) != ANeedle[i] || QChar::lowSurrogate(cp) != ANeedle[i + 1])
                return false;
            // The low half was compared together with the high half, so the loop has to step over
            // it.
            ++i;
        } else if (static_cast<char16_t>(QChar::toCaseFolded(char32_t(c))) != ANeedle[i]) {
            return false;
        }
    }
    return true;
}

// The hash runs over folded units, so IDs that differ only in letter case get the same value. It
// must fold exactly as Folded and FoldedStartsWith do, or a lookup would start at the wrong slot
// and miss existing rows.
std::uint32_t FoldedHash(QStringView AText)
{
    std::uint32_t h = 2166136261u; // FNV-1a, then a final mix so that similar IDs spread over the slots
    ForEachFoldedUnit(AText, [&h](char16_t AUnit) { h = (h ^ AUnit) * 16777619u; });
    h ^= h >> 16;
    h *= 0x85ebca6bu;
    h ^= h >> 13;
    h *= 0xc2b2ae35u;
    h ^= h >> 16;
    return h;
}

} // namespace

const std::array<TPersonFieldDef, cPersonFieldCount> &PersonFieldDefs()
{
    // Built on the first call and kept for the life of the program, so references to the
    // definitions stay valid and the strings are created once.
    static const std::array<TPersonFieldDef, cPersonFieldCount> defs = MakeFieldDefs();
    return defs;
}

const TPersonFieldDef &PersonFieldDef(TPersonField AField)
{
    return PersonFieldDefs().at(static_cast<std::size_t>(AField));
}

// Compares the internal names, such as cVorname, without regard to letter case and not the display
// labels. AField is written only on success, so the caller's value survives an unknown name.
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

// Column-wise rows. The texts of one row lie side by side in a block of the text arena; a row knows
// where its texts start and how long each is. Blocks never move, so growing costs no copy.
struct TPersonTable::TStore {
    // A text start packs two numbers into 32 bits: the block number in the upper 16 and the offset
    // in that block in the lower 16. The start 0x00020010 means block 2, unit 16. The split
    // therefore limits the arena to 65536 blocks of 65536 units.
    static constexpr std::uint32_t cBlockBits = 16;
    static constexpr std::uint32_t cBlockSize = 1u << cBlockBits;
    // Marks an empty date. DateToDays refuses a real date with this day number, so the marker
    // cannot be mistaken for one.
    static constexpr std::int32_t cNoDate = std::numeric_limits<std::int32_t>::min();
    enum : std::uint8_t { cFlagKeyExists = 1, cFlagBanned = 2, cFlagGedruckt = 4 };

    std::vector<std::unique_ptr<char16_t[]>> Blocks;
    // Units used in the last block; earlier blocks are not written again, and what is left at
    // their end stays unused.
    std::uint32_t iBlockFill = 0;
    // Live and dead units are counted only to decide when Compact pays off; reading a row does not
    // need them.
    std::size_t iLiveChars = 0;
    std::size_t iDeadChars = 0; // texts of rows that were changed later

    // This and the following columns down to Flags run in parallel: entry i of each belongs to
    // table index i. A row has to be added to all of them together, and Count relies on this one
    // for the number of rows.
    std::vector<std::uint32_t> TextStart;
    std::vector<TTextLengths> TextLength;
    std::array<std::vector<std::int32_t>, 2> DateDays; // Julian days, cNoDate when empty
    std::vector<std::int32_t> KeyStatus;
    std::vector<std::uint8_t> Flags;

    // ExtUserID index: open addressing with linear probing; a slot holds table index + 1, 0 is free.
    std::vector<std::uint32_t> Slots;

    // Table indexes of the visible rows when a filter is in force, ascending.
    std::vector<std::uint32_t> Visible;
    std::uint32_t iFilterMask = 0;    // bit n: text field n takes part
    std::vector<char16_t> FilterText; // folded
    bool bFilterPrefix = false;

    std::uint32_t Count() const { return static_cast<std::uint32_t>(TextStart.size()); }

    const char16_t *TextBase(std::uint32_t AIndex) const
    {
        const std::uint32_t start = TextStart[AIndex];
        return Blocks[start >> cBlockBits].get() + (start & (cBlockSize - 1));
    }

    QStringView Text(std::uint32_t AIndex, int AField) const
    {
        // A row stores only where its first text begins, so the start of a field is the sum of the
        // lengths before it. With an ExtUserID of 4 units and a ROM code of 8, the first name
        // begins at offset 12. The view points into the arena and is valid only until Compact or
        // ClearRows frees the blocks.
        const TTextLengths &len = TextLength[AIndex];
        if (len[AField] == 0)
            return {};
        std::uint32_t offset = 0;
        for (int f = 0; f < AField; ++f)
            offset += len[f];
        return QStringView(TextBase(AIndex) + offset, len[AField]);
    }

    // Copies the texts (already cut) into the arena; returns their start.
    std::uint32_t StoreTexts(const std::array<QStringView, cPersonTextFieldCount> &ATexts, TTextLengths &ALengths)
    {
        // The ten texts must end up in one block, because the readers walk from the row's start
        // without checking for a block border. If they do not fit in the rest of the last block, a
        // new one is begun.
        std::uint32_t total = 0;
        for (int f = 0; f < cPersonTextFieldCount; ++f) {
            ALengths[f] = static_cast<std::uint8_t>(ATexts[f].size());
            total += ALengths[f];
        }
        // ">=" keeps a start inside its block even for a row of empty texts.
        if (Blocks.empty() || iBlockFill + total >= cBlockSize) {
            if (Blocks.size() >= (std::size_t(1) << (32 - cBlockBits)))
                throw EBadgoraError(QStringLiteral("Die Personentabelle ist voll."));
            Blocks.emplace_back(new char16_t[cBlockSize]);
            iBlockFill = 0;
        }
        const std::uint32_t start = static_cast<std::uint32_t>((Blocks.size() - 1) << cBlockBits) + iBlockFill;
        char16_t *out = Blocks.back().get() + iBlockFill;
        for (const QStringView &text : ATexts)
            out = std::copy_n(text.utf16(), text.size(), out);
        iBlockFill += total;
        iLiveChars += total;
        return start;
    }

    static std::array<QStringView, cPersonTextFieldCount> CutTexts(const TPersonRecord &ARecord)
    {
        std::array<QStringView, cPersonTextFieldCount> texts;
        for (int f = 0; f < cPersonTextFieldCount; ++f) {
            const QString &text = ARecord.*cTextMembers[f];
            // Cutting happens here, when the row is posted, not in the setters. The views refer to
            // the strings of ARecord, which must outlive them; AppendRow copies them into the
            // arena straight away.
            texts[f] = QStringView(text).first(CutLength(text, PersonFieldDefs()[f].iSize));
        }
        return texts;
    }

    static std::int32_t DateToDays(const QDate &ADate)
    {
        if (!ADate.isValid())
            return cNoDate;
        const qint64 days = ADate.toJulianDay();
        if (days <= cNoDate || days > std::numeric_limits<std::int32_t>::max())
            throw EBadgoraError(QStringLiteral("Datum außerhalb des gültigen Bereichs."));
        return static_cast<std::int32_t>(days);
    }

    static QDate DaysToDate(std::int32_t ADays) { return ADays == cNoDate ? QDate() : QDate::fromJulianDay(ADays); }

    std::uint32_t AppendRow(const TPersonRecord &ARecord)
    {
        // Table indexes are handed out as int and use -1 for "not found", so the number of rows
        // may not grow beyond the int range. The index also stores table index + 1 in 32 bits.
        if (Count() == std::numeric_limits<std::uint32_t>::max() - 1 ||
            Count() >= static_cast<std::uint32_t>(std::numeric_limits<int>::max()))
            throw EBadgoraError(QStringLiteral("Die Personentabelle ist voll."));
        // Convert first, so that a failure leaves every column as it was.
        const std::int32_t bis = DateToDays(ARecord.dZutrittBis);
        const std::int32_t von = DateToDays(ARecord.dZutrittVon);
        TTextLengths lengths{};
        // StoreTexts can still throw when the arena is full, so it too runs before the first
        // column grows.
        const std::uint32_t start = StoreTexts(CutTexts(ARecord), lengths);
        TextStart.push_back(start);
        TextLength.push_back(lengths);
        DateDays[0].push_back(bis);
        DateDays[1].push_back(von);
        KeyStatus.push_back(ARecord.iCurrentKeyStatus);
        std::uint8_t flags = 0;
        for (int b = 0; b < 3; ++b)
            if (ARecord.*cBoolMembers[b])
                flags |= static_cast<std::uint8_t>(1u << b);
        Flags.push_back(flags);
        const std::uint32_t index = Count() - 1;
        // Keeps at least half of the slots free, which guarantees that every probe run ends at an
        // empty slot. The first row creates 64 slots and the 33rd, with 66 > 64, doubles them to
        // 128. RebuildIndex already takes in the new row, so it must not be inserted a second
        // time.
        if ((std::size_t(Count()) * 2) > Slots.size())
            RebuildIndex();
        else
            IndexInsert(index);
        return index;
    }

    TPersonRecord Record(std::uint32_t AIndex) const
    {
        TPersonRecord record;
        for (int f = 0; f < cPersonTextFieldCount; ++f)
            record.*cTextMembers[f] = Text(AIndex, f).toString();
        for (int d = 0; d < 2; ++d)
            record.*cDateMembers[d] = DaysToDate(DateDays[d][AIndex]);
        record.iCurrentKeyStatus = KeyStatus[AIndex];
        for (int b = 0; b < 3; ++b)
            record.*cBoolMembers[b] = (Flags[AIndex] >> b) & 1u;
        return record;
    }

    // A changed text goes to the end of the arena together with the other texts of its row.
    void SetText(std::uint32_t AIndex, int AField, const QString &AValue)
    {
        // The nine unchanged texts are views into the row's old place in the arena. They stay
        // readable while StoreTexts copies them, since a new block leaves the existing ones where
        // they are.
        std::array<QStringView, cPersonTextFieldCount> texts;
        std::uint32_t oldTotal = 0;
        for (int f = 0; f < cPersonTextFieldCount; ++f) {
            texts[f] = Text(AIndex, f);
            oldTotal += TextLength[AIndex][f];
        }
        texts[AField] = QStringView(AValue).first(CutLength(AValue, PersonFieldDefs()[AField].iSize));
        if (texts[AField] == Text(AIndex, AField))
            return; // same units: nothing to store
        TextStart[AIndex] = StoreTexts(texts, TextLength[AIndex]);
        // StoreTexts has already added the whole new row to the live count, so the whole old row
        // moves to the dead count, not just the changed field. If a row of 30 units becomes one of
        // 36, live grows by 6 and dead by 30.
        iLiveChars -= oldTotal;
        iDeadChars += oldTotal;
        // With linear probing an entry cannot simply be emptied, because later entries of the same
        // run would no longer be reached. A changed ID therefore means building all slots anew.
        if (AField == cExtUserIDField)
            RebuildIndex(); // never done by the workflows; only ROM code and status change after a load
        // Waits for more than one block's worth of dead text that also outweighs the live text, so
        // copying all rows stays rare compared with the changes that cause it.
        if (iDeadChars > cBlockSize && iDeadChars > iLiveChars)
            Compact();
    }

    void Compact()
    {
        // The old blocks must live until the last row is copied, as the views in the loop point
        // into them; they are freed when the function returns. Table indexes do not change, so the
        // ID index and the visible rows remain valid.
        std::vector<std::unique_ptr<char16_t[]>> old;
        old.swap(Blocks);
        iBlockFill = 0;
        iLiveChars = 0;
        iDeadChars = 0;
        for (std::uint32_t i = 0; i < Count(); ++i) {
            std::array<QStringView, cPersonTextFieldCount> texts;
            const std::uint32_t start = TextStart[i];
            const char16_t *p = old[start >> cBlockBits].get() + (start & (cBlockSize - 1));
            for (int f = 0; f < cPersonTextFieldCount; ++f) {
                texts[f] = QStringView(p, TextLength[i][f]);
                p += TextLength[i][f];
            }
            TextStart[i] = StoreTexts(texts, TextLength[i]);
        }
    }

    void IndexInsert(std::uint32_t AIndex)
    {
        // The number of slots is a power of two, so the mask replaces a modulo and lets a run wrap
        // from the last slot to the first. Duplicate IDs are allowed and each takes a slot of its
        // own.
        const std::size_t mask = Slots.size() - 1;
        std::size_t slot = FoldedHash(Text(AIndex, cExtUserIDField)) & mask;
        while (Slots[slot] != 0)
            slot = (slot + 1) & mask;
        Slots[slot] = AIndex + 1;
    }

    void RebuildIndex()
    {
        // Chooses the smallest power of two from 64 upwards that has at least two slots per row:
        // 100 rows need 200 slots and get 256.
        std::size_t size = 64;
        while (size < std::size_t(Count()) * 2)
            size *= 2;
        Slots.assign(size, 0);
        for (std::uint32_t i = 0; i < Count(); ++i)
            IndexInsert(i);
    }

    // Calls AFound with the table index of every row whose ExtUserID equals AExtUserID (letter case
    // ignored), in no particular order.
    template <typename TFound> void ForEachExtUserID(QStringView AExtUserID, TFound AFound) const
    {
        // Before the first row there are no slots; the mask would then have all bits set and the
        // loop would read outside the vector.
        if (Slots.empty())
            return;
        const TFolded key = Folded(AExtUserID);
        const std::size_t mask = Slots.size() - 1;
        // Equal IDs share their hash, so all of them lie in the probe run that starts at its slot.
        for (std::size_t slot = FoldedHash(AExtUserID) & mask; Slots[slot] != 0; slot = (slot + 1) & mask) {
            const std::uint32_t index = Slots[slot] - 1;
            const qsizetype length = TextLength[index][cExtUserIDField];
            // The row's text base serves as the ID only because cExtUserID is the first text of a
            // row. Different IDs can share a probe run, so the text is compared every time. AFound
            // must not add or change rows, since the loop is still walking the slots.
            if (length == key.size() && FoldedStartsWith(TextBase(index), length, key.data(), key.size()))
                AFound(index);
        }
    }

    int Find(QStringView AExtUserID, int *ACount) const
    {
        // Goes through all hits, because the slots are in hash order: the lowest table index is
        // known, and the duplicates are counted, only at the end. Without a hit the result is -1
        // and the count 0.
        int found = -1;
        int count = 0;
        ForEachExtUserID(AExtUserID, [&found, &count](std::uint32_t AIndex) {
            ++count;
            if (found < 0 || static_cast<int>(AIndex) < found)
                found = static_cast<int>(AIndex);
        });
        if (ACount)
            *ACount = count;
        return found;
    }

    bool Matches(std::uint32_t AIndex) const
    {
        const TTextLengths &len = TextLength[AIndex];
        // The arena address is looked up only once a selected field has a suitable length, so many
        // rows are rejected from the length column alone.
        const char16_t *base = nullptr;
        const qsizetype n = static_cast<qsizetype>(FilterText.size());
        std::uint32_t offset = 0;
        for (int f = 0; f < cPersonTextFieldCount; ++f) {
            const qsizetype length = len[f];
            // Lengths can be compared before folding because folding keeps them. An exact filter
            // needs the same length, a prefix filter at least that of the filter text. An empty
            // filter text thus finds empty fields when exact and every selected field when used as
            // a prefix.
            if (((iFilterMask >> f) & 1u) && (bFilterPrefix ? length >= n : length == n)) {
                if (!base)
                    base = TextBase(AIndex);
                if (FoldedStartsWith(base + offset, length, FilterText.data(), n))
                    return true;
            }
            offset += static_cast<std::uint32_t>(length);
        }
        return false;
    }

    void ApplyFilter()
    {
        Visible.clear();
        if (iFilterMask == 0)
            return;
        const std::uint32_t count = Count();
        // Walking the rows upwards yields the ascending order that the binary search in
        // VisibleRowOf depends on.
        for (std::uint32_t i = 0; i < count; ++i)
            if (Matches(i))
                Visible.push_back(i);
    }

    // Removes the rows but keeps the filter mask and text, so a table that is refilled while
    // filtered tests each posted row against the same filter.
    void ClearRows()
    {
        Blocks.clear();
        iBlockFill = 0;
        iLiveChars = 0;
        iDeadChars = 0;
        TextStart.clear();
        TextLength.clear();
        for (auto &dates : DateDays)
            dates.clear();
        KeyStatus.clear();
        Flags.clear();
        Slots.clear();
        Visible.clear();
    }
};

TPersonTable::TPersonTable() : FStore(std::make_unique<TStore>()) {}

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

// Also throws away a row that was begun but not posted. An active filter stays active, and the
// current row becomes -1.
void TPersonTable::Clear()
{
    FEdit.reset();
    BeginReset();
    FStore->ClearRows();
    FiCurrentRow = -1;
    EndReset();
}

// Must be called before the rows change and EndReset after, so that the observer sees a matching
// pair. While updates are locked both stay silent and only the pending mark is set; EndUpdate then
// sends the pair.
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
    // A row hidden by the filter arrives here as -1 and needs no message, as the observer does not
    // see it.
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
    // A row still being edited is replaced without being stored. Nothing reaches the columns or
    // the observer before Post.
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
    // The definitions contain a single integer field, so the type check alone settles which member
    // is meant. A second one would need a choice here and in Integer and SetRowInteger.
    FEdit->iCurrentKeyStatus = AValue;
}

void TPersonTable::SetBoolean(TPersonField AField, bool AValue)
{
    RequireType(AField, TPersonFieldType::Boolean);
    RequireEdit(FEdit);
    (*FEdit).*cBoolMembers[FieldNo(AField) - cFirstBoolField] = AValue;
}

// Fills a field from a loosely typed value. An unknown name or an unsuitable type gives false and
// changes nothing, while a missing edit record throws. An invalid QVariant stands for "no value"
// and sets an empty text, an empty date, 0 or false.
bool TPersonTable::SetFieldByName(const QString &AName, const QVariant &AValue)
{
    TPersonField field = TPersonField::cExtUserID;
    if (!PersonFieldByName(AName, field))
        return false;
    RequireEdit(FEdit);
    const int type = AValue.typeId();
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
        static const QList<int> cIntegerTypes = {QMetaType::Int,       QMetaType::UInt,  QMetaType::LongLong,
                                                 QMetaType::ULongLong, QMetaType::Short, QMetaType::UShort,
                                                 QMetaType::Long,      QMetaType::ULong};
        // Texts, floating-point numbers and Booleans are refused even though QVariant could
        // convert them.
        if (!cIntegerTypes.contains(type))
            return false;
        bool ok = false;
        const qlonglong value = AValue.toLongLong(&ok);
        // The value is checked in 64 bits before narrowing, so 2147483648 is refused and does not
        // turn into a negative status.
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
    // If AppendRow throws, the edit record is still there and the caller can correct it or call
    // Cancel.
    const std::uint32_t index = FStore->AppendRow(*FEdit);
    FEdit.reset();
    // A row the filter hides is stored but neither reported nor made the current row.
    if (FbFiltered && !FStore->Matches(index))
        return;
    // Without a filter RowCount already includes the new row, so its position is one less: with
    // five rows before, 6 - 1 = 5. With a filter the row is not yet in the visible list, so the
    // present count is its position.
    const int row = RowCount() - (FbFiltered ? 0 : 1);
    const bool notify = FiUpdateLock == 0 && FObserver;
    if (notify)
        FObserver->RowsAboutToBeAppended(row, row);
    else if (FiUpdateLock > 0)
        FbPendingReset = true;
    // The new row has the highest table index, so adding it at the end keeps the visible list
    // ascending.
    if (FbFiltered)
        FStore->Visible.push_back(index);
    FiCurrentRow = row;
    if (notify)
        FObserver->RowsAppended();
}

void TPersonTable::Cancel()
{
    FEdit.reset();
}

void TPersonTable::AppendRecord(const TPersonRecord &ARecord)
{
    Append();
    *FEdit = ARecord;
    Post();
}

int TPersonTable::RowCount() const
{
    return static_cast<int>(FbFiltered ? FStore->Visible.size() : FStore->Count());
}

int TPersonTable::TotalRowCount() const
{
    return static_cast<int>(FStore->Count());
}

// Translates a row as the grid sees it into a table index, or -1 if there is no such row. The
// accessors taking ARow go through this by way of CheckedIndex, while those ending in At take the
// table index directly and also reach hidden rows.
int TPersonTable::IndexOfVisibleRow(int ARow) const
{
    if (ARow < 0 || ARow >= RowCount())
        return -1;
    return FbFiltered ? static_cast<int>(FStore->Visible[ARow]) : ARow;
}

int TPersonTable::VisibleRowOf(int AIndex) const
{
    if (AIndex < 0 || AIndex >= TotalRowCount())
        return -1;
    if (!FbFiltered)
        return AIndex;
    const auto &visible = FStore->Visible;
    // Finds the first visible entry not below AIndex and then checks for equality. With visible
    // rows 2, 5 and 9, index 5 gives row 1 and index 6 gives -1.
    const auto it = std::lower_bound(visible.begin(), visible.end(), static_cast<std::uint32_t>(AIndex));
    return it != visible.end() && *it == static_cast<std::uint32_t>(AIndex) ? static_cast<int>(it - visible.begin())
                                                                            : -1;
}

int TPersonTable::CheckedIndex(int ARow) const
{
    const int index = IndexOfVisibleRow(ARow);
    if (index < 0)
        throw EBadgoraError(QStringLiteral("Zeile %1 der Personentabelle gibt es nicht.").arg(ARow));
    return index;
}

TPersonRecord TPersonTable::Record(int ARow) const
{
    return FStore->Record(CheckedIndex(ARow));
}

QString TPersonTable::Text(int ARow, TPersonField AField) const
{
    return TextView(ARow, AField).toString();
}

// Returns a view into the arena without copying. It must not be kept across a later text change or
// Clear, since either can free the block behind it; Text returns a copy for such uses.
QStringView TPersonTable::TextView(int ARow, TPersonField AField) const
{
    RequireType(AField, TPersonFieldType::Text);
    return FStore->Text(CheckedIndex(ARow), FieldNo(AField));
}

QDate TPersonTable::Date(int ARow, TPersonField AField) const
{
    RequireType(AField, TPersonFieldType::Date);
    return TStore::DaysToDate(FStore->DateDays[FieldNo(AField) - cFirstDateField][CheckedIndex(ARow)]);
}

qint32 TPersonTable::Integer(int ARow, TPersonField AField) const
{
    RequireType(AField, TPersonFieldType::Integer);
    return FStore->KeyStatus[CheckedIndex(ARow)];
}

bool TPersonTable::Boolean(int ARow, TPersonField AField) const
{
    RequireType(AField, TPersonFieldType::Boolean);
    return (FStore->Flags[CheckedIndex(ARow)] >> (FieldNo(AField) - cFirstBoolField)) & 1u;
}

QVariant TPersonTable::Value(int ARow, TPersonField AField) const
{
    switch (PersonFieldDef(AField).Type) {
    case TPersonFieldType::Text: return Text(ARow, AField);
    case TPersonFieldType::Date: {
        const QDate date = Date(ARow, AField);
        // An empty date becomes an invalid QVariant, the same form that SetFieldByName accepts for
        // an empty date.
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
    // The filter is not evaluated again, so a row whose text no longer matches stays visible until
    // SetFilter is called anew.
    FStore->SetText(CheckedIndex(ARow), FieldNo(AField), AValue);
    NotifyRowChanged(ARow);
}

void TPersonTable::SetRowInteger(int ARow, TPersonField AField, qint32 AValue)
{
    RequireType(AField, TPersonFieldType::Integer);
    FStore->KeyStatus[CheckedIndex(ARow)] = AValue;
    NotifyRowChanged(ARow);
}

void TPersonTable::SetRowBoolean(int ARow, TPersonField AField, bool AValue)
{
    SetBooleanAt(CheckedIndex(ARow), AField, AValue);
}

TPersonRecord TPersonTable::RecordAt(int AIndex) const
{
    if (AIndex < 0 || AIndex >= TotalRowCount())
        throw EBadgoraError(QStringLiteral("Satz %1 der Personentabelle gibt es nicht.").arg(AIndex));
    return FStore->Record(AIndex);
}

QString TPersonTable::TextAt(int AIndex, TPersonField AField) const
{
    RequireType(AField, TPersonFieldType::Text);
    if (AIndex < 0 || AIndex >= TotalRowCount())
        throw EBadgoraError(QStringLiteral("Satz %1 der Personentabelle gibt es nicht.").arg(AIndex));
    return FStore->Text(AIndex, FieldNo(AField)).toString();
}

void TPersonTable::SetBooleanAt(int AIndex, TPersonField AField, bool AValue)
{
    RequireType(AField, TPersonFieldType::Boolean);
    if (AIndex < 0 || AIndex >= TotalRowCount())
        throw EBadgoraError(QStringLiteral("Satz %1 der Personentabelle gibt es nicht.").arg(AIndex));
    const auto bit = static_cast<std::uint8_t>(1u << (FieldNo(AField) - cFirstBoolField));
    std::uint8_t &flags = FStore->Flags[AIndex];
    const std::uint8_t changed = AValue ? (flags | bit) : (flags & ~bit);
    // An unchanged flag sends no message, so setting marks over many rows reports only the rows
    // that really change.
    if (changed == flags)
        return;
    flags = changed;
    NotifyRowChanged(VisibleRowOf(AIndex));
}

void TPersonTable::SetFilter(const QList<TPersonField> &AFields, const QString &AText, bool APrefix)
{
    std::uint32_t mask = 0;
    for (TPersonField field : AFields) {
        // All fields are checked before BeginReset, so a wrong field throws while the old filter
        // is intact and the observer has not been told of a reset.
        RequireType(field, TPersonFieldType::Text);
        mask |= 1u << FieldNo(field);
    }
    BeginReset();
    TStore &store = *FStore;
    store.iFilterMask = mask;
    const TFolded folded = Folded(AText);
    store.FilterText.assign(folded.begin(), folded.end());
    store.bFilterPrefix = APrefix;
    store.ApplyFilter();
    // From here on the visible list decides what is shown. If AFields is empty the mask is 0 and
    // no row is visible; showing all rows again is the task of RemoveFilter.
    FbFiltered = true;
    FiCurrentRow = RowCount() > 0 ? 0 : -1;
    EndReset();
}

void TPersonTable::RemoveFilter()
{
    // Without a filter there is no reset and the current row stays; otherwise it moves to the
    // first row.
    if (!FbFiltered)
        return;
    BeginReset();
    FStore->Visible.clear();
    FStore->Visible.shrink_to_fit();
    FbFiltered = false;
    FiCurrentRow = RowCount() > 0 ? 0 : -1;
    EndReset();
}

// Returns a table index, not a visible row, and finds rows the filter hides; VisibleRowOf
// translates the result for the grid. With duplicates it is the lowest index, and ACount tells the
// caller that there were several.
int TPersonTable::FindExtUserID(const QString &AExtUserID, int *ACount) const
{
    return FStore->Find(AExtUserID, ACount);
}

QList<int> TPersonTable::FindAllExtUserID(const QString &AExtUserID) const
{
    QList<int> indexes;
    FStore->ForEachExtUserID(AExtUserID, [&indexes](std::uint32_t AIndex) { indexes.append(static_cast<int>(AIndex)); });
    // The index delivers hits in slot order, which changes when the slots are rebuilt; sorting
    // gives callers a stable table order.
    std::sort(indexes.begin(), indexes.end());
    return indexes;
}

// Calls may be nested, and each needs its own EndUpdate, also when an error occurs; otherwise the
// observer would hear of no further change.
void TPersonTable::BeginUpdate()
{
    ++FiUpdateLock;
}

void TPersonTable::EndUpdate()
{
    if (FiUpdateLock == 0)
        throw EBadgoraError(QStringLiteral("EndUpdate ohne BeginUpdate in der Personentabelle."));
    // Only the outermost call reports, and only if something changed meanwhile. After two
    // BeginUpdate calls the first EndUpdate lowers the lock to 1 and returns; the second reaches 0
    // and sends one reset for all changes.
    if (--FiUpdateLock > 0 || !FbPendingReset)
        return;
    FbPendingReset = false;
    if (FObserver) {
        FObserver->TableAboutToReset();
        FObserver->TableReset();
    }
}

void TPersonTable::SetCurrentRow(int ARow)
{
    const int count = RowCount();
    // Out-of-range values are moved to the nearest row: with 10 rows, 15 becomes 9 and -3 becomes
    // 0. The empty table is handled apart, because clamp requires an upper bound that is not below
    // the lower one.
    FiCurrentRow = count == 0 ? -1 : std::clamp(ARow, 0, count - 1);
}
