// What the main window's exchanges need from the window around them. The Qt main window
// and the command line implement it; tests implement it with a recording fake.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "lang/lang.hpp"
#include "protocol/device_params.hpp"
#include "protocol/link_interfaces.hpp"

namespace corvel {

// The PC side of the line as the top row of the main window shows it at this moment.
struct PC_LINE {
    bool auto_baud = false;  // the rate list shows "AUTO": the rate is found by probing
    LINE_SETTINGS line;      // line.baud is meaningless while auto_baud is set
};

// The PC side as the window's top row gives it, from the selected positions of its lists: the
// rate list ("AUTO", which asks for probing, then the serial rates), parity, data bits and stop
// bits, each by its table (protocol/code_tables.hpp; the PC's data bits are PC_DATA_BITS_CODES).
PC_LINE pc_line_of_lists(int rate_position, int parity_position, int data_bits_position, int stop_position);

// Caption of a message box: the application's name, or `caption_prompt`.
enum class box_caption { application, prompt };

// The four configuration commands, and how one ended.
enum class command_kind { read, save, restart, factory_reset };
enum class command_outcome { success, timed_out };

// Who the module is: its model and serial number (chunks 1 and 2 of a read).
struct MODULE_IDENTITY {
    std::string model;
    std::array<std::uint8_t, 6> serial_no{};
    friend bool operator==(const MODULE_IDENTITY&, const MODULE_IDENTITY&) = default;
};
MODULE_IDENTITY identity_of(const DEVICE_PARAMS& params);

// How the check of a reopened port's module ended: the module read before is there, another
// one is, or none answered.
enum class identity_check { same, other, unanswered };

class main_view {
public:
    virtual ~main_view() = default;

    // Writes the status line: the window puts status_line_text(language_flag, message) there.
    virtual void show_status(const std::string& message) = 0;
    // A message box with one OK button.
    virtual void message_box(const std::string& text, box_caption caption) = 0;
    // The four command buttons: read, save, restart, factory reset.
    virtual void set_command_buttons_enabled(bool enabled) = 0;
    // The open/close button of the port.
    virtual void set_open_button_enabled(bool enabled) = 0;
    // The model value field.
    virtual void set_model_field(const std::string& model) = 0;
    // Puts the whole record into the controls (after a complete read).
    virtual void show_params(const DEVICE_PARAMS& params) = 0;
    // Takes the configuration from the controls into the record (before a save).
    virtual void collect_params(DEVICE_PARAMS& params) = 0;
    // Appends an entry to the test console's log; direction 'i' received, 'o' sent.
    virtual void log_traffic(const std::uint8_t* data, std::size_t length, char direction) = 0;
    // The PC-side line settings, read at the moment of use.
    virtual PC_LINE pc_line() const = 0;

    // Notices for front ends that must not parse status texts. A command ends by its final
    // reply (the kind is the one that reply acknowledges) or by the command time-out (the
    // kind is the last command started).
    virtual void command_ended(command_kind kind, command_outcome outcome) = 0;
    // A command is ending by its time-out while the line carried `bytes` bytes that were no
    // frame (traffic that a module on a busy CAN bus forwards, noise): its reply may have been
    // lost among them. Called after the failure text and before command_ended; the front end
    // says so and names its remedy (the window: traffic_failure_text).
    virtual void failed_amid_traffic(command_kind kind, std::size_t bytes) = 0;
    // The probe ended: found at `rate`, or failed with the line left at `rate`. Rate 0: the
    // rate is unknown (the line is a server's, or the server did not acknowledge the rate);
    // nothing may remember it.
    virtual void probe_ended(bool found, std::int32_t rate) = 0;
    // The identity check of a reopened port ended (main_session::check_identity); `found` is
    // what the module said (empty when it said nothing). Only a front end that reopens a
    // port starts one, or one that asks a module who it is (corvel scan).
    virtual void identity_checked(identity_check outcome, const MODULE_IDENTITY& found)
    {
        (void)outcome;
        (void)found;
    }
};

// The text of the status line for a message: "Tips->" before it in English, "提示->" in
// Chinese.
std::string status_line_text(interface_language language, const std::string& message);

}  // namespace corvel
