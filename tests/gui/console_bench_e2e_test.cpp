// The console as a converter test bench, in the real window against the virtual module on a
// pseudo-terminal: the repeat on a virtual clock (its sends reach the module, Send turns into
// its Stop, a closed port ends it, a full queue ends it and says so), the checksum sent and
// logged as part of the send, the saved sends (added from the box, renamed, moved, deleted,
// sent by a double-click or Space, kept in the settings file), Enter that sends once and
// nothing more, and a recording started and stopped from the console.
#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QSpinBox>
#include <QTest>

#include <sstream>

#include <fcntl.h>
#include <unistd.h>

#include "lang/console_texts.hpp"
#include "protocol/pcap_file.hpp"
#include "tests/gui/attached_module.hpp"
#include "tests/gui/gui_support.hpp"
#include "tests/unit/support/virtual_clock.hpp"
#include "window/qt/console_recording.hpp"
#include "window/qt/main_window_template.hpp"
#include "window/qt/saved_sends_panel.hpp"

namespace corvel::test {

using namespace main_controls;

namespace {

// Every byte the module has received so far, as lower-case hexadecimal pairs joined by blanks
// (its --verbose log: "vmodule: rx bytes N: xx xx ...").
std::string module_received(const attached_module& module)
{
    std::string all;
    std::istringstream lines(module.log());
    for (std::string line; std::getline(lines, line);) {
        const std::string mark = "vmodule: rx bytes ";
        if (line.rfind(mark, 0) != 0)
            continue;
        const std::size_t colon = line.find(':', mark.size());
        if (colon != std::string::npos)
            all += line.substr(colon + 1);  // " xx xx"
    }
    return all;
}

std::size_t occurrences(const std::string& text, const std::string& part)
{
    std::size_t n = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size()))
        ++n;
    return n;
}

QString text_of(const ADDED_TEXT& text, interface_language language) { return qs(in_language(text, language)); }

// A private configuration, the virtual module (every byte it receives in its log) and the
// window opened on it, its console unfolded; no window when that failed.
struct window_on_module {
    window_on_module() : module({"--no-pace", "--verbose"})
    {
        if (module.started())
            window = open_window(config);
        if (window)
            window->unfold_console();
    }
    private_config config;
    attached_module module;
    std::unique_ptr<main_window> window;
};

}  // namespace

class console_bench_e2e_test : public QObject {
    Q_OBJECT

    main_window* window_ = nullptr;
    QWidget* control(int id) const { return window_->control(id); }
    template <class W>
    W* get(int id) const
    {
        return static_cast<W*>(control(id));
    }
    QString status() const { return control(status_line)->property("text").toString(); }
    QString log() const
    {
        QTest::qWait(1);  // entries land once per turn of the event loop
        return get<QPlainTextEdit>(console_log)->toPlainText();
    }
    void choose_checksum(send_checksum kind)
    {
        auto* list = get<QComboBox>(checksum_list);
        list->setCurrentIndex(list->findData(static_cast<int>(kind)));
    }
    // The box, its mode and checksum, and the repeat's settings.
    void fill(const QString& text, bool hex, send_checksum checksum, bool repeat, int interval = 100, int count = 0)
    {
        get<QLineEdit>(send_edit)->setText(text);
        get<QCheckBox>(hex_send_check)->setChecked(hex);
        choose_checksum(checksum);
        get<QCheckBox>(repeat_check)->setChecked(repeat);
        get<QSpinBox>(repeat_interval)->setValue(interval);
        get<QSpinBox>(repeat_count)->setValue(count);
    }
    QPushButton* send_press() const { return get<QPushButton>(send_button); }

private slots:
    void a_repeat_sends_on_its_clock_until_its_count_or_a_stop_or_a_closed_port()
    {
        virtual_clock clock;  // made before the window, which ends its repeat on it
        window_on_module setup;
        QVERIFY(setup.window);
        main_window* window = window_ = setup.window.get();
        const attached_module& module = setup.module;
        window->console().run_repeats_on(clock);
        get<QCheckBox>(hex_display_check)->setChecked(true);

        // Three sends a period apart, each with its Modbus CRC (01 03 00 00 00 01: 84 0A).
        fill(QStringLiteral("01 03 00 00 00 01"), true, send_checksum::modbus_crc16, true, 250, 3);
        send_press()->click();
        QVERIFY(window->console().repeat().running());
        QCOMPARE(send_press()->text(), text_of(BUTTON_STOP_REPEAT, interface_language::chinese));
        for (const int id : {repeat_check, repeat_interval, repeat_count, checksum_list})
            QVERIFY(!control(id)->isEnabled());  // what runs is what was asked
        QVERIFY(status().contains(QStringLiteral("每 250 毫秒")));
        const std::string frame = " 01 03 00 00 00 01 84 0a";
        QTRY_COMPARE(occurrences(module_received(module), frame), std::size_t{1});
        clock.advance(249);
        QTest::qWait(100);
        QCOMPARE(occurrences(module_received(module), frame), std::size_t{1});
        clock.advance(1);
        QTRY_COMPARE(occurrences(module_received(module), frame), std::size_t{2});
        clock.advance(250);
        QTRY_COMPARE(occurrences(module_received(module), frame), std::size_t{3});
        QVERIFY(!window->console().repeat().running());
        QCOMPARE(send_press()->text(), QStringLiteral("发送"));
        QVERIFY(control(repeat_interval)->isEnabled());
        QVERIFY2(status().contains(QStringLiteral("共 3 次")), qPrintable(status()));
        clock.advance(10'000);
        QTest::qWait(100);
        QCOMPARE(occurrences(module_received(module), frame), std::size_t{3});
        // The log shows the checksum as part of each send.
        QCOMPARE(log().count(QStringLiteral("发送：01 03 00 00 00 01 84 0A ")), 3);

        // Until stopped, in English: Send is its Stop.
        window->on_menu_english();
        fill(QStringLiteral("AT"), false, send_checksum::none, true, 10, 0);
        send_press()->click();
        QCOMPARE(send_press()->text(), QStringLiteral("Stop"));
        clock.advance(10 * 9);
        QTRY_COMPARE(occurrences(module_received(module), " 41 54"), std::size_t{10});
        send_press()->click();
        QVERIFY(!window->console().repeat().running());
        QCOMPARE(send_press()->text(), QStringLiteral("Send"));
        QVERIFY2(status().contains(QStringLiteral("Repeat stopped after 10 sends.")), qPrintable(status()));
        clock.advance(1000);
        QTest::qWait(100);
        QCOMPARE(occurrences(module_received(module), " 41 54"), std::size_t{10});

        // Enter in the repeat's settings and the checksum list sends nothing and starts nothing.
        for (const int id : {repeat_interval, repeat_count, checksum_list, repeat_check, add_saved_button})
            QTest::keyClick(control(id), Qt::Key_Return);
        QTest::qWait(100);
        QVERIFY(!window->console().repeat().running());
        QCOMPARE(occurrences(module_received(module), " 41 54"), std::size_t{10});
        QCOMPARE(get<QListWidget>(saved_list)->count(), 0);

        // Enter in the send box sends once even with Repeat checked.
        QTest::keyClick(get<QLineEdit>(send_edit), Qt::Key_Return);
        QVERIFY(!window->console().repeat().running());
        QTRY_COMPARE(occurrences(module_received(module), " 41 54"), std::size_t{11});

        // The port closed under a running repeat ends it at once, and no send follows.
        send_press()->click();
        QVERIFY(window->console().repeat().running());
        QTRY_COMPARE(occurrences(module_received(module), " 41 54"), std::size_t{12});
        window->on_open_close();
        QVERIFY(!window->connection().serial_link().port_is_open());
        QVERIFY(!window->console().repeat().running());
        QCOMPARE(send_press()->text(), QStringLiteral("Send"));
        QVERIFY2(status().contains(QStringLiteral("the port is closed")), qPrintable(status()));
        const QString log_then = log();
        clock.advance(1000);
        QCOMPARE(log(), log_then);

        // Not open at the start: said as a single send says it, and nothing runs.
        send_press()->click();
        QVERIFY(!window->console().repeat().running());
        QVERIFY2(status().contains(QString::fromStdString(current_texts.msg_port_not_open).trimmed()), qPrintable(status()));
        window_ = nullptr;
    }

    void a_repeat_the_line_does_not_take_stops_and_says_so()
    {
        // Nobody reads the far end: the driver's buffer fills, then the link's queue.
        virtual_clock clock;  // made before the window, which ends its repeat on it
        window_on_pty setup("bitrate=4\n", true);
        window_ = setup.window.get();
        window_->console().run_repeats_on(clock);
        fill(QString(SEND_BUFFER_SIZE - 2, QLatin1Char('x')), false, send_checksum::modbus_crc16, true, 10, 0);
        send_press()->click();
        for (int tick = 0; tick < 400 && window_->console().repeat().running(); ++tick) {
            clock.advance(10);
            QCoreApplication::processEvents();  // the link hands the driver what it takes now
        }
        QVERIFY(!window_->console().repeat().running());
        QVERIFY2(status().contains(QStringLiteral("待发数据已满")), qPrintable(status()));
        QCOMPARE(send_press()->text(), QStringLiteral("发送"));
        QVERIFY(window_->connection().serial_link().port_is_open());
        // Every send logged went out whole: 1024 bytes each, the CRC last.
        const std::string sent = setup.pty.take(100);
        QVERIFY(sent.size() >= 2 * SEND_BUFFER_SIZE);

        // The port lost under a running repeat (the far end hung up) ends it.
        for (int turn = 0; turn < 100 && !setup.pty.take(50).empty(); ++turn) {
        }  // the queue drains
        fill(QStringLiteral("AT"), false, send_checksum::none, true, 10, 0);
        send_press()->click();
        QVERIFY(window_->console().repeat().running());
        // (the master's number then names /dev/null, which the pseudo-terminal's end closes)
        const int nothing = ::open("/dev/null", O_RDWR);
        QVERIFY(nothing >= 0 && ::dup2(nothing, setup.pty.master()) >= 0);
        ::close(nothing);
        QTRY_VERIFY(!window_->connection().serial_link().port_is_open());
        QVERIFY(!window_->console().repeat().running());
        QCOMPARE(send_press()->text(), QStringLiteral("发送"));
        close_message_boxes(window_);
        window_ = nullptr;
    }

    void saved_sends_are_added_renamed_moved_deleted_sent_and_kept()
    {
        window_on_module setup;
        QVERIFY(setup.window);
        main_window* window = window_ = setup.window.get();
        const attached_module& module = setup.module;
        const private_config& config = setup.config;
        auto* list = get<QListWidget>(saved_list);
        QCOMPARE(window->controls().caption_of(saved_list), control(saved_caption));
        QCOMPARE(widget_text(control(saved_caption)), QStringLiteral("常用发送"));

        // An empty box adds nothing and says so.
        fill(QString(), true, send_checksum::none, false);
        get<QPushButton>(add_saved_button)->click();
        QCOMPARE(list->count(), 0);
        QVERIFY(status().contains(QStringLiteral("发送框为空")));

        fill(QStringLiteral("01 03 00 00 00 01"), true, send_checksum::modbus_crc16, false);
        get<QPushButton>(add_saved_button)->click();
        fill(QStringLiteral("PING"), false, send_checksum::xor8, false);
        get<QPushButton>(add_saved_button)->click();
        QCOMPARE(list->count(), 2);
        QCOMPARE(list->currentRow(), 1);  // the one added is chosen
        QVERIFY(list->item(1)->toolTip().contains(QStringLiteral("文本，异或-8")));

        // F2 renames in place; Enter confirms the name and sends nothing.
        list->setFocus();
        list->setCurrentRow(0);
        const std::string before = module_received(module);
        QTest::keyClick(list, Qt::Key_F2);
        QWidget* editor = QApplication::focusWidget();
        QVERIFY(editor != nullptr && editor != list);
        QVERIFY(qobject_cast<QLineEdit*>(editor) != nullptr);
        static_cast<QLineEdit*>(editor)->setText(QStringLiteral("读保持寄存器"));  // typed in an input method
        QTest::keyClick(editor, Qt::Key_Return);
        QTRY_COMPARE(list->item(0)->text(), QStringLiteral("读保持寄存器"));
        QTest::keyClick(list, Qt::Key_Return);
        QTest::qWait(100);
        QCOMPARE(module_received(module), before);

        // Space and a double-click send the chosen one with its own mode and checksum, whatever
        // the box holds.
        fill(QStringLiteral("ignored"), false, send_checksum::none, true);
        QTest::keyClick(list, Qt::Key_Space);
        QTRY_COMPARE(occurrences(module_received(module), " 01 03 00 00 00 01 84 0a"), std::size_t{1});
        QVERIFY(!window->console().repeat().running());
        const QRect second = list->visualItemRect(list->item(1));
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, second.center());  // a double-click's first press
        QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, second.center());
        // "PING" with its XOR: 50 ^ 49 ^ 4E ^ 47 = 10.
        QTRY_COMPARE(occurrences(module_received(module), " 50 49 4e 47 10"), std::size_t{1});
        // The log shows the text and its checksum behind it, in hexadecimal.
        QVERIFY2(log().contains(QStringLiteral("发送：PING[10] 时间: ")), qPrintable(log()));

        // Alt+Up moves the chosen one up; Delete deletes it.
        list->setCurrentRow(1);
        QTest::keyClick(list, Qt::Key_Up, Qt::AltModifier);
        QCOMPARE(list->item(0)->text(), QStringLiteral("PING"));
        QCOMPARE(list->currentRow(), 0);
        QTest::keyClick(list, Qt::Key_Delete);
        QCOMPARE(list->count(), 1);
        QCOMPARE(list->item(0)->text(), QStringLiteral("读保持寄存器"));

        // In English, its description and tooltip; then kept in the settings file.
        window->on_menu_english();
        QCOMPARE(widget_text(control(saved_caption)), QStringLiteral("Saved sends"));
        QVERIFY(list->item(0)->toolTip().contains(QStringLiteral("HEX, Modbus CRC-16")));
        window->close();
        setup.window.reset();
        window_ = nullptr;
        const std::string settings = read_file(config.settings_file());
        QVERIFY2(settings.find("[saved sends]") != std::string::npos, settings.c_str());
        QVERIFY2(settings.find("hex,modbus,\"读保持寄存器\",\"01 03 00 00 00 01\"") != std::string::npos,
                 settings.c_str());
        auto again = make_window(config);
        QCOMPARE(static_cast<QListWidget*>(again->control(saved_list))->count(), 1);
        QCOMPARE(static_cast<QListWidget*>(again->control(saved_list))->item(0)->text(), QStringLiteral("读保持寄存器"));
    }

    void a_recording_starts_in_the_remembered_folder_and_holds_the_console_traffic()
    {
        private_config config;
        const std::filesystem::path folder = config.root() / "recordings";
        std::filesystem::create_directories(folder);
        config.write_settings("[console]\nrecordfolder=" + folder.string() + "\n");
        attached_module module({"--no-pace", "--noise", "PONG", "--noise-every-ms", "100"});
        QVERIFY(module.started());
        auto window = open_window(config);
        QVERIFY(window);
        window_ = window.get();
        window->unfold_console();

        auto* record = get<QPushButton>(record_button);
        QCOMPARE(record->text(), QStringLiteral("录制…"));
        record->click();
        QFileDialog* dialog = window->findChild<QFileDialog*>(QStringLiteral("record_dialog"));
        QVERIFY(dialog != nullptr && dialog->isVisible());
        QCOMPARE(std::filesystem::path(dialog->directory().absolutePath().toStdString()), folder);
        QVERIFY(window->isEnabled());  // the window is not held by a loop of the dialog
        const std::filesystem::path file = folder / "bench.pcap";
        dialog->selectFile(QString::fromStdString(file.string()));
        QMetaObject::invokeMethod(dialog, "accept");
        QVERIFY(window->console().recording().recording());
        QCOMPARE(record->text(), QStringLiteral("停止录制"));
        QVERIFY(get<QLabel>(record_label)->text().contains(QStringLiteral("bench.pcap")));

        fill(QStringLiteral("12 34"), true, send_checksum::sum8, false);
        send_press()->click();
        QTest::qWait(300);  // the module's PONG comes every 100 ms
        record->click();
        QVERIFY(!window->console().recording().recording());
        QCOMPARE(record->text(), QStringLiteral("录制…"));
        QVERIFY(get<QLabel>(record_label)->text().isEmpty());

        const RECORDING recording = read_recording(file);
        QCOMPARE(recording.problem, std::string());
        bool sent = false;
        bool received = false;
        for (const TRAFFIC_RECORD& r : recording.records) {
            sent |= r.is(traffic_event::sent) && r.data == std::vector<std::uint8_t>{0x12, 0x34, 0x46};
            received |= r.is(traffic_event::received) && std::string(r.data.begin(), r.data.end()).find("PONG") !=
                                                             std::string::npos;
        }
        QVERIFY(sent);
        QVERIFY(received);

        // A file that cannot be made: said, and nothing records.
        QVERIFY(!window->console().recording().start(config.root() / "no" / "such" / "folder" / "x.pcap"));
        QVERIFY(!window->console().recording().recording());
        QVERIFY(message_box_text(open_message_box(window.get())).contains(QStringLiteral("x.pcap")));
        close_message_boxes(window.get());

        // The folder of the last recording is kept.
        const std::filesystem::path other = config.root() / "elsewhere";
        std::filesystem::create_directories(other);
        QVERIFY(window->console().recording().start(other / "second.pcap"));
        window->console().recording().stop();
        window->close();
        window.reset();
        window_ = nullptr;
        QVERIFY(read_file(config.settings_file()).find("recordfolder=" + other.string()) != std::string::npos);
    }
};

}  // namespace corvel::test

QTEST_MAIN(corvel::test::console_bench_e2e_test)
#include "console_bench_e2e_test.moc"
