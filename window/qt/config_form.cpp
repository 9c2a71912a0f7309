#include "window/qt/config_form.hpp"

#include <QAbstractItemView>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <algorithm>
#include <initializer_list>
#include <utility>

#include "lang/added_texts.hpp"
#include "lang/module_text.hpp"
#include "timing/bit_timing.hpp"
#include "timing/qt/custom_rate_dialog.hpp"
#include "window/qt/main_window_template.hpp"
#include "window/qt/profile_marks.hpp"

namespace corvel {

using namespace main_controls;

namespace {

// The configuration lists and the position in the form each shows.
struct LIST_FIELD {
    int id;
    int FORM_STATE::*position;
};
constexpr LIST_FIELD LIST_FIELDS[] = {
    {uart_rate_list, &FORM_STATE::uart_rate_position},   {uart_parity_list, &FORM_STATE::uart_parity_position},
    {uart_data_bits_list, &FORM_STATE::uart_data_bits_position},
    {uart_stop_list, &FORM_STATE::uart_stop_position},   {can_rate_list, &FORM_STATE::can_rate_position},
    {frame_type_list, &FORM_STATE::frame_type_position}, {mode_list, &FORM_STATE::mode_position},
    {direction_list, &FORM_STATE::direction_position},   {id_offset_list, &FORM_STATE::id_offset_position},
    {id_length_list, &FORM_STATE::id_length_position},
};

// The group box around a configuration list.
int group_of_list(int list)
{
    switch (list) {
    case uart_rate_list:
    case uart_parity_list:
    case uart_data_bits_list:
    case uart_stop_list:
        return serial_group;
    case can_rate_list:
    case frame_type_list:
        return can_group;
    default:
        return conversion_group;
    }
}

// Items with their codes as item data.
void add_items(QComboBox* list, std::initializer_list<std::pair<const char*, int>> items)
{
    for (const auto& [text, code] : items)
        list->addItem(QString::fromUtf8(text), code);
}

// Renames the items of a list in order; the selection stays (the items mean the same in both
// languages).
void rename_items(QComboBox* list, std::initializer_list<const std::string*> texts)
{
    int i = 0;
    for (const std::string* text : texts)
        list->setItemText(i++, qs(*text));
}

// The controls an import can change, each shown by its caption (or by itself when it has none).
constexpr int MARKABLE_CONTROLS[] = {
    uart_rate_list, uart_parity_list, uart_data_bits_list, uart_stop_list,  can_rate_list,
    custom_rate_label, can_id_edit,   frame_type_list,     register_edit,   filter_enable_check,
    mode_list,      direction_list,   id_offset_list,      id_length_list,  frame_info_check,
    frame_id_check,
};

void set_text_if_changed(QLineEdit* edit, const std::string& text)
{
    if (edit->text() != qs(text))
        edit->setText(qs(text));  // a text the user is typing keeps its cursor
}

}  // namespace

config_form::config_form(const built_dialog& controls, QWidget* window) : controls_(controls), window_(window)
{
    connect_edits();
}

void config_form::connect_edits()
{
    for (const LIST_FIELD& field : LIST_FIELDS) {
        auto* list = controls_.get<QComboBox>(field.id);
        connect(list, &QComboBox::currentIndexChanged, this, [this, position = field.position](int index) {
            if (!rendering_)
                form_.*position = index;
        });
    }
    // The rules follow the user's picks, as the lists' selection notices do.
    connect(controls_.get<QComboBox>(mode_list), &QComboBox::activated, this, &config_form::on_mode_picked);
    connect(controls_.get<QComboBox>(can_rate_list), &QComboBox::activated, this, &config_form::on_can_rate_picked);
    connect(controls_.get<QPushButton>(custom_rate_button), &QPushButton::clicked, this, &config_form::on_custom_rate);
    const std::pair<int, bool FORM_STATE::*> checks[] = {{frame_info_check, &FORM_STATE::frame_info_checked},
                                                          {frame_id_check, &FORM_STATE::frame_id_checked}};
    for (const auto& [id, checked] : checks)
        connect(controls_.get<QCheckBox>(id), &QCheckBox::toggled, this, [this, checked = checked](bool on) {
            if (!rendering_)
                form_.*checked = on;
        });
    const std::pair<int, std::string FORM_STATE::*> edits[] = {{can_id_edit, &FORM_STATE::can_id_text},
                                                                {register_edit, &FORM_STATE::register_text}};
    for (const auto& [id, text] : edits)
        connect(controls_.get<QLineEdit>(id), &QLineEdit::textChanged, this, [this, text = text](const QString& now) {
            if (!rendering_)
                form_.*text = to_std(now);
        });
}

void config_form::fill_lists()
{
    rendering_ = true;  // a list selects its first item as it gets it: that is no choice of the user's
    auto* rates = controls_.get<QComboBox>(uart_rate_list);
    for (std::size_t i = 0; i < UART_RATES.size(); ++i)
        rates->addItem(QString::number(UART_RATES[i]), static_cast<int>(i) + 2);
    add_items(controls_.get<QComboBox>(uart_parity_list), {{"NONE", 1}, {"ODD", 3}, {"EVEN", 2}});
    add_items(controls_.get<QComboBox>(uart_data_bits_list), {{"8", 8}, {"9", 9}});
    add_items(controls_.get<QComboBox>(uart_stop_list), {{"1", 1}, {"1.5", 2}, {"2", 3}});
    auto* can_rates = controls_.get<QComboBox>(can_rate_list);
    for (std::uint8_t code = 0; code < CUSTOM_RATE_POSITION; ++code)
        can_rates->addItem(QString::fromLatin1(can_rate_text(code)), code);
    can_rates->addItem(qs(current_texts.item_custom_baud));  // the custom timing: no code of the list
    controls_.get<QComboBox>(frame_type_list)->addItem(qs(current_texts.item_standard), 0);
    controls_.get<QComboBox>(frame_type_list)->addItem(qs(current_texts.item_extended), 4);
    int code = 1;
    for (const std::string* item : {&current_texts.item_mode_transparent, &current_texts.item_mode_transparent_id,
                                    &current_texts.item_mode_format, &current_texts.item_mode_modbus,
                                    &current_texts.item_mode_head_tail})
        controls_.get<QComboBox>(mode_list)->addItem(qs(*item), code++);
    code = 1;
    for (const std::string* item : {&current_texts.item_direction_both, &current_texts.item_direction_serial_to_can,
                                    &current_texts.item_direction_can_to_serial})
        controls_.get<QComboBox>(direction_list)->addItem(qs(*item), code++);
    add_items(controls_.get<QComboBox>(id_offset_list), {{"0", 0}});
    add_items(controls_.get<QComboBox>(id_length_list), {{"1", 1}, {"2", 2}, {"3", 3}, {"4", 4}});
    rendering_ = false;
    render();
}

void config_form::retranslate(interface_language language)
{
    language_ = language;
    const lang& t = current_texts;
    controls_.get<QComboBox>(can_rate_list)->setItemText(CUSTOM_RATE_POSITION, qs(t.item_custom_baud));
    rename_items(controls_.get<QComboBox>(frame_type_list), {&t.item_standard, &t.item_extended});
    rename_items(controls_.get<QComboBox>(mode_list), {&t.item_mode_transparent, &t.item_mode_transparent_id,
                                                       &t.item_mode_format, &t.item_mode_modbus, &t.item_mode_head_tail});
    rename_items(controls_.get<QComboBox>(direction_list),
                 {&t.item_direction_both, &t.item_direction_serial_to_can, &t.item_direction_can_to_serial});
    // The English items are longer than their lists: their drop-downs are wider.
    const bool english = language == interface_language::english;
    controls_.get<QComboBox>(mode_list)->view()->setMinimumWidth(english ? 200 : 0);
    controls_.get<QComboBox>(direction_list)->view()->setMinimumWidth(english ? 140 : 0);
    render_marks();  // the descriptions, in this language
}

void config_form::show_params(const DEVICE_PARAMS& params)
{
    corvel::show_params(params, form_);
    marked_.clear();
    render();
    render_marks();
}

void config_form::import_params(const DEVICE_PARAMS& shown, const DEVICE_PARAMS& imported)
{
    const FORM_STATE before = form_;
    corvel::import_params(shown, imported, form_);
    marked_ = changed_controls(before, form_);
    render();
    render_marks();
}

void config_form::clear_marks()
{
    marked_.clear();
    render_marks();
}

void config_form::render_marks()
{
    for (const int id : MARKABLE_CONTROLS) {
        const bool marked = std::find(marked_.begin(), marked_.end(), id) != marked_.end();
        QWidget* control = controls_.widget(id);
        QWidget* shown = controls_.caption_of(id);
        show_mark(shown != nullptr ? shown : control, marked);
        // What a screen reader says besides the control's label and value: the custom rate has
        // a description of its own (it has no caption), the mark is added to it.
        std::string description;
        if (id == custom_rate_label)
            description = in_language(DESCRIPTION_CUSTOM_RATE_LABEL, language_);
        if (marked)
            description = description.empty()
                              ? std::string(in_language(DESCRIPTION_CHANGED_BY_PROFILE, language_))
                              : std::string(in_language(with_arguments(DESCRIPTION_WITH_CHANGE, {description}), language_));
        control->setAccessibleDescription(qs(description));
    }
}

void config_form::collect_params(DEVICE_PARAMS& params) const { corvel::collect_params(form_, params); }

void config_form::show_model(const std::string& model)
{
    form_.model_text = module_text(model).text;
    controls_.get<QLabel>(model_field)->setText(qs(form_.model_text));
}

QString config_form::list_name(int id) const
{
    return widget_text(controls_.widget(group_of_list(id))) + QStringLiteral(": ") + controls_.caption_text(id);
}

std::string config_form::unchosen_list_refusal(interface_language language) const
{
    const int missing = first_unselected_list();
    if (missing == 0)
        return {};
    // Codes outside every list could leave the module unreachable: the list to choose is
    // named ("group: caption") and has the focus.
    controls_.widget(missing)->setFocus();
    return with_arguments(in_language(TEXT_CHOOSE_BEFORE_SAVE, language), {to_std(list_name(missing))});
}

void config_form::render()
{
    rendering_ = true;
    for (const LIST_FIELD& field : LIST_FIELDS) {
        auto* list = controls_.get<QComboBox>(field.id);
        const int position = form_.*field.position;
        list->setCurrentIndex(position >= 0 && position < list->count() ? position : -1);
    }
    controls_.get<QCheckBox>(frame_info_check)->setChecked(form_.frame_info_checked);
    controls_.get<QCheckBox>(frame_id_check)->setChecked(form_.frame_id_checked);
    controls_.get<QCheckBox>(filter_enable_check)
        ->setCheckState(form_.filter_enable_state == 1   ? Qt::Checked
                        : form_.filter_enable_state == 0 ? Qt::Unchecked
                                                         : Qt::PartiallyChecked);
    set_text_if_changed(controls_.get<QLineEdit>(can_id_edit), form_.can_id_text);
    set_text_if_changed(controls_.get<QLineEdit>(register_edit), form_.register_text);
    const std::pair<int, const std::string*> values[] = {{model_field, &form_.model_text},
                                                          {fw_version_field, &form_.fw_version_text},
                                                          {serial_no_field, &form_.serial_no_text},
                                                          {custom_rate_label, &form_.rate_label}};
    for (const auto& [id, text] : values)
        controls_.get<QLabel>(id)->setText(qs(*text));
    render_enabled_states();
    rendering_ = false;
}

void config_form::render_enabled_states()
{
    const std::pair<int, bool> states[] = {
        {custom_rate_button, form_.custom_rate_enabled}, {register_edit, form_.register_enabled},
        {frame_info_check, form_.frame_info_enabled},     {frame_id_check, form_.frame_id_enabled},
        {id_offset_list, form_.id_offset_enabled},        {id_length_list, form_.id_length_enabled},
    };
    for (const auto& [id, enabled] : states)
        controls_.widget(id)->setEnabled(enabled);
}

void config_form::on_mode_picked(int position)
{
    apply_mode_pick(position, form_);
    render_enabled_states();
}

void config_form::on_can_rate_picked(int position)
{
    apply_can_rate_pick(position, form_);
    render_enabled_states();
}

void config_form::on_custom_rate()
{
    auto* dialog = new custom_rate_dialog(window_, language_);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    connect(dialog, &QDialog::finished, this, [this, dialog] {
        const std::optional<BIT_TIMING> accepted = dialog->result();
        if (!accepted)
            return;
        accept_custom_timing(*accepted, form_);
        controls_.get<QLabel>(custom_rate_label)->setText(qs(form_.rate_label));
    });
    dialog->open_dialog(form_.custom_timing);
}

}  // namespace corvel
