#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "protocol/device_params.hpp"
#include "timing/bit_timing.hpp"

namespace corvel {
namespace {

struct RATE_CASE {
    BIT_TIMING timing;
    float rate;
    const char* dialog_text;
    const char* main_text;
};

TEST(bit_timing, rate_is_single_precision_and_formatted_from_it)
{
    const RATE_CASE cases[] = {
        {{0, 12, 1, 9}, 250.0f, "250.000 kbps", "250.00k bps"},
        {{0, 0, 0, 36}, 333.33334f, "333.333 kbps", "333.33k bps"},
        {{0, 0, 0, 7}, 1714.2858f, "1714.286 kbps", "1714.29k bps"},
        {{15, 15, 7, 1024}, 0.87890625f, "0.879 kbps", "0.88k bps"},
        {{0, 0, 0, 1}, 12000.0f, "12000.000 kbps", "12000.00k bps"},
        {{0, 12, 1, 2}, 1125.0f, "1125.000 kbps", "1125.00k bps"},
    };
    for (const auto& c : cases) {
        const auto rate = bit_rate_kbps(c.timing);
        ASSERT_TRUE(rate.has_value()) << c.dialog_text;
        EXPECT_EQ(*rate, c.rate) << c.dialog_text;   // bit-exact
        EXPECT_EQ(format_dialog_rate(rate), c.dialog_text);
        EXPECT_EQ(format_main_rate(rate), c.main_text);
    }
    EXPECT_EQ(format_expected_rate(250.0f), "250.000");
    EXPECT_EQ(format_expected_rate(1714.2858f), "1714.286");
}

TEST(bit_timing, segment_indexes_beyond_the_selectors_still_give_a_rate)
{
    // Values only a module's reply can bring: the rule is applied as it stands.
    EXPECT_EQ(bit_rate_kbps(255, 255, 255, 1), 36000.0f / 768.0f);
}

TEST(bit_timing, prescaler_zero_has_no_rate_and_an_empty_text)
{
    const auto rate = bit_rate_kbps(0, 12, 1, 0);
    EXPECT_FALSE(rate.has_value());
    EXPECT_EQ(format_main_rate(rate), "");
    EXPECT_EQ(format_dialog_rate(rate), "");
    EXPECT_EQ(format_expected_rate(rate), "");
}

struct PRESCALER_CASE {
    std::uint8_t sjw, tseg1, tseg2;
    float expected;
    std::optional<std::int32_t> prescaler;
};

TEST(bit_timing, prescaler_for_rate_truncates_the_single_precision_quotient)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const PRESCALER_CASE cases[] = {
        {0, 0, 0, 250.0f, 48},
        {0, 12, 1, 250.0f, 9},
        {0, 12, 1, 1000.0f, 2},
        {0, 12, 1, 1500.0f, 1},
        {0, 0, 0, 333.0f, 36},
        {0, 0, 0, 1714.286f, 6},       // quotient 6.9999986: 6, not 7
        {0, 0, 0, 20000.0f, 0},
        {0, 0, 0, -250.0f, -48},
        {0, 0, 0, 0.0f, std::nullopt},
        {0, 0, 0, -0.0f, std::nullopt},
        {0, 0, 0, nan, std::nullopt},
        {0, 0, 0, 1e-10f, std::nullopt},            // 1.2e14 does not fit in 32 bits
        {0, 0, 0, 12000.0f / 2147483648.0f, std::nullopt},   // exactly 2^31
        {0, 0, 0, -12000.0f / 2147483648.0f, std::numeric_limits<std::int32_t>::min()},
    };
    for (const auto& c : cases)
        EXPECT_EQ(prescaler_for_rate(c.sjw, c.tseg1, c.tseg2, c.expected), c.prescaler)
            << int(c.sjw) << "," << int(c.tseg1) << "," << int(c.tseg2) << " at " << c.expected;
}

TEST(bit_timing, typed_rate_that_is_no_number_gives_no_prescaler)
{
    for (const char* text : {"", "abc", "0", "  -0"})
        EXPECT_FALSE(prescaler_for_rate(0, 0, 0, parse_expected_rate(text)).has_value()) << text;
    EXPECT_EQ(prescaler_for_rate(0, 0, 0, parse_expected_rate("1714.286")), 6);
}

TEST(bit_timing, prescaler_range_is_checked_on_the_whole_number)
{
    for (std::int32_t ok : {1, 9, 1024})
        EXPECT_TRUE(prescaler_in_range(ok)) << ok;
    for (std::int32_t bad : {0, 1025, 65537, -1, std::numeric_limits<std::int32_t>::min()})
        EXPECT_FALSE(prescaler_in_range(bad)) << bad;   // 65537 would be 1 in 16 bits
}

TEST(bit_timing, parse_expected_rate_follows_the_c_library)
{
    const float inf = std::numeric_limits<float>::infinity();
    const struct {
        const char* text;
        float value;
    } cases[] = {
        {"250", 250.0f},
        {" \t\n1714.286", 1714.286f},
        {"+1e3", 1000.0f},
        {"-5.5kbps", -5.5f},
        {".5", 0.5f},
        {"1,5", 1.0f},          // the decimal point is always '.'
        {"12.5.3", 12.5f},
        {"1e", 1.0f},
        {"0x1p4", 16.0f},
        {"0X.8", 0.5f},
        {"0x", 0.0f},
        {"0xg", 0.0f},
        {"0xinf", 0.0f},
        {"--1", 0.0f},
        {"+-1", 0.0f},
        {"0x1p+-2", 1.0f},      // an exponent without digits is not part of the number
        {"0x1.8P-1", 0.75f},
        {"", 0.0f},
        {"   ", 0.0f},
        {"kbps", 0.0f},
        {"inf", inf},
        {"-Infinity", -inf},
        {"1e400", inf},
        {"-1e400", -inf},
        {"0.0000000000000000000000000000000000000000000000000000000000001e-400", 0.0f},
        {"1e39", inf},          // a double, but beyond single precision
        {"100000000000000000000000000000000000000000000000000000000000000e-400", 0.0f},
        // Read as a double first, then rounded: this text lies just above the midpoint
        // 1 + 2^-24 but reads as exactly that midpoint in double precision, which then
        // rounds to even (1.0f); a direct single-precision reading would give 1 + 2^-23.
        {"1.00000005960464477550", 1.0f},
    };
    for (const auto& c : cases)
        EXPECT_EQ(parse_expected_rate(c.text), c.value) << '"' << c.text << '"';
    EXPECT_TRUE(std::isnan(parse_expected_rate("nan(x)")));
    EXPECT_TRUE(std::signbit(parse_expected_rate("-0")));
    EXPECT_TRUE(std::signbit(parse_expected_rate("-0x.")));
    EXPECT_FALSE(std::signbit(parse_expected_rate("-#"))) << "no number: +0 whatever the sign";
}

TEST(bit_timing, parse_prescaler_follows_the_c_library_and_saturates_at_32_bits)
{
    const struct {
        const char* text;
        std::int32_t value;
    } cases[] = {
        {"1024", 1024},
        {"  +9", 9},
        {"-1", -1},
        {"12abc", 12},
        {"1.5", 1},
        {"0x10", 0},
        {"", 0},
        {"x1", 0},
        {"- 1", 0},
        {"2147483647", 2147483647},
        {"2147483648", 2147483647},
        {"99999999999999999999999", 2147483647},
        {"-2147483648", -2147483647 - 1},
        {"-2147483649", -2147483647 - 1},
        {"0065537", 65537},
    };
    for (const auto& c : cases)
        EXPECT_EQ(parse_prescaler(c.text), c.value) << '"' << c.text << '"';
    EXPECT_EQ(format_prescaler(-48), "-48");
    EXPECT_EQ(format_prescaler(1024), "1024");
}

TEST(bit_timing, segment_labels_name_the_quanta)
{
    for (std::size_t k = 0; k < SEGMENT_LABELS.size(); ++k)
        EXPECT_EQ(SEGMENT_LABELS[k], "CAN_BIT_" + std::to_string(k + 1) + "TQ");
    EXPECT_EQ(SEGMENT_LABELS[TSEG2_LABEL_COUNT - 1], "CAN_BIT_8TQ");
}

TEST(bit_timing, record_holds_the_four_fields)
{
    DEVICE_PARAMS params;
    store_bit_timing(params, {1, 11, 2, 258});
    EXPECT_EQ(params.sjw_index, 1);
    EXPECT_EQ(params.tseg1_index, 11);
    EXPECT_EQ(params.tseg2_index, 2);
    EXPECT_EQ(params.brp, 258);
    EXPECT_EQ(bit_timing_of(params), (BIT_TIMING{1, 11, 2, 258}));
}

}  // namespace
}  // namespace corvel
