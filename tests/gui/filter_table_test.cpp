// The filter table and its editor: Add, Modify, Delete and double-click, the 14-row limit,
// the range checks, the messages in both languages, and a read that lands while the editor
// is open.
#include <QComboBox>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>

#include "window/qt/filter_editor_template.hpp"
#include "window/qt/main_window_template.hpp"
#include "tests/gui/gui_support.hpp"
#include "window/qt/filter_editor.hpp"
#include "window/qt/filter_table.hpp"

namespace corvel::test {

namespace {

struct editor_view {
    filter_editor& editor;
    QComboBox* type() const { return editor.controls().get<QComboBox>(filter_controls::type_list); }
    QLineEdit* acceptance() const { return editor.controls().get<QLineEdit>(filter_controls::acceptance_edit); }
    QLineEdit* mask() const { return editor.controls().get<QLineEdit>(filter_controls::mask_edit); }
    void ok() const { editor.controls().get<QPushButton>(filter_controls::ok_button)->click(); }
    void cancel() const { editor.controls().get<QPushButton>(filter_controls::cancel_button)->click(); }
    // Fills the editor and presses OK.
    void enter(int type, const char* acceptance_text, const char* mask_text) const
    {
        this->type()->setCurrentIndex(type);
        acceptance()->setText(QString::fromUtf8(acceptance_text));
        mask()->setText(QString::fromUtf8(mask_text));
        ok();
    }
};

QStringList row(const QTableWidget* list, int r)
{
    QStringList cells;
    for (int c = 0; c < 4; ++c)
        cells << list->item(r, c)->text();
    return cells;
}

DEVICE_PARAMS with_filters(int count)
{
    DEVICE_PARAMS params;
    for (int k = 0; k < count; ++k)
        params.filters[static_cast<std::size_t>(k)] = {1, static_cast<std::uint32_t>(k), 0x7FF};
    return params;
}

}  // namespace

class filter_table_test : public QObject {
    Q_OBJECT

    private_config* config_ = nullptr;
    std::unique_ptr<main_window> window_;
    QTableWidget* list_ = nullptr;

    editor_view editor() { return {window_->filters().editor()}; }

private slots:
    void init()
    {
        config_ = new private_config;
        window_ = make_window(*config_);
        window_->show();
        list_ = static_cast<QTableWidget*>(window_->control(main_controls::filter_list));
    }
    void cleanup()
    {
        window_.reset();
        delete config_;
    }

    void add_opens_below_the_list_prefilled_and_appends_the_accepted_filter()
    {
        window_->filters().on_add();
        QVERIFY(window_->filters().editor().isVisible());
        QCOMPARE(window_->filters().editor().pos(), list_->mapToGlobal(QPoint(0, list_->height())));
        QCOMPARE(editor().type()->currentText(), QStringLiteral("标准帧"));
        QCOMPARE(editor().acceptance()->text(), QStringLiteral("00 00 00 01"));
        QCOMPARE(editor().mask()->text(), QStringLiteral("00 00 00 01"));
        editor().enter(1, "1abcdef", "0x1fffffff");
        QVERIFY(!window_->filters().editor().isVisible());
        QCOMPARE(row(list_, 0), (QStringList{"1", "扩展帧", "01 AB CD EF", "1F FF FF FF"}));

        // The next Add starts from the last row.
        window_->filters().on_add();
        QCOMPARE(editor().type()->currentText(), QStringLiteral("扩展帧"));
        QCOMPARE(editor().acceptance()->text(), QStringLiteral("01 AB CD EF"));
        QTest::keyClick(editor().mask(), Qt::Key_Return);  // Enter runs OK
        QCOMPARE(list_->rowCount(), 2);
        QCOMPARE(row(list_, 1), (QStringList{"2", "扩展帧", "01 AB CD EF", "1F FF FF FF"}));
    }

    void codes_outside_the_type_range_keep_the_editor_open()
    {
        struct CASE {
            int type;
            const char* acceptance;
            const char* mask;
            std::string lang::*message;  // null: accepted
            int focus;                   // the box that gets the focus
        };
        const CASE cases[] = {
            {0, "7FF", "00 00 07 FF", nullptr, 0},
            {0, "0x7ff", "12G4", nullptr, 0},
            {0, "", "", nullptr, 0},
            {0, "800", "FFFFF", &lang::msg_standard_range, filter_controls::acceptance_edit},
            {0, "7FF", "800", &lang::msg_standard_range, filter_controls::mask_edit},
            {1, "1FFFFFFF", "0", nullptr, 0},
            {1, "20000000", "0", &lang::msg_extended_range, filter_controls::acceptance_edit},
            {1, "123456789", "0", &lang::msg_extended_range, filter_controls::acceptance_edit},
            {1, "0", "2 0000000", &lang::msg_extended_range, filter_controls::mask_edit},
        };
        for (const CASE& c : cases) {
            const int rows_before = list_->rowCount();
            window_->filters().on_add();
            editor().enter(c.type, c.acceptance, c.mask);
            QWidget* box = open_message_box(&window_->filters().editor());
            if (c.message == nullptr) {
                QVERIFY2(box == nullptr, c.acceptance);
                QCOMPARE(list_->rowCount(), rows_before + 1);
                continue;
            }
            QVERIFY2(box != nullptr, c.acceptance);
            QCOMPARE(message_box_text(box), QString::fromStdString(current_texts.*c.message));
            QCOMPARE(box->windowTitle(), QStringLiteral("温馨提示"));
            static_cast<QMessageBox*>(box)->button(QMessageBox::Ok)->click();
            QVERIFY(window_->filters().editor().isVisible());
            QCOMPARE(window_->filters().editor().focusWidget(), window_->filters().editor().controls().widget(c.focus));
            QCOMPARE(editor().acceptance()->text(), QString::fromUtf8(c.acceptance));  // typed text kept
            editor().cancel();  // after a refused OK: nothing added
            QCOMPARE(list_->rowCount(), rows_before);
        }
        QCOMPARE(row(list_, 0), (QStringList{"1", "标准帧", "00 00 07 FF", "00 00 07 FF"}));
        QCOMPARE(row(list_, 1), (QStringList{"2", "标准帧", "00 00 07 FF", "00 00 00 12"}));
        QCOMPARE(row(list_, 2), (QStringList{"3", "标准帧", "00 00 00 00", "00 00 00 00"}));
    }

    void cancel_and_escape_change_nothing()
    {
        window_->show_params(with_filters(2));
        list_->selectRow(1);
        const QStringList before = row(list_, 1);
        window_->filters().on_modify();
        editor().acceptance()->setText(QStringLiteral("5"));
        editor().cancel();
        QCOMPARE(row(list_, 1), before);
        window_->filters().on_add();
        QTest::keyClick(editor().acceptance(), Qt::Key_Escape);
        QVERIFY(!window_->filters().editor().isVisible());
        QCOMPARE(list_->rowCount(), 2);
    }

    void the_fifteenth_filter_is_refused_before_the_editor_opens()
    {
        window_->show_params(with_filters(14));
        window_->filters().on_add();
        QVERIFY(!window_->filters().editor().isVisible());
        QWidget* box = open_message_box(window_.get());
        QVERIFY(box != nullptr);
        QCOMPARE(message_box_text(box), QStringLiteral("添加数量最大为14组"));
        QCOMPARE(box->windowTitle(), QStringLiteral("Corvel_cfg"));
        close_message_boxes(window_.get());
        QCOMPARE(list_->rowCount(), 14);
    }

    void modify_and_delete_work_on_the_selected_row()
    {
        window_->show_params(with_filters(3));
        list_->selectRow(1);
        window_->filters().on_modify();
        QCOMPARE(editor().acceptance()->text(), QStringLiteral("00 00 00 01"));
        editor().enter(1, "1234", "5678");
        QCOMPARE(row(list_, 1), (QStringList{"2", "扩展帧", "00 00 12 34", "00 00 56 78"}));

        list_->selectRow(1);
        window_->filters().on_delete();
        QCOMPARE(list_->rowCount(), 2);
        QCOMPARE(list_->item(0, 0)->text(), QStringLiteral("1"));
        QCOMPARE(list_->item(1, 0)->text(), QStringLiteral("2"));
        QCOMPARE(list_->item(1, 2)->text(), QStringLiteral("00 00 00 02"));
    }

    void a_filter_accepted_with_no_type_chosen_is_a_disabled_row()
    {
        window_->show_params(with_filters(1));
        window_->filters().on_add();
        editor().type()->setCurrentIndex(-1);
        editor().ok();
        QCOMPARE(list_->item(1, 1)->text(), QStringLiteral("禁止"));
        DEVICE_PARAMS collected;
        window_->collect_params(collected);
        QCOMPARE(int(collected.filters[0].type), 1);
        QCOMPARE(collected.filters[1], (FILTER_ENTRY{0, 0, 0x7FF}));  // sent as a disabled filter
    }

    void without_a_selection_the_user_is_asked_to_choose_a_row()
    {
        window_->show_params(with_filters(2));
        const struct {
            char language;
            QString text, caption, ok;
        } cases[] = {{'c', "至少选中一行", "信息", "确定"}, {'e', "please select one", "info", "OK"}};
        for (const auto& c : cases) {
            c.language == 'c' ? window_->on_menu_chinese() : window_->on_menu_english();
            list_->clearSelection();
            for (auto action : {&filter_table::on_modify, &filter_table::on_delete}) {
                (window_->filters().*action)();
                auto* box = static_cast<QMessageBox*>(open_message_box(window_.get()));
                QVERIFY(box != nullptr);
                QCOMPARE(box->text(), c.text);
                QCOMPARE(box->windowTitle(), c.caption);
                QCOMPARE(box->buttons().size(), 1);
                QCOMPARE(box->buttons().first()->text(), c.ok);
                close_message_boxes(window_.get());
            }
            QVERIFY(!window_->filters().editor().isVisible());
            QCOMPARE(list_->rowCount(), 2);
        }
    }

    void a_read_rebuilds_the_list_with_no_row_chosen()
    {
        window_->show_params(with_filters(3));
        list_->selectRow(1);
        window_->show_params(with_filters(3));
        QVERIFY(list_->selectionModel()->selectedRows().isEmpty());
        window_->filters().on_delete();
        QCOMPARE(message_box_text(open_message_box(window_.get())), QStringLiteral("至少选中一行"));
        close_message_boxes(window_.get());
        QCOMPARE(list_->rowCount(), 3);
    }

    void a_double_click_anywhere_in_the_list_is_modify()
    {
        window_->show_params(with_filters(2));
        // Below the rows: the list's empty area. With no row chosen, Modify asks for one.
        const QPoint empty_area(20, list_->viewport()->height() - 10);
        QVERIFY(!list_->indexAt(empty_area).isValid());
        QTest::mouseDClick(list_->viewport(), Qt::LeftButton, {}, empty_area);
        QCOMPARE(message_box_text(open_message_box(window_.get())), QStringLiteral("至少选中一行"));
        close_message_boxes(window_.get());
        // With a row chosen, the editor opens for it, once.
        list_->selectRow(1);
        QTest::mouseDClick(list_->viewport(), Qt::LeftButton, {}, empty_area);
        QVERIFY(window_->filters().editor().isVisible());
        QCOMPARE(editor().acceptance()->text(), QStringLiteral("00 00 00 01"));
        editor().cancel();
        const QPoint second_row = list_->visualRect(list_->model()->index(1, 2)).center();
        QTest::mouseDClick(list_->viewport(), Qt::LeftButton, {}, second_row);
        QVERIFY(window_->filters().editor().isVisible());
        editor().enter(0, "7F", "7FF");
        QCOMPARE(row(list_, 1), (QStringList{"2", "标准帧", "00 00 00 7F", "00 00 07 FF"}));
        QCOMPARE(list_->rowCount(), 2);
    }

    void a_read_while_the_editor_is_open_keeps_the_limit_and_the_rows()
    {
        window_->show_params(with_filters(13));
        window_->filters().on_add();
        window_->show_params(with_filters(14));  // a read completes meanwhile
        editor().ok();
        QCOMPARE(list_->rowCount(), 14);
        QCOMPARE(message_box_text(open_message_box(window_.get())), QStringLiteral("添加数量最大为14组"));
        close_message_boxes(window_.get());

        list_->selectRow(5);
        window_->filters().on_modify();
        window_->show_params(with_filters(2));  // row 6 is gone
        editor().enter(1, "1", "1");
        QCOMPARE(list_->rowCount(), 2);
        QCOMPARE(row(list_, 1), (QStringList{"2", "标准帧", "00 00 00 01", "00 00 07 FF"}));
    }

    void the_selected_row_keeps_its_colour_without_the_focus()
    {
        for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive})
            QCOMPARE(list_->palette().color(group, QPalette::Highlight), QColor(51, 153, 255));
    }
};

}  // namespace corvel::test

QTEST_MAIN(corvel::test::filter_table_test)
#include "filter_table_test.moc"
