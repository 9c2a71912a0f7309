// --replay FILE: the module answers as a recorded module did. Each request that comes takes the
// recording's next exchange, in order: once as many bytes have come as the recorded request
// held (or the line has been quiet for QUIET_LIMIT with fewer), the recorded replies go out,
// each after the time the recorded one took (less its own line time, which the paced sending
// adds again) at the line the tool has set. A request that differs from the recorded one, or
// comes at another line, is said on standard error and answered all the same; past the end of
// the recording nothing is answered. Without pacing the replies go out at once.
#pragma once

#include <signal.h>

#include <chrono>
#include <csignal>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <optional>
#include <vector>

#include "tools/vmodule/pty_port.hpp"
#include "tools/vmodule/replay_script.hpp"

namespace corvel {

class replay_runner {
public:
    using clock = std::chrono::steady_clock;
    static constexpr std::chrono::milliseconds QUIET_LIMIT{100};

    replay_runner(pty_port& port, REPLAY_SCRIPT script, bool pace, bool verbose);

    // Runs until `stop` is set by a signal handler; the stop signals must be blocked by the
    // caller, `wait_mask` is the mask in force while the loop waits.
    void run(const volatile std::sig_atomic_t& stop, const sigset_t& wait_mask);

private:
    struct PENDING {
        clock::time_point start;  // when its first byte goes out
        std::vector<std::uint8_t> bytes;
    };

    void on_bytes(const std::uint8_t* data, std::size_t n, clock::time_point now);
    void take_request(std::size_t length);
    void send_due(clock::time_point now);
    std::optional<clock::time_point> next_deadline() const;
    std::chrono::nanoseconds line_time(std::size_t bytes) const;

    pty_port& port_;
    const REPLAY_SCRIPT script_;
    const bool pace_;
    const bool verbose_;
    std::size_t next_ = 0;                    // the next exchange
    std::vector<std::uint8_t> gathered_;      // the request coming in
    clock::time_point first_byte_{};          // of the request coming in
    clock::time_point last_byte_{};
    std::deque<PENDING> pending_;             // replies to go out, in order
    clock::time_point line_free_{};           // when the last reply scheduled has gone out
    bool end_said_ = false;
};

}  // namespace corvel
