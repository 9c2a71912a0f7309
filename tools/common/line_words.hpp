// The words that name the parts of a serial line on both programs' command lines, turned into
// the codes of LINE_SETTINGS. Words are matched without regard to case.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

namespace corvel {

// "none", "odd", "even" -> 0, 1, 2.
std::optional<std::uint8_t> parity_of_word(std::string_view word);
// "7", "8" -> 7, 8.
std::optional<std::uint8_t> data_bits_of_word(std::string_view word);
// "1", "1.5", "2" -> 0, 1, 2.
std::optional<std::uint8_t> stop_bits_of_word(std::string_view word);

// The words of each, in the order above (a shell completion offers them).
std::span<const std::string_view> parity_words();
std::span<const std::string_view> data_bits_words();
std::span<const std::string_view> stop_bits_words();

}  // namespace corvel
