#include "window/send_repeat.hpp"

#include <utility>

namespace corvel {

send_repeat::send_repeat(timer_service& timers, sender& to) : timers_(timers), to_(to) {}

send_repeat::~send_repeat() { timers_.stop(*this, REPEAT_TIMER); }

bool send_repeat::start(std::vector<std::uint8_t> bytes, unsigned interval_ms, unsigned count)
{
    if (running_ || bytes.empty() || !repeat_interval_ok(interval_ms) || !repeat_count_ok(count))
        return false;
    bytes_ = std::move(bytes);
    interval_ms_ = interval_ms;
    count_ = count;
    sent_ = 0;
    running_ = true;
    // The period runs from now: the sends fall due at the start and every period after it.
    timers_.arm(*this, REPEAT_TIMER, interval_ms_);
    send_next();
    return true;
}

void send_repeat::stop(repeat_end why)
{
    if (!running_)
        return;
    running_ = false;
    timers_.stop(*this, REPEAT_TIMER);
    to_.repeat_ended(why, sent_);
}

void send_repeat::on_timer(int id)
{
    if (id == REPEAT_TIMER && running_)
        send_next();
}

void send_repeat::send_next()
{
    switch (to_.send_repeated(bytes_.data(), bytes_.size())) {
    case main_session::console_send::sent:
        break;
    case main_session::console_send::port_not_open:
        stop(repeat_end::port_closed);
        return;
    case main_session::console_send::line_full:
        stop(repeat_end::line_full);
        return;
    }
    ++sent_;
    if (running_ && count_ != 0 && sent_ >= count_)
        stop(repeat_end::done);
}

}  // namespace corvel
