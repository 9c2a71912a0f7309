// Firmware upgrades through the real window against the virtual module over a pseudo-terminal:
// a complete upgrade (the module's copy equals the file), a failure and the start button's
// rules, and a window closed in the middle of a transfer.
#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>


#include "protocol/frame.hpp"
#include "window/qt/main_window_template.hpp"
#include "upgrade/qt/upgrade_window_template.hpp"
#include "tests/gui/attached_module.hpp"
#include "tests/gui/gui_support.hpp"
#include "tools/vmodule/line_model.hpp"
#include "upgrade/qt/upgrade_window.hpp"

namespace corvel::test {

using namespace upgrade_controls;

namespace {

// A reply of the module with the sub-command `sub` and a payload starting with `head`.
std::string module_reply(std::uint8_t sub, std::initializer_list<std::uint8_t> head = {})
{
    std::uint8_t payload[COMMAND_FRAME::PAYLOAD_SIZE] = {};
    std::copy(head.begin(), head.end(), payload);
    const COMMAND_FRAME::bytes frame = make_frame(CMD_REPLY, sub, payload);
    return {frame.begin(), frame.end()};
}

// Reads what the window sends until a frame with this command and sub-command has come.
bool wait_for_frame(linked_pty& pty, std::uint8_t cmd, std::uint8_t sub)
{
    std::string seen;
    const std::string head{'h', ':', static_cast<char>(cmd), static_cast<char>(sub)};
    for (int turn = 0; turn < 100; ++turn) {
        seen += pty.take(20);
        if (seen.find(head) != std::string::npos)
            return true;
    }
    return false;
}

}  // namespace


class window_upgrade_e2e_test : public QObject {
    Q_OBJECT

    // A window on 9600 baud whose chosen firmware file is `image` (settings), with the port
    // open to the module.
    std::unique_ptr<main_window> open_window(const private_config& config, const std::filesystem::path& image)
    {
        config.write_settings("bitrate=4\npath=" + image.string() + "\nname=" + image.filename().string() + "\n");
        auto window = make_window(config);
        window->show();
        window->on_open_close();
        window->findChild<QAction*>("menu_upgrade")->trigger();
        return window;
    }
    static QString text_of(upgrade_window& d, int id) { return d.controls().widget(id)->property("text").toString(); }
    static QPushButton* start_of(upgrade_window& d) { return d.controls().get<QPushButton>(start_button); }

private slots:
    void an_upgrade_through_the_window_reaches_the_module_whole()
    {
        private_config config;
        const std::string content = test_firmware_image(1000);
        const std::filesystem::path image = config.root() / "firmware.bin";
        const std::filesystem::path copy = config.root() / "module-copy.bin";
        write_file(image, content);
        attached_module module({"--image-out", copy.string()});
        QVERIFY(module.started());
        auto window = open_window(config, image);
        upgrade_window& dialog = window->upgrade();
        QVERIFY(dialog.isVisible());
        QCOMPARE(text_of(dialog, path_edit), QString::fromStdString(image.string()));

        QSignalSpy ended(&dialog, &upgrade_window::ended);
        start_of(dialog)->click();
        QTRY_VERIFY(!start_of(dialog)->isEnabled());  // during the transfer
        QVERIFY(ended.wait(30000));
        QCOMPARE(ended.first().at(0).value<upgrade_outcome>(), upgrade_outcome::succeeded);
        QCOMPARE(text_of(dialog, status_label), QStringLiteral("升级成功"));
        QVERIFY(start_of(dialog)->isEnabled());
        std::string expected = content;
        expected.resize((content.size() / 128 + 1) * 128, '\xFF');
        QCOMPARE(read_file(copy), expected);

        // Closed: the main window has the link again and talks to the module as before.
        dialog.controls().get<QPushButton>(exit_button)->click();
        QVERIFY(!window->connection().router().upgrade_mode());
        QVERIFY(!window->control(main_controls::status_line)->property("text").toString().contains("115200"));
        QVERIFY(run_command(*window, main_controls::read_button));
    }

    void a_failure_shows_its_text_and_the_start_button_follows_the_rules()
    {
        private_config config;
        const std::filesystem::path image = config.root() / "firmware.bin";
        write_file(image, test_firmware_image(300));
        attached_module module({"--upg-bad-checksum"});
        QVERIFY(module.started());
        auto window = open_window(config, image);
        upgrade_window& dialog = window->upgrade();
        QSignalSpy ended(&dialog, &upgrade_window::ended);
        start_of(dialog)->click();
        QVERIFY(ended.wait(30000));
        QCOMPARE(ended.first().at(0).value<upgrade_outcome>(), upgrade_outcome::bad_checksum);
        QCOMPARE(text_of(dialog, status_label), QStringLiteral("升级失败,请重新升级(bad checksum)"));
        QVERIFY(!start_of(dialog)->isEnabled());  // until the window is opened again

        QTest::keyClick(&dialog, Qt::Key_Escape);
        QCOMPARE(window->control(main_controls::status_line)->property("text").toString(),
                 QStringLiteral("提示->升级中止，模块可能在115200波特率等待升级。继续：波特率选115200，再点固件升级→开始升级。"));
        window->findChild<QAction*>("menu_upgrade")->trigger();
        QVERIFY(start_of(dialog)->isEnabled());
    }

    void closing_the_upgrade_window_at_any_moment_leaves_the_port_open_at_the_main_line()
    {
        // The test plays the module on a pseudo-terminal, so that the window can be closed at
        // each step of the exchange. A 300-byte image has three blocks.
        enum class moment { start_pause, enter_sent, blocks, checksum_query };
        for (const moment m : {moment::start_pause, moment::enter_sent, moment::blocks, moment::checksum_query}) {
            private_config config;
            const std::filesystem::path image = config.root() / "firmware.bin";
            write_file(image, test_firmware_image(300));
            config.write_settings("bitrate=4\npath=" + image.string() + "\nname=firmware.bin\n");
            linked_pty pty(config);
            auto window = make_window(config);
            window->show();
            window->on_open_close();
            window->findChild<QAction*>("menu_upgrade")->trigger();
            upgrade_window& dialog = window->upgrade();
            QVERIFY(dialog.isVisible());
            start_of(dialog)->click();
            if (m != moment::start_pause) {
                QVERIFY(wait_for_frame(pty, CMD_WRITE, UPG_ENTER));
                if (m != moment::enter_sent) {
                    pty.put(module_reply(UPG_ENTER));
                    QVERIFY(wait_for_frame(pty, CMD_WRITE, UPG_BEGIN));
                    pty.put(module_reply(UPG_BEGIN));
                    QVERIFY(wait_for_frame(pty, CMD_WRITE, UPG_BLOCK));
                    pty.put(module_reply(UPG_BLOCK, {1, 0}));
                    QVERIFY(wait_for_frame(pty, CMD_WRITE, UPG_BLOCK));
                    if (m == moment::checksum_query) {
                        pty.put(module_reply(UPG_BLOCK, {2, 0}));
                        QVERIFY(wait_for_frame(pty, CMD_WRITE, UPG_LAST_BLOCK));
                        pty.put(module_reply(UPG_LAST_BLOCK));
                        QVERIFY(wait_for_frame(pty, CMD_READ, UPG_CHECKSUM));
                    }
                }
            }
            dialog.controls().get<QPushButton>(exit_button)->click();
            QVERIFY(!dialog.isVisible());

            const QString moment_name = QString::number(static_cast<int>(m));
            QVERIFY2(window->connection().serial_link().port_is_open(), qPrintable(moment_name));
            QCOMPARE(window->control(main_controls::open_close_button)->property("text").toString(),
                     QStringLiteral("关闭串口"));
            QCOMPARE(read_line_settings(pty.master()), (LINE_SETTINGS{9600, 8, 0, 0}));
            pty.take();
            window->controls().get<QPushButton>(main_controls::read_button)->click();
            QVERIFY2(wait_for_frame(pty, CMD_READ, FIRST_CHUNK), qPrintable(moment_name));
        }
    }

    void closing_the_window_in_the_middle_of_a_transfer_gives_the_link_back()
    {
        private_config config;
        const std::filesystem::path image = config.root() / "firmware.bin";
        write_file(image, test_firmware_image(40000));  // 313 blocks: several seconds at 115200
        attached_module module({"--verbose"});  // its log shows every piece it receives
        QVERIFY(module.started());
        auto window = open_window(config, image);
        upgrade_window& dialog = window->upgrade();
        QSignalSpy ended(&dialog, &upgrade_window::ended);
        start_of(dialog)->click();
        QTRY_VERIFY_WITH_TIMEOUT(dialog.transfer().block_counter() >= 20, 20000);  // blocks under way
        QVERIFY(ended.isEmpty());
        dialog.controls().get<QPushButton>(exit_button)->click();
        QVERIFY(!window->connection().router().upgrade_mode());
        QVERIFY(!dialog.transfer().pausing());
        QCOMPARE(window->control(main_controls::status_line)->property("text").toString(),
                 QStringLiteral("提示->升级中止，模块可能在115200波特率等待升级。继续：波特率选115200，再点固件升级→开始升级。"));
        // The transfer is abandoned: once the last block has landed, nothing more goes to the
        // module (a running step timer would repeat the block after 2 s), and no ending is
        // reported.
        QTest::qWait(300);
        auto pieces = [&] {
            const std::string log = module.log();
            std::size_t count = 0;
            for (std::size_t at = log.find("rx bytes"); at != std::string::npos; at = log.find("rx bytes", at + 1))
                ++count;
            return count;
        };
        const std::size_t received = pieces();
        QVERIFY(received > 20);
        QTest::qWait(2500);
        QCOMPARE(pieces(), received);
        QVERIFY(ended.isEmpty());
    }

    void a_resumed_upgrade_clears_the_warning_and_a_rate_chosen_while_open_applies_at_once()
    {
        // A module at 115200, the rate of its upgrade mode too: the upgrade stops half way and
        // is started again at once; then the rate list is changed while the port stays open.
        private_config config;
        const std::filesystem::path image = config.root() / "firmware.bin";
        write_file(image, test_firmware_image(10000));
        config.write_settings("bitrate=10\npath=" + image.string() + "\nname=firmware.bin\n");  // 115200
        attached_module module({"--baud", "115200"});
        QVERIFY(module.started());
        auto window = make_window(config);
        window->show();
        window->on_open_close();
        window->findChild<QAction*>("menu_upgrade")->trigger();
        upgrade_window& dialog = window->upgrade();
        QSignalSpy ended(&dialog, &upgrade_window::ended);
        start_of(dialog)->click();
        QTRY_VERIFY_WITH_TIMEOUT(dialog.transfer().block_counter() >= 20, 20000);
        dialog.controls().get<QPushButton>(exit_button)->click();
        auto status = [&] { return window->control(main_controls::status_line)->property("text").toString(); };
        QCOMPARE(status(), QStringLiteral("提示->升级中止，模块可能在115200波特率等待升级。继续：波特率选115200，再点固件升级→开始升级。"));
        window->findChild<QAction*>("menu_upgrade")->trigger();
        start_of(dialog)->click();
        QVERIFY(ended.wait(60000));
        QCOMPARE(ended.first().at(0).value<upgrade_outcome>(), upgrade_outcome::succeeded);
        QCOMPARE(status(), QStringLiteral("提示->升级成功"));  // the warning is over
        dialog.controls().get<QPushButton>(exit_button)->click();
        QVERIFY(run_command(*window, main_controls::read_button));

        auto* rates = static_cast<QComboBox*>(window->control(main_controls::baud_list));
        auto choose = [&](const QString& item) {
            const int at = rates->findText(item);
            rates->setCurrentIndex(at);
            emit rates->activated(at);  // as the user's choice
        };
        const struct {
            QString item;
            QString status;
            LINE_SETTINGS line;
            bool module_answers;
        } choices[] = {
            {QStringLiteral("9600"), QStringLiteral("提示->串口设置已立即生效：9600，NONE，8，1"), {9600, 8, 0, 0}, false},
            {QStringLiteral("115200"), QStringLiteral("提示->串口设置已立即生效：115200，NONE，8，1"), {115200, 8, 0, 0}, true},
            {QStringLiteral("AUTO"), QStringLiteral("提示->AUTO 将在下次打开串口时生效，现在仍为 115200，NONE，8，1。"),
             {115200, 8, 0, 0}, true},
        };
        for (const auto& c : choices) {
            choose(c.item);
            QCOMPARE(status(), c.status);
            QCOMPARE(window->connection().serial_link().line(), c.line);
            QVERIFY(window->connection().serial_link().port_is_open());
            QCOMPARE(run_command(*window, main_controls::read_button, 3000), c.module_answers);
        }
    }
};

}  // namespace corvel::test

QTEST_MAIN(corvel::test::window_upgrade_e2e_test)
#include "window_upgrade_e2e_test.moc"
