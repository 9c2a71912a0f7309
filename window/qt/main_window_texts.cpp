// The main window's language: the two menu commands, the texts of the window, and the port
// list's device names.
#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTableWidget>

#include "lang/added_texts.hpp"
#include "protocol/port_names.hpp"
#include "window/qt/main_window_template.hpp"
#include "window/qt/main_window.hpp"

namespace corvel {

using namespace main_controls;

namespace {

// Replaces every item of a list, keeping the selected position: the items stand in the same
// order in both languages, so the selection keeps its meaning.
void replace_items(QComboBox* list, std::initializer_list<const std::string*> items)
{
    const int selected = list->currentIndex();
    list->clear();
    for (const std::string* item : items)
        list->addItem(qs(*item));
    list->setCurrentIndex(selected >= 0 && selected < list->count() ? selected : -1);
}

// Width of a list's open drop-down: at least `pixels`; 0 makes it as wide as the list.
void set_drop_width(QComboBox* list, int pixels) { list->view()->setMinimumWidth(pixels); }

}  // namespace

void main_window::on_menu_english()
{
    const FILTER_TYPE_NAMES& old_names = filter_type_names(language_);
    language_ = interface_language::english;
    lang::fill_english(current_texts);
    apply_window_texts();
    retranslate_filter_types(old_names);
    set_language_checks();
}

void main_window::on_menu_chinese()
{
    const FILTER_TYPE_NAMES& old_names = filter_type_names(language_);
    language_ = interface_language::chinese;
    lang::fill_chinese(current_texts);
    apply_window_texts();
    retranslate_filter_types(old_names);
    set_language_checks();
}

void main_window::set_language_checks()
{
    chinese_action_->setChecked(language_ == interface_language::chinese);
    english_action_->setChecked(language_ != interface_language::chinese);
}

void main_window::apply_window_texts()
{
    const lang& t = current_texts;
    setWindowTitle(qs(t.title));

    device_menu_->setTitle(qs(t.menu_device));
    upgrade_action_->setText(qs(t.menu_upgrade));
    language_menu_->setTitle(qs(t.menu_language));
    english_action_->setText(qs(t.menu_english));
    about_action_->setText(qs(t.menu_about));

    // The open/close button's text is the port's state and keeps it across the switch.
    QPushButton* open_close = button(open_close_button);
    const bool open = text_of_either_language(&lang::button_close_port, to_std(open_close->text()));
    open_close->setText(qs(open ? t.button_close_port : t.button_open_port));

    const std::pair<int, const std::string*> captions[] = {
        {port_caption, &t.label_port},
        {baud_caption, &t.label_baud},
        {parity_caption, &t.label_parity},
        {data_bits_caption, &t.label_data_bits},
        {stop_bits_caption, &t.label_stop_bits},
        {device_info_group, &t.group_device_info},
        {model_caption, &t.label_model},
        {fw_version_caption, &t.label_firmware_version},
        {serial_group, &t.group_serial},
        {can_group, &t.group_can},
        {conversion_group, &t.group_conversion},
        {uart_rate_caption, &t.label_baud},
        {uart_parity_caption, &t.label_parity},
        {uart_data_bits_caption, &t.label_data_bits},
        {uart_stop_caption, &t.label_stop_bits},
        {read_button, &t.button_read_params},
        {save_button, &t.button_save_params},
        {restart_button, &t.button_restart},
        {factory_reset_button, &t.button_factory_reset},
        {can_rate_caption, &t.label_baud},
        {register_caption, &t.label_register},
        {frame_type_caption, &t.label_frame_type},
        {custom_rate_button, &t.button_custom_baud},
    };
    for (const auto& [id, text] : captions)
        set_widget_text(control(id), qs(*text));

    combo(can_rate_list)->setItemText(CUSTOM_RATE_POSITION, qs(t.item_custom_baud));
    setup_filter_list(135);
    set_widget_text(control(add_filter_button), qs(t.button_add));
    set_widget_text(control(modify_filter_button), qs(t.button_modify));
    set_widget_text(control(delete_filter_button), qs(t.button_delete));
    replace_items(combo(frame_type_list), {&t.item_standard, &t.item_extended});

    const std::pair<int, const std::string*> conversion_captions[] = {
        {mode_caption, &t.label_conversion_mode},   {direction_caption, &t.label_conversion_direction},
        {id_position_group, &t.group_id_position}, {id_offset_caption, &t.label_id_offset},
        {id_length_caption, &t.label_id_length},   {frame_id_check, &t.check_frame_id},
        {frame_info_check, &t.check_frame_info},
    };
    for (const auto& [id, text] : conversion_captions)
        set_widget_text(control(id), qs(*text));

    set_drop_width(combo(mode_list), language_ == interface_language::english ? 200 : 0);
    set_drop_width(combo(direction_list), language_ == interface_language::english ? 140 : 0);
    replace_items(combo(mode_list), {&t.item_mode_transparent, &t.item_mode_transparent_id, &t.item_mode_format,
                                     &t.item_mode_modbus, &t.item_mode_head_tail});
    replace_items(combo(direction_list),
                  {&t.item_direction_both, &t.item_direction_serial_to_can, &t.item_direction_can_to_serial});

    set_widget_text(control(clear_button), qs(t.button_clear));
    set_widget_text(control(send_button), qs(t.button_send));
    // The console's own options.
    set_widget_text(control(milliseconds_check), qs(in_language(CHECK_MILLISECONDS, language_)));
    set_widget_text(control(history_check), qs(in_language(CHECK_HISTORY, language_)));
    set_widget_text(control(log_file_check), qs(in_language(CHECK_LOG_FILE, language_)));
    describe_uncaptioned_controls();
}

void main_window::describe_uncaptioned_controls()
{
    // Controls without a caption of their own are described, not named: a name would hide
    // what they show (the status line's message, the log, the custom rate).
    const std::pair<int, const ADDED_TEXT*> uncaptioned[] = {
        {filter_list, &DESCRIPTION_FILTER_LIST},   {status_line, &DESCRIPTION_STATUS_LINE}, {console_fold, &DESCRIPTION_CONSOLE_FOLD},
        {console_log, &DESCRIPTION_CONSOLE_LOG},   {send_edit, &DESCRIPTION_SEND_EDIT},     {custom_rate_label, &DESCRIPTION_CUSTOM_RATE_LABEL},
    };
    for (const auto& [id, description] : uncaptioned)
        control(id)->setAccessibleDescription(qs(in_language(*description, language_)));
}

void main_window::refresh_port_items(bool with_devices)
{
    // The item's own text (its data) stays "COMn"; while the list is open, items whose
    // device exists show it beside the name.
    QComboBox* ports = combo(port_list);
    const std::filesystem::path ports_dir = ports_directory();
    for (int i = 0; i < ports->count(); ++i)
        ports->setItemText(i, qs(with_devices ? port_list_text(i + 1, ports_dir) : com_name(i + 1)));
    if (with_devices)
        set_drop_width(ports, ports->view()->sizeHintForColumn(0) + ports->view()->verticalScrollBar()->sizeHint().width());
}

}  // namespace corvel
