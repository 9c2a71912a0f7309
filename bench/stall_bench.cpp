// Benchmark (not a test): console sends into a stalled line. The far end of a pseudo-terminal
// (a thread on its master side) reads along, then reads nothing for a while (its buffer
// fills, then the link's queue), then reads again. Meanwhile sends of 1024 bytes, the
// console's largest, go out every 20 ms through the connection's send path as the console's
// do. A 1 ms timer beats in the same event loop: its longest gap is the longest the window
// would have been frozen (a send that waited for the line froze it up to 1000 ms). Once the
// far end reads again, the bytes it gets are checked against the sends the link accepted:
// all of them, in order. Prints numbers; judges only the 20 ms target.
//
//   stall_bench [SECONDS]   (default 3 seconds of stall)
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>

#include <poll.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <mutex>
#include <stop_token>
#include <string>
#include <thread>

#include "bench/bench_measure.hpp"
#include "bench/quiet_view.hpp"
#include "bench_args.hpp"
#include "lang/lang.hpp"
#include "protocol/main_view.hpp"
#include "protocol/qt/module_connection.hpp"

namespace corvel {
namespace {

constexpr std::size_t SEND_SIZE = 1024;  // the console's send buffer
constexpr int SEND_EVERY_MS = 20;
constexpr int READING_BEFORE_MS = 1000;
constexpr double TARGET_MS = 20.0;

// The window as the console's sends need it: nothing to show, a fixed line.
class bench_view : public quiet_view {
public:
    bench_view() : quiet_view({false, {115200, 8, 0, 0}}) {}
};

// The master side: reads while `reading` is set, keeps every byte.
class far_end {
public:
    explicit far_end(int master) : thread_([this, master](std::stop_token stop) { run(stop, master); }) {}
    ~far_end() { thread_.request_stop(); }
    std::atomic<bool> reading{true};
    std::size_t count() const { return count_.load(); }
    std::string bytes() const
    {
        std::lock_guard lock(mutex_);
        return bytes_;
    }

private:
    void run(std::stop_token stop, int master)
    {
        while (!stop.stop_requested()) {
            pollfd p{master, POLLIN, 0};
            if (!reading.load() || ::poll(&p, 1, 1) <= 0) {
                if (!reading.load())
                    ::usleep(1000);
                continue;
            }
            char buf[4096];
            const ssize_t r = ::read(master, buf, sizeof buf);
            if (r <= 0)
                return;
            std::lock_guard lock(mutex_);
            bytes_.append(buf, static_cast<std::size_t>(r));
            count_ += static_cast<std::size_t>(r);
        }
    }

    mutable std::mutex mutex_;
    std::string bytes_;
    std::atomic<std::size_t> count_{0};
    std::jthread thread_;
};

// The event loop's beat: the longest gap between two ticks of a 1 ms timer.
class heartbeat {
public:
    heartbeat()
    {
        timer_.setTimerType(Qt::PreciseTimer);
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            const double gap = static_cast<double>(clock_.nsecsElapsed()) / 1e6;
            longest_ = std::max(longest_, gap);
            clock_.restart();
        });
    }
    void start()
    {
        longest_ = 0;
        clock_.start();
        timer_.start(1);
    }
    double longest_ms() const { return longest_; }

private:
    QTimer timer_;
    QElapsedTimer clock_;
    double longest_ = 0;
};

void run_for(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

bool bench(int stall_ms)
{
    int master = -1, slave = -1;
    char name[256] = {};
    if (::openpty(&master, &slave, name, nullptr, nullptr) != 0)
        return false;
    termios tio{};
    ::tcgetattr(master, &tio);
    ::cfmakeraw(&tio);
    ::tcsetattr(master, TCSANOW, &tio);
    ::close(slave);

    bench_view view;
    module_connection connection(view);
    if (connection.serial_link().open_port(QString::fromLatin1(name)) != 0) {
        std::fprintf(stderr, "%s\n", qPrintable(connection.serial_link().error_text()));
        return false;
    }
    connection.session().on_port_opened();
    far_end far(master);

    std::string accepted;
    std::size_t sends = 0, refused = 0, accepted_in_stall = 0;
    double longest_send_ms = 0;
    bool stalled = false;
    QTimer sender;
    QObject::connect(&sender, &QTimer::timeout, [&] {
        std::string send(SEND_SIZE, '\0');
        for (std::size_t i = 0; i < send.size(); ++i)
            send[i] = static_cast<char>((accepted.size() + i) % 251);
        QElapsedTimer t;
        t.start();
        const bool queued =
            connection.session().send_bytes(reinterpret_cast<const std::uint8_t*>(send.data()), send.size());
        longest_send_ms = std::max(longest_send_ms, static_cast<double>(t.nsecsElapsed()) / 1e6);
        ++sends;
        if (queued) {
            accepted += send;
            accepted_in_stall += stalled ? 1 : 0;
        } else {
            ++refused;
        }
    });

    heartbeat beat;
    beat.start();
    sender.start(SEND_EVERY_MS);
    run_for(READING_BEFORE_MS);
    const double reading_longest = beat.longest_ms();
    const std::size_t sends_reading = sends;

    far.reading = false;  // the far end stops: first its buffer fills, then the link's queue
    stalled = true;
    beat.start();
    const double cpu_before = cpu_seconds();
    run_for(stall_ms);
    sender.stop();
    const double stall_cpu_ms = (cpu_seconds() - cpu_before) * 1000.0;
    const double stall_longest = beat.longest_ms();
    const std::size_t read_in_stall_start = far.count();

    beat.start();
    far.reading = true;
    QElapsedTimer drain;
    drain.start();
    while (far.count() < accepted.size() && drain.elapsed() < 30000)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
    const double drain_s = static_cast<double>(drain.nsecsElapsed()) / 1e9;
    const double drain_longest = beat.longest_ms();
    run_for(50);
    const bool whole_in_order = far.bytes() == accepted;

    std::printf("console sends of %zu bytes every %d ms through the connection's send path, into a pseudo-terminal\n",
                SEND_SIZE, SEND_EVERY_MS);
    std::printf("  far end reading, %d ms: %zu sends, longest event-loop gap %.2f ms\n", READING_BEFORE_MS,
                sends_reading, reading_longest);
    std::printf("  far end reading nothing, %d ms: %zu sends, %zu queued, %zu refused (the link's queue holds %zu bytes "
                "beyond what the driver took)\n",
                stall_ms, sends - sends_reading, accepted_in_stall, refused, CSerialLink::OUTPUT_QUEUE_LIMIT);
    std::printf("    longest send call %.3f ms, longest event-loop gap %.2f ms  target < %.0f ms: %s; processor time "
                "%.0f ms (the 1 ms beat and the far end's thread included)\n",
                longest_send_ms, stall_longest, TARGET_MS, stall_longest < TARGET_MS ? "met" : "MISSED", stall_cpu_ms);
    std::printf("  far end reading again: %zu bytes waited (%zu had reached it before it stopped); all in %.3f s, "
                "longest event-loop gap %.2f ms\n",
                accepted.size() - read_in_stall_start, read_in_stall_start, drain_s, drain_longest);
    std::printf("  the far end got %zu of %zu bytes the link accepted: %s\n", far.count(), accepted.size(),
                whole_in_order ? "all, in order" : "NOT ALL IN ORDER");
    connection.serial_link().close_port();
    ::close(master);
    return whole_in_order;
}

}  // namespace
}  // namespace corvel

int main(int argc, char** argv)
{
    const corvel::BENCH_ARGS args = corvel::read_bench_args(
        argc, argv,
        "usage: stall_bench [SECONDS]\n"
        "Console sends into a pseudo-terminal whose far end reads nothing for SECONDS (default 3),\n"
        "then reads again: the event loop's longest gap, and the bytes in order.\n",
        60);
    const int stall_ms = args.numbers.empty() ? 3000 : static_cast<int>(args.numbers.front()) * 1000;
    QCoreApplication app(argc, argv);
    corvel::lang::fill_english(corvel::current_texts);
    return corvel::bench(stall_ms) ? 0 : 1;
}
