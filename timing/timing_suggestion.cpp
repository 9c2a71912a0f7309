#include "timing/timing_suggestion.hpp"

#include <charconv>
#include <cmath>

namespace corvel {

namespace {

int quanta_of(const BIT_TIMING& timing) { return timing.sjw_index + timing.tseg1_index + timing.tseg2_index + 3; }

}  // namespace

double sample_point(const BIT_TIMING& timing)
{
    return static_cast<double>(timing.sjw_index + timing.tseg1_index + 2) / quanta_of(timing);
}

double recommended_sample_point(double kbps)
{
    if (kbps > 800)
        return 0.75;
    if (kbps > 500)
        return 0.80;
    return 0.875;
}

std::optional<double> exact_rate_kbps(const BIT_TIMING& timing)
{
    if (timing.brp == 0)
        return std::nullopt;
    return static_cast<double>(CAN_BIT_CLOCK_KHZ) / quanta_of(timing) / timing.brp;
}

bool segments_meet_rate(const BIT_TIMING& timing, double expected_kbps)
{
    if (!std::isfinite(expected_kbps) || expected_kbps <= 0)
        return false;
    // The prescalers around the exact quotient are the only ones that can come close.
    const double quotient = static_cast<double>(CAN_BIT_CLOCK_KHZ) / quanta_of(timing) / expected_kbps;
    for (const double candidate : {std::floor(quotient), std::ceil(quotient)}) {
        if (candidate < PRESCALER_MIN || candidate > PRESCALER_MAX)
            continue;
        BIT_TIMING with_prescaler = timing;
        with_prescaler.brp = static_cast<std::uint16_t>(candidate);
        if (std::fabs(*exact_rate_kbps(with_prescaler) - expected_kbps) < RATE_MET_KBPS)
            return true;
    }
    return false;
}

namespace {

// Prescaler 1 and the shortest second and third segments: the shortest bit.
BIT_TIMING fastest_timing(const BIT_TIMING& current)
{
    return BIT_TIMING{current.sjw_index, 0, 0, static_cast<std::uint16_t>(PRESCALER_MIN)};
}

}  // namespace

double highest_rate_kbps(const BIT_TIMING& current) { return *exact_rate_kbps(fastest_timing(current)); }

std::optional<TIMING_SUGGESTION> suggest_timing(const BIT_TIMING& current, double expected_kbps)
{
    if (!std::isfinite(expected_kbps) || expected_kbps <= 0)
        return std::nullopt;
    if (const double highest = highest_rate_kbps(current); expected_kbps > highest + RATE_MET_KBPS / 2) {
        return TIMING_SUGGESTION{fastest_timing(current), highest, false, true};
    }
    const double wanted_point = recommended_sample_point(expected_kbps);
    std::optional<TIMING_SUGGESTION> best;
    double best_error = 0;
    double best_point_distance = 0;
    for (int prescaler = PRESCALER_MIN; prescaler <= PRESCALER_MAX; ++prescaler)
        for (std::uint8_t tseg1 = 0; tseg1 < SEGMENT_LABELS.size(); ++tseg1)
            for (std::uint8_t tseg2 = 0; tseg2 < TSEG2_LABEL_COUNT; ++tseg2) {
                const BIT_TIMING candidate{current.sjw_index, tseg1, tseg2, static_cast<std::uint16_t>(prescaler)};
                const double rate = *exact_rate_kbps(candidate);
                const double error = std::fabs(rate - expected_kbps);
                const double point_distance = std::fabs(sample_point(candidate) - wanted_point);
                // Candidates come in order of prescaler, then second segment: a strictly
                // better one replaces the best, so ties keep the earlier (smaller) one.
                const bool better = !best || error < best_error - 1e-9 ||
                                    (std::fabs(error - best_error) <= 1e-9 && point_distance < best_point_distance - 1e-12);
                if (better) {
                    best = TIMING_SUGGESTION{candidate, rate, error < RATE_MET_KBPS};
                    best_error = error;
                    best_point_distance = point_distance;
                }
            }
    return best;
}

std::string format_sample_point(double share)
{
    char buffer[32];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, share * 100.0, std::chars_format::fixed, 1);
    return std::string(buffer, result.ptr) + " %";
}

}  // namespace corvel
