// Switching the language: every text of the window, what the switch keeps (selections, the
// port's state, the filters), and what it leaves to the next message (the status prefix).
#include <QAbstractItemView>
#include <QAction>
#include <QComboBox>
#include <QMenu>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>

#include "window/qt/main_window_template.hpp"
#include "tests/gui/gui_support.hpp"
#include "tests/support/sample_params.hpp"

namespace corvel::test {

using namespace main_controls;

namespace {

QStringList headings(const QTableWidget* list)
{
    QStringList all;
    for (int c = 0; c < list->columnCount(); ++c)
        all << list->horizontalHeaderItem(c)->text();
    return all;
}

}  // namespace

class main_window_language_test : public QObject {
    Q_OBJECT
private slots:
    void the_window_texts_follow_the_language()
    {
        private_config config;
        auto window = make_window(config);
        auto* list = static_cast<QTableWidget*>(window->control(filter_list));
        auto* menu = window->findChild<QMenu*>("menu_device");
        for (int round = 0; round < 2; ++round) {  // the same language chosen again changes nothing
            window->on_menu_english();
            QCOMPARE(window->windowTitle(), QStringLiteral("CAN to Serial Port Configuration Tool   V1.15"));
            QCOMPARE(headings(list), (QStringList{"Number", "Type", "Acess Control", "Acess Mask"}));
            QCOMPARE(menu->title(), QStringLiteral("Device"));
            QCOMPARE(window->findChild<QAction*>("menu_upgrade")->text(), QStringLiteral("Firmware Upgrade"));
            QCOMPARE(window->findChild<QAction*>("menu_about")->text(), QStringLiteral("About"));
            QCOMPARE(window->control(restart_button)->property("text"), QVariant("Restart Device "));
            QCOMPARE(window->control(frame_info_check)->property("text"), QVariant("Add Frame info in serial"));
            QCOMPARE(static_cast<QComboBox*>(window->control(can_rate_list))->itemText(16), QStringLiteral("customize"));
            QCOMPARE(static_cast<QComboBox*>(window->control(mode_list))->itemText(4),
                     QStringLiteral("Frame With Head and Tail"));
            QCOMPARE(static_cast<QComboBox*>(window->control(mode_list))->view()->minimumWidth(), 200);
            QCOMPARE(static_cast<QComboBox*>(window->control(direction_list))->view()->minimumWidth(), 140);
            QVERIFY(window->findChild<QAction*>("menu_english")->isChecked());
            QVERIFY(!window->findChild<QAction*>("menu_chinese")->isChecked());
        }
        window->on_menu_chinese();
        QCOMPARE(headings(list), (QStringList{"序号", "滤波类型", "过滤验收码", "过滤屏蔽码"}));
        QCOMPARE(menu->title(), QStringLiteral("设备"));
        QCOMPARE(static_cast<QComboBox*>(window->control(mode_list))->view()->minimumWidth(), 0);
        // The Language menu's two items read the same in both languages.
        QCOMPARE(window->findChild<QAction*>("menu_english")->text(), QStringLiteral("English"));
        QCOMPARE(window->findChild<QAction*>("menu_chinese")->text(), QStringLiteral("简体中文"));
    }

    void selections_and_filters_survive_a_switch()
    {
        private_config config;
        auto window = make_window(config);
        DEVICE_PARAMS params = sample_params();  // custom timing, extended frames
        params.conv_mode = 4;
        params.filters[0] = {1, 0x7FF, 0};
        params.filters[1] = {2, 0x1FFFFFFF, 1};
        params.filters[3] = {};
        window->show_params(params);
        window->on_menu_english();
        const std::pair<int, int> kept[] = {{frame_type_list, 1}, {mode_list, 3}, {direction_list, 2}, {can_rate_list, 16}};
        for (const auto& [id, position] : kept)
            QCOMPARE(static_cast<QComboBox*>(window->control(id))->currentIndex(), position);
        auto* list = static_cast<QTableWidget*>(window->control(filter_list));
        QCOMPARE(list->item(0, 1)->text(), QStringLiteral("Standard"));
        QCOMPARE(list->item(1, 1)->text(), QStringLiteral("Extended"));
        // A save after the switch sends the filters as they were read, not as disabled ones.
        DEVICE_PARAMS collected = params;
        window->collect_params(collected);
        QCOMPARE(collected, params);
        window->on_menu_chinese();
        collected = {};
        window->collect_params(collected);
        QCOMPARE(collected.filters, params.filters);
    }

    void the_open_button_keeps_the_port_state_across_a_switch()
    {
        private_config config;
        config.write_settings("bitrate=4\n");  // 9600: nothing is sent on opening
        linked_pty pty(config);
        auto window = make_window(config);
        auto* open_close = static_cast<QPushButton*>(window->control(open_close_button));
        window->on_open_close();
        QVERIFY(window->connection().serial_link().port_is_open());
        window->on_menu_english();
        QCOMPARE(open_close->text(), QStringLiteral("Close Serial"));
        window->on_menu_chinese();
        QCOMPARE(open_close->text(), QStringLiteral("关闭串口"));
        open_close->click();
        QVERIFY(!window->connection().serial_link().port_is_open());
        window->on_menu_english();
        QCOMPARE(open_close->text(), QStringLiteral("Open Serial"));
        open_close->click();
        QVERIFY(window->connection().serial_link().port_is_open());
        QCOMPARE(pty.take(), std::string());
    }

    void a_status_message_keeps_its_prefix_until_the_next_one()
    {
        private_config config;
        auto window = make_window(config);
        window->show_status(current_texts.msg_port_not_open);
        const QString before = window->control(status_line)->property("text").toString();
        QVERIFY(before.startsWith(QStringLiteral("提示->")));
        window->on_menu_english();
        QCOMPARE(window->control(status_line)->property("text").toString(), before);
        window->show_status(current_texts.msg_port_not_open);
        QCOMPARE(window->control(status_line)->property("text").toString(),
                 QStringLiteral("Tips->The serial port is not open,please open the serial port first!!!"));
    }
};

}  // namespace corvel::test

QTEST_MAIN(corvel::test::main_window_language_test)
#include "main_window_language_test.moc"
