// Port events, the send path and the four configuration commands of the main window.
#include "protocol/main_session.hpp"

#include "lang/added_texts.hpp"
#include "lang/lang.hpp"
#include "protocol/frame.hpp"

namespace corvel {

main_session::main_session(link& port, timer_service& timers, rx_router& router, main_view& view)
    : port_(port), timers_(timers), router_(router), view_(view)
{
    router_.set_main_receiver(this);
}

main_session::~main_session()
{
    timers_.stop(*this, PROBE_TIMER);
    timers_.stop(*this, COMMAND_TIMER);
    if (router_.main_receiver() == this)
        router_.set_main_receiver(nullptr);
}

void main_session::on_delivery(const std::uint8_t* data, std::size_t length) { dispatch_frame(data, length); }

void main_session::on_timer(int id)
{
    if (id == PROBE_TIMER)
        on_probe_timer();
    else if (id == COMMAND_TIMER)
        on_command_timeout();
}

// --- Port -----------------------------------------------------------------------------

void main_session::on_port_opened()
{
    const PC_LINE pc = view_.pc_line();
    if (pc.auto_baud)
        start_probe();
    else
        setup_line(pc.line.baud);
    view_.show_status(current_texts.msg_port_opened);
}

void main_session::on_port_open_failed() { view_.show_status(current_texts.msg_port_unavailable); }

void main_session::on_port_closing()
{
    // A probe cannot go on without its port; it ends here without a verdict. So does an
    // identity check: the port it checks is going.
    timers_.stop(*this, PROBE_TIMER);
    probe_active_ = false;
    if (identity_expected_) {
        identity_expected_.reset();
        stop_command_timer();
        view_.set_command_buttons_enabled(true);
    }
}

main_session::line_change main_session::on_line_changed(bool rate_list)
{
    if (!port_.port_is_open())
        return line_change::port_closed;
    const PC_LINE pc = view_.pc_line();
    if (rate_list && pc.auto_baud)
        return line_change::auto_at_next_opening;
    if (rate_list && probe_active_) {
        // The user has chosen the rate the probe was looking for.
        timers_.stop(*this, PROBE_TIMER);
        probe_active_ = false;
        view_.set_open_button_enabled(true);
    }
    // With "AUTO" shown, the line keeps the rate it has (the one probing found).
    setup_line(main_line_settings().baud);
    return line_change::applied;
}

void main_session::setup_line(std::int32_t baud)
{
    LINE_SETTINGS line = view_.pc_line().line;
    line.baud = baud;
    port_.setup(line);
    line_rate_ = baud;
}

LINE_SETTINGS main_session::main_line_settings() const
{
    const PC_LINE pc = view_.pc_line();
    LINE_SETTINGS line = pc.line;
    if (pc.auto_baud) {
        // The rate probing found. When no probe has run on this port (it was opened at a
        // fixed rate and the list was switched to "AUTO" later), the rate the line was last
        // set to, and failing that the first rate a probe tries.
        if (probe_index_ != 0)
            line.baud = probe_order_[probe_index_];
        else if (line_rate_ != 0)
            line.baud = line_rate_;
        else
            line.baud = probe_order(remembered_rate_)[1];
    }
    return line;
}

// --- Send path ------------------------------------------------------------------------

bool main_session::port_open_or_report()
{
    if (port_.port_is_open())
        return true;
    view_.show_status(current_texts.msg_port_not_open);
    return false;
}

bool main_session::send_bytes(const std::uint8_t* data, std::size_t n)
{
    return port_open_or_report() && port_.write_bytes(data, n);
}

main_session::console_send main_session::send_console_bytes(const std::uint8_t* data, std::size_t n)
{
    if (!port_open_or_report())
        return console_send::port_not_open;
    return port_.write_bytes(data, n) ? console_send::sent : console_send::line_full;
}

void main_session::send_frame(std::uint8_t cmd, std::uint8_t sub, const std::uint8_t* payload)
{
    const COMMAND_FRAME::bytes frame = make_frame(cmd, sub, payload);
    send_bytes(frame.data(), frame.size());
}

void main_session::request_chunk(std::uint8_t sub)
{
    send_frame(CMD_READ, sub, nullptr);
    arm_command_timer();
}

void main_session::arm_command_timer()
{
    exchange_waiting_ = true;
    timers_.arm(*this, COMMAND_TIMER, reply_timeout_ms());
}

void main_session::stop_command_timer()
{
    exchange_waiting_ = false;
    timers_.stop(*this, COMMAND_TIMER);
}

// --- Commands -------------------------------------------------------------------------
// Every handler sends its request before it sets write_mode and pending_command: the reply
// cannot overtake them, as deliveries are handled only after the handler has returned.

void main_session::on_read_params()
{
    if (!port_open_or_report())
        return;
    begin_command(command_kind::read);
    view_.set_command_buttons_enabled(false);
    view_.show_status("");
    request_chunk(FIRST_CHUNK);
}

void main_session::on_save_params()
{
    if (!port_open_or_report())
        return;
    view_.collect_params(params_);
    const CHUNK chunk = build_chunk(params_, FIRST_WRITE_CHUNK);
    send_frame(CMD_WRITE, FIRST_WRITE_CHUNK, chunk.data());
    view_.set_command_buttons_enabled(false);
    view_.show_status("");
    arm_command_timer();
    begin_command(command_kind::save);
    write_mode_ = true;
}

// Restart and factory reset start even with the port closed: send_bytes reports it, the
// cleared status line replaces the notice, and the command ends by time-out.
void main_session::start_action(std::uint8_t sub, command_kind kind)
{
    send_frame(CMD_WRITE, sub, nullptr);
    view_.set_command_buttons_enabled(false);
    view_.show_status("");
    write_mode_ = true;
    begin_command(kind);
    arm_command_timer();
}

void main_session::on_restart() { start_action(SUB_RESTART, command_kind::restart); }

void main_session::on_factory_reset() { start_action(SUB_FACTORY_RESET, command_kind::factory_reset); }

const std::string& main_session::failure_text(command_kind kind)
{
    switch (kind) {
    case command_kind::read:
        return current_texts.msg_read_failed;
    case command_kind::save:
        return current_texts.msg_save_failed;
    case command_kind::restart:
        return current_texts.msg_restart_failed;
    case command_kind::factory_reset:
        break;
    }
    return current_texts.msg_reset_failed;
}

void main_session::begin_command(command_kind kind)
{
    pending_command_ = kind;
    bytes_read_at_start_ = router_.bytes_read();
    frame_bytes_at_start_ = router_.frame_bytes();
}

std::size_t main_session::line_data_during_command() const
{
    // A frame completed after the start may have begun before it: never below nothing.
    const std::uint64_t read = router_.bytes_read() - bytes_read_at_start_;
    const std::uint64_t frames = router_.frame_bytes() - frame_bytes_at_start_;
    return read > frames ? static_cast<std::size_t>(read - frames) : 0;
}

void main_session::on_command_timeout()
{
    if (identity_expected_) {
        end_identity_check(identity_check::unanswered);
        return;
    }
    view_.set_command_buttons_enabled(true);
    // Before the first command there is no failure to name: the status line stays.
    if (pending_command_)
        view_.show_status(failure_text(*pending_command_));
    write_mode_ = false;
    stop_command_timer();
    if (!pending_command_)
        return;
    if (const std::size_t other = line_data_during_command(); other > 0)
        view_.failed_amid_traffic(*pending_command_, other);
    view_.command_ended(*pending_command_, command_outcome::timed_out);
}

std::string traffic_failure_text(command_kind kind, std::size_t bytes, interface_language language)
{
    std::string failure = main_session::failure_text(kind);
    while (!failure.empty() && (failure.back() == '\n' || failure.back() == '\r'))
        failure.pop_back();
    return with_arguments(in_language(TEXT_FAILED_AMID_TRAFFIC, language), {failure, std::to_string(bytes)});
}

// --- Identity check -------------------------------------------------------------------

void main_session::check_identity(const MODULE_IDENTITY& expected, bool model_known)
{
    if (!port_.port_is_open())
        return;
    // A command that was waiting when the port went has lost its reply with the port.
    if (exchange_waiting_ && !identity_expected_)
        on_command_timeout();
    write_mode_ = false;
    identity_expected_ = expected;
    identity_found_ = {};
    view_.set_command_buttons_enabled(false);
    if (model_known) {
        identity_found_.model = params_.model;
        request_chunk(IDENTITY_CHUNK);
        return;
    }
    request_chunk(FIRST_CHUNK);
}

void main_session::on_identity_reply(std::uint8_t sub, const std::uint8_t* payload)
{
    if (sub != FIRST_CHUNK && sub != IDENTITY_CHUNK)
        return;
    apply_chunk(identity_found_, sub, payload);
    if (sub == FIRST_CHUNK) {
        request_chunk(IDENTITY_CHUNK);
        return;
    }
    end_identity_check(identity_of(identity_found_) == *identity_expected_ ? identity_check::same : identity_check::other);
}

void main_session::end_identity_check(identity_check outcome)
{
    identity_expected_.reset();
    stop_command_timer();
    view_.set_command_buttons_enabled(true);
    const MODULE_IDENTITY found = outcome == identity_check::unanswered ? MODULE_IDENTITY{} : identity_of(identity_found_);
    view_.identity_checked(outcome, found);
}

}  // namespace corvel
