// The real window against the virtual module over a pseudo-terminal: open with AUTO, read,
// see the module's configuration in the controls, change a few values, save, and find
// exactly those changes in the module, the fields the window does not show unchanged; and a
// custom bit timing set in its dialog that a save carries to the module.
#include <QComboBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QLineEdit>
#include <QTableWidget>
#include <QSignalSpy>
#include <QTest>

#include "app/settings.hpp"
#include "timing/qt/custom_rate_dialog_template.hpp"
#include "window/qt/filter_editor_template.hpp"
#include "window/qt/main_window_template.hpp"
#include "tests/gui/attached_module.hpp"
#include "tests/gui/gui_support.hpp"
#include "tests/support/sample_params.hpp"
#include "timing/bit_timing.hpp"
#include "timing/qt/custom_rate_dialog.hpp"
#include "window/qt/filter_editor.hpp"

namespace corvel::test {

using namespace main_controls;

class window_e2e_test : public QObject {
    Q_OBJECT
private slots:
    void open_read_edit_and_save_against_the_module()
    {
        private_config config;
        // 19200 (the module answers there), a reserved byte the window does not show, custom
        // timing (set by its own dialog, not by the form).
        DEVICE_PARAMS saved = sample_params();
        saved.carry_frame_info = 2;
        attached_module module({}, &saved);
        QVERIFY(module.started());
        const DEVICE_PARAMS before = module.saved_configuration();

        auto window = make_window(config);
        window->show();
        QVERIFY(open_port(*window));  // AUTO: 115200, 9600, 4800, then 19200 answers
        QCOMPARE(window->control(status_line)->property("text").toString(),
                 QStringLiteral("提示->通讯成功，当前的波特率:19200"));
        QCOMPARE(window->control(model_field)->property("text").toString(), QStringLiteral("CVL-CAN232"));

        QVERIFY(run_command(*window, read_button));
        auto text_of = [&](int id) { return window->control(id)->property("text").toString(); };
        auto list = [&](int id) { return static_cast<QComboBox*>(window->control(id)); };
        QCOMPARE(list(uart_rate_list)->currentText(), QStringLiteral("19200"));
        QCOMPARE(list(uart_parity_list)->currentText(), QStringLiteral("EVEN"));
        QCOMPARE(list(uart_data_bits_list)->currentText(), QStringLiteral("9"));
        QCOMPARE(list(can_rate_list)->currentText(), QStringLiteral("自定义"));
        QVERIFY(window->control(custom_rate_button)->isEnabled());
        QCOMPARE(text_of(custom_rate_label), QStringLiteral("302.52k bps"));  // 36000 / 17 / 7
        QCOMPARE(text_of(can_id_edit), QStringLiteral("123"));
        QCOMPARE(list(frame_type_list)->currentText(), QStringLiteral("扩展帧"));
        QCOMPARE(list(mode_list)->currentText(), QStringLiteral("透明带ID转换"));
        QCOMPARE(list(direction_list)->currentText(), QStringLiteral("仅CAN转串口"));
        QVERIFY(window->control(id_length_list)->isEnabled());
        QVERIFY(!window->control(frame_info_check)->isEnabled());
        QCOMPARE(text_of(serial_no_field), QStringLiteral("0123456789ab"));
        auto* filters = static_cast<QTableWidget*>(window->control(filter_list));
        QCOMPARE(filters->rowCount(), 2);
        QCOMPARE(filters->item(1, 2)->text(), QStringLiteral("1A BC DE F0"));

        // The user's changes: the CAN id, a new filter, the conversion mode.
        static_cast<QLineEdit*>(window->control(can_id_edit))->setText(QStringLiteral("1ABC"));
        window->filters().on_add();
        filter_editor& editor = window->filters().editor();
        editor.controls().get<QComboBox>(filter_controls::type_list)->setCurrentIndex(0);
        editor.controls().get<QLineEdit>(filter_controls::acceptance_edit)->setText(QStringLiteral("321"));
        editor.controls().get<QLineEdit>(filter_controls::mask_edit)->setText(QStringLiteral("7FF"));
        QTest::keyClick(editor.controls().widget(filter_controls::mask_edit), Qt::Key_Return);
        QCOMPARE(filters->rowCount(), 3);
        list(mode_list)->setCurrentIndex(0);
        emit list(mode_list)->activated(0);

        QVERIFY(run_command(*window, save_button));
        QCOMPARE(text_of(status_line), QStringLiteral("提示->保存参数：成功"));

        DEVICE_PARAMS expected = before;
        expected.can_id = 0x1ABC;
        expected.conv_mode = 1;
        expected.filters[0] = {1, 0x7FF, 0x700};  // rows are packed in their order
        expected.filters[1] = {2, 0x1ABCDEF0, 0x1FFFFFFF};
        expected.filters[2] = {1, 0x321, 0x7FF};
        expected.filters[3] = {};
        QCOMPARE(module.saved_configuration(), expected);
        window->close();
        // The rate AUTO found is kept for the port: the next probe there tries it first.
        QCOMPARE(remembered_rate(load_settings(config.settings_file()), "COM1"), 19200);
    }

    void enter_pressed_during_a_save_does_not_stop_it()
    {
        private_config config;
        config.write_settings("bitrate=4\n");  // the module's factory rate, 9600
        attached_module module;
        QVERIFY(module.started());
        auto window = open_window(config);
        QVERIFY(window != nullptr);
        QVERIFY(run_command(*window, read_button));
        static_cast<QLineEdit*>(window->control(can_id_edit))->setText(QStringLiteral("2BC"));

        QSignalSpy ended(window.get(), &main_window::command_finished);
        static_cast<QPushButton*>(window->control(save_button))->click();
        // Enter, as a user presses it while the 18 exchanges run: in the send box, the CAN id
        // box and the window.
        for (const int id : {send_edit, can_id_edit}) {
            window->control(id)->setFocus();
            QTest::keyClick(window->control(id), Qt::Key_Return);
        }
        QTest::keyClick(window.get(), Qt::Key_Return);
        QVERIFY(ended.wait(20000));
        QCOMPARE(ended.first().at(0).value<command_kind>(), command_kind::save);
        QVERIFY(ended.first().at(1).toBool());
        QVERIFY(window->connection().serial_link().port_is_open());
        QCOMPARE(module.saved_configuration().can_id, 0x2BCu);
        window->close();
    }

    void a_custom_timing_set_in_its_dialog_reaches_the_module()
    {
        private_config config;
        config.write_settings("bitrate=4\n");  // the module's factory rate, 9600
        attached_module module;
        QVERIFY(module.started());
        auto window = make_window(config);
        window->show();
        QVERIFY(open_port(*window));
        QVERIFY(run_command(*window, read_button));
        // The module's factory configuration, as the window read it.
        DEVICE_PARAMS before = window->connection().session().params();

        // The custom item, then the dialog: a wanted rate of 500 kbit/s and its suggestion.
        auto* rates = static_cast<QComboBox*>(window->control(can_rate_list));
        rates->setCurrentIndex(16);
        emit rates->activated(16);
        static_cast<QPushButton*>(window->control(custom_rate_button))->click();
        custom_rate_dialog* dialog = window->findChild<custom_rate_dialog*>();
        QVERIFY(dialog != nullptr && dialog->isVisible());
        auto* expected_rate = dialog->controls().get<QLineEdit>(custom_baud_controls::expected_edit);
        expected_rate->clear();
        QTest::keyClicks(expected_rate, QStringLiteral("500"));
        if (dialog->controls().widget(custom_baud_controls::use_suggestion_button)->isVisible())
            dialog->controls().get<QPushButton>(custom_baud_controls::use_suggestion_button)->click();
        const QString shown = dialog->controls().widget(custom_baud_controls::actual_label)->property("text").toString();
        QCOMPARE(shown, QStringLiteral("500.000 kbps"));
        dialog->controls().get<QPushButton>(custom_baud_controls::ok_button)->click();
        QCOMPARE(window->control(custom_rate_label)->property("text").toString(), QStringLiteral("500.00k bps"));
        const BIT_TIMING chosen = window->form().state().custom_timing;  // the next save sends it

        QVERIFY(run_command(*window, save_button));
        DEVICE_PARAMS expected = before;
        expected.can_rate_code = CUSTOM_RATE_CODE;
        store_bit_timing(expected, chosen);
        // The saved configuration holds no identity, and the register view is never written.
        DEVICE_PARAMS saved = module.saved_configuration();
        for (DEVICE_PARAMS* record : {&expected, &saved}) {
            record->model.clear();
            record->fw_version.clear();
            record->serial_no = {};
            record->register_view = 0;
        }
        QCOMPARE(saved, expected);
        QCOMPARE(*bit_rate_kbps(bit_timing_of(module.saved_configuration())), 500.0f);
        window->close();
    }

    void console_text_reaches_the_module_and_its_text_reaches_the_log()
    {
        private_config config;
        config.write_settings("bitrate=4\n");
        attached_module module({"--verbose", "--noise-every-ms", "300", "--noise", "CAN 123 [2] 0A 0B"});
        QVERIFY(module.started());
        auto window = open_window(config);
        QVERIFY(window != nullptr);
        window->unfold_console();
        auto* send_box = static_cast<QLineEdit*>(window->control(send_edit));
        send_box->setText(QStringLiteral("AT+测试"));
        static_cast<QPushButton*>(window->control(send_button))->click();
        // The module got the bytes as they went out: the text in GBK.
        QTRY_VERIFY2(module.log().find("41 54 2b b2 e2 ca d4") != std::string::npos, module.log().c_str());
        // The module's own text, not a frame, is logged as received.
        auto* log = static_cast<QPlainTextEdit*>(window->control(console_log));
        QTRY_VERIFY(log->toPlainText().contains(QStringLiteral("接受：CAN 123 [2] 0A 0B 时间: ")));
        QVERIFY(log->toPlainText().startsWith(QStringLiteral("发送：AT+测试 时间: ")));
        window->close();
    }

    void closing_the_window_right_after_a_send_lets_it_reach_the_module()
    {
        private_config config;
        config.write_settings("bitrate=4\n");
        attached_module module({"--verbose", "--drop-reply", "1"});  // the restart is not answered
        QVERIFY(module.started());
        auto window = open_window(config);
        QVERIFY(window != nullptr);
        // The restart goes out, and the window closes before the event loop has handed it to
        // the port's driver; the program's end lets it go out.
        static_cast<QPushButton*>(window->control(restart_button))->click();
        window->close();
        QVERIFY(!window->connection().serial_link().port_is_open());
        CSerialLink::finish_closes();
        QVERIFY(!window->connection().serial_link().closing());
        // The frame reached the far end whole. (The port's close puts back the line found at
        // opening, the pseudo-terminal's own, so a module that reads the frame only after the
        // close may judge it sent at that rate and drop it: the bytes are what counts here.)
        QTRY_VERIFY2(module.log().find(" 23: 68 3a 57 18") != std::string::npos, module.log().c_str());
    }
};

}  // namespace corvel::test

QTEST_MAIN(corvel::test::window_e2e_test)
#include "window_e2e_test.moc"
