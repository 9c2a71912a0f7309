// The main window after start-up, its settings file at start and at close, the console band,
// the keys that must not end it, and the names screen readers get.
#include <QAction>
#include <QComboBox>
#include <QHeaderView>
#include <QMenuBar>
#include <QPushButton>
#include <QScrollBar>
#include <QTableWidget>
#include <QTest>

#include <fstream>
#include <sstream>

#include "app/qt/about_dialog.hpp"
#include "resources/templates/main_window.hpp"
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
        QCOMPARE(window->language_flag(), 'c');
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
        QCOMPARE(list("port_list")->count(), 255);
        QCOMPARE(list("port_list")->itemText(254), QStringLiteral("COM255"));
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
        QCOMPARE(filters->columnCount(), 4);
        for (const auto& [column, width] : {std::pair{0, 60}, {1, 110}, {2, 135}, {3, 135}})
            QCOMPARE(filters->columnWidth(column), width);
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
        QCOMPARE(window->language_flag(), 'e');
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
        const std::pair<const char*, char> cases[] = {
            {"english=e\n", 'e'}, {"english=x\n", 'e'}, {"english=\n", 'e'}, {"", 'c'}, {"english=chinese\n", 'c'}};
        for (const auto& [line, flag] : cases) {
            private_config config;
            config.write_settings(line);
            auto window = make_window(config);
            QVERIFY2(window->language_flag() == flag, line);
            QCOMPARE(window->controls().widget("read_button")->property("text").toString(),
                     flag == 'e' ? QStringLiteral("Read Device Parameters") : QStringLiteral("获取设备参数"));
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

    void enter_and_escape_do_not_end_the_window_but_its_close_saves()
    {
        private_config config;
        auto window = make_window(config);
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
        QTest::keyClick(window.get(), Qt::Key_Escape);
        QTest::keyClick(window.get(), Qt::Key_Return);
        QTest::keyClick(window->control(main_controls::can_id_edit), Qt::Key_Return);
        QVERIFY(window->isVisible());
        QVERIFY(!std::filesystem::exists(config.settings_file()));
        window->close();
        QVERIFY(!window->isVisible());
        QVERIFY(std::filesystem::exists(config.settings_file()));
    }

    void every_control_has_an_accessible_name_in_the_current_language()
    {
        private_config config;
        auto window = make_window(config);
        for (const char language : {'c', 'e'}) {
            language == 'c' ? window->on_menu_chinese() : window->on_menu_english();
            for (const CONTROL_TEMPLATE& row : MAIN_WINDOW_TEMPLATE.controls) {
                if (row.kind == control_kind::horizontal_line || row.kind == control_kind::group_box)
                    continue;
                const QString name = window->controls().widget(row.name)->accessibleName();
                QVERIFY2(!name.isEmpty(), row.name.data());
            }
            const QString expected = language == 'c' ? QStringLiteral("波特率") : QStringLiteral("Baudrate");
            QCOMPARE(window->control(main_controls::uart_rate_list)->accessibleName(), expected);
        }
    }

    void the_about_box_shows_the_version_of_the_caption()
    {
        private_config config;
        auto window = make_window(config);
        window->findChild<QAction*>("menu_about")->trigger();
        auto* about = window->findChild<CAboutDlg*>();
        QVERIFY(about != nullptr);
        QCOMPARE(about->windowTitle(), QStringLiteral("About"));
        QVERIFY(about->controls().widget("version_label")->property("text").toString().endsWith("V1.15"));
        static_cast<QPushButton*>(about->controls().widget("ok_button"))->click();
    }
};

}  // namespace corvel::test

QTEST_MAIN(corvel::test::main_window_startup_test)
#include "main_window_startup_test.moc"
