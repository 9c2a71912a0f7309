// Benchmark (not a test): what recording costs (protocol/qt/traffic_recorder).
//
// 1. A firmware upgrade against the paced virtual module at 115200 bit/s through a module
//    connection, recorded: the time spent in the recorder's calls (timed by an observer on
//    each side of it) against the upgrade's time, target at most 2 %; and the upgrade's time
//    against the same upgrade unrecorded.
// 2. A console flood: the virtual module sends text without end at 1024000 bit/s into an open
//    connection, which takes every byte as the window's would; this process's processor time
//    over the same span unrecorded and recorded, as percent of one core, target a difference
//    of at most 5 points.
// Prints numbers and ratios; judges only the two targets.
//
//   record_bench [FLOOD_SECONDS [UPGRADE_KIB]]   (default 60 s and 64 KiB)
#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "bench/bench_measure.hpp"
#include "bench/quiet_view.hpp"
#include "bench/upgrade_front.hpp"
#include "bench_args.hpp"
#include "programs.hpp"
#include "protocol/qt/module_connection.hpp"
#include "protocol/qt/traffic_recorder.hpp"

namespace corvel {
namespace {

namespace fs = std::filesystem;
using steady = std::chrono::steady_clock;

constexpr double UPGRADE_TARGET = 0.02;
constexpr double FLOOD_TARGET_POINTS = 5.0;
constexpr std::int32_t FLOOD_BAUD = 1024000;
constexpr double START_PAUSES_S =
    (upgrade_transfer::REOPEN_PAUSE_MS + upgrade_transfer::LINE_SWITCH_PAUSE_MS) / 1000.0;

// Observers on either side of the recorder: the first notes the time, the second adds what
// passed since (the recorder's share of every call).
class stopwatch : public traffic_observer {
public:
    stopwatch(steady::time_point& start, double* total) : start_(start), total_(total) {}
    void sent(const std::uint8_t*, std::size_t) override { tick(); }
    void received(const std::uint8_t*, std::size_t) override { tick(); }
    void line_set(const LINE_SETTINGS&) override { tick(); }
    void closed() override { tick(); }
    void reopened(int) override { tick(); }

private:
    void tick()
    {
        const steady::time_point now = steady::now();
        if (total_ != nullptr)
            *total_ += std::chrono::duration<double>(now - start_).count();
        else
            start_ = now;
    }
    steady::time_point& start_;
    double* total_;
};

// Counts the bytes delivered.
class byte_counter : public traffic_observer {
public:
    std::size_t received_bytes = 0;
    void sent(const std::uint8_t*, std::size_t) override {}
    void received(const std::uint8_t*, std::size_t n) override { received_bytes += n; }
    void line_set(const LINE_SETTINGS&) override {}
    void closed() override {}
    void reopened(int) override {}
};

bool open(module_connection& connection, const std::string& device)
{
    if (connection.serial_link().open_port(QString::fromStdString(device)) == 0)
        return true;
    std::fprintf(stderr, "%s\n", connection.serial_link().error_text().toStdString().c_str());
    return false;
}

struct UPGRADE_RUN {
    bool ok = false;
    double seconds = 0;          // without the start's pauses
    double recorder_seconds = 0; // in the recorder's calls
    std::uintmax_t file_bytes = 0;
};

UPGRADE_RUN upgrade(const test::temp_home& home, const fs::path& image_file, bool recorded)
{
    UPGRADE_RUN run;
    test::vmodule module(home, {"--baud", "115200"});
    if (module.device().empty()) {
        std::fprintf(stderr, "the virtual module did not start\n");
        return run;
    }
    quiet_view view({false, TRANSFER_LINE});
    module_connection connection(view);
    if (!open(connection, module.device()))
        return run;
    connection.core_link().setup(TRANSFER_LINE);

    steady::time_point start_of_call;
    stopwatch before(start_of_call, nullptr);
    stopwatch after(start_of_call, &run.recorder_seconds);
    std::unique_ptr<traffic_recorder> recorder;
    const fs::path file = home.path() / "upgrade.pcap";
    if (recorded) {
        connection.add_traffic_observer(&before);
        BILINGUAL_TEXT reason;
        recorder = traffic_recorder::start(connection, file, reason);
        if (!recorder) {
            std::fprintf(stderr, "%s: %s\n", file.c_str(), reason.english.c_str());
            return run;
        }
        connection.add_traffic_observer(&after);
    }

    QEventLoop loop;
    bench_front front(connection.core_link(), loop);
    firmware_image image;
    upgrade_transfer transfer(connection.core_link(), connection.timers(), front, front, image);
    connection.set_upgrade_receiver(&transfer);
    connection.router().set_upgrade_mode(true);
    const steady::time_point start = steady::now();
    transfer.start_upgrade(image_file.string(), image_file.filename().string());
    if (!front.outcome)
        loop.exec();
    run.seconds = std::chrono::duration<double>(steady::now() - start).count() - START_PAUSES_S;
    connection.timers().forget(transfer);
    connection.router().set_upgrade_mode(false);
    connection.set_upgrade_receiver(nullptr);
    connection.remove_traffic_observer(&before);
    connection.remove_traffic_observer(&after);
    if (recorder) {
        recorder->stop();
        run.file_bytes = fs::file_size(file);
    }
    if (front.outcome != upgrade_outcome::succeeded) {
        std::fprintf(stderr, "the upgrade did not succeed: %s\n", front.status.c_str());
        return run;
    }
    run.ok = true;
    return run;
}

bool bench_upgrade(std::size_t kib)
{
    const test::temp_home home;
    const fs::path image_file = home.path() / "image.bin";
    const std::vector<std::uint8_t> content = random_image(kib * 1024);
    std::ofstream(image_file, std::ios::binary)
        .write(reinterpret_cast<const char*>(content.data()), static_cast<std::streamsize>(content.size()));
    const UPGRADE_RUN plain = upgrade(home, image_file, false);
    const UPGRADE_RUN recorded = upgrade(home, image_file, true);
    if (!plain.ok || !recorded.ok)
        return false;
    const double share = recorded.recorder_seconds / recorded.seconds;
    std::printf("upgrade of %zu KiB at 115200 bit/s (time without the start's pauses)\n", kib);
    std::printf("  unrecorded %.3f s, recorded %.3f s (ratio %.3f); recording file %ju bytes\n", plain.seconds,
                recorded.seconds, recorded.seconds / plain.seconds, recorded.file_bytes);
    std::printf("  time in the recorder %.4f s = %.3f %% of the upgrade  target <= %.0f %%: %s\n",
                recorded.recorder_seconds, share * 100, UPGRADE_TARGET * 100,
                share <= UPGRADE_TARGET ? "met" : "MISSED");
    return true;
}

struct FLOOD_RUN {
    double cpu_percent = 0;
    std::size_t bytes = 0;
    double seconds = 0;
};

FLOOD_RUN flood_for(module_connection& connection, int seconds)
{
    byte_counter counter;
    connection.add_traffic_observer(&counter);
    const double cpu_start = cpu_seconds();
    const steady::time_point start = steady::now();
    QEventLoop loop;
    QTimer::singleShot(seconds * 1000, &loop, &QEventLoop::quit);
    loop.exec();
    FLOOD_RUN run;
    run.seconds = std::chrono::duration<double>(steady::now() - start).count();
    run.cpu_percent = (cpu_seconds() - cpu_start) / run.seconds * 100;
    run.bytes = counter.received_bytes;
    connection.remove_traffic_observer(&counter);
    return run;
}

bool bench_flood(int seconds)
{
    const test::temp_home home;
    test::vmodule module(home, {"--baud", std::to_string(FLOOD_BAUD), "--flood"});
    if (module.device().empty()) {
        std::fprintf(stderr, "the virtual module did not start\n");
        return false;
    }
    quiet_view view({false, {FLOOD_BAUD, 8, 0, 0}});
    module_connection connection(view);
    if (!open(connection, module.device()))
        return false;
    connection.session().on_port_opened();  // the line at 1024000 8N1

    const FLOOD_RUN plain = flood_for(connection, seconds);
    BILINGUAL_TEXT reason;
    const fs::path file = home.path() / "flood.pcap";
    std::unique_ptr<traffic_recorder> recorder = traffic_recorder::start(connection, file, reason);
    if (!recorder) {
        std::fprintf(stderr, "%s: %s\n", file.c_str(), reason.english.c_str());
        return false;
    }
    const FLOOD_RUN recorded = flood_for(connection, seconds);
    recorder->stop();
    const double points = recorded.cpu_percent - plain.cpu_percent;
    std::printf("console flood at %d bit/s, %d s each\n", FLOOD_BAUD, seconds);
    std::printf("  unrecorded: %.2f %% of a core, %zu bytes (%.0f bytes/s)\n", plain.cpu_percent, plain.bytes,
                static_cast<double>(plain.bytes) / plain.seconds);
    std::printf("  recorded:   %.2f %% of a core, %zu bytes (%.0f bytes/s), recording file %ju bytes\n",
                recorded.cpu_percent, recorded.bytes, static_cast<double>(recorded.bytes) / recorded.seconds,
                fs::file_size(file));
    std::printf("  difference %+.2f points (ratio %.2f)  target <= %.0f points: %s\n", points,
                plain.cpu_percent > 0 ? recorded.cpu_percent / plain.cpu_percent : 0.0, FLOOD_TARGET_POINTS,
                points <= FLOOD_TARGET_POINTS ? "met" : "MISSED");
    return recorded.bytes > 0;
}

}  // namespace
}  // namespace corvel

int main(int argc, char** argv)
{
    const corvel::BENCH_ARGS args = corvel::read_bench_args(
        argc, argv,
        "usage: record_bench [FLOOD_SECONDS [UPGRADE_KIB]]\n"
        "What recording costs: a firmware upgrade of UPGRADE_KIB (default 64) recorded and not,\n"
        "and a console flood at 1024000 bit/s for FLOOD_SECONDS (default 60) unrecorded, then\n"
        "recorded, against the paced virtual module.\n",
        3600);
    const int seconds = args.numbers.size() > 0 ? static_cast<int>(args.numbers[0]) : 60;
    const std::size_t kib = args.numbers.size() > 1 ? args.numbers[1] : 64;
    QCoreApplication app(argc, argv);
    const bool upgraded = corvel::bench_upgrade(kib);
    const bool flooded = corvel::bench_flood(seconds);
    return upgraded && flooded ? 0 : 1;
}
