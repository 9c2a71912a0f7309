// The filter table of the main window: its rows, and Add, Modify and Delete through the
// filter editor. The rows are the only store of the filters while the user edits.
#include <QHeaderView>
#include <QScrollBar>
#include <QStyle>
#include <QPalette>
#include <QTableWidget>

#include "window/qt/main_window_template.hpp"
#include "window/qt/main_window.hpp"
#include "window/qt/filter_editor.hpp"
#include "kit/qt/message_box.hpp"

namespace corvel {

using namespace main_controls;

void main_window::setup_filter_list(int code_column_width)
{
    auto* list = get<QTableWidget>(filter_list);
    list->setColumnCount(4);
    list->setHorizontalHeaderLabels({qs(current_texts.column_number), qs(current_texts.column_type),
                                     qs(current_texts.column_acceptance), qs(current_texts.column_mask)});
    // The classic widths are pixels of a smaller font and add up to more than the list: the
    // columns keep their proportions within the list's width, each as wide as its heading
    // and its widest content need with this font, so nothing is cut and nothing scrolls.
    const QFontMetrics metrics = list->fontMetrics();
    const int cell_margin = 2 * (list->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, list) + 1) + 1;
    auto width_of = [&](std::string_view text) { return metrics.horizontalAdvance(qs(text)) + cell_margin; };
    const std::string widest_code = code_text(0xFFFFFFFF);
    const int widest_content[] = {width_of(std::to_string(FILTER_COUNT)),
                                  std::max(width_of(type_name(1, filter_type_names(language_))),
                                           width_of(type_name(2, filter_type_names(language_)))),
                                  width_of(widest_code), width_of(widest_code)};
    int needed[4];
    for (int column = 0; column < 4; ++column)
        needed[column] = std::max(list->horizontalHeader()->sectionSizeHint(column), widest_content[column]);
    const int classic[] = {60, 110, code_column_width, code_column_width};
    const int available = list->width() - 2 * list->frameWidth() - list->verticalScrollBar()->sizeHint().width();
    const std::vector<int> widths = fit_columns(needed, classic, available);
    for (int column = 0; column < 4; ++column)
        list->setColumnWidth(column, widths[static_cast<std::size_t>(column)]);
    // The selected row keeps its colour while the list does not have the focus.
    QPalette palette = list->palette();
    for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive}) {
        palette.setColor(group, QPalette::Highlight, QColor(51, 153, 255));
        palette.setColor(group, QPalette::HighlightedText, palette.color(group, QPalette::Text));
    }
    list->setPalette(palette);
}

FILTER_ROWS main_window::read_filter_rows() const
{
    const auto* list = get<QTableWidget>(filter_list);
    FILTER_ROWS rows(static_cast<std::size_t>(list->rowCount()));
    for (int r = 0; r < list->rowCount(); ++r) {
        auto cell = [&](int column) {
            const QTableWidgetItem* item = list->item(r, column);
            return item != nullptr ? to_std(item->text()) : std::string();
        };
        rows[static_cast<std::size_t>(r)] = {cell(0), cell(1), cell(2), cell(3)};
    }
    return rows;
}

void main_window::write_filter_rows(const FILTER_ROWS& rows)
{
    auto* list = get<QTableWidget>(filter_list);
    const int selected = selected_filter_row();
    list->setRowCount(static_cast<int>(rows.size()));
    for (int r = 0; r < list->rowCount(); ++r) {
        const FILTER_ROW& row = rows[static_cast<std::size_t>(r)];
        const std::string* cells[] = {&row.number, &row.type_name, &row.acceptance, &row.mask};
        for (int column = 0; column < 4; ++column) {
            QTableWidgetItem* item = list->item(r, column);
            if (item == nullptr) {
                item = new QTableWidgetItem;
                list->setItem(r, column, item);
            }
            item->setText(qs(*cells[column]));
        }
        list->setRowHeight(r, list->fontMetrics().height() + 4);
    }
    if (selected >= 0 && selected < list->rowCount())
        list->selectRow(selected);
}

int main_window::selected_filter_row() const
{
    // The last row in the selected state; -1 when none is.
    const auto* list = get<QTableWidget>(filter_list);
    int selected = -1;
    for (int r = 0; r < list->rowCount(); ++r)
        if (list->item(r, 0) != nullptr && list->item(r, 0)->isSelected())
            selected = r;
    return selected;
}

void main_window::show_no_selection_box()
{
    const bool chinese = language_ == interface_language::chinese;
    show_message(this, chinese ? QStringLiteral("至少选中一行") : QStringLiteral("please select one"),
                 chinese ? QStringLiteral("信息") : QStringLiteral("info"));
}

void main_window::on_add_filter()
{
    const FILTER_ROWS rows = read_filter_rows();
    if (rows.size() >= FILTER_ROW_LIMIT) {
        show_message(this, qs(current_texts.msg_filter_limit));
        return;
    }
    const FILTER_EDITOR_VALUES values = editor_prefill_for_add(rows, filter_type_names(language_));
    filter_editor_->editor_type = values.editor_type;
    filter_editor_->editor_acceptance = values.editor_acceptance;
    filter_editor_->editor_mask = values.editor_mask;
    open_filter_editor(-1);
}

void main_window::on_modify_filter()
{
    const int row = selected_filter_row();
    if (row < 0) {
        show_no_selection_box();
        return;
    }
    const FILTER_EDITOR_VALUES values =
        editor_prefill(read_filter_rows()[static_cast<std::size_t>(row)], filter_type_names(language_));
    filter_editor_->editor_type = values.editor_type;
    filter_editor_->editor_acceptance = values.editor_acceptance;
    filter_editor_->editor_mask = values.editor_mask;
    open_filter_editor(row);
}

void main_window::on_delete_filter()
{
    const int row = selected_filter_row();
    if (row < 0) {
        show_no_selection_box();
        return;
    }
    FILTER_ROWS rows = read_filter_rows();
    rows.erase(rows.begin() + row);
    renumber_rows(rows);
    get<QTableWidget>(filter_list)->clearSelection();
    write_filter_rows(rows);
}

void main_window::open_filter_editor(int modified_row)
{
    // The editor opens just below the list's lower left corner.
    const auto* list = get<QTableWidget>(filter_list);
    const QPoint corner = list->mapToGlobal(QPoint(0, list->height()));
    filter_editor_->anchor_x = corner.x();
    filter_editor_->anchor_y = corner.y();
    editor_row_ = modified_row;
    filter_editor_->open_editor();
}

void main_window::on_filter_editor_closed()
{
    const filter_editor& editor = *filter_editor_;
    if (editor.editor_type == EDITOR_NO_TYPE)
        return;
    // A read may have rebuilt the list while the editor was open: Add still keeps the limit,
    // and Modify rewrites its row only if that row still exists.
    FILTER_ROWS rows = read_filter_rows();
    const FILTER_EDITOR_VALUES values{editor.editor_type, editor.editor_acceptance, editor.editor_mask};
    if (editor_row_ < 0) {
        if (rows.size() >= FILTER_ROW_LIMIT) {
            show_message(this, qs(current_texts.msg_filter_limit));
            return;
        }
        append_filter_row(rows, values.editor_type, values.editor_acceptance, values.editor_mask,
                          filter_type_names(language_));
    } else {
        if (static_cast<std::size_t>(editor_row_) >= rows.size())
            return;
        modify_filter_row(rows[static_cast<std::size_t>(editor_row_)], values, filter_type_names(language_));
    }
    write_filter_rows(rows);
}

void main_window::retranslate_filter_types(const FILTER_TYPE_NAMES& old_names)
{
    // Rows written in the previous language get the type names of the new one, so that a
    // save still reads them as the filters they are.
    FILTER_ROWS rows = read_filter_rows();
    for (FILTER_ROW& row : rows)
        if (const std::uint8_t type = type_from_text(row.type_name, old_names); type != 0)
            row.type_name = std::string(type_name(type, filter_type_names(language_)));
    write_filter_rows(rows);
}

}  // namespace corvel
