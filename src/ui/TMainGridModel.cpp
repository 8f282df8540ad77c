/*
 * Lays a sortable grid over a flat source model: rows can be rearranged, columns keep their
 * numbers. While a sort is in force, two inverse lists translate rows, FSourceRows from grid to
 * source and FGridRows back; without one, row numbers pass straight through. BuildOrder computes
 * both lists from typed keys or folded text, and the handlers for the source's signals rebuild or
 * extend them before the views hear of a change. Reads go the other way, through mapToSource, with
 * some columns turned into symbols, check boxes or German dates. Rows appended under a sort wait
 * at the end until SortAppendedRows.
 */
#include "ui/TMainGridModel.h"

#include "persons/TPersonModel.h"
#include "ui/TdtmGlobal.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <limits>
#include <string>

namespace {

// A field's enum value serves as its column number here, so the columns must stand in the order of
// TPersonField.
constexpr int cKeyStatusColumn = static_cast<int>(TPersonField::iCurrentKeyStatus);
constexpr int cPrintedColumn = static_cast<int>(TPersonField::bGedruckt);

bool IsCheckColumn(int AColumn)
{
    return AColumn == static_cast<int>(TPersonField::bCurrentKeyExists)
           || AColumn == static_cast<int>(TPersonField::bBanned);
}

// The Latin letters up to U+024F as their lower-case base letter, so "Ärger" sorts with "Anton" as German
// dictionaries do; built once from the canonical decompositions.
class TFoldTable {
public:
    // Ä decomposes to A and a combining diaeresis; the first part is kept and folded to "a". A
    // letter without a canonical decomposition, such as Ø, is merely lower-cased and so sorts
    // after "z".
    TFoldTable()
    {
        for (char16_t code = 0; code < FMap.size(); ++code) {
            QChar letter(code);
            if (letter.decompositionTag() == QChar::Canonical)
                letter = letter.decomposition().at(0);
            FMap[code] = static_cast<char16_t>(QChar::toCaseFolded(letter.unicode()));
        }
    }

    void Append(QStringView AText, std::u16string &AOut) const
    {
        for (const QChar letter : AText) {
            const char16_t code = letter.unicode();
            // ß has no decomposition, and folding one character to one cannot yield two letters,
            // so it is spelt out here: "Straße" and "Strasse" get the same key.
            if (code == u'ß') {
                AOut += u"ss";
            } else if (code < FMap.size()) {
                AOut.push_back(FMap[code]);
            } else {
                // Beyond the table letters lose their case but keep their accents.
                AOut.push_back(static_cast<char16_t>(QChar::toCaseFolded(code)));
            }
        }
    }

private:
    std::array<char16_t, 0x250> FMap{};
};

const TFoldTable &FoldTable()
{
    // Built at the first text sort and shared by all later ones.
    static const TFoldTable table;
    return table;
}

// A key that sorts as one unsigned number: the value's rank (or biased value) above, the row below, so equal
// values keep their table order; descending inverts the value part only.
std::uint64_t SortKey(std::uint32_t AValue, int ARow, bool AAscending)
{
    // Value 5 in row 2 gives 0x00000005'00000002 ascending and 0xFFFFFFFA'00000002 descending.
    // Value 0, used for "no value", thus comes first ascending and last descending.
    return (std::uint64_t(AAscending ? AValue : ~AValue) << 32) | static_cast<std::uint32_t>(ARow);
}

} // namespace

TMainGridModel::TMainGridModel(QObject *AParent) : QAbstractProxyModel(AParent) {}

void TMainGridModel::setSourceModel(QAbstractItemModel *ASourceModel)
{
    beginResetModel();
    // A former source must not go on driving this model's resets and insertions once it is
    // replaced.
    for (const QMetaObject::Connection &connection : std::as_const(FConnections))
        disconnect(connection);
    FConnections.clear();
    QAbstractProxyModel::setSourceModel(ASourceModel);
    if (ASourceModel) {
        // The "about to" signals and their counterparts must both be connected, since each begin
        // call on this model needs its end call. Header changes pass on unchanged because the
        // column numbers are the same on both sides.
        FConnections << connect(ASourceModel, &QAbstractItemModel::modelAboutToBeReset, this,
                                &TMainGridModel::SourceAboutToReset)
                     << connect(ASourceModel, &QAbstractItemModel::modelReset, this, &TMainGridModel::SourceReset)
                     << connect(ASourceModel, &QAbstractItemModel::rowsAboutToBeInserted, this,
                                &TMainGridModel::SourceRowsAboutToBeInserted)
                     << connect(ASourceModel, &QAbstractItemModel::rowsInserted, this,
                                &TMainGridModel::SourceRowsInserted)
                     << connect(ASourceModel, &QAbstractItemModel::dataChanged, this,
                                &TMainGridModel::SourceDataChanged)
                     << connect(ASourceModel, &QAbstractItemModel::headerDataChanged, this,
                                &QAbstractItemModel::headerDataChanged);
        // The person model never removes, moves or rearranges rows or columns alone; should a source do so,
        // the grid starts afresh.
        const auto aboutToChange = [this] { SourceAboutToReset(); };
        const auto changed = [this] { SourceReset(); };
        FConnections << connect(ASourceModel, &QAbstractItemModel::rowsAboutToBeRemoved, this, aboutToChange)
                     << connect(ASourceModel, &QAbstractItemModel::rowsRemoved, this, changed)
                     << connect(ASourceModel, &QAbstractItemModel::rowsAboutToBeMoved, this, aboutToChange)
                     << connect(ASourceModel, &QAbstractItemModel::rowsMoved, this, changed)
                     << connect(ASourceModel, &QAbstractItemModel::columnsAboutToBeInserted, this, aboutToChange)
                     << connect(ASourceModel, &QAbstractItemModel::columnsInserted, this, changed)
                     << connect(ASourceModel, &QAbstractItemModel::columnsAboutToBeRemoved, this, aboutToChange)
                     << connect(ASourceModel, &QAbstractItemModel::columnsRemoved, this, changed)
                     << connect(ASourceModel, &QAbstractItemModel::columnsAboutToBeMoved, this, aboutToChange)
                     << connect(ASourceModel, &QAbstractItemModel::columnsMoved, this, changed)
                     << connect(ASourceModel, &QAbstractItemModel::layoutAboutToBeChanged, this, aboutToChange)
                     << connect(ASourceModel, &QAbstractItemModel::layoutChanged, this, changed);
    }
    // The sort column and direction outlive the change of source, so the new rows are ordered at
    // once, and before endResetModel makes the views read them.
    BuildOrder();
    endResetModel();
}

QModelIndex TMainGridModel::index(int ARow, int AColumn, const QModelIndex &AParent) const
{
    if (AParent.isValid() || ARow < 0 || AColumn < 0 || ARow >= rowCount() || AColumn >= columnCount())
        return {};
    // Row and column say everything about a cell, so the index carries no internal pointer.
    return createIndex(ARow, AColumn);
}

QModelIndex TMainGridModel::parent(const QModelIndex &) const
{
    return {};
}

QModelIndex TMainGridModel::sibling(int ARow, int AColumn, const QModelIndex &) const
{
    return index(ARow, AColumn);
}

int TMainGridModel::rowCount(const QModelIndex &AParent) const
{
    // Asked of the source each time, so it can run ahead of the two row lists while the source is
    // changing.
    return AParent.isValid() || !sourceModel() ? 0 : sourceModel()->rowCount();
}

int TMainGridModel::columnCount(const QModelIndex &AParent) const
{
    return AParent.isValid() || !sourceModel() ? 0 : sourceModel()->columnCount();
}

bool TMainGridModel::hasChildren(const QModelIndex &AParent) const
{
    return !AParent.isValid() && rowCount() > 0;
}

int TMainGridModel::SourceRow(int ARow) const
{
    if (ARow < 0 || ARow >= rowCount())
        return -1;
    if (!Sorted())
        return ARow;
    // The size check covers the moment when the source already counts new rows that the list does
    // not hold yet; such a row maps to -1, and mapToSource turns that into an invalid index.
    return ARow < static_cast<int>(FSourceRows.size()) ? FSourceRows[ARow] : -1;
}

int TMainGridModel::GridRow(int ASourceRow) const
{
    if (ASourceRow < 0 || ASourceRow >= rowCount())
        return -1;
    if (!Sorted())
        return ASourceRow;
    return ASourceRow < static_cast<int>(FGridRows.size()) ? FGridRows[ASourceRow] : -1;
}

QModelIndex TMainGridModel::mapToSource(const QModelIndex &AProxyIndex) const
{
    if (!sourceModel() || !AProxyIndex.isValid())
        return {};
    const int row = SourceRow(AProxyIndex.row());
    return row < 0 ? QModelIndex() : sourceModel()->index(row, AProxyIndex.column());
}

QModelIndex TMainGridModel::mapFromSource(const QModelIndex &ASourceIndex) const
{
    if (!sourceModel() || !ASourceIndex.isValid())
        return {};
    const int row = GridRow(ASourceIndex.row());
    return row < 0 ? QModelIndex() : index(row, ASourceIndex.column());
}

QVariant TMainGridModel::data(const QModelIndex &AIndex, int ARole) const
{
    const int column = AIndex.column();
    if (column == cKeyStatusColumn || column == cPrintedColumn) {
        if (ARole == Qt::DecorationRole && dtmGlobal) {
            // The base class is asked explicitly: this class's own data() returns nothing for the
            // display role of these columns, which leaves the symbol without text beside it.
            const QVariant value = QAbstractProxyModel::data(AIndex, Qt::DisplayRole);
            if (column == cKeyStatusColumn) {
                const QPixmap symbol = dtmGlobal->KeyStatusSymbol(value.toInt());
                return symbol.isNull() ? QVariant() : QVariant(symbol);
            }
            return value.toBool() ? QVariant(dtmGlobal->PrinterSymbol()) : QVariant();
        }
        if (ARole == Qt::DisplayRole)
            return {};
    }
    if (IsCheckColumn(column)) {
        if (ARole == Qt::CheckStateRole) {
            const QVariant value = QAbstractProxyModel::data(AIndex, Qt::DisplayRole);
            // A row without a value shows no box at all, which differs from an unticked one.
            return value.isValid() ? QVariant(value.toBool() ? Qt::Checked : Qt::Unchecked) : QVariant();
        }
        if (ARole == Qt::DisplayRole)
            return {};
    }
    const QVariant value = QAbstractProxyModel::data(AIndex, ARole);
    // Dates read the German way on every system, as the desk's operators know them.
    if (ARole == Qt::DisplayRole && value.typeId() == QMetaType::QDate)
        return value.toDate().toString(QStringLiteral("dd.MM.yyyy"));
    return value;
}

QVariant TMainGridModel::headerData(int ASection, Qt::Orientation AOrientation, int ARole) const
{
    if (AOrientation == Qt::Horizontal) {
        // A first click on any heading sorts ascending, as the operator expects from a list.
        if (ARole == Qt::InitialSortOrderRole)
            return static_cast<int>(Qt::AscendingOrder);
        // The heading stays blank over the symbols and the hint names the column instead; other
        // roles still reach the source, so a key name stored in the header data remains readable.
        if (ASection == cKeyStatusColumn || ASection == cPrintedColumn) {
            if (ARole == Qt::DisplayRole)
                return QString();
            if (ARole == Qt::ToolTipRole)
                return ASection == cKeyStatusColumn ? QStringLiteral("Medium Status") : QStringLiteral("Gedruckt");
        }
        // The section is passed on unmapped, as columns correspond one to one; headings therefore
        // need no row to exist.
        return sourceModel() ? sourceModel()->headerData(ASection, AOrientation, ARole) : QVariant();
    }
    return QAbstractProxyModel::headerData(ASection, AOrientation, ARole);
}

void TMainGridModel::sort(int AColumn, Qt::SortOrder AOrder)
{
    // A column the source does not have, or a negative one, ends sorting and restores the source's
    // order.
    if (AColumn >= columnCount())
        AColumn = -1;
    // Must come before the persistent indexes are read: views react to this signal by storing
    // their selection and current row as persistent indexes.
    emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    // The selection and the current row stay with their persons.
    const QModelIndexList before = persistentIndexList();
    // Source rows are noted while the old order still stands; after BuildOrder the old grid rows
    // could no longer be translated. A person in grid row 0 and source row 4 who sorts to grid row
    // 2 has the index moved from 0 to 2.
    std::vector<int> sourceRows;
    sourceRows.reserve(before.size());
    for (const QModelIndex &index : before)
        sourceRows.push_back(SourceRow(index.row()));
    FiSortColumn = AColumn < 0 ? -1 : AColumn;
    FSortOrder = AOrder;
    BuildOrder();
    QModelIndexList after;
    after.reserve(before.size());
    for (qsizetype i = 0; i < before.size(); ++i)
        after.append(index(GridRow(sourceRows[i]), before.at(i).column()));
    changePersistentIndexList(before, after);
    emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

void TMainGridModel::SortAppendedRows()
{
    // Repeating the current sort is enough, since it takes in every row of the source; without
    // appended rows the views are spared a layout change.
    if (FbAppended && Sorted())
        sort(FiSortColumn, FSortOrder);
    FbAppended = false;
}

// Emits nothing itself, so callers must wrap it in a reset or a layout change.
void TMainGridModel::BuildOrder()
{
    FbAppended = false;
    if (!Sorted() || !sourceModel()) {
        // Without a sort the lists are not consulted, so their memory is given back.
        FSourceRows.clear();
        FSourceRows.shrink_to_fit();
        FGridRows.clear();
        FGridRows.shrink_to_fit();
        return;
    }
    FSourceRows = SortedRows(FiSortColumn, FSortOrder);
    // The inverse of FSourceRows: {2, 0, 1} there gives {1, 2, 0} here, because source row 2
    // stands in grid row 0. The two must change together.
    FGridRows.assign(FSourceRows.size(), -1);
    for (std::size_t row = 0; row < FSourceRows.size(); ++row)
        FGridRows[FSourceRows[row]] = static_cast<int>(row);
}

std::vector<int> TMainGridModel::SortedRows(int AColumn, Qt::SortOrder AOrder) const
{
    const auto *persons = qobject_cast<const TPersonModel *>(sourceModel());
    const TPersonField field = TPersonModel::FieldOfColumn(AColumn);
    const TPersonFieldType type = persons ? PersonFieldDef(field).Type : TPersonFieldType::Text;
    // Any source other than a person model also takes this way, so persons is not null below.
    if (type == TPersonFieldType::Text)
        return SortedTextRows(AColumn, AOrder);

    const int count = sourceModel()->rowCount();
    // A view may sort while a suspended change of the table is still pending: rows it no longer has sort first.
    const int rows = std::min(count, persons->Table().RowCount());
    const bool ascending = AOrder == Qt::AscendingOrder;

    // Every value becomes an unsigned 32-bit number in its order, 0 for rows without a value.
    std::vector<std::uint32_t> values(count, 0);
    for (int row = 0; row < rows; ++row) {
        switch (type) {
        case TPersonFieldType::Date: {
            // Adding 2^31 moves the signed day number into the unsigned range: 1 January 1970, day
            // 2440588, becomes 2149924236. The lower clamp stops one above the minimum, so the
            // smallest real date gives 1 and 0 stays reserved for no date.
            const QDate date = persons->Table().Date(row, field);
            // Dates of this world fit 32 bits around the epoch's day; no date sorts first.
            if (date.isValid())
                values[row] = static_cast<std::uint32_t>(
                    std::clamp<qint64>(date.toJulianDay(), std::numeric_limits<std::int32_t>::min() + 1,
                                       std::numeric_limits<std::int32_t>::max())
                    + 0x80000000LL);
            break;
        }
        case TPersonFieldType::Integer:
            // Flipping the sign bit puts negative numbers below positive ones in unsigned order:
            // -1 becomes 0x7FFFFFFF, 0 becomes 0x80000000 and 1 becomes 0x80000001.
            values[row] = static_cast<std::uint32_t>(persons->Table().Integer(row, field)) ^ 0x80000000u;
            break;
        // False is 1 rather than 0, to stay apart from rows the table no longer has.
        case TPersonFieldType::Boolean: values[row] = persons->Table().Boolean(row, field) ? 2 : 1; break;
        case TPersonFieldType::Text: break;
        }
    }

    std::vector<std::uint64_t> keys(count);
    for (int row = 0; row < count; ++row)
        keys[row] = SortKey(values[row], row, ascending);
    // The row in the lower half makes all keys different, so the result is definite although
    // std::sort is not stable.
    std::sort(keys.begin(), keys.end());
    std::vector<int> order(count);
    for (int i = 0; i < count; ++i)
        order[i] = static_cast<int>(keys[i] & 0xFFFFFFFFu);
    return order;
}

std::vector<int> TMainGridModel::SortedTextRows(int AColumn, Qt::SortOrder AOrder) const
{
    const int count = sourceModel()->rowCount();
    const auto *persons = qobject_cast<const TPersonModel *>(sourceModel());
    // Rows the table no longer has get an empty text, which sorts first ascending and last
    // descending.
    const int rows = persons ? std::min(count, persons->Table().RowCount()) : count;
    const TPersonField field = TPersonModel::FieldOfColumn(AColumn);
    const bool ascending = AOrder == Qt::AscendingOrder;

    // Per row its first eight folded letters as two numbers; almost every comparison ends there (also between
    // the many equal names of a column), and only texts longer than that look at the rest in the shared buffer.
    struct TEntry {
        std::uint64_t iHead;
        std::uint64_t iNext;
        std::uint32_t iLength;
        int iRow;
    };
    std::vector<TEntry> entries(count);
    std::u16string folded;
    folded.reserve(static_cast<std::size_t>(rows) * 12);
    // Offsets rather than pointers, because the shared buffer may move while it grows. The extra
    // element gives the last row an end, so every text runs from its own start to the next row's.
    std::vector<std::uint32_t> starts(static_cast<std::size_t>(count) + 1, 0);
    for (int row = 0; row < count; ++row) {
        const std::size_t start = folded.size();
        starts[row] = static_cast<std::uint32_t>(start);
        if (row < rows) {
            if (persons)
                FoldTable().Append(persons->Table().Text(row, field), folded);
            else
                FoldTable().Append(sourceModel()->index(row, AColumn).data().toString(), folded);
        }
        const std::size_t length = folded.size() - start;
        // Packs four letters with the first one highest, so comparing the numbers compares the
        // letters from left to right. "abc" gives 0x0061006200630000; the zero padding puts "ab"
        // before "abc".
        const auto letters = [&](std::size_t AFrom) {
            std::uint64_t value = 0;
            for (std::size_t i = AFrom; i < AFrom + 4; ++i)
                value = (value << 16) | (i < length ? folded[start + i] : 0u);
            return value;
        };
        entries[row] = TEntry{letters(0), letters(4), static_cast<std::uint32_t>(length), row};
    }
    starts[count] = static_cast<std::uint32_t>(folded.size());
    const auto rest = [&](int ARow) {
        const std::u16string_view text(folded.data() + starts[ARow], starts[ARow + 1] - starts[ARow]);
        // The minimum keeps substr within the text: a start position past the end would throw, and
        // one of the two texts compared may be shorter than eight letters.
        return text.substr(std::min<std::size_t>(8, text.size()));
    };
    // Equal texts keep their table order in both directions.
    std::sort(entries.begin(), entries.end(), [&](const TEntry &A, const TEntry &B) {
        if (A.iHead != B.iHead)
            return ascending ? A.iHead < B.iHead : A.iHead > B.iHead;
        if (A.iNext != B.iNext)
            return ascending ? A.iNext < B.iNext : A.iNext > B.iNext;
        // Two texts of at most eight letters have been compared in full by now. "Müller" and
        // "Muller" both fold to "muller", so the row decides between them.
        if (A.iLength > 8 || B.iLength > 8) {
            const int order = rest(A.iRow).compare(rest(B.iRow));
            if (order != 0)
                return ascending ? order < 0 : order > 0;
        }
        // Also makes the order strict, as std::sort requires nothing less definite to give a
        // repeatable result.
        return A.iRow < B.iRow;
    });
    std::vector<int> order(count);
    for (int i = 0; i < count; ++i)
        order[i] = entries[i].iRow;
    return order;
}

void TMainGridModel::SourceAboutToReset()
{
    // A second announcement before the first change has ended must not open another reset; the
    // flag keeps beginResetModel and endResetModel paired.
    if (FbResetting)
        return;
    FbResetting = true;
    beginResetModel();
}

void TMainGridModel::SourceReset()
{
    if (!FbResetting)
        return;
    // The order must fit the changed source before endResetModel lets the views read rows again.
    BuildOrder();
    FbResetting = false;
    endResetModel();
}

void TMainGridModel::SourceRowsAboutToBeInserted(const QModelIndex &AParent, int AFirst, int ALast)
{
    if (AParent.isValid())
        return;
    // Rows appended while sorted join at the end until SortAppendedRows; rows inserted elsewhere start afresh.
    if (Sorted() && AFirst != static_cast<int>(FSourceRows.size())) {
        // SourceRowsInserted finds FbResetting set and closes this reset.
        SourceAboutToReset();
        return;
    }
    beginInsertRows(QModelIndex(), AFirst, ALast);
}

void TMainGridModel::SourceRowsInserted(const QModelIndex &AParent, int AFirst, int ALast)
{
    if (AParent.isValid())
        return;
    if (FbResetting) {
        SourceReset();
        return;
    }
    // The lists must grow before endInsertRows, when views ask for the new rows. With three rows
    // sorted, appended source rows 3 and 4 become grid rows 3 and 4, whatever their values.
    if (Sorted()) {
        FbAppended = true;
        for (int row = AFirst; row <= ALast; ++row) {
            FGridRows.push_back(static_cast<int>(FSourceRows.size()));
            FSourceRows.push_back(row);
        }
    }
    endInsertRows();
}

void TMainGridModel::SourceDataChanged(const QModelIndex &ATopLeft, const QModelIndex &ABottomRight,
                                       const QList<int> &ARoles)
{
    if (!ATopLeft.isValid() || !ABottomRight.isValid())
        return;
    // A changed row keeps its place until the next sort or reset, so rows do not jump under the operator.
    if (!Sorted() || ATopLeft.row() == ABottomRight.row()) {
        // Without a sort the range carries over as it is, and a single row maps to a single row. A
        // row not in the lists yet gives -1 and is not reported.
        const int first = GridRow(ATopLeft.row());
        const int last = GridRow(ABottomRight.row());
        if (first >= 0 && last >= 0)
            emit dataChanged(index(first, ATopLeft.column()), index(last, ABottomRight.column()), ARoles);
        return;
    }
    // Neighbouring source rows may lie far apart in the sorted grid, for example 2 and 3 in grid
    // rows 7 and 0, so the changed columns are reported over the full height.
    emit dataChanged(index(0, ATopLeft.column()), index(rowCount() - 1, ABottomRight.column()), ARoles);
}
