// The baud probe: with the PC side set to "AUTO", the tool tries the 16 rates one after the
// other, sending a device-information request at each, until the module answers or all have
// been tried: in the order of PROBE_RATES, or with the rate remembered for the port first.
#include <algorithm>
#include <string>

#include "lang/lang.hpp"
#include "protocol/frame.hpp"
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

void main_session::probe_success(const std::uint8_t* payload)
{
    timers_.stop(*this, PROBE_TIMER);
    probe_active_ = false;
    const std::int32_t rate = probe_order_[probe_index_];
    view_.show_status(std::string(current_texts.msg_probe_success) + std::to_string(rate) + "\r\n");
    apply_chunk(params_, FIRST_CHUNK, payload);
    view_.set_open_button_enabled(true);
    view_.set_model_field(params_.model);
    view_.probe_ended(true, rate);
}

}  // namespace corvel
