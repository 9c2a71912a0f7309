// The rules between the main window's conversion and CAN controls, and the save that is
// refused while a configuration list shows nothing.
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include "protocol/frame.hpp"
#include "window/qt/main_window_template.hpp"
#include "tests/gui/gui_support.hpp"
#include "tests/support/sample_params.hpp"

namespace corvel::test {

using namespace main_controls;

namespace {

// Chooses an item as the user does.
void pick(QWidget* list, int position)
{
    auto* combo = static_cast<QComboBox*>(list);
    combo->setCurrentIndex(position);
    emit combo->activated(position);
}

// A record whose every code lies in the window's lists.
DEVICE_PARAMS complete_record()
{
    DEVICE_PARAMS params = factory_params();
    params.carry_frame_id = 2;
    return params;
}

}  // namespace

class main_window_rules_test : public QObject {
    Q_OBJECT
private slots:
    void each_mode_enables_its_options_and_keeps_their_values()
    {
        private_config config;
        auto window = make_window(config);
        window->show_params(complete_record());
        struct CASE {
            int position;
            bool info, id, offset, length;
        };
        const CASE cases[] = {
            {3, false, false, false, false},  // Modbus
            {1, false, false, false, true},   // with ID: only the length
            {0, true, true, false, false},    // transparent
            {2, false, false, false, false},
            {4, false, false, false, false},
        };
        for (const CASE& c : cases) {
            pick(window->control(mode_list), c.position);
            QCOMPARE(window->control(frame_info_check)->isEnabled(), c.info);
            QCOMPARE(window->control(frame_id_check)->isEnabled(), c.id);
            QCOMPARE(window->control(id_offset_list)->isEnabled(), c.offset);
            QCOMPARE(window->control(id_length_list)->isEnabled(), c.length);
        }
        // Disabled controls keep their values, and a save still takes them.
        DEVICE_PARAMS collected;
        window->collect_params(collected);
        QCOMPARE(int(collected.conv_mode), 5);
        QCOMPARE(int(collected.carry_frame_info), 1);
        QCOMPARE(int(collected.carry_frame_id), 2);
        QCOMPARE(int(collected.id_length), 4);
        QCOMPARE(int(collected.id_offset), 0);
    }

    // The module's identity is bytes it chose: the model field shows them as GBK, from the
    // probe and from a read alike, and what is no text as U+FFFD, never as something else.
    void the_model_field_shows_the_modules_bytes_as_gbk()
    {
        private_config config;
        auto window = make_window(config);
        const QString lost = QString(QChar(0xFFFD));
        window->set_model_field("CAN\xD7\xAA\xBB\xBB\xC6\xF7");  // as the probe gives it
        QCOMPARE(window->control(model_field)->property("text").toString(), QStringLiteral("CAN转换器"));
        DEVICE_PARAMS read = complete_record();
        read.model = "\xFF\xFE";
        read.fw_version = "V\xD7\xAA";
        window->show_params(read);
        QCOMPARE(window->control(model_field)->property("text").toString(), lost + lost);
        QCOMPARE(window->control(fw_version_field)->property("text").toString(), QStringLiteral("V转"));
    }

    void the_custom_rate_item_enables_its_button_and_a_save_sends_its_code()
    {
        for (const bool english : {false, true}) {
            private_config config;
            auto window = make_window(config);
            if (english)
                window->on_menu_english();
            DEVICE_PARAMS record = complete_record();
            record.brp = 7;
            window->show_params(record);
            auto* label = static_cast<QLabel*>(window->control(custom_rate_label));
            QCOMPARE(label->text(), QStringLiteral("321.43k bps"));  // 36000 / 16 / 7
            DEVICE_PARAMS collected;
            pick(window->control(can_rate_list), 16);  // "自定义" / "customize"
            QVERIFY(window->control(custom_rate_button)->isEnabled());
            window->collect_params(collected);
            QCOMPARE(int(collected.can_rate_code), 50);
            QCOMPARE(int(collected.brp), 7);  // the custom timing goes with it
            pick(window->control(can_rate_list), 5);
            QVERIFY(!window->control(custom_rate_button)->isEnabled());
            QCOMPARE(label->text(), QStringLiteral("321.43k bps"));
            window->collect_params(collected);
            QCOMPARE(int(collected.can_rate_code), 5);
        }
    }

    void a_save_with_an_empty_list_sends_nothing_and_names_the_list()
    {
        private_config config;
        config.write_settings("bitrate=4\n");
        linked_pty pty(config);
        auto window = make_window(config);
        window->show();
        window->on_open_close();
        QVERIFY(window->connection().serial_link().port_is_open());
        auto* save = static_cast<QPushButton*>(window->control(save_button));

        save->click();  // before any read
        QCOMPARE(pty.take(), std::string());
        QCOMPARE(window->control(status_line)->property("text").toString(),
                 QStringLiteral("提示->“串口参数设置: 波特率”未选择：请先获取设备参数，或选择一个值后再保存。"));
        QVERIFY(save->isEnabled());

        DEVICE_PARAMS foreign = complete_record();
        foreign.conv_direction = 7;  // a code outside the list: nothing shown
        window->show_params(foreign);
        window->on_menu_english();
        save->click();
        QCOMPARE(pty.take(), std::string());
        QCOMPARE(window->control(status_line)->property("text").toString(),
                 QStringLiteral("Tips->Choose \"Transform Parameters: Direction\" first, or read the module; then save."));

        pick(window->control(direction_list), 0);
        save->click();
        const std::string sent = pty.take();
        QCOMPARE(sent.size(), std::size_t{23});
        QCOMPARE(sent[2], char(CMD_WRITE));
        QCOMPARE(int(sent[3]), int(FIRST_WRITE_CHUNK));
    }

    void a_line_setting_the_platform_cannot_set_is_named_on_opening_in_the_window_s_language()
    {
        const struct {
            const char* language;
            QString notice;
        } cases[] = {
            {"c", QStringLiteral("提示->打开串口：成功，但本平台无法设置1.5位停止位，其余设置已生效。")},
            {"e", QStringLiteral("Tips->Open Serial:Success, but this platform cannot set 1.5 stop bits; the rest is set.")},
        };
        for (const auto& c : cases) {
            private_config config;
            config.write_settings(std::string("bitrate=4\nstop=1\nenglish=") + c.language + "\n");  // 9600, 1.5 stop bits
            linked_pty pty(config);
            auto window = make_window(config);
            window->on_open_close();
            QVERIFY(window->connection().serial_link().port_is_open());
            QCOMPARE(window->control(status_line)->property("text").toString(), c.notice);
        }
    }

    void closing_the_window_during_a_probe_ends_it_and_saves_the_settings()
    {
        private_config config;  // "AUTO" by default; nothing answers on the pseudo-terminal
        linked_pty pty(config);
        auto window = make_window(config);
        window->show();
        window->on_open_close();
        QVERIFY(!window->control(open_close_button)->isEnabled());  // probing
        QTRY_VERIFY(window->connection().session().probe_active());
        window->close();
        QVERIFY(!window->connection().serial_link().port_is_open());
        QVERIFY(!window->connection().session().probe_active());
        QVERIFY(std::filesystem::exists(config.settings_file()));
        // The probe's timer is gone with it: no further rate is tried.
        const QString status = window->control(status_line)->property("text").toString();
        QTest::qWait(800);
        QCOMPARE(window->control(status_line)->property("text").toString(), status);
    }

    void an_identifier_beyond_the_standard_range_is_taken_without_a_word()
    {
        private_config config;
        auto window = make_window(config);
        window->show_params(complete_record());
        static_cast<QLineEdit*>(window->control(can_id_edit))->setText(QStringLiteral("800"));
        DEVICE_PARAMS collected;
        window->collect_params(collected);
        QCOMPARE(collected.can_id, 0x800u);
        QVERIFY(open_message_box(window.get()) == nullptr);
    }
};

}  // namespace corvel::test

QTEST_MAIN(corvel::test::main_window_rules_test)
#include "main_window_rules_test.moc"
