#include "tools/vmodule/text_flood.hpp"

#include <algorithm>
#include <vector>

#include "tools/vmodule/line_model.hpp"

namespace corvel {

namespace {

constexpr std::chrono::microseconds SLICE_TIME{500};
// A loop that woke this late makes up at most this much; the rest of the gap is not sent.
constexpr std::chrono::milliseconds MAX_CATCH_UP{50};

}  // namespace

std::string flood_text_problem(const std::string& text)
{
    if (text.empty())
        return "the text is empty";
    for (const char c : text)
        if (!((c >= 0x20 && c < 0x7F) || c == '\t' || c == '\r' || c == '\n'))
            return "only printable ASCII, tab, CR and LF may be sent";
    const std::string repeated = text + text.front();
    if (repeated.find("h:") != std::string::npos)
        return "the text must not hold \"h:\" (the start of a frame), also where it repeats";
    return {};
}

text_flood::clock::time_point text_flood::next_due(clock::time_point now) const
{
    if (per_char_.count() <= 0)
        return now;
    const auto slice = std::max<std::int64_t>(1, (SLICE_TIME + per_char_ - std::chrono::nanoseconds(1)) / per_char_);
    return origin_ + per_char_ * static_cast<std::int64_t>(count_ + static_cast<std::uint64_t>(slice));
}

void text_flood::resume_after(clock::time_point now)
{
    origin_ = now;
    count_ = 0;
}

void text_flood::pump(pty_port& port, const LINE_SETTINGS& line, bool heard, clock::time_point now)
{
    const std::chrono::nanoseconds per_char = char_time(line);
    if (per_char.count() <= 0)
        return;
    if (per_char != per_char_) {  // the first pump, or the module's line changed
        per_char_ = per_char;
        resume_after(now);
        return;
    }
    const auto due = static_cast<std::uint64_t>(std::max<std::int64_t>(0, (now - origin_) / per_char_));
    if (due <= count_)
        return;
    const auto most = static_cast<std::uint64_t>(std::max<std::int64_t>(1, MAX_CATCH_UP / per_char_));
    if (due - count_ > most)
        count_ = due - most;
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(due - count_));
    for (std::uint8_t& b : bytes) {
        b = static_cast<std::uint8_t>(text_[position_]);
        position_ = (position_ + 1) % text_.size();
    }
    if (heard)
        port.write_available(bytes.data(), bytes.size());  // what a slow reader cannot take is lost
    count_ = due;
}

}  // namespace corvel
