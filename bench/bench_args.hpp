// The benchmarks' command line: --help and numbers (runs, sizes).
#pragma once

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <vector>

namespace corvel {

struct BENCH_ARGS {
    std::vector<unsigned long> numbers;  // in the order given
};

// Reads the command line. --help prints `usage` (its first line names the program and its
// numbers) and ends the program with status 0; a value that is not a number from 1 to
// max_number is said on standard error, and the program ends with status 2.
inline BENCH_ARGS read_bench_args(int argc, char** argv, const char* usage, unsigned long max_number)
{
    const char* slash = std::strrchr(argv[0], '/');
    const char* program = slash != nullptr ? slash + 1 : argv[0];
    BENCH_ARGS args;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (arg == "--help") {
            std::printf("%s", usage);
            std::exit(0);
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
