#include "tools/vmodule/replay_runner.hpp"

#include <algorithm>
#include <cstdio>
#include <string>
#include <utility>

#include "tools/vmodule/line_model.hpp"

namespace corvel {

namespace {

// "23 bytes 68 3a 52 01 ..." (the first eight bytes).
std::string bytes_text(const std::vector<std::uint8_t>& bytes)
{
    std::string text = std::to_string(bytes.size()) + (bytes.size() == 1 ? " byte" : " bytes");
    for (std::size_t i = 0; i < bytes.size() && i < 8; ++i) {
        char b[4];
        std::snprintf(b, sizeof b, " %02x", unsigned{bytes[i]});
        text += b;
    }
    return text + (bytes.size() > 8 ? " ..." : "");
}

}  // namespace

replay_runner::replay_runner(pty_port& port, REPLAY_SCRIPT script, bool pace, bool verbose)
    : port_(port), script_(std::move(script)), pace_(pace), verbose_(verbose)
{
    if (script_.bytes_before_first_request > 0)
        std::fprintf(stderr, "corvel-vmodule: replay: the %zu bytes received before the first request are not replayed\n",
                     script_.bytes_before_first_request);
}

std::chrono::nanoseconds replay_runner::line_time(std::size_t bytes) const
{
    if (!pace_)
        return std::chrono::nanoseconds(0);
    return char_time(port_.tool_line()) * static_cast<long long>(bytes);
}

std::optional<replay_runner::clock::time_point> replay_runner::next_deadline() const
{
    std::optional<clock::time_point> when;
    if (!pending_.empty())
        when = pending_.front().start;
    if (!gathered_.empty() && (!when || last_byte_ + QUIET_LIMIT < *when))
        when = last_byte_ + QUIET_LIMIT;
    return when;
}

void replay_runner::run(const volatile std::sig_atomic_t& stop, const sigset_t& wait_mask)
{
    std::uint8_t buffer[4096];
    while (stop == 0) {
        const long n = port_.wait_and_read(next_deadline(), wait_mask, buffer, sizeof buffer);
        if (n < 0)
            break;
        if (n > 0)
            on_bytes(buffer, static_cast<std::size_t>(n), clock::now());
        const clock::time_point now = clock::now();
        if (!gathered_.empty() && now >= last_byte_ + QUIET_LIMIT)
            take_request(gathered_.size());  // fewer bytes than recorded, and nothing more comes
        send_due(clock::now());
    }
}

void replay_runner::on_bytes(const std::uint8_t* data, std::size_t n, clock::time_point now)
{
    if (gathered_.empty())
        first_byte_ = now;
    last_byte_ = now;
    gathered_.insert(gathered_.end(), data, data + n);
    while (next_ < script_.exchanges.size() && !gathered_.empty() &&
           gathered_.size() >= script_.exchanges[next_].request.size())
        take_request(std::max<std::size_t>(1, script_.exchanges[next_].request.size()));
    if (next_ >= script_.exchanges.size() && !gathered_.empty()) {
        if (!end_said_)
            std::fprintf(stderr,
                         "corvel-vmodule: replay: the recording ends after request %zu; what comes now is not "
                         "answered\n",
                         script_.exchanges.size());
        end_said_ = true;
        gathered_.clear();
    }
}

void replay_runner::take_request(std::size_t length)
{
    if (next_ >= script_.exchanges.size()) {
        gathered_.clear();
        return;
    }
    const std::vector<std::uint8_t> request(gathered_.begin(), gathered_.begin() + static_cast<long>(length));
    gathered_.erase(gathered_.begin(), gathered_.begin() + static_cast<long>(length));
    const clock::time_point came = first_byte_;
    first_byte_ = last_byte_;  // the rest, if any, came with the last piece
    const REPLAY_EXCHANGE& exchange = script_.exchanges[next_++];
    if (request != exchange.request)
        std::fprintf(stderr, "corvel-vmodule: replay: request %zu differs from the recording: %s came, %s recorded\n",
                     next_, bytes_text(request).c_str(), bytes_text(exchange.request).c_str());
    const LINE_SETTINGS tool = port_.tool_line();
    if (exchange.line && !lines_match(tool, *exchange.line))
        std::fprintf(stderr, "corvel-vmodule: replay: request %zu came at %s, the recorded one at %s\n", next_,
                     line_format_text(tool).c_str(), line_format_text(*exchange.line).c_str());
    if (verbose_)
        std::fprintf(stderr, "vmodule: replay #%zu: rx %s, %zu %s\n", next_, bytes_text(request).c_str(),
                     exchange.replies.size(), exchange.replies.size() == 1 ? "reply" : "replies");

    // Each reply starts when the recorded one ended, less its own line time; never before the
    // line is free of the replies before it.
    clock::time_point previous_end = came;
    for (const REPLAY_REPLY& reply : exchange.replies) {
        const auto own = line_time(reply.bytes.size());
        clock::time_point start = previous_end;
        if (pace_)
            start += std::chrono::duration_cast<clock::duration>(reply.after) - own;
        start = std::max({start, previous_end, line_free_});
        pending_.push_back({start, reply.bytes});
        previous_end = start + own;
        line_free_ = previous_end;
    }
}

void replay_runner::send_due(clock::time_point now)
{
    while (!pending_.empty() && pending_.front().start <= now) {
        const PENDING reply = std::move(pending_.front());
        pending_.pop_front();
        if (verbose_)
            std::fprintf(stderr, "vmodule: replay tx %s\n", bytes_text(reply.bytes).c_str());
        port_.send(reply.bytes.data(), reply.bytes.size(), port_.tool_line(), pace_);
        now = clock::now();
    }
}

}  // namespace corvel
