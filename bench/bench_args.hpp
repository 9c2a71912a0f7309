// The benchmarks' command line: --help, numbers (runs, sizes), and --read-end, how the serial
// link ends reads during the measurement. By default both ways run in the same program, so
// that the whole-frame rule is set beside the quiet-line wait the link used before it (every
// reply waited 2 ms of quiet line).
#pragma once

#include <cstdio>
#include <cstdlib>
#include <cstring>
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

struct BENCH_ARGS {
    std::vector<BENCH_MODE> modes;       // both unless --read-end says otherwise
    std::vector<unsigned long> numbers;  // in the order given
};

// Reads the command line. --help prints `usage` (its first line names the program and its
// numbers) and the --read-end text, and ends the program with status 0; a value that is
// neither a known --read-end nor a number from 1 to max_number is said on standard error,
// and the program ends with status 2.
inline BENCH_ARGS read_bench_args(int argc, char** argv, const char* usage, unsigned long max_number)
{
    constexpr std::string_view READ_END = "--read-end=";
    const char* slash = std::strrchr(argv[0], '/');
    const char* program = slash != nullptr ? slash + 1 : argv[0];
    BENCH_ARGS args{read_end_modes("both"), {}};
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (arg == "--help") {
            std::printf("%s  --read-end=both|whole-frame|quiet-line\n"
                        "          how the link ends reads: a whole frame at once (the link's rule), or only\n"
                        "          after 2 ms of quiet line (as it did before); default both, side by side\n",
                        usage);
            std::exit(0);
        }
        if (arg.starts_with(READ_END)) {
            args.modes = read_end_modes(arg.substr(READ_END.size()));
            if (args.modes.empty()) {
                std::fprintf(stderr, "%s: unknown %s (see --help)\n", program, argv[i]);
                std::exit(2);
            }
            continue;
        }
        char* end = nullptr;
        const unsigned long n = std::strtoul(argv[i], &end, 10);
        if (end == argv[i] || *end != '\0' || arg.starts_with('-') || n < 1 || n > max_number) {
            std::fprintf(stderr, "%s: %s is neither an option nor a number from 1 to %lu (see --help)\n", program,
                         argv[i], max_number);
            std::exit(2);
        }
        args.numbers.push_back(n);
    }
    return args;
}

}  // namespace corvel
