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

#include <ctime>
#include <string>
#include <vector>

#include "protocol/frame.hpp"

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

    std::string take_master(std::size_t n)
    {
        std::string got;
        while (got.size() < n) {
            pollfd p{master, POLLIN, 0};
            if (::poll(&p, 1, 2000) <= 0)
                break;
            char buf[256];
            ssize_t r = ::read(master, buf, sizeof buf);
            if (r <= 0)
                break;
            got.append(buf, static_cast<std::size_t>(r));
        }
        return got;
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
        // Bytes arriving together with the frame's last bytes ride along as before.
        {"a frame and text arriving together", {frame + "text"}, {}, {frame + "text"}},
        {"two frames arriving together", {frame + second}, {}, {frame + second}},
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
