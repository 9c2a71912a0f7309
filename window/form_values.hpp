// The configuration form's model: FORM_STATE holds what the main window's configuration
// controls show (list positions, check states, texts, enabled states, the custom bit timing),
// and the window only renders it and updates it from the user's edits. collect_params takes
// it into the record before a save; show_params puts the record into it after a complete
// read. Also the rules that tie the conversion and CAN controls together. The filters have a
// model of their own (window/filter_rows).
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "lang/module_text.hpp"
#include "protocol/code_tables.hpp"
#include "protocol/device_params.hpp"
#include "timing/bit_timing.hpp"
#include "window/main_controls.hpp"

namespace corvel {

// What the configuration controls hold. Positions are -1 when nothing is selected. The
// defaults are the window's state after start-up.
struct FORM_STATE {
    // Selected positions of the combo boxes.
    int uart_rate_position = -1;       // uart_rate_list
    int uart_parity_position = -1;     // uart_parity_list
    int uart_data_bits_position = -1;  // uart_data_bits_list
    int uart_stop_position = -1;       // uart_stop_list
    int can_rate_position = -1;        // can_rate_list
    int frame_type_position = -1;      // frame_type_list
    int mode_position = -1;            // mode_list
    int direction_position = -1;       // direction_list
    int id_offset_position = 0;        // id_offset_list, its only item preselected
    int id_length_position = -1;       // id_length_list

    // Check states.
    bool frame_info_checked = false;   // frame_info_check
    bool frame_id_checked = false;     // frame_id_check
    // filter_enable_check (hidden): the code it mirrors, whatever it is (FILTER_ENABLE_CODES: a
    // code outside the table shows partly checked and is saved back as it was read).
    std::uint8_t filter_enable_code = FILTER_ENABLE_CODES.unchosen;

    // Texts.
    std::string can_id_text;           // can_id_edit
    std::string register_text;         // register_edit (hidden)
    std::string model_text = "...";    // model_field
    std::string fw_version_text = "...";  // fw_version_field
    std::string serial_no_text = "...";   // serial_no_field
    std::string rate_label;            // custom_rate_label: the custom timing's rate, once shown
    BIT_TIMING custom_timing;          // what the custom baud-rate dialog edits; a save sends it

    // Enabled states.
    bool custom_rate_enabled = false;  // custom_rate_button
    bool register_enabled = true;      // register_edit
    bool frame_info_enabled = true;    // frame_info_check
    bool frame_id_enabled = true;      // frame_id_check
    bool id_offset_enabled = false;    // id_offset_list
    bool id_length_enabled = true;     // id_length_list

    friend bool operator==(const FORM_STATE&, const FORM_STATE&) = default;
};

// The configuration lists in the window's order: the control, the table of its codes, the
// position the form keeps, and the field of the record it shows.
struct FORM_LIST {
    int control;
    const CODE_TABLE* codes;
    int FORM_STATE::*position;
    std::uint8_t DEVICE_PARAMS::*field;
};
inline constexpr FORM_LIST FORM_LISTS[] = {
    {main_controls::uart_rate_list, &UART_RATE_CODES, &FORM_STATE::uart_rate_position, &DEVICE_PARAMS::uart_rate_code},
    {main_controls::uart_parity_list, &UART_PARITY_CODES, &FORM_STATE::uart_parity_position,
     &DEVICE_PARAMS::uart_parity_code},
    {main_controls::uart_data_bits_list, &UART_DATA_BITS_CODES, &FORM_STATE::uart_data_bits_position,
     &DEVICE_PARAMS::uart_data_bits},
    {main_controls::uart_stop_list, &UART_STOP_CODES, &FORM_STATE::uart_stop_position, &DEVICE_PARAMS::uart_stop_code},
    {main_controls::can_rate_list, &CAN_RATE_CODES, &FORM_STATE::can_rate_position, &DEVICE_PARAMS::can_rate_code},
    {main_controls::frame_type_list, &FRAME_TYPE_CODES, &FORM_STATE::frame_type_position, &DEVICE_PARAMS::frame_type},
    {main_controls::mode_list, &CONV_MODE_CODES, &FORM_STATE::mode_position, &DEVICE_PARAMS::conv_mode},
    {main_controls::direction_list, &CONV_DIRECTION_CODES, &FORM_STATE::direction_position,
     &DEVICE_PARAMS::conv_direction},
    {main_controls::id_offset_list, &ID_OFFSET_CODES, &FORM_STATE::id_offset_position, &DEVICE_PARAMS::id_offset},
    {main_controls::id_length_list, &ID_LENGTH_CODES, &FORM_STATE::id_length_position, &DEVICE_PARAMS::id_length},
};

// Takes the form into the record: every configuration field and the custom timing. A list that
// shows nothing gives its table's unchosen code (can_rate_code 255, conv_mode 0). Not taken: the identity and uart_reserved (and the
// filters, which collect_filters takes).
void collect_params(const FORM_STATE& form, DEVICE_PARAMS& params);

// The control number of the first configuration list that shows no selection, in the order
// of the window (serial side, CAN side, conversion); 0 when every list has one. A save from
// such a form would send codes outside every list (serial rate code 1, CAN rate code 255,
// mode 0), which can leave the module unreachable, so the window refuses it.
int first_unselected_list(const FORM_STATE& form);

// The control numbers of the configuration controls whose value differs between two forms,
// in the order of the window (serial side, CAN side, conversion): the lists by their
// positions, the hexadecimal edits by the numbers they hold (so "7ff" and "7FF" are one value),
// the check boxes, and the custom timing (shown by custom_rate_label). The identity and the enabled states
// are no values the user sets.
std::vector<int> changed_controls(const FORM_STATE& before, const FORM_STATE& after);

// A profile imported into the form: `shown` is the record the form gives (collect_params),
// `imported` the profile laid over it. Each field the profile changed goes into the form as
// show_params puts it (with the mode rules and the custom rate button); every other control
// keeps its state, so a list that shows nothing still shows nothing, and the identity stays.
void import_params(const DEVICE_PARAMS& shown, const DEVICE_PARAMS& imported, FORM_STATE& form);

// Puts the record into the form: identity texts (as lang/module_text reads the module's bytes),
// selections (a code outside its table shows what the table says: mostly nothing), hexadecimal
// texts, the mode rules, the custom timing and its actual rate in custom_rate_label (empty
// when the timing has no rate).
void show_params(const DEVICE_PARAMS& params, FORM_STATE& form);

// The custom baud-rate dialog was accepted with `timing`: the form keeps it and custom_rate_label shows
// its rate.
void accept_custom_timing(const BIT_TIMING& timing, FORM_STATE& form);

// Conversion mode rules: frame_info_check, frame_id_check, id_offset_list and id_length_list
// disabled, then mode 1 enables the two check boxes, mode 2 id_length_list; id_offset_list is
// never enabled. Check states and selections are left as they are.
void apply_mode_rules(int mode, FORM_STATE& form);

// The user picks position `position` of the mode list (modes 1..5 in order): the form keeps
// it and the mode rules follow.
void apply_mode_pick(int position, FORM_STATE& form);

// The user picks position `position` of combo can_rate_list: custom_rate_button is enabled only for the custom item
// (the one after the 16 fixed rates), whose code a save sends as CUSTOM_RATE_CODE.
void apply_can_rate_pick(int position, FORM_STATE& form);

// Text of the hexadecimal edits can_id_edit and register_edit: upper case, no leading zeros ("%X").
// They are read back with hex_number_from_text (window/filter_rows.hpp).
std::string hex_edit_text(std::uint32_t value);

}  // namespace corvel
