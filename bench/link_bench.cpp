// Benchmark (not a test): full configuration reads and saves against the paced virtual
// module (each reply lands when its last byte would on a real line), compared with the time
// the bytes need on the line, and the processor time an open, idle port costs. Prints
// numbers; judges nothing.
//
//   link_bench [RUNS]   (default 10 runs of each)
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "lang/lang.hpp"
#include "bench/bench_measure.hpp"
#include "bench/quiet_view.hpp"
#include "protocol/frame.hpp"
#include "protocol/main_session.hpp"
#include "protocol/main_view.hpp"
#include "protocol/qt/qt_timers.hpp"
#include "protocol/qt/serial_link.hpp"
#include "protocol/rx_router.hpp"
#include "bench_args.hpp"

namespace corvel {
namespace {

constexpr int READ_EXCHANGES = 19;  // R 1..19
constexpr int SAVE_EXCHANGES = 18;  // W 3..19 and the commit
constexpr int TARGET_BAUD = 115200;
constexpr double READ_TARGET = 1.25;  // a full read at TARGET_BAUD, against the pure line time

// The virtual module as a child process, paced at `baud`.
class module_child {
public:
    explicit module_child(int baud)
    {
        int fds[2];
        if (::pipe(fds) != 0)
            return;
        pid_ = ::fork();
        if (pid_ == 0) {
            ::dup2(fds[1], 1);
            const int null = ::open("/dev/null", O_WRONLY);
            ::dup2(null, 2);
            const std::string rate = std::to_string(baud);
            ::execl(CORVEL_VMODULE_PROGRAM, CORVEL_VMODULE_PROGRAM, "--baud", rate.c_str(), nullptr);
            ::_exit(127);
        }
        ::close(fds[1]);
        char c;
        pollfd p{fds[0], POLLIN, 0};
        while (::poll(&p, 1, 5000) > 0 && ::read(fds[0], &c, 1) == 1 && c != '\n')
            device_ += c;
        ::close(fds[0]);
    }
    ~module_child()
    {
        if (pid_ > 0) {
            ::kill(pid_, SIGTERM);
            ::waitpid(pid_, nullptr, 0);
        }
    }
    const std::string& device() const { return device_; }

private:
    pid_t pid_ = -1;
    std::string device_;
};

// The main window's view, reduced to knowing when a command has ended.
class bench_view : public quiet_view {
public:
    explicit bench_view(LINE_SETTINGS line) : quiet_view({false, line}) {}
    void command_ended(command_kind, command_outcome outcome) override
    {
        ok = outcome == command_outcome::success;
        if (loop)
            loop->quit();
    }

    QEventLoop* loop = nullptr;
    bool ok = false;
};


// Full reads and saves at one rate, `runs` of each.
bool bench_rate(int baud, int runs)
{
    module_child module(baud);
    if (module.device().empty()) {
        std::fprintf(stderr, "the virtual module did not start\n");
        return false;
    }
    const LINE_SETTINGS line{baud, 8, 0, 0};
    CSerialLink port;
    CTimerService timers;
    rx_router router;
    bench_view view(line);
    main_session session(port, timers, router, view);
    port.set_read_handler([&](const std::uint8_t* d, std::size_t n) { router.on_read(d, n); });
    if (port.open_port(QString::fromStdString(module.device())) != 0) {
        std::fprintf(stderr, "%s\n", qPrintable(port.error_text()));
        return false;
    }
    session.on_port_opened();

    struct KIND {
        const char* name;
        void (main_session::*start)();
        int exchanges;
    };
    const KIND kinds[] = {{"read", &main_session::on_read_params, READ_EXCHANGES},
                          {"save", &main_session::on_save_params, SAVE_EXCHANGES}};
    for (const KIND& k : kinds) {
        std::vector<double> times;
        for (int i = 0; i < runs; ++i) {
            QEventLoop loop;
            view.loop = &loop;
            view.ok = false;
            QElapsedTimer t;
            t.start();
            (session.*k.start)();
            loop.exec();
            const double s = static_cast<double>(t.nsecsElapsed()) / 1e9;
            view.loop = nullptr;
            if (!view.ok) {
                std::fprintf(stderr, "%s at %d failed\n", k.name, baud);
                return false;
            }
            times.push_back(s);
        }
        const double bytes = 2.0 * COMMAND_FRAME::SIZE * k.exchanges;  // request and reply
        const double line_s = bytes * 10.0 / baud;              // 8N1: 10 bits a byte
        const double med = median(times);
        std::printf("%s %7d bit/s: line time %.4f s for %.0f bytes; median of %d runs %.4f s (min %.4f, max %.4f)"
                    "  ratio to line time %.3f  overhead %.3f ms per exchange",
                    k.name, baud, line_s, bytes, runs, med, *std::min_element(times.begin(), times.end()),
                    *std::max_element(times.begin(), times.end()), med / line_s,
                    (med - line_s) / k.exchanges * 1000.0);
        if (baud == TARGET_BAUD && k.exchanges == READ_EXCHANGES)
            std::printf("  target <= %.2f: %s", READ_TARGET, med / line_s <= READ_TARGET ? "met" : "MISSED");
        std::printf("\n");
        std::fflush(stdout);
    }
    return true;
}

// Processor time of this process over 10 s with the port open and nothing happening.
bool bench_idle()
{
    module_child module(9600);
    CSerialLink port;
    port.set_read_handler([](const std::uint8_t*, std::size_t) {});
    if (port.open_port(QString::fromStdString(module.device())) != 0)
        return false;
    port.setup({9600, 8, 0, 0});
    const double before = cpu_seconds();
    QEventLoop loop;
    QTimer::singleShot(10000, &loop, &QEventLoop::quit);
    loop.exec();
    const double used = cpu_seconds() - before;
    std::printf("idle: %.1f ms of processor time over 10 s with the port open (%.3f %%)\n", used * 1000.0,
                used / 10.0 * 100.0);
    return true;
}

}  // namespace
}  // namespace corvel

int main(int argc, char** argv)
{
    const corvel::BENCH_ARGS args = corvel::read_bench_args(
        argc, argv,
        "usage: link_bench [RUNS]\n"
        "Full configuration reads and saves against the paced virtual module at 9600 and\n"
        "115200 bit/s, RUNS of each (default 10), then 10 s of an idle open port.\n",
        1000);
    if (args.numbers.size() > 1) {
        std::fprintf(stderr, "link_bench: one number of runs, please (see --help)\n");
        return 2;
    }
    const int runs = args.numbers.empty() ? 10 : static_cast<int>(args.numbers.front());
    QCoreApplication app(argc, argv);
    corvel::lang::fill_english(corvel::current_texts);
    const bool ok = corvel::bench_rate(9600, runs) && corvel::bench_rate(115200, runs) && corvel::bench_idle();
    return ok ? 0 : 1;
}
