// The dispatcher of the main window: every delivery of the link for the main window comes
// here. Frames drive the exchanges; anything else goes to the test console's log.
#include <string>

#include "lang/lang.hpp"
#include "protocol/frame.hpp"
#include "protocol/main_session.hpp"

namespace corvel {

void main_session::dispatch_frame(const std::uint8_t* data, std::size_t n)
{
    if (router_.upgrade_mode())
        return;
    if (n < 2 || data[0] != FRAME_HEAD0 || data[1] != FRAME_HEAD1) {
        on_line_data(data, n);
        return;
    }
    // Only the first 23 bytes count: of two frames delivered together only the first is handled.
    if (!COMMAND_FRAME::verify(data, n)) {
        view_.message_box(TEXT_PROTOCOL_WRONG, box_caption::application);
        return;
    }
    const std::uint8_t cmd = data[2];
    const std::uint8_t sub = data[3];
    const std::uint8_t* payload = data + 4;
    if (cmd != CMD_REPLY)
        return;
    // A reply is read by the mode in force alone, not by the command that was started.
    if (write_mode_)
        on_acknowledgement(sub);
    else
        on_read_reply(sub, payload);
}

void main_session::on_line_data(const std::uint8_t* data, std::size_t n)
{
    if (router_.upgrade_mode())
        return;
    view_.log_traffic(data, n, 'i');
}

void main_session::on_read_reply(std::uint8_t sub, const std::uint8_t* payload)
{
    if (sub < FIRST_CHUNK || sub > LAST_CHUNK)
        return;
    if (sub == FIRST_CHUNK && probe_active_) {
        probe_success(payload);
        return;
    }
    if (identity_expected_) {
        on_identity_reply(sub, payload);
        return;
    }
    apply_chunk(params_, sub, payload);
    if (sub == IDENTITY_CHUNK)
        identity_read_ = identity_of(params_);  // chunk 1 came before it
    if (sub < LAST_CHUNK) {
        request_chunk(static_cast<std::uint8_t>(sub + 1));
        return;
    }
    view_.show_status(current_texts.msg_read_ok);
    view_.show_params(params_);
    view_.set_command_buttons_enabled(true);
    stop_command_timer();
    view_.command_ended(command_kind::read, command_outcome::success);
}

void main_session::on_acknowledgement(std::uint8_t sub)
{
    switch (sub) {
    case 0:
        // The module refused the request; the command then ends by time-out.
        view_.message_box(TEXT_WRONG_CMD, box_caption::application);
        return;
    case SUB_COMMIT:
        end_write(current_texts.msg_save_ok, command_kind::save);
        return;
    case SUB_FACTORY_RESET:
        end_write(current_texts.msg_reset_ok, command_kind::factory_reset);
        return;
    case SUB_RESTART:
        end_write(current_texts.msg_restart_ok, command_kind::restart);
        return;
    case UPG_ENTER:
        view_.show_status(std::string(current_texts.msg_upgrade_mode) + "！！\r\n");
        return;
    default:
        break;
    }
    if (sub >= FIRST_WRITE_CHUNK && sub < LAST_CHUNK) {
        const auto next = static_cast<std::uint8_t>(sub + 1);
        const CHUNK chunk = build_chunk(params_, next);
        send_frame(CMD_WRITE, next, chunk.data());
        arm_command_timer();
    } else if (sub == LAST_CHUNK) {
        send_frame(CMD_WRITE, SUB_COMMIT, nullptr);
        arm_command_timer();
    }
}

void main_session::end_write(const std::string& text, command_kind kind)
{
    view_.show_status(text);
    view_.set_command_buttons_enabled(true);
    write_mode_ = false;
    stop_command_timer();
    view_.command_ended(kind, command_outcome::success);
}

}  // namespace corvel
