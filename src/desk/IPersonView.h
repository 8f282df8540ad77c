#pragma once

#include <QString>

// What the person workflows need of the window that shows the person table: the search box, the grid's
// empty text, its current row and redraw, and the load stamp in the status bar. The main window implements
// it; tests and the command line use small stand-ins.
class IPersonView {
public:
    virtual ~IPersonView() = default;
    virtual QString SearchText() const = 0;
    virtual void SetSearchEnabled(bool AEnabled) = 0;
    virtual void SetEmptyText(const QString &AText) = 0;
    // Status bar panel 2, e.g. "Datenbestand von 14:05:09 Uhr".
    virtual void SetLoadStamp(const QString &AText) = 0;
    // Visible row of the grid's current record; -1 without one.
    virtual int CurrentRow() const = 0;
    virtual void SetCurrentRow(int ARow) = 0;
    virtual void Redraw() = 0;
};

// A view without a grid, for the command line and for measurements: a search text and nothing else.
class TPlainPersonView : public IPersonView {
public:
    QString cSearchText;

    QString SearchText() const override { return cSearchText; }
    void SetSearchEnabled(bool) override {}
    void SetEmptyText(const QString &) override {}
    void SetLoadStamp(const QString &) override {}
    int CurrentRow() const override { return -1; }
    void SetCurrentRow(int) override {}
    void Redraw() override {}
};
