// The configuration form of the main window: the device information, the module's serial
// side, its CAN side (without the filter table) and the conversion rules. It keeps a
// FORM_STATE as its model: the widgets render it, the user's edits update it, and a read or a
// save works on it, never on widget texts. The rules (mode, custom rate, the mapping to the
// record) are the core's (window/form_values).
//
// The lists show the rows of their code tables (protocol/code_tables.hpp) by position, the
// position being what the form keeps; the items carry nothing else.
//
// After an import the controls whose value the profile changed are marked: their caption (a
// check box its own text, the custom rate its value) in another colour and underlined, and the
// control's description says so to a screen reader. The marks are the form's state (control
// numbers), not read from the widgets.
#pragma once

#include <QObject>
#include <QString>

#include <string>
#include <vector>

#include "kit/qt/template_builder.hpp"
#include "lang/lang.hpp"
#include "protocol/device_params.hpp"
#include "window/form_values.hpp"

namespace corvel {

class config_form : public QObject {
    Q_OBJECT
public:
    // Works on the main window's controls; dialogs it opens (the custom baud-rate dialog)
    // belong to `window`.
    config_form(const built_dialog& controls, QWidget* window);

    // Puts the items into the lists (start-up), in the current language, none selected.
    void fill_lists();
    // The language changed: the items that have words are renamed; selections stay.
    void retranslate(interface_language language);

    const FORM_STATE& state() const { return form_; }
    // A complete read: the record into the form; the marks of an import go.
    void show_params(const DEVICE_PARAMS& params);
    // An import: `imported` (a profile laid over `shown`, what the form gave) into the form.
    // The controls whose value changed are marked until the next read, save or import.
    void import_params(const DEVICE_PARAMS& shown, const DEVICE_PARAMS& imported);
    // The controls an import marked, by control number in the window's order.
    const std::vector<int>& marked() const { return marked_; }
    void clear_marks();
    // A save: the form into the record (the identity and uart_reserved stay).
    void collect_params(DEVICE_PARAMS& params) const;
    // The probe found the module: its model (the module's bytes, shown as lang/module_text
    // reads them) in the model field.
    void show_model(const std::string& model);

    // The first configuration list that shows nothing (0 when every one does), and a list's
    // name as the status line names it: "group: caption".
    int first_unselected_list() const { return corvel::first_unselected_list(form_); }
    QString list_name(int id) const;
    // Save's rule, for whatever takes the form as a module's configuration (Save, Export
    // profile): while a list shows nothing, the status line's refusal that names it
    // (TEXT_CHOOSE_BEFORE_SAVE, in `language`), with the focus on that list; empty when every
    // list shows a value.
    std::string unchosen_list_refusal(interface_language language) const;

    // The custom baud-rate button's action.
    void on_custom_rate();

private:
    void render();
    void render_enabled_states();
    void render_marks();
    void connect_edits();
    void on_mode_picked(int position);
    void on_can_rate_picked(int position);

    const built_dialog& controls_;
    QWidget* window_;
    FORM_STATE form_;
    std::vector<int> marked_;  // changed by the last import
    interface_language language_ = interface_language::chinese;
    bool rendering_ = false;  // the widgets are being set from the model: no edit to take
};

}  // namespace corvel
