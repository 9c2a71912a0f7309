#include "upgrade/upgrade_transfer.hpp"

#include <algorithm>
#include <cstdio>
#include <string>

#include "lang/lang.hpp"
#include "lang/network_texts.hpp"
#include "protocol/frame.hpp"
#include "protocol/line_shortfall.hpp"

namespace corvel {

namespace {

constexpr std::size_t SUB_OFFSET = 3;
constexpr std::size_t PAYLOAD_OFFSET = 4;

std::uint32_t little_endian(const std::uint8_t* bytes, std::size_t n)
{
    std::uint32_t value = 0;
    for (std::size_t i = n; i-- > 0;)
        value = (value << 8) | bytes[i];
    return value;
}

// The status text of a failed upgrade: msg_upgrade_failed followed directly by the reason.
std::string failure_text(std::string_view reason)
{
    return current_texts.msg_upgrade_failed + std::string(reason);
}

}  // namespace

std::string upgrade_refusal(const link& port, interface_language language)
{
    if (!port.sets_line())
        return std::string(in_language(TEXT_UPGRADE_SERVER_LINE, language));
    if ((port.setup_missing() & LINE_PART_BAUD) != 0)
        return std::string(in_language(TEXT_UPGRADE_RATE_NOT_ACKNOWLEDGED, language));
    return {};
}

upgrade_transfer::upgrade_transfer(link& port, timer_service& timers, upgrade_view& view,
                                   upgrade_host& host, firmware_image& image)
    : port_(port), timers_(timers), view_(view), host_(host), image_(image)
{
}

void upgrade_transfer::start_upgrade(std::string_view image_path, std::string_view image_name)
{
    if (pausing())
        return;
    if (const std::string refusal = upgrade_refusal(port_, current_texts.language); !refusal.empty()) {
        view_.message_box(refusal);
        view_.upgrade_ended(upgrade_outcome::line_not_set);
        return;
    }
    // A fresh port: closed now, opened again after a pause for the device to settle.
    port_.close_port();
    image_path_ = image_path;
    image_name_ = image_name;
    after_pause_ = after_pause::reopen;
    timers_.arm(*this, PAUSE_TIMER, REOPEN_PAUSE_MS);
}

void upgrade_transfer::continue_start()
{
    // The main window's line format; with the rate list on "AUTO" the main line settings
    // carry the rate that probing found.
    port_.reopen();
    port_.setup(host_.main_line_settings());

    const LOAD_RESULT loaded = image_.load_image(image_path_, image_name_);
    if (loaded != LOAD_RESULT::ok) {
        const LOAD_MESSAGE message = load_message(loaded);
        if (message.in_box)
            view_.message_box(message.text);
        else
            view_.set_status_text(message.text);
        view_.upgrade_ended(upgrade_outcome::image_refused);
        return;
    }

    send_command(CMD_WRITE, UPG_ENTER);
    may_be_in_upgrade_mode_ = true;
    timers_.arm(*this, STEP_TIMER, STEP_INTERVAL_MS);

    view_.set_start_enabled(false);
    view_.set_progress_range(0, image_.block_count());
    view_.set_progress_position(1);
    view_.set_status_text(" ");
}

void upgrade_transfer::on_upgrade_frame(const std::uint8_t* data, std::size_t length)
{
    if (pausing()) {
        held_frames_.emplace_back(data, data + length);
        return;
    }
    if (length != COMMAND_FRAME::SIZE) {
        view_.message_box("size is wrong!");
        return;
    }
    if (!COMMAND_FRAME::verify(data, length))
        return;  // the step timer goes on and repeats the last frame
    timers_.stop(*this, STEP_TIMER);

    const std::optional<upgrade_outcome> ended = act_on_reply(data);
    if (ended != upgrade_outcome::bad_number && ended != upgrade_outcome::bad_checksum) {
        view_.set_progress_position(block_counter_);
        if (block_counter_ != block_count_) {
            char text[32];
            std::snprintf(text, sizeof text, "%d/%d", static_cast<int>(block_counter_),
                          static_cast<int>(block_count_));
            view_.set_status_text(text);
        }
    }
    if (ended)
        view_.upgrade_ended(*ended);
}

std::optional<upgrade_outcome> upgrade_transfer::act_on_reply(const std::uint8_t* frame)
{
    const std::uint8_t* payload = frame + PAYLOAD_OFFSET;
    switch (frame[SUB_OFFSET]) {
    case UPG_ENTER:  // the module is in upgrade mode: go to the transfer rate, then begin
        port_.setup(TRANSFER_LINE);
        block_counter_ = 0;
        after_pause_ = after_pause::begin;
        timers_.arm(*this, PAUSE_TIMER, LINE_SWITCH_PAUSE_MS);
        break;

    case UPG_BEGIN:  // (again) from block 0
        block_count_ = image_.block_count();
        send_block(0);
        block_counter_ = 1;
        timers_.arm(*this, STEP_TIMER, LONG_STEP_INTERVAL_MS);
        break;

    case UPG_BLOCK:  // block acknowledged: its number is the next block's
        if (little_endian(payload, 2) != block_counter_) {
            fail("(bad number)");
            return upgrade_outcome::bad_number;
        }
        if (block_counter_ < block_count_) {
            send_block(block_counter_);
            ++block_counter_;
        }
        timers_.arm(*this, STEP_TIMER, STEP_INTERVAL_MS);
        break;

    case UPG_LAST_BLOCK:
        send_command(CMD_READ, UPG_CHECKSUM);
        timers_.arm(*this, STEP_TIMER, LONG_STEP_INTERVAL_MS);
        break;

    case UPG_CHECKSUM:
        if (little_endian(payload, 4) != image_.image_checksum()) {
            fail("(bad checksum)");
            return upgrade_outcome::bad_checksum;
        }
        send_command(CMD_WRITE, UPG_CONFIRM, 1);
        timers_.arm(*this, STEP_TIMER, CONFIRM_INTERVAL_MS);
        break;

    case UPG_CONFIRM:
        may_be_in_upgrade_mode_ = false;
        view_.set_status_text(current_texts.msg_upgrade_ok);
        restore_main_line();
        view_.set_start_enabled(true);
        return upgrade_outcome::succeeded;

    default:  // not a step of the upgrade: wait for one
        break;
    }
    return std::nullopt;
}

void upgrade_transfer::on_step_timer()
{
    if (retry_count_ >= MAX_REPEATS) {
        timers_.stop(*this, STEP_TIMER);
        retry_count_ = 0;
        view_.set_start_enabled(true);
        char suffix[8];
        std::snprintf(suffix, sizeof suffix, "(0x%02x)", last_frame_[SUB_OFFSET]);
        view_.set_status_text(failure_text(suffix));
        // The frame goes out a last time as the exchange gives up.
        host_.send_bytes(last_frame_.data(), static_cast<std::size_t>(last_frame_length_));
        ++retry_count_;
        view_.upgrade_ended(upgrade_outcome::timed_out);
        return;
    }
    host_.send_bytes(last_frame_.data(), static_cast<std::size_t>(last_frame_length_));
    ++retry_count_;
}

void upgrade_transfer::on_timer(int id)
{
    if (id == STEP_TIMER)
        on_step_timer();
    else if (id == PAUSE_TIMER)
        on_pause_end();
}

void upgrade_transfer::on_pause_end()
{
    timers_.stop(*this, PAUSE_TIMER);
    const after_pause next = after_pause_;
    after_pause_ = after_pause::nothing;
    if (next == after_pause::reopen) {
        continue_start();
    } else if (next == after_pause::begin) {
        send_command(CMD_WRITE, UPG_BEGIN);
        timers_.arm(*this, STEP_TIMER, STEP_INTERVAL_MS);
    }
    // What arrived meanwhile is handled now, in its order (a handler may pause again).
    std::vector<std::vector<std::uint8_t>> held = std::move(held_frames_);
    held_frames_.clear();
    for (std::size_t i = 0; i < held.size(); ++i) {
        if (pausing()) {
            held_frames_.insert(held_frames_.end(), held.begin() + static_cast<std::ptrdiff_t>(i), held.end());
            break;
        }
        on_upgrade_frame(held[i].data(), held[i].size());
    }
}

void upgrade_transfer::restore_main_line() { port_.setup(host_.main_line_settings()); }

void upgrade_transfer::give_back_link()
{
    const bool port_closed_for_pause = after_pause_ == after_pause::reopen;
    abandon();
    if (port_closed_for_pause)
        port_.reopen();
    restore_main_line();
}

void upgrade_transfer::abandon()
{
    timers_.stop(*this, STEP_TIMER);
    timers_.stop(*this, PAUSE_TIMER);
    after_pause_ = after_pause::nothing;
    held_frames_.clear();
}

void upgrade_transfer::fail(std::string_view suffix)
{
    // Nothing more is sent, the step timer stays stopped and the start button disabled.
    view_.set_status_text(failure_text(suffix));
}

void upgrade_transfer::send_frame(const std::uint8_t* data, std::size_t length)
{
    host_.send_bytes(data, length);
    std::copy_n(data, length, last_frame_.begin());
    last_frame_length_ = static_cast<int>(length);
    retry_count_ = 0;
}

void upgrade_transfer::send_command(std::uint8_t cmd, std::uint8_t sub, std::uint8_t payload0)
{
    COMMAND_FRAME frame(cmd, sub);
    frame.payload[0] = payload0;
    const COMMAND_FRAME::bytes bytes = frame.encode();
    send_frame(bytes.data(), bytes.size());
}

// Block k of the image; the last one (remaining image bytes, then 0xFF) as 0x1C. An image
// of one block sends that block as the last block, so its transfer can complete.
void upgrade_transfer::send_block(std::uint32_t k)
{
    const std::uint8_t sub = k + 1 == block_count_ ? UPG_LAST_BLOCK : UPG_BLOCK;
    BLOCK_FRAME frame(CMD_WRITE, sub);
    frame.payload[0] = static_cast<std::uint8_t>(k & 0xFF);
    frame.payload[1] = static_cast<std::uint8_t>((k >> 8) & 0xFF);
    const firmware_image::BLOCK block = image_.block_data(k);
    std::copy(block.begin(), block.end(), frame.payload + 2);
    const BLOCK_FRAME::bytes bytes = frame.encode();
    send_frame(bytes.data(), bytes.size());
}

}  // namespace corvel
