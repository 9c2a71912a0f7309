// corvel-vmodule: a converter module in software on a pseudo-terminal (see --help).
#include <poll.h>
#include <signal.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <optional>
#include <string>

#include "lang/lang.hpp"
#include "protocol/factory_params.hpp"
#include "protocol/pcap_file.hpp"
#include "tools/vmodule/line_model.hpp"
#include "tools/vmodule/module_runner.hpp"
#include "tools/vmodule/options.hpp"
#include "tools/vmodule/port_link.hpp"
#include "tools/vmodule/pty_port.hpp"
#include "tools/vmodule/replay_runner.hpp"
#include "tools/vmodule/state_file.hpp"
#include "tools/vmodule/test_image.hpp"
#include "tools/vmodule/virtual_module.hpp"

namespace {

volatile std::sig_atomic_t stop_requested = 0;

extern "C" void on_stop_signal(int) { stop_requested = 1; }

int fail(const std::string& message)
{
    std::fprintf(stderr, "corvel-vmodule: %s\n", message.c_str());
    return 2;
}

// Waits `time` with the stop signals let in; false when one arrived.
bool pause_for(std::chrono::milliseconds time, const sigset_t& wait_mask)
{
    const auto end = std::chrono::steady_clock::now() + time;
    while (stop_requested == 0) {
        const auto left = end - std::chrono::steady_clock::now();
        if (left <= std::chrono::steady_clock::duration::zero())
            return true;
        const auto secs = std::chrono::duration_cast<std::chrono::seconds>(left);
        timespec wait{};
        wait.tv_sec = static_cast<time_t>(secs.count());
        wait.tv_nsec = static_cast<long>(std::chrono::duration_cast<std::chrono::nanoseconds>(left - secs).count());
        ppoll(nullptr, 0, &wait, &wait_mask);
    }
    return false;
}

int wait_for_stop(const sigset_t& wait_mask)
{
    while (stop_requested == 0)
        ppoll(nullptr, 0, nullptr, &wait_mask);
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    using namespace corvel;
    VMODULE_OPTIONS options;
    std::string error;
    if (!parse_options(argc, argv, options, error))
        return fail(error + " (see --help)");
    if (options.help || options.version) {
        if (options.help)
            std::fputs(usage_text(), stdout);
        else
            std::printf("corvel-vmodule (Corvel_cfg) %s\n", std::string(version_text).c_str());
        return std::fflush(stdout) == 0 && !std::ferror(stdout) ? 0 : fail("standard output cannot be written");
    }
    if (!options.make_image.empty()) {
        if (!write_test_image(options.make_image, options.image_size, error))
            return fail(error);
        return 0;
    }

    std::optional<REPLAY_SCRIPT> replay;
    if (!options.replay.empty()) {
        const RECORDING recording = read_recording(options.replay);
        if (recording.records.empty() && !recording.problem.empty())
            return fail(recording.problem);
        if (!recording.problem.empty())
            std::fprintf(stderr, "corvel-vmodule: %s; the records before it are replayed\n", recording.problem.c_str());
        replay = replay_script(recording.records);
    }

    DEVICE_PARAMS factory = factory_params();
    set_params_line(factory, options.line);
    virtual_module module(options.identity, factory, options.faults);
    if (!options.state_path.empty()) {
        DEVICE_PARAMS saved = factory;
        switch (load_state(options.state_path, saved, error)) {
        case STATE_LOAD::loaded: module.load_saved(saved); break;
        case STATE_LOAD::absent: break;
        case STATE_LOAD::bad: return fail(error);
        }
    }

    // The stop signals are blocked except while the loop waits, so none is lost between a
    // check of the flag and the wait.
    sigset_t stop_signals;
    sigemptyset(&stop_signals);
    sigaddset(&stop_signals, SIGINT);
    sigaddset(&stop_signals, SIGTERM);
    sigaddset(&stop_signals, SIGHUP);
    sigset_t wait_mask;
    sigprocmask(SIG_BLOCK, &stop_signals, &wait_mask);
    sigdelset(&wait_mask, SIGINT);
    sigdelset(&wait_mask, SIGTERM);
    sigdelset(&wait_mask, SIGHUP);
    struct sigaction action {};
    action.sa_handler = on_stop_signal;
    sigemptyset(&action.sa_mask);
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGHUP, &action, nullptr);
    signal(SIGPIPE, SIG_IGN);

    // With --vanish-after the pseudo-terminal goes away as an unplugged adapter does, and
    // with --return-after it comes back as a new one; the module itself stays as it was.
    using clock = std::chrono::steady_clock;
    std::optional<clock::time_point> vanish_at;
    if (options.vanish_after_ms > 0)
        vanish_at = clock::now() + std::chrono::milliseconds(options.vanish_after_ms);
    for (bool returned = false;; returned = true) {
        std::optional<pty_port> port = pty_port::open(error);
        if (!port)
            return fail(error);
        module_runner runner(*port, module, options);
        if (returned && options.relink_after_ms) {
            // The device is there and answers; its name follows later.
            runner.run(stop_requested, wait_mask, clock::now() + std::chrono::milliseconds(*options.relink_after_ms));
            if (stop_requested != 0)
                return 0;
        }
        std::optional<port_link> link = options.link_name.empty()
                                            ? std::nullopt
                                            : port_link::create(options.link_name, port->slave_path(), error);
        if (!options.link_name.empty() && !link)
            return fail(error);
        std::printf("%s\n", port->slave_path().c_str());
        std::fflush(stdout);
        if (options.verbose)
            std::fprintf(stderr, "vmodule: %s%s%s, listening at %s\n", port->slave_path().c_str(), link ? " <- " : "",
                         link ? link->path().c_str() : "", line_format_text(module.listening_line()).c_str());

        if (replay)
            replay_runner(*port, *replay, options.pace, options.verbose).run(stop_requested, wait_mask);
        else
            runner.run(stop_requested, wait_mask, vanish_at);
        if (stop_requested != 0 || !vanish_at)
            return 0;
        if (options.verbose)
            std::fprintf(stderr, "vmodule: %s vanishes\n", port->slave_path().c_str());
        link.reset();
        port.reset();
        vanish_at.reset();
        if (!options.return_after_ms)
            return wait_for_stop(wait_mask);
        if (!pause_for(std::chrono::milliseconds(*options.return_after_ms), wait_mask))
            return 0;
    }
}
