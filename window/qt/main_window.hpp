// The main window: the menu, the port row, the four command buttons and the status line,
// around three panels that each own their state (the configuration form, the filter table, the
// test console), and the profile commands of its Device menu. It owns the connection to the module (serial link, timers, receive router,
// the core's main session) and is the session's view, delegating to the panels. The rules
// live in the core; this class only wires.
#pragma once

#include <QDialog>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>

#include "app/settings_keeper.hpp"
#include "kit/qt/template_builder.hpp"
#include "lang/lang.hpp"
#include "protocol/main_view.hpp"
#include "protocol/qt/module_connection.hpp"
#include "upgrade/firmware_image.hpp"
#include "upgrade/upgrade_view.hpp"

class QAction;
class QMenu;
class QMenuBar;

namespace corvel {

class config_form;
class console_panel;
class filter_table;
class port_row;
class profile_commands;
class upgrade_window;

class main_window : public QDialog, public main_view, public upgrade_host {
    Q_OBJECT
public:
    // Builds the window and runs its start-up: settings read, lists filled, settings applied,
    // language applied, console folded. `settings_file` defaults to the user's settings file.
    explicit main_window(QWidget* parent = nullptr, std::optional<std::filesystem::path> settings_file = {});
    ~main_window() override;

    // --- What tests, benchmarks and the program reach ----------------------------------
    const built_dialog& controls() const { return controls_; }
    QWidget* control(int id) const { return controls_.widget(id); }
    config_form& form() { return *form_; }
    filter_table& filters() { return *filters_; }
    console_panel& console() { return *console_; }
    profile_commands& profiles() { return *profiles_; }
    upgrade_window& upgrade() { return *upgrade_window_; }
    module_connection& connection() { return connection_; }
    interface_language language() const { return language_; }
    bool console_unfolded() const { return console_unfolded_; }

    port_row& ports() { return *ports_; }

    // Menu commands and the open/close button, as the user runs them.
    void on_menu_english();
    void on_menu_chinese();
    void on_open_close();
    void on_menu_upgrade();
    void fold_console();
    void unfold_console();

    // --- main_view ------------------------------------------------------------------
    void show_status(const std::string& message) override;
    void message_box(const std::string& text, box_caption caption) override;
    void set_command_buttons_enabled(bool enabled) override;
    void set_open_button_enabled(bool enabled) override;
    void set_model_field(const std::string& model) override;
    void show_params(const DEVICE_PARAMS& params) override;
    void collect_params(DEVICE_PARAMS& params) override;
    void log_traffic(const std::uint8_t* data, std::size_t length, char direction) override;
    PC_LINE pc_line() const override;
    void command_ended(command_kind kind, command_outcome outcome) override;
    void failed_amid_traffic(command_kind kind, std::size_t bytes) override;
    void probe_ended(bool found, std::int32_t rate) override;
    void identity_checked(identity_check outcome, const MODULE_IDENTITY& found) override;

    // --- upgrade_host -----------------------------------------------------------------
    void send_bytes(const std::uint8_t* data, std::size_t length) override;
    LINE_SETTINGS main_line_settings() const override;

signals:
    // After show_params and the status line of a command's end, and after a probe's end.
    void command_finished(corvel::command_kind kind, bool succeeded);
    void probe_finished(bool found, int rate);
    // After the identity check of a reopened port has had its effect.
    void identity_check_finished(corvel::identity_check outcome);

protected:
#ifdef Q_OS_WIN
    bool nativeEvent(const QByteArray& event_type, void* message, qintptr* result) override;
#endif
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void build_menu();
    void connect_controls();
    void start_up();
    void apply_settings(const SETTINGS& settings);
    void store_settings(SETTINGS& settings) const;
    void apply_language(interface_language language);
    void apply_window_texts();
    void on_save_clicked();
    void on_console_arrow(int action);
    void on_upgrade_window_closed();
    void on_about();
    void on_window_close();
    void set_client_height(int client_bottom);

    settings_keeper settings_;  // read at start-up, written at the close; the parts ask and tell it
    module_connection connection_;
    QMenuBar* menu_bar_ = nullptr;
    QMenu* device_menu_ = nullptr;
    QMenu* language_menu_ = nullptr;
    QAction* upgrade_action_ = nullptr;
    QAction* english_action_ = nullptr;
    QAction* chinese_action_ = nullptr;
    QAction* about_action_ = nullptr;
    QWidget* client_ = nullptr;
    built_dialog controls_;
    std::unique_ptr<port_row> ports_;
    std::unique_ptr<config_form> form_;
    std::unique_ptr<filter_table> filters_;
    std::unique_ptr<console_panel> console_;
    std::unique_ptr<profile_commands> profiles_;
    firmware_image image_;  // the image buffer, lent to the upgrade window; keeps the last image
    upgrade_window* upgrade_window_ = nullptr;
    interface_language language_ = interface_language::chinese;
    bool console_unfolded_ = false;
    bool closing_ = false;
    bool upgrade_warning_shown_ = false;  // the status line says the module may wait in upgrade mode
};

}  // namespace corvel
