// The port row of the main window: the PC side of the line (port, rate or "AUTO", parity,
// data bits, stop bits) and the open/close button, which always shows the link's state.
//
// - The port list names, while it is open, the device and the adapter of each COMn that
//   exists ("COM33  ttyUSB0 · FT232R USB UART · A50285BI", the USB ids in its tooltip); its
//   context menu binds the COMn to the adapter at it for good (a ports-folder link to the
//   adapter's lasting name).
// - A port that will not open, or that goes away, is explained by the port doctor in the
//   window's language, the fix commands selectable to copy.
// - A port whose adapter went away is watched for ten minutes. When the same adapter comes
//   back (same_adapter: its lasting name, its USB serial number, or its USB socket and ids)
//   the port opens again by itself, with the same line; anything else that comes back at the
//   name (a device without a USB identity: a built-in port, a pseudo-terminal) is only
//   offered, and the open/close button opens it. After either opening, a module whose
//   identity was read before the loss is asked again, and the port closes when another one
//   answers. Pressing the open/close button, or choosing another port, ends the watch.
// - A network port whose connection ended (its server stopped or restarted, the network
//   failed) is connected again by itself: a try every second for ten minutes (its address
//   names that one server port), then the same identity check.
// - A line list changed while the port is open sets the open port's line at once ("AUTO"
//   waits for the next opening), and the status line says so.
// - With "AUTO" the probe tries the rate it found last time on the port first: the row asks
//   the window's settings (settings_keeper) for it, and tells them the rate a probe found.
//
// The row keeps a PORT_ROW_STATE as its model (window/port_row_state): the lists render it,
// the user's picks update it, and the port, the line and the settings are read from it.
#pragma once

#include <QMessageBox>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>

#include <cstdint>
#include <optional>
#include <string>

#include "app/settings_keeper.hpp"
#include "kit/qt/template_builder.hpp"
#include "lang/lang.hpp"
#include "protocol/main_view.hpp"
#include "protocol/qt/connection_retry.hpp"
#include "protocol/qt/module_connection.hpp"
#include "protocol/qt/port_watch.hpp"
#include "window/port_row_state.hpp"

class QWidget;

namespace corvel {

class port_row : public QObject {
    Q_OBJECT
public:
    // Works on the main window's top row; reports through `view` (the main window), opens
    // its message boxes over `window`; asks `settings` (the main window's) for the rate to try
    // first and tells it the rates found.
    port_row(const built_dialog& controls, module_connection& connection, main_view& view, QWidget* window,
             settings_keeper& settings);

    // Puts the items into the lists (start-up), none selected.
    void fill_lists();
    // The row's part of the settings file: its five positions.
    void apply_settings(const SETTINGS& settings);
    void store_settings(SETTINGS& settings) const;
    const PORT_ROW_STATE& state() const { return row_; }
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
    // The module of a reopened port was asked who it is.
    void identity_checked(identity_check outcome, const MODULE_IDENTITY& found);

    // The watch for a lost port's adapter (tests look at it), and whether a device that
    // came back at its name waits for the open/close button.
    const CPortWatch& comeback_watch() const { return watch_; }
    // The tries to connect a lost network port again.
    const CConnectionRetry& connection_retry() const { return retry_; }
    bool comeback_offered() const { return offered_; }
    // The context menu's action: binds the chosen COMn to the adapter at it.
    void bind_chosen_port();
    // The port list's last entry and its context menu: the dialog that adds a network port;
    // the port added is chosen (while no port is open) and kept in the settings file.
    void add_network_port_asked();

signals:
    // The port is being closed (its queued output still going out): what sends on a
    // schedule stops now, not when the close has finished.
    void closing();

private:
    std::string chosen_port() const { return chosen_port_name(row_); }
    void render();
    // The position of the entry that adds a network port (the list's last).
    int add_entry_index() const;
    // The network port `name` in the list (added to the model before the entry when it is not
    // there yet): its position.
    int add_network_item(const QString& name);
    // The port is open (a network port: its connection is made): the session starts.
    void port_opened();
    void refresh_port_items(bool with_devices);
    void show_port_menu(const QPoint& at);
    QMessageBox* show_diagnosis();
    void on_port_lost();
    void on_adapter_back(const QString& path);
    void on_connection_back();
    void try_reopen();
    void opened_again();
    void forget_lost_port();
    void on_port_chosen();
    void on_line_chosen(bool rate_list);
    std::string lost_port_title() const;

    const built_dialog& controls_;
    module_connection& connection_;
    main_view& view_;
    QWidget* window_;
    settings_keeper& settings_;
    PORT_ROW_STATE row_;
    bool rendering_ = false;                            // the lists are being filled or rendered: no pick
    interface_language language_ = interface_language::chinese;
    CPortWatch watch_;
    CConnectionRetry retry_;                            // a lost network port connected again
    QString lost_port_;                                 // the port whose device went away, as opened (COMn)
    QString lost_device_;                               // the device that was open
    USB_ADAPTER lost_adapter_;                          // its adapter
    std::optional<MODULE_IDENTITY> lost_identity_;      // the module read on it before
    QPointer<QMessageBox> loss_box_;                    // the doctor's word on the loss
    QString returned_path_;                             // where a device came back at its name
    bool offered_ = false;                              // ... not provably the same adapter: the button opens it
    QTimer reopen_timer_;                               // paces the tries to open it there
    int reopen_tries_ = 0;
    bool awaiting_connection_ = false;                  // a network port's connection is being made
    int last_port_index_ = -1;                          // the port chosen last (not the entry that adds one)
    bool reopened_ = false;                             // the open port was opened again after a loss
};

}  // namespace corvel
