// What the firmware upgrade exchange needs from the world around it: the upgrade window
// (status line, progress bar, start button, message boxes) and the main window (its send
// path and its line settings). The Qt upgrade window and the command line implement them;
// tests implement them with recording fakes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "protocol/link_interfaces.hpp"

namespace corvel {

// How an upgrade started with the start button ended.
enum class upgrade_outcome {
    succeeded,       // the module confirmed the new firmware
    image_refused,   // the image could not be loaded; nothing was sent
    line_not_set,    // the link cannot set the transfer's line (upgrade_refusal); nothing was sent
    bad_number,      // the module acknowledged another block than the one sent
    bad_checksum,    // the module's checksum differs from the image's
    timed_out,       // a step went unanswered five times
};

class upgrade_view {
public:
    virtual ~upgrade_view() = default;
    // The window's one-line status text (control 1004).
    virtual void set_status_text(const std::string& text) = 0;
    // The progress bar (control 1003).
    virtual void set_progress_range(std::uint32_t low, std::uint32_t high) = 0;
    virtual void set_progress_position(std::uint32_t position) = 0;
    // The start button (control 1001).
    virtual void set_start_enabled(bool enabled) = 0;
    // A message box with one OK button, captioned with the application's name.
    virtual void message_box(const std::string& text) = 0;
    // Notice for front ends that must not parse status texts; comes after every other
    // call that the ending makes.
    virtual void upgrade_ended(upgrade_outcome outcome) = 0;
};

// The main window's part in an upgrade.
class upgrade_host {
public:
    virtual ~upgrade_host() = default;
    // The main window's send path: with the port closed it shows msg_port_not_open on the
    // main status line and sends nothing.
    virtual void send_bytes(const std::uint8_t* data, std::size_t length) = 0;
    // The main window's line settings at this moment: its rate list read as a number, or,
    // while that list shows "AUTO", the rate probing found; with its data bits, parity and
    // stop bits.
    virtual LINE_SETTINGS main_line_settings() const = 0;
};

}  // namespace corvel
