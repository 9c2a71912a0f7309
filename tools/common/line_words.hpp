// The words that name the parts of a serial line on both programs' command lines, turned into
// the codes of LINE_SETTINGS: the words of the serial line's code tables
// (protocol/code_tables.hpp). Words are matched without regard to case.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace corvel {

// LINE_SETTINGS' parity, data bits and stop bits of a word; none for a word no row has.
std::optional<std::uint8_t> parity_of_word(std::string_view word);
std::optional<std::uint8_t> data_bits_of_word(std::string_view word);
std::optional<std::uint8_t> stop_bits_of_word(std::string_view word);

// The words of each, in the order of their lists (a shell completion offers them).
std::span<const std::string_view> parity_words();
std::span<const std::string_view> data_bits_words();
std::span<const std::string_view> stop_bits_words();

// Words as a refusal lists them: "none, odd or even".
std::string words_text(std::span<const std::string_view> words);

}  // namespace corvel
