// The line format of a serial port as the PC side sets it: what a local port's driver and a
// network port's server are asked for, and what the doctor says a server did not acknowledge.
#pragma once

#include <cstdint>

namespace corvel {

// Line format of the PC side of the serial link.
struct LINE_SETTINGS {
    std::int32_t baud = 0;        // bit/s
    std::uint8_t data_bits = 8;   // 7 or 8
    std::uint8_t parity = 0;      // 0 none, 1 odd, 2 even
    std::uint8_t stop_bits = 0;   // 0 one, 1 one and a half, 2 two
    friend bool operator==(const LINE_SETTINGS&, const LINE_SETTINGS&) = default;
};

}  // namespace corvel
