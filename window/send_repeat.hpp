// The console's repeat: the same bytes sent every so many milliseconds, a number of times or
// until stopped, on the core's timer service. The first send goes out at the start, the others
// one period apart on the timer's own schedule (a turn of the event loop late by less than a
// period does not push the ones after it back; one later than that costs the sends whose time
// has passed, which are not made up, and the schedule goes on from it). Each send goes through the link's queue and never waits; the
// repeat ends by itself after its last send, when the port is closed, or when the queue
// refuses a send (the line has taken nothing for long), and says why.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "protocol/link_interfaces.hpp"
#include "protocol/main_session.hpp"

namespace corvel {

// The interval, in milliseconds, and the number of sends a repeat takes (0: until stopped).
inline constexpr unsigned REPEAT_MIN_MS = 10;
inline constexpr unsigned REPEAT_MAX_MS = 3'600'000;  // an hour
inline constexpr unsigned REPEAT_COUNT_MAX = 99'999;
constexpr bool repeat_interval_ok(long long ms) { return ms >= REPEAT_MIN_MS && ms <= REPEAT_MAX_MS; }
constexpr bool repeat_count_ok(long long count) { return count >= 0 && count <= REPEAT_COUNT_MAX; }

// Why a repeat ended.
enum class repeat_end {
    done,         // the last of its sends went out
    stopped,      // the user (or the program) stopped it
    port_closed,  // the port was closed or lost, or was not open at the start
    line_full,    // the link's queue refused a send: nothing of it went out
};

class send_repeat : public timer_client {
public:
    // Where the sends go, and who hears of the end.
    class sender {
    public:
        virtual ~sender() = default;
        // Sends the bytes once (a closed port is no send: port_not_open, nothing logged).
        virtual main_session::console_send send_repeated(const std::uint8_t* data, std::size_t length) = 0;
        // The repeat has ended, after `sent` sends; called once per start.
        virtual void repeat_ended(repeat_end why, unsigned sent) = 0;
    };

    send_repeat(timer_service& timers, sender& to);
    ~send_repeat() override;
    send_repeat(const send_repeat&) = delete;
    send_repeat& operator=(const send_repeat&) = delete;

    // Sends `bytes` at once and then every `interval_ms`, `count` times in all (0: until
    // stopped). False, and nothing sent, when a repeat runs already, there are no bytes, or
    // the interval or the count is out of its range.
    bool start(std::vector<std::uint8_t> bytes, unsigned interval_ms, unsigned count);
    // Ends a running repeat (repeat_ended with `why`); nothing when none runs.
    void stop(repeat_end why = repeat_end::stopped);

    bool running() const { return running_; }
    unsigned sent() const { return sent_; }
    unsigned interval_ms() const { return interval_ms_; }

    void on_timer(int id) override;

private:
    static constexpr int REPEAT_TIMER = 1;
    void send_next();

    timer_service& timers_;
    sender& to_;
    std::vector<std::uint8_t> bytes_;
    unsigned interval_ms_ = 0;
    unsigned count_ = 0;
    unsigned sent_ = 0;
    bool running_ = false;
};

}  // namespace corvel
