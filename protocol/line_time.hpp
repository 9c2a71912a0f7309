// How long bytes take on a serial line: a character is a start bit, its data bits, a parity
// bit when there is parity, and its stop bits.
#pragma once

#include <chrono>
#include <cstddef>

#include "protocol/link_interfaces.hpp"

namespace corvel {

// Line time of one character at `line`; 0 for a line without a rate.
std::chrono::nanoseconds char_time(const LINE_SETTINGS& line);

// Bytes the driver has taken are on the line once their line time has passed since it took
// them (an adapter's or a UART's own buffer drains unseen) and this much more for the
// adapter and the far end to take the last of them. Once the driver's own queue is empty, no
// more than DRAIN_IN_FLIGHT bytes can still be on their way (such buffers hold up to some
// hundreds; a pseudo-terminal holds more, but its far end takes them at once).
inline constexpr std::chrono::milliseconds DRAIN_SETTLE{20};
inline constexpr std::size_t DRAIN_IN_FLIGHT = 1024;

// What closing a port waits at most for the bytes still queued to go out: their line time
// and this margin (the driver's and the adapter's own latency).
inline constexpr std::chrono::milliseconds DRAIN_MARGIN{100};
std::chrono::milliseconds drain_bound(std::size_t bytes, const LINE_SETTINGS& line);

}  // namespace corvel
