#include "protocol/rfc2217_codec.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "protocol/line_shortfall.hpp"

namespace corvel {
namespace {

using bytes = std::vector<std::uint8_t>;

constexpr std::uint8_t IAC = TELNET_IAC, WILL = TELNET_WILL, WONT = TELNET_WONT, DO = TELNET_DO, DONT = TELNET_DONT,
                       SB = TELNET_SB, SE = TELNET_SE;
constexpr std::uint8_t COM = OPTION_COM_PORT, BIN = OPTION_BINARY, SGA = OPTION_SUPPRESS_GO_AHEAD,
                       ECHO = OPTION_ECHO;

bytes cat(std::initializer_list<bytes> parts)
{
    bytes out;
    for (const bytes& p : parts)
        out.insert(out.end(), p.begin(), p.end());
    return out;
}

bytes sb(std::uint8_t command, bytes value)
{
    return cat({{IAC, SB, COM, command}, value, {IAC, SE}});
}

// What ser2net 4.3 sends as a client connects to its telnet(rfc2217) accepter.
const bytes SER2NET_OPENING = {IAC, WILL, SGA, IAC, DO, SGA, IAC, WILL, ECHO, IAC, DONT, ECHO,
                               IAC, DO,   BIN, IAC, WILL, BIN, IAC, DO,   COM};
const bytes SER2NET_ANSWERS = {IAC, DO, SGA, IAC, WILL, SGA, IAC, DONT, ECHO};

// The acknowledgements of a line change as a server gives them.
bytes acks(std::uint32_t baud, std::uint8_t data_bits, std::uint8_t parity, std::uint8_t stop)
{
    bytes baud_value;
    for (int shift : {24, 16, 8, 0}) {
        baud_value.push_back(static_cast<std::uint8_t>(baud >> shift));
        if (baud_value.back() == IAC)
            baud_value.push_back(IAC);
    }
    return cat({sb(112, {3}), sb(101, baud_value), sb(102, {data_bits}), sb(103, {parity}), sb(104, {stop})});
}

struct OUT {
    bytes data;
    bytes to_server;
};

OUT feed(rfc2217_codec& codec, const bytes& in)
{
    OUT out;
    codec.receive(in.data(), in.size(), out.data, out.to_server);
    return out;
}

// A codec that has started and been answered as ser2net answers.
rfc2217_codec agreed()
{
    rfc2217_codec codec;
    bytes ignored;
    codec.start(ignored);
    feed(codec, SER2NET_OPENING);
    return codec;
}

TEST(rfc2217_codec, data_escapes_0xff_by_doubling_it)
{
    struct CASE {
        bytes in;
        bytes out;
    };
    const CASE cases[] = {
        {{}, {}},
        {{'h', ':', 'R'}, {'h', ':', 'R'}},
        {{0xFF}, {0xFF, 0xFF}},
        {{0xFF, 0xFF}, {0xFF, 0xFF, 0xFF, 0xFF}},
        {{0x00, 0xFF, 0xFE, 0xFF, 0x0D}, {0x00, 0xFF, 0xFF, 0xFE, 0xFF, 0xFF, 0x0D}},
    };
    for (const CASE& c : cases) {
        bytes out = {0x42};  // appended behind what is there
        telnet_escape(c.in.data(), c.in.size(), out);
        EXPECT_EQ(out, cat({{0x42}, c.out}));
        // and the server's data comes back as it was sent
        rfc2217_codec codec = agreed();
        EXPECT_EQ(feed(codec, c.out).data, c.in);
    }
}

TEST(rfc2217_codec, the_opening_offers_the_com_port_option_and_binary_both_ways)
{
    rfc2217_codec codec;
    bytes to_server;
    codec.start(to_server);
    EXPECT_EQ(to_server, (bytes{IAC, WILL, COM, IAC, WILL, BIN, IAC, DO, BIN}));
    EXPECT_EQ(codec.com_port(), com_port_answer::pending);
    EXPECT_TRUE(codec.waiting()) << "data waits until the server has answered the option";
}

TEST(rfc2217_codec, negotiation_answers_only_changes_and_refuses_what_it_does_not_do)
{
    struct CASE {
        const char* what;
        bytes from_server;
        bytes answer;
        com_port_answer com_port;
        bool binary_to_server;
        bool binary_from_server;
    };
    const CASE cases[] = {
        {"ser2net's opening: the offers are answered, echo refused", SER2NET_OPENING, SER2NET_ANSWERS,
         com_port_answer::accepted, true, true},
        {"the option refused", {IAC, DONT, COM}, {}, com_port_answer::refused, false, false},
        {"the same agreement twice is answered once", {IAC, DO, COM, IAC, DO, COM, IAC, WILL, SGA, IAC, WILL, SGA},
         {IAC, DO, SGA}, com_port_answer::accepted, false, false},
        {"a server that offers to be the client of the option", {IAC, WILL, COM}, {IAC, DONT, COM},
         com_port_answer::pending, false, false},
        {"options nobody offered are refused each time asked",
         {IAC, DO, 24, IAC, WILL, 5, IAC, DO, 24, IAC, DONT, 31, IAC, WONT, 32},
         {IAC, WONT, 24, IAC, DONT, 5, IAC, WONT, 24}, com_port_answer::pending, false, false},
        {"binary refused both ways: no answer to a refusal", {IAC, DONT, BIN, IAC, WONT, BIN}, {},
         com_port_answer::pending, false, false},
        {"binary agreed, then turned off by the server: acknowledged",
         {IAC, DO, BIN, IAC, WILL, BIN, IAC, DONT, BIN, IAC, WONT, BIN}, {IAC, WONT, BIN, IAC, DONT, BIN},
         com_port_answer::pending, false, false},
        {"the option agreed, then withdrawn", {IAC, DO, COM, IAC, DONT, COM}, {IAC, WONT, COM},
         com_port_answer::refused, false, false},
        {"commands without an argument are taken and ignored", {IAC, 241, IAC, 249, IAC, 242, IAC, SE, IAC, DO, COM},
         {}, com_port_answer::accepted, false, false},
    };
    for (const CASE& c : cases) {
        SCOPED_TRACE(c.what);
        rfc2217_codec codec;
        bytes opening;
        codec.start(opening);
        const OUT out = feed(codec, c.from_server);
        EXPECT_EQ(out.to_server, c.answer);
        EXPECT_TRUE(out.data.empty());
        EXPECT_EQ(codec.com_port(), c.com_port);
        EXPECT_EQ(codec.binary_to_server(), c.binary_to_server);
        EXPECT_EQ(codec.binary_from_server(), c.binary_from_server);
        EXPECT_TRUE(codec.server_spoke_telnet());
        EXPECT_EQ(codec.waiting(), c.com_port == com_port_answer::pending);
    }
}

TEST(rfc2217_codec, a_line_change_is_a_purge_and_four_requests_with_the_values_the_server_writes)
{
    struct CASE {
        LINE_SETTINGS line;
        bytes baud;  // as sent, escaped
        std::uint8_t data_bits, parity, stop;
    };
    const CASE cases[] = {
        {{115200, 8, 0, 0}, {0x00, 0x01, 0xC2, 0x00}, 8, 1, 1},
        {{1200, 7, 1, 2}, {0x00, 0x00, 0x04, 0xB0}, 7, 2, 2},
        {{9600, 8, 2, 1}, {0x00, 0x00, 0x25, 0x80}, 8, 3, 3},
        {{1024000, 8, 0, 0}, {0x00, 0x0F, 0xA0, 0x00}, 8, 1, 1},
        {{65535, 8, 0, 0}, {0x00, 0x00, 0xFF, 0xFF, 0xFF, 0xFF}, 8, 1, 1},  // 0xFF doubled inside the value
    };
    for (const CASE& c : cases) {
        SCOPED_TRACE(c.line.baud);
        rfc2217_codec codec = agreed();
        bytes to_server;
        codec.request_line(c.line, to_server);
        EXPECT_EQ(to_server, cat({sb(12, {3}), sb(1, c.baud), sb(2, {c.data_bits}), sb(3, {c.parity}), sb(4, {c.stop})}));
        EXPECT_TRUE(codec.waiting());
        EXPECT_EQ(codec.requested(), c.line);
    }
}

TEST(rfc2217_codec, data_waits_until_every_value_is_acknowledged_and_the_acknowledged_values_are_the_line)
{
    rfc2217_codec codec = agreed();
    bytes to_server;
    codec.request_line({115200, 8, 0, 0}, to_server);
    EXPECT_EQ(codec.missing(), unsigned{LINE_PART_BAUD | LINE_PART_DATA_BITS | LINE_PART_PARITY | LINE_PART_STOP_BITS});

    // The acknowledgements one by one, with data and the server's notices between them.
    const bytes all = acks(115200, 8, 1, 1);
    const bytes notices = cat({sb(106, {0x60}), sb(107, {0xB0}), sb(100, {'s', 'e', 'r'}), sb(108, {}), sb(105, {8})});
    OUT out = feed(codec, notices);
    EXPECT_TRUE(out.data.empty());
    EXPECT_TRUE(out.to_server.empty());
    for (std::size_t i = 0; i + 1 < all.size(); ++i) {
        out = feed(codec, {all[i]});
        EXPECT_TRUE(codec.waiting()) << "after byte " << i;
        EXPECT_TRUE(out.data.empty());
    }
    feed(codec, {all.back()});
    EXPECT_FALSE(codec.waiting());
    EXPECT_EQ(codec.missing(), 0u);
    EXPECT_EQ(codec.acknowledged(), (LINE_SETTINGS{115200, 8, 0, 0}));
    EXPECT_EQ(codec.acknowledged_parts(), unsigned{LINE_PART_BAUD | LINE_PART_DATA_BITS | LINE_PART_PARITY | LINE_PART_STOP_BITS});
}

TEST(rfc2217_codec, what_the_server_set_instead_is_what_counts)
{
    struct CASE {
        const char* what;
        LINE_SETTINGS asked;
        bytes answers;
        LINE_SETTINGS acknowledged;
        unsigned missing;
    };
    const CASE cases[] = {
        {"a rate it could not set", {14400, 8, 0, 0}, acks(9600, 8, 1, 1), {9600, 8, 0, 0}, LINE_PART_BAUD},
        {"6 data bits, mark parity", {9600, 7, 1, 2}, acks(9600, 6, 4, 2), {9600, 6, 0xFF, 2},
         LINE_PART_DATA_BITS | LINE_PART_PARITY},
        {"one stop bit for one and a half", {9600, 8, 0, 1}, acks(9600, 8, 1, 1), {9600, 8, 0, 0}, LINE_PART_STOP_BITS},
        {"a rate of 0xFF bytes", {65535, 8, 0, 0}, acks(65535, 8, 1, 1), {65535, 8, 0, 0}, 0},
        {"values too short to read are not taken", {9600, 8, 0, 0},
         cat({sb(112, {3}), sb(101, {0x00, 0x25}), sb(102, {}), sb(103, {1}), sb(104, {1})}), {0, 8, 0, 0},
         LINE_PART_BAUD | LINE_PART_DATA_BITS},
    };
    for (const CASE& c : cases) {
        SCOPED_TRACE(c.what);
        rfc2217_codec codec = agreed();
        bytes to_server;
        codec.request_line(c.asked, to_server);
        feed(codec, c.answers);
        EXPECT_EQ(codec.acknowledged(), c.acknowledged);
        EXPECT_EQ(codec.missing(), c.missing);
    }
}

TEST(rfc2217_codec, changes_in_a_row_wait_for_the_answers_of_all_of_them)
{
    rfc2217_codec codec = agreed();
    bytes to_server;
    codec.request_line({115200, 8, 0, 0}, to_server);
    codec.request_line({9600, 8, 0, 0}, to_server);
    feed(codec, acks(115200, 8, 1, 1));
    EXPECT_TRUE(codec.waiting()) << "the first change's answers do not end the second's wait";
    EXPECT_EQ(codec.missing(), unsigned{LINE_PART_BAUD}) << "the line is at the first rate for now";
    feed(codec, acks(9600, 8, 1, 1));
    EXPECT_FALSE(codec.waiting());
    EXPECT_EQ(codec.missing(), 0u);
    EXPECT_EQ(codec.acknowledged().baud, 9600);
}

TEST(rfc2217_codec, a_change_asked_before_the_answer_goes_out_when_the_server_agrees)
{
    rfc2217_codec codec;
    bytes to_server;
    codec.start(to_server);
    to_server.clear();
    codec.request_line({1200, 8, 0, 0}, to_server);
    EXPECT_TRUE(to_server.empty()) << "nothing of the option goes out before the server has agreed to it";
    const OUT out = feed(codec, SER2NET_OPENING);
    EXPECT_EQ(out.to_server, cat({SER2NET_ANSWERS, sb(12, {3}), sb(1, {0, 0, 0x04, 0xB0}), sb(2, {8}), sb(3, {1}),
                                  sb(4, {1})}));
    EXPECT_TRUE(codec.waiting());
}

TEST(rfc2217_codec, a_refused_option_leaves_the_line_to_the_server)
{
    rfc2217_codec codec;
    bytes to_server;
    codec.start(to_server);
    codec.request_line({1200, 8, 0, 0}, to_server);
    to_server.clear();
    OUT out = feed(codec, {IAC, WILL, BIN, IAC, DONT, COM, 'o', 'k', 0xFF, 0xFF});
    EXPECT_EQ(out.to_server, bytes{}) << "the kept change is dropped, not sent";
    EXPECT_EQ(out.data, (bytes{'o', 'k', 0xFF}));
    EXPECT_FALSE(codec.waiting());
    codec.request_line({9600, 8, 0, 0}, to_server);
    EXPECT_TRUE(to_server.empty());
    EXPECT_FALSE(codec.waiting());
    EXPECT_EQ(codec.missing(), unsigned{LINE_PART_BAUD | LINE_PART_DATA_BITS | LINE_PART_PARITY | LINE_PART_STOP_BITS});
    EXPECT_TRUE(codec.telnet()) << "a telnet server still doubles 0xFF";
    bytes encoded;
    const std::uint8_t ff = 0xFF;
    codec.encode_data(&ff, 1, encoded);
    EXPECT_EQ(encoded, (bytes{0xFF, 0xFF}));
}

TEST(rfc2217_codec, giving_up_on_a_server_that_never_spoke_telnet_makes_it_raw)
{
    rfc2217_codec codec;
    bytes to_server;
    codec.start(to_server);
    feed(codec, {'a', 'b'});
    codec.give_up_waiting();
    EXPECT_FALSE(codec.telnet());
    EXPECT_EQ(codec.com_port(), com_port_answer::refused);
    EXPECT_FALSE(codec.waiting());
    const bytes raw = {0xFF, IAC, DO, COM, 0xFF};
    const OUT out = feed(codec, raw);
    EXPECT_EQ(out.data, raw) << "bytes pass as they are";
    EXPECT_TRUE(out.to_server.empty());
    bytes encoded;
    codec.encode_data(raw.data(), raw.size(), encoded);
    EXPECT_EQ(encoded, raw);

    // A server that spoke telnet but never answered the option stays a telnet server.
    rfc2217_codec quiet;
    quiet.start(to_server);
    feed(quiet, {IAC, WILL, SGA});
    quiet.give_up_waiting();
    EXPECT_TRUE(quiet.telnet());
    EXPECT_EQ(quiet.com_port(), com_port_answer::refused);
}

TEST(rfc2217_codec, a_value_left_unanswered_is_not_waited_for_again)
{
    // ser2net on a pseudo-terminal never answers SET-STOPSIZE 3 (one and a half stop bits).
    rfc2217_codec codec = agreed();
    bytes to_server;
    codec.request_line({9600, 8, 0, 1}, to_server);
    feed(codec, cat({sb(112, {3}), sb(101, {0, 0, 0x25, 0x80}), sb(102, {8}), sb(103, {1})}));
    EXPECT_TRUE(codec.waiting());
    codec.give_up_waiting();
    EXPECT_FALSE(codec.waiting());
    EXPECT_EQ(codec.missing(), unsigned{LINE_PART_STOP_BITS});

    to_server.clear();
    codec.request_line({1200, 8, 0, 1}, to_server);
    EXPECT_FALSE(to_server.empty()) << "the request still goes out";
    feed(codec, cat({sb(112, {3}), sb(101, {0, 0, 0x04, 0xB0}), sb(102, {8}), sb(103, {1})}));
    EXPECT_FALSE(codec.waiting()) << "the stop bits that were never answered hold nothing now";
    EXPECT_EQ(codec.acknowledged().baud, 1200);
    EXPECT_EQ(codec.missing(), unsigned{LINE_PART_STOP_BITS});

    codec.request_line({1200, 8, 0, 2}, to_server);
    feed(codec, cat({sb(112, {3}), sb(101, {0, 0, 0x04, 0xB0}), sb(102, {8}), sb(103, {1})}));
    EXPECT_TRUE(codec.waiting()) << "another value is waited for";
    feed(codec, sb(104, {2}));
    EXPECT_FALSE(codec.waiting());
    EXPECT_EQ(codec.missing(), 0u);
}

TEST(rfc2217_codec, subnegotiations_are_read_whatever_their_content)
{
    struct CASE {
        const char* what;
        bytes from_server;
        bytes data;
        std::int32_t baud;  // acknowledged afterwards
    };
    const CASE cases[] = {
        {"an acknowledgement between data", cat({{'a'}, sb(101, {0, 0, 0x25, 0x80}), {'b'}}), {'a', 'b'}, 9600},
        {"IAC IAC inside is one 0xFF", sb(101, {0, 0, 0xFF, 0xFF, 0xFF, 0xFF}), {}, 65535},
        {"a command inside abandons it and counts",
         cat({{IAC, SB, COM, 101, 0, 0}, {IAC, 241, 'x'}, sb(101, {0, 0, 0x04, 0xB0})}), {'x'}, 1200},
        {"another option's is skipped", cat({{IAC, SB, 24, 1, IAC, SE}, {'y'}}), {'y'}, 0},
        {"one longer than the limit is dropped whole",
         cat({{IAC, SB, COM, 101, 0, 0, 0x25, 0x80}, bytes(200, 0x11), {IAC, SE, 'z'}}), {'z'}, 0},
        {"the client's own command coming back is no acknowledgement", sb(1, {0, 0, 0x25, 0x80}), {}, 0},
        {"a stray SE is nothing", {IAC, SE, 'q', SE}, {'q', SE}, 0},
    };
    for (const CASE& c : cases) {
        SCOPED_TRACE(c.what);
        rfc2217_codec codec = agreed();
        const OUT out = feed(codec, c.from_server);
        EXPECT_EQ(out.data, c.data);
        EXPECT_EQ(codec.acknowledged().baud, c.baud);
    }
}

// The same bytes from the server cut into reads in every way give the same data, answers and
// line as taken whole.
TEST(rfc2217_codec, what_arrives_in_pieces_is_read_as_if_it_came_whole)
{
    const bytes stream = cat({SER2NET_OPENING, {'h', 0xFF, 0xFF, ':'}, sb(107, {0xB0}), acks(65535, 7, 3, 2),
                              {IAC, DO, 24}, {0xFF, 0xFF, 'E', '.'}, {IAC, SB, 24, 1, 2, IAC, SE}, {IAC, IAC}});
    auto run = [&](const std::vector<std::size_t>& cuts) {
        rfc2217_codec codec;
        bytes to_server;
        codec.start(to_server);
        to_server.clear();
        codec.request_line({65535, 7, 2, 2}, to_server);
        OUT all;
        std::size_t at = 0;
        for (std::size_t cut : cuts) {
            codec.receive(stream.data() + at, cut - at, all.data, all.to_server);
            at = cut;
        }
        codec.receive(stream.data() + at, stream.size() - at, all.data, all.to_server);
        return std::make_tuple(all.data, all.to_server, codec.acknowledged(), codec.waiting(), codec.com_port());
    };
    const auto whole = run({});
    EXPECT_EQ(std::get<0>(whole), (bytes{'h', 0xFF, ':', 0xFF, 'E', '.', 0xFF}));
    EXPECT_EQ(std::get<2>(whole), (LINE_SETTINGS{65535, 7, 2, 2}));
    EXPECT_FALSE(std::get<3>(whole));
    for (std::size_t a = 0; a <= stream.size(); ++a)
        for (std::size_t b = a; b <= stream.size(); b += 3)
            ASSERT_EQ(run({a, b}), whole) << "cut at " << a << " and " << b;
    std::vector<std::size_t> every;
    for (std::size_t i = 1; i < stream.size(); ++i)
        every.push_back(i);
    EXPECT_EQ(run(every), whole) << "byte by byte";
}

}  // namespace
}  // namespace corvel
