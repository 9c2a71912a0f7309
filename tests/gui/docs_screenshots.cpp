// Makes the screenshots of the user guide from the real windows, in both languages: the main
// window with a configuration read from the virtual module, folded and unfolded, the filter
// editor, the custom baud-rate dialog, the upgrade window, the marks of an imported profile and
// the comparison with the module, and the console as a test bench.
// Usage: docs_screenshots OUTPUT_FOLDER (scripts/screenshots runs it).
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QPlainTextEdit>
#include <QSpinBox>
#include <QDir>
#include <QLineEdit>
#include <QPixmap>
#include <QPushButton>
#include <QSignalSpy>
#include <QTableWidget>
#include <QTest>

#include <cstdio>

#include "timing/qt/custom_rate_dialog_template.hpp"
#include "window/qt/main_window_template.hpp"
#include "upgrade/qt/upgrade_window_template.hpp"
#include "tests/gui/attached_module.hpp"
#include "tests/gui/gui_support.hpp"
#include "timing/qt/custom_rate_dialog.hpp"
#include "upgrade/qt/upgrade_window.hpp"
#include "window/qt/application_identity.hpp"
#include "window/qt/compare_window.hpp"
#include "window/qt/console_recording.hpp"
#include "window/qt/saved_sends_panel.hpp"
#include "window/qt/filter_editor.hpp"
#include "window/qt/profile_commands.hpp"

using namespace corvel;
using namespace corvel::test;

namespace {

QString out_dir;

bool save(QWidget* widget, const QString& name)
{
    QTest::qWait(50);  // let pending log entries and repaints land
    const QString path = QDir(out_dir).filePath(name);
    const bool saved = widget->grab().save(path);
    std::fprintf(stderr, "%s %s\n", saved ? "wrote" : "could not write", qPrintable(path));
    return saved;
}

// A configuration worth looking at.
DEVICE_PARAMS sample_configuration()
{
    DEVICE_PARAMS p;
    p.uart_rate_code = 11;  // 115200... the module answers on its own line; see --baud below
    p.uart_parity_code = 1;
    p.uart_data_bits = 8;
    p.uart_stop_code = 1;
    p.can_rate_code = 50;
    p.sjw_index = 0;
    p.tseg1_index = 12;
    p.tseg2_index = 1;
    p.brp = 9;
    p.can_id = 0x123;
    p.frame_type = 0;
    p.filter_enable = 2;
    p.conv_mode = 2;
    p.conv_direction = 1;
    p.id_offset = 0;
    p.id_length = 2;
    p.carry_frame_info = 2;
    p.carry_frame_id = 2;
    p.filters[0] = {1, 0x120, 0x7F0};
    p.filters[1] = {2, 0x18FF0000, 0x1FFF0000};
    p.filters[2] = {1, 0x7FF, 0x7FF};
    return p;
}

bool bench_console(main_window& window, const std::filesystem::path& recording, const QString& name)
{
    using namespace main_controls;
    console_panel& console = window.console();
    auto* box = static_cast<QLineEdit*>(window.control(send_edit));
    auto* checksums = static_cast<QComboBox*>(window.control(checksum_list));
    auto choose = [&](send_checksum kind) { checksums->setCurrentIndex(checksums->findData(static_cast<int>(kind))); };
    static_cast<QPlainTextEdit*>(window.control(console_log))->clear();
    static_cast<QCheckBox*>(window.control(hex_display_check))->setChecked(true);
    static_cast<QCheckBox*>(window.control(hex_send_check))->setChecked(true);
    if (console.saved().list().size() == 0) {
        const struct {
            const char* text;
            send_checksum checksum;
        } saved[] = {{"01 03 00 00 00 02", send_checksum::modbus_crc16},
                     {"01 06 00 01 00 64", send_checksum::modbus_crc16},
                     {"AA 55 01 02", send_checksum::sum8}};
        for (const auto& row : saved) {
            choose(row.checksum);
            console.saved().add(row.text, true, row.checksum);
        }
    }
    box->setText(QStringLiteral("01 03 00 00 00 02"));
    choose(send_checksum::modbus_crc16);
    static_cast<QCheckBox*>(window.control(repeat_check))->setChecked(true);
    static_cast<QSpinBox*>(window.control(repeat_interval))->setValue(500);
    static_cast<QSpinBox*>(window.control(repeat_count))->setValue(0);
    if (!console.recording().start(recording))
        return false;
    static_cast<QPushButton*>(window.control(send_button))->click();
    QTest::qWait(1300);  // a few sends, and the module's traffic among them
    const bool saved = save(&window, name);
    static_cast<QPushButton*>(window.control(send_button))->click();  // Stop
    console.recording().stop();
    static_cast<QCheckBox*>(window.control(repeat_check))->setChecked(false);
    static_cast<QCheckBox*>(window.control(hex_display_check))->setChecked(false);
    static_cast<QCheckBox*>(window.control(hex_send_check))->setChecked(false);
    choose(send_checksum::none);
    return saved;
}

}  // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    QApplication app(argc, argv);
    set_application_identity();
    if (argc != 2) {
        std::fprintf(stderr, "usage: docs_screenshots OUTPUT_FOLDER\n");
        return 2;
    }
    out_dir = QString::fromLocal8Bit(argv[1]);
    QDir().mkpath(out_dir);

    private_config config;
    config.write_settings("english=c\n");
    write_file(config.root() / "firmware.bin", test_firmware_image(3000));
    const DEVICE_PARAMS sample = sample_configuration();
    attached_module module({"--no-pace", "--noise", "CAN 123 [2] 0A 0B", "--noise-every-ms", "400"}, &sample);
    if (!module.started()) {
        std::fprintf(stderr, "docs_screenshots: the virtual module did not start\n");
        return 1;
    }
    auto window = open_window(config);
    if (!window || !run_command(*window, main_controls::read_button)) {
        std::fprintf(stderr, "docs_screenshots: the window could not read the virtual module\n");
        return 1;
    }
    bool ok = true;
    for (const interface_language language : {interface_language::chinese, interface_language::english}) {
        const QString suffix = language == interface_language::chinese ? QStringLiteral("zh") : QStringLiteral("en");
        language == interface_language::chinese ? window->on_menu_chinese() : window->on_menu_english();
        if (!run_command(*window, main_controls::read_button))  // the status line in this language
            return 1;
        window->fold_console();
        ok &= save(window.get(), QStringLiteral("main_window_%1.png").arg(suffix));

        window->unfold_console();
        static_cast<QLineEdit*>(window->control(main_controls::send_edit))->setText(QStringLiteral("AT+VERSION?"));
        static_cast<QPushButton*>(window->control(main_controls::send_button))->click();
        QTest::qWait(900);  // the module's text (every 400 ms) reaches the log
        ok &= save(window.get(), QStringLiteral("main_window_console_%1.png").arg(suffix));

        // The console as a test bench: saved sends, a Modbus request with its CRC repeated
        // every 500 ms, the log in hexadecimal, a recording running.
        ok &= bench_console(*window, config.root() / QStringLiteral("bench-%1.pcap").arg(suffix).toStdString(),
                            QStringLiteral("console_bench_%1.png").arg(suffix));

        static_cast<QTableWidget*>(window->control(main_controls::filter_list))->selectRow(1);
        window->filters().on_modify();
        QTest::qWait(50);
        ok &= save(&window->filters().editor(), QStringLiteral("filter_editor_%1.png").arg(suffix));
        window->filters().editor().reject();

        // The custom baud-rate dialog, asked for a rate its segments cannot meet.
        static_cast<QPushButton*>(window->control(main_controls::custom_rate_button))->click();
        custom_rate_dialog* custom = nullptr;
        for (custom_rate_dialog* d : window->findChildren<custom_rate_dialog*>())
            if (d->isVisible())
                custom = d;
        if (custom == nullptr)
            return 1;
        auto* expected = custom->controls().get<QLineEdit>(custom_baud_controls::expected_edit);
        expected->setText(QStringLiteral("1000"));
        emit expected->textEdited(expected->text());
        ok &= save(custom, QStringLiteral("custom_baud_%1.png").arg(suffix));
        custom->reject();

        // The upgrade window after a complete upgrade of a small image.
        upgrade_window& up = window->upgrade();
        up.image_path = (config.root() / "firmware.bin").string();
        up.image_name = "firmware.bin";
        window->on_menu_upgrade();
        QSignalSpy ended(&up, &upgrade_window::ended);
        up.controls().get<QPushButton>(upgrade_controls::start_button)->click();
        if (!ended.wait(30000))
            return 1;
        ok &= save(&up, QStringLiteral("upgrade_%1.png").arg(suffix));
        up.reject();

        // A profile imported over the configuration: what it changed is marked.
        if (!run_command(*window, main_controls::read_button))
            return 1;
        const std::string profile = (config.root() / "site.json").string();
        write_file(profile, R"({"uart_rate": 9600, "can_id_hex": "0x18FF50E5", "frame": "Extended",
                                "conv_mode": 1, "carry_frame_info": 1,
                                "filters": [{}, {"mask_hex": "0x1FFFFF00"}, {}, {}, {}, {}, {}, {}, {}, {}, {}, {}, {}, {}]})");
        window->profiles().import_from(profile);
        window->fold_console();
        ok &= save(window.get(), QStringLiteral("main_window_import_%1.png").arg(suffix));

        // Compared with the module before saving: the same changes, field by field.
        QSignalSpy read(window.get(), &main_window::command_finished);
        window->profiles().on_compare();
        if (!read.wait(20000) || window->profiles().comparison() == nullptr)
            return 1;
        ok &= save(window->profiles().comparison(), QStringLiteral("compare_%1.png").arg(suffix));
        window->profiles().comparison()->reject();
    }
    window->close();
    return ok ? 0 : 1;
}
