// Benchmark (not a test): AUTO against the paced virtual module at 1200 bit/s, the slowest
// rate, the first time (the 16 rates in their order: 1200 is the tenth) and at the openings
// after it, when the rate found is remembered and tried first. AUTO's time runs from the
// open port to the probe's verdict, over the real serial link and timers, and is set against
// what the line itself needs: the 100 ms before the first probe, then the probe and the
// reply, 23 characters of 10 bits each way. The opening before it (the look at other
// programs' holds included) is timed apart. Prints numbers; judges nothing.
//
//   probe_bench [RUNS]   (default 5 remembered openings)
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench/bench_measure.hpp"
#include "bench/quiet_view.hpp"
#include "lang/lang.hpp"
#include "programs.hpp"
#include "protocol/frame.hpp"
#include "protocol/main_session.hpp"
#include "protocol/main_view.hpp"
#include "protocol/qt/qt_timers.hpp"
#include "protocol/qt/serial_link.hpp"
#include "protocol/rx_router.hpp"

namespace corvel {
namespace {

constexpr std::int32_t MODULE_BAUD = 1200;
constexpr double BITS_PER_CHARACTER = 10.0;  // start, 8 data, stop
constexpr double TARGET_S = 0.5;             // the remembered opening

// The main window as the probe needs it: AUTO at 8N1; the verdict stops the event loop.
class bench_view : public quiet_view {
public:
    bench_view() : quiet_view({true, {0, 8, 0, 0}}) {}
    void probe_ended(bool was_found, std::int32_t at) override
    {
        found = was_found;
        rate = at;
        if (loop)
            loop->quit();
    }

    QEventLoop* loop = nullptr;
    bool found = false;
    std::int32_t rate = 0;
};

struct TIMES {
    double open_s = -1;   // the call that opens the port (the checks for another program's hold included)
    double probe_s = -1;  // from the open port to the verdict: AUTO itself
};

// Opens the port with AUTO, trying `remembered` first (0: none); the rate found in `rate`,
// 0 when none.
TIMES probe_once(const std::string& device, std::int32_t remembered, std::int32_t& rate)
{
    CSerialLink port;
    CTimerService timers;
    rx_router router;
    bench_view view;
    main_session session(port, timers, router, view);
    port.set_read_handler([&](const std::uint8_t* d, std::size_t n) { router.on_read(d, n); });
    session.set_remembered_rate(remembered);
    QEventLoop loop;
    view.loop = &loop;
    QTimer::singleShot(20000, &loop, &QEventLoop::quit);
    TIMES times;
    QElapsedTimer clock;
    clock.start();
    if (port.open_port(QString::fromStdString(device)) != 0) {
        std::fprintf(stderr, "%s\n", qPrintable(port.error_text()));
        return times;
    }
    times.open_s = static_cast<double>(clock.nsecsElapsed()) / 1e9;
    clock.start();
    session.on_port_opened();
    loop.exec();
    times.probe_s = static_cast<double>(clock.nsecsElapsed()) / 1e9;
    session.on_port_closing();
    port.close_port();
    rate = view.found ? view.rate : 0;
    return times;
}

int run(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    lang::fill_english(current_texts);
    int runs = 5;
    if (argc > 1) {
        runs = std::atoi(argv[1]);
        if (runs < 1 || std::string(argv[1]) == "--help") {
            std::printf("usage: probe_bench [RUNS]   (default 5 remembered openings)\n");
            return runs < 1 ? 2 : 0;
        }
    }
    test::temp_home home;
    test::vmodule module(home, {"--baud", std::to_string(MODULE_BAUD)});
    if (module.device().empty()) {
        std::fprintf(stderr, "the virtual module did not start\n");
        return 1;
    }
    const double frame_s = COMMAND_FRAME::SIZE * BITS_PER_CHARACTER / MODULE_BAUD;
    const double floor_s = PROBE_START_DELAY_MS / 1000.0 + 2 * frame_s;
    std::printf("AUTO against a module at %d bit/s; the line's own floor for one probe step: %.3f s\n"
                "(%u ms before the first probe, then %.3f s for the probe and %.3f s for the reply)\n\n",
                MODULE_BAUD, floor_s, PROBE_START_DELAY_MS, frame_s, frame_s);

    std::int32_t found = 0;
    const TIMES first = probe_once(module.device(), 0, found);
    if (first.probe_s < 0 || found != MODULE_BAUD) {
        std::fprintf(stderr, "the first probe did not find the module\n");
        return 1;
    }
    std::printf("first opening (nothing remembered, 1200 is the tenth rate): AUTO %.3f s, opening %.3f s\n",
                first.probe_s, first.open_s);

    std::vector<double> probes, totals, opens;
    for (int i = 0; i < runs; ++i) {
        std::int32_t rate = 0;
        const TIMES t = probe_once(module.device(), found, rate);
        if (t.probe_s < 0 || rate != MODULE_BAUD) {
            std::fprintf(stderr, "a remembered opening did not find the module\n");
            return 1;
        }
        probes.push_back(t.probe_s);
        opens.push_back(t.open_s);
        totals.push_back(t.open_s + t.probe_s);
    }
    const double mid = median(probes);
    std::printf("remembered openings (%d), medians: AUTO %.3f s (fastest %.3f, slowest %.3f); the opening before it "
                "%.3f s; both %.3f s\n",
                runs, mid, *std::min_element(probes.begin(), probes.end()),
                *std::max_element(probes.begin(), probes.end()), median(opens), median(totals));
    std::printf("AUTO against the line's floor: %.2f; against the first opening's AUTO: %.2f\n", mid / floor_s,
                mid / first.probe_s);
    std::printf("AUTO under %.1f s at the second opening: %s (with the opening: %s)\n", TARGET_S,
                mid < TARGET_S ? "yes" : "no", median(totals) < TARGET_S ? "yes" : "no");
    return 0;
}

}  // namespace
}  // namespace corvel

int main(int argc, char** argv) { return corvel::run(argc, argv); }
