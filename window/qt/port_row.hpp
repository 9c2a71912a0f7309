// The port row of the main window: the PC side of the line (port, rate or "AUTO", parity,
// data bits, stop bits) and the open/close button, which always shows the link's state.
//
// - The port list names, while it is open, the device and the adapter of each COMn that
//   exists ("COM33  ttyUSB0 · FT232R USB UART · A50285BI", the USB ids in its tooltip); its
//   context menu binds the COMn to the adapter at it for good (a ports-folder link to the
//   adapter's lasting name).
// - A port that will not open, or that goes away, is explained by the port doctor in the
//   window's language, the fix commands selectable to copy.
// - A port whose adapter went away is watched for ten minutes and opened again, with the
//   same line, when the same adapter comes back; pressing the open/close button ends the
//   watch.
// - With "AUTO" the probe tries the rate it found last time on the port first (kept in the
//   settings file's section of remembered rates).
#pragma once

#include <QObject>
#include <QString>
#include <QTimer>

#include <cstdint>
#include <filesystem>
#include <map>
#include <string>

#include "app/settings.hpp"
#include "kit/qt/template_builder.hpp"
#include "lang/lang.hpp"
#include "protocol/main_view.hpp"
#include "protocol/qt/module_connection.hpp"
#include "protocol/qt/port_watch.hpp"

class QWidget;

namespace corvel {

class port_row : public QObject {
    Q_OBJECT
public:
    // Works on the main window's top row; reports through `view` (the main window), opens
    // its message boxes over `window`; `settings_file` keeps the remembered rates.
    port_row(const built_dialog& controls, module_connection& connection, main_view& view, QWidget* window,
             std::filesystem::path settings_file);

    // Puts the items into the lists (start-up).
    void fill_lists();
    // The row's part of the settings file (the rates found this run go into the remembered
    // ones the file holds by then).
    void apply_settings(const SETTINGS& settings);
    void store_settings(SETTINGS& settings) const;
    // The language changed: the open/close button's text.
    void retranslate(interface_language language);

    // The PC side's line as the row shows it now.
    PC_LINE pc_line() const;

    // The open/close button: opens the port when it is closed, closes it when it is open.
    void on_open_close();
    // Closes the port (a probe ends with it); the button follows.
    void close_port();
    // The button shows the link's state: after a change the row did not make itself.
    void show_state();
    // The probe ended: a rate found is the one to try first next time.
    void probe_ended(bool found, std::int32_t rate);

    // The watch for a lost port's adapter (tests look at it).
    const CPortWatch& comeback_watch() const { return watch_; }
    // The context menu's action: binds the chosen COMn to the adapter at it.
    void bind_chosen_port();

private:
    std::string chosen_port() const;
    void refresh_port_items(bool with_devices);
    void show_port_menu(const QPoint& at);
    void show_diagnosis();
    void on_port_lost();
    void on_adapter_back(const QString& path);
    void try_reopen();

    const built_dialog& controls_;
    module_connection& connection_;
    main_view& view_;
    QWidget* window_;
    std::filesystem::path settings_file_;
    interface_language language_ = interface_language::chinese;
    CPortWatch watch_;
    QString lost_port_;                                 // the port the watch would open again
    QString returned_path_;                             // where its adapter came back
    QTimer reopen_timer_;                               // paces the tries to open it there
    int reopen_tries_ = 0;
    std::map<std::string, std::int32_t> found_rates_;  // rates the probe found this run, by port
};

}  // namespace corvel
