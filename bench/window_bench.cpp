// Benchmark (not a test) of the window:
//   1. start-up: time from starting corvel-cfg until its window is mapped on the X server,
//      against an empty Qt dialog started the same way in the same run (target ratio <= 1.5),
//      and against the same dialog showing one line of Chinese text (what fonts cost);
//      needs a display (run it under xvfb-run);
//   2. a full read and a full save driven through the window's buttons against the paced
//      virtual module: the time beyond the line time, per exchange (target <= 1 ms);
//   3. the resident memory of the process holding the window after a read (target < 60 MB);
//   4. a 64 KiB firmware upgrade through the upgrade window against the paced virtual module,
//      against the line time of every frame both ways (target within 10 %);
//   5. a console flood: the virtual module streams text (no frames) at 1,024,000 bit/s for
//      10 s; the window's event-loop delay (the lateness of a 10 ms timer, p99 under 50 ms),
//      the processor time of the process (under 50 % of one core) and its memory (bounded).
//
//   window_bench [runs] [--start-up-only]     (runs: default 10)
#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTimer>
#include <QTemporaryDir>

#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "bench/bench_measure.hpp"
#include "protocol/frame.hpp"
#include "window/qt/main_window_template.hpp"
#include "upgrade/qt/upgrade_window_template.hpp"
#include "upgrade/qt/upgrade_window.hpp"
#include "tests/gui/attached_module.hpp"
#include "tests/gui/gui_support.hpp"

namespace corvel {
namespace {

constexpr int READ_EXCHANGES = 19;  // R 1..19
constexpr int SAVE_EXCHANGES = 18;  // W 3..19 and the commit


// Seconds from starting `program` until the X server maps a top-level window of it.
double seconds_to_window(const char* program, const std::string& config_home, const char* argument = nullptr)
{
    xcb_connection_t* x = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(x) != 0)
        return -1;
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(x)).data->root;
    const std::uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
    xcb_change_window_attributes(x, root, XCB_CW_EVENT_MASK, &mask);
    xcb_flush(x);
    const auto start = std::chrono::steady_clock::now();
    const pid_t child = ::fork();
    if (child == 0) {
        ::setenv("XDG_CONFIG_HOME", config_home.c_str(), 1);
        ::setenv("QT_QPA_PLATFORM", "xcb", 1);
        ::execl(program, program, argument, nullptr);
        ::_exit(127);
    }
    double seconds = -1;
    while (xcb_generic_event_t* event = xcb_wait_for_event(x)) {
        const bool mapped = (event->response_type & 0x7F) == XCB_MAP_NOTIFY &&
                            !reinterpret_cast<xcb_map_notify_event_t*>(event)->override_redirect;
        std::free(event);
        if (mapped) {
            seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            break;
        }
    }
    ::kill(child, SIGKILL);
    ::waitpid(child, nullptr, 0);
    xcb_disconnect(x);
    return seconds;
}

void bench_start_up(int runs)
{
    if (std::getenv("DISPLAY") == nullptr) {
        std::printf("start-up: skipped, no display (run window_bench under xvfb-run)\n");
        return;
    }
    QTemporaryDir config;
    std::vector<double> window, empty, text;
    for (int i = 0; i < runs; ++i) {  // in turn, so all three meet the same machine
        window.push_back(seconds_to_window(CORVEL_CFG_PROGRAM, config.path().toStdString()));
        empty.push_back(seconds_to_window(EMPTY_DIALOG_PROGRAM, config.path().toStdString()));
        text.push_back(seconds_to_window(EMPTY_DIALOG_PROGRAM, config.path().toStdString(), "--text"));
    }
    const double w = median(window), e = median(empty), t = median(text);
    std::printf("start-up: corvel-cfg window mapped after %.1f ms (median of %d), an empty Qt dialog after %.1f ms; "
                "ratio %.2f (target <= 1.5)\n",
                w * 1000, runs, e * 1000, w / e);
    std::printf("start-up: the same dialog with one line of Chinese text after %.1f ms; ratio %.2f "
                "(the font database and a Chinese font, which any window with text pays)\n",
                t * 1000, w / t);
}


bool bench_exchanges(int baud, int runs, bool report_memory)
{
    test::private_config config;
    // The PC side at the module's rate: position of the rate in the window's rate list.
    const int positions[] = {0, 1200, 2400, 4800, 9600, 14400, 19200, 38400, 56000, 57600, 115200};
    const int position = static_cast<int>(std::find(std::begin(positions), std::end(positions), baud) - positions);
    config.write_settings("bitrate=" + std::to_string(position) + "\n");
    test::attached_module module({"--baud", std::to_string(baud)}, nullptr, test::attached_module::state::none);
    if (!module.started())
        return false;
    auto window = test::open_window(config);
    if (!window)
        return false;
    struct KIND {
        const char* name;
        int button;
        int exchanges;
    };
    for (const KIND k : {KIND{"read", main_controls::read_button, READ_EXCHANGES},
                         KIND{"save", main_controls::save_button, SAVE_EXCHANGES}}) {
        std::vector<double> times;
        for (int i = 0; i < runs; ++i) {
            QElapsedTimer t;
            t.start();
            if (!test::run_command(*window, k.button)) {
                std::fprintf(stderr, "%s at %d failed\n", k.name, baud);
                return false;
            }
            times.push_back(static_cast<double>(t.nsecsElapsed()) / 1e9);
        }
        const double line_s = 2.0 * COMMAND_FRAME::SIZE * k.exchanges * 10.0 / baud;  // request and reply, 8N1
        const double m = median(times);
        std::printf("window %s %7d bit/s: median %.4f s over %d runs; line time %.4f s; ratio %.3f; "
                    "overhead %.3f ms per exchange beyond line time (target <= 1 ms)\n",
                    k.name, baud, m, runs, line_s, m / line_s, (m - line_s) / k.exchanges * 1000.0);
        if (report_memory && k.button == main_controls::read_button)
            std::printf("memory: %.1f MB resident after a read through the window (target < 60 MB)\n", resident_mb());
        std::fflush(stdout);
    }
    window->close();
    return true;
}

bool bench_upgrade(std::size_t kib)
{
    test::private_config config;
    const std::filesystem::path image = config.root() / "firmware.bin";
    test::write_file(image, test::test_firmware_image(kib * 1024));
    // The main line at the transfer rate, so that every frame's line time is at 115200.
    config.write_settings("bitrate=10\npath=" + image.string() + "\nname=firmware.bin\n");
    test::attached_module module({"--baud", "115200"});
    if (!module.started())
        return false;
    auto window = test::open_window(config);
    if (!window)
        return false;
    window->on_menu_upgrade();
    upgrade_window& dialog = window->upgrade();
    QSignalSpy ended(&dialog, &upgrade_window::ended);
    QElapsedTimer t;
    t.start();
    dialog.controls().get<QPushButton>(upgrade_controls::start_button)->click();
    if (!ended.wait(600000) || ended.first().at(0).value<upgrade_outcome>() != upgrade_outcome::succeeded)
        return false;
    const double pauses = (upgrade_transfer::REOPEN_PAUSE_MS + upgrade_transfer::LINE_SWITCH_PAUSE_MS) / 1000.0;
    const double measured = static_cast<double>(t.nsecsElapsed()) / 1e9 - pauses;
    const std::size_t blocks = kib * 1024 / BLOCK_SIZE + 1;
    const std::size_t sent = 4 * COMMAND_FRAME::SIZE + blocks * BLOCK_FRAME::SIZE;  // enter, begin, checksum, confirm
    const std::size_t received = (blocks + 4) * COMMAND_FRAME::SIZE;
    const double line_s = static_cast<double>(sent + received) * 10.0 / TRANSFER_LINE.baud;
    std::printf("upgrade of %zu KiB through the window: %.3f s without the start's pauses; line time %.3f s; "
                "ratio %.3f (target <= 1.10)\n",
                kib, measured, line_s, measured / line_s);
    dialog.reject();
    window->close();
    return true;
}


bool bench_flood(int seconds)
{
    test::private_config config;
    config.write_settings("bitrate=16\n");  // 1024000
    // Text without 'h', so that no read can look like the start of a frame.
    test::attached_module module({"--baud", "1024000", "--flood=CAN 123 [8] 01 02 03 04 05 06 07 08; "});
    if (!module.started())
        return false;
    auto window = test::open_window(config);
    if (!window)
        return false;
    window->unfold_console();
    auto* log = static_cast<QPlainTextEdit*>(window->control(main_controls::console_log));

    // A 10 ms timer measures how late the event loop serves it.
    std::vector<double> lateness_ms;
    QElapsedTimer clock;
    clock.start();
    qint64 last = clock.nsecsElapsed();
    QTimer tick;
    tick.setTimerType(Qt::PreciseTimer);
    QObject::connect(&tick, &QTimer::timeout, [&] {
        const qint64 now = clock.nsecsElapsed();
        lateness_ms.push_back(std::max(0.0, static_cast<double>(now - last) / 1e6 - 10.0));
        last = now;
    });
    const double memory_before = resident_mb();
    double memory_peak = memory_before;
    std::size_t log_peak = 0;
    QTimer sample;
    QObject::connect(&sample, &QTimer::timeout, [&] {
        memory_peak = std::max(memory_peak, resident_mb());
        log_peak = std::max(log_peak, static_cast<std::size_t>(log->document()->characterCount()));
    });
    const double cpu_before = cpu_seconds();
    tick.start(10);
    sample.start(250);
    QEventLoop loop;
    QTimer::singleShot(seconds * 1000, &loop, &QEventLoop::quit);
    loop.exec();
    tick.stop();
    sample.stop();
    const double cpu = cpu_seconds() - cpu_before;
    std::sort(lateness_ms.begin(), lateness_ms.end());
    const double p99 = lateness_ms.empty() ? -1 : lateness_ms[lateness_ms.size() * 99 / 100];
    std::printf("flood at 1024000 bit/s for %d s: event-loop delay p99 %.1f ms, max %.1f ms over %zu ticks "
                "(target p99 < 50 ms); processor %.1f %% of one core (target < 50 %%); resident memory %.1f MB "
                "before, %.1f MB at most (bounded); the log held at most %zu characters\n",
                seconds, p99, lateness_ms.empty() ? -1 : lateness_ms.back(), lateness_ms.size(),
                cpu / seconds * 100.0, memory_before, memory_peak, log_peak);
    window->close();
    return log_peak > 0;
}

}  // namespace
}  // namespace corvel

int main(int argc, char** argv)
{
    if (std::getenv("DISPLAY") == nullptr)
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 10;
    corvel::bench_start_up(runs);
    if (argc > 2 && std::string(argv[2]) == "--start-up-only")
        return 0;
    const bool ok = corvel::bench_exchanges(115200, runs, true) && corvel::bench_exchanges(9600, runs, false) &&
                    corvel::bench_upgrade(64) && corvel::bench_flood(10);
    return ok ? 0 : 1;
}
