// The main window's control numbers: the names by which the window, its form model and the
// tests know each control (the numbers are the window template's, see main_window_template).
#pragma once

namespace corvel::main_controls {

enum : int {
    port_list = 1007, port_caption = 1009, baud_list = 1008, baud_caption = 1010,
    parity_list = 1011, parity_caption = 1012, data_bits_list = 1013, data_bits_caption = 1014,
    stop_bits_list = 1015, stop_bits_caption = 1016, open_close_button = 1017,
    device_info_group = 1018, model_caption = 1066, model_field = 1047, serial_no_field = 1049,
    fw_version_caption = 1065, fw_version_field = 1048,
    serial_group = 1067, uart_rate_list = 1019, uart_rate_caption = 1020, uart_parity_list = 1021,
    uart_parity_caption = 1022, uart_data_bits_list = 1023, uart_data_bits_caption = 1024,
    uart_stop_list = 1025, uart_stop_caption = 1026,
    can_group = 1068, can_rate_caption = 1070, can_rate_list = 1046, custom_rate_button = 1083,
    custom_rate_label = 1084, can_id_edit = 1002, frame_type_caption = 1072, frame_type_list = 1001,
    register_caption = 1071, register_edit = 1003, filter_list = 1033, add_filter_button = 1044,
    modify_filter_button = 1031, delete_filter_button = 1006, filter_enable_check = 1005,
    select_all_button = 1052,
    conversion_group = 1069, mode_caption = 1073, mode_list = 1037, direction_caption = 1074,
    direction_list = 1038, id_position_group = 1075, id_offset_caption = 1076, id_offset_list = 1042,
    id_length_caption = 1077, id_length_list = 1043, frame_info_check = 1040, frame_id_check = 1041,
    read_button = 1032, save_button = 1028, restart_button = 1030, factory_reset_button = 1029,
    console_fold = 1057, status_line = 1039, clear_button = 1054, hex_display_check = 1051,
    console_log = 1053, send_edit = 1055, send_button = 1056, hex_send_check = 1036,
    // The console's options beyond the classic ones.
    milliseconds_check = 2010, history_check = 2011, log_file_check = 2012, log_file_label = 2013,
    // The console as a test bench: recording, saved sends, checksum and repeat.
    record_button = 2014, record_label = 2015, saved_list = 2016, add_saved_button = 2017, checksum_list = 2018,
    repeat_check = 2019, repeat_interval = 2020, repeat_count = 2021, saved_caption = 2022,
};

}  // namespace corvel::main_controls
