#include "window/form_values.hpp"

#include <cstdio>
#include <utility>

#include "window/filter_rows.hpp"

namespace corvel {

namespace {

std::uint8_t carry_code(bool checked) { return code_at(CARRY_CODES, checked ? 1 : 0); }
bool carry_checked(std::uint8_t code) { return position_of(CARRY_CODES, code) == 1; }

}  // namespace

void collect_params(const FORM_STATE& form, DEVICE_PARAMS& params)
{
    for (const FORM_LIST& list : FORM_LISTS)
        params.*list.field = code_at(*list.codes, form.*list.position);
    params.can_id = hex_number_from_text(form.can_id_text);
    params.register_view = hex_number_from_text(form.register_text);
    params.filter_enable = form.filter_enable_code;
    params.carry_frame_info = carry_code(form.frame_info_checked);
    params.carry_frame_id = carry_code(form.frame_id_checked);
    store_bit_timing(params, form.custom_timing);
}

int first_unselected_list(const FORM_STATE& form)
{
    for (const FORM_LIST& list : FORM_LISTS)
        if (form.*list.position < 0)
            return list.control;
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
        {main_controls::filter_enable_check, before.filter_enable_code != after.filter_enable_code},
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
    for (const FORM_LIST& list : FORM_LISTS)
        take(shown.*list.field != imported.*list.field, list.position);
    take(shown.can_rate_code != imported.can_rate_code, &FORM_STATE::custom_rate_enabled);
    const bool timing = bit_timing_of(shown) != bit_timing_of(imported);
    take(timing, &FORM_STATE::custom_timing);
    take(timing, &FORM_STATE::rate_label);
    take(shown.can_id != imported.can_id, &FORM_STATE::can_id_text);
    take(shown.register_view != imported.register_view, &FORM_STATE::register_text);
    take(shown.filter_enable != imported.filter_enable, &FORM_STATE::filter_enable_code);
    if (shown.conv_mode != imported.conv_mode)
        apply_mode_rules(imported.conv_mode, form);
    take(shown.carry_frame_info != imported.carry_frame_info, &FORM_STATE::frame_info_checked);
    take(shown.carry_frame_id != imported.carry_frame_id, &FORM_STATE::frame_id_checked);
}

void show_params(const DEVICE_PARAMS& params, FORM_STATE& form)
{
    form.model_text = module_text(params.model).text;
    form.fw_version_text = module_text(params.fw_version).text;
    form.serial_no_text = serial_no_text(params.serial_no);

    for (const FORM_LIST& list : FORM_LISTS)
        form.*list.position = position_of(*list.codes, params.*list.field, form.*list.position);
    form.register_enabled = false;
    form.custom_rate_enabled = params.can_rate_code == CUSTOM_RATE_CODE;
    form.register_text = hex_edit_text(params.register_view);
    form.can_id_text = hex_edit_text(params.can_id);
    form.filter_enable_code = params.filter_enable;
    apply_mode_rules(params.conv_mode, form);
    form.frame_info_checked = carry_checked(params.carry_frame_info);
    form.frame_id_checked = carry_checked(params.carry_frame_id);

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
    apply_mode_rules(code_at(CONV_MODE_CODES, position), form);
}

void apply_can_rate_pick(int position, FORM_STATE& form)
{
    form.can_rate_position = position;
    form.custom_rate_enabled = position == CUSTOM_RATE_POSITION;
}

std::string hex_edit_text(std::uint32_t value)
{
    char text[9];
    std::snprintf(text, sizeof text, "%X", static_cast<unsigned>(value));
    return text;
}

}  // namespace corvel
