// The module's main loop: reads what the tool sends on the pseudo-terminal, keeps only bytes
// sent at the module's line format, waits for each frame's own line time, lets the module
// act on it, and sends the reply at the line rate, with the transport faults the options ask for;
// with --flood a stream of text fills the line between replies.
#pragma once

#include <signal.h>

#include <chrono>
#include <csignal>
#include <cstddef>
#include <cstdint>
#include <optional>

#include "protocol/frame.hpp"
#include "tools/vmodule/frame_scanner.hpp"
#include "tools/vmodule/options.hpp"
#include "tools/vmodule/pty_port.hpp"
#include "tools/vmodule/text_flood.hpp"
#include "tools/vmodule/virtual_module.hpp"

namespace corvel {

class module_runner {
public:
    using clock = std::chrono::steady_clock;

    module_runner(pty_port& port, virtual_module& module, const VMODULE_OPTIONS& options);

    // Runs until `stop` is set by a signal handler, or until `until` when given. The stop
    // signals must be blocked by the caller; `wait_mask` is the mask in force while the loop
    // waits, so a signal can only arrive there.
    void run(const volatile std::sig_atomic_t& stop, const sigset_t& wait_mask,
             std::optional<clock::time_point> until = std::nullopt);

private:
    void on_bytes(const std::uint8_t* data, std::size_t n, clock::time_point now);
    void on_frame(const frame_scanner::FRAME& frame);
    void send_reply(COMMAND_FRAME::bytes reply, const LINE_SETTINGS& line);
    void send_noise(const LINE_SETTINGS& line);
    std::optional<clock::time_point> next_deadline() const;
    void log_bytes(const char* what, const std::uint8_t* data, std::size_t n) const;
    void log(const char* format, ...) const __attribute__((format(printf, 2, 3)));

    pty_port& port_;
    virtual_module& module_;
    const VMODULE_OPTIONS& options_;
    frame_scanner scanner_;
    unsigned request_count_ = 0;
    bool noise_sent_ = false;
    clock::time_point next_noise_{};
    std::optional<text_flood> flood_;
};

}  // namespace corvel
