// The upgrade window and the main window as the upgrade benchmarks need them: sends go to the
// link they are given (counted), the main line is 115200 8N1, and the end stops the event
// loop. And a random firmware image with the marker.
#pragma once

#include <QEventLoop>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "protocol/link_interfaces.hpp"
#include "upgrade/firmware_image.hpp"
#include "upgrade/upgrade_transfer.hpp"
#include "upgrade/upgrade_view.hpp"

namespace corvel {

class bench_front : public upgrade_view, public upgrade_host {
public:
    bench_front(link& port, QEventLoop& loop) : port_(port), loop_(loop) {}

    std::size_t bytes_sent = 0;
    std::optional<upgrade_outcome> outcome;
    std::string status;

    void set_status_text(const std::string& text) override { status = text; }
    void set_progress_range(std::uint32_t, std::uint32_t) override {}
    void set_progress_position(std::uint32_t) override {}
    void set_start_enabled(bool) override {}
    void message_box(const std::string& text) override { std::fprintf(stderr, "box: %s\n", text.c_str()); }
    void upgrade_ended(upgrade_outcome o) override
    {
        outcome = o;
        loop_.quit();
    }

    void send_bytes(const std::uint8_t* data, std::size_t length) override
    {
        bytes_sent += length;
        port_.write_bytes(data, length);
    }
    LINE_SETTINGS main_line_settings() const override { return TRANSFER_LINE; }

private:
    link& port_;
    QEventLoop& loop_;
};

inline std::vector<std::uint8_t> random_image(std::size_t size)
{
    std::vector<std::uint8_t> bytes(size);
    std::mt19937 random(static_cast<unsigned>(size));
    for (auto& b : bytes)
        b = static_cast<std::uint8_t>(random());
    std::copy(FIRMWARE_MARKER.begin(), FIRMWARE_MARKER.end(), bytes.begin() + 1);
    return bytes;
}

}  // namespace corvel
