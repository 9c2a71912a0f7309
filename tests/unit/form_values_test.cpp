#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "window/filter_rows.hpp"
#include "window/form_values.hpp"
#include "window/main_controls.hpp"
#include "timing/bit_timing.hpp"

namespace corvel {
namespace {

using namespace main_controls;

DEVICE_PARAMS collected(const FORM_STATE& form)
{
    DEVICE_PARAMS params;
    collect_params(form, params);
    return params;
}

TEST(form_values, serial_side_positions_map_to_codes_and_back)
{
    FORM_STATE form;
    form.uart_rate_position = 9;        // "115200"
    form.uart_parity_position = 1;      // "ODD"
    form.uart_data_bits_position = 0;   // "8"
    form.uart_stop_position = 2;        // "2"
    const DEVICE_PARAMS params = collected(form);
    EXPECT_EQ(params.uart_rate_code, 11);
    EXPECT_EQ(params.uart_parity_code, 3);
    EXPECT_EQ(params.uart_data_bits, 8);
    EXPECT_EQ(params.uart_stop_code, 3);

    form.uart_rate_position = 10;
    EXPECT_EQ(collected(form).uart_rate_code, 12);

    FORM_STATE shown;
    show_params(params, shown);
    EXPECT_EQ(shown.uart_rate_position, 9);
    EXPECT_EQ(shown.uart_parity_position, 1);
    EXPECT_EQ(shown.uart_data_bits_position, 0);
    EXPECT_EQ(shown.uart_stop_position, 2);
}

TEST(form_values, parity_positions_and_codes)
{
    const std::uint8_t code_of_position[] = {1, 3, 2};
    for (int position = 0; position < 3; ++position) {
        FORM_STATE form;
        form.uart_parity_position = position;
        const DEVICE_PARAMS params = collected(form);
        EXPECT_EQ(params.uart_parity_code, code_of_position[position]);
        FORM_STATE shown;
        show_params(params, shown);
        EXPECT_EQ(shown.uart_parity_position, position);
    }
    for (std::uint8_t code : {0, 4, 255}) {
        DEVICE_PARAMS params;
        params.uart_parity_code = code;
        FORM_STATE form;
        form.uart_parity_position = 2;
        show_params(params, form);
        EXPECT_EQ(form.uart_parity_position, 2) << "code " << int(code) << " leaves the selection";
    }
}

TEST(form_values, saving_before_any_read_stores_the_low_bits_of_no_selection)
{
    const FORM_STATE start_up;
    const DEVICE_PARAMS params = collected(start_up);
    EXPECT_EQ(params.uart_rate_code, 1);
    EXPECT_EQ(params.uart_parity_code, 1);
    EXPECT_EQ(params.uart_data_bits, 7);
    EXPECT_EQ(params.uart_stop_code, 0);
    EXPECT_EQ(params.can_rate_code, 255);
    EXPECT_EQ(params.frame_type, 4);
    EXPECT_EQ(params.conv_mode, 0);
    EXPECT_EQ(params.conv_direction, 0);
    EXPECT_EQ(params.id_length, 0);
    EXPECT_EQ(params.id_offset, 0) << "the preselected \"0\"";
    EXPECT_EQ(params.carry_frame_info, 2);
    EXPECT_EQ(params.carry_frame_id, 2);
    EXPECT_EQ(params.filter_enable, 1);
    EXPECT_EQ(params.can_id, 0u);
}

TEST(form_values, collect_leaves_identity_and_reserved_byte_alone_and_takes_the_custom_timing)
{
    DEVICE_PARAMS params;
    params.model = "CV-200";
    params.fw_version = "V1.5";
    params.serial_no = {1, 2, 3, 4, 5, 6};
    params.uart_reserved = 0x5A;
    store_bit_timing(params, {1, 11, 2, 258});
    FORM_STATE form;
    show_params(params, form);
    collect_params(form, params);
    EXPECT_EQ(params.model, "CV-200");
    EXPECT_EQ(params.fw_version, "V1.5");
    EXPECT_EQ(params.serial_no, (std::array<std::uint8_t, 6>{1, 2, 3, 4, 5, 6}));
    EXPECT_EQ(params.uart_reserved, 0x5A);
    EXPECT_EQ(bit_timing_of(params), (BIT_TIMING{1, 11, 2, 258}));

    // The custom baud-rate dialog's timing reaches the record with the save, and not before.
    accept_custom_timing({0, 12, 1, 9}, form);
    EXPECT_EQ(form.rate_label, "250.00k bps");
    EXPECT_EQ(bit_timing_of(params), (BIT_TIMING{1, 11, 2, 258}));
    collect_params(form, params);
    EXPECT_EQ(bit_timing_of(params), (BIT_TIMING{0, 12, 1, 9}));
}

TEST(form_values, can_rate_positions_and_the_custom_code)
{
    FORM_STATE form;
    form.can_rate_position = CUSTOM_RATE_POSITION;
    EXPECT_EQ(collected(form).can_rate_code, CUSTOM_RATE_CODE);
    form.can_rate_position = 15;
    EXPECT_EQ(collected(form).can_rate_code, 15);

    const struct {
        std::uint8_t code;
        int position;
        bool custom_enabled;
    } cases[] = {{CUSTOM_RATE_CODE, 16, true}, {0, 0, false}, {15, 15, false}, {16, -1, false}, {255, -1, false}};
    for (const auto& c : cases) {
        DEVICE_PARAMS params;
        params.can_rate_code = c.code;
        FORM_STATE shown;
        shown.custom_rate_enabled = !c.custom_enabled;
        show_params(params, shown);
        EXPECT_EQ(shown.can_rate_position, c.position) << int(c.code);
        EXPECT_EQ(shown.custom_rate_enabled, c.custom_enabled) << int(c.code);
    }
}

TEST(form_values, show_selects_nothing_for_codes_outside_the_lists)
{
    DEVICE_PARAMS params;
    params.uart_rate_code = 18;
    params.uart_data_bits = 7;
    params.uart_stop_code = 0;
    params.conv_mode = 6;
    params.conv_direction = 0;
    params.id_offset = 1;
    params.id_length = 5;
    FORM_STATE form;
    show_params(params, form);
    for (int position : {form.uart_rate_position, form.uart_data_bits_position, form.uart_stop_position,
                         form.mode_position, form.direction_position, form.id_offset_position,
                         form.id_length_position})
        EXPECT_EQ(position, -1);
}

TEST(form_values, a_save_is_refused_while_a_list_shows_no_selection)
{
    EXPECT_EQ(first_unselected_list(FORM_STATE{}), uart_rate_list) << "before any read nothing is chosen";

    DEVICE_PARAMS params;
    params.uart_rate_code = 11;
    params.uart_parity_code = 1;
    params.uart_data_bits = 8;
    params.uart_stop_code = 1;
    params.can_rate_code = 0;
    params.conv_mode = 1;
    params.conv_direction = 1;
    params.id_length = 4;
    FORM_STATE complete;
    show_params(params, complete);
    EXPECT_EQ(first_unselected_list(complete), 0);

    // Each list in turn without a selection names itself; the first in window order wins.
    const std::pair<int FORM_STATE::*, int> lists[] = {
        {&FORM_STATE::uart_rate_position, uart_rate_list},   {&FORM_STATE::uart_parity_position, uart_parity_list},
        {&FORM_STATE::uart_data_bits_position, uart_data_bits_list}, {&FORM_STATE::uart_stop_position, uart_stop_list},
        {&FORM_STATE::can_rate_position, can_rate_list},    {&FORM_STATE::frame_type_position, frame_type_list},
        {&FORM_STATE::mode_position, mode_list},        {&FORM_STATE::direction_position, direction_list},
        {&FORM_STATE::id_offset_position, id_offset_list},   {&FORM_STATE::id_length_position, id_length_list},
    };
    for (const auto& [position, control] : lists) {
        FORM_STATE form = complete;
        form.*position = -1;
        EXPECT_EQ(first_unselected_list(form), control);
    }
    FORM_STATE two = complete;
    two.direction_position = -1;
    two.can_rate_position = -1;
    EXPECT_EQ(first_unselected_list(two), can_rate_list);

    // A code the module reported outside a list selects nothing, so the save is refused too.
    params.conv_mode = 6;
    FORM_STATE foreign;
    show_params(params, foreign);
    EXPECT_EQ(first_unselected_list(foreign), mode_list);
}

TEST(form_values, identifier_edits_are_read_as_hexadecimal_without_removing_blanks)
{
    const struct {
        const char* text;
        std::uint32_t value;
    } cases[] = {{"7FF", 0x7FF}, {"0x1ABC", 0x1ABC}, {"12 34", 0x12}, {"", 0}, {"800", 0x800}, {"123456789", 0xFFFFFFFF}};
    for (const auto& c : cases) {
        FORM_STATE form;
        form.can_id_text = c.text;
        form.register_text = c.text;
        const DEVICE_PARAMS params = collected(form);
        EXPECT_EQ(params.can_id, c.value) << c.text;
        EXPECT_EQ(params.register_view, c.value) << c.text;
    }
    DEVICE_PARAMS params;
    params.can_id = 0x1ABC;
    params.register_view = 0x010B0200;
    FORM_STATE form;
    show_params(params, form);
    EXPECT_EQ(form.can_id_text, "1ABC");
    EXPECT_EQ(form.register_text, "10B0200");
    EXPECT_FALSE(form.register_enabled);
    EXPECT_EQ(hex_edit_text(0), "0");
    EXPECT_EQ(hex_edit_text(0xFFFFFFFF), "FFFFFFFF");
}

TEST(form_values, identity_texts)
{
    DEVICE_PARAMS params;
    params.model = "CV-200";
    params.fw_version = "V1.5";
    params.serial_no = {0x01, 0x02, 0x0A, 0x0B, 0x0C, 0xFF};
    FORM_STATE form;
    show_params(params, form);
    EXPECT_EQ(form.model_text, "CV-200");
    EXPECT_EQ(form.fw_version_text, "V1.5");
    EXPECT_EQ(form.serial_no_text, "01020a0b0cff");
    // The module's bytes as the window shows them: GBK, and what is no text as U+FFFD.
    params.model = "CAN\xD7\xAA\xBB\xBB\xC6\xF7";
    params.fw_version = "\xFF\xFE";
    show_params(params, form);
    EXPECT_EQ(form.model_text, "CAN转换器");
    EXPECT_EQ(form.fw_version_text, "\xEF\xBF\xBD\xEF\xBF\xBD");
}

TEST(form_values, frame_type_check_boxes_and_filter_enable)
{
    DEVICE_PARAMS params;
    params.frame_type = 4;
    params.carry_frame_info = 1;
    params.carry_frame_id = 2;
    params.filter_enable = 2;
    FORM_STATE form;
    show_params(params, form);
    EXPECT_EQ(form.frame_type_position, 1);
    EXPECT_TRUE(form.frame_info_checked);
    EXPECT_FALSE(form.frame_id_checked);
    EXPECT_EQ(position_of(FILTER_ENABLE_CODES, form.filter_enable_code), 1) << "code 2 shows checked";
    const DEVICE_PARAMS back = collected(form);
    EXPECT_EQ(back.frame_type, 4);
    EXPECT_EQ(back.carry_frame_info, 1);
    EXPECT_EQ(back.carry_frame_id, 2);
    EXPECT_EQ(back.filter_enable, 2);

    for (std::uint8_t code : {0, 1, 3, 255}) {   // any code survives a read and a save
        params.filter_enable = code;
        show_params(params, form);
        EXPECT_EQ(collected(form).filter_enable, code);
    }
    params.frame_type = 7;
    show_params(params, form);
    EXPECT_EQ(form.frame_type_position, 1) << "anything but 0 shows extended";
}

TEST(form_values, mode_rules)
{
    const struct {
        int mode;
        bool frame_info, frame_id, id_length;
    } cases[] = {{0, false, false, false}, {1, true, true, false},  {2, false, false, true},
                 {3, false, false, false}, {4, false, false, false}, {5, false, false, false}};
    for (const auto& c : cases) {
        FORM_STATE form;
        form.id_offset_enabled = true;
        apply_mode_rules(c.mode, form);
        EXPECT_EQ(form.frame_info_enabled, c.frame_info) << c.mode;
        EXPECT_EQ(form.frame_id_enabled, c.frame_id) << c.mode;
        EXPECT_EQ(form.id_length_enabled, c.id_length) << c.mode;
        EXPECT_FALSE(form.id_offset_enabled) << c.mode;
    }
}

TEST(form_values, disabled_controls_keep_their_values_for_the_save)
{
    FORM_STATE form;
    form.frame_info_checked = true;
    form.frame_id_checked = true;
    form.id_length_position = 3;
    apply_mode_pick(3, form);  // Modbus
    EXPECT_FALSE(form.frame_info_enabled || form.frame_id_enabled || form.id_offset_enabled || form.id_length_enabled);
    const DEVICE_PARAMS params = collected(form);
    EXPECT_EQ(params.conv_mode, 4);
    EXPECT_EQ(params.carry_frame_info, 1);
    EXPECT_EQ(params.carry_frame_id, 1);
    EXPECT_EQ(params.id_length, 4);

    DEVICE_PARAMS loaded;
    loaded.conv_mode = 2;
    show_params(loaded, form);
    EXPECT_TRUE(form.id_length_enabled);
    EXPECT_FALSE(form.frame_info_enabled);
}

TEST(form_values, picking_the_custom_rate_enables_its_button_and_a_save_sends_its_code)
{
    const struct {
        int position;
        bool custom;
    } cases[] = {{CUSTOM_RATE_POSITION, true}, {0, false}, {15, false}};
    for (const auto& c : cases) {
        FORM_STATE form;
        form.custom_rate_enabled = !c.custom;
        form.rate_label = "250.00k bps";
        apply_can_rate_pick(c.position, form);
        EXPECT_EQ(form.custom_rate_enabled, c.custom) << c.position;
        EXPECT_EQ(collected(form).can_rate_code, c.custom ? CUSTOM_RATE_CODE : c.position) << c.position;
        EXPECT_EQ(form.rate_label, "250.00k bps") << "a fixed rate leaves the label as it is";
    }
}

TEST(form_values, rate_label_shows_the_custom_timing_whatever_the_rate_code)
{
    DEVICE_PARAMS params;
    params.can_rate_code = 0;
    store_bit_timing(params, {0, 12, 1, 9});
    FORM_STATE form;
    show_params(params, form);
    EXPECT_EQ(form.rate_label, "250.00k bps");
    params.brp = 0;
    show_params(params, form);
    EXPECT_EQ(form.rate_label, "") << "prescaler 0 has no rate";
}

TEST(form_values, a_shown_record_is_collected_unchanged)
{
    DEVICE_PARAMS params;
    params.uart_rate_code = 17;
    params.uart_parity_code = 2;
    params.uart_data_bits = 9;
    params.uart_stop_code = 2;
    params.can_rate_code = 13;
    params.can_id = 0x1ABCDEF;
    params.register_view = 0x010B0200;
    params.frame_type = 4;
    params.filter_enable = 1;
    params.conv_mode = 5;
    params.conv_direction = 3;
    params.id_offset = 0;
    params.id_length = 2;
    params.carry_frame_info = 2;
    params.carry_frame_id = 1;
    params.filters[0] = {2, 0x1FFFFFFF, 0x10};
    params.filters[1] = {1, 0x7FF, 0x7F0};
    FORM_STATE form;
    show_params(params, form);
    DEVICE_PARAMS again = collected(form);
    collect_filters(filter_list_of(params), again);
    EXPECT_EQ(again, params);
}

// An import lays a profile over what the form shows: the fields the profile changed reach the
// form as a read would put them, every other control keeps its state, and the changed
// controls are named for the window to mark.
TEST(form_values, an_import_changes_what_the_profile_changed_and_names_those_controls)
{
    struct CASE {
        const char* what;
        bool after_a_read;                    // the form shows a module's record, else start-up
        void (*change)(DEVICE_PARAMS&);       // what the profile changes in the collected record
        std::vector<int> controls;
    };
    const CASE cases[] = {
        {"at start-up: three fields", false,
         [](DEVICE_PARAMS& p) {
             p.uart_rate_code = 12;
             p.can_id = 0x7FF;
             p.conv_mode = 2;
         },
         {uart_rate_list, can_id_edit, mode_list}},
        {"nothing", true, [](DEVICE_PARAMS&) {}, {}},
        {"the custom rate and its timing", true,
         [](DEVICE_PARAMS& p) {
             p.can_rate_code = CUSTOM_RATE_CODE;
             p.brp = 4;
         },
         {can_rate_list, custom_rate_label}},
        {"a timing alone", true, [](DEVICE_PARAMS& p) { p.tseg2_index = 3; }, {custom_rate_label}},
        {"check boxes, direction, length, parity", true,
         [](DEVICE_PARAMS& p) {
             p.carry_frame_info = 2;
             p.carry_frame_id = 2;
             p.conv_direction = 3;
             p.id_length = 1;
             p.uart_parity_code = 2;
         },
         {uart_parity_list, direction_list, id_length_list, frame_info_check, frame_id_check}},
        {"frame type, data and stop bits, the hidden filter switch", true,
         [](DEVICE_PARAMS& p) {
             p.frame_type = 4;
             p.uart_data_bits = 9;
             p.uart_stop_code = 3;
             p.filter_enable = 2;
         },
         {uart_data_bits_list, uart_stop_list, frame_type_list, filter_enable_check}},
    };
    DEVICE_PARAMS module;
    module.model = "CVL-CAN232";
    module.uart_rate_code = 5;
    module.uart_parity_code = 1;
    module.uart_data_bits = 8;
    module.uart_stop_code = 1;
    module.can_rate_code = 0;
    module.tseg1_index = 12;
    module.tseg2_index = 1;
    module.brp = 9;
    module.can_id = 0x123;
    module.filter_enable = 1;
    module.conv_mode = 1;
    module.conv_direction = 1;
    module.id_length = 4;
    module.carry_frame_info = 1;
    module.carry_frame_id = 1;
    for (const CASE& c : cases) {
        FORM_STATE form;
        if (c.after_a_read)
            show_params(module, form);
        const FORM_STATE before = form;
        DEVICE_PARAMS shown = module;  // identity and the reserved byte as the session holds them
        collect_params(form, shown);
        DEVICE_PARAMS imported = shown;
        c.change(imported);
        import_params(shown, imported, form);
        EXPECT_EQ(changed_controls(before, form), c.controls) << c.what;
        // What the form now gives is the imported record, and the identity is untouched.
        DEVICE_PARAMS again = shown;
        collect_params(form, again);
        EXPECT_EQ(again, imported) << c.what;
        EXPECT_EQ(form.model_text, before.model_text) << c.what;
    }
}

TEST(form_values, an_import_at_start_up_selects_nothing_the_profile_does_not_name)
{
    // Before any read parity and frame type show nothing; a save would send them as NONE and
    // extended, but an import that does not name them leaves them empty.
    FORM_STATE form;
    DEVICE_PARAMS shown;
    collect_params(form, shown);
    DEVICE_PARAMS imported = shown;
    imported.conv_mode = 2;
    import_params(shown, imported, form);
    EXPECT_EQ(form.uart_parity_position, -1);
    EXPECT_EQ(form.frame_type_position, -1);
    EXPECT_EQ(form.mode_position, 1);
    EXPECT_TRUE(form.id_length_enabled) << "the mode rules follow the imported mode";
    EXPECT_FALSE(form.frame_info_enabled);
    EXPECT_EQ(form.model_text, "...");
}

TEST(form_values, hexadecimal_edits_change_only_when_their_number_does)
{
    FORM_STATE before, after;
    before.can_id_text = "7ff";
    after.can_id_text = "0x7FF";
    EXPECT_TRUE(changed_controls(before, after).empty());
    after.can_id_text = "800";
    EXPECT_EQ(changed_controls(before, after), std::vector<int>{can_id_edit});
}

}  // namespace
}  // namespace corvel
