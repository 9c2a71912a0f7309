// The main window: every user action starts here. It owns the serial link, the timers, the
// receive router and the core's main session (with the configuration record), and is the
// session's view: it turns widget events into session calls and session calls into widget
// changes. The rules live in the core; this class only wires widgets.
//
// Files: corvel_cfgdlg.cpp (start-up, port, commands, close), main_window_form.cpp (the view
// and the form mapping), main_window_texts.cpp (language and window texts),
// main_window_filters.cpp (filter table and editor), main_window_console.cpp (test console).
#pragma once

#include <QDialog>

#include <cstdint>
#include <memory>
#include <optional>

#include "app/settings.hpp"
#include "lang/filter_type_names.hpp"
#include "window/form_values.hpp"
#include "protocol/main_session.hpp"
#include "protocol/main_view.hpp"
#include "protocol/qt/qt_timers.hpp"
#include "protocol/qt/serial_link.hpp"
#include "protocol/rx_router.hpp"
#include "upgrade/firmware_image.hpp"
#include "upgrade/upgrade_view.hpp"
#include "window/console_text.hpp"
#include "kit/qt/template_builder.hpp"

class QAction;
class QFile;
class QComboBox;
class QMenu;
class QMenuBar;
class QPushButton;

namespace corvel {

class filter_editor;
class upgrade_window;

class main_window : public QDialog, public main_view, public upgrade_host {
    Q_OBJECT
public:
    // Builds the window and runs its start-up: settings read, lists filled, language applied,
    // console folded. `settings_file` defaults to the user's settings file.
    explicit main_window(QWidget* parent = nullptr, std::optional<std::filesystem::path> settings_file = {});
    ~main_window() override;

    // --- What tests, benchmarks and the start-up program reach -----------------------
    const built_dialog& controls() const { return controls_; }
    QWidget* control(int id) const { return controls_.widget(id); }
    filter_editor& editor() { return *filter_editor_; }
    upgrade_window& upgrade() { return *upgrade_window_; }
    rx_router& router() { return router_; }
    main_session& session() { return *session_; }
    CSerialLink& port() { return port_; }
    interface_language language() const { return language_; }
    bool console_unfolded() const { return console_unfolded_; }
    // The file the console log is also written to; empty when none.
    std::string log_file_path() const;

    // Menu commands and handlers, as the menu and the buttons run them.
    void on_menu_english();
    void on_menu_chinese();
    void on_open_close();
    void fold_console();
    void unfold_console();
    void on_add_filter();
    void on_modify_filter();
    void on_delete_filter();
    void on_custom_baud();
    void on_menu_upgrade();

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
    void probe_ended(bool found, std::int32_t rate) override;

    // --- upgrade_host -----------------------------------------------------------------
    void send_bytes(const std::uint8_t* data, std::size_t length) override;
    LINE_SETTINGS main_line_settings() const override;

signals:
    // After show_params and the status line of a command's end, and after a probe's end.
    void command_finished(corvel::command_kind kind, bool succeeded);
    void probe_finished(bool found, int rate);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
#ifdef Q_OS_WIN
    bool nativeEvent(const QByteArray& event_type, void* message, qintptr* result) override;
#endif
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    // Start-up and shell (corvel_cfgdlg.cpp).
    void build_menu();
    void connect_controls();
    void on_init_dialog();
    void fill_lists();
    void apply_settings(const SETTINGS& settings);
    SETTINGS current_settings() const;
    void on_window_close();
    void set_window_height(int client_bottom);
    int open_port();
    void close_port_from_button();
    void show_port_state(bool open);
    void on_port_lost(const QString& reason);
    void on_save_clicked();
    void on_about();
    void on_upgrade_window_closed();

    // Form mapping (main_window_form.cpp).
    FORM_STATE read_form() const;
    void write_form(const FORM_STATE& form);
    void write_enabled_states(const FORM_STATE& form);
    void on_mode_picked(int position);
    void on_can_rate_picked(int position);

    // Texts (main_window_texts.cpp).
    void apply_window_texts();
    void set_language_checks();
    void describe_uncaptioned_controls();
    void refresh_port_items(bool with_devices);

    // Filter table (main_window_filters.cpp).
    void setup_filter_list(int acceptance_width);
    FILTER_ROWS read_filter_rows() const;
    void write_filter_rows(const FILTER_ROWS& rows);
    int selected_filter_row() const;
    void show_no_selection_box();
    void open_filter_editor(int modified_row);
    void on_filter_editor_closed();
    void retranslate_filter_types(const FILTER_TYPE_NAMES& old_names);

    // Test console (main_window_console.cpp).
    void on_console_arrow(int action);
    void on_send();
    void on_clear();
    void flush_log();
    void on_log_file_clicked(bool checked);
    bool start_log_file(const std::string& path);
    void stop_log_file();

    template <class W>
    W* get(int id) const { return controls_.get<W>(id); }
    QComboBox* combo(int id) const;
    QPushButton* button(int id) const;

    std::filesystem::path settings_file_;
    CSerialLink port_;
    CTimerService timers_;
    rx_router router_;
    std::unique_ptr<main_session> session_;

    QMenuBar* menu_bar_ = nullptr;
    QMenu* device_menu_ = nullptr;
    QMenu* language_menu_ = nullptr;
    QAction* upgrade_action_ = nullptr;
    QAction* english_action_ = nullptr;
    QAction* chinese_action_ = nullptr;
    QAction* about_action_ = nullptr;
    QWidget* client_ = nullptr;
    built_dialog controls_;
    filter_editor* filter_editor_ = nullptr;
    firmware_image image_;  // the image buffer, lent to the upgrade window; keeps the last image
    upgrade_window* upgrade_window_ = nullptr;

    interface_language language_ = interface_language::chinese;
    int filter_enable_state_ = 0;  // the hidden filter-enable mirror (may hold any code - 1)
    bool console_unfolded_ = false;
    int editor_row_ = -1;  // the row Modify opened the editor for; -1 for Add
    QString pending_log_;  // log entries not yet shown; shown once per turn of the event loop
    bool log_flush_posted_ = false;
    bool clear_log_on_flush_ = false;
    std::size_t log_length_ = 0;
    send_history history_;
    std::unique_ptr<QFile> log_file_;  // the file the log also goes to, when one is chosen
    QString pending_file_;            // entries not yet written to it  // characters of the log, counting each entry's "\r\n" as two
    bool closing_ = false;
};

}  // namespace corvel
