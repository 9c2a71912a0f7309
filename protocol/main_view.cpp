#include "protocol/main_view.hpp"


namespace corvel {

PC_LINE pc_line_of_lists(int rate_position, int parity_position, int data_bits_position, int stop_position)
{
    PC_LINE pc;
    pc.auto_baud = rate_position == 0;
    const bool fixed_rate = rate_position >= 1 && static_cast<std::size_t>(rate_position) <= UART_RATES.size();
    pc.line.baud = fixed_rate ? static_cast<std::int32_t>(UART_RATES[static_cast<std::size_t>(rate_position) - 1]) : 0;
    pc.line.data_bits = static_cast<std::uint8_t>(data_bits_position + 7);
    pc.line.parity = static_cast<std::uint8_t>(parity_position);
    pc.line.stop_bits = static_cast<std::uint8_t>(stop_position);
    return pc;
}

MODULE_IDENTITY identity_of(const DEVICE_PARAMS& params) { return {params.model, params.serial_no}; }

std::string status_line_text(interface_language language, const std::string& message)
{
    return (language == interface_language::english ? "Tips->" : "提示->") + message;
}

}  // namespace corvel
