// Custom CAN bit timing: the module's CAN controller runs from a 36 MHz clock; a bit lasts
// three segments of 1..16, 1..16 and 1..8 time quanta (each held as its length minus one),
// and the clock is divided by the prescaler `brp`:
//     rate (kbit/s) = 36000 / (sjw_index + tseg1_index + tseg2_index + 3) / brp
// computed in IEEE single precision, in that order, exactly as the module's tools do, so
// that the texts shown match to the last digit. Also the text forms of rates and prescalers.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "protocol/device_params.hpp"

namespace corvel {

struct BIT_TIMING {
    std::uint8_t sjw_index = 0;     // first segment, quanta - 1 (0..15)
    std::uint8_t tseg1_index = 0;   // second segment, quanta - 1 (0..15)
    std::uint8_t tseg2_index = 0;   // third segment, quanta - 1 (0..7)
    std::uint16_t brp = 0;          // prescaler, used as is (1..1024)
    friend bool operator==(const BIT_TIMING&, const BIT_TIMING&) = default;
};

inline constexpr std::int32_t CAN_BIT_CLOCK_KHZ = 36000;
inline constexpr std::int32_t PRESCALER_MIN = 1;
inline constexpr std::int32_t PRESCALER_MAX = 1024;

// Selector texts: index k shows the segment length k + 1. The first two selectors list all
// 16, the third only the first TSEG2_LABEL_COUNT.
inline constexpr std::array<std::string_view, 16> SEGMENT_LABELS = {
    "CAN_BIT_1TQ",  "CAN_BIT_2TQ",  "CAN_BIT_3TQ",  "CAN_BIT_4TQ",
    "CAN_BIT_5TQ",  "CAN_BIT_6TQ",  "CAN_BIT_7TQ",  "CAN_BIT_8TQ",
    "CAN_BIT_9TQ",  "CAN_BIT_10TQ", "CAN_BIT_11TQ", "CAN_BIT_12TQ",
    "CAN_BIT_13TQ", "CAN_BIT_14TQ", "CAN_BIT_15TQ", "CAN_BIT_16TQ"};
inline constexpr std::size_t TSEG2_LABEL_COUNT = 8;

// The rate in kbit/s; no rate for prescaler 0.
std::optional<float> bit_rate_kbps(std::uint8_t sjw_index, std::uint8_t tseg1_index,
                                   std::uint8_t tseg2_index, std::uint16_t brp);
std::optional<float> bit_rate_kbps(const BIT_TIMING& timing);

// The prescaler that gives at least the expected rate with these segments: the quotient
// 36000 / quanta / expected, truncated toward zero. No value when the quotient is not
// finite or lies outside the signed 32-bit range.
std::optional<std::int32_t> prescaler_for_rate(std::uint8_t sjw_index, std::uint8_t tseg1_index,
                                               std::uint8_t tseg2_index, float expected_kbps);

// True for 1..1024, checked on the whole number before it is stored in the 16-bit field.
bool prescaler_in_range(std::int32_t prescaler);

// Text forms. A missing rate gives an empty text.
std::string format_main_rate(std::optional<float> kbps);      // "%.2lfk bps": 250.00k bps
std::string format_dialog_rate(std::optional<float> kbps);    // "%.3lf kbps": 250.000 kbps
std::string format_expected_rate(std::optional<float> kbps);  // "%.3lf": 250.000
std::string format_prescaler(std::int32_t prescaler);         // "%d"

// A typed expected rate: a decimal (or C hexadecimal) floating-point number by the C library's
// rules (leading white space, sign, fraction, exponent, "inf", "nan"; reading stops where the
// number ends; no number gives 0), rounded to single precision.
float parse_expected_rate(std::string_view text);

// A typed prescaler: a decimal integer by the C library's rules (leading white space, sign,
// digits up to the first non-digit; no digits give 0), saturating at the signed 32-bit ends.
std::int32_t parse_prescaler(std::string_view text);

// The four timing fields of the configuration record.
BIT_TIMING bit_timing_of(const DEVICE_PARAMS& params);
void store_bit_timing(DEVICE_PARAMS& params, const BIT_TIMING& timing);

}  // namespace corvel
