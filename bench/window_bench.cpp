// Benchmark (not a test) of the window:
//   1. start-up: time from starting corvel-cfg until its window is mapped on the X server,
//      against an empty Qt dialog started the same way in the same run (target ratio <= 2);
//      needs a display (run it under xvfb-run);
//   2. a full read and a full save driven through the window's buttons against the paced
//      virtual module: the time beyond the line time, per exchange (target <= 1 ms);
//   3. the resident memory of the process holding the window after a read (target < 60 MB).
//
//   window_bench [runs]     (default 10)
#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <signal.h>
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

#include "protocol/frame.hpp"
#include "resources/templates/main_window.hpp"
#include "tests/gui/attached_module.hpp"
#include "tests/gui/gui_support.hpp"

namespace corvel {
namespace {

constexpr int READ_EXCHANGES = 19;  // R 1..19
constexpr int SAVE_EXCHANGES = 18;  // W 3..19 and the commit

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    const std::size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// Seconds from starting `program` until the X server maps a top-level window of it.
double seconds_to_window(const char* program, const std::string& config_home)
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
        ::execl(program, program, nullptr);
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
    std::vector<double> window, empty;
    for (int i = 0; i < runs; ++i) {  // alternating, so both meet the same machine
        window.push_back(seconds_to_window(CORVEL_CFG_PROGRAM, config.path().toStdString()));
        empty.push_back(seconds_to_window(EMPTY_DIALOG_PROGRAM, config.path().toStdString()));
    }
    const double w = median(window), e = median(empty);
    std::printf("start-up: corvel-cfg window mapped after %.1f ms (median of %d), an empty Qt dialog after %.1f ms; "
                "ratio %.2f (target <= 2)\n",
                w * 1000, runs, e * 1000, w / e);
}

double resident_mb()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmRSS:", 0) == 0)
            return std::atof(line.c_str() + 6) / 1024.0;
    return -1;
}

bool bench_exchanges(int baud, int runs, bool report_memory)
{
    test::private_config config;
    // The PC side at the module's rate: position of the rate in the window's rate list.
    const int positions[] = {0, 1200, 2400, 4800, 9600, 14400, 19200, 38400, 56000, 57600, 115200};
    const int position = static_cast<int>(std::find(std::begin(positions), std::end(positions), baud) - positions);
    config.write_settings("bitrate=" + std::to_string(position) + "\n");
    test::attached_module module({"--baud", std::to_string(baud)});
    if (!module.started())
        return false;
    auto window = test::make_window(config);
    window->show();
    if (!test::open_port(*window))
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
        const double line_s = 2.0 * PROTO::SIZE * k.exchanges * 10.0 / baud;  // request and reply, 8N1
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

}  // namespace
}  // namespace corvel

int main(int argc, char** argv)
{
    if (std::getenv("DISPLAY") == nullptr)
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 10;
    corvel::bench_start_up(runs);
    const bool ok = corvel::bench_exchanges(115200, runs, true) && corvel::bench_exchanges(9600, runs, false);
    return ok ? 0 : 1;
}
