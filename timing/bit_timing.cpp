#include "timing/bit_timing.hpp"

#include <charconv>
#include <cmath>
#include <limits>
#include <system_error>

#include "lang/c_locale_chars.hpp"
#include "protocol/device_params.hpp"

namespace corvel {

namespace {

// Each step of the rate arithmetic goes through a volatile float, which rounds it to single
// precision even where the compiler would keep it in wider registers (x87); on SSE targets
// this is what the arithmetic does anyway.
float single_quotient(float dividend, float divisor)
{
    const volatile float quotient = dividend / divisor;
    return quotient;
}

// 36000 divided by the bit time in quanta: the first of the two divisions of both rules.
float clock_per_bit_time(std::uint8_t sjw_index, std::uint8_t tseg1_index, std::uint8_t tseg2_index)
{
    const int quanta = sjw_index + tseg1_index + tseg2_index + 3;
    return single_quotient(static_cast<float>(CAN_BIT_CLOCK_KHZ), static_cast<float>(quanta));
}

std::string fixed_text(double value, int decimals, std::string_view suffix)
{
    char buffer[400];   // the widest double in fixed notation with 3 decimals fits easily
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, decimals);
    std::string text(buffer, result.ptr);
    text += suffix;
    return text;
}

std::string rate_text(std::optional<float> kbps, int decimals, std::string_view suffix)
{
    if (!kbps)
        return {};
    return fixed_text(static_cast<double>(*kbps), decimals, suffix);
}

// For a number text that the reader found out of range: true when its magnitude is too
// large, false when too small. `hex` texts have hexadecimal digits and a binary exponent
// ('p'); others decimal digits and a decimal exponent ('e'). Only the sign of the estimated
// exponent matters, and an out-of-range number lies hundreds of orders away from 1.
bool magnitude_overflows(std::string_view text, bool hex)
{
    const std::int64_t exponent_cap = std::int64_t{1} << 40;
    std::int64_t integer_digits = 0;      // significant digits before the point
    std::int64_t leading_zeros = 0;       // zeros after the point before the first nonzero
    bool significant = false;
    bool after_point = false;
    std::size_t i = 0;
    for (; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '.' && !after_point) {
            after_point = true;
            continue;
        }
        const int digit = hex ? hex_digit_value(c) : (is_decimal_digit(c) ? c - '0' : -1);
        if (digit < 0)
            break;
        if (digit != 0)
            significant = true;
        if (!after_point && significant)
            ++integer_digits;
        else if (after_point && !significant)
            ++leading_zeros;
    }
    std::int64_t exponent = 0;
    if (i < text.size() && (hex ? (text[i] == 'p' || text[i] == 'P') : (text[i] == 'e' || text[i] == 'E'))) {
        ++i;
        bool negative = false;
        if (i < text.size() && (text[i] == '+' || text[i] == '-'))
            negative = text[i++] == '-';
        for (; i < text.size() && is_decimal_digit(text[i]); ++i)
            exponent = std::min(exponent * 10 + (text[i] - '0'), exponent_cap);
        if (negative)
            exponent = -exponent;
    }
    const std::int64_t digit_weight = hex ? 4 : 1;
    const std::int64_t mantissa_order = integer_digits > 0 ? integer_digits - 1 : -(leading_zeros + 1);
    return mantissa_order * digit_weight + exponent > 0;
}

// Length of the hexadecimal floating-point number at the start of `text` (after its "0x"):
// hexadecimal digits with at most one point, at least one digit, then a binary exponent
// 'p' with an optional sign and decimal digits when those digits are there. 0 when none.
std::size_t hex_float_length(std::string_view text)
{
    std::size_t i = 0;
    bool digits = false;
    bool point = false;
    for (; i < text.size(); ++i) {
        if (text[i] == '.' && !point)
            point = true;
        else if (hex_digit_value(text[i]) >= 0)
            digits = true;
        else
            break;
    }
    if (!digits)
        return 0;
    if (i < text.size() && (text[i] == 'p' || text[i] == 'P')) {
        std::size_t e = i + 1;
        if (e < text.size() && (text[e] == '+' || text[e] == '-'))
            ++e;
        if (e < text.size() && is_decimal_digit(text[e])) {
            while (e < text.size() && is_decimal_digit(text[e]))
                ++e;
            i = e;
        }
    }
    return i;
}

// strtod's reading of the text after the sign, as a magnitude; no value when the text holds
// no number at all (strtod then gives +0 whatever the sign).
std::optional<double> read_unsigned_float(std::string_view rest)
{
    if (rest.empty() || rest.front() == '-' || rest.front() == '+')
        return std::nullopt;
    const bool hex = rest.size() >= 2 && rest[0] == '0' && (rest[1] == 'x' || rest[1] == 'X');
    if (hex) {
        // The number's extent is found here and only that is converted, so the conversion
        // sees nothing it could read differently from the C library.
        rest.remove_prefix(2);
        rest = rest.substr(0, hex_float_length(rest));
        if (rest.empty())
            return 0.0;   // "0x" without digits reads as the number 0
    }
    double value = 0.0;
    const auto result = std::from_chars(rest.data(), rest.data() + rest.size(), value,
                                        hex ? std::chars_format::hex : std::chars_format::general);
    if (result.ec == std::errc::result_out_of_range) {
        const std::string_view number(rest.data(), static_cast<std::size_t>(result.ptr - rest.data()));
        return magnitude_overflows(number, hex) ? std::numeric_limits<double>::infinity() : 0.0;
    }
    if (result.ec != std::errc{})
        return std::nullopt;
    return value;
}

}  // namespace

std::optional<float> bit_rate_kbps(std::uint8_t sjw_index, std::uint8_t tseg1_index,
                                   std::uint8_t tseg2_index, std::uint16_t brp)
{
    if (brp == 0)
        return std::nullopt;
    return single_quotient(clock_per_bit_time(sjw_index, tseg1_index, tseg2_index), static_cast<float>(brp));
}

std::optional<float> bit_rate_kbps(const BIT_TIMING& timing)
{
    return bit_rate_kbps(timing.sjw_index, timing.tseg1_index, timing.tseg2_index, timing.brp);
}

std::optional<std::int32_t> prescaler_for_rate(std::uint8_t sjw_index, std::uint8_t tseg1_index,
                                               std::uint8_t tseg2_index, float expected_kbps)
{
    const float quotient = single_quotient(clock_per_bit_time(sjw_index, tseg1_index, tseg2_index), expected_kbps);
    // -2^31 and 2^31 are exact in single precision; truncation keeps (-2^31 - 1, 2^31) in range.
    constexpr float lowest = -2147483648.0f;
    constexpr float beyond_highest = 2147483648.0f;
    if (!std::isfinite(quotient) || quotient < lowest || quotient >= beyond_highest)
        return std::nullopt;
    return static_cast<std::int32_t>(quotient);
}

bool prescaler_in_range(std::int32_t prescaler)
{
    return prescaler >= PRESCALER_MIN && prescaler <= PRESCALER_MAX;
}

std::string format_main_rate(std::optional<float> kbps) { return rate_text(kbps, 2, "k bps"); }
std::string format_dialog_rate(std::optional<float> kbps) { return rate_text(kbps, 3, " kbps"); }
std::string format_expected_rate(std::optional<float> kbps) { return rate_text(kbps, 3, ""); }
std::string format_prescaler(std::int32_t prescaler) { return std::to_string(prescaler); }

float parse_expected_rate(std::string_view text)
{
    std::size_t i = 0;
    const bool negative = skip_space_and_sign(text, i);
    const std::optional<double> magnitude = read_unsigned_float(text.substr(i));
    if (!magnitude)
        return 0.0f;
    return static_cast<float>(negative ? -*magnitude : *magnitude);
}

std::int32_t parse_prescaler(std::string_view text)
{
    std::size_t i = 0;
    const bool negative = skip_space_and_sign(text, i);
    // Accumulate up to one past the largest magnitude; both ends are then exact.
    constexpr std::int64_t cap = std::int64_t{std::numeric_limits<std::int32_t>::max()} + 1;
    std::int64_t magnitude = 0;
    for (; i < text.size() && is_decimal_digit(text[i]); ++i)
        magnitude = std::min(magnitude * 10 + (text[i] - '0'), cap);
    const std::int64_t value = negative ? -magnitude : std::min(magnitude, cap - 1);
    return static_cast<std::int32_t>(value);
}

BIT_TIMING bit_timing_of(const DEVICE_PARAMS& params)
{
    return {params.sjw_index, params.tseg1_index, params.tseg2_index, params.brp};
}

void store_bit_timing(DEVICE_PARAMS& params, const BIT_TIMING& timing)
{
    params.sjw_index = timing.sjw_index;
    params.tseg1_index = timing.tseg1_index;
    params.tseg2_index = timing.tseg2_index;
    params.brp = timing.brp;
}

}  // namespace corvel
