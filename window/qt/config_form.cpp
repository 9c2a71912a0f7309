#include "window/qt/config_form.hpp"

#include <QAbstractItemView>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <algorithm>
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

// Puts each row's text in `language` into the list as its item, or renames the items it has.
void show_rows(QComboBox* list, const CODE_TABLE& codes, interface_language language)
{
    for (std::size_t i = 0; i < codes.rows.size(); ++i) {
        const QString text = qs(row_text(codes.rows[i].text, language));
        if (static_cast<int>(i) < list->count())
            list->setItemText(static_cast<int>(i), text);
        else
            list->addItem(text);
    }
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
    for (const FORM_LIST& field : FORM_LISTS) {
        auto* list = controls_.get<QComboBox>(field.control);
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
    for (const FORM_LIST& field : FORM_LISTS)
        show_rows(controls_.get<QComboBox>(field.control), *field.codes, current_texts.language);
    rendering_ = false;
    render();
}

void config_form::retranslate(interface_language language)
{
    language_ = language;
    // The items mean the same in both languages: renamed, the selections stay.
    for (const FORM_LIST& field : FORM_LISTS)
        show_rows(controls_.get<QComboBox>(field.control), *field.codes, language);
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
    for (const FORM_LIST& field : FORM_LISTS) {
        auto* list = controls_.get<QComboBox>(field.control);
        const int position = form_.*field.position;
        list->setCurrentIndex(position >= 0 && position < list->count() ? position : -1);
    }
    controls_.get<QCheckBox>(frame_info_check)->setChecked(form_.frame_info_checked);
    controls_.get<QCheckBox>(frame_id_check)->setChecked(form_.frame_id_checked);
    // The hidden filter switch: its position is its check state; a code outside shows partly.
    const int filter_enable = position_of(FILTER_ENABLE_CODES, form_.filter_enable_code);
    controls_.get<QCheckBox>(filter_enable_check)
        ->setCheckState(filter_enable == 1 ? Qt::Checked : filter_enable == 0 ? Qt::Unchecked : Qt::PartiallyChecked);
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
