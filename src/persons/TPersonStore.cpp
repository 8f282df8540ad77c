/*
 * Keeps the person rows in memory as parallel columns, where one row index addresses texts, dates,
 * integer and flags alike. A row's texts lie one after another in a large character block, and
 * only their start and lengths are kept per row. A hash table over the case-folded key leads from
 * a key to its rows, and searches scan all rows with the condition set beforehand by SetSearch.
 * Changed texts are written to a new place and the old ones counted as dead, until Compact copies
 * the live ones into new blocks.
 */
#include "persons/TPersonStore.h"

#include "foundation/EBadgoraError.h"

#include <QVarLengthArray>

#include <algorithm>
#include <limits>

namespace {

// A text start packs the block number into the upper 16 bits and the position in the block into
// the lower 16: 0x00020005 is unit 5 of block 2.
constexpr std::uint32_t cBlockBits = 16;
static_assert(TPersonStore::cBlockSize == 1u << cBlockBits);
// A row's texts always fit into one block.
static_assert(TPersonStore::cTextCount * TPersonStore::cMaxTextLength < TPersonStore::cBlockSize);
// Stands for an invalid date in the day columns; DateToDays refuses a real date that would equal
// it.
constexpr std::int32_t cNoDate = std::numeric_limits<std::int32_t>::min();

// Letter case is compared by simple Unicode case folding, one code point to one code point; every
// folding maps BMP to BMP and supplementary to supplementary, so UTF-16 lengths stay comparable.
inline char32_t FoldCodePoint(char32_t AChar)
{
    // The subtraction is unsigned, so characters below 'A' wrap to huge values and one comparison
    // checks both ends of the range: 'Q' gives 16 and becomes 'q'.
    if (AChar < 0x80)
        return AChar - U'A' < 26u ? AChar + 32 : AChar;
    return QChar::toCaseFolded(AChar);
}

template <typename TSink> void ForEachFoldedUnit(QStringView AText, TSink ASink)
{
    const qsizetype n = AText.size();
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t c = AText[i].unicode();
        // A surrogate pair is folded as one code point. A lone surrogate takes the other branch as
        // a single unit.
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
    // Folding keeps the number of units, so a field shorter than the needle can be ruled out
    // before any character is read.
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
            // A needle that ends between the two halves of a pair does not match the whole pair.
            if (i + 1 >= AN || QChar::highSurrogate(cp) != ANeedle[i] || QChar::lowSurrogate(cp) != ANeedle[i + 1])
                return false;
            ++i;
        } else if (static_cast<char16_t>(QChar::toCaseFolded(char32_t(c))) != ANeedle[i]) {
            return false;
        }
    }
    return true;
}

// The hash runs over folded units, so "ab1" and "AB1" start at the same slot. It must use the same
// folding as the comparison, or keys that differ only in case would be missed.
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

std::int32_t DateToDays(const QDate &ADate)
{
    if (!ADate.isValid())
        return cNoDate;
    const qint64 days = ADate.toJulianDay();
    if (days <= cNoDate || days > std::numeric_limits<std::int32_t>::max())
        throw EBadgoraError(QStringLiteral("Datum außerhalb des gültigen Bereichs."));
    return static_cast<std::int32_t>(days);
}

// StoreTexts narrows each length to one byte, so this check has to come before it.
void RequireTextLength(QStringView AText)
{
    if (AText.size() > TPersonStore::cMaxTextLength)
        throw EBadgoraError(
            QStringLiteral("Ein Text von %1 Zeichen passt nicht in die Personentabelle.").arg(AText.size()));
}

// Where the texts that start at AStart lie in the arena.
const char16_t *ArenaAt(const std::vector<std::unique_ptr<char16_t[]>> &ABlocks, std::uint32_t AStart)
{
    // The block list is a parameter so that Compact can read from the old blocks while new ones
    // are being filled.
    return ABlocks[AStart >> cBlockBits].get() + (AStart & (TPersonStore::cBlockSize - 1));
}

} // namespace

TPersonStore::TPersonStore() = default;

TPersonStore::~TPersonStore() = default;

inline const char16_t *TPersonStore::TextBase(std::uint32_t AIndex) const
{
    return ArenaAt(FBlocks, FTextStart[AIndex]);
}

// The position is the sum of the lengths before it: with lengths 3, 5 and 4, column 2 starts at
// offset 8. The view points into the arena, so it must not be kept across Clear or a SetText call,
// which may compact.
QStringView TPersonStore::Text(std::uint32_t AIndex, int AColumn) const
{
    const TTextLengths &len = FTextLength[AIndex];
    if (len[AColumn] == 0)
        return {};
    std::uint32_t offset = 0;
    for (int f = 0; f < AColumn; ++f)
        offset += len[f];
    return QStringView(TextBase(AIndex) + offset, len[AColumn]);
}

// Copies the texts (lengths already checked) into the arena; returns their start. Blocks never move, so
// growing costs no copy.
std::uint32_t TPersonStore::StoreTexts(const TTexts &ATexts, TTextLengths &ALengths)
{
    std::uint32_t total = 0;
    for (int f = 0; f < cTextCount; ++f) {
        ALengths[f] = static_cast<std::uint8_t>(ATexts[f].size());
        total += ALengths[f];
    }
    // ">=" keeps a start inside its block even for a row of empty texts.
    if (FBlocks.empty() || FiBlockFill + total >= cBlockSize) {
        // The block number has 16 bits in a text start, so 65536 blocks are the limit.
        if (FBlocks.size() >= (std::size_t(1) << (32 - cBlockBits)))
            throw EBadgoraError(QStringLiteral("Die Personentabelle ist voll."));
        // A row never spans two blocks; what is left of the previous block stays unused.
        FBlocks.emplace_back(new char16_t[cBlockSize]);
        FiBlockFill = 0;
    }
    // With one full block before it and a fill of 100, the start is 65536 + 100 = 65636.
    const std::uint32_t start = static_cast<std::uint32_t>((FBlocks.size() - 1) << cBlockBits) + FiBlockFill;
    char16_t *out = FBlocks.back().get() + FiBlockFill;
    for (const QStringView &text : ATexts)
        out = std::copy_n(text.utf16(), text.size(), out);
    FiBlockFill += total;
    FiLiveChars += total;
    return start;
}

std::uint32_t TPersonStore::AppendRow(const TTexts &ATexts, const TDates &ADates, qint32 AInteger, const TFlags &AFlags)
{
    // Find and FindAll hand out row indexes as int, and a slot holds the index plus one, so the
    // count must stay within both ranges.
    if (Count() == std::numeric_limits<std::uint32_t>::max() - 1 ||
        Count() >= static_cast<std::uint32_t>(std::numeric_limits<int>::max()))
        throw EBadgoraError(QStringLiteral("Die Personentabelle ist voll."));
    // Check and convert first, so that a failure leaves every column as it was.
    std::array<std::int32_t, cDateCount> days{};
    for (int d = 0; d < cDateCount; ++d)
        days[d] = DateToDays(ADates[d]);
    for (const QStringView &text : ATexts)
        RequireTextLength(text);
    TTextLengths lengths{};
    // Storing the texts can still throw when the arena is full, so it comes before the first
    // column grows; otherwise the columns would differ in length.
    const std::uint32_t start = StoreTexts(ATexts, lengths);
    FTextStart.push_back(start);
    FTextLength.push_back(lengths);
    for (int d = 0; d < cDateCount; ++d)
        FDateDays[d].push_back(days[d]);
    FIntegers.push_back(AInteger);
    std::uint8_t flags = 0;
    for (int b = 0; b < cFlagCount; ++b)
        if (AFlags[b])
            flags |= static_cast<std::uint8_t>(1u << b);
    FFlags.push_back(flags);
    const std::uint32_t index = Count() - 1;
    // The table stays at most half full, so a probe always meets an empty slot and ends. With 64
    // slots, row 33 triggers a rebuild to 128, which enters the new row as well. The first row
    // finds no slots at all and builds the table here.
    if ((std::size_t(Count()) * 2) > FSlots.size())
        RebuildIndex();
    else
        IndexInsert(index);
    return index;
}

// An empty slot table makes key lookups return at once, and the next AppendRow builds it again.
// The search condition is kept.
void TPersonStore::Clear()
{
    FBlocks.clear();
    FiBlockFill = 0;
    FiLiveChars = 0;
    FiDeadChars = 0;
    FTextStart.clear();
    FTextLength.clear();
    for (auto &dates : FDateDays)
        dates.clear();
    FIntegers.clear();
    FFlags.clear();
    FSlots.clear();
}

// A row's texts are adjacent, so changing one writes all of them to a new place. The unchanged
// ones are copied from views into the old place, which stays valid because StoreTexts moves no
// block.
void TPersonStore::SetText(std::uint32_t AIndex, int AColumn, QStringView AValue)
{
    RequireTextLength(AValue);
    TTexts texts;
    std::uint32_t oldTotal = 0;
    for (int f = 0; f < cTextCount; ++f) {
        texts[f] = Text(AIndex, f);
        oldTotal += FTextLength[AIndex][f];
    }
    // This comparison is exact, so a change of letter case alone is stored.
    if (texts[AColumn] == AValue)
        return; // same units: nothing to store
    texts[AColumn] = AValue;
    FTextStart[AIndex] = StoreTexts(texts, FTextLength[AIndex]);
    // StoreTexts has already counted the new copy as live, so only the old copy moves from live to
    // dead.
    FiLiveChars -= oldTotal;
    FiDeadChars += oldTotal;
    // The row's slot follows from the hash of its old key, so a lookup of the new key could miss
    // it without a rebuild.
    if (AColumn == cKeyColumn)
        RebuildIndex(); // never done by the workflows; only ROM code and status change after a load
    // Compacting waits until the dead units exceed one block and also outnumber the live ones:
    // 70000 dead against 60000 live compacts, against 200000 live it does not.
    if (FiDeadChars > cBlockSize && FiDeadChars > FiLiveChars)
        Compact();
}

// Copies every row's texts into new blocks in row order. The old blocks live in a local until the
// end, since the views being copied point into them. Row indexes do not change, so the key index
// stays valid.
void TPersonStore::Compact()
{
    std::vector<std::unique_ptr<char16_t[]>> old;
    old.swap(FBlocks);
    FiBlockFill = 0;
    FiLiveChars = 0;
    FiDeadChars = 0;
    for (std::uint32_t i = 0; i < Count(); ++i) {
        TTexts texts;
        const char16_t *p = ArenaAt(old, FTextStart[i]);
        for (int f = 0; f < cTextCount; ++f) {
            texts[f] = QStringView(p, FTextLength[i][f]);
            p += FTextLength[i][f];
        }
        FTextStart[i] = StoreTexts(texts, FTextLength[i]);
    }
}

QDate TPersonStore::Date(std::uint32_t AIndex, int AColumn) const
{
    const std::int32_t days = FDateDays[AColumn][AIndex];
    return days == cNoDate ? QDate() : QDate::fromJulianDay(days);
}

void TPersonStore::SetFlag(std::uint32_t AIndex, int AFlag, bool AValue)
{
    const auto bit = static_cast<std::uint8_t>(1u << AFlag);
    std::uint8_t &flags = FFlags[AIndex];
    flags = AValue ? (flags | bit) : (flags & ~bit);
}

// Linear probing: from the slot of its hash, the row takes the next free one, wrapping at the end.
// The mask works only because the table size is a power of two.
void TPersonStore::IndexInsert(std::uint32_t AIndex)
{
    const std::size_t mask = FSlots.size() - 1;
    std::size_t slot = FoldedHash(Text(AIndex, cKeyColumn)) & mask;
    while (FSlots[slot] != 0)
        slot = (slot + 1) & mask;
    // Zero marks a free slot, so row 0 is stored as 1.
    FSlots[slot] = AIndex + 1;
}

void TPersonStore::RebuildIndex()
{
    // The size doubles from 64 until it holds twice the rows: 100 rows need 200 slots and get 256.
    std::size_t size = 64;
    while (size < std::size_t(Count()) * 2)
        size *= 2;
    FSlots.assign(size, 0);
    for (std::uint32_t i = 0; i < Count(); ++i)
        IndexInsert(i);
}

// Calls AFound with the index of every row whose key equals AKey, in no particular order.
template <typename TFound> void TPersonStore::ForEachKey(QStringView AKey, TFound AFound) const
{
    // Without slots the mask would wrap to its largest value and the probe would read outside the
    // table.
    if (FSlots.empty())
        return;
    const TFolded key = Folded(AKey);
    const std::size_t mask = FSlots.size() - 1;
    // Equal keys share their hash, so all of them lie in the probe run that starts at its slot.
    for (std::size_t slot = FoldedHash(AKey) & mask; FSlots[slot] != 0; slot = (slot + 1) & mask) {
        const std::uint32_t index = FSlots[slot] - 1;
        const qsizetype length = FTextLength[index][cKeyColumn];
        // Other keys can share the probe run, so each one is compared. Equal length turns the
        // prefix test into equality: "12" does not find "123". Reading at the row's base relies on
        // the key being the row's first text.
        if (length == key.size() && FoldedStartsWith(TextBase(index), length, key.data(), key.size()))
            AFound(index);
    }
}

// Gives the lowest row index among equal keys, or -1 when there is none; ACount then tells how
// many rows share the key. The minimum is needed because the probe order need not be the row
// order.
int TPersonStore::Find(QStringView AKey, int *ACount) const
{
    int found = -1;
    int count = 0;
    ForEachKey(AKey, [&found, &count](std::uint32_t AIndex) {
        ++count;
        if (found < 0 || static_cast<int>(AIndex) < found)
            found = static_cast<int>(AIndex);
    });
    if (ACount)
        *ACount = count;
    return found;
}

QList<int> TPersonStore::FindAll(QStringView AKey) const
{
    QList<int> indexes;
    ForEachKey(AKey, [&indexes](std::uint32_t AIndex) { indexes.append(static_cast<int>(AIndex)); });
    // Sorting puts the rows back into table order.
    std::sort(indexes.begin(), indexes.end());
    return indexes;
}

void TPersonStore::SetSearch(std::uint32_t AColumns, QStringView AText, bool APrefix)
{
    // Bit f selects text column f, so 5 searches columns 0 and 2. The text is folded and copied
    // once here, so the caller's text need not outlive the call.
    FiSearchColumns = AColumns;
    const TFolded folded = Folded(AText);
    FSearchText.assign(folded.begin(), folded.end());
    FbSearchPrefix = APrefix;
}

inline bool TPersonStore::RowMatches(std::uint32_t AIndex) const
{
    const TTextLengths &len = FTextLength[AIndex];
    const char16_t *base = nullptr;
    const qsizetype n = static_cast<qsizetype>(FSearchText.size());
    std::uint32_t offset = 0;
    for (int f = 0; f < cTextCount; ++f) {
        const qsizetype length = len[f];
        // The length is tested first, so most unsuitable fields are dismissed without touching the
        // arena. In exact mode, equal length makes the prefix test below an equality test. An
        // empty search text matches any selected field in prefix mode, but only an empty one in
        // exact mode.
        if (((FiSearchColumns >> f) & 1u) && (FbSearchPrefix ? length >= n : length == n)) {
            if (!base)
                base = TextBase(AIndex);
            if (FoldedStartsWith(base + offset, length, FSearchText.data(), n))
                return true;
        }
        // Skipped columns count too, since the next text starts after them.
        offset += static_cast<std::uint32_t>(length);
    }
    return false;
}

bool TPersonStore::Matches(std::uint32_t AIndex) const
{
    return RowMatches(AIndex);
}

// Fills AIndexes with matching rows in ascending order, replacing what it held. With no column
// selected no row can match, so the scan is spared.
void TPersonStore::Search(std::vector<std::uint32_t> &AIndexes) const
{
    AIndexes.clear();
    if (FiSearchColumns == 0)
        return;
    const std::uint32_t count = Count();
    for (std::uint32_t i = 0; i < count; ++i)
        if (RowMatches(i))
            AIndexes.push_back(i);
}
