#include "protocol/main_view.hpp"

#include <charconv>

namespace corvel {

PC_LINE pc_line_of_lists(std::string_view rate_text, int parity_position, int data_bits_position, int stop_position)
{
    PC_LINE pc;
    pc.auto_baud = rate_text == "AUTO";
    std::int32_t rate = 0;
    std::from_chars(rate_text.data(), rate_text.data() + rate_text.size(), rate);
    pc.line.baud = rate;
    pc.line.data_bits = static_cast<std::uint8_t>(data_bits_position + 7);
    pc.line.parity = static_cast<std::uint8_t>(parity_position);
    pc.line.stop_bits = static_cast<std::uint8_t>(stop_position);
    return pc;
}

std::string status_line_text(interface_language language, const std::string& message)
{
    return (language == interface_language::english ? "Tips->" : "提示->") + message;
}

}  // namespace corvel
