// The port row's model: what the main window's top row shows (the port, the PC side's rate or
// "AUTO", parity, data bits, stop bits) as positions in its lists. The row renders it and the
// user's picks update it; the settings file keeps the same positions, the open port's line
// and the port's name are read from it, never from the widgets.
#pragma once

#include <string>

#include "app/settings.hpp"
#include "protocol/main_view.hpp"

namespace corvel {

// Item counts of the row's lists; a position outside 0..count - 1 selects nothing (-1).
// port_list holds COM1..COM255 (PORT_COUNT, ports/port_names).
inline constexpr int PC_RATE_ITEMS = 17;       // baud_list: "AUTO", then the 16 rates of UART_RATES
inline constexpr int PC_PARITY_ITEMS = 3;      // parity_list: "NONE", "ODD", "EVEN"
inline constexpr int PC_DATA_BITS_ITEMS = 2;   // data_bits_list: "7", "8"
inline constexpr int PC_STOP_BITS_ITEMS = 3;   // stop_bits_list: "1", "1.5", "2"

struct PORT_ROW_STATE {
    int port_position = -1;       // port_list: COMn at n - 1
    int rate_position = -1;       // baud_list
    int parity_position = -1;     // parity_list
    int data_bits_position = -1;  // data_bits_list
    int stop_bits_position = -1;  // stop_bits_list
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
