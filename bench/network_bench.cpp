// Modules behind a network, side by side with the same work on a local pseudo-terminal, in one
// run: ser2net on 127.0.0.1 with the paced virtual module behind it.
//
//   read     corvel read at 115200 bit/s through RFC 2217 against the same read on the
//            module's own pseudo-terminal (target: at most 1.10 times)
//   upgrade  a 64 KiB firmware upgrade through RFC 2217 against the local one (1.10 times)
//   scan     corvel scan over 8 local ports and 4 network ports against the slowest single
//            corvel probe of those 12 ports (at most 1.10 times)
//
// ser2net runs with the character delay the user guide gives for the upgrade (2 character
// times); with its default of 20 the upgrade takes some 1.3 times as long as the local one.
// Each run is the real program from its start to its exit; medians of RUNS runs, alternating
// so that both sides see the same machine. Prints numbers; judges nothing.
//
// Usage: network_bench [RUNS]   (default 5)
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "bench_measure.hpp"
#include "programs.hpp"
#include "ser2net_server.hpp"

namespace corvel {
namespace {

namespace fs = std::filesystem;
using steady = std::chrono::steady_clock;
using test::run_corvel;
using test::ser2net_server;
using test::temp_home;
using test::vmodule;
constexpr double TARGET = 1.10;

// Seconds of one corvel run; negative when it failed.
double timed(const temp_home& home, const std::vector<std::string>& args)
{
    const steady::time_point start = steady::now();
    const test::RUN r = run_corvel(home, args);
    const double seconds = std::chrono::duration<double>(steady::now() - start).count();
    if (r.status != 0) {
        std::fprintf(stderr, "corvel failed (exit status %d):", r.status);
        for (const std::string& a : args)
            std::fprintf(stderr, " %s", a.c_str());
        std::fprintf(stderr, "\n%s", r.err.c_str());
        return -1;
    }
    return seconds;
}

void report(const char* what, const std::vector<double>& local, const std::vector<double>& network,
            const char* local_name, const char* network_name)
{
    const double l = median(local);
    const double n = median(network);
    std::printf("%-8s %s %.3f s, %s %.3f s: %.3fx (target at most %.2fx)\n", what, local_name, l, network_name, n,
                n / l, TARGET);
}

// A module behind its own ser2net.
struct served {
    served(const temp_home& home, const std::vector<std::string>& options)
        : module(home, options), server(home, module.device(), "9600n81", true)
    {
    }
    vmodule module;
    ser2net_server server;
};

int run(int runs)
{
    const temp_home home;
    {
        const served bench(home, {"--baud", "115200", "--image-out", (home.path() / "received.bin").string()});
        if (!bench.server.running()) {
            std::fprintf(stderr, "network_bench: %s\n", bench.server.problem().c_str());
            return 1;
        }
        const std::string local = bench.module.device();
        const std::string network = bench.server.rfc2217_name();
        std::vector<double> local_reads, network_reads;
        for (int i = 0; i < runs; ++i) {
            const double l = timed(home, {"--port", local, "--baud", "115200", "--quiet", "read"});
            const double n = timed(home, {"--port", network, "--baud", "115200", "--quiet", "read"});
            if (l < 0 || n < 0)
                return 1;
            local_reads.push_back(l);
            network_reads.push_back(n);
        }
        report("read", local_reads, network_reads, "local", "RFC 2217");

        const fs::path image = home.path() / "fw64k.bin";
        {
            const vmodule maker(home, {"--make-image", image.string(), "--image-size", "65536"});
        }
        std::vector<double> local_upgrades, network_upgrades;
        for (int i = 0; i < runs; ++i) {
            const double l = timed(home, {"--port", local, "--baud", "115200", "--quiet", "upgrade", image.string()});
            const double n = timed(home, {"--port", network, "--baud", "115200", "--quiet", "upgrade", image.string()});
            if (l < 0 || n < 0)
                return 1;
            local_upgrades.push_back(l);
            network_upgrades.push_back(n);
        }
        report("upgrade", local_upgrades, network_upgrades, "local", "RFC 2217");
    }

    // 8 local modules (COM1..COM8 in the private ports folder, each at another rate) and 4
    // behind ser2net.
    const char* rates[] = {"9600", "115200", "19200", "57600", "4800", "38400", "1200", "2400"};
    std::vector<std::unique_ptr<vmodule>> locals;
    std::vector<std::string> ports;
    for (int n = 1; n <= 8; ++n) {
        locals.push_back(std::make_unique<vmodule>(
            home, std::vector<std::string>{"--link", "COM" + std::to_string(n), "--baud", rates[n - 1]}));
        ports.push_back("COM" + std::to_string(n));
    }
    std::vector<std::unique_ptr<served>> remote;
    std::string network_list;
    for (const char* rate : {"9600", "115200", "1200", "19200"}) {
        remote.push_back(std::make_unique<served>(home, std::vector<std::string>{"--baud", rate}));
        if (!remote.back()->server.running()) {
            std::fprintf(stderr, "network_bench: %s\n", remote.back()->server.problem().c_str());
            return 1;
        }
        ports.push_back(remote.back()->server.rfc2217_name());
        network_list += (network_list.empty() ? "" : ",") + remote.back()->server.rfc2217_name();
    }
    std::vector<double> slowest_probes, scans;
    for (int i = 0; i < runs; ++i) {
        double slowest = 0;
        for (const std::string& port : ports) {
            const double t = timed(home, {"--port", port, "--quiet", "probe"});
            if (t < 0)
                return 1;
            slowest = std::max(slowest, t);
        }
        const double s = timed(home, {"--port", network_list, "--quiet", "scan"});
        if (s < 0)
            return 1;
        slowest_probes.push_back(slowest);
        scans.push_back(s);
    }
    report("scan", slowest_probes, scans, "slowest probe", "scan of 12");
    return 0;
}

}  // namespace
}  // namespace corvel

int main(int argc, char** argv)
{
    int runs = 5;
    if (argc > 2 || (argc == 2 && std::string_view(argv[1]) == "--help")) {
        std::printf("usage: network_bench [RUNS]\n"
                    "corvel read and a 64 KiB upgrade through ser2net (RFC 2217) against the same on the local\n"
                    "pseudo-terminal, and corvel scan of 8 local and 4 network ports against the slowest single\n"
                    "probe, RUNS times each (default 5).\n");
        return argc == 2 ? 0 : 2;
    }
    if (argc == 2) {
        char* end = nullptr;
        const long n = std::strtol(argv[1], &end, 10);
        if (end == argv[1] || *end != '\0' || n < 1 || n > 1000) {
            std::fprintf(stderr, "network_bench: %s is not a number of runs from 1 to 1000 (see --help)\n", argv[1]);
            return 2;
        }
        runs = static_cast<int>(n);
    }
    return corvel::run(runs);
}
