// The window's port row in the field, with real programs on real pseudo-terminals: another
// program's hold explained by the port doctor, the port list naming devices, a binding refused
// for a device without a lasting name, a port that goes away and comes back, and AUTO trying
// first the rate it found last time.
#include <QAction>
#include <QComboBox>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include <pty.h>
#include <unistd.h>

#include <filesystem>

#include "tests/e2e/port_holder_process.hpp"
#include "tests/gui/attached_module.hpp"
#include "tests/gui/gui_support.hpp"
#include "tests/support/sample_params.hpp"
#include "window/qt/main_window_template.hpp"
#include "protocol/qt/port_watch.hpp"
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
    window.connection().add_traffic_observer(&counter);
    window.show();
    const bool found = open_port(window);
    window.connection().remove_traffic_observer(&counter);
    return found ? counter.frames : -1;
}

// A module started as one that takes a freed pseudo-terminal number, `device`: the numbers
// below it that are free are held meanwhile (others take numbers too), so that the module
// gets the lowest free one, this.
std::unique_ptr<attached_module> module_taking(const QString& device, const std::vector<std::string>& options)
{
    std::vector<int> held;
    for (int i = 0; i < 256; ++i) {
        int far = -1;
        int near = -1;
        char name[256] = {};
        if (::openpty(&far, &near, name, nullptr, nullptr) != 0)
            break;
        ::close(near);
        if (QString::fromLatin1(name) == device) {
            ::close(far);
            break;
        }
        held.push_back(far);
    }
    auto module = std::make_unique<attached_module>(options);
    for (const int far : held)
        ::close(far);
    return module;
}

}  // namespace

class window_ports_e2e_test : public QObject {
    Q_OBJECT
    // The module's pseudo-terminal goes away and comes back as `options` say. A pseudo-terminal
    // has no USB identity, so whatever comes back at its number may be another module: the
    // window explains the loss (naming COM1 and the device that went), says that a device is
    // back and opens it only when asked, where it came back; then it makes sure that the
    // module read before is the one there, a read goes through, and a close says so.
    static void lose_and_get_back(const std::vector<std::string>& options)
    {
        private_config config;
        config.write_settings("bitrate=4\n");  // the module's factory rate, 9600
        attached_module module(options);
        QVERIFY(module.started());
        auto window = open_window(config);
        QVERIFY(window != nullptr);
        const QString device = window->connection().serial_link().device();
        QVERIFY(run_command(*window, read_button));

        QTRY_VERIFY_WITH_TIMEOUT(doctor_box(*window) != nullptr, 10000);
        const QString text = doctor_box(*window)->text();
        QVERIFY2(text.startsWith(QStringLiteral("COM1 (%1) 已断开").arg(device)), qPrintable(text));
        QVERIFY2(!text.contains(QStringLiteral("ioctl")), qPrintable(text));  // no English reason in the Chinese text
        QVERIFY(!window->connection().serial_link().port_is_open());
        QCOMPARE(window->control(open_close_button)->property("text").toString(), QStringLiteral("打开串口"));
        QVERIFY(window->ports().comeback_watch().watching());

        // Back: the doctor's word on the loss goes, and the port stays closed.
        QTRY_VERIFY_WITH_TIMEOUT(window->ports().comeback_offered(), 10000);
        QCOMPARE(doctor_box(*window), nullptr);
        QCOMPARE(status_of(*window),
                 QStringLiteral("提示->COM1 (%1) 重新出现，但无法确认是原来的转换器：要打开它，请点“打开串口”。").arg(device));
        QTest::qWait(1000);
        QVERIFY(!window->connection().serial_link().port_is_open());

        QSignalSpy checked(window.get(), &main_window::identity_check_finished);
        window->on_open_close();
        QVERIFY2(window->connection().serial_link().port_is_open(),
                 qPrintable(window->connection().serial_link().error_text()));
        QCOMPARE(window->connection().serial_link().device(), device);
        QCOMPARE(window->connection().serial_link().name(), QStringLiteral("COM1"));
        QCOMPARE(window->control(open_close_button)->property("text").toString(), QStringLiteral("关闭串口"));
        QVERIFY(checked.wait(10000));
        QCOMPARE(checked.first().at(0).value<identity_check>(), identity_check::same);
        QCOMPARE(status_of(*window),
                 QStringLiteral("提示->COM1 (%1) 已重新打开，仍是原来的模块（S/N 0123456789ab）。").arg(device));
        QVERIFY(run_command(*window, read_button));

        // Closed by the user: the status line no longer says the port was opened again.
        window->on_open_close();
        QVERIFY(!window->connection().serial_link().port_is_open());
        QCOMPARE(status_of(*window), QStringLiteral("提示->COM1 已关闭。"));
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

    void with_no_port_chosen_or_no_device_the_window_says_so()
    {
        // A settings file whose port lies outside the list leaves no port chosen: opening and
        // binding ask for one instead of naming an empty port.
        for (const interface_language language : {interface_language::chinese, interface_language::english}) {
            const bool chinese = language == interface_language::chinese;
            private_config config;
            config.write_settings(std::string("serial=300\nenglish=") + std::string(setting_of_language(language)) + "\n");
            auto window = make_window(config);
            window->show();
            QCOMPARE(static_cast<QComboBox*>(window->control(port_list))->currentIndex(), -1);
            window->on_open_close();
            QVERIFY(!window->connection().serial_link().port_is_open());
            QCOMPARE(doctor_box(*window), nullptr);
            const QString choose = chinese ? QStringLiteral("请先在“串口号”中选择一个串口。")
                                           : QStringLiteral("Choose a port in SerialPort first.");
            QCOMPARE(status_of(*window), (chinese ? QStringLiteral("提示->") : QStringLiteral("Tips->")) + choose);

            emit window->control(port_list)->customContextMenuRequested(QPoint(4, 4));
            auto* menu = window->control(port_list)->findChild<QMenu*>(QStringLiteral("port_menu"));
            QVERIFY(menu != nullptr);
            QAction* bind = menu->findChild<QAction*>(QStringLiteral("bind_adapter"));
            QVERIFY(bind != nullptr);
            QCOMPARE(bind->text(), chinese ? QStringLiteral("始终把此转换器用作…（请先选择串口号）")
                                           : QStringLiteral("Always use this adapter as… (choose a port first)"));
            QVERIFY(!bind->isEnabled());
            menu->close();
            window->ports().bind_chosen_port();
            QCOMPARE(message_box_text(open_message_box(window.get())), choose);
            close_message_boxes(window.get());
        }

        // A COMn whose device does not exist is not "without a lasting name".
        private_config config;
        auto window = make_window(config);
        window->show();
        auto* ports = static_cast<QComboBox*>(window->control(port_list));
        const struct {
            int com;
            QString text;
        } cases[] = {
            {200, QStringLiteral("无法绑定 COM200：该设备不存在。请先插上转换器，再绑定它。")},
            {64, QStringLiteral("无法绑定 COM64 (/dev/ttyUSB31)：该设备不存在。请先插上转换器，再绑定它。")},
        };
        QVERIFY(!std::filesystem::exists("/dev/ttyUSB31"));
        for (const auto& c : cases) {
            ports->setCurrentIndex(c.com - 1);
            window->ports().bind_chosen_port();
            QCOMPARE(message_box_text(open_message_box(window.get())), c.text);
            close_message_boxes(window.get());
        }
    }

    void a_port_that_goes_away_is_explained_and_opened_again_when_asked()
    {
        lose_and_get_back({"--vanish-after", "2", "--return-after", "1"});
    }

    void a_port_whose_name_comes_back_after_its_device_is_opened_where_the_device_is()
    {
        // COM1 names nothing for two seconds after the device is back (by its number it
        // would be /dev/ttyS0): the window must not open that instead.
        lose_and_get_back({"--vanish-after", "2", "--return-after", "1", "--relink-after", "2"});
    }

    void a_port_opened_again_is_still_named_by_its_com_when_it_goes_again()
    {
        private_config config;
        config.write_settings("bitrate=4\n");
        auto module = std::make_unique<attached_module>(std::vector<std::string>{"--vanish-after", "2", "--return-after", "1"});
        QVERIFY(module->started());
        auto window = open_window(config);
        QVERIFY(window != nullptr);
        const QString device = window->connection().serial_link().device();
        QTRY_VERIFY_WITH_TIMEOUT(window->ports().comeback_offered(), 10000);
        window->on_open_close();
        QVERIFY2(window->connection().serial_link().port_is_open(),
                 qPrintable(window->connection().serial_link().error_text()));
        QCOMPARE(status_of(*window), QStringLiteral("提示->转换器已重新接入，COM1 (%1) 已按原设置重新打开。").arg(device));

        module.reset();  // gone for good, with its link
        QTRY_VERIFY_WITH_TIMEOUT(doctor_box(*window) != nullptr, 10000);
        const QString text = doctor_box(*window)->text();
        QVERIFY2(text.startsWith(QStringLiteral("COM1 (%1) 已断开").arg(device)), qPrintable(text));
        close_message_boxes(window.get());
        window->close();
    }

    void another_module_where_the_lost_one_was_is_not_opened_by_itself_and_is_named()
    {
        // The module at COM1 goes away and another one starts, taking the freed pseudo-terminal
        // number: the window must not open it on its own, and once asked to, must see that it
        // is another module, close the port and say which module is there.
        private_config config;
        config.write_settings("bitrate=4\n");
        attached_module first({"--vanish-after", "2"});
        QVERIFY(first.started());
        auto window = open_window(config);
        QVERIFY(window != nullptr);
        const QString device = window->connection().serial_link().device();
        QVERIFY(run_command(*window, read_button));
        QTRY_VERIFY_WITH_TIMEOUT(doctor_box(*window) != nullptr, 10000);
        QTest::qWait(2 * CPortWatch::POLL_MS);  // the watch has seen the device gone

        const auto second = module_taking(device, {"--model", "CVL-CAN485", "--serial", "fedcba987654"});
        QVERIFY(second->started());
        QCOMPARE(QString::fromStdString(second->device()), device);  // the freed number again
        QTRY_VERIFY_WITH_TIMEOUT(window->ports().comeback_offered(), 10000);
        QCOMPARE(doctor_box(*window), nullptr);
        QTest::qWait(1000);
        QVERIFY(!window->connection().serial_link().port_is_open());

        QSignalSpy checked(window.get(), &main_window::identity_check_finished);
        window->on_open_close();
        QVERIFY(checked.wait(10000));
        QCOMPARE(checked.first().at(0).value<identity_check>(), identity_check::other);
        QVERIFY(!window->connection().serial_link().port_is_open());
        QCOMPARE(window->control(open_close_button)->property("text").toString(), QStringLiteral("打开串口"));
        QCOMPARE(status_of(*window),
                 QStringLiteral("提示->COM1 (%1) 上现在是另一个模块（S/N fedcba987654），串口已关闭。").arg(device));
        QMessageBox* box = window->findChild<QMessageBox*>(QStringLiteral("other_module_box"));
        QVERIFY(box != nullptr && box->isVisible());
        QVERIFY2(box->text().contains(QStringLiteral("型号 CVL-CAN485，S/N fedcba987654")) &&
                     box->text().contains(QStringLiteral("断开之前是：型号 CVL-CAN232，S/N 0123456789ab")),
                 qPrintable(box->text()));
        close_message_boxes(window.get());
        window->close();
    }

    void auto_tries_first_the_rate_it_found_last_time()
    {
        private_config config;  // AUTO by default
        DEVICE_PARAMS at_1200 = factory_params();
        at_1200.uart_rate_code = 2;  // 1200 bit/s, the tenth rate of the probe's order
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
