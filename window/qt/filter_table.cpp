#include "window/qt/filter_table.hpp"

#include <QEvent>
#include <QHeaderView>
#include <QPalette>
#include <QPushButton>
#include <QScrollBar>
#include <QStyle>
#include <QTableWidget>

#include <algorithm>

#include "kit/dialog_template.hpp"
#include "kit/qt/message_box.hpp"
#include "kit/qt/pictures.hpp"
#include "lang/added_texts.hpp"
#include "window/qt/main_window_template.hpp"
#include "window/qt/profile_marks.hpp"

namespace corvel {

using namespace main_controls;

namespace {

// The classic column widths, in pixels of the classic dialog font: their proportions.
constexpr int CLASSIC_WIDTHS[] = {60, 110, 135, 135};

}  // namespace

filter_table::filter_table(const built_dialog& controls, QWidget* window)
    : controls_(controls), window_(window), editor_(new filter_editor(window))
{
    QTableWidget* list = table();
    list->setColumnCount(4);
    // The chosen row keeps its colour while the table does not have the focus.
    QPalette palette = list->palette();
    for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive}) {
        palette.setColor(group, QPalette::Highlight, QColor(51, 153, 255));
        palette.setColor(group, QPalette::HighlightedText, palette.color(group, QPalette::Text));
    }
    list->setPalette(palette);
    const std::pair<int, picture> buttons[] = {
        {add_filter_button, picture::filter_add}, {delete_filter_button, picture::filter_delete},
        {modify_filter_button, picture::filter_modify}};
    for (const auto& [id, which] : buttons)
        controls_.get<QPushButton>(id)->setIcon(picture_icon(which));
    connect(controls_.get<QPushButton>(add_filter_button), &QPushButton::clicked, this, &filter_table::on_add);
    connect(controls_.get<QPushButton>(modify_filter_button), &QPushButton::clicked, this, &filter_table::on_modify);
    connect(controls_.get<QPushButton>(delete_filter_button), &QPushButton::clicked, this, &filter_table::on_delete);
    connect(editor_, &QDialog::finished, this, &filter_table::on_editor_closed);
    // A double-click anywhere in the table, its empty area included, is Modify.
    list->viewport()->installEventFilter(this);
}

filter_table::~filter_table() { table()->viewport()->removeEventFilter(this); }

QTableWidget* filter_table::table() const { return controls_.get<QTableWidget>(filter_list); }

void filter_table::retranslate(interface_language language)
{
    language_ = language;
    const lang& t = current_texts;
    table()->setHorizontalHeaderLabels(
        {qs(t.column_number), qs(t.column_type), qs(t.column_acceptance), qs(t.column_mask)});
    fit_columns();
    render();
}

void filter_table::fit_columns()
{
    // The classic widths are pixels of a smaller font and add up to more than the table: the
    // columns keep their proportions within its width, each as wide as its heading and its
    // widest content need with this font, so nothing is cut and nothing scrolls.
    QTableWidget* list = table();
    const QFontMetrics metrics = list->fontMetrics();
    const int cell_margin = 2 * (list->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, list) + 1) + 1;
    auto width_of = [&](std::string_view text) { return metrics.horizontalAdvance(qs(text)) + cell_margin; };
    const std::string widest_code = code_text(0xFFFFFFFF);
    int widest_type = 0;
    for (const CODE_ROW& row : FILTER_TYPE_CODES.rows)
        widest_type = std::max(widest_type, width_of(type_name(row.code, language_)));
    const int widest_content[] = {width_of(std::to_string(FILTER_COUNT)), widest_type,
                                  width_of(widest_code), width_of(widest_code)};
    int needed[4];
    for (int column = 0; column < 4; ++column)
        needed[column] = std::max(list->horizontalHeader()->sectionSizeHint(column), widest_content[column]);
    const int available = list->width() - 2 * list->frameWidth() - list->verticalScrollBar()->sizeHint().width();
    const std::vector<int> widths = corvel::fit_columns(needed, CLASSIC_WIDTHS, available);
    for (int column = 0; column < 4; ++column)
        list->setColumnWidth(column, widths[static_cast<std::size_t>(column)]);
}

void filter_table::show_params(const DEVICE_PARAMS& params)
{
    list_ = filter_list_of(params);
    marked_ = {};
    changed_ = false;
    table()->clearSelection();  // Modify and Delete act only on a row the user picks afterwards
    render();
}

void filter_table::import_params(const DEVICE_PARAMS& shown, const DEVICE_PARAMS& imported)
{
    const FILTER_LIST before = list_;
    list_ = import_filters(list_, shown, imported);
    marked_ = changed_rows(before, list_);
    changed_ = list_ != before;
    if (changed_)
        table()->clearSelection();
    render();
}

void filter_table::clear_marks()
{
    marked_ = {};
    changed_ = false;
    render();
}

void filter_table::render()
{
    QTableWidget* list = table();
    const int chosen = chosen_row();
    list->setRowCount(static_cast<int>(list_.count));
    for (std::size_t r = 0; r < list_.count; ++r) {
        const FILTER_ROW row = row_texts(list_, r, language_);
        const std::string* cells[] = {&row.number, &row.type_name, &row.acceptance, &row.mask};
        for (int column = 0; column < 4; ++column) {
            QTableWidgetItem* item = list->item(static_cast<int>(r), column);
            if (item == nullptr) {
                item = new QTableWidgetItem;
                list->setItem(static_cast<int>(r), column, item);
            }
            item->setText(qs(*cells[column]));
            show_mark(item, marked_[r], qs(in_language(DESCRIPTION_CHANGED_BY_PROFILE, language_)));
        }
        list->setRowHeight(static_cast<int>(r), list->fontMetrics().height() + 4);
    }
    if (chosen >= 0 && chosen < list->rowCount())
        list->selectRow(chosen);
    const std::string description(in_language(DESCRIPTION_FILTER_LIST, language_));
    list->setAccessibleDescription(
        qs(changed_ ? in_language(with_arguments(DESCRIPTION_WITH_CHANGE, {description}), language_) : description));
}

int filter_table::chosen_row() const
{
    // The last row in the selected state; -1 when none is.
    const QTableWidget* list = table();
    int chosen = -1;
    for (int r = 0; r < list->rowCount(); ++r)
        if (list->item(r, 0) != nullptr && list->item(r, 0)->isSelected())
            chosen = r;
    return chosen;
}

void filter_table::show_no_selection_box()
{
    show_message(window_, qs(in_language(TEXT_CHOOSE_A_ROW, language_)), qs(in_language(CAPTION_CHOOSE_A_ROW, language_)));
}

void filter_table::on_add()
{
    if (list_.count >= FILTER_COUNT) {
        show_message(window_, qs(current_texts.msg_filter_limit));
        return;
    }
    open_editor(-1, editor_prefill_for_add(list_));
}

void filter_table::on_modify()
{
    const int row = chosen_row();
    if (row < 0) {
        show_no_selection_box();
        return;
    }
    open_editor(row, editor_prefill(list_.entries[static_cast<std::size_t>(row)]));
}

void filter_table::on_delete()
{
    const int row = chosen_row();
    if (row < 0) {
        show_no_selection_box();
        return;
    }
    delete_filter(list_, static_cast<std::size_t>(row));
    // The marks move up with their rows.
    std::copy(marked_.begin() + row + 1, marked_.end(), marked_.begin() + row);
    marked_.back() = false;
    table()->clearSelection();
    render();
}

void filter_table::open_editor(int row, const FILTER_EDITOR_VALUES& prefill)
{
    // The editor opens just below the table's lower left corner.
    const QTableWidget* list = table();
    editor_row_ = row;
    editor_->open_editor(list->mapToGlobal(QPoint(0, list->height())), prefill);
}

void filter_table::on_editor_closed()
{
    const std::optional<FILTER_ENTRY> accepted = editor_->result();
    if (!accepted)
        return;
    // A read may have rebuilt the list while the editor was open: Add still keeps the limit,
    // and Modify rewrites its row only if that row still exists.
    if (editor_row_ < 0) {
        if (!add_filter(list_, *accepted)) {
            show_message(window_, qs(current_texts.msg_filter_limit));
            return;
        }
    } else {
        if (static_cast<std::size_t>(editor_row_) >= list_.count)
            return;
        list_.entries[static_cast<std::size_t>(editor_row_)] = *accepted;
    }
    render();
}

bool filter_table::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::MouseButtonDblClick && watched == table()->viewport()) {
        on_modify();
        return true;
    }
    return QObject::eventFilter(watched, event);
}

}  // namespace corvel
