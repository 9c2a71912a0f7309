// Beyond the rate formula: the sample point of a bit timing, and a suggested timing for a
// wanted rate that the current segments cannot meet exactly.
//
// The sample point is where in the bit the controller samples the bus: after the first two
// segments, so it is their share of the bit time. CAN practice asks for 87.5 % up to
// 500 kbit/s, 80 % above 500 and 75 % above 800 kbit/s (shorter bits leave less room for the
// phase segment after the sample point).
//
// The suggestion searches every prescaler 1..1024 and every second and third segment the
// selectors offer (1..16 and 1..8 quanta), the first segment kept as it is, and prefers:
// the smallest rate error; then the sample point closest to the recommended one; then the
// smaller prescaler (more quanta a bit, finer timing); then the shorter second segment.
// Rates are compared as the exact quotient 36000 / quanta / prescaler.
#pragma once

#include <optional>

#include "timing/bit_timing.hpp"

namespace corvel {

// A wanted rate counts as met when the timing's rate differs from it by less than this,
// that is when both read the same with the dialog's three decimals.
inline constexpr double RATE_MET_KBPS = 0.0005;

// The first two segments' share of the bit time, 0..1.
double sample_point(const BIT_TIMING& timing);

// The sample point recommended at a rate: 0.875, or 0.80 above 500 kbit/s, or 0.75 above
// 800 kbit/s.
double recommended_sample_point(double kbps);

// The exact rate of a timing in kbit/s; no value for prescaler 0.
std::optional<double> exact_rate_kbps(const BIT_TIMING& timing);

// True when the segments of `timing` meet the wanted rate with some prescaler in 1..1024.
// (The dialog's own derivation truncates, so it may miss a prescaler that meets it: 1714.286
// with segments 1, 1, 1 derives 6, while 7 gives 1714.286.)
bool segments_meet_rate(const BIT_TIMING& timing, double expected_kbps);

struct TIMING_SUGGESTION {
    BIT_TIMING timing;
    double rate_kbps = 0;  // what the suggested timing gives
    bool exact = false;    // it meets the wanted rate
    bool highest = false;  // the wanted rate lies above every rate the first segment allows:
                           // this is the highest (prescaler 1, the shortest segments)
};

// The highest rate a timing with the first segment of `current` reaches: prescaler 1 and the
// shortest second and third segments.
double highest_rate_kbps(const BIT_TIMING& current);

// The best timing for the wanted rate with the first segment of `current`; no value for a
// rate that is not a positive finite number. Above the highest rate, the highest (marked so),
// however far above: the search would otherwise pick among timings all equally far off.
std::optional<TIMING_SUGGESTION> suggest_timing(const BIT_TIMING& current, double expected_kbps);

// "87.5 %": a sample point as the dialog shows it, one decimal.
std::string format_sample_point(double share);

}  // namespace corvel
