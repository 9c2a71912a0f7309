// The rates the baud probe tries, in order, and the wait after each probe.
#pragma once

#include <array>
#include <cstdint>

namespace corvel {

inline constexpr std::uint8_t PROBE_TRIES = 16;

// Entry 0 is no rate; entries 1..16 are tried in this order.
inline constexpr std::array<std::int32_t, PROBE_TRIES + 1> PROBE_RATES = {
    0,      115200, 9600,   4800,   19200,  57600,  56000,  38400,  14400,
    2400,   1200,   128000, 230400, 256000, 460800, 921600, 1024000,
};

// The first probe goes out this long after the port opens.
inline constexpr unsigned PROBE_START_DELAY_MS = 100;

// Wait for the reply to a probe sent at `rate`: (230000 / rate + 1) ticks of 12 ms, at
// least 30 ticks (360 ms).
constexpr unsigned probe_wait_ms(std::int32_t rate)
{
    std::int32_t ticks = 230000 / rate + 1;
    if (ticks < 30)
        ticks = 30;
    return static_cast<unsigned>(ticks) * 12;
}

}  // namespace corvel
