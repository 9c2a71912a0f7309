// The --flood stream: printable text that is not a frame, sent without end at the module's
// own line rate, as a module that chatters on its serial side would. The text repeats; its
// bytes go out in slices of about half a millisecond of line time, each when its last stop
// bit has ended, so the stream keeps the line's rate however often the main loop wakes.
// Replies and noise take the line when they go out; the stream resumes after them.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "protocol/link_interfaces.hpp"
#include "tools/vmodule/pty_port.hpp"

namespace corvel {

// The text of --flood without a value.
inline constexpr const char* DEFAULT_FLOOD_TEXT = "corvel-vmodule flood, the quick brown fox jumps over the lazy dog 0123456789\r\n";

// Why `text` cannot be a flood: empty, a character outside printable ASCII, tab, CR and LF,
// or "h:" anywhere in the repeated text (a frame's start); empty when it can.
std::string flood_text_problem(const std::string& text);

class text_flood {
public:
    using clock = std::chrono::steady_clock;

    explicit text_flood(std::string text) : text_(std::move(text)) {}

    // When the next slice is due, for the main loop's wait.
    clock::time_point next_due(clock::time_point now) const;

    // Sends the bytes whose line time at `line` has passed by `now`. When the tool does not
    // hear the module's line (`heard` false) they are lost on the line, as garbage would be.
    void pump(pty_port& port, const LINE_SETTINGS& line, bool heard, clock::time_point now);

    // The line carried something else until `now`; the stream goes on from there.
    void resume_after(clock::time_point now);

private:
    std::string text_;
    std::size_t position_ = 0;               // next byte of the text
    std::chrono::nanoseconds per_char_{0};   // line time of a byte; 0 before the first pump
    clock::time_point origin_{};             // the stream's time origin at this rate
    std::uint64_t count_ = 0;                // bytes sent since origin_
};

}  // namespace corvel
