// Template 134: the filter editor, 114 x 58 dialog units, no title bar. Its texts are set each
// time it opens.
#pragma once

#include "kit/dialog_template.hpp"

namespace corvel::filter_controls {

enum : int {
    type_caption = 1078, type_list = 1000, acceptance_caption = 1079, acceptance_edit = 1050,
    mask_caption = 1080, mask_edit = 1051, ok_button = 1045, cancel_button = 1031,
};

}  // namespace corvel::filter_controls

namespace corvel {

namespace filter_editor_rows {
using k = control_kind;
using namespace filter_controls;
inline constexpr CONTROL_TEMPLATE controls[] = {
    {type_caption, k::label, 1, 5, 33, 8, {&lang::column_type}, "type_caption", false, type_list},
    {type_list, k::combo, 51, 1, 62, 30, {}, "type_list"},
    {acceptance_caption, k::label, 0, 17, 50, 8, {&lang::column_acceptance}, "acceptance_caption", false,
     acceptance_edit},
    {acceptance_edit, k::edit, 51, 14, 63, 12, {}, "acceptance_edit"},
    {mask_caption, k::label, 0, 29, 41, 8, {&lang::column_mask}, "mask_caption", false, mask_edit},
    {mask_edit, k::edit, 51, 27, 62, 12, {}, "mask_edit"},
    {ok_button, k::push_button, 17, 44, 32, 12, {&lang::button_ok}, "ok_button"},
    {cancel_button, k::push_button, 64, 43, 32, 13, {&lang::button_cancel}, "cancel_button"},
};
}  // namespace filter_editor_rows

inline constexpr DIALOG_TEMPLATE FILTER_EDITOR_TEMPLATE{"filter_editor", 114, 58, filter_editor_rows::controls};

}  // namespace corvel
