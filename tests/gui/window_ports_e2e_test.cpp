// The window's port row in the field, with real programs on real pseudo-terminals: another
// program's hold explained by the port doctor, the port list naming devices, a binding refused
// for a device without a lasting name, a port that goes away and comes back, and AUTO trying
// first the rate it found last time.
#include <QComboBox>
#include <QMessageBox>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include <filesystem>

#include "tests/e2e/port_holder_process.hpp"
#include "tests/gui/attached_module.hpp"
#include "tests/gui/gui_support.hpp"
#include "window/qt/main_window_template.hpp"
#include "window/qt/port_row.hpp"

namespace corvel::test {

using namespace main_controls;

namespace {

QString status_of(main_window& window) { return window.control(status_line)->property("text").toString(); }

// The port doctor's message box over the window, or null.
QMessageBox* doctor_box(const main_window& window)
{
    for (QMessageBox* box : window.findChildren<QMessageBox*>(QStringLiteral("port_doctor_box")))
        if (box->isVisible())
            return box;
    return nullptr;
}

// Counts the frames the window queues for the module (a probe sends one per rate it tries),
// whether they went out or were dropped before.
struct frame_counter : traffic_observer {
    int frames = 0;
    void sent(const std::uint8_t*, std::size_t) override { ++frames; }
    void not_sent(const std::uint8_t*, std::size_t) override { ++frames; }
    void received(const std::uint8_t*, std::size_t) override {}
    void line_set(const LINE_SETTINGS&) override {}
    void closed() override {}
    void reopened(int) override {}
};

// Opens the window's port with AUTO; the number of rates the probe tried (-1: it failed).
int rates_tried_opening(main_window& window)
{
    frame_counter counter;
    window.connection().set_traffic_observer(&counter);
    window.show();
    const bool found = open_port(window);
    window.connection().set_traffic_observer(nullptr);
    return found ? counter.frames : -1;
}

}  // namespace

class window_ports_e2e_test : public QObject {
    Q_OBJECT
    // The module's pseudo-terminal goes away and comes back as `options` say: the window
    // explains the loss, opens the port again where the device came back, and a read goes
    // through.
    static void lose_and_get_back(const std::vector<std::string>& options)
    {
        private_config config;
        config.write_settings("bitrate=4\n");  // the module's factory rate, 9600
        attached_module module(options);
        QVERIFY(module.started());
        auto window = open_window(config);
        QVERIFY(window != nullptr);
        QVERIFY(run_command(*window, read_button));

        QTRY_VERIFY_WITH_TIMEOUT(doctor_box(*window) != nullptr, 10000);
        const QString text = doctor_box(*window)->text();
        QVERIFY2(text.contains(QStringLiteral("已断开")), qPrintable(text));
        QVERIFY2(!text.contains(QStringLiteral("ioctl")), qPrintable(text));  // no English reason in the Chinese text
        QVERIFY(!window->connection().serial_link().port_is_open());
        QCOMPARE(window->control(open_close_button)->property("text").toString(), QStringLiteral("打开串口"));
        QVERIFY(window->ports().comeback_watch().watching());
        close_message_boxes(window.get());

        QTRY_VERIFY_WITH_TIMEOUT(window->connection().serial_link().port_is_open(), 10000);
        QCOMPARE(status_of(*window), QStringLiteral("提示->转换器已重新接入，COM1 已按原设置重新打开。"));
        QCOMPARE(window->control(open_close_button)->property("text").toString(), QStringLiteral("关闭串口"));
        QVERIFY2(window->connection().serial_link().device().startsWith(QStringLiteral("/dev/pts/")),
                 qPrintable(window->connection().serial_link().device()));
        QVERIFY(run_command(*window, read_button));
        window->close();
    }

private slots:
    void another_programs_hold_is_named_in_the_window_s_language_and_its_lock_stays()
    {
        for (const interface_language language : {interface_language::chinese, interface_language::english}) {
            private_config config;
            config.write_settings(std::string("bitrate=4\nenglish=") + std::string(setting_of_language(language)) + "\n");
            linked_pty pty(config);
            const std::string device = std::filesystem::read_symlink(config.root() / "velmora" / "ports" / "COM1");
            port_holder_process other(PORT_HOLDER_PROGRAM, {device, "--lock", "ascii"});
            QVERIFY(other.holding());
            std::string lock_name = device.substr(5);
            std::replace(lock_name.begin(), lock_name.end(), '/', '_');
            const std::filesystem::path lock = std::filesystem::path("/var/lock") / ("LCK.." + lock_name);
            QVERIFY(std::filesystem::exists(lock));

            auto window = make_window(config);
            window->show();
            window->on_open_close();
            QVERIFY(!window->connection().serial_link().port_is_open());
            QCOMPARE(status_of(*window), language == interface_language::chinese
                                             ? QStringLiteral("提示->串口不存在或已被占用！")
                                             : QStringLiteral("Tips->The target comport is in use or not existing!"));
            QMessageBox* box = doctor_box(*window);
            QVERIFY(box != nullptr);
            const QString text = box->text();
            QVERIFY2(text.contains(QString::number(other.pid())) && text.contains(QStringLiteral("port_holder")),
                     qPrintable(text));
            // The diagnosis is in the window's language, and its lines can be selected.
            QCOMPARE(text.contains(QStringLiteral("进程")), language == interface_language::chinese);
            QVERIFY(box->textInteractionFlags() & Qt::TextSelectableByMouse);
            close_message_boxes(window.get());
            QVERIFY(std::filesystem::exists(lock));  // another program's lock file is never removed
        }
    }

    void the_port_list_names_the_devices_and_a_port_without_a_lasting_name_is_not_bound()
    {
        private_config config;
        linked_pty pty(config);
        const std::string device = std::filesystem::read_symlink(config.root() / "velmora" / "ports" / "COM1");
        auto window = make_window(config);
        window->show();
        auto* ports = static_cast<QComboBox*>(window->control(port_list));
        ports->showPopup();
        QVERIFY2(ports->itemText(0).contains(QString::fromStdString(device.substr(5))), qPrintable(ports->itemText(0)));
        ports->hidePopup();
        QCOMPARE(ports->itemText(0), QStringLiteral("COM1"));  // the item's own text stays

        window->ports().bind_chosen_port();
        const QString refusal = message_box_text(open_message_box(window.get()));
        QVERIFY2(refusal.contains(QStringLiteral("/dev/serial/by-id")) && refusal.contains(QString::fromStdString(device)),
                 qPrintable(refusal));
        close_message_boxes(window.get());
        QVERIFY(std::filesystem::is_symlink(config.root() / "velmora" / "ports" / "COM1"));
        QCOMPARE(std::filesystem::read_symlink(config.root() / "velmora" / "ports" / "COM1").string(), device);
    }

    void a_port_that_goes_away_is_explained_and_opened_again_when_it_comes_back()
    {
        lose_and_get_back({"--vanish-after", "2", "--return-after", "1"});
    }

    void a_port_whose_name_comes_back_after_its_device_is_opened_where_the_device_is()
    {
        // COM1 names nothing for two seconds after the device is back (by its number it
        // would be /dev/ttyS0): the window must not open that instead.
        lose_and_get_back({"--vanish-after", "2", "--return-after", "1", "--relink-after", "2"});
    }

    void auto_tries_first_the_rate_it_found_last_time()
    {
        private_config config;  // AUTO by default
        DEVICE_PARAMS at_1200;
        at_1200.uart_rate_code = 2;  // 1200 bit/s, the tenth rate of the probe's order
        at_1200.uart_parity_code = 1;
        at_1200.uart_data_bits = 8;
        at_1200.uart_stop_code = 1;
        attached_module module({}, &at_1200);
        QVERIFY(module.started());
        {
            auto window = make_window(config);
            QCOMPARE(rates_tried_opening(*window), 10);
            window->close();  // the rate found goes into the settings file
        }
        QVERIFY(read_file(config.settings_file()).find("COM1=1200") != std::string::npos);
        auto window = make_window(config);
        QCOMPARE(rates_tried_opening(*window), 1);  // found at the first try
        QCOMPARE(status_of(*window), QStringLiteral("提示->通讯成功，当前的波特率:1200"));
        window->close();
    }
};

}  // namespace corvel::test

QTEST_MAIN(corvel::test::window_ports_e2e_test)
#include "window_ports_e2e_test.moc"
