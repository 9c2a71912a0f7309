// The RFC 2217 client's waits for the server, on the virtual clock.
#include "protocol/rfc2217_client.hpp"

#include <gtest/gtest.h>

#include <vector>

#include "protocol/line_shortfall.hpp"
#include "support/virtual_clock.hpp"

namespace corvel {
namespace {

using bytes = std::vector<std::uint8_t>;

constexpr std::uint8_t IAC = TELNET_IAC;

bytes sb(std::uint8_t command, const bytes& value)
{
    bytes out = {IAC, TELNET_SB, OPTION_COM_PORT, command};
    for (std::uint8_t b : value)
        out.push_back(b);
    out.push_back(IAC);
    out.push_back(TELNET_SE);
    return out;
}

const bytes AGREED = {IAC, TELNET_DO, OPTION_COM_PORT, IAC, TELNET_DO, OPTION_BINARY, IAC, TELNET_WILL, OPTION_BINARY};

class client_on_clock : public ::testing::Test, public rfc2217_carrier {
protected:
    void send_to_server(const std::uint8_t* data, std::size_t n) override { sent.emplace_back(data, data + n); }
    void wait_over() override { waits_over.push_back(clock.now()); }

    bytes receive(const bytes& in)
    {
        bytes data;
        client.receive(in.data(), in.size(), data);
        return data;
    }
    // The server agrees to the option at `at`.
    void agree_at(std::uint64_t at)
    {
        client.start();
        clock.advance_to(at);
        receive(AGREED);
    }
    // The five answers to a line change, the stop bits' left out when `with_stop` is false.
    void answer(std::uint32_t baud, bool with_stop = true)
    {
        bytes all;
        for (const bytes& a : {sb(112, {3}),
                               sb(101, {bytes::value_type(baud >> 24), bytes::value_type(baud >> 16),
                                        bytes::value_type(baud >> 8), bytes::value_type(baud)}),
                               sb(102, {8}), sb(103, {1})})
            all.insert(all.end(), a.begin(), a.end());
        if (with_stop) {
            const bytes stop = sb(104, {1});
            all.insert(all.end(), stop.begin(), stop.end());
        }
        receive(all);
    }

    test::virtual_clock clock;
    rfc2217_client client{clock, *this};
    std::vector<bytes> sent;
    std::vector<std::uint64_t> waits_over;
};

TEST_F(client_on_clock, data_flows_as_soon_as_the_server_agrees)
{
    client.start();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0], (bytes{IAC, TELNET_WILL, OPTION_COM_PORT, IAC, TELNET_WILL, OPTION_BINARY, IAC, TELNET_DO,
                              OPTION_BINARY}));
    EXPECT_TRUE(client.waiting());
    clock.advance_to(3);
    EXPECT_EQ(receive({'x', IAC, TELNET_DO, OPTION_COM_PORT}), bytes{'x'});
    EXPECT_EQ(waits_over, std::vector<std::uint64_t>{3});
    EXPECT_FALSE(client.waiting());
    clock.advance(5000);
    EXPECT_EQ(waits_over.size(), 1u) << "nothing more once the wait has ended";
}

TEST_F(client_on_clock, a_server_that_never_answers_the_option_is_given_up_after_the_bound)
{
    client.start();
    clock.advance_to(RFC2217_ANSWER_MS - 1);
    EXPECT_TRUE(waits_over.empty());
    clock.advance(1);
    EXPECT_EQ(waits_over, std::vector<std::uint64_t>{RFC2217_ANSWER_MS});
    EXPECT_FALSE(client.waiting());
    EXPECT_EQ(client.codec().com_port(), com_port_answer::refused);
    EXPECT_FALSE(client.codec().telnet()) << "it never spoke telnet: raw TCP";
    clock.advance(10000);
    EXPECT_EQ(waits_over.size(), 1u);
}

TEST_F(client_on_clock, a_line_change_holds_data_until_the_server_has_acknowledged_it)
{
    agree_at(2);
    sent.clear();
    clock.advance_to(10);
    client.request_line({115200, 8, 0, 0});
    EXPECT_EQ(sent.size(), 1u) << "the five requests go out at once, together";
    EXPECT_TRUE(client.waiting());
    clock.advance_to(11);
    answer(115200);
    EXPECT_EQ(waits_over, (std::vector<std::uint64_t>{2, 11}));
    EXPECT_EQ(client.codec().missing(), 0u);
}

TEST_F(client_on_clock, no_wait_lasts_longer_than_the_bound_from_its_start)
{
    agree_at(2);
    clock.advance_to(10);
    client.request_line({115200, 8, 0, 0});
    clock.advance_to(1500);
    client.request_line({9600, 8, 0, 0});  // a second change while the first is unanswered
    clock.advance_to(1600);
    answer(115200);
    EXPECT_TRUE(client.waiting());
    clock.advance_to(10 + RFC2217_ANSWER_MS);
    EXPECT_EQ(waits_over, (std::vector<std::uint64_t>{2, 10 + RFC2217_ANSWER_MS}));
    EXPECT_EQ(client.codec().missing(), unsigned{LINE_PART_BAUD}) << "the rate acknowledged is 115200, not 9600";
    EXPECT_EQ(client.codec().acknowledged().baud, 115200);
}

TEST_F(client_on_clock, a_value_the_server_ignores_costs_one_bound_and_then_holds_nothing)
{
    agree_at(2);
    clock.advance_to(10);
    client.request_line({9600, 8, 0, 1});
    answer(9600, false);
    clock.advance_to(10 + RFC2217_ANSWER_MS);
    EXPECT_EQ(waits_over.back(), 10 + RFC2217_ANSWER_MS);
    clock.advance_to(3000);
    client.request_line({1200, 8, 0, 1});
    clock.advance_to(3001);
    answer(1200, false);
    EXPECT_EQ(waits_over.back(), 3001u);
    EXPECT_FALSE(client.waiting());
}

TEST_F(client_on_clock, a_stopped_client_waits_for_nothing_and_starts_afresh)
{
    agree_at(2);
    client.request_line({115200, 8, 0, 0});
    client.stop();
    clock.advance(10000);
    EXPECT_EQ(waits_over, std::vector<std::uint64_t>{2});
    sent.clear();
    client.start();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].size(), 9u) << "the opening offers again, nothing of the old connection";
    EXPECT_EQ(client.codec().com_port(), com_port_answer::pending);
}

}  // namespace
}  // namespace corvel
