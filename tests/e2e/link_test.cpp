// The Qt serial link over a real pseudo-terminal: how reads are cut, writes, exclusive
// opening, and a far end that goes away. The test plays the module's side on the master.
#include "protocol/qt/serial_link.hpp"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>
#include <QThread>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <ctime>
#include <filesystem>
#include <mutex>
#include <stop_token>
#include <string>
#include <thread>
#include <vector>

#include "protocol/frame.hpp"
#include "protocol/main_view.hpp"
#include "protocol/qt/module_connection.hpp"

namespace corvel {
namespace {

class pty_link : public ::testing::Test {
protected:
    void SetUp() override
    {
        char name[256] = {};
        ASSERT_EQ(::openpty(&master, &slave, name, nullptr, nullptr), 0);
        termios tio{};
        ::tcgetattr(master, &tio);
        ::cfmakeraw(&tio);
        ::tcsetattr(master, TCSANOW, &tio);
        path = name;
        link.set_read_handler([this](const std::uint8_t* d, std::size_t n) {
            reads.emplace_back(reinterpret_cast<const char*>(d), n);
        });
        QObject::connect(&link, &CSerialLink::port_lost, [this](const QString&) { ++lost; });
    }
    void TearDown() override
    {
        link.close_port();
        if (master >= 0)
            ::close(master);
        if (slave >= 0)
            ::close(slave);
    }

    void put(const std::string& bytes) { ASSERT_EQ(::write(master, bytes.data(), bytes.size()), ssize_t(bytes.size())); }

    // Runs the event loop (sleeping between events) for ms milliseconds.
    static void run_for(int ms)
    {
        QEventLoop loop;
        QTimer::singleShot(ms, &loop, &QEventLoop::quit);
        loop.exec();
    }
    // Runs the event loop until `done` holds or 3 s have passed.
    template <class F>
    bool run_until(F done)
    {
        QElapsedTimer t;
        t.start();
        while (!done() && t.elapsed() < 3000)
            run_for(2);
        return done();
    }

    // Bytes on the port's side not yet taken in by the link. The test keeps its own
    // descriptor of the port (opened before the link opens it exclusively) to ask this.
    int unread() const
    {
        int n = 0;
        ::ioctl(slave, FIONREAD, &n);
        return n;
    }

    // Puts bytes on the line and lets the link take them in, and nothing more: events are
    // handled only until the bytes have left the port's queue, so the line has not been
    // quiet for 2 ms in the link's eyes and no quiet-line read can have ended.
    bool put_and_take(const std::string& bytes)
    {
        put(bytes);
        QElapsedTimer t;
        t.start();
        while (unread() < static_cast<int>(bytes.size()) && t.elapsed() < 3000)
            ::usleep(50);  // the pseudo-terminal passes the bytes on to the port's queue
        while (unread() > 0 && t.elapsed() < 3000)
            QCoreApplication::processEvents();
        return unread() == 0;
    }

    // What the far end reads, n bytes or what has come within 3 s; the link writes from the
    // event loop, so it runs meanwhile.
    std::string take_master(std::size_t n)
    {
        std::string got;
        QElapsedTimer t;
        t.start();
        while (got.size() < n && t.elapsed() < 3000) {
            QCoreApplication::processEvents();
            pollfd p{master, POLLIN, 0};
            if (::poll(&p, 1, 5) <= 0)
                continue;
            char buf[256];
            const ssize_t r = ::read(master, buf, sizeof buf);
            if (r <= 0)
                break;
            got.append(buf, static_cast<std::size_t>(r));
        }
        return got;
    }

    // Queues `chunks` writes of 1000 bytes through `to`, letting the driver take what it
    // takes between them; the bytes queued.
    static std::size_t queue_chunks(corvel::link& to, int chunks)
    {
        const std::string chunk(1000, 'w');
        std::size_t queued = 0;
        for (int i = 0; i < chunks; ++i) {
            queued += to.write_bytes(reinterpret_cast<const std::uint8_t*>(chunk.data()), chunk.size()) ? 1000 : 0;
            QCoreApplication::processEvents();
        }
        return queued;
    }

    int master = -1;
    int slave = -1;
    std::string path;
    CSerialLink link;
    std::vector<std::string> reads;
    int lost = 0;
};

TEST_F(pty_link, bytes_that_arrive_together_are_one_read_and_a_pause_ends_a_read)
{
    ASSERT_EQ(link.open_port(QString::fromStdString(path)), 0) << link.error_text().toStdString();
    put("h:piece1");
    ASSERT_TRUE(run_until([&] { return reads.size() == 1; }));
    QThread::msleep(30);
    put("piece2.");
    ASSERT_TRUE(run_until([&] { return reads.size() == 2; }));
    run_for(20);
    EXPECT_EQ(reads, (std::vector<std::string>{"h:piece1", "piece2."}));
}

TEST_F(pty_link, a_whole_frame_is_a_read_at_once_and_bytes_after_it_are_the_next_read)
{
    using reads_t = std::vector<std::string>;
    const std::uint8_t model[16] = {'C', 'V', 'L', '-', 'C', 'A', 'N', '2', '3', '2'};
    const auto f1 = make_frame(CMD_REPLY, 1, model);
    const auto f2 = make_frame(CMD_REPLY, 2, model);
    const std::string frame(f1.begin(), f1.end());
    const std::string second(f2.begin(), f2.end());
    std::string no_frame = frame;
    ++no_frame[20];  // checksum one too high

    struct CASE {
        const char* what;
        std::vector<std::string> arrivals;  // each taken in by the link before the next is put
        reads_t at_once;                    // reads handed on before the line falls quiet
        reads_t after_quiet;
    };
    const CASE cases[] = {
        {"a whole frame", {frame}, {frame}, {frame}},
        // Bytes that follow a whole frame within the quiet time are the next read, not part
        // of the frame's: the module sends nothing unasked after a reply.
        {"text right after a whole frame", {frame, "text"}, {frame}, {frame, "text"}},
        {"a second frame right after a whole frame", {frame, second}, {frame, second}, {frame, second}},
        // Nor do bytes that arrive together with the frame's last bytes: on a busy line the
        // next bytes are always there.
        {"a frame and text arriving together", {frame + "text"}, {frame}, {frame, "text"}},
        {"two frames arriving together", {frame + second}, {frame, second}, {frame, second}},
        // A frame among other bytes ends the read with what came before it.
        {"text and a frame arriving together", {"CAN 12 " + frame + "CAN 34"}, {"CAN 12 " + frame},
         {"CAN 12 " + frame, "CAN 34"}},
        // The end of a frame whose start came in an earlier read ends a read too.
        {"the end of a frame, then text", {frame.substr(9) + "text"}, {frame.substr(9)}, {frame.substr(9), "text"}},
        {"23 bytes that are no frame", {no_frame}, {}, {no_frame}},
    };
    ASSERT_EQ(link.open_port(QString::fromStdString(path)), 0) << link.error_text().toStdString();
    for (const CASE& c : cases) {
        SCOPED_TRACE(c.what);
        reads.clear();
        for (const std::string& bytes : c.arrivals)
            ASSERT_TRUE(put_and_take(bytes)) << "the link did not take the bytes in";
        EXPECT_EQ(reads, c.at_once);
        ASSERT_TRUE(run_until([&] { return reads.size() >= c.after_quiet.size(); }));
        run_for(20);
        EXPECT_EQ(reads, c.after_quiet);
    }
}

TEST_F(pty_link, on_a_line_that_never_falls_quiet_a_read_gathers_a_tenth_of_a_second_at_most)
{
    ASSERT_EQ(link.open_port(QString::fromStdString(path)), 0);
    // Two bytes every millisecond for about 0.8 s: never quiet for 2 ms, 1024 bytes only after
    // half a second.
    std::string stream;
    for (int i = 0; i < 1600; ++i)
        stream += static_cast<char>('a' + i % 26);
    std::thread talker([this, &stream] {
        for (std::size_t at = 0; at < stream.size(); at += 2) {
            (void)!::write(master, stream.data() + at, 2);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    });
    const bool all = run_until([&] {
        std::size_t total = 0;
        for (auto& r : reads)
            total += r.size();
        return total == stream.size();
    });
    talker.join();
    ASSERT_TRUE(all);
    std::string joined;
    std::size_t longest = 0;
    for (const std::string& r : reads) {
        joined += r;
        longest = std::max(longest, r.size());
    }
    EXPECT_EQ(joined, stream);
    EXPECT_LT(longest, 600u) << reads.size() << " reads: they waited for 1024 bytes";
}

TEST_F(pty_link, a_long_burst_is_cut_into_reads_of_1024_bytes)
{
    ASSERT_EQ(link.open_port(QString::fromStdString(path)), 0);
    std::string burst;
    for (int i = 0; i < 2100; ++i)
        burst += static_cast<char>('a' + i % 26);
    put(burst);
    ASSERT_TRUE(run_until([&] {
        std::size_t total = 0;
        for (auto& r : reads)
            total += r.size();
        return total == burst.size();
    }));
    ASSERT_EQ(reads.size(), 3u);
    EXPECT_EQ(reads[0].size(), 1024u);
    EXPECT_EQ(reads[1].size(), 1024u);
    EXPECT_EQ(reads[0] + reads[1] + reads[2], burst);
}

TEST_F(pty_link, write_reaches_the_far_end_and_purges_unread_input)
{
    ASSERT_EQ(link.open_port(QString::fromStdString(path)), 0);
    link.setup({115200, 8, 0, 0});
    EXPECT_TRUE(link.setup_shortfall().isEmpty()) << link.setup_shortfall().toStdString();
    put("stale");
    QThread::msleep(20);  // the bytes wait, unread, in the port
    const std::uint8_t frame[] = {'h', ':', 'R', 1, 'E', '.'};
    link.write_bytes(frame, sizeof frame);
    EXPECT_EQ(take_master(sizeof frame), std::string("h:R\x01" "E.", 6));
    run_for(30);
    EXPECT_TRUE(reads.empty()) << reads.front();
}

// The far end of a line that stops reading: a thread on the master side that reads nothing
// until it is told to go on (or, should the link hold the test up, after 2 s on its own), and
// then everything, keeping what it read.
class stalled_far_end {
public:
    explicit stalled_far_end(int master) : reader_([this, master](std::stop_token stop) { run(stop, master); }) {}
    ~stalled_far_end() { reader_.request_stop(); }
    void go_on()
    {
        std::lock_guard lock(mutex_);
        go_on_ = true;
        resumed_.notify_all();
    }
    bool has_read() const { return read_.load() > 0; }
    std::size_t read_count() const { return read_.load(); }
    std::string bytes() const
    {
        std::lock_guard lock(mutex_);
        return bytes_;
    }

private:
    void run(std::stop_token stop, int master)
    {
        {
            std::unique_lock lock(mutex_);
            resumed_.wait_for(lock, stop, std::chrono::seconds(2), [this] { return go_on_; });
        }
        while (!stop.stop_requested()) {
            pollfd p{master, POLLIN, 0};
            if (::poll(&p, 1, 10) <= 0)
                continue;
            char buf[4096];
            const ssize_t r = ::read(master, buf, sizeof buf);
            if (r <= 0)
                break;
            std::lock_guard lock(mutex_);
            bytes_.append(buf, static_cast<std::size_t>(r));
            read_ += static_cast<std::size_t>(r);
        }
    }

    mutable std::mutex mutex_;
    std::condition_variable_any resumed_;
    bool go_on_ = false;
    std::string bytes_;
    std::atomic<std::size_t> read_{0};
    std::jthread reader_;
};

TEST_F(pty_link, writes_into_a_stalled_line_return_at_once_and_go_out_in_order_when_it_reads_again)
{
    ASSERT_EQ(link.open_port(QString::fromStdString(path)), 0) << link.error_text().toStdString();
    stalled_far_end far_end(master);
    // Console sends of 1024 numbered bytes until the link refuses one: first the driver's
    // buffer fills (the far end reads nothing), then the link's own queue up to its limit.
    std::string accepted;
    std::string refused;
    std::size_t sends = 0;
    for (; sends < 200 && refused.empty(); ++sends) {
        std::string send(1024, '\0');
        for (std::size_t i = 0; i < send.size(); ++i)
            send[i] = static_cast<char>((accepted.size() + i) % 251);
        const bool queued = link.write_bytes(reinterpret_cast<const std::uint8_t*>(send.data()), send.size());
        ASSERT_FALSE(far_end.has_read()) << "send " << sends << " returned only after the far end read again";
        (queued ? accepted : refused) += send;
        for (int i = 0; i < 5; ++i)
            QCoreApplication::processEvents();  // the driver takes what it can
    }
    EXPECT_FALSE(refused.empty()) << "none of " << sends << " sends was refused: the link queues without limit, or "
                                     "it dropped output queued before";
    EXPECT_GT(accepted.size(), CSerialLink::OUTPUT_QUEUE_LIMIT) << "the driver's buffer filled first";
    EXPECT_TRUE(link.port_is_open()) << "a full line is no lost port";

    far_end.go_on();
    QElapsedTimer t;
    t.start();
    while (far_end.read_count() < accepted.size() && t.elapsed() < 10000)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 10);
    run_for(50);  // nothing more comes: the refused send was dropped whole
    EXPECT_EQ(far_end.read_count(), accepted.size());
    EXPECT_TRUE(far_end.bytes() == accepted) << "the far end did not get the accepted sends whole and in order";
}

TEST_F(pty_link, a_new_line_format_drops_what_waits_for_the_old_one)
{
    ASSERT_EQ(link.open_port(QString::fromStdString(path)), 0);
    link.setup({9600, 8, 0, 0});
    stalled_far_end far_end(master);
    const std::size_t queued = queue_chunks(link, 30);  // more than the far end's buffer holds
    link.setup({19200, 8, 0, 0});
    const std::string frame = "h:R\x01NEW";
    ASSERT_TRUE(link.write_bytes(reinterpret_cast<const std::uint8_t*>(frame.data()), frame.size()));
    far_end.go_on();
    QElapsedTimer t;
    t.start();
    while (!far_end.bytes().ends_with(frame) && t.elapsed() < 5000)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 10);
    const std::string got = far_end.bytes();
    ASSERT_TRUE(got.ends_with(frame)) << got.size() << " bytes";
    // The far end may read what it had been given before the change; the rest is gone.
    EXPECT_EQ(got.find_first_not_of('w'), got.size() - frame.size());
    EXPECT_LT(got.size() - frame.size(), queued);
}

TEST_F(pty_link, closing_lets_what_was_queued_go_out_first_without_waiting_in_the_call)
{
    ASSERT_EQ(link.open_port(QString::fromStdString(path)), 0);
    link.setup({115200, 8, 0, 0});
    int closed = 0, dropped = 0;
    QObject::connect(&link, &CSerialLink::closed, [&] { ++closed; });
    QObject::connect(&link, &CSerialLink::output_dropped, [&] { ++dropped; });
    const auto enter = make_frame(CMD_WRITE, UPG_ENTER);
    ASSERT_TRUE(link.write_bytes(enter.data(), enter.size()));
    // Right after the send, before the event loop has handed the frame to the driver.
    link.close_port();
    EXPECT_FALSE(link.port_is_open()) << "closed for the core at once";
    EXPECT_TRUE(link.closing());
    EXPECT_EQ(closed, 0);
    EXPECT_EQ(take_master(enter.size()), std::string(enter.begin(), enter.end())) << "a close drops nothing";
    ASSERT_TRUE(run_until([&] { return closed == 1; }));
    EXPECT_EQ(dropped, 0);
    EXPECT_FALSE(link.closing());
    CSerialLink other;
    EXPECT_EQ(other.open_port(QString::fromStdString(path)), 0) << "the port is let go once its output is out";

    // With nothing queued the port closes at once.
    other.close_port();
    EXPECT_FALSE(other.closing());
    EXPECT_EQ(link.open_port(QString::fromStdString(path)), 0);
    const int before = closed;
    link.close_port();
    EXPECT_EQ(closed, before + 1);
}

TEST_F(pty_link, a_close_waits_no_longer_than_the_line_time_of_what_waits_and_a_program_end_lets_it)
{
    ASSERT_EQ(link.open_port(QString::fromStdString(path)), 0);
    link.setup({921600, 8, 0, 0});  // 30 KB need a third of a second here
    stalled_far_end far_end(master);
    const std::size_t queued = queue_chunks(link, 30);  // more than the far end's buffer holds
    int closed = 0, dropped = 0;
    QObject::connect(&link, &CSerialLink::closed, [&] { ++closed; });
    QObject::connect(&link, &CSerialLink::output_dropped, [&] { ++dropped; });
    link.close_port();
    EXPECT_TRUE(link.closing());
    // A program's end: the loop runs until the close has ended, its wait bounded.
    CSerialLink::finish_closes();
    EXPECT_FALSE(link.closing());
    EXPECT_EQ(closed, 1);
    EXPECT_EQ(dropped, 1) << "what the far end never took is dropped";
    far_end.go_on();
    run_for(100);
    EXPECT_LT(far_end.read_count(), queued);
    CSerialLink::finish_closes();  // nothing waits: returns at once
}

TEST_F(pty_link, an_opening_while_a_close_waits_ends_the_wait_and_keeps_the_new_port)
{
    ASSERT_EQ(link.open_port(QString::fromStdString(path)), 0);
    link.setup({9600, 8, 0, 0});
    stalled_far_end far_end(master);
    queue_chunks(link, 25);
    link.close_port();
    ASSERT_TRUE(link.closing());
    ASSERT_EQ(link.reopen(), 0);
    EXPECT_FALSE(link.closing());
    run_for(50);
    EXPECT_TRUE(link.port_is_open()) << "the wait of the close before took the new port with it";
}

// A traffic observer that records what it is told.
struct recording_observer : traffic_observer {
    std::vector<std::string> sent_writes, not_sent_writes;
    int closings = 0;
    void sent(const std::uint8_t* data, std::size_t length) override { sent_writes.emplace_back(data, data + length); }
    void not_sent(const std::uint8_t* data, std::size_t length) override
    {
        not_sent_writes.emplace_back(data, data + length);
    }
    void received(const std::uint8_t*, std::size_t) override {}
    void line_set(const LINE_SETTINGS&) override {}
    void closed() override { ++closings; }
    void reopened(int) override {}
};

// The session's view, of which nothing is looked at here.
struct silent_view : main_view {
    void show_status(const std::string&) override {}
    void message_box(const std::string&, box_caption) override {}
    void set_command_buttons_enabled(bool) override {}
    void set_open_button_enabled(bool) override {}
    void set_model_field(const std::string&) override {}
    void show_params(const DEVICE_PARAMS&) override {}
    void collect_params(DEVICE_PARAMS&) override {}
    void log_traffic(const std::uint8_t*, std::size_t, char) override {}
    PC_LINE pc_line() const override { return {false, {9600, 8, 0, 0}}; }
    void command_ended(command_kind, command_outcome) override {}
    void failed_amid_traffic(command_kind, std::size_t) override {}
    void probe_ended(bool, std::int32_t) override {}
};

TEST_F(pty_link, what_the_core_sends_is_sent_once_the_driver_took_it_and_not_sent_when_dropped)
{
    silent_view view;
    module_connection connection(view);
    recording_observer observer;
    connection.add_traffic_observer(&observer);
    ASSERT_EQ(connection.serial_link().open_port(QString::fromStdString(path)), 0);
    corvel::link& core = connection.core_link();
    core.setup({9600, 8, 0, 0});
    stalled_far_end far_end(master);
    queue_chunks(core, 30);  // more than the far end's buffer holds
    const auto first = make_frame(CMD_WRITE, UPG_ENTER);
    ASSERT_TRUE(core.write_bytes(first.data(), first.size()));
    run_for(50);
    const std::string first_text(first.begin(), first.end());
    EXPECT_LT(observer.sent_writes.size(), 30u) << "the driver took some of the chunks, not all";
    EXPECT_TRUE(std::find(observer.sent_writes.begin(), observer.sent_writes.end(), first_text) ==
                observer.sent_writes.end())
        << "queued behind them, it has not gone out";

    // A new line format drops what waits: the frame among it is said not to have gone.
    core.setup({19200, 8, 0, 0});
    ASSERT_FALSE(observer.not_sent_writes.empty());
    EXPECT_EQ(observer.not_sent_writes.back(), first_text);
    EXPECT_EQ(observer.sent_writes.size() + observer.not_sent_writes.size(), 31u) << "each write is told once";

    const auto second = make_frame(CMD_WRITE, UPG_BEGIN);
    ASSERT_TRUE(core.write_bytes(second.data(), second.size()));
    far_end.go_on();
    const std::string second_text(second.begin(), second.end());
    EXPECT_TRUE(run_until([&] { return !observer.sent_writes.empty() && observer.sent_writes.back() == second_text; }));
    connection.serial_link().close_port();
    EXPECT_TRUE(run_until([&] { return observer.closings == 1; })) << "the close is told when it is done";
    connection.remove_traffic_observer(&observer);
}

TEST_F(pty_link, a_reopened_port_sends_nothing_of_what_waited_before)
{
    ASSERT_EQ(link.open_port(QString::fromStdString(path)), 0);
    const std::string stale(30000, 's');  // more than the far end's buffer holds
    ASSERT_TRUE(link.write_bytes(reinterpret_cast<const std::uint8_t*>(stale.data()), 1000));
    for (std::size_t at = 1000; at < stale.size(); at += 1000) {
        QCoreApplication::processEvents();
        link.write_bytes(reinterpret_cast<const std::uint8_t*>(stale.data()), 1000);
    }
    ASSERT_EQ(link.reopen(), 0);
    // What the far end had been given before it may still read (until it has been quiet for
    // 50 ms); nothing of what waited in the link.
    for (pollfd p{master, POLLIN, 0}; ::poll(&p, 1, 50) > 0;) {
        char buf[65536];
        if (::read(master, buf, sizeof buf) <= 0)
            break;
    }
    const std::uint8_t frame[] = {'h', ':', 'R', 2, 'E', '.'};
    ASSERT_TRUE(link.write_bytes(frame, sizeof frame));
    EXPECT_EQ(take_master(sizeof frame), std::string("h:R\x02" "E.", 6));
    run_for(20);
    pollfd p{master, POLLIN, 0};
    EXPECT_EQ(::poll(&p, 1, 0), 0) << "bytes from before the reopening followed the frame";
}

TEST_F(pty_link, custom_rates_are_set_and_one_and_a_half_stop_bits_are_reported)
{
    ASSERT_EQ(link.open_port(QString::fromStdString(path)), 0);
    for (int rate : {14400, 56000, 128000, 256000, 1024000}) {
        link.setup({rate, 8, 0, 0});
        EXPECT_TRUE(link.setup_shortfall().isEmpty()) << rate;
    }
    link.setup({9600, 8, 0, 1});
#ifdef Q_OS_WIN
    EXPECT_TRUE(link.setup_shortfall().isEmpty());
#else
    EXPECT_EQ(link.setup_shortfall().toStdString(), "1.5 stop bits");
#endif
    EXPECT_TRUE(link.port_is_open());
}

TEST_F(pty_link, a_second_opening_of_an_open_port_is_refused)
{
    ASSERT_EQ(link.open_port(QString::fromStdString(path)), 0);
    CSerialLink other;
    EXPECT_NE(other.open_port(QString::fromStdString(path)), 0);
    EXPECT_FALSE(other.error_text().isEmpty());
    EXPECT_FALSE(other.port_is_open());
    // Once the first lets go, the port can be opened again.
    link.close_port();
    EXPECT_EQ(other.open_port(QString::fromStdString(path)), 0) << other.error_text().toStdString();
}

TEST_F(pty_link, a_vanished_far_end_is_reported_once_and_the_link_is_closed)
{
    ASSERT_EQ(link.open_port(QString::fromStdString(path)), 0);
    ::close(master);
    master = -1;
    ASSERT_TRUE(run_until([&] { return lost > 0; }));
    EXPECT_FALSE(link.port_is_open());
    // No spinning and no second report while the loop keeps running.
    std::clock_t before = std::clock();
    run_for(300);
    EXPECT_EQ(lost, 1);
    EXPECT_LT(double(std::clock() - before) / CLOCKS_PER_SEC, 0.15);
    const std::uint8_t byte = 0;
    link.write_bytes(&byte, 1);  // harmless on a lost port
}

TEST_F(pty_link, a_lost_port_is_named_as_it_was_opened_and_by_the_device_that_went)
{
    // COM1 is a link to the pseudo-terminal, as the virtual module makes it. The link goes
    // with its device, and COM1 alone would then name /dev/ttyS0: the loss must name COM1 and
    // the device that was open, also when the port was opened again where it came back
    // (and then closed and opened again, as an upgrade's start does).
    char dir_template[] = "/tmp/corvel-link-test-XXXXXX";
    ASSERT_NE(::mkdtemp(dir_template), nullptr);
    const std::filesystem::path ports = dir_template;
    link.set_ports_directory(ports);
    for (const bool reopened : {false, true}) {
        SCOPED_TRACE(reopened ? "opened again at the device" : "opened by its COMn");
        int far = -1;
        int near = -1;
        char name[256] = {};
        ASSERT_EQ(::openpty(&far, &near, name, nullptr, nullptr), 0);
        ::close(near);
        const std::string device = name;
        std::filesystem::create_symlink(device, ports / "COM1");
        ASSERT_EQ(link.open_port(QStringLiteral("COM1"), reopened ? QString::fromStdString(device) : QString()), 0)
            << link.error_text().toStdString();
        EXPECT_EQ(link.name(), QStringLiteral("COM1"));
        EXPECT_EQ(link.device(), QString::fromStdString(device));
        const int lost_before = lost;
        std::filesystem::remove(ports / "COM1");
        if (reopened) {
            // The upgrade's close and reopen stays where the port was opened, COM1 naming
            // nothing now.
            ASSERT_EQ(link.reopen(), 0) << link.error_text().toStdString();
            EXPECT_EQ(link.device(), QString::fromStdString(device));
            EXPECT_EQ(link.name(), QStringLiteral("COM1"));
        }
        ::close(far);
        ASSERT_TRUE(run_until([&] { return lost > lost_before; }));
        const PORT_SNAPSHOT snapshot = link.diagnosis_snapshot();
        EXPECT_EQ(snapshot.port, "COM1");
        EXPECT_EQ(snapshot.device, device);
        const std::vector<FINDING> found = diagnose(snapshot);
        ASSERT_EQ(found.front().kind, finding::unplugged);
        const std::string text = finding_text(found.front(), interface_language::english);
        EXPECT_EQ(text.rfind("COM1 (" + device + ") has gone", 0), 0u) << text;
        link.close_port();
    }
    std::filesystem::remove_all(ports);
}

TEST_F(pty_link, a_device_another_program_has_flocked_is_refused_and_the_doctor_says_so)
{
    // The flock that picocom takes, here by a descriptor of this process (which the link's
    // look at other processes does not count), so that only the lock itself refuses.
    const int other = ::open(path.c_str(), O_RDWR | O_NOCTTY);
    ASSERT_GE(other, 0);
    ASSERT_EQ(::flock(other, LOCK_EX | LOCK_NB), 0);
    EXPECT_NE(link.open_port(QString::fromStdString(path)), 0);
    EXPECT_FALSE(link.port_is_open());
    EXPECT_TRUE(link.error_text().contains("in use by another program")) << link.error_text().toStdString();
    const std::vector<FINDING> found = diagnose(link.diagnosis_snapshot());
    EXPECT_EQ(found.front().kind, finding::held_exclusive);
    EXPECT_EQ(found.front().commands, std::vector<std::string>{"sudo fuser -v " + path});

    ::close(other);
    ASSERT_EQ(link.open_port(QString::fromStdString(path)), 0) << link.error_text().toStdString();
    // While the link has it, the flock is the link's.
    const int late = ::open(path.c_str(), O_RDWR | O_NOCTTY);
    EXPECT_NE(::flock(late, LOCK_EX | LOCK_NB), 0);
    ::close(late);
}

TEST_F(pty_link, a_pseudo_terminal_offers_no_low_latency_and_nothing_changes)
{
    ASSERT_EQ(link.open_port(QString::fromStdString(path)), 0);
    EXPECT_EQ(link.low_latency_state(), CSerialLink::low_latency::not_offered);
    link.close_port();
    EXPECT_EQ(link.low_latency_state(), CSerialLink::low_latency::not_offered);
}

TEST_F(pty_link, a_port_that_goes_away_is_diagnosed_as_unplugged)
{
    ASSERT_EQ(link.open_port(QString::fromStdString(path)), 0);
    ::close(master);
    master = -1;
    ASSERT_TRUE(run_until([&] { return lost > 0; }));
    const PORT_SNAPSHOT s = link.diagnosis_snapshot();
    ASSERT_TRUE(s.lost_after_s);
    EXPECT_LT(*s.lost_after_s, 5.0);
    const std::vector<FINDING> found = diagnose(s);
    EXPECT_EQ(found.front().kind, finding::unplugged);
    EXPECT_EQ(finding_text(found.front(), interface_language::chinese), path + " 已断开：转换器被拔出、断电，或连接线松动。请重新插好。")
        << "no English reason inside the Chinese sentence";
}

TEST_F(pty_link, reopen_opens_the_same_port_with_the_same_line)
{
    ASSERT_EQ(link.open_port(QString::fromStdString(path)), 0);
    link.setup({256000, 8, 0, 2});
    ASSERT_EQ(link.reopen(), 0);
    EXPECT_TRUE(link.port_is_open());
    termios tio{};
    ASSERT_EQ(::tcgetattr(master, &tio), 0);
    EXPECT_TRUE(tio.c_cflag & CSTOPB);
}

TEST(link_names, an_unknown_port_name_fails_with_a_reason)
{
    CSerialLink link;
    EXPECT_NE(link.open_port("COM200"), 0);
    EXPECT_NE(link.error_text().indexOf("COM200"), -1);
    EXPECT_NE(link.open_port("/dev/nonexistent-port"), 0);
    EXPECT_FALSE(link.error_text().isEmpty());
}

}  // namespace
}  // namespace corvel
