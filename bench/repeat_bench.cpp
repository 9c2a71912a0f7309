// Benchmark (not a test): the console's repeat in the real window (offscreen) against the paced
// virtual module at 115200 bit/s: a Modbus request with its CRC every 10 ms, logged in
// hexadecimal, while the module sends a line of text every 100 ms. Measured over the run:
//   - how late each send is made after its due time (the first send plus k periods): p50,
//     p99 and the worst, target p99 within 2 ms; and, for information, when the link handed
//     each write to the driver;
//   - the event loop's longest block: the longest gap between two ticks of a 5 ms precise
//     timer beating in the same loop, beyond its 5 ms, target under 20 ms;
//   - the processor time of the process as percent of one core, without the beat's own cost
//     (measured before the repeat: the idle window with the beat and without it, 3 s each),
//     target under 10 %.
// Prints the numbers and the ratio of each to its target; judges only the three targets.
//
//   repeat_bench [SECONDS]   (default 60; a shorter run for a quick look)
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>
#include <QTimer>

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <utility>
#include <chrono>
#include <cstdio>
#include <vector>

#include "bench/bench_args.hpp"
#include "bench/bench_measure.hpp"
#include "tests/gui/attached_module.hpp"
#include "tests/gui/gui_support.hpp"
#include "window/qt/main_window_template.hpp"

namespace corvel {
namespace {

using steady = std::chrono::steady_clock;

constexpr unsigned PERIOD_MS = 10;
constexpr double LATENESS_TARGET_MS = 2.0;
constexpr double BLOCK_TARGET_MS = 20.0;
constexpr double CPU_TARGET_PERCENT = 10.0;
constexpr int BEAT_MS = 5;

// The time each console write reached the driver (the link's own delay after the send).
class send_times : public traffic_observer {
public:
    std::vector<steady::time_point> times;
    void sent(const std::uint8_t*, std::size_t) override { times.push_back(steady::now()); }
    void not_sent(const std::uint8_t*, std::size_t) override {}
    void received(const std::uint8_t*, std::size_t) override {}
    void line_set(const LINE_SETTINGS&) override {}
    void closed() override {}
    void reopened(int) override {}
};

// The window's timers, with the time of each expiry of the repeat's timer noted before the
// repeat sends: the moment the console hands a send to the link.
class noting_timers : public timer_service, private timer_client {
public:
    explicit noting_timers(timer_service& real) : real_(real) {}
    std::vector<steady::time_point> times;

    void arm(timer_client& client, int id, unsigned period_ms) override
    {
        client_ = &client;
        real_.arm(*this, id, period_ms);
    }
    void stop(timer_client&, int id) override { real_.stop(*this, id); }

private:
    void on_timer(int id) override
    {
        times.push_back(steady::now());
        if (client_ != nullptr)
            client_->on_timer(id);
    }
    timer_service& real_;
    timer_client* client_ = nullptr;
};

// Each send belongs to the last period that had begun when it went out, after the previous
// send's (a timer that fires more than a period late skips the periods it missed rather than
// sending them in a burst); its lateness is its time after that period's start. Gives the
// latenesses and the periods skipped.
std::pair<std::vector<double>, long long> lateness(const std::vector<steady::time_point>& times)
{
    std::vector<double> late;
    long long slot = -1;
    for (const steady::time_point t : times) {
        const double since_first = std::chrono::duration<double, std::milli>(t - times.front()).count();
        slot = std::max(slot + 1, static_cast<long long>(since_first / PERIOD_MS));
        late.push_back(since_first - static_cast<double>(slot) * PERIOD_MS);
    }
    return {late, slot + 1 - static_cast<long long>(times.size())};
}

// Against the timer's own schedule as Qt keeps it: each expiry one period after the one
// before was due, but one that comes more than a period late starts the schedule again from
// itself (the phase moves).
std::vector<double> lateness_after_restarts(const std::vector<steady::time_point>& times)
{
    std::vector<double> late;
    if (times.empty())
        return late;
    steady::time_point due = times.front();
    for (const steady::time_point t : times) {
        late.push_back(std::chrono::duration<double, std::milli>(t - due).count());
        due += std::chrono::milliseconds(PERIOD_MS);
        if (due < t)
            due = t + std::chrono::milliseconds(PERIOD_MS);
    }
    return late;
}

double percentile(std::vector<double> v, double p)
{
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, static_cast<std::size_t>(p * static_cast<double>(v.size())))];
}

int run(unsigned seconds)
{
    test::private_config config;
    test::attached_module module({"--baud", "115200", "--noise", "CAN 123 [2] 0A 0B\r\n", "--noise-every-ms", "100"});
    if (!module.started()) {
        std::fprintf(stderr, "repeat_bench: the virtual module did not start\n");
        return 1;
    }
    auto window = test::open_window(config);  // AUTO finds it at 115200
    if (!window) {
        std::fprintf(stderr, "repeat_bench: the window could not open the port to the virtual module\n");
        return 1;
    }
    using namespace main_controls;
    window->unfold_console();
    static_cast<QCheckBox*>(window->control(hex_display_check))->setChecked(true);
    static_cast<QCheckBox*>(window->control(hex_send_check))->setChecked(true);
    static_cast<QLineEdit*>(window->control(send_edit))->setText(QStringLiteral("01 03 00 00 00 02"));
    auto* checksums = static_cast<QComboBox*>(window->control(checksum_list));
    checksums->setCurrentIndex(checksums->findData(static_cast<int>(send_checksum::modbus_crc16)));
    static_cast<QCheckBox*>(window->control(repeat_check))->setChecked(true);
    static_cast<QSpinBox*>(window->control(repeat_interval))->setValue(static_cast<int>(PERIOD_MS));
    static_cast<QSpinBox*>(window->control(repeat_count))->setValue(0);
    QTest::qWait(300);  // the probe's last traffic settles

    // The beat's own cost: the idle window (the module's lines still arriving) with it and without.
    auto idle_cpu_percent = [](bool with_beat) {
        QTimer idle_beat;
        idle_beat.setTimerType(Qt::PreciseTimer);
        QObject::connect(&idle_beat, &QTimer::timeout, [] {});
        if (with_beat)
            idle_beat.start(BEAT_MS);
        const double before = cpu_seconds();
        const steady::time_point from = steady::now();
        QEventLoop idle;
        QTimer::singleShot(std::chrono::seconds(3), Qt::PreciseTimer, &idle, &QEventLoop::quit);
        idle.exec();
        return 100.0 * (cpu_seconds() - before) / std::chrono::duration<double>(steady::now() - from).count();
    };
    const double idle_percent = idle_cpu_percent(false);
    const double beat_percent = std::max(0.0, idle_cpu_percent(true) - idle_percent);

    send_times sends;
    window->connection().add_traffic_observer(&sends);
    noting_timers timers(window->connection().timers());
    window->console().run_repeats_on(timers);
    QElapsedTimer since_beat;
    double longest_gap = 0;
    QTimer beat;
    beat.setTimerType(Qt::PreciseTimer);
    QObject::connect(&beat, &QTimer::timeout, [&] {
        longest_gap = std::max(longest_gap, static_cast<double>(since_beat.nsecsElapsed()) / 1e6);
        since_beat.restart();
    });

    const double cpu_before = cpu_seconds();
    const steady::time_point start = steady::now();
    since_beat.start();
    beat.start(BEAT_MS);
    const steady::time_point clicked = steady::now();
    static_cast<QPushButton*>(window->control(send_button))->click();
    {
        // The event loop as the program runs it: waiting in the system until something is due.
        // (QTest::qWait sleeps 10 ms whenever no event is pending, which would count as the
        // window's own lateness.)
        QEventLoop measured;
        QTimer::singleShot(std::chrono::seconds(seconds), Qt::PreciseTimer, &measured, &QEventLoop::quit);
        measured.exec();
    }
    static_cast<QPushButton*>(window->control(send_button))->click();  // Stop
    beat.stop();
    const double wall = std::chrono::duration<double>(steady::now() - start).count();
    const double cpu = cpu_seconds() - cpu_before;
    window->connection().remove_traffic_observer(&sends);

    // The sends as the console made them: the click's, then each expiry of the repeat's timer.
    std::vector<steady::time_point> made{clicked};
    made.insert(made.end(), timers.times.begin(), timers.times.end());
    const auto [late, skipped] = lateness(made);
    const auto [driver_late, driver_skipped] = lateness(sends.times);
    const std::vector<double> restarted = lateness_after_restarts(made);
    const double expected = wall * 1000.0 / PERIOD_MS;
    const double p50 = percentile(late, 0.50);
    const double p99 = percentile(late, 0.99);
    const double worst = late.empty() ? 0 : *std::max_element(late.begin(), late.end());
    const double block = std::max(0.0, longest_gap - BEAT_MS);
    const double cpu_percent = 100.0 * cpu / wall;
    const double repeat_percent = cpu_percent - beat_percent;

    double load[1] = {0};
    ::getloadavg(load, 1);
    std::printf("repeat every %u ms for %.1f s in the window, 8 bytes (Modbus CRC-16) at 115200 bit/s; load average "
                "%.1f on %ld processors\n",
                PERIOD_MS, wall, load[0], ::sysconf(_SC_NPROCESSORS_ONLN));
    std::printf("  sends: %zu in %.0f periods; periods skipped (the event loop came back more than a period "
                "late): %lld\n",
                made.size(), expected, skipped);
    std::printf("  handed to the driver: %zu writes; after their periods' start p50 %.3f ms, p99 %.3f ms (%lld "
                "periods without a write of their own)\n",
                sends.times.size(), percentile(driver_late, 0.50), percentile(driver_late, 0.99), driver_skipped);
    std::printf("  lateness: p50 %.3f ms, p99 %.3f ms, worst %.3f ms  target p99 <= %.1f ms: ratio %.2f, %s\n", p50, p99,
                worst, LATENESS_TARGET_MS, p99 / LATENESS_TARGET_MS, p99 <= LATENESS_TARGET_MS ? "met" : "MISSED");
    std::printf("  lateness against the timer's schedule restarted after each skip: p50 %.3f ms, p99 %.3f ms\n",
                percentile(restarted, 0.50), percentile(restarted, 0.99));
    std::printf("  event loop: longest block %.2f ms (a %d ms beat's longest gap %.2f ms)  target < %.0f ms: ratio "
                "%.2f, %s\n",
                block, BEAT_MS, longest_gap, BLOCK_TARGET_MS, block / BLOCK_TARGET_MS,
                block < BLOCK_TARGET_MS ? "met" : "MISSED");
    std::printf("  processor: %.2f s in %.1f s, %.1f %% of one core with the beat, whose own cost is %.1f %% (the idle "
                "window: %.1f %%)\n",
                cpu, wall, cpu_percent, beat_percent, idle_percent);
    std::printf("  processor without the beat: %.1f %% of one core  target < %.0f %%: ratio %.2f, %s\n", repeat_percent,
                CPU_TARGET_PERCENT, repeat_percent / CPU_TARGET_PERCENT,
                repeat_percent < CPU_TARGET_PERCENT ? "met" : "MISSED");
    window->close();
    const bool met = p99 <= LATENESS_TARGET_MS && block < BLOCK_TARGET_MS && repeat_percent < CPU_TARGET_PERCENT;
    return met ? 0 : 1;
}

}  // namespace
}  // namespace corvel

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    const corvel::BENCH_ARGS args = corvel::read_bench_args(
        argc, argv,
        "usage: repeat_bench [SECONDS]\n"
        "The console's repeat every 10 ms in the window against the virtual module for SECONDS\n"
        "(default 60): the sends' lateness (p99 <= 2 ms), the event loop's longest block (< 20 ms)\n"
        "and the processor time (< 10 % of a core). Exit status 1 when a target is missed.\n",
        3600);
    QApplication app(argc, argv);
    return corvel::run(args.numbers.empty() ? 60 : static_cast<unsigned>(args.numbers.front()));
}
