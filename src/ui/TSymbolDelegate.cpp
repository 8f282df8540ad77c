/*
 * Paints a cell in two passes: the style draws it from an option stripped of text and icon, then
 * the pixmap goes on top.
 */
#include "ui/TSymbolDelegate.h"

#include <QApplication>
#include <QPainter>
#include <QPixmap>

void TSymbolDelegate::paint(QPainter *APainter, const QStyleOptionViewItem &AOption, const QModelIndex &AIndex) const
{
    QStyleOptionViewItem option = AOption;
    initStyleOption(&option, AIndex);
    const QPixmap symbol = qvariant_cast<QPixmap>(AIndex.data(Qt::DecorationRole));
    // Background and selection as in every other cell, then the symbol in the middle.
    option.text.clear();
    option.icon = QIcon();
    option.features &= ~QStyleOptionViewItem::HasDecoration;
    const QStyle *style = option.widget ? option.widget->style() : QApplication::style();
    style->drawControl(QStyle::CE_ItemViewItem, &option, APainter, option.widget);
    if (symbol.isNull())
        return;
    // The + 1 makes up for center() rounding down: in a cell from 0 to 19 it gives 9, so a symbol
    // 16 wide starts at 9 - 8 + 1 = 2 and leaves 2 on both sides.
    const QSize size = symbol.deviceIndependentSize().toSize();
    const QRect target(QPoint(AOption.rect.center().x() - size.width() / 2 + 1,
                              AOption.rect.center().y() - size.height() / 2 + 1),
                       size);
    APainter->drawPixmap(target, symbol);
}
