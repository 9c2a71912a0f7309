#include "window/port_row_state.hpp"

#include "ports/port_names.hpp"

namespace corvel {

static_assert(PC_RATE_ITEMS == static_cast<int>(UART_RATES.size()) + 1, "AUTO, then each rate");

namespace {

int position_in(int position, int count) { return position >= 0 && position < count ? position : -1; }

}  // namespace

PORT_ROW_STATE port_row_of_settings(const SETTINGS& settings)
{
    PORT_ROW_STATE row;
    row.port_position = position_in(settings.port, PORT_COUNT);
    row.rate_position = position_in(settings.baud, PC_RATE_ITEMS);
    row.parity_position = position_in(settings.parity, PC_PARITY_ITEMS);
    row.data_bits_position = position_in(settings.data_bits, PC_DATA_BITS_ITEMS);
    row.stop_bits_position = position_in(settings.stop, PC_STOP_BITS_ITEMS);
    return row;
}

void store_port_row(const PORT_ROW_STATE& row, SETTINGS& settings)
{
    settings.port = row.port_position;
    settings.baud = row.rate_position;
    settings.parity = row.parity_position;
    settings.data_bits = row.data_bits_position;
    settings.stop = row.stop_bits_position;
}

PC_LINE pc_line_of(const PORT_ROW_STATE& row)
{
    return pc_line_of_lists(row.rate_position, row.parity_position, row.data_bits_position, row.stop_bits_position);
}

std::string chosen_port_name(const PORT_ROW_STATE& row)
{
    return row.port_position >= 0 ? com_name(row.port_position + 1) : std::string();
}

}  // namespace corvel
