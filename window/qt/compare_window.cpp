#include "window/qt/compare_window.hpp"

#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QScrollBar>
#include <QStyle>
#include <QTableWidget>

#include <algorithm>

#include "kit/dialog_template.hpp"
#include "lang/added_texts.hpp"
#include "window/qt/compare_window_template.hpp"

namespace corvel {

using namespace compare_controls;

namespace {

// The columns' shares of the table's width: the field, the module's value, the window's.
constexpr int COLUMN_SHARES[] = {3, 2, 2};

}  // namespace

compare_window::compare_window(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint)
{
    setObjectName(QStringLiteral("compare_window"));
    controls_ = build_dialog(this, COMPARE_WINDOW_TEMPLATE);
    table()->setColumnCount(3);
    controls_.get<QLabel>(summary_label)->setTextFormat(Qt::PlainText);
    auto* close = controls_.get<QPushButton>(close_button);
    // Closing a table that only shows is the one thing Enter can mean here.
    close->setDefault(true);
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
    setFixedSize(size());
}

QTableWidget* compare_window::table() const { return controls_.get<QTableWidget>(difference_list); }

void compare_window::show_differences(std::vector<FIELD_DIFFERENCE> differences, interface_language language)
{
    differences_ = std::move(differences);
    language_ = language;
    render();
    open();
    controls_.widget(close_button)->setFocus();
}

void compare_window::retranslate(interface_language language)
{
    language_ = language;
    render();
}

void compare_window::render()
{
    setWindowTitle(qs(in_language(TITLE_COMPARE, language_)));
    const std::size_t count = differences_.size();
    const BILINGUAL_TEXT summary = count == 0   ? with_arguments(TEXT_COMPARE_SAME, {})
                                   : count == 1 ? with_arguments(TEXT_COMPARE_ONE, {})
                                                : with_arguments(TEXT_COMPARE_MANY, {std::to_string(count)});
    controls_.get<QLabel>(summary_label)->setText(qs(in_language(summary, language_)));
    table()->setAccessibleDescription(qs(in_language(summary, language_)));
    controls_.get<QPushButton>(close_button)->setText(qs(in_language(BUTTON_CLOSE, language_)));
    QTableWidget* list = table();
    list->setHorizontalHeaderLabels({qs(in_language(COLUMN_FIELD, language_)), qs(in_language(COLUMN_MODULE, language_)),
                                     qs(in_language(COLUMN_WINDOW, language_))});
    list->setRowCount(static_cast<int>(count));
    for (std::size_t r = 0; r < count; ++r) {
        const FIELD_DIFFERENCE& d = differences_[r];
        const std::string_view cells[] = {caption_in(d, language_), first_in(d, language_), second_in(d, language_)};
        for (int column = 0; column < 3; ++column) {
            QTableWidgetItem* item = list->item(static_cast<int>(r), column);
            if (item == nullptr) {
                item = new QTableWidgetItem;
                list->setItem(static_cast<int>(r), column, item);
            }
            item->setText(qs(cells[column]));
            item->setToolTip(item->text());
        }
        list->setRowHeight(static_cast<int>(r), list->fontMetrics().height() + 4);
    }
    fit_columns();
}

void compare_window::fit_columns()
{
    // Each column as wide as its heading and widest value need, the room left shared out.
    QTableWidget* list = table();
    const QFontMetrics metrics = list->fontMetrics();
    const int cell_margin = 2 * (list->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, list) + 1) + 1;
    int needed[3];
    for (int column = 0; column < 3; ++column) {
        needed[column] = list->horizontalHeader()->sectionSizeHint(column);
        for (int r = 0; r < list->rowCount(); ++r)
            needed[column] = std::max(needed[column], metrics.horizontalAdvance(list->item(r, column)->text()) + cell_margin);
    }
    const int available = list->width() - 2 * list->frameWidth() - list->verticalScrollBar()->sizeHint().width();
    const std::vector<int> widths = corvel::fit_columns(needed, COLUMN_SHARES, available);
    for (int column = 0; column < 3; ++column)
        list->setColumnWidth(column, widths[static_cast<std::size_t>(column)]);
}

}  // namespace corvel
