#include "window/form_values.hpp"

#include <algorithm>
#include <cstdio>
#include <utility>

#include "lang/lang.hpp"
#include "lang/module_text.hpp"
#include "timing/bit_timing.hpp"
#include "window/filter_rows.hpp"
#include "window/main_controls.hpp"

namespace corvel {

namespace {

// A number computed from a list position, stored as its low 8 bits.
std::uint8_t low8(int value) { return static_cast<std::uint8_t>(value); }

// The position that shows a value: value - offset when it lies in the list, else none.
int position_of(int value, int offset, int items)
{
    const int position = value - offset;
    return position >= 0 && position < items ? position : -1;
}

std::uint8_t parity_code_of(int position)
{
    switch (position) {
    case 1: return 3;   // ODD
    case 2: return 2;   // EVEN
    default: return 1;  // NONE, and no selection
    }
}

std::uint8_t carry_code(bool checked) { return checked ? 1 : 2; }

}  // namespace

void collect_params(const FORM_STATE& form, DEVICE_PARAMS& params)
{
    params.uart_rate_code = low8(form.uart_rate_position + 2);
    params.uart_parity_code = parity_code_of(form.uart_parity_position);
    params.uart_data_bits = low8(form.uart_data_bits_position + 8);
    params.uart_stop_code = low8(form.uart_stop_position + 1);

    params.can_rate_code =
        form.can_rate_position == CUSTOM_RATE_POSITION ? CUSTOM_RATE_CODE : low8(form.can_rate_position);
    params.frame_type = form.frame_type_position == 0 ? 0 : 4;
    params.can_id = hex_number_from_text(form.can_id_text);
    params.register_view = hex_number_from_text(form.register_text);
    params.filter_enable = low8(form.filter_enable_state + 1);

    params.conv_mode = low8(form.mode_position + 1);
    params.conv_direction = low8(form.direction_position + 1);
    params.id_offset = low8(form.id_offset_position);
    params.id_length = low8(form.id_length_position + 1);
    params.carry_frame_info = carry_code(form.frame_info_checked);
    params.carry_frame_id = carry_code(form.frame_id_checked);

    store_bit_timing(params, form.custom_timing);
}

int first_unselected_list(const FORM_STATE& form)
{
    const std::pair<int, int> lists[] = {
        {main_controls::uart_rate_list, form.uart_rate_position},  {main_controls::uart_parity_list, form.uart_parity_position}, {main_controls::uart_data_bits_list, form.uart_data_bits_position},
        {main_controls::uart_stop_list, form.uart_stop_position},  {main_controls::can_rate_list, form.can_rate_position},    {main_controls::frame_type_list, form.frame_type_position},
        {main_controls::mode_list, form.mode_position},       {main_controls::direction_list, form.direction_position},   {main_controls::id_offset_list, form.id_offset_position},
        {main_controls::id_length_list, form.id_length_position},
    };
    for (const auto& [control, position] : lists)
        if (position < 0)
            return control;
    return 0;
}

std::vector<int> changed_controls(const FORM_STATE& before, const FORM_STATE& after)
{
    auto hex = [](const std::string& text) { return hex_number_from_text(text); };
    const std::pair<int, bool> controls[] = {
        {main_controls::uart_rate_list, before.uart_rate_position != after.uart_rate_position},
        {main_controls::uart_parity_list, before.uart_parity_position != after.uart_parity_position},
        {main_controls::uart_data_bits_list, before.uart_data_bits_position != after.uart_data_bits_position},
        {main_controls::uart_stop_list, before.uart_stop_position != after.uart_stop_position},
        {main_controls::can_rate_list, before.can_rate_position != after.can_rate_position},
        {main_controls::custom_rate_label, before.custom_timing != after.custom_timing},
        {main_controls::can_id_edit, hex(before.can_id_text) != hex(after.can_id_text)},
        {main_controls::frame_type_list, before.frame_type_position != after.frame_type_position},
        {main_controls::register_edit, hex(before.register_text) != hex(after.register_text)},
        {main_controls::filter_enable_check, before.filter_enable_state != after.filter_enable_state},
        {main_controls::mode_list, before.mode_position != after.mode_position},
        {main_controls::direction_list, before.direction_position != after.direction_position},
        {main_controls::id_offset_list, before.id_offset_position != after.id_offset_position},
        {main_controls::id_length_list, before.id_length_position != after.id_length_position},
        {main_controls::frame_info_check, before.frame_info_checked != after.frame_info_checked},
        {main_controls::frame_id_check, before.frame_id_checked != after.frame_id_checked},
    };
    std::vector<int> changed;
    for (const auto& [control, differs] : controls)
        if (differs)
            changed.push_back(control);
    return changed;
}

void import_params(const DEVICE_PARAMS& shown, const DEVICE_PARAMS& imported, FORM_STATE& form)
{
    FORM_STATE all = form;
    show_params(imported, all);
    auto take = [&](bool changed, auto member) {
        if (changed)
            form.*member = all.*member;
    };
    take(shown.uart_rate_code != imported.uart_rate_code, &FORM_STATE::uart_rate_position);
    take(shown.uart_parity_code != imported.uart_parity_code, &FORM_STATE::uart_parity_position);
    take(shown.uart_data_bits != imported.uart_data_bits, &FORM_STATE::uart_data_bits_position);
    take(shown.uart_stop_code != imported.uart_stop_code, &FORM_STATE::uart_stop_position);
    const bool can_rate = shown.can_rate_code != imported.can_rate_code;
    take(can_rate, &FORM_STATE::can_rate_position);
    take(can_rate, &FORM_STATE::custom_rate_enabled);
    const bool timing = bit_timing_of(shown) != bit_timing_of(imported);
    take(timing, &FORM_STATE::custom_timing);
    take(timing, &FORM_STATE::rate_label);
    take(shown.can_id != imported.can_id, &FORM_STATE::can_id_text);
    take(shown.frame_type != imported.frame_type, &FORM_STATE::frame_type_position);
    take(shown.register_view != imported.register_view, &FORM_STATE::register_text);
    take(shown.filter_enable != imported.filter_enable, &FORM_STATE::filter_enable_state);
    if (shown.conv_mode != imported.conv_mode) {
        form.mode_position = all.mode_position;
        apply_mode_rules(imported.conv_mode, form);
    }
    take(shown.conv_direction != imported.conv_direction, &FORM_STATE::direction_position);
    take(shown.id_offset != imported.id_offset, &FORM_STATE::id_offset_position);
    take(shown.id_length != imported.id_length, &FORM_STATE::id_length_position);
    take(shown.carry_frame_info != imported.carry_frame_info, &FORM_STATE::frame_info_checked);
    take(shown.carry_frame_id != imported.carry_frame_id, &FORM_STATE::frame_id_checked);
}

void show_params(const DEVICE_PARAMS& params, FORM_STATE& form)
{
    form.model_text = module_text(params.model).text;
    form.fw_version_text = module_text(params.fw_version).text;
    form.serial_no_text = serial_no_text(params.serial_no);

    form.uart_rate_position = position_of(params.uart_rate_code, 2, UART_RATE_ITEMS);
    switch (params.uart_parity_code) {
    case 1: form.uart_parity_position = 0; break;
    case 3: form.uart_parity_position = 1; break;
    case 2: form.uart_parity_position = 2; break;
    default: break;   // the selection stays as it is
    }
    form.uart_data_bits_position = position_of(params.uart_data_bits, 8, UART_DATA_BITS_ITEMS);
    form.uart_stop_position = position_of(params.uart_stop_code, 1, UART_STOP_ITEMS);

    form.register_enabled = false;
    form.custom_rate_enabled = params.can_rate_code == CUSTOM_RATE_CODE;
    form.can_rate_position = form.custom_rate_enabled
                                 ? CUSTOM_RATE_POSITION
                                 : position_of(params.can_rate_code, 0, CUSTOM_RATE_POSITION);

    form.register_text = hex_edit_text(params.register_view);
    form.can_id_text = hex_edit_text(params.can_id);
    form.frame_type_position = params.frame_type == 0 ? 0 : 1;
    form.filter_enable_state = params.filter_enable - 1;

    form.id_offset_position = position_of(params.id_offset, 0, ID_OFFSET_ITEMS);
    form.id_length_position = position_of(params.id_length, 1, ID_LENGTH_ITEMS);
    form.mode_position = position_of(params.conv_mode, 1, MODE_ITEMS);
    form.direction_position = position_of(params.conv_direction, 1, DIRECTION_ITEMS);
    apply_mode_rules(params.conv_mode, form);
    form.frame_info_checked = params.carry_frame_info == 1;
    form.frame_id_checked = params.carry_frame_id == 1;

    form.custom_timing = bit_timing_of(params);
    form.rate_label = format_main_rate(bit_rate_kbps(form.custom_timing));
}

void accept_custom_timing(const BIT_TIMING& timing, FORM_STATE& form)
{
    form.custom_timing = timing;
    form.rate_label = format_main_rate(bit_rate_kbps(timing));
}

void apply_mode_rules(int mode, FORM_STATE& form)
{
    form.frame_info_enabled = mode == 1;
    form.frame_id_enabled = mode == 1;
    form.id_offset_enabled = false;
    form.id_length_enabled = mode == 2;
}

void apply_mode_pick(int position, FORM_STATE& form)
{
    form.mode_position = position;
    apply_mode_rules(position + 1, form);
}

void apply_can_rate_pick(int position, FORM_STATE& form)
{
    form.can_rate_position = position;
    form.custom_rate_enabled = position == CUSTOM_RATE_POSITION;
}

std::string serial_no_text(const std::array<std::uint8_t, 6>& serial_no)
{
    char text[13];
    std::snprintf(text, sizeof text, "%02x%02x%02x%02x%02x%02x", serial_no[0], serial_no[1], serial_no[2],
                  serial_no[3], serial_no[4], serial_no[5]);
    return text;
}

std::string hex_edit_text(std::uint32_t value)
{
    char text[9];
    std::snprintf(text, sizeof text, "%X", static_cast<unsigned>(value));
    return text;
}

}  // namespace corvel
