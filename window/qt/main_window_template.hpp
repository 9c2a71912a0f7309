// Template 102: the main window. 519 x 438 dialog units of client area below the menu;
// the console band below the status line is folded away at start-up.
#pragma once

#include "kit/dialog_template.hpp"
#include "window/main_controls.hpp"


namespace corvel {

namespace main_window_rows {
using k = control_kind;
using namespace main_controls;
// Places are those of the classic layout, except where a text needs more room with this
// platform's fonts (tests/gui/layout_fit_test measures every text in both languages): the
// lists of the top row and of the serial side, the CAN rate list, the custom rate button and
// label, the model caption, the Modify and Delete buttons, Clear and the two "HEX" boxes are
// a few units wider, and their neighbours moved over. The console band holds more than the
// classic one in the same height (the unfolded window must fit a 1280x720 screen): the log is
// narrower, with the saved sends and their caption beside it, and the send box shorter, with the checksum and the
// repeat beside it.
inline constexpr CONTROL_TEMPLATE controls[] = {
        // The PC side of the line.
        {port_caption, k::label_right, 7, 9, 41, 10, {&lang::label_port}, "port_caption", false, port_list},
        {port_list, k::combo, 49, 6, 45, 30, {}, "port_list"},
        {baud_caption, k::label_right, 97, 9, 33, 9, {&lang::label_baud}, "baud_caption", false, baud_list},
        {baud_list, k::combo, 132, 6, 46, 30, {}, "baud_list"},
        {parity_caption, k::label_right, 181, 9, 37, 10, {&lang::label_parity}, "parity_caption", false, parity_list},
        {parity_list, k::combo, 221, 6, 36, 30, {}, "parity_list"},
        {data_bits_caption, k::label_right, 261, 9, 31, 10, {&lang::label_data_bits}, "data_bits_caption", false,
         data_bits_list},
        {data_bits_list, k::combo, 294, 6, 32, 30, {}, "data_bits_list"},
        {stop_bits_caption, k::label_right, 333, 9, 33, 11, {&lang::label_stop_bits}, "stop_bits_caption", false,
         stop_bits_list},
        {stop_bits_list, k::combo, 368, 6, 32, 30, {}, "stop_bits_list"},
        {open_close_button, k::picture_button, 432, 6, 78, 13, {&lang::button_open_port}, "open_close_button"},
        {NO_CONTROL, k::horizontal_line, 7, 24, 503, 1, {}, "top_line"},
        // Device information.
        {device_info_group, k::group_box, 14, 31, 491, 32, {&lang::group_device_info}, "device_info_group"},
        {model_caption, k::label, 24, 48, 27, 10, {&lang::label_model}, "model_caption", false, model_field},
        {model_field, k::value_field, 52, 47, 124, 11, {nullptr, "..."}, "model_field"},
        {NO_CONTROL, k::label, 189, 48, 13, 10, {nullptr, "S/N"}, "serial_no_caption", false, serial_no_field},
        {serial_no_field, k::value_field, 210, 46, 111, 11, {nullptr, "..."}, "serial_no_field"},
        {fw_version_caption, k::label, 334, 48, 41, 10, {&lang::label_firmware_version}, "fw_version_caption", false,
         fw_version_field},
        {fw_version_field, k::value_field, 377, 46, 110, 11, {nullptr, "..."}, "fw_version_field"},
        // The module's serial side.
        {serial_group, k::group_box, 14, 68, 84, 235, {&lang::group_serial}, "serial_group"},
        {uart_rate_caption, k::label_right, 17, 85, 32, 10, {&lang::label_baud}, "uart_rate_caption", false,
         uart_rate_list},
        {uart_rate_list, k::combo, 50, 83, 46, 30, {}, "uart_rate_list"},
        {uart_parity_caption, k::label_right, 15, 116, 34, 10, {&lang::label_parity}, "uart_parity_caption", false,
         uart_parity_list},
        {uart_parity_list, k::combo, 50, 114, 46, 30, {}, "uart_parity_list"},
        {uart_data_bits_caption, k::label_right, 19, 147, 30, 10, {&lang::label_data_bits}, "uart_data_bits_caption",
         false, uart_data_bits_list},
        {uart_data_bits_list, k::combo, 50, 145, 46, 30, {}, "uart_data_bits_list"},
        {uart_stop_caption, k::label_right, 18, 178, 31, 10, {&lang::label_stop_bits}, "uart_stop_caption", false,
         uart_stop_list},
        {uart_stop_list, k::combo, 50, 176, 46, 30, {}, "uart_stop_list"},
        // The module's CAN side and the filter table.
        {can_group, k::group_box, 99, 68, 241, 234, {&lang::group_can}, "can_group"},
        {can_rate_caption, k::label_right, 104, 83, 34, 10, {&lang::label_baud}, "can_rate_caption", false,
         can_rate_list},
        {can_rate_list, k::combo, 141, 81, 52, 30, {}, "can_rate_list"},
        {custom_rate_button, k::push_button, 210, 79, 68, 14, {&lang::button_custom_baud}, "custom_rate_button"},
        {custom_rate_label, k::label, 280, 81, 51, 8, {}, "custom_rate_label"},
        {NO_CONTROL, k::label, 113, 100, 25, 8, {nullptr, "CAN ID"}, "can_id_caption", false, can_id_edit},
        {can_id_edit, k::edit, 141, 98, 50, 14, {}, "can_id_edit"},
        {frame_type_caption, k::label_right, 196, 102, 50, 10, {&lang::label_frame_type}, "frame_type_caption", false,
         frame_type_list},
        {frame_type_list, k::combo, 247, 100, 50, 30, {}, "frame_type_list"},
        {register_caption, k::label_right, 193, 65, 50, 10, {&lang::label_register}, "register_caption", true,
         register_edit},
        {register_edit, k::edit, 269, 63, 41, 14, {}, "register_edit", true},
        {filter_list, k::report_list, 101, 115, 233, 168, {}, "filter_list"},
        {add_filter_button, k::picture_button, 101, 287, 40, 12, {&lang::button_add}, "add_filter_button"},
        {modify_filter_button, k::picture_button, 143, 287, 43, 12, {&lang::button_modify}, "modify_filter_button"},
        {delete_filter_button, k::picture_button, 188, 287, 43, 12, {&lang::button_delete}, "delete_filter_button"},
        {filter_enable_check, k::check_box, 231, 288, 46, 10, {nullptr, "启用滤波"}, "filter_enable_check", true},
        {select_all_button, k::push_button, 275, 287, 26, 12, {nullptr, "全选"}, "select_all_button", true},
        // The conversion rules.
        {conversion_group, k::group_box, 341, 68, 164, 234, {&lang::group_conversion}, "conversion_group"},
        {mode_caption, k::label_right, 344, 83, 42, 10, {&lang::label_conversion_mode}, "mode_caption", false,
         mode_list},
        {mode_list, k::combo, 391, 81, 109, 30, {}, "mode_list"},
        {direction_caption, k::label_right, 346, 99, 40, 10, {&lang::label_conversion_direction},
         "direction_caption", false, direction_list},
        {direction_list, k::combo, 391, 96, 109, 30, {}, "direction_list"},
        {id_position_group, k::group_box, 344, 120, 158, 47, {&lang::group_id_position}, "id_position_group"},
        {id_offset_caption, k::label_right, 347, 135, 40, 10, {&lang::label_id_offset}, "id_offset_caption", false,
         id_offset_list},
        {id_offset_list, k::combo, 392, 132, 107, 30, {}, "id_offset_list"},
        {id_length_caption, k::label_right, 346, 151, 41, 10, {&lang::label_id_length}, "id_length_caption", false,
         id_length_list},
        {id_length_list, k::combo, 392, 148, 107, 30, {}, "id_length_list"},
        {frame_info_check, k::check_box, 346, 175, 124, 10, {&lang::check_frame_info}, "frame_info_check"},
        {frame_id_check, k::check_box, 346, 188, 123, 10, {&lang::check_frame_id}, "frame_id_check"},
        // The four commands and the status line.
        {read_button, k::push_button, 50, 308, 101, 14, {&lang::button_read_params}, "read_button"},
        {save_button, k::push_button, 156, 308, 101, 14, {&lang::button_save_params}, "save_button"},
        {restart_button, k::push_button, 264, 308, 101, 14, {&lang::button_restart}, "restart_button"},
        {factory_reset_button, k::push_button, 368, 308, 101, 14, {&lang::button_factory_reset},
         "factory_reset_button"},
        {console_fold, k::fold_arrows, 8, 327, 8, 12, {}, "console_fold"},
        {status_line, k::status_line, 16, 330, 366, 12, {}, "status_line"},
        // The test console band: its options and the recording above the log, the saved sends
        // beside it, the send row below it.
        {clear_button, k::push_button, 451, 349, 26, 14, {&lang::button_clear}, "clear_button", true},
        {hex_display_check, k::check_box, 480, 349, 30, 16, {nullptr, "HEX"}, "hex_display_check", true},
        {milliseconds_check, k::check_box, 15, 350, 58, 13, {}, "milliseconds_check", true},
        {history_check, k::check_box, 76, 350, 76, 13, {}, "history_check", true},
        {log_file_check, k::check_box, 155, 350, 62, 13, {}, "log_file_check", true},
        {log_file_label, k::label, 219, 351, 72, 10, {}, "log_file_label", true},
        {record_button, k::push_button, 294, 349, 62, 14, {}, "record_button", true},
        {record_label, k::label, 359, 351, 89, 10, {}, "record_label", true},
        {console_log, k::log, 15, 365, 366, 54, {}, "console_log"},
        {saved_caption, k::label, 384, 365, 120, 10, {}, "saved_caption", false, saved_list},
        {saved_list, k::item_list, 384, 376, 120, 43, {}, "saved_list"},
        {send_edit, k::edit, 15, 421, 169, 14, {}, "send_edit"},
        {add_saved_button, k::push_button, 186, 421, 16, 14, {nullptr, "+"}, "add_saved_button"},
        {checksum_list, k::combo, 205, 421, 87, 30, {}, "checksum_list"},
        {repeat_check, k::check_box, 295, 422, 37, 13, {}, "repeat_check"},
        {repeat_interval, k::spin_box, 334, 421, 59, 14, {}, "repeat_interval"},
        {repeat_count, k::spin_box, 395, 421, 47, 14, {}, "repeat_count"},
        {send_button, k::push_button, 445, 421, 26, 14, {&lang::button_send}, "send_button"},
        {hex_send_check, k::check_box, 474, 422, 30, 13, {nullptr, "HEX"}, "hex_send_check"},
};
}  // namespace main_window_rows

inline constexpr DIALOG_TEMPLATE MAIN_WINDOW_TEMPLATE{"main_window", 519, 438, main_window_rows::controls};

}  // namespace corvel
