// The firmware upgrade exchange with the module: stop-and-wait, driven by the sub-command
// of each reply. The module is asked to enter its upgrade mode at the current line rate;
// then the line goes to 115200 8N1, the image goes out in numbered 128-byte blocks, the
// module's checksum of what it received is compared with the image's, and the new
// firmware is confirmed. A step timer repeats an unanswered frame four times and gives up
// at its fifth expiry.
//
//   sent                          reply awaited                 step timer
//   enter 'W' 0x19 (old rate)     0x19                          2000 ms
//   begin 'W' 0x1A (115200)       0x1A                          2000 ms
//   block 0 'W' 0x1B              0x1B acknowledging 1          4000 ms
//   block k 'W' 0x1B              0x1B acknowledging k + 1      2000 ms
//   last block 'W' 0x1C           0x1C                          2000 ms
//   checksum request 'R' 0x1D     0x1D with the module's sum    4000 ms
//   confirm 'W' 0x1E              0x1E                          3000 ms
//
// Block numbers and the module's checksum travel little-endian. Replies are looked at only
// by their sub-command, so a repeated or late reply is acted on again.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "lang/lang.hpp"
#include "protocol/link_interfaces.hpp"
#include "upgrade/firmware_image.hpp"
#include "upgrade/upgrade_view.hpp"

namespace corvel {

// The line while the blocks travel: 115200 bit/s, 8 data bits, no parity, 1 stop bit (8N1).
// The module listens there from its answer to the enter request until an upgrade completes.
inline constexpr LINE_SETTINGS TRANSFER_LINE{115200, 8, 0, 0};

// Why the firmware cannot be upgraded through `port`, in `language`; empty when it can. The
// transfer switches the line to TRANSFER_LINE: a link that does not set the line (a raw TCP
// port, whose line is its server's) cannot, and where the server did not acknowledge the
// rate set last, the switch cannot be trusted either.
std::string upgrade_refusal(const link& port, interface_language language);

class upgrade_transfer : public frame_receiver, public timer_client {
public:
    // Timer 1 of the upgrade window; at most one step is guarded at a time.
    static constexpr int STEP_TIMER = 1;
    // The two pauses of the exchange (after the port's reopening, after the switch to the
    // transfer rate) are timers too, so that the window never waits in a handler. Frames
    // that arrive during a pause are held and handled when it ends, in their order.
    static constexpr int PAUSE_TIMER = 2;

    static constexpr unsigned STEP_INTERVAL_MS = 2000;
    static constexpr unsigned LONG_STEP_INTERVAL_MS = 4000;    // after block 0 and the checksum request
    static constexpr unsigned CONFIRM_INTERVAL_MS = 3000;
    static constexpr unsigned REOPEN_PAUSE_MS = 500;           // after the port's reopening
    static constexpr unsigned LINE_SWITCH_PAUSE_MS = 100;      // after switching to TRANSFER_LINE
    static constexpr std::uint8_t MAX_REPEATS = 4;             // a step gives up at the fifth expiry

    // `port` is used for reopening and line setup; `image` is the image buffer that the
    // main window's side lends, which keeps the last image loaded.
    upgrade_transfer(link& port, timer_service& timers, upgrade_view& view, upgrade_host& host,
                     firmware_image& image);

    // The start button: closes the port, and 500 ms later reopens it, sets the main line
    // settings, loads the chosen file (full path and file-name part, UTF-8) and asks the
    // module to enter upgrade mode. A start while another start's pause runs is ignored. A
    // port that cannot carry the transfer (upgrade_refusal) is refused at once, in a message
    // box, with nothing sent and the port left as it was (upgrade_outcome::line_not_set).
    void start_upgrade(std::string_view image_path, std::string_view image_name);

    // One received frame of the upgrade (a delivery to the upgrade receiver).
    void on_upgrade_frame(const std::uint8_t* data, std::size_t length);
    // Expiry of STEP_TIMER.
    void on_step_timer();

    // Sets the port's line back to the main window's settings (after success, and whenever
    // the upgrade gives the link back to the main window).
    void restore_main_line();

    // Stops the step timer and any pause, abandoning a running exchange.
    void abandon();

    // The upgrade gives the link back to the main window (its window closes), at any moment:
    // the exchange is abandoned, a port that the start closed for its pause is opened again
    // now, and the line gets the main window's settings.
    void give_back_link();

    // True while one of the two pauses runs.
    bool pausing() const { return after_pause_ != after_pause::nothing; }

    // True from the moment the enter frame went out until the module confirmed the new
    // firmware: the module may be waiting in its upgrade mode (at TRANSFER_LINE), answering
    // nothing but the upgrade. An exchange abandoned or failed in this state leaves it so.
    bool module_may_be_in_upgrade_mode() const { return may_be_in_upgrade_mode_; }

    void on_delivery(const std::uint8_t* data, std::size_t length) override { on_upgrade_frame(data, length); }
    void on_timer(int id) override;

    // Blocks sent so far (the number of the next block); it keeps its value into the next
    // transfer.
    std::uint32_t block_counter() const { return block_counter_; }

private:
    enum class after_pause { nothing, reopen, begin };
    void on_pause_end();
    // The rest of the start, once the port has had its pause.
    void continue_start();
    void send_frame(const std::uint8_t* data, std::size_t length);
    void send_command(std::uint8_t cmd, std::uint8_t sub, std::uint8_t payload0 = 0);
    void send_block(std::uint32_t k);
    // Handles a valid reply; gives the outcome when it ends the upgrade.
    std::optional<upgrade_outcome> act_on_reply(const std::uint8_t* frame);
    // The bad-number and bad-checksum failures: the failure text with its suffix.
    void fail(std::string_view suffix);

    link& port_;
    timer_service& timers_;
    upgrade_view& view_;
    upgrade_host& host_;
    firmware_image& image_;

    std::uint32_t block_counter_ = 0;
    std::uint32_t block_count_ = 0;
    std::array<std::uint8_t, 256> last_frame_{};
    int last_frame_length_ = 0;
    std::uint8_t retry_count_ = 0;

    bool may_be_in_upgrade_mode_ = false;
    after_pause after_pause_ = after_pause::nothing;
    std::string image_path_;
    std::string image_name_;
    std::vector<std::vector<std::uint8_t>> held_frames_;
};

}  // namespace corvel
