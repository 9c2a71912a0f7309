// The test console: what Send transmits and logs in each mode, what received data the log
// shows, Clear and the capacity rule, entries appended once per turn of the event loop, and
// the console's own options (millisecond times, the send history, the log file).
#include <QCheckBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollBar>
#include <QTest>

#include <fstream>
#include <sstream>

#include "lang/added_texts.hpp"
#include "protocol/frame.hpp"
#include "window/qt/main_window_template.hpp"
#include "tests/gui/gui_support.hpp"
#include "window/console_text.hpp"

namespace corvel::test {

using namespace main_controls;

class console_test : public QObject {
    Q_OBJECT

    std::unique_ptr<window_on_pty> setup_;
    main_window* window() const { return setup_->window.get(); }

    QLineEdit* send_box() const { return static_cast<QLineEdit*>(window()->control(send_edit)); }
    QCheckBox* check(int id) const { return static_cast<QCheckBox*>(window()->control(id)); }
    QString log() const
    {
        QTest::qWait(1);  // entries land once per turn of the event loop
        return static_cast<QPlainTextEdit*>(window()->control(console_log))->toPlainText();
    }
    // Types a text and presses Send; gives what reached the line.
    std::string send(const QString& text, bool hex)
    {
        check(hex_send_check)->setChecked(hex);
        send_box()->setText(text);
        static_cast<QPushButton*>(window()->control(send_button))->click();
        return setup_->pty.take();
    }

private slots:
    void init()
    {
        setup_ = std::make_unique<window_on_pty>("bitrate=4\n", true);
        QVERIFY(window()->connection().serial_link().port_is_open());
    }
    void cleanup() { setup_.reset(); }

    void send_transmits_text_or_hexadecimal_bytes()
    {
        struct CASE {
            const char* typed;
            bool hex;
            std::string sent;
            const char* logged;  // the entry's bytes, text display; null: no entry
        } cases[] = {
            {"41 42 43", true, "ABC", "ABC"},
            {"41 42 43", false, "41 42 43", "41 42 43"},
            {"ABC", true, "\xAB\x0C", nullptr},  // logged, but not as readable text
            {"7", true, "\x07", nullptr},
            {"   ", true, "", nullptr},
            {"   ", false, "   ", "   "},
            {"", false, "", nullptr},
            {"中文", false, "\xD6\xD0\xCE\xC4", "中文"},  // text goes out in GBK
        };
        for (const CASE& c : cases) {
            static_cast<QPlainTextEdit*>(window()->control(console_log))->clear();
            QCOMPARE(send(QString::fromUtf8(c.typed), c.hex), c.sent);
            QCOMPARE(send_box()->text(), QString::fromUtf8(c.typed));  // the box keeps its text
            if (c.logged != nullptr)
                QVERIFY2(QRegularExpression(QStringLiteral("^发送：%1 时间: \\d\\d:\\d\\d:\\d\\d$")
                                                .arg(QRegularExpression::escape(QString::fromUtf8(c.logged))))
                             .match(log())
                             .hasMatch(),
                         qPrintable(log()));
            else if (c.sent.empty())
                QCOMPARE(log(), QString());
        }
    }

    void the_hexadecimal_display_and_a_zero_byte()
    {
        check(hex_display_check)->setChecked(true);
        send(QStringLiteral("41 00 42"), true);
        QVERIFY2(QRegularExpression(QStringLiteral("^发送：41 00 42  时间: \\d\\d:\\d\\d:\\d\\d$")).match(log()).hasMatch(),
                 qPrintable(log()));
        check(hex_display_check)->setChecked(false);
        send(QStringLiteral("41 00 42"), true);
        QVERIFY2(log().split('\n').last().startsWith(QStringLiteral("发送：AB 时间: ")), qPrintable(log()));
        QVERIFY(log().split('\n').first().startsWith(QStringLiteral("发送：41 00 42 ")));  // written as it was
    }

    void refused_input_sends_and_logs_nothing()
    {
        QCOMPARE(send(QStringLiteral("0x41"), true), std::string());
        QCOMPARE(message_box_text(open_message_box(window())), QStringLiteral("请输入十六进制数据"));
        close_message_boxes(window());

        QCOMPARE(send(QString(SEND_BUFFER_SIZE + 1, QLatin1Char('x')), false), std::string());
        QCOMPARE(message_box_text(open_message_box(window())),
                 QString::fromStdString(with_arguments(in_language(TEXT_SEND_TOO_LONG, interface_language::chinese), {"1025", "1024"})));
        close_message_boxes(window());
        QCOMPARE(send(QString(2 * SEND_BUFFER_SIZE + 2, QLatin1Char('a')), true), std::string());
        close_message_boxes(window());
        QCOMPARE(log(), QString());
        // Exactly the send buffer goes out.
        QCOMPARE(send(QString(SEND_BUFFER_SIZE, QLatin1Char('x')), false).size(), SEND_BUFFER_SIZE);
    }

    void sending_with_the_port_closed_still_logs()
    {
        window()->on_open_close();
        QVERIFY(!window()->connection().serial_link().port_is_open());
        send(QStringLiteral("AT"), false);
        QCOMPARE(window()->control(status_line)->property("text").toString(),
                 QStringLiteral("提示->串口未打开，请先打开串口！！！"));
        QVERIFY(log().startsWith(QStringLiteral("发送：AT 时间: ")));
    }

    void a_send_the_line_does_not_take_is_said_and_not_logged()
    {
        // The far end reads nothing: the driver's buffer fills, then the link's queue; the
        // press that no longer fits sends nothing, says so, and leaves the log as it was.
        check(hex_send_check)->setChecked(false);
        send_box()->setText(QString(SEND_BUFFER_SIZE, QLatin1Char('x')));
        auto* send_press = static_cast<QPushButton*>(window()->control(send_button));
        const QString not_taken = QString::fromStdString(
            std::string(in_language(TEXT_SEND_NOT_TAKEN, interface_language::chinese)).substr(0, 12));
        QString before;
        bool refused = false;
        for (int press = 0; press < 400 && !refused; ++press) {
            before = log();
            send_press->click();
            QCoreApplication::processEvents();  // the link hands the driver what it takes now
            refused = window()->control(status_line)->property("text").toString().contains(not_taken);
        }
        QVERIFY(refused);
        QCOMPARE(log(), before);
        QVERIFY(window()->connection().serial_link().port_is_open());
    }

    void received_text_is_logged_and_frames_are_not()
    {
        setup_->pty.put("ping");  // (a piece starting with 'h' would be held as the start of a frame)
        QTRY_VERIFY2(log().startsWith(QStringLiteral("接受：ping 时间: ")), qPrintable(log()));
        // A frame, then more text: once the text is in, the frame before it has been handled.
        const COMMAND_FRAME::bytes frame = make_frame(CMD_REPLY, 5, nullptr);
        setup_->pty.put(std::string(frame.begin(), frame.end()));
        QTest::qWait(20);  // the text comes as a piece of its own
        setup_->pty.put("pong");
        QTRY_VERIFY2(log().contains(QStringLiteral("接受：pong 时间: ")), qPrintable(log()));
        QCOMPARE(log().count('\n'), 1);  // two entries: the frame is not among them
    }

    void clear_and_the_capacity_rule()
    {
        const std::vector<std::uint8_t> kilobyte(1000, 'x');
        for (int i = 0; i < 3; ++i)
            window()->log_traffic(kilobyte.data(), kilobyte.size(), 'i');
        QCOMPARE(static_cast<QPlainTextEdit*>(window()->control(console_log))->toPlainText(), QString());
        QCOMPARE(log().count('\n'), 2);  // three entries in one turn of the event loop

        static_cast<QPushButton*>(window()->control(clear_button))->click();
        QCOMPARE(log(), QString());
        window()->log_traffic(kilobyte.data(), 3, 'o');
        QVERIFY(log().startsWith(QStringLiteral("发送：xxx")));

        // However long the line floods, the log holds at most its capacity and an entry.
        int longest = 0;
        for (int i = 0; i < 2500; ++i) {
            window()->log_traffic(kilobyte.data(), kilobyte.size(), 'i');
            if (i % 100 == 0)
                longest = std::max(longest, static_cast<int>(log().size()));
        }
        QVERIFY(longest > 900'000);
        QVERIFY(longest <= static_cast<int>(CONSOLE_LOG_CAPACITY) + 1100);
        QVERIFY(static_cast<int>(log().size()) <= static_cast<int>(CONSOLE_LOG_CAPACITY) + 1100);
    }

    void the_log_shows_each_new_entry_unless_the_user_has_scrolled_up()
    {
        window()->unfold_console();
        auto* view = static_cast<QPlainTextEdit*>(window()->control(console_log));
        QScrollBar* bar = view->verticalScrollBar();
        const std::string line = "received text, long enough to wrap in the log: " + std::string(150, 'x');
        auto entries = [&](int count) {
            for (int i = 0; i < count; ++i) {
                window()->log_traffic(reinterpret_cast<const std::uint8_t*>(line.data()), line.size(), 'i');
                if (i % 7 == 0)
                    log();  // several turns of the event loop, several batches
            }
            log();
        };
        entries(40);
        QVERIFY(bar->maximum() > 0);
        QCOMPARE(bar->value(), bar->maximum());  // the newest entry is in view
        entries(40);
        QCOMPARE(bar->value(), bar->maximum());
        // Scrolled up to read: the view stays where the user put it.
        bar->setValue(0);
        entries(5);
        QCOMPARE(bar->value(), 0);
        // Back at the bottom, it follows again.
        bar->setValue(bar->maximum());
        entries(5);
        QCOMPARE(bar->value(), bar->maximum());
        // Folded, it keeps following, so the newest entry shows when it is unfolded.
        window()->fold_console();
        entries(30);
        window()->unfold_console();
        log();
        QCOMPARE(bar->value(), bar->maximum());
    }

    void milliseconds_history_and_log_file_are_options_remembered_in_the_settings()
    {
        check(milliseconds_check)->setChecked(true);
        send(QStringLiteral("ms"), false);
        QVERIFY2(QRegularExpression(QStringLiteral("时间: \\d\\d:\\d\\d:\\d\\d\\.\\d\\d\\d$")).match(log()).hasMatch(),
                 qPrintable(log()));

        check(history_check)->setChecked(true);
        send(QStringLiteral("first"), false);
        send(QStringLiteral("second"), false);
        send_box()->setText(QStringLiteral("draft"));
        QTest::keyClick(send_box(), Qt::Key_Up);
        QCOMPARE(send_box()->text(), QStringLiteral("second"));
        QTest::keyClick(send_box(), Qt::Key_Up);
        QCOMPARE(send_box()->text(), QStringLiteral("first"));
        QTest::keyClick(send_box(), Qt::Key_Down);
        QTest::keyClick(send_box(), Qt::Key_Down);
        QCOMPARE(send_box()->text(), QStringLiteral("draft"));

        window()->close();
        std::string logfile = (setup_->config.root() / "bus.log").string();
        setup_->config.write_settings("bitrate=4\n[console]\nmilliseconds=1\nhistory=1\nlogfile=" + logfile + "\n");
        setup_->window = make_window(setup_->config);
        QVERIFY(check(milliseconds_check)->isChecked());
        QVERIFY(check(history_check)->isChecked());
        QVERIFY(check(log_file_check)->isChecked());
        QCOMPARE(window()->console().log_file_path(), logfile);
        window()->log_traffic(reinterpret_cast<const std::uint8_t*>("to the file"), 11, 'o');
        window()->log_traffic(reinterpret_cast<const std::uint8_t*>("and more"), 8, 'i');
        QTest::qWait(1);
        std::ifstream in(logfile);
        std::stringstream written;
        written << in.rdbuf();
        QVERIFY2(QRegularExpression(QStringLiteral("^发送：to the file 时间: [0-9:.]{12}\n接受：and more 时间: [0-9:.]{12}\n$"))
                     .match(QString::fromStdString(written.str()))
                     .hasMatch(),
                 written.str().c_str());

        // A log file that cannot be written: said so, and the option is off.
        window()->close();
        setup_->config.write_settings("[console]\nlogfile=/proc/no/such/folder/bus.log\n");
        setup_->window = make_window(setup_->config);
        QVERIFY(!check(log_file_check)->isChecked());
        QVERIFY(message_box_text(open_message_box(window())).contains(QStringLiteral("/proc/no/such/folder/bus.log")));
    }
};

}  // namespace corvel::test

QTEST_MAIN(corvel::test::console_test)
#include "console_test.moc"
