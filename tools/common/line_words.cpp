#include "tools/common/line_words.hpp"

#include <array>

#include "protocol/code_tables.hpp"

namespace corvel {

namespace {

// The PC side's value of the row a word names (any case).
std::optional<std::uint8_t> line_of_word(const CODE_TABLE& table, std::string_view word)
{
    const CODE_ROW* row = row_of_word(table, word);
    if (row == nullptr)
        return std::nullopt;
    return static_cast<std::uint8_t>(row->line);
}

// The words of a table's rows in list order (the serial line's words are fixed texts).
template <std::size_t N>
constexpr std::array<std::string_view, N> words_of(const CODE_ROW (&rows)[N])
{
    std::array<std::string_view, N> words;
    for (std::size_t i = 0; i < N; ++i)
        words[i] = rows[i].word.fixed;
    return words;
}

constexpr auto PARITY_WORDS = words_of(UART_PARITY_ROWS);
constexpr auto DATA_BITS_WORDS = words_of(PC_DATA_BITS_ROWS);
constexpr auto STOP_BITS_WORDS = words_of(UART_STOP_ROWS);

}  // namespace

std::optional<std::uint8_t> parity_of_word(std::string_view word) { return line_of_word(UART_PARITY_CODES, word); }
std::optional<std::uint8_t> data_bits_of_word(std::string_view word) { return line_of_word(PC_DATA_BITS_CODES, word); }
std::optional<std::uint8_t> stop_bits_of_word(std::string_view word) { return line_of_word(UART_STOP_CODES, word); }

std::span<const std::string_view> parity_words() { return PARITY_WORDS; }
std::span<const std::string_view> data_bits_words() { return DATA_BITS_WORDS; }
std::span<const std::string_view> stop_bits_words() { return STOP_BITS_WORDS; }

std::string words_text(std::span<const std::string_view> words)
{
    std::string text;
    for (std::size_t i = 0; i < words.size(); ++i)
        text += std::string(i == 0 ? "" : i + 1 == words.size() ? " or " : ", ") + std::string(words[i]);
    return text;
}

}  // namespace corvel
