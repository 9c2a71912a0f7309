// Several modules at once: `corvel read` of two paced virtual modules at 9600 bit/s with one
// command line (--port A,B) set against the same read of one of them. The ports run at the
// same time in one event loop, so two should take hardly longer than one; the ratio of the
// medians is printed against the target of 1.2. Each run is the real program from its start
// to its exit. Prints numbers; judges nothing.
//
// Usage: fleet_bench [RUNS]   (default 5)
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "bench_measure.hpp"
#include "programs.hpp"

namespace corvel {
namespace {

using steady = std::chrono::steady_clock;
constexpr double TARGET = 1.2;

// Seconds of one corvel run; negative when it failed.
double timed_read(const test::temp_home& home, const std::vector<std::string>& ports)
{
    std::vector<std::string> args;
    for (const std::string& port : ports) {
        args.push_back("--port");
        args.push_back(port);
    }
    args.insert(args.end(), {"--baud", "9600", "--quiet", "read"});
    const steady::time_point start = steady::now();
    const test::RUN r = test::run_corvel(home, args);
    const double seconds = std::chrono::duration<double>(steady::now() - start).count();
    if (r.status != 0) {
        std::fprintf(stderr, "corvel read failed (exit status %d):\n%s", r.status, r.err.c_str());
        return -1;
    }
    return seconds;
}

}  // namespace
}  // namespace corvel

int main(int argc, char** argv)
{
    int runs = 5;
    if (argc > 2 || (argc == 2 && std::string_view(argv[1]) == "--help")) {
        std::printf("usage: fleet_bench [RUNS]\n"
                    "corvel read of two paced virtual modules at 9600 bit/s at once against one, RUNS times\n"
                    "each (default 5), from the program's start to its exit.\n");
        return argc == 2 ? 0 : 2;
    }
    if (argc == 2) {
        char* end = nullptr;
        const long n = std::strtol(argv[1], &end, 10);
        if (end == argv[1] || *end != '\0' || n < 1 || n > 1000) {
            std::fprintf(stderr, "fleet_bench: %s is not a number of runs from 1 to 1000 (see --help)\n", argv[1]);
            return 2;
        }
        runs = static_cast<int>(n);
    }
    const corvel::test::temp_home home;
    const corvel::test::vmodule first(home, {"--link", "COM7"});
    const corvel::test::vmodule second(home, {"--link", "COM8", "--model", "SECOND"});
    if (first.device().empty() || second.device().empty()) {
        std::fprintf(stderr, "fleet_bench: the virtual modules did not start\n");
        return 1;
    }
    std::vector<double> one;
    std::vector<double> two;
    for (int i = 0; i < runs; ++i) {
        // Alternating, so that both see the same machine.
        const double alone = corvel::timed_read(home, {"COM7"});
        const double together = corvel::timed_read(home, {"COM7", "COM8"});
        if (alone < 0 || together < 0)
            return 1;
        one.push_back(alone);
        two.push_back(together);
    }
    const double ratio = corvel::median(two) / corvel::median(one);
    std::printf("corvel read at 9600 bit/s against paced virtual modules, median of %d runs each:\n"
                "  one module   %.3f s\n"
                "  two at once  %.3f s\n"
                "  ratio %.3f  target <= %.2f: %s\n",
                runs, corvel::median(one), corvel::median(two), ratio, corvel::TARGET,
                ratio <= corvel::TARGET ? "met" : "MISSED");
    return 0;
}
