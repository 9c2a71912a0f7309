// Typed rates and prescalers of any content: the readers must agree with the C library
// (this program never changes its locale, so the C library reads in the "C" locale), and
// the rules and text forms must take whatever they produce.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>
#include <string_view>

#include "timing/bit_timing.hpp"

namespace {

void check(bool condition)
{
    if (!condition)
        std::abort();
}

bool same_float(float a, float b)
{
    if (std::isnan(a) || std::isnan(b))
        return std::isnan(a) && std::isnan(b);
    return std::memcmp(&a, &b, sizeof a) == 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // The C library reads up to the first zero byte; so do the readers (zero is never part
    // of a number), so one text serves both.
    const std::string text(reinterpret_cast<const char*>(data), size);
    const std::string_view view(text);

    const float rate = corvel::parse_expected_rate(view);
    check(same_float(rate, static_cast<float>(std::strtod(text.c_str(), nullptr))));

    const std::int32_t prescaler = corvel::parse_prescaler(view);
    const long reference = std::strtol(text.c_str(), nullptr, 10);
    const long lowest = std::numeric_limits<std::int32_t>::min();
    const long highest = std::numeric_limits<std::int32_t>::max();
    check(prescaler == (reference < lowest ? lowest : reference > highest ? highest : reference));

    const std::uint8_t sjw = size > 0 ? data[0] : 0;
    const std::uint8_t tseg1 = size > 1 ? data[1] : 0;
    const auto derived = corvel::prescaler_for_rate(sjw, tseg1, 0, rate);
    if (derived && corvel::prescaler_in_range(*derived))
        check(corvel::bit_rate_kbps(sjw, tseg1, 0, static_cast<std::uint16_t>(*derived)).has_value());

    char expected[400];
    std::snprintf(expected, sizeof expected, "%.3lf", static_cast<double>(rate));
    check(corvel::format_expected_rate(rate) == expected);
    std::snprintf(expected, sizeof expected, "%.2lfk bps", static_cast<double>(rate));
    check(corvel::format_main_rate(rate) == expected);
    return 0;
}
