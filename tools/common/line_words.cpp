#include "tools/common/line_words.hpp"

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

}  // namespace

std::optional<std::uint8_t> parity_of_word(std::string_view word) { return code_of(word, PARITY); }
std::optional<std::uint8_t> data_bits_of_word(std::string_view word) { return code_of(word, DATA_BITS); }
std::optional<std::uint8_t> stop_bits_of_word(std::string_view word) { return code_of(word, STOP_BITS); }

}  // namespace corvel
