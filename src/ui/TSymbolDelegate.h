#pragma once

#include <QStyledItemDelegate>

// Draws a cell's symbol (its decoration) centred and nothing else; a cell without symbol stays empty.
class TSymbolDelegate : public QStyledItemDelegate {
    Q_OBJECT

public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter *APainter, const QStyleOptionViewItem &AOption, const QModelIndex &AIndex) const override;
};
