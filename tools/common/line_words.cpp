#include "tools/common/line_words.hpp"

#include <array>
#include <cctype>
#include <utility>

namespace corvel {

namespace {

struct WORD {
    std::string_view word;
    std::uint8_t code;
};

template <std::size_t N>
std::optional<std::uint8_t> code_of(std::string_view given, const WORD (&words)[N])
{
    for (const WORD& w : words) {
        bool same = w.word.size() == given.size();
        for (std::size_t i = 0; same && i < given.size(); ++i)
            same = std::tolower(static_cast<unsigned char>(given[i])) == w.word[i];
        if (same)
            return w.code;
    }
    return std::nullopt;
}

const WORD PARITY[] = {{"none", 0}, {"odd", 1}, {"even", 2}};
const WORD DATA_BITS[] = {{"7", 7}, {"8", 8}};
const WORD STOP_BITS[] = {{"1", 0}, {"1.5", 1}, {"2", 2}};

template <std::size_t N>
std::array<std::string_view, N> words_of(const WORD (&words)[N])
{
    std::array<std::string_view, N> out;
    for (std::size_t i = 0; i < N; ++i)
        out[i] = words[i].word;
    return out;
}

const auto PARITY_WORDS = words_of(PARITY);
const auto DATA_BITS_WORDS = words_of(DATA_BITS);
const auto STOP_BITS_WORDS = words_of(STOP_BITS);

}  // namespace

std::optional<std::uint8_t> parity_of_word(std::string_view word) { return code_of(word, PARITY); }
std::optional<std::uint8_t> data_bits_of_word(std::string_view word) { return code_of(word, DATA_BITS); }
std::optional<std::uint8_t> stop_bits_of_word(std::string_view word) { return code_of(word, STOP_BITS); }

std::span<const std::string_view> parity_words() { return PARITY_WORDS; }
std::span<const std::string_view> data_bits_words() { return DATA_BITS_WORDS; }
std::span<const std::string_view> stop_bits_words() { return STOP_BITS_WORDS; }

}  // namespace corvel
