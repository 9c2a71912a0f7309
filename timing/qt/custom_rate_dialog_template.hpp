// Template 143: the custom baud-rate dialog. Beyond the classic layout it shows the sample
// point of the chosen timing and, when the wanted rate cannot be met with the current
// segments, a suggested timing with a button that takes it; the two buttons moved down
// to make room.
#pragma once

#include "kit/dialog_template.hpp"

namespace corvel::custom_baud_controls {

enum : int {
    expected_caption = 1087, expected_edit = 1004, advanced_button = 1031, formula_label = 1086,
    sjw_caption = 1088, sjw_list = 1000, tseg1_caption = 1089, tseg1_list = 1001, tseg2_caption = 1090,
    tseg2_list = 1002, brp_caption = 1091, brp_edit = 1003, actual_caption = 1092, actual_label = 1085,
    ok_button = 1006, cancel_button = 1007,
    // Controls beyond the classic dialog.
    sample_point_caption = 2000, sample_point_label = 2001, suggestion_label = 2002, use_suggestion_button = 2003,
};

}  // namespace corvel::custom_baud_controls

namespace corvel {

namespace custom_baud_rows {
using k = control_kind;
using namespace custom_baud_controls;
inline constexpr CONTROL_TEMPLATE controls[] = {
    {expected_caption, k::label, 15, 19, 65, 10, {&lang::label_expected_baud}, "expected_caption", false,
     expected_edit},
    {expected_edit, k::edit, 82, 18, 91, 14, {}, "expected_edit"},
    {NO_CONTROL, k::label, 181, 20, 65, 10, {nullptr, "k bps"}, "expected_unit"},
    {NO_CONTROL, k::horizontal_line, 7, 38, 241, 1, {}, "separator"},
    {advanced_button, k::push_button, 15, 45, 92, 14, {&lang::button_advanced}, "advanced_button"},
    {formula_label, k::label, 17, 70, 230, 10, {&lang::label_baud_formula}, "formula_label"},
    {sjw_caption, k::label, 17, 88, 65, 10, {&lang::label_sjw}, "sjw_caption", false, sjw_list},
    {sjw_list, k::combo, 83, 86, 91, 30, {}, "sjw_list"},
    {tseg1_caption, k::label, 17, 105, 65, 10, {&lang::label_tseg1}, "tseg1_caption", false, tseg1_list},
    {tseg1_list, k::combo, 83, 102, 91, 30, {}, "tseg1_list"},
    {tseg2_caption, k::label, 17, 123, 65, 10, {&lang::label_tseg2}, "tseg2_caption", false, tseg2_list},
    {tseg2_list, k::combo, 83, 118, 91, 30, {}, "tseg2_list"},
    {brp_caption, k::label, 19, 139, 36, 10, {&lang::label_brp}, "brp_caption", false, brp_edit},
    {NO_CONTROL, k::label, 51, 137, 30, 10, {nullptr, "(1-1024)"}, "brp_range"},
    {brp_edit, k::edit, 83, 133, 91, 14, {}, "brp_edit"},
    {actual_caption, k::label, 19, 156, 65, 10, {&lang::label_actual_baud}, "actual_caption", false, actual_label},
    {actual_label, k::label, 83, 157, 92, 10, {}, "actual_label"},
    {sample_point_caption, k::label, 19, 170, 65, 10, {}, "sample_point_caption", false, sample_point_label},
    {sample_point_label, k::label, 83, 170, 92, 10, {}, "sample_point_label"},
    {suggestion_label, k::label, 17, 186, 175, 20, {}, "suggestion_label"},
    {use_suggestion_button, k::push_button, 196, 187, 52, 14, {}, "use_suggestion_button"},
    {ok_button, k::push_button, 29, 214, 50, 14, {&lang::button_ok}, "ok_button"},
    {cancel_button, k::push_button, 113, 214, 50, 14, {&lang::button_cancel}, "cancel_button"},
};
}  // namespace custom_baud_rows

inline constexpr DIALOG_TEMPLATE CUSTOM_BAUD_TEMPLATE{"custom_baud", 255, 235, custom_baud_rows::controls};

}  // namespace corvel
