// Template 133: the firmware upgrade window, 144 x 69 dialog units, a title bar without a
// title.
#pragma once

#include "kit/dialog_template.hpp"

namespace corvel::upgrade_controls {

enum : int {
    firmware_group = 1005, path_edit = 1006, browse_button = 1000, start_button = 1001, exit_button = 1002,
    status_label = 1004, progress_bar = 1003,
};

}  // namespace corvel::upgrade_controls

namespace corvel {

namespace upgrade_window_rows {
using k = control_kind;
using namespace upgrade_controls;
inline constexpr CONTROL_TEMPLATE controls[] = {
    {firmware_group, k::group_box, 3, 2, 140, 30, {&lang::upgrade_label_firmware}, "firmware_group"},
    {path_edit, k::read_only_edit, 6, 14, 119, 12, {}, "path_edit"},
    {browse_button, k::picture_button, 126, 14, 13, 12, {}, "browse_button"},
    {start_button, k::picture_button, 18, 36, 50, 12, {&lang::upgrade_button_start}, "start_button"},
    {exit_button, k::picture_button, 75, 36, 50, 12, {&lang::upgrade_button_exit}, "exit_button"},
    {status_label, k::label_right, 0, 50, 144, 8, {}, "status_label"},
    {progress_bar, k::progress_bar, 0, 59, 144, 7, {}, "progress_bar"},
};
}  // namespace upgrade_window_rows

inline constexpr DIALOG_TEMPLATE UPGRADE_WINDOW_TEMPLATE{"upgrade_window", 144, 69, upgrade_window_rows::controls};

}  // namespace corvel
