// How long bytes take on the line, and how long a close waits at most for them.
#include <gtest/gtest.h>

#include "protocol/line_time.hpp"

namespace corvel {
namespace {

TEST(line_time, a_character_is_its_start_data_parity_and_stop_bits_and_a_close_waits_their_time_and_a_margin)
{
    using std::chrono::milliseconds;
    using std::chrono::nanoseconds;
    struct CASE {
        LINE_SETTINGS line;
        nanoseconds per_char;
        std::size_t bytes;
        milliseconds bound;
    };
    const CASE cases[] = {
        {{9600, 8, 0, 0}, nanoseconds(1'041'666), 23, milliseconds(24 + 100)},  // 10 bits
        {{9600, 8, 2, 0}, nanoseconds(1'145'833), 23, milliseconds(27 + 100)},  // even parity: 11
        {{9600, 7, 1, 2}, nanoseconds(1'145'833), 0, milliseconds(100)},        // 7O2: 11; nothing waits
        {{1200, 8, 0, 1}, nanoseconds(8'750'000), 137, milliseconds(1199 + 100)},  // 1.5 stop bits: 10.5
        {{115200, 8, 0, 0}, nanoseconds(86'805), 137, milliseconds(12 + 100)},
        {{0, 8, 0, 0}, nanoseconds(0), 1000, milliseconds(100)},  // no rate: the margin alone
    };
    for (const CASE& c : cases) {
        SCOPED_TRACE(c.line.baud);
        EXPECT_EQ(char_time(c.line), c.per_char);
        EXPECT_EQ(drain_bound(c.bytes, c.line), c.bound);
    }
}

}  // namespace
}  // namespace corvel
