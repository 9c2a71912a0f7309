#include "protocol/main_view.hpp"

#include "protocol/code_tables.hpp"

namespace corvel {

PC_LINE pc_line_of_lists(int rate_position, int parity_position, int data_bits_position, int stop_position)
{
    PC_LINE pc;
    pc.auto_baud = rate_position == 0;  // "AUTO" comes before the rates
    pc.line.baud = line_at(UART_RATE_CODES, rate_position - 1);
    pc.line.data_bits = static_cast<std::uint8_t>(line_at(PC_DATA_BITS_CODES, data_bits_position));
    pc.line.parity = static_cast<std::uint8_t>(line_at(UART_PARITY_CODES, parity_position));
    pc.line.stop_bits = static_cast<std::uint8_t>(line_at(UART_STOP_CODES, stop_position));
    return pc;
}

MODULE_IDENTITY identity_of(const DEVICE_PARAMS& params) { return {params.model, params.serial_no}; }

std::string status_line_text(interface_language language, const std::string& message)
{
    return (language == interface_language::english ? "Tips->" : "提示->") + message;
}

}  // namespace corvel
