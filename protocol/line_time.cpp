#include "protocol/line_time.hpp"

namespace corvel {

std::chrono::nanoseconds char_time(const LINE_SETTINGS& line)
{
    if (line.baud <= 0)
        return std::chrono::nanoseconds(0);
    // In half bits, so that one and a half stop bits count exactly.
    const long long half_bits = 2 * (1 + line.data_bits + ((line.parity == 1 || line.parity == 2) ? 1 : 0)) +
                                (line.stop_bits == 0 ? 2 : line.stop_bits == 1 ? 3 : 4);
    return std::chrono::nanoseconds(half_bits * 500'000'000LL / line.baud);
}

std::chrono::milliseconds drain_bound(std::size_t bytes, const LINE_SETTINGS& line)
{
    const auto on_line = char_time(line) * static_cast<long long>(bytes);
    return std::chrono::ceil<std::chrono::milliseconds>(on_line) + DRAIN_MARGIN;
}

}  // namespace corvel
