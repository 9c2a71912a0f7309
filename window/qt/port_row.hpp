// The port row of the main window: the PC side of the line (port, rate or "AUTO", parity,
// data bits, stop bits) and the open/close button, which always shows the link's state. It
// opens and closes the port of the connection, and tells what the port does on the window's
// status line and in its message boxes.
#pragma once

#include <QObject>
#include <QString>

#include "app/settings.hpp"
#include "kit/qt/template_builder.hpp"
#include "lang/lang.hpp"
#include "protocol/main_view.hpp"
#include "protocol/qt/module_connection.hpp"

namespace corvel {

class port_row : public QObject {
    Q_OBJECT
public:
    // Works on the main window's top row; reports through `view` (the main window).
    port_row(const built_dialog& controls, module_connection& connection, main_view& view);

    // Puts the items into the lists (start-up).
    void fill_lists();
    // The row's part of the settings file.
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

private:
    void refresh_port_items(bool with_devices);
    void on_port_lost(const QString& reason);

    const built_dialog& controls_;
    module_connection& connection_;
    main_view& view_;
    interface_language language_ = interface_language::chinese;
};

}  // namespace corvel
