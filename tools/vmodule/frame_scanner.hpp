// The module's receiver: finds the tool's frames in the byte stream. A frame starts with
// 'h' ':'; a 'W' frame with sub-code 0x1B or 0x1C is a 137-byte firmware block, every other
// frame 23 bytes. Bytes that do not start a valid frame are skipped one at a time, and a
// partial frame is dropped when the line has been quiet for QUIET_LIMIT.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <optional>
#include <vector>

namespace corvel {

class frame_scanner {
public:
    using clock = std::chrono::steady_clock;
    static constexpr std::chrono::milliseconds QUIET_LIMIT{100};

    struct FRAME {
        std::vector<std::uint8_t> bytes;
        clock::time_point first_byte;   // when the frame's first byte was read
    };

    void feed(const std::uint8_t* data, std::size_t n, clock::time_point now);
    std::optional<FRAME> next();
    void clear();

    // Drops a partial frame after a quiet line; gives when that will happen, if anything is held.
    std::optional<clock::time_point> expiry() const;
    void expire(clock::time_point now);

    std::size_t held() const { return bytes_.size(); }

private:
    std::deque<std::uint8_t> bytes_;
    std::deque<clock::time_point> times_;
    clock::time_point last_feed_{};
};

}  // namespace corvel
