// The main window after start-up, its settings file at start and at close, the console band,
// and the keys that must not end it.
#include <QAction>
#include <QComboBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QMenuBar>
#include <QPushButton>
#include <QScrollBar>
#include <QTableWidget>
#include <QTest>

#include <fstream>
#include <sstream>

#include "window/qt/about_box.hpp"
#include "window/qt/main_window_template.hpp"
#include "tests/gui/gui_support.hpp"

namespace corvel::test {

namespace {

struct EXPECTED {
    const char* control;   // object name
    const char* property;  // Qt property of the widget
    QVariant value;
};

std::string file_text(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

QStringList items(const QComboBox* list)
{
    QStringList all;
    for (int i = 0; i < list->count(); ++i)
        all << list->itemText(i);
    return all;
}

}  // namespace

class main_window_startup_test : public QObject {
    Q_OBJECT
private slots:
    void without_a_settings_file_the_window_starts_in_its_default_state()
    {
        private_config config;
        auto window = make_window(config);
        const EXPECTED state[] = {
            // The PC side as the defaults say; the module's lists empty until a read.
            {"port_list", "currentText", "COM1"},
            {"baud_list", "currentText", "AUTO"},
            {"parity_list", "currentText", "NONE"},
            {"data_bits_list", "currentText", "8"},
            {"stop_bits_list", "currentText", "1"},
            {"uart_rate_list", "currentIndex", -1},
            {"uart_parity_list", "currentIndex", -1},
            {"uart_data_bits_list", "currentIndex", -1},
            {"uart_stop_list", "currentIndex", -1},
            {"can_rate_list", "currentIndex", -1},
            {"frame_type_list", "currentIndex", -1},
            {"mode_list", "currentIndex", -1},
            {"direction_list", "currentIndex", -1},
            {"id_length_list", "currentIndex", -1},
            {"id_offset_list", "currentText", "0"},
            // Enabled states before the rules take over.
            {"id_offset_list", "enabled", false},
            {"custom_rate_button", "enabled", false},
            {"frame_info_check", "enabled", true},
            {"frame_id_check", "enabled", true},
            {"id_length_list", "enabled", true},
            // Empty texts and the identity placeholders.
            {"can_id_edit", "text", ""},
            {"register_edit", "text", ""},
            {"custom_rate_label", "text", ""},
            {"status_line", "text", ""},
            {"model_field", "text", "..."},
            {"serial_no_field", "text", "..."},
            {"fw_version_field", "text", "..."},
            {"send_edit", "text", ""},
            {"console_log", "plainText", ""},
            {"hex_display_check", "checked", false},
            {"hex_send_check", "checked", false},
            // The console folded; the hidden controls hidden.
            {"clear_button", "visible", false},
            {"hex_display_check", "visible", false},
            {"register_edit", "visible", false},
            {"register_caption", "visible", false},
            {"filter_enable_check", "visible", false},
            {"select_all_button", "visible", false},
            {"console_log", "visible", true},
            // The port closed; the commands ready.
            {"open_close_button", "text", "打开串口"},
            {"open_close_button", "enabled", true},
            {"read_button", "enabled", true},
            {"save_button", "enabled", true},
            {"restart_button", "enabled", true},
            {"factory_reset_button", "enabled", true},
            // Chinese texts.
            {"port_caption", "text", "串口号"},
            {"read_button", "text", "获取设备参数"},
            {"serial_no_caption", "text", "S/N"},
        };
        window->show();
        for (const EXPECTED& e : state) {
            QWidget* widget = window->controls().widget(e.control);
            QVERIFY2(widget != nullptr, e.control);
            QCOMPARE(widget->property(e.property), e.value);
        }
        QCOMPARE(window->language(), interface_language::chinese);
        QCOMPARE(window->windowTitle(), QStringLiteral("Orlesk CAN转串口配置软件   V1.15"));
        QVERIFY(window->findChild<QAction*>("menu_chinese")->isChecked());
        QVERIFY(!window->findChild<QAction*>("menu_english")->isChecked());
        QVERIFY(!window->console_unfolded());
        QCOMPARE(static_cast<QTableWidget*>(window->control(main_controls::filter_list))->rowCount(), 0);
    }

    void the_lists_hold_their_items()
    {
        private_config config;
        auto window = make_window(config);
        auto list = [&](const char* name) { return static_cast<QComboBox*>(window->controls().widget(name)); };
        // COM1..COM255, then the entry that adds a network port (it names no port).
        QCOMPARE(list("port_list")->count(), 256);
        QCOMPARE(list("port_list")->itemText(254), QStringLiteral("COM255"));
        QCOMPARE(list("port_list")->itemText(255), QStringLiteral("添加网络端口…"));
        QVERIFY(list("port_list")->itemData(255).toString().isEmpty());
        QCOMPARE(items(list("baud_list")).first(), QStringLiteral("AUTO"));
        QCOMPARE(list("baud_list")->count(), 17);
        QCOMPARE(items(list("uart_rate_list")), items(list("baud_list")).mid(1));
        QCOMPARE(items(list("data_bits_list")), (QStringList{"7", "8"}));
        QCOMPARE(items(list("uart_data_bits_list")), (QStringList{"8", "9"}));
        QCOMPARE(items(list("stop_bits_list")), (QStringList{"1", "1.5", "2"}));
        QCOMPARE(list("can_rate_list")->count(), 17);
        QCOMPARE(list("can_rate_list")->itemText(0), QStringLiteral("250k  bps"));
        QCOMPARE(list("can_rate_list")->itemText(1), QStringLiteral("10k   bps"));
        QCOMPARE(list("can_rate_list")->itemText(15), QStringLiteral("1000k bps"));
        QCOMPARE(list("can_rate_list")->itemText(16), QStringLiteral("自定义"));
        QCOMPARE(items(list("id_length_list")), (QStringList{"1", "2", "3", "4"}));
        auto* filters = static_cast<QTableWidget*>(window->control(main_controls::filter_list));
        QCOMPARE(filters->columnCount(), 4);  // their widths: layout_fit_test
    }

    void saved_settings_are_taken_and_the_close_writes_them_back()
    {
        private_config config;
        config.write_settings("serial=300\nbitrate=4\ncheck=2\nlen=0\nstop=2\npath=/固件/新.bin\nname=新.bin\n"
                              "english=e\nhexrev=1\nhexsend=0\n[other]\nkept=no\n");
        auto window = make_window(config);
        auto list = [&](const char* name) { return static_cast<QComboBox*>(window->controls().widget(name)); };
        QCOMPARE(list("port_list")->currentIndex(), -1);  // beyond the last port: nothing chosen
        QCOMPARE(list("baud_list")->currentText(), QStringLiteral("9600"));
        QCOMPARE(list("parity_list")->currentText(), QStringLiteral("EVEN"));
        QCOMPARE(list("data_bits_list")->currentText(), QStringLiteral("7"));
        QCOMPARE(list("stop_bits_list")->currentText(), QStringLiteral("2"));
        QCOMPARE(window->language(), interface_language::english);
        QCOMPARE(window->windowTitle(), QStringLiteral("CAN to Serial Port Configuration Tool   V1.15"));
        QVERIFY(window->findChild<QAction*>("menu_english")->isChecked());
        QCOMPARE(window->controls().widget("hex_display_check")->property("checked"), QVariant(true));

        window->on_menu_chinese();
        list("baud_list")->setCurrentIndex(10);
        window->close();
        QCOMPARE(file_text(config.settings_file()),
                 std::string("[*****************pc serial****************]\nserial=-1\nbitrate=10\ncheck=2\nlen=0\n"
                             "stop=2\npath=/固件/新.bin\nname=新.bin\nenglish=c\nhexrev=1\nhexsend=0\n"));
    }

    void any_language_but_c_starts_in_english()
    {
        constexpr auto english = interface_language::english;
        constexpr auto chinese = interface_language::chinese;
        const std::pair<const char*, interface_language> cases[] = {
            {"english=e\n", english}, {"english=x\n", english}, {"english=\n", english}, {"", chinese},
            {"english=chinese\n", chinese}};
        for (const auto& [line, language] : cases) {
            private_config config;
            config.write_settings(line);
            auto window = make_window(config);
            QVERIFY2(window->language() == language, line);
            QCOMPARE(window->controls().widget("read_button")->property("text").toString(),
                     language == english ? QStringLiteral("Read Device Parameters") : QStringLiteral("获取设备参数"));
        }
    }

    void the_arrows_fold_and_unfold_the_console()
    {
        private_config config;
        auto window = make_window(config);
        window->show();
        QWidget* client = window->findChild<QWidget*>("client");
        auto bottom_of = [&](int id) { return window->control(id)->geometry().bottom() + 1; };
        QCOMPARE(client->height(), bottom_of(main_controls::status_line) + 20);
        const int folded_height = window->height();

        auto* arrows = static_cast<QScrollBar*>(window->control(main_controls::console_fold));
        for (int press = 0; press < 2; ++press) {
            arrows->triggerAction(QAbstractSlider::SliderSingleStepAdd);
            QCOMPARE(client->height(), bottom_of(main_controls::send_edit) + 20);
            QVERIFY(window->control(main_controls::clear_button)->isVisible());
            QVERIFY(window->control(main_controls::hex_display_check)->isVisible());
        }
        QCOMPARE(window->height(), folded_height + (bottom_of(main_controls::send_edit) -
                                                    bottom_of(main_controls::status_line)));
        arrows->triggerAction(QAbstractSlider::SliderSingleStepSub);
        QCOMPARE(window->height(), folded_height);
        QVERIFY(!window->control(main_controls::clear_button)->isVisible());
        QVERIFY(!window->control(main_controls::hex_display_check)->isVisible());
        // The keyboard works the arrows too.
        arrows->setFocus();
        QTest::keyClick(arrows, Qt::Key_Down);
        QVERIFY(window->console_unfolded());
        QTest::keyClick(arrows, Qt::Key_Up);
        QVERIFY(!window->console_unfolded());
    }

    void enter_presses_no_button_and_escape_does_not_end_the_window()
    {
        // Enter in any kind of control leaves the port as it was and sends nothing; in the
        // send box it sends the text, once. Escape does not end the window; its close does,
        // and saves.
        window_on_pty setup("bitrate=4\n", true);
        main_window& window = *setup.window;
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        auto* open_close = static_cast<QPushButton*>(window.control(main_controls::open_close_button));
        auto* filters = static_cast<QTableWidget*>(window.control(main_controls::filter_list));
        filters->setRowCount(1);
        filters->setItem(0, 0, new QTableWidgetItem(QStringLiteral("1")));
        filters->selectRow(0);
        for (const bool open : {true, false}) {
            QCOMPARE(window.connection().serial_link().port_is_open(), open);
            const int controls[] = {main_controls::send_edit,      main_controls::can_id_edit,
                                    main_controls::parity_list,    main_controls::mode_list,
                                    main_controls::hex_send_check, main_controls::filter_list,
                                    main_controls::read_button,    main_controls::console_fold};
            for (const int id : controls) {
                QWidget* target = window.control(id);
                target->setFocus();
                QTest::keyClick(target, Qt::Key_Return);
                QTest::keyClick(target, Qt::Key_Enter, Qt::KeypadModifier);
                QVERIFY2(window.connection().serial_link().port_is_open() == open, qPrintable(target->objectName()));
            }
            QTest::keyClick(&window, Qt::Key_Return);
            QCOMPARE(window.connection().serial_link().port_is_open(), open);
            QCOMPARE(open_close->text(), open ? QStringLiteral("关闭串口") : QStringLiteral("打开串口"));
            QVERIFY(!open_close->isDefault());
            QCOMPARE(setup.pty.take(), std::string());
            if (open)
                window.on_open_close();
        }
        window.on_open_close();
        QVERIFY(window.connection().serial_link().port_is_open());
        auto* send = window.control(main_controls::send_edit);
        static_cast<QLineEdit*>(send)->setText(QStringLiteral("hello"));
        send->setFocus();
        QTest::keyClick(send, Qt::Key_Return);
        QCOMPARE(setup.pty.take(), std::string("hello"));
        QVERIFY(window.connection().serial_link().port_is_open());

        const std::string before = file_text(setup.config.settings_file());
        QTest::keyClick(&window, Qt::Key_Escape);
        QVERIFY(window.isVisible());
        QCOMPARE(file_text(setup.config.settings_file()), before);
        window.close();
        QVERIFY(!window.isVisible());
        QVERIFY(file_text(setup.config.settings_file()) != before);  // the full file, written at the close
    }

    void the_about_box_shows_the_version_of_the_caption()
    {
        private_config config;
        auto window = make_window(config);
        window->findChild<QAction*>("menu_about")->trigger();
        auto* about = window->findChild<about_box*>();
        QVERIFY(about != nullptr);
        QCOMPARE(about->windowTitle(), QStringLiteral("About"));
        QCOMPARE(about->controls().widget("version_label")->property("text").toString(), QStringLiteral("V1.15"));
        QCOMPARE(about->controls().widget("rights_label")->property("text").toString(),
                 QStringLiteral("Copyright (C) 2026 Corvel_cfg"));
        static_cast<QPushButton*>(about->controls().widget("ok_button"))->click();
    }
};

}  // namespace corvel::test

QTEST_MAIN(corvel::test::main_window_startup_test)
#include "main_window_startup_test.moc"
