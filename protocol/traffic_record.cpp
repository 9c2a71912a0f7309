#include "protocol/traffic_record.hpp"

#include <charconv>

#include "protocol/code_tables.hpp"

namespace corvel {

namespace {

char parity_letter(const CODE_ROW& row) { return row.text.fixed.front(); }

// `text` without `prefix` when it starts with it.
std::optional<std::string_view> after(std::string_view text, std::string_view prefix)
{
    if (!text.starts_with(prefix))
        return std::nullopt;
    return text.substr(prefix.size());
}

// A whole decimal number within [low, high].
std::optional<long> number_of(std::string_view text, long low, long high)
{
    long value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || ec != std::errc() || end != text.data() + text.size() || value < low || value > high)
        return std::nullopt;
    return value;
}

// "115200 8N1" and the like.
std::optional<LINE_SETTINGS> line_of(std::string_view text)
{
    const std::size_t blank = text.find(' ');
    if (blank == std::string_view::npos || text.size() < blank + 4)
        return std::nullopt;
    const auto baud = number_of(text.substr(0, blank), 1, 100'000'000);
    const char data = text[blank + 1];
    const CODE_ROW* parity = nullptr;
    for (const CODE_ROW& row : UART_PARITY_CODES.rows)
        if (parity_letter(row) == text[blank + 2])
            parity = &row;
    const CODE_ROW* stop = row_of_word(UART_STOP_CODES, text.substr(blank + 3));
    if (!baud || (data != '7' && data != '8') || parity == nullptr || stop == nullptr)
        return std::nullopt;
    const LINE_SETTINGS line{static_cast<std::int32_t>(*baud), static_cast<std::uint8_t>(data - '0'),
                             static_cast<std::uint8_t>(parity->line), static_cast<std::uint8_t>(stop->line)};
    // Only the form a recording writes is a line ("09600" or another spelling of a word is not),
    // so that a line read back is written back the same.
    if (line_format_text(line) != text)
        return std::nullopt;
    return line;
}

}  // namespace

std::string open_status(std::string_view device) { return "open " + std::string(device); }

std::string line_format_text(const LINE_SETTINGS& line)
{
    const CODE_ROW* parity = row_of_line(UART_PARITY_CODES, line.parity);
    const CODE_ROW* stop = row_of_line(UART_STOP_CODES, line.stop_bits);
    std::string text = std::to_string(line.baud) + " " + std::to_string(line.data_bits);
    text += parity != nullptr ? parity_letter(*parity) : '?';
    text += stop != nullptr ? word_of(*stop) : "?";
    return text;
}

std::string line_status(const LINE_SETTINGS& line) { return "line " + line_format_text(line); }

std::string reopen_status(int code) { return code == 0 ? "reopen" : "reopen failed " + std::to_string(code); }

std::string lost_status(std::string_view reason) { return "lost " + std::string(reason); }

TRAFFIC_STATUS parse_status(std::string_view text)
{
    using kind = TRAFFIC_STATUS::kind;
    TRAFFIC_STATUS status;
    if (const auto device = after(text, "open "); device && !device->empty()) {
        status.what = kind::open;
        status.text = std::string(*device);
    } else if (const auto rest = after(text, "line ")) {
        if (const auto line = line_of(*rest)) {
            status.what = kind::line;
            status.line = *line;
        }
    } else if (text == CLOSE_STATUS) {
        status.what = kind::close;
    } else if (text == "reopen") {
        status.what = kind::reopen;
    } else if (const auto code = after(text, "reopen failed ")) {
        if (const auto n = number_of(*code, -1'000'000, 1'000'000); n && *n != 0) {
            status.what = kind::reopen_failed;
            status.code = static_cast<int>(*n);
        }
    } else if (const auto reason = after(text, "lost ")) {
        status.what = kind::lost;
        status.text = std::string(*reason);
    }
    return status;
}

}  // namespace corvel
