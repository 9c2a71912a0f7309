// The baud probe: with the PC side set to "AUTO", the tool tries the 16 rates one after the
// other, sending a device-information request at each, until the module answers or all have
// been tried: in the order of PROBE_RATES, or with the rate remembered for the port first.
//
// A link that does not set the line (a raw TCP port, whose line is its server's) gets one
// probe at whatever line the server has: trying rates it cannot set would claim a rate it
// never had. A module that answers there, or at a rate the server did not acknowledge, is
// found at an unknown rate (probe_ended with rate 0), which nobody may remember.
#include <algorithm>
#include <string>

#include "lang/lang.hpp"
#include "lang/network_texts.hpp"
#include "protocol/frame.hpp"
#include "protocol/line_shortfall.hpp"
#include "protocol/main_session.hpp"

namespace corvel {

void main_session::start_probe()
{
    view_.set_open_button_enabled(false);
    probe_index_ = 0;
    probe_order_ = probe_order(remembered_rate_);
    timers_.arm(*this, PROBE_TIMER, PROBE_START_DELAY_MS);
}

// 'R' 1 with sixteen 0xAA bytes; the module answers it like the read request of chunk 1.
void main_session::send_probe()
{
    COMMAND_FRAME probe(CMD_READ, FIRST_CHUNK, 0xAA);
    const COMMAND_FRAME::bytes frame = probe.encode();
    send_bytes(frame.data(), frame.size());
}

void main_session::on_probe_timer()
{
    if (probe_index_ == 0)
        at_server_line_ = !port_.sets_line();
    if (at_server_line_) {
        probe_at_server_line();
        return;
    }
    probe_active_ = true;
    const std::int32_t rate = probe_order_[probe_index_ + 1];
    setup_line(rate);
    view_.show_status(std::string(current_texts.msg_probing) + std::to_string(rate) + "\r\n");
    send_probe();
    ++probe_index_;
    // A reply time-out set for a slow module stretches the wait for each probe to it.
    timers_.arm(*this, PROBE_TIMER, std::max(probe_wait_ms(probe_order_[probe_index_]), reply_timeout_.value_or(0)));
    // The last rate gets no wait: failure is declared at once, and a late reply to this
    // probe is then an ordinary device-information reply.
    if (probe_index_ == PROBE_TRIES) {
        probe_active_ = false;
        timers_.stop(*this, PROBE_TIMER);
        view_.set_open_button_enabled(true);
        view_.show_status(current_texts.msg_probe_failed);
        view_.probe_ended(false, rate);
    }
}

void main_session::probe_at_server_line()
{
    if (probe_index_ > 0) {
        // The one probe went unanswered.
        probe_active_ = false;
        timers_.stop(*this, PROBE_TIMER);
        view_.set_open_button_enabled(true);
        view_.show_status(current_texts.msg_probe_failed);
        view_.probe_ended(false, 0);
        return;
    }
    probe_active_ = true;
    view_.show_status(std::string(in_language(TEXT_PROBING_SERVER_LINE, current_texts.language)));
    send_probe();
    probe_index_ = 1;
    // The server's line may be the slowest of all: the longest wait of any rate.
    unsigned wait = 0;
    for (std::size_t i = 1; i < PROBE_RATES.size(); ++i)
        wait = std::max(wait, probe_wait_ms(PROBE_RATES[i]));
    timers_.arm(*this, PROBE_TIMER, std::max(wait, reply_timeout_.value_or(0)));
}

void main_session::probe_success(const std::uint8_t* payload)
{
    timers_.stop(*this, PROBE_TIMER);
    probe_active_ = false;
    // The rate counts only where it is in force: set by the link and, on a network port,
    // acknowledged by the server.
    const std::int32_t tried = probe_order_[probe_index_];
    const bool known = !at_server_line_ && (port_.setup_missing() & LINE_PART_BAUD) == 0;
    const std::int32_t rate = known ? tried : 0;
    const interface_language language = current_texts.language;
    const std::string rate_text =
        known            ? std::to_string(rate)
        : at_server_line_ ? std::string(in_language(TEXT_RATE_OF_SERVER, language))
                         : with_arguments(in_language(TEXT_RATE_NOT_ACKNOWLEDGED, language),
                                          {std::to_string(tried) + " bit/s"});
    view_.show_status(std::string(current_texts.msg_probe_success) + rate_text + "\r\n");
    apply_chunk(params_, FIRST_CHUNK, payload);
    view_.set_open_button_enabled(true);
    view_.set_model_field(params_.model);
    view_.probe_ended(true, rate);
}

}  // namespace corvel
