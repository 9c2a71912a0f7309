// The benchmarks' option --read-end: how the serial link ends reads during the measurement.
// By default both ways run in the same program, so that the whole-frame rule is set beside
// the quiet-line wait the link used before it (every reply waited 2 ms of quiet line).
#pragma once

#include <string_view>
#include <vector>

#include "protocol/read_cut.hpp"

namespace corvel {

struct BENCH_MODE {
    const char* name;
    read_end rule;
};

inline constexpr BENCH_MODE QUIET_LINE_MODE{"quiet-line wait (before)", read_end::quiet_line};
inline constexpr BENCH_MODE WHOLE_FRAME_MODE{"whole frame at once (now)", read_end::whole_frame};

inline constexpr std::string_view READ_END_OPTION = "--read-end=";
inline constexpr std::string_view READ_END_HELP =
    "  --read-end=both|whole-frame|quiet-line\n"
    "          how the link ends reads: a whole frame at once (the link's rule), or only\n"
    "          after 2 ms of quiet line (as it did before); default both, side by side\n";

// The modes that `--read-end=VALUE` names (in the order they run), or nothing for another value.
inline std::vector<BENCH_MODE> read_end_modes(std::string_view value)
{
    if (value == "both")
        return {QUIET_LINE_MODE, WHOLE_FRAME_MODE};
    if (value == "whole-frame")
        return {WHOLE_FRAME_MODE};
    if (value == "quiet-line")
        return {QUIET_LINE_MODE};
    return {};
}

}  // namespace corvel
