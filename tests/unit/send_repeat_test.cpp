// The console's repeat on the virtual clock: when each send goes out, how many, and why a
// repeat ends (its count, a stop, a closed port, a queue that refuses).
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include "support/virtual_clock.hpp"
#include "window/send_repeat.hpp"

namespace corvel {
namespace {

using test::virtual_clock;

// A sender on the clock: each send with its time, and what the port and its queue do with it.
class clocked_sender : public send_repeat::sender {
public:
    explicit clocked_sender(const virtual_clock& clock) : clock_(clock) {}

    bool open = true;
    std::optional<std::size_t> refuse_after;  // the queue takes this many sends, then refuses
    std::vector<std::uint64_t> sends;         // times of the sends that went out
    std::vector<std::vector<std::uint8_t>> bytes;
    std::vector<std::pair<repeat_end, unsigned>> ends;

    main_session::console_send send_repeated(const std::uint8_t* data, std::size_t length) override
    {
        if (!open)
            return main_session::console_send::port_not_open;
        if (refuse_after && sends.size() >= *refuse_after)
            return main_session::console_send::line_full;
        sends.push_back(clock_.now());
        bytes.emplace_back(data, data + length);
        return main_session::console_send::sent;
    }
    void repeat_ended(repeat_end why, unsigned sent) override { ends.emplace_back(why, sent); }

private:
    const virtual_clock& clock_;
};

std::vector<std::uint64_t> every(std::uint64_t first, std::uint64_t period, std::size_t n)
{
    std::vector<std::uint64_t> times;
    for (std::size_t i = 0; i < n; ++i)
        times.push_back(first + i * period);
    return times;
}

struct fixture {
    virtual_clock clock;
    clocked_sender to{clock};
    send_repeat repeat{clock, to};
};

TEST(send_repeat, sends_at_the_start_then_every_period_as_often_as_asked)
{
    const struct {
        unsigned interval_ms;
        unsigned count;
        std::uint64_t run_ms;
        std::size_t sends;
    } cases[] = {
        {10, 5, 1000, 5},          // the shortest interval
        {250, 1, 1000, 1},         // once: only the send at the start
        {1000, 3, 10'000, 3},
        {REPEAT_MAX_MS, 2, 3 * 3'600'000ull, 2},  // an hour apart
    };
    for (const auto& c : cases) {
        fixture f;
        f.clock.advance(7);  // the repeat runs from whenever it starts
        const std::vector<std::uint8_t> bytes{0x01, 0x03, 0x84, 0x0A};
        ASSERT_TRUE(f.repeat.start(bytes, c.interval_ms, c.count));
        f.clock.advance(c.run_ms);
        EXPECT_EQ(f.to.sends, every(7, c.interval_ms, c.sends)) << c.interval_ms << " ms x " << c.count;
        EXPECT_EQ(f.to.bytes, std::vector<std::vector<std::uint8_t>>(c.sends, bytes));
        EXPECT_EQ(f.to.ends, (std::vector<std::pair<repeat_end, unsigned>>{{repeat_end::done, c.sends}}));
        EXPECT_FALSE(f.repeat.running());
        EXPECT_FALSE(f.clock.running(f.repeat, 1)) << "no timer left behind";
    }
}

TEST(send_repeat, until_stopped_it_goes_on_and_a_stop_ends_it_at_once)
{
    fixture f;
    ASSERT_TRUE(f.repeat.start({'A', 'T'}, 10, 0));
    f.clock.advance(60'000);  // a minute at 10 ms
    EXPECT_EQ(f.to.sends.size(), 6001u);
    EXPECT_EQ(f.to.sends.back(), 60'000u);
    EXPECT_TRUE(f.to.ends.empty());
    f.clock.advance(5);
    f.repeat.stop();
    f.clock.advance(1000);
    EXPECT_EQ(f.to.sends.size(), 6001u) << "nothing after the stop";
    EXPECT_EQ(f.to.ends, (std::vector<std::pair<repeat_end, unsigned>>{{repeat_end::stopped, 6001}}));
    f.repeat.stop();
    EXPECT_EQ(f.to.ends.size(), 1u) << "a repeat ends once";

    // It starts again, on a schedule of its own.
    ASSERT_TRUE(f.repeat.start({'B'}, 100, 2));
    f.clock.advance(1000);
    EXPECT_EQ(std::vector<std::uint64_t>(f.to.sends.end() - 2, f.to.sends.end()), every(61'005, 100, 2));
}

TEST(send_repeat, a_closed_port_or_a_full_queue_ends_it_and_says_why)
{
    {
        fixture f;  // the port goes between two sends
        ASSERT_TRUE(f.repeat.start({1}, 50, 10));
        f.clock.advance(120);
        f.to.open = false;
        f.clock.advance(1000);
        EXPECT_EQ(f.to.sends, every(0, 50, 3));
        EXPECT_EQ(f.to.ends, (std::vector<std::pair<repeat_end, unsigned>>{{repeat_end::port_closed, 3}}));
        EXPECT_FALSE(f.repeat.running());
    }
    {
        fixture f;  // closed at the start: nothing goes out
        f.to.open = false;
        ASSERT_TRUE(f.repeat.start({1}, 50, 0));
        EXPECT_TRUE(f.to.sends.empty());
        EXPECT_EQ(f.to.ends, (std::vector<std::pair<repeat_end, unsigned>>{{repeat_end::port_closed, 0}}));
        EXPECT_FALSE(f.repeat.running());
        EXPECT_FALSE(f.clock.running(f.repeat, 1));
    }
    {
        fixture f;  // the far end stops reading: the queue takes four sends, refuses the fifth
        f.to.refuse_after = 4;
        ASSERT_TRUE(f.repeat.start({1, 2, 3}, 10, 0));
        f.clock.advance(1000);
        EXPECT_EQ(f.to.sends, every(0, 10, 4));
        EXPECT_EQ(f.to.ends, (std::vector<std::pair<repeat_end, unsigned>>{{repeat_end::line_full, 4}}));
    }
    {
        fixture f;  // the window closes the port: the repeat stops at once, not at its next send
        ASSERT_TRUE(f.repeat.start({1}, REPEAT_MAX_MS, 0));
        f.clock.advance(30);
        f.repeat.stop(repeat_end::port_closed);
        EXPECT_EQ(f.to.ends, (std::vector<std::pair<repeat_end, unsigned>>{{repeat_end::port_closed, 1}}));
    }
}

TEST(send_repeat, refuses_what_it_cannot_run)
{
    fixture f;
    EXPECT_FALSE(f.repeat.start({}, 100, 0)) << "no bytes";
    EXPECT_FALSE(f.repeat.start({1}, REPEAT_MIN_MS - 1, 0));
    EXPECT_FALSE(f.repeat.start({1}, REPEAT_MAX_MS + 1, 0));
    EXPECT_FALSE(f.repeat.start({1}, 100, REPEAT_COUNT_MAX + 1));
    EXPECT_TRUE(f.to.sends.empty());
    EXPECT_TRUE(f.to.ends.empty());
    ASSERT_TRUE(f.repeat.start({1}, 100, 0));
    EXPECT_FALSE(f.repeat.start({2}, 100, 0)) << "one repeat at a time";
    f.clock.advance(100);
    EXPECT_EQ(f.to.bytes.back(), std::vector<std::uint8_t>{1});
}

}  // namespace
}  // namespace corvel
