// Typed console text of any content and a capacity taken from the input: parse_hex_text must
// stay inside its output, refuse exactly the texts with a character other than a blank or a
// hexadecimal digit, and agree with a plain digit-by-digit reading.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>
#include <vector>

#include "window/console_text.hpp"

namespace {

void check(bool condition)
{
    if (!condition)
        std::abort();
}

int digit_of(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    const std::size_t capacity = data[0] % 40;   // small capacities reach the cut often
    const std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);

    std::vector<int> digits;
    bool bad = false;
    for (const char c : text) {
        if (c == ' ')
            continue;
        const int d = digit_of(c);
        bad = bad || d < 0;
        digits.push_back(d);
    }

    std::vector<std::uint8_t> out(capacity);   // exact size: ASan sees overruns
    bool cut = false;
    const int n = corvel::parse_hex_text(text, out, &cut);
    if (bad) {
        check(n == -1);
        return 0;
    }
    const std::size_t whole = (digits.size() + 1) / 2;
    check(n >= 0 && static_cast<std::size_t>(n) == (whole < capacity ? whole : capacity));
    check(cut == (whole > capacity));
    for (int i = 0; i < n; ++i) {
        const std::size_t at = 2 * static_cast<std::size_t>(i);
        const int expected = at + 1 < digits.size() ? digits[at] * 16 + digits[at + 1] : digits[at];
        check(out[static_cast<std::size_t>(i)] == expected);
    }
    return 0;
}
