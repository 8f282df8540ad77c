#pragma once

#include "reports/TReportTemplate.h"

#include <QList>
#include <QObject>
#include <QRectF>
#include <QString>

#include <functional>

// The template a designer works on: one working copy, undo and redo as whole snapshots (the template has
// value semantics and shares what a step leaves unchanged), the page shown and the selected object.
// Objects are addressed by their child indices from the report element, because the tree is edited in
// place (so unknown content survives) and pointers into it do not outlive a change.
class TReportDesignerDocument : public QObject {
    Q_OBJECT
public:
    using TPath = QList<int>;
    enum class TNewView { Memo, Picture, Line, Shape, Barcode };

    static constexpr int UndoLimit = 50;

    explicit TReportDesignerDocument(const TReportTemplate &ATemplate, QObject *AParent = nullptr);

    const TReportTemplate &Template() const { return FTemplate; }
    // The object at APath, nullptr when there is none.
    const TReportObject *Object(const TPath &APath) const;

    int PageCount() const;
    int CurrentPage() const { return FiPage; }
    void SetCurrentPage(int AIndex);
    TPath PagePath() const;
    const TReportObject *Page() const { return Object(PagePath()); }

    // Bands of the page shown, and all views on it (on the page or in a band), both in the order the
    // renderer paints them: what lies directly on the page and fixed bands first, then titles, then data.
    QList<TPath> Bands() const;
    QList<TPath> Views() const;
    // An object's rectangle on the paper in template pixels, margins and the band's position included.
    QRectF PaperRect(const TPath &APath) const;
    // The band a view lies in, or the page.
    TPath ParentPath(const TPath &APath) const { return APath.mid(0, APath.size() - 1); }

    const TPath &Selection() const { return FSelection; }
    const TReportObject *Selected() const { return Object(FSelection); }
    void Select(const TPath &APath);

    // Applies AChange as one undo step; calls in a row with the same non-empty merge key make a single
    // step, so typing a text or dragging an object is undone at once. A change that changes nothing
    // leaves no step.
    void Edit(const std::function<void(TReportTemplate &)> &AChange, const QString &AMergeKey = QString());
    void EditObject(const TPath &APath, const std::function<void(TReportObject &)> &AChange,
                    const QString &AMergeKey = QString());
    bool CanUndo() const { return !FUndo.isEmpty(); }
    bool CanRedo() const { return !FRedo.isEmpty(); }
    void Undo();
    void Redo();

    // Differs from the state last saved (or loaded).
    bool Modified() const { return FTemplate != FSaved; }
    void MarkSaved();

    // Adds a view with the usual defaults and a fresh name to the selected band (or the page) and selects it.
    // AMergeKey as for Edit: the edits that place and fill it then undo together with it.
    void AddView(TNewView AKind, const QString &AMergeKey = QString());
    // Adds a master band bound to ADataset below the lowest band and selects it; without a data set it
    // prints once.
    void AddMasterBand(const QString &ADataset);
    void DeleteSelected();

    // APrefix with the lowest number from 1 that no object of the report uses yet, as FastReport names them.
    QString UniqueName(const QString &APrefix) const;
    // Whether any object of the report has that name (letter case ignored, as in the report's script).
    bool NameInUse(const QString &AName) const;
    // The object with that name on the page shown; empty when there is none.
    TPath FindOnPage(const QString &AName) const;

signals:
    // After every edit, undo and redo.
    void Changed();
    void SelectionChanged();

private:
    TReportObject *MutableObject(TReportTemplate &ATemplate, const TPath &APath) const;
    QList<TPath> PaintOrder() const;
    TPath InsertionParent() const;
    void AfterRestore(const QString &ASelectedName);

    TReportTemplate FTemplate;
    TReportTemplate FSaved;
    QList<TReportTemplate> FUndo;
    QList<TReportTemplate> FRedo;
    QString FLastMergeKey;
    TPath FSelection;
    int FiPage = 0;
};
