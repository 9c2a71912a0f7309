// Typed filter codes and identifiers of any content: the readers must agree with the C
// library's strtoull in base 16 brought to a 32-bit unsigned long (beyond 32 bits gives
// 0xFFFFFFFF, a '-' negates modulo 2^32), and a code shown as a row text reads back unchanged.
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "window/filter_rows.hpp"

namespace {

void check(bool condition)
{
    if (!condition)
        std::abort();
}

// strtoul with a 32-bit unsigned long, from the 64-bit C library function.
std::uint32_t reference(const std::string& text)
{
    std::size_t i = 0;
    while (i < text.size() && std::strchr(" \t\n\v\f\r", text[i]) && text[i] != '\0')
        ++i;
    const bool negative = i < text.size() && text[i] == '-';
    errno = 0;
    const unsigned long long value = std::strtoull(text.c_str(), nullptr, 16);
    if (errno == ERANGE)
        return 0xFFFFFFFFu;
    const unsigned long long magnitude = negative ? 0ull - value : value;
    if (magnitude > 0xFFFFFFFFull)
        return 0xFFFFFFFFu;
    return static_cast<std::uint32_t>(value);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // The C library stops at a zero byte; the readers stop there as well (it is no digit).
    const std::string text(reinterpret_cast<const char*>(data), size);
    check(corvel::hex_number_from_text(text) == reference(text));

    std::string without_blanks;
    for (const char c : text)
        if (c != ' ')
            without_blanks += c;
    check(corvel::code_from_text(text) == reference(without_blanks));

    if (size >= 4) {
        std::uint32_t code;
        std::memcpy(&code, data, sizeof code);
        check(corvel::code_from_text(corvel::code_text(code)) == code);
    }
    return 0;
}
