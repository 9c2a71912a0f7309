// The main window's profile commands in its Device menu: Export profile (what the controls
// show, as `corvel read` prints a module's configuration), Import profile (a profile laid over
// what the controls show, into the controls; nothing is sent) and Compare with module (the
// module's configuration read with the ordinary read, without touching the controls, set
// against what the controls show in a table). File dialogs and message boxes open
// window-modal; the commands act when they close. Export follows Save's rule: while a list
// the configuration needs shows nothing it is refused with Save's message. The last folder
// used is remembered: an import's when chosen, an export's once the file is written there.
#pragma once

#include <QObject>

#include <string>

#include "app/settings.hpp"
#include "lang/added_texts.hpp"
#include "lang/lang.hpp"
#include "protocol/device_params.hpp"
#include "protocol/main_view.hpp"
#include "protocol/qt/module_connection.hpp"

class QAction;
class QFileDialog;
class QMenu;
class QWidget;

namespace corvel {

class compare_window;
class config_form;
class filter_table;

class profile_commands : public QObject {
    Q_OBJECT
public:
    // Dialogs belong to `window`; the status line is `view`'s.
    profile_commands(QWidget* window, config_form& form, filter_table& filters, module_connection& connection,
                     main_view& view);
    ~profile_commands() override;

    // Puts the three commands at the end of the Device menu.
    void add_actions(QMenu* device_menu);
    // The language changed: the menu items, and a comparison on show.
    void retranslate(interface_language language);
    // The last folder, from and into the settings file.
    void apply_settings(const SETTINGS& settings) { folder_ = settings.profile_folder; }
    void store_settings(SETTINGS& settings) const { settings.profile_folder = folder_; }
    const std::string& folder() const { return folder_; }

    // The menu commands: each opens its file dialog, or (Compare) starts the read.
    void on_export();
    void on_import();
    void on_compare();
    // What the file dialogs do with the file chosen: an export to a file that exists asks
    // first (window-modal; Cancel is the default) whether to replace it.
    void export_or_ask(const std::string& path);
    void export_to(const std::string& path);
    void import_from(const std::string& path);

    // The comparison's read: while one is pending, a completed read goes to compare_with()
    // instead of the controls. Every read that ends (compare or not) is reported to
    // read_ended.
    bool comparison_pending() const { return comparison_pending_; }
    void compare_with(const DEVICE_PARAMS& module);
    void read_ended(bool succeeded);
    // Compare starts a read: it is offered only while the command buttons are.
    void set_compare_enabled(bool enabled);

    compare_window* comparison() const { return compare_window_; }

private:
    // The record a save would send now: the session's (identity, reserved byte) with the
    // controls collected over it.
    DEVICE_PARAMS shown_record() const;
    QFileDialog* file_dialog(bool saving);
    void remember_folder(const QString& file);
    // Save's rule (a list showing nothing refuses, on the status line): true when refused.
    bool refused_as_save_would();
    void show_refusal(const std::string& path, const BILINGUAL_TEXT& reason);

    QWidget* window_;
    config_form& form_;
    filter_table& filters_;
    module_connection& connection_;
    main_view& view_;
    QAction* export_action_ = nullptr;
    QAction* import_action_ = nullptr;
    QAction* compare_action_ = nullptr;
    QFileDialog* export_dialog_ = nullptr;
    QFileDialog* import_dialog_ = nullptr;
    compare_window* compare_window_ = nullptr;
    std::string folder_;
    interface_language language_ = interface_language::chinese;
    bool comparison_pending_ = false;
    bool identity_read_ = false;  // a read has given the module's identity
};

}  // namespace corvel
