// Firmware upgrade speed against the paced virtual module at 115200 baud (each reply lands
// when its last byte would on a real line): the transfer runs over the real serial link and
// timers, from the start button to the confirmation, and its time without the start's two
// pauses is set against the physical line time of every frame both ways. Prints numbers;
// judges nothing.
//
// Usage: upgrade_bench [KiB ...]   (default: 64 1024)
#include <QCoreApplication>
#include <QEventLoop>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "programs.hpp"
#include "bench_args.hpp"
#include "bench/upgrade_front.hpp"
#include "protocol/frame.hpp"
#include "protocol/qt/qt_timers.hpp"
#include "protocol/qt/serial_link.hpp"
#include "protocol/rx_router.hpp"
#include "upgrade/firmware_image.hpp"
#include "upgrade/upgrade_transfer.hpp"

namespace corvel {
namespace {

namespace fs = std::filesystem;
using steady = std::chrono::steady_clock;

constexpr double BITS_PER_BYTE = 10.0;  // start, 8 data, stop
constexpr double START_PAUSES_S =
    (upgrade_transfer::REOPEN_PAUSE_MS + upgrade_transfer::LINE_SWITCH_PAUSE_MS) / 1000.0;
constexpr double TARGET = 1.12;  // time without the start's pauses, against the line time

bool run(std::size_t kib)
{
    const test::temp_home home;
    const fs::path dir = home.path();
    const std::vector<std::uint8_t> content = random_image(kib * 1024);
    const fs::path image_file = dir / ("image_" + std::to_string(kib) + ".bin");
    const fs::path received_file = dir / ("received_" + std::to_string(kib) + ".bin");
    std::ofstream(image_file, std::ios::binary)
        .write(reinterpret_cast<const char*>(content.data()), static_cast<std::streamsize>(content.size()));

    std::optional<test::vmodule> module;
    module.emplace(home, std::vector<std::string>{"--baud", "115200", "--image-out", received_file.string()});
    if (module->device().empty()) {
        std::fprintf(stderr, "the virtual module did not start\n");
        return false;
    }

    CSerialLink port;
    CTimerService timers;
    rx_router router;
    std::size_t bytes_received = 0;
    port.set_read_handler([&](const std::uint8_t* data, std::size_t n) {
        bytes_received += n;
        router.on_read(data, n);
    });
    if (port.open_port(QString::fromStdString(module->device())) != 0) {
        std::fprintf(stderr, "%s\n", port.error_text().toStdString().c_str());
        return false;
    }
    port.setup(TRANSFER_LINE);

    QEventLoop loop;
    bench_front front(port, loop);
    firmware_image image;
    upgrade_transfer transfer(port, timers, front, front, image);
    router.set_upgrade_window_link(&transfer);
    router.set_upgrade_mode(true);

    const steady::time_point start = steady::now();
    transfer.start_upgrade(image_file.string(), image_file.filename().string());
    if (!front.outcome)
        loop.exec();
    const steady::time_point end = steady::now();
    timers.forget(transfer);
    port.close_port();

    if (front.outcome != upgrade_outcome::succeeded) {
        std::fprintf(stderr, "%zu KiB: the upgrade did not succeed: %s\n", kib, front.status.c_str());
        return false;
    }
    module.reset();  // stopped: its copy of the image is complete
    std::ifstream in(received_file, std::ios::binary);
    const std::vector<std::uint8_t> received{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    const firmware_image sent(content);
    std::vector<std::uint8_t> expected;
    for (std::uint32_t k = 0; k < sent.block_count(); ++k) {
        const auto block = sent.block_data(k);
        expected.insert(expected.end(), block.begin(), block.end());
    }
    if (received != expected) {
        std::fprintf(stderr, "%zu KiB: the module's copy differs from the image\n", kib);
        return false;
    }

    const double measured = std::chrono::duration<double>(end - start).count() - START_PAUSES_S;
    const double line_time = static_cast<double>(front.bytes_sent + bytes_received) * BITS_PER_BYTE / TRANSFER_LINE.baud;
    std::printf("%7zu KiB  %5u blocks  time %8.3f s  line %8.3f s (%zu B out, %zu B in)  ratio %.3f", kib,
                sent.block_count(), measured, line_time, front.bytes_sent, bytes_received, measured / line_time);
    std::printf("  %7.0f bytes/s", static_cast<double>(content.size()) / measured);
    std::printf("  target <= %.2f: %s", TARGET, measured / line_time <= TARGET ? "met" : "MISSED");
    std::printf("\n");
    std::fflush(stdout);
    return true;
}

}  // namespace
}  // namespace corvel

int main(int argc, char** argv)
{
    const corvel::BENCH_ARGS args = corvel::read_bench_args(
        argc, argv,
        "usage: upgrade_bench [KiB ...]\n"
        "Firmware upgrades of random images of these sizes (default 64 1024) against the\n"
        "paced virtual module at 115200 bit/s.\n",
        8191);
    const std::vector<unsigned long> sizes = args.numbers.empty() ? std::vector<unsigned long>{64, 1024} : args.numbers;

    QCoreApplication app(argc, argv);
    std::printf("firmware upgrade at 115200 bit/s against the paced virtual module; time from the start to the\n"
                "confirmation without the start's pauses (%.1f s), ratio = time / line time\n",
                corvel::START_PAUSES_S);
    bool ok = true;
    for (const unsigned long kib : sizes)
        ok = corvel::run(kib) && ok;
    return ok ? 0 : 1;
}
