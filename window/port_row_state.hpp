// The port row's model: what the main window's top row shows (the port, the PC side's rate or
// "AUTO", parity, data bits, stop bits) as positions in its lists. The row renders it and the
// user's picks update it; the settings file keeps the same positions, the open port's line
// and the port's name are read from it, never from the widgets.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "app/settings.hpp"
#include "protocol/code_tables.hpp"
#include "protocol/device_params.hpp"
#include "protocol/main_view.hpp"

namespace corvel {

// The row's line lists show the rows of the code tables (port_list holds COM1..COM255,
// PORT_COUNT of ports/port_names; baud_list holds AUTO before the serial rates); a position
// outside a list selects nothing (-1).
inline constexpr const char* AUTO_RATE_ITEM = "AUTO";
inline constexpr int PC_RATE_ITEMS = 1 + static_cast<int>(UART_RATE_CODES.rows.size());

struct PORT_ROW_STATE {
    int port_position = -1;       // port_list: COMn at n - 1, then the network ports
    int rate_position = -1;       // baud_list
    int parity_position = -1;     // parity_list
    int data_bits_position = -1;  // data_bits_list
    int stop_bits_position = -1;  // stop_bits_list
    std::vector<std::string> network_ports;  // the network ports the list holds after COM255, as added
    friend bool operator==(const PORT_ROW_STATE&, const PORT_ROW_STATE&) = default;
};

// The row as the settings file keeps it: each saved position, one outside its list (a file
// edited by hand, another tool's) selecting nothing.
PORT_ROW_STATE port_row_of_settings(const SETTINGS& settings);

// The row into the settings file's five positions (-1 where nothing is selected).
void store_port_row(const PORT_ROW_STATE& row, SETTINGS& settings);

// The PC side's line the row shows (pc_line_of_lists).
PC_LINE pc_line_of(const PORT_ROW_STATE& row);

// The chosen port's name ("COM7"); empty when no port is chosen.
std::string chosen_port_name(const PORT_ROW_STATE& row);

}  // namespace corvel
