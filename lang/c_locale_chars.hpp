// Character classes of the C locale, used by every reader of typed numbers. They never
// depend on the process locale, which a desktop application may change at start-up.
#pragma once

#include <cstddef>
#include <string_view>

namespace corvel {

// White space as the C library skips it before a number: blank, \t, \n, \v, \f, \r.
constexpr bool is_c_space(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

constexpr bool is_decimal_digit(char c) { return c >= '0' && c <= '9'; }

constexpr char ascii_lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// Whether two names are the same without regard to the case of ASCII letters.
constexpr bool same_ascii_name(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (ascii_lower(a[i]) != ascii_lower(b[i]))
            return false;
    return true;
}

// 0..15 for 0-9, A-F, a-f; -1 for any other character.
constexpr int hex_digit_value(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

// The start of a number as the C library's conversions read it: skips leading white space
// and an optional sign from position `i` on; true when the sign was '-'.
constexpr bool skip_space_and_sign(std::string_view text, std::size_t& i)
{
    while (i < text.size() && is_c_space(text[i]))
        ++i;
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
        return text[i++] == '-';
    return false;
}

}  // namespace corvel
