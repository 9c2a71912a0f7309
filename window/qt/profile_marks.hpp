// How the main window marks what an imported profile changed: a caption (or a check box's
// text, a value) in another colour and underlined, which changes no text's width, so every
// text still fits its place in both languages; a filter row with a tinted background. The
// panels decide what is marked; this only shows it.
#pragma once

#include <QBrush>
#include <QColor>
#include <QFont>
#include <QPalette>
#include <QTableWidgetItem>
#include <QWidget>

namespace corvel {

inline const QColor MARK_TEXT_COLOUR{176, 80, 0};       // dark orange, on the window's grey
inline const QColor MARK_ROW_COLOUR{255, 236, 179};     // light amber behind a row's cells

inline void show_mark(QWidget* widget, bool marked)
{
    QFont font = widget->font();
    if (font.underline() != marked) {
        font.setUnderline(marked);
        widget->setFont(font);
    }
    if (marked) {
        QPalette palette = widget->palette();
        for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive})
            palette.setColor(group, QPalette::WindowText, MARK_TEXT_COLOUR);
        widget->setPalette(palette);
    } else {
        widget->setPalette(QPalette());  // the window's own colours again
    }
}

inline void show_mark(QTableWidgetItem* item, bool marked, const QString& description)
{
    item->setBackground(marked ? QBrush(MARK_ROW_COLOUR) : QBrush());
    item->setData(Qt::AccessibleDescriptionRole, marked ? QVariant(description) : QVariant());
}

}  // namespace corvel
