// The rates the baud probe tries, in order, and the wait after each probe.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace corvel {

inline constexpr std::uint8_t PROBE_TRIES = 16;

// Entry 0 is no rate; entries 1..16 are tried in this order.
inline constexpr std::array<std::int32_t, PROBE_TRIES + 1> PROBE_RATES = {
    0,      115200, 9600,   4800,   19200,  57600,  56000,  38400,  14400,
    2400,   1200,   128000, 230400, 256000, 460800, 921600, 1024000,
};

// The rates one probe tries: entry 0 is no rate, entries 1..16 the rates in the order tried.
using PROBE_ORDER = std::array<std::int32_t, PROBE_TRIES + 1>;

// The order of a probe when AUTO found `remembered` on this port last time: that rate first,
// then the other rates of PROBE_RATES in their order, so each rate is still tried once. A
// rate that is not one of PROBE_RATES (0: nothing remembered) gives PROBE_RATES itself.
constexpr PROBE_ORDER probe_order(std::int32_t remembered)
{
    bool known = false;
    for (std::size_t i = 1; i < PROBE_RATES.size(); ++i)
        known = known || PROBE_RATES[i] == remembered;
    if (!known)
        return PROBE_RATES;
    PROBE_ORDER order{};
    order[1] = remembered;
    std::size_t next = 2;
    for (std::size_t i = 1; i < PROBE_RATES.size(); ++i)
        if (PROBE_RATES[i] != remembered)
            order[next++] = PROBE_RATES[i];
    return order;
}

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
