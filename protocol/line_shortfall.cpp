#include "protocol/line_shortfall.hpp"

#include "lang/added_texts.hpp"
#include "protocol/code_tables.hpp"

namespace corvel {

namespace {

std::string stop_bits_text(const LINE_SETTINGS& line)
{
    return line_item(UART_STOP_CODES, line.stop_bits, interface_language::english);
}

}  // namespace

std::string line_summary(const LINE_SETTINGS& line, interface_language language)
{
    const std::string parity = line_item(UART_PARITY_CODES, line.parity, language);
    const std::string separator = language == interface_language::english ? ", " : "，";
    return std::to_string(line.baud) + separator + parity + separator + std::to_string(line.data_bits) + separator +
           stop_bits_text(line);
}

std::string line_parts_text(const LINE_SETTINGS& line, unsigned missing, interface_language language)
{
    const std::string stop_bits = stop_bits_text(line);
    const std::pair<unsigned, std::string> parts[] = {
        {LINE_PART_BAUD, with_arguments(in_language(TEXT_PART_BAUD, language), {std::to_string(line.baud)})},
        {LINE_PART_DATA_BITS,
         with_arguments(in_language(TEXT_PART_DATA_BITS, language), {std::to_string(line.data_bits)})},
        {LINE_PART_PARITY, std::string(in_language(TEXT_PART_PARITY, language))},
        {LINE_PART_STOP_BITS, with_arguments(in_language(TEXT_PART_STOP_BITS, language), {stop_bits})},
    };
    std::string text;
    for (const auto& [part, name] : parts) {
        if ((missing & part) == 0)
            continue;
        if (!text.empty())
            text += in_language(TEXT_PART_SEPARATOR, language);
        text += name;
    }
    return text;
}

std::string line_in_use_text(const LINE_SETTINGS& line, unsigned missing, interface_language language)
{
    // One and a half stop bits that cannot be set leave the port at one (QSerialPort keeps one
    // where the platform has no 1.5).
    if ((missing & LINE_PART_STOP_BITS) != 0 && line.stop_bits == 1)
        return std::string(in_language(TEXT_ONE_STOP_BIT_USED, language));
    return {};
}

}  // namespace corvel
