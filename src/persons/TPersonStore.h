// Columns, texts side by side in fixed arena blocks and a flat ExtUserID index, so that 100,000 persons load,
// filter and are found without an allocation per row; bench_person_table measures it (docs/performance.md).
#pragma once

#include <QDate>
#include <QList>
#include <QStringView>

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

// The rows of the person table, addressed by their index in append order. Text column 0 (the ExtUserID) is
// indexed, and every comparison of texts ignores letter case by simple Unicode case folding. The store keeps
// what it is given: cutting texts to their field size is the table's business.
class TPersonStore {
public:
    static constexpr int cTextCount = 10;
    static constexpr int cDateCount = 2;
    static constexpr int cFlagCount = 3;
    static constexpr int cKeyColumn = 0;
    static constexpr int cMaxTextLength = 255;            // a text's length is kept in one byte
    static constexpr std::uint32_t cBlockSize = 1u << 16; // UTF-16 units per arena block

    using TTexts = std::array<QStringView, cTextCount>;
    using TDates = std::array<QDate, cDateCount>; // an invalid date is an empty one
    using TFlags = std::array<bool, cFlagCount>;

    TPersonStore();
    ~TPersonStore();
    TPersonStore(const TPersonStore &) = delete;
    TPersonStore &operator=(const TPersonStore &) = delete;

    std::uint32_t Count() const { return static_cast<std::uint32_t>(FTextStart.size()); }
    // Appends a row and returns its index. A text longer than cMaxTextLength, a date beyond a 32-bit day
    // number or a full store throws EBadgoraError and leaves every column as it was.
    std::uint32_t AppendRow(const TTexts &ATexts, const TDates &ADates, qint32 AInteger, const TFlags &AFlags);
    // Removes all rows; the search stays in force for the rows appended later.
    void Clear();

    // The text where the store keeps it: valid until the store changes.
    QStringView Text(std::uint32_t AIndex, int AColumn) const;
    // A changed text goes to the end of the arena with the other texts of its row; the arena is compacted
    // once the texts left behind outweigh the live ones.
    void SetText(std::uint32_t AIndex, int AColumn, QStringView AValue);
    QDate Date(std::uint32_t AIndex, int AColumn) const;
    qint32 Integer(std::uint32_t AIndex) const { return FIntegers[AIndex]; }
    void SetInteger(std::uint32_t AIndex, qint32 AValue) { FIntegers[AIndex] = AValue; }
    bool Flag(std::uint32_t AIndex, int AFlag) const { return (FFlags[AIndex] >> AFlag) & 1u; }
    void SetFlag(std::uint32_t AIndex, int AFlag, bool AValue);

    // --- the index of text column 0: the lowest index of a row whose key equals AKey, -1 when there is
    // none; ACount tells how many rows have it. FindAll gives all of them, ascending.
    int Find(QStringView AKey, int *ACount = nullptr) const;
    QList<int> FindAll(QStringView AKey) const;

    // --- search: a row matches when one of the text columns in AColumns (bit n: column n) equals AText,
    // or begins with it when APrefix is set. No column, no match.
    void SetSearch(std::uint32_t AColumns, QStringView AText, bool APrefix);
    bool Matches(std::uint32_t AIndex) const;
    // Replaces AIndexes with the indexes of all matching rows, ascending.
    void Search(std::vector<std::uint32_t> &AIndexes) const;

    std::size_t BlockCount() const { return FBlocks.size(); }

private:
    using TTextLengths = std::array<std::uint8_t, cTextCount>;

    // Inline in the source, so that the search's loop and the lookups run without a call per row.
    inline const char16_t *TextBase(std::uint32_t AIndex) const;
    inline bool RowMatches(std::uint32_t AIndex) const;
    std::uint32_t StoreTexts(const TTexts &ATexts, TTextLengths &ALengths);
    void Compact();
    void IndexInsert(std::uint32_t AIndex);
    void RebuildIndex();
    template <typename TFound> void ForEachKey(QStringView AKey, TFound AFound) const;

    std::vector<std::unique_ptr<char16_t[]>> FBlocks;
    std::uint32_t FiBlockFill = 0;
    std::size_t FiLiveChars = 0;
    std::size_t FiDeadChars = 0; // texts of rows that were changed later

    std::vector<std::uint32_t> FTextStart;
    std::vector<TTextLengths> FTextLength;
    std::array<std::vector<std::int32_t>, cDateCount> FDateDays; // Julian days; the lowest int32 for no date
    std::vector<std::int32_t> FIntegers;
    std::vector<std::uint8_t> FFlags; // bit n: flag n

    // Open addressing with linear probing; a slot holds the row index + 1, 0 is free.
    std::vector<std::uint32_t> FSlots;

    std::uint32_t FiSearchColumns = 0;
    std::vector<char16_t> FSearchText; // folded
    bool FbSearchPrefix = false;
};
