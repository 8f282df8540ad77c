/*
 * Carries the column state of a table view to and from QSettings. Capture reads a view's header
 * into a list of columns, and Apply writes such a list back to a header. Save and Load move the
 * list through the current settings group, and the two file methods wrap them around an INI file
 * of their own. Columns are matched by name and not by number, so a stored layout still fits after
 * the model has gained, lost or reordered columns.
 */
#include "ui/TGridLayout.h"

#include <QAbstractItemModel>
#include <QFileInfo>
#include <QHeaderView>
#include <QSettings>
#include <QTableView>

#include <algorithm>

namespace {

// Capture and Apply both take names from here, which is what makes stored and live columns meet.
// An empty key counts as no key and falls back to the heading; a column with neither gets an empty
// name, and Load drops such an entry.
QString ColumnName(const QAbstractItemModel *AModel, int ASection)
{
    const QVariant key = AModel->headerData(ASection, Qt::Horizontal, TGridLayout::GridColumnKeyRole);
    if (key.isValid() && !key.toString().isEmpty())
        return key.toString();
    return AModel->headerData(ASection, Qt::Horizontal, Qt::DisplayRole).toString();
}

} // namespace

TGridLayout TGridLayout::Capture(const QTableView *AView, bool AFooter)
{
    TGridLayout layout;
    layout.bFooter = AFooter;
    if (!AView || !AView->model())
        return layout;
    const QHeaderView *header = AView->horizontalHeader();
    // A header can hold a sort section while its indicator is hidden, so the section counts only
    // when the indicator is shown; -1 matches no column.
    const int sortSection = header->isSortIndicatorShown() ? header->sortIndicatorSection() : -1;
    for (int section = 0; section < AView->model()->columnCount(); ++section) {
        TColumn column;
        column.Name = ColumnName(AView->model(), section);
        column.Position = header->visualIndex(section);
        // Qt reports size 0 for a hidden section, so a hidden column is stored with width 0.
        column.Width = header->sectionSize(section);
        column.Visible = !header->isSectionHidden(section);
        if (section == sortSection)
            column.Sort = header->sortIndicatorOrder() == Qt::AscendingOrder ? 1 : 2;
        layout.Columns.append(column);
    }
    return layout;
}

void TGridLayout::Apply(QTableView *AView, bool AShowMissing) const
{
    if (!AView || !AView->model())
        return;
    QHeaderView *header = AView->horizontalHeader();
    QList<QPair<int, int>> moves; // (position, logical section)
    int sortSection = -1;
    Qt::SortOrder sortOrder = Qt::AscendingOrder;
    for (int section = 0; section < AView->model()->columnCount(); ++section) {
        const QString name = ColumnName(AView->model(), section);
        // The first stored entry of a name wins, so two columns of the view with the same name
        // would both take that entry.
        const auto it = std::find_if(Columns.cbegin(), Columns.cend(), [&](const TColumn &AColumn) { return AColumn.Name == name; });
        if (it == Columns.cend())
            continue;
        // Width 0 comes from a column that was hidden when captured; skipping it keeps the width
        // the view already has.
        if (it->Width > 0)
            header->resizeSection(section, it->Width);
        // With AShowMissing this only shows columns: one stored as hidden keeps whatever state the
        // view gave it.
        if (it->Visible || !AShowMissing)
            header->setSectionHidden(section, !it->Visible);
        if (it->Sort != 0 && sortSection < 0) {
            sortSection = section;
            sortOrder = it->Sort == 1 ? Qt::AscendingOrder : Qt::DescendingOrder;
        }
        moves.append(qMakePair(it->Position, section));
    }
    // The layout's sort replaces the grid's; a layout without one (also one stored before grids could be
    // sorted) shows the rows in their own order. A sortable grid sorts as the indicator changes.
    if (sortSection != header->sortIndicatorSection() || (sortSection >= 0 && sortOrder != header->sortIndicatorOrder()))
        header->setSortIndicator(sortSection, sortOrder);
    // Ascending targets keep finished columns in place. With the columns A B C stored at 2, 0, 1,
    // the moves give B A C, then B C A, and A already stands at 2.
    std::sort(moves.begin(), moves.end());
    for (const auto &move : moves) {
        // A layout from a wider grid can name a position this header lacks; position 9 in a grid
        // of 6 columns becomes 5.
        const int target = qBound(0, move.first, header->count() - 1);
        header->moveSection(header->visualIndex(move.second), target);
    }
}

void TGridLayout::Save(QSettings &ASettings) const
{
    ASettings.setValue(QStringLiteral("Footer"), bFooter);
    // Giving the size up front stores the count, so Load ignores entries left over from a longer
    // array in the same group.
    ASettings.beginWriteArray(QStringLiteral("Column"), static_cast<int>(Columns.size()));
    for (int i = 0; i < Columns.size(); ++i) {
        ASettings.setArrayIndex(i);
        const TColumn &column = Columns.at(i);
        ASettings.setValue(QStringLiteral("Name"), column.Name);
        ASettings.setValue(QStringLiteral("Position"), column.Position);
        ASettings.setValue(QStringLiteral("Width"), column.Width);
        ASettings.setValue(QStringLiteral("Visible"), column.Visible);
        ASettings.setValue(QStringLiteral("Sort"), column.Sort);
    }
    ASettings.endArray();
}

bool TGridLayout::Load(QSettings &ASettings)
{
    // Filled on the side and assigned only at the end, so a failed load leaves the present layout
    // untouched.
    TGridLayout layout;
    layout.bFooter = ASettings.value(QStringLiteral("Footer"), false).toBool();
    const int count = ASettings.beginReadArray(QStringLiteral("Column"));
    for (int i = 0; i < count; ++i) {
        ASettings.setArrayIndex(i);
        TColumn column;
        bool ok = true;
        column.Name = ASettings.value(QStringLiteral("Name")).toString();
        // A missing number also clears the flag, so an entry without position or width is skipped
        // like a garbled one.
        column.Position = ASettings.value(QStringLiteral("Position")).toInt(&ok);
        bool okWidth = true;
        column.Width = ASettings.value(QStringLiteral("Width")).toInt(&okWidth);
        column.Visible = ASettings.value(QStringLiteral("Visible"), true).toBool();
        // Out-of-range sort codes are pulled into 0 to 2: 7 becomes 2 and -3 becomes 0.
        column.Sort = qBound(0, ASettings.value(QStringLiteral("Sort"), 0).toInt(), 2);
        // A damaged entry is skipped; the rest of the layout still applies.
        if (!column.Name.isEmpty() && ok && okWidth && column.Width >= 0)
            layout.Columns.append(column);
    }
    ASettings.endArray();
    if (layout.Columns.isEmpty())
        return false;
    *this = layout;
    return true;
}

bool TGridLayout::SaveToFile(const QString &AFileName, QString &AError) const
{
    QSettings file(AFileName, QSettings::IniFormat);
    // Drops what an existing file held, so no columns of the earlier view survive beside the new
    // ones.
    file.clear();
    Save(file);
    // QSettings delays its writing; only after sync does the status tell whether the file could be
    // written.
    file.sync();
    if (file.status() != QSettings::NoError) {
        AError = QStringLiteral("Die Ansicht \"%1\" kann nicht gespeichert werden.").arg(AFileName);
        return false;
    }
    return true;
}

bool TGridLayout::LoadFromFile(const QString &AFileName, QString &AError)
{
    // QSettings opens a missing file as an empty one without an error, which would otherwise be
    // reported as damaged.
    if (!QFileInfo(AFileName).isFile()) {
        AError = QStringLiteral("Die Ansicht \"%1\" ist nicht vorhanden.").arg(AFileName);
        return false;
    }
    QSettings file(AFileName, QSettings::IniFormat);
    if (file.status() != QSettings::NoError || !Load(file)) {
        AError = QStringLiteral("Die Ansicht \"%1\" ist beschädigt.").arg(AFileName);
        return false;
    }
    return true;
}
