// A recording seen from the module's side for --replay: which replies belong to which request,
// their waits, and the line each request went out at.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "protocol/traffic_record.hpp"
#include "tools/vmodule/replay_script.hpp"

namespace corvel::test {
namespace {

using bytes = std::vector<std::uint8_t>;
using std::chrono::microseconds;

TRAFFIC_RECORD record(std::int64_t time_us, traffic_event event, const std::string& data)
{
    return {time_us, static_cast<std::uint8_t>(event), bytes(data.begin(), data.end())};
}

TEST(replay_script, each_request_takes_what_came_back_before_the_next)
{
    const std::vector<TRAFFIC_RECORD> records = {
        record(0, traffic_event::status, "open /dev/ttyUSB0"),
        record(10, traffic_event::received, "boot"),           // before any request: not replayed
        record(100, traffic_event::status, "line 9600 8N1"),
        record(1'000, traffic_event::sent, "first"),
        record(5'000, traffic_event::received, "reply a"),
        record(7'500, traffic_event::received, "reply b"),     // a second piece of the answer
        record(8'000, traffic_event::status, "line 115200 8N1"),
        record(10'000, traffic_event::sent, "second"),         // never answered
        record(20'000, traffic_event::sent, "third"),
        record(19'000, traffic_event::received, "late"),       // the clock went back: no wait
        {21'000, 0x07, bytes{1, 2}},                           // another event type: passed over
        record(22'000, traffic_event::status, "close"),
    };
    const REPLAY_SCRIPT script = replay_script(records);
    EXPECT_EQ(script.bytes_before_first_request, 4u);
    ASSERT_EQ(script.exchanges.size(), 3u);

    const REPLAY_EXCHANGE& first = script.exchanges[0];
    EXPECT_EQ(first.request, bytes({'f', 'i', 'r', 's', 't'}));
    ASSERT_TRUE(first.line.has_value());
    EXPECT_EQ(first.line->baud, 9600);
    ASSERT_EQ(first.replies.size(), 2u);
    EXPECT_EQ(first.replies[0].after, microseconds(4'000));
    EXPECT_EQ(first.replies[0].bytes, bytes({'r', 'e', 'p', 'l', 'y', ' ', 'a'}));
    EXPECT_EQ(first.replies[1].after, microseconds(2'500));

    EXPECT_EQ(script.exchanges[1].line->baud, 115200);
    EXPECT_TRUE(script.exchanges[1].replies.empty());

    ASSERT_EQ(script.exchanges[2].replies.size(), 1u);
    EXPECT_EQ(script.exchanges[2].replies[0].after, microseconds(0));
}

TEST(replay_script, a_recording_without_a_line_leaves_the_line_unknown)
{
    const REPLAY_SCRIPT script = replay_script({record(5, traffic_event::sent, "x")});
    ASSERT_EQ(script.exchanges.size(), 1u);
    EXPECT_FALSE(script.exchanges[0].line.has_value());
    EXPECT_TRUE(replay_script({}).exchanges.empty());
}

}  // namespace
}  // namespace corvel::test
