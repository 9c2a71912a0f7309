// The main window as the session's view: status line, message boxes, button states, and the
// mapping between the configuration controls and FORM_STATE (the rules are in the core).
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>

#include "window/qt/main_window_template.hpp"
#include "window/qt/main_window.hpp"
#include "kit/qt/message_box.hpp"

namespace corvel {

using namespace main_controls;

namespace {

// A status message as one line: its closing line break is not shown.
QString status_display_text(const std::string& text)
{
    QString shown = qs(text);
    while (shown.endsWith(QLatin1Char('\n')) || shown.endsWith(QLatin1Char('\r')))
        shown.chop(1);
    shown.replace(QStringLiteral("\r\n"), QStringLiteral(" "));
    return shown;
}

}  // namespace

void main_window::show_status(const std::string& message)
{
    auto* line = get<QLabel>(status_line);
    line->setText(status_display_text(status_line_text(language_, message)));
    line->setToolTip(QString());
}

void main_window::message_box(const std::string& text, box_caption caption)
{
    show_message(this, qs(text),
                 caption == box_caption::prompt ? qs(current_texts.caption_prompt) : application_caption());
}

void main_window::set_command_buttons_enabled(bool enabled)
{
    for (int id : {read_button, save_button, restart_button, factory_reset_button})
        button(id)->setEnabled(enabled);
}

void main_window::set_open_button_enabled(bool enabled) { button(open_close_button)->setEnabled(enabled); }

void main_window::set_model_field(const std::string& model) { get<QLabel>(model_field)->setText(qs(model)); }

void main_window::show_params(const DEVICE_PARAMS& params)
{
    // The filter list is rebuilt from the record with no row chosen: Modify and Delete act
    // only on a row the user picks afterwards.
    get<QTableWidget>(filter_list)->clearSelection();
    FORM_STATE form = read_form();
    corvel::show_params(params, filter_type_names(language_), form);
    write_form(form);
}

void main_window::collect_params(DEVICE_PARAMS& params)
{
    corvel::collect_params(read_form(), filter_type_names(language_), params);
}

PC_LINE main_window::pc_line() const
{
    return pc_line_of_lists(to_std(combo(baud_list)->currentText()), combo(parity_list)->currentIndex(),
                            combo(data_bits_list)->currentIndex(), combo(stop_bits_list)->currentIndex());
}

void main_window::command_ended(command_kind kind, command_outcome outcome)
{
    emit command_finished(kind, outcome == command_outcome::success);
}

void main_window::probe_ended(bool found, std::int32_t rate) { emit probe_finished(found, rate); }

// --- Form mapping ---------------------------------------------------------------------

FORM_STATE main_window::read_form() const
{
    FORM_STATE form;
    form.uart_rate_position = combo(uart_rate_list)->currentIndex();
    form.uart_parity_position = combo(uart_parity_list)->currentIndex();
    form.uart_data_bits_position = combo(uart_data_bits_list)->currentIndex();
    form.uart_stop_position = combo(uart_stop_list)->currentIndex();
    form.can_rate_position = combo(can_rate_list)->currentIndex();
    form.frame_type_position = combo(frame_type_list)->currentIndex();
    form.mode_position = combo(mode_list)->currentIndex();
    form.direction_position = combo(direction_list)->currentIndex();
    form.id_offset_position = combo(id_offset_list)->currentIndex();
    form.id_length_position = combo(id_length_list)->currentIndex();

    form.frame_info_checked = get<QCheckBox>(frame_info_check)->isChecked();
    form.frame_id_checked = get<QCheckBox>(frame_id_check)->isChecked();
    form.filter_enable_state = filter_enable_state_;

    form.can_id_text = to_std(get<QLineEdit>(can_id_edit)->text());
    form.register_text = to_std(get<QLineEdit>(register_edit)->text());
    form.model_text = to_std(get<QLabel>(model_field)->text());
    form.fw_version_text = to_std(get<QLabel>(fw_version_field)->text());
    form.serial_no_text = to_std(get<QLabel>(serial_no_field)->text());
    form.rate_label = to_std(get<QLabel>(custom_rate_label)->text());

    form.custom_rate_enabled = button(custom_rate_button)->isEnabled();
    form.register_enabled = get<QLineEdit>(register_edit)->isEnabled();
    form.frame_info_enabled = get<QCheckBox>(frame_info_check)->isEnabled();
    form.frame_id_enabled = get<QCheckBox>(frame_id_check)->isEnabled();
    form.id_offset_enabled = combo(id_offset_list)->isEnabled();
    form.id_length_enabled = combo(id_length_list)->isEnabled();

    form.filter_rows = read_filter_rows();
    return form;
}

void main_window::write_form(const FORM_STATE& form)
{
    const std::pair<int, int> positions[] = {
        {uart_rate_list, form.uart_rate_position},   {uart_parity_list, form.uart_parity_position},
        {uart_data_bits_list, form.uart_data_bits_position}, {uart_stop_list, form.uart_stop_position},
        {can_rate_list, form.can_rate_position},     {frame_type_list, form.frame_type_position},
        {mode_list, form.mode_position},             {direction_list, form.direction_position},
        {id_offset_list, form.id_offset_position},   {id_length_list, form.id_length_position},
    };
    for (const auto& [id, position] : positions)
        combo(id)->setCurrentIndex(position >= 0 && position < combo(id)->count() ? position : -1);

    get<QCheckBox>(frame_info_check)->setChecked(form.frame_info_checked);
    get<QCheckBox>(frame_id_check)->setChecked(form.frame_id_checked);
    filter_enable_state_ = form.filter_enable_state;
    get<QCheckBox>(filter_enable_check)
        ->setCheckState(form.filter_enable_state == 1   ? Qt::Checked
                        : form.filter_enable_state == 0 ? Qt::Unchecked
                                                        : Qt::PartiallyChecked);

    get<QLineEdit>(can_id_edit)->setText(qs(form.can_id_text));
    get<QLineEdit>(register_edit)->setText(qs(form.register_text));
    get<QLabel>(model_field)->setText(qs(form.model_text));
    get<QLabel>(fw_version_field)->setText(qs(form.fw_version_text));
    get<QLabel>(serial_no_field)->setText(qs(form.serial_no_text));
    get<QLabel>(custom_rate_label)->setText(qs(form.rate_label));

    write_enabled_states(form);
    write_filter_rows(form.filter_rows);
}

void main_window::write_enabled_states(const FORM_STATE& form)
{
    button(custom_rate_button)->setEnabled(form.custom_rate_enabled);
    get<QLineEdit>(register_edit)->setEnabled(form.register_enabled);
    get<QCheckBox>(frame_info_check)->setEnabled(form.frame_info_enabled);
    get<QCheckBox>(frame_id_check)->setEnabled(form.frame_id_enabled);
    combo(id_offset_list)->setEnabled(form.id_offset_enabled);
    combo(id_length_list)->setEnabled(form.id_length_enabled);
}

void main_window::on_mode_picked(int position)
{
    FORM_STATE form = read_form();
    apply_mode_rules(position + 1, form);
    write_enabled_states(form);
}

void main_window::on_can_rate_picked(int position)
{
    FORM_STATE form = read_form();
    apply_can_rate_pick(to_std(combo(can_rate_list)->itemText(position)), form, session_->params());
    write_enabled_states(form);
}

}  // namespace corvel
