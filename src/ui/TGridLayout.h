#pragma once

#include <QList>
#include <QString>

class QSettings;
class QTableView;

// The layout of a grid's columns as it is stored per form and in the named views: per column its position,
// width, visibility and sorting, plus whether the footer row is shown. Columns are named by the model's
// header data under GridColumnKeyRole (the heading when a model gives none).
class TGridLayout {
public:
    static constexpr int GridColumnKeyRole = 0x0100 + 2; // Qt::UserRole + 2

    struct TColumn {
        QString Name;
        int Position = 0;
        int Width = 0;
        bool Visible = true;
        int Sort = 0; // 0 none, 1 ascending, 2 descending
        bool operator==(const TColumn &) const = default;
    };

    QList<TColumn> Columns;
    bool bFooter = false;

    static TGridLayout Capture(const QTableView *AView, bool AFooter = false);
    // Applies the stored columns the view has; columns of the view that are not stored keep their state.
    // With AShowMissing, columns stored as visible are shown even when the view had hidden them.
    void Apply(QTableView *AView, bool AShowMissing = false) const;

    // INI-style text below the settings' current group; false (and no change) when nothing valid is stored.
    void Save(QSettings &ASettings) const;
    bool Load(QSettings &ASettings);
    // A view file ("[Column.N]" sections); writes through a temporary file. False with a German message.
    bool SaveToFile(const QString &AFileName, QString &AError) const;
    bool LoadFromFile(const QString &AFileName, QString &AError);

    bool operator==(const TGridLayout &) const = default;
};
