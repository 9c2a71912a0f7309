#include "window/port_row_state.hpp"

#include "ports/port_names.hpp"

namespace corvel {

namespace {

int position_in(int position, std::size_t count)
{
    return position >= 0 && static_cast<std::size_t>(position) < count ? position : -1;
}

}  // namespace

PORT_ROW_STATE port_row_of_settings(const SETTINGS& settings)
{
    PORT_ROW_STATE row;
    row.network_ports = settings.network_ports;
    row.port_position = position_in(settings.port, static_cast<std::size_t>(PORT_COUNT) + row.network_ports.size());
    row.rate_position = position_in(settings.baud, static_cast<std::size_t>(PC_RATE_ITEMS));
    row.parity_position = position_in(settings.parity, UART_PARITY_CODES.rows.size());
    row.data_bits_position = position_in(settings.data_bits, PC_DATA_BITS_CODES.rows.size());
    row.stop_bits_position = position_in(settings.stop, UART_STOP_CODES.rows.size());
    return row;
}

void store_port_row(const PORT_ROW_STATE& row, SETTINGS& settings)
{
    settings.port = row.port_position;
    settings.network_ports = row.network_ports;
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
    if (row.port_position < 0)
        return {};
    if (row.port_position < PORT_COUNT)
        return com_name(row.port_position + 1);
    const auto network = static_cast<std::size_t>(row.port_position - PORT_COUNT);
    return network < row.network_ports.size() ? row.network_ports[network] : std::string();
}

}  // namespace corvel
