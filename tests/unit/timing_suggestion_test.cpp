#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "timing/timing_suggestion.hpp"

namespace corvel {
namespace {

TEST(timing_suggestion, sample_point_is_the_first_two_segments_share)
{
    EXPECT_DOUBLE_EQ(sample_point({0, 12, 1, 9}), 14.0 / 16);
    EXPECT_DOUBLE_EQ(sample_point({0, 0, 0, 1}), 2.0 / 3);
    EXPECT_DOUBLE_EQ(sample_point({15, 15, 7, 1}), 32.0 / 40);
    EXPECT_EQ(format_sample_point(14.0 / 16), "87.5 %");
    EXPECT_EQ(format_sample_point(2.0 / 3), "66.7 %");
    EXPECT_DOUBLE_EQ(recommended_sample_point(500), 0.875);
    EXPECT_DOUBLE_EQ(recommended_sample_point(500.001), 0.80);
    EXPECT_DOUBLE_EQ(recommended_sample_point(800), 0.80);
    EXPECT_DOUBLE_EQ(recommended_sample_point(1000), 0.75);
}

TEST(timing_suggestion, a_wanted_rate_is_met_when_some_prescaler_gives_it)
{
    struct CASE {
        BIT_TIMING segments;
        double expected;
        bool met;
    } cases[] = {
        {{0, 12, 1, 0}, 250, true},
        {{0, 12, 1, 0}, 1000, false},     // prescaler 2 gives 1125, 3 gives 750
        {{0, 0, 0, 0}, 333, false},       // 36 gives 333.333
        {{0, 0, 0, 0}, 333.333, true},    // the same to three decimals
        {{0, 0, 0, 0}, 1714.286, true},   // 7 (the derivation's truncation would give 6)
        {{0, 0, 0, 0}, 20000, false},     // beyond prescaler 1
        {{0, 0, 0, 0}, 0, false},
        {{0, 0, 0, 0}, -250, false},
        {{15, 15, 7, 0}, 36000.0 / 40 / 1024, true},
        {{15, 15, 7, 0}, 36000.0 / 40 / 1025, false},  // needs prescaler 1025
    };
    for (const CASE& c : cases)
        EXPECT_EQ(segments_meet_rate(c.segments, c.expected), c.met) << c.expected;
}

// Hand-checked: 36000 / rate = quanta x prescaler; among the exact pairs, the sample point
// closest to the recommended one; among equals, the smaller prescaler.
TEST(timing_suggestion, the_search_prefers_exact_rates_then_the_sample_point_then_small_prescalers)
{
    struct CASE {
        std::uint8_t sjw;
        double expected;
        BIT_TIMING suggested;
        bool exact;
    } cases[] = {
        // 144 = 16 x 9 = 8 x 18 both reach 87.5 %; the smaller prescaler wins.
        {0, 250, {0, 12, 1, 9}, true},
        // 36 = 12 x 3 = 4 x 9 both reach 75 % (above 800 kbit/s).
        {0, 1000, {0, 7, 2, 3}, true},
        // 36000 / 333 = 108.1: 108 = 18 x 6 = 9 x 12 both give 88.9 % (closest to 87.5 %).
        {0, 333, {0, 14, 1, 6}, false},
        // Beyond what the clock allows: the fastest timing there is.
        {0, 20000, {0, 0, 0, 1}, false},
        // The first segment is kept: 72 = 8 x 9 with segments 4, 3, 1 quanta hits 87.5 %.
        {3, 500, {3, 2, 0, 9}, true},
        // 666 kbit/s: 36000 / 666 = 54.05; 54 = 18 x 3 = 9 x 6 both give 77.8 %, closest to the
        // 80 % wanted above 500 kbit/s; the smaller prescaler wins (666.667, not exact).
        {0, 666, {0, 12, 3, 3}, false},
    };
    for (const CASE& c : cases) {
        const std::optional<TIMING_SUGGESTION> s = suggest_timing({c.sjw, 5, 5, 7}, c.expected);
        ASSERT_TRUE(s.has_value()) << c.expected;
        EXPECT_EQ(s->timing, c.suggested) << c.expected;
        EXPECT_EQ(s->exact, c.exact) << c.expected;
        EXPECT_DOUBLE_EQ(s->rate_kbps, *exact_rate_kbps(c.suggested)) << c.expected;
    }
}

// Above the highest rate the first segment allows, the suggestion is that highest rate and
// says so, however far above the wanted rate lies (a rate so large that every timing is equally
// far off once suggested a slower one).
TEST(timing_suggestion, above_the_highest_rate_the_highest_is_suggested_and_marked)
{
    struct CASE {
        std::uint8_t sjw;
        double expected;
        double highest;
    } cases[] = {
        {0, 12000.001, 12000},
        {0, 20000, 12000},
        {0, 99999999999999999999999.0, 12000},
        {0, static_cast<double>(std::numeric_limits<float>::max()), 12000},
        {1, 20000, 9000},  // a longer first segment: 4 quanta
        {3, 1e12, 6000},
    };
    for (const CASE& c : cases) {
        EXPECT_DOUBLE_EQ(highest_rate_kbps({c.sjw, 7, 7, 100}), c.highest);
        const std::optional<TIMING_SUGGESTION> s = suggest_timing({c.sjw, 5, 5, 7}, c.expected);
        ASSERT_TRUE(s.has_value()) << c.expected;
        EXPECT_EQ(s->timing, (BIT_TIMING{c.sjw, 0, 0, 1})) << c.expected;
        EXPECT_DOUBLE_EQ(s->rate_kbps, c.highest) << c.expected;
        EXPECT_TRUE(s->highest) << c.expected;
        EXPECT_FALSE(s->exact) << c.expected;
    }
    // The highest itself is met, and a rate below it is no "highest".
    EXPECT_TRUE(segments_meet_rate({0, 0, 0, 0}, 12000));
    const std::optional<TIMING_SUGGESTION> below = suggest_timing({0, 5, 5, 7}, 11000);
    ASSERT_TRUE(below.has_value());
    EXPECT_FALSE(below->highest);
}

TEST(timing_suggestion, no_suggestion_without_a_positive_rate)
{
    for (const double rate : {0.0, -250.0, std::numeric_limits<double>::infinity(), std::nan("")})
        EXPECT_FALSE(suggest_timing({0, 0, 0, 1}, rate).has_value()) << rate;
}

}  // namespace
}  // namespace corvel
