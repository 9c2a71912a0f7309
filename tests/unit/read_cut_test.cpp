#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "protocol/frame.hpp"
#include "protocol/read_cut.hpp"

namespace corvel {
namespace {

using bytes = std::vector<std::uint8_t>;

bytes reply(std::uint8_t sub = 1)
{
    const std::uint8_t payload[16] = {'C', 'V', 'L', '-', 'C', 'A', 'N', '2', '3', '2'};
    const auto f = make_frame(CMD_REPLY, sub, payload);
    return bytes(f.begin(), f.end());
}

bytes changed(bytes b, std::size_t at, std::uint8_t value)
{
    b.at(at) = value;
    return b;
}

bytes first(const bytes& b, std::size_t n) { return bytes(b.begin(), b.begin() + static_cast<std::ptrdiff_t>(n)); }

bytes joined(bytes a, const bytes& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

bytes text(const std::string& s) { return bytes(s.begin(), s.end()); }

TEST(read_cut, which_gathered_bytes_end_a_read_before_the_line_falls_quiet)
{
    const bytes f = reply();
    const COMMAND_FRAME::bytes probe = COMMAND_FRAME(CMD_READ, 1, 0xAA).encode();
    bytes burst(1500, 'q');
    burst[0] = 'h';
    struct CASE {
        const char* what;
        bytes gathered;
        std::size_t ends;  // the length of the read that ends now; 0: the bytes wait
    };
    const CASE cases[] = {
        {"a whole reply", f, 23},
        {"any whole frame, whatever its command", bytes(probe.begin(), probe.end()), 23},
        {"checksum one too high", changed(f, 20, static_cast<std::uint8_t>(f[20] + 1)), 0},
        {"tail 'e' '.'", changed(f, 21, 'e'), 0},
        {"tail 'E' ','", changed(f, 22, ','), 0},
        {"head 'H' ':'", changed(f, 0, 'H'), 0},
        {"head 'h' ';'", changed(f, 1, ';'), 0},
        {"22 bytes of a frame", first(f, 22), 0},
        {"23 bytes of text", bytes(23, 'E'), 0},
        {"nothing", {}, 0},
        {"1023 bytes", first(burst, 1023), 0},
        {"1024 bytes", first(burst, 1024), 1024},
        {"more than 1024 bytes", burst, 1024},
        // A busy line never falls quiet: a frame ends the read with what came before it.
        {"text, then a frame", joined(text("CAN 123 8 00 11\r\n"), f), 17 + 23},
        {"a frame and one byte more", joined(f, text("x")), 23},
        {"text, a frame, text", joined(joined(text("abc"), f), text("def")), 3 + 23},
        {"two frames back to back", joined(f, reply(2)), 23},
        {"a bad frame, then a good one", joined(changed(f, 20, static_cast<std::uint8_t>(f[20] + 1)), f), 46},
        {"1024 bytes starting with a frame", joined(f, bytes(1001, 'q')), 23},
        {"1024 bytes ending with a frame", joined(bytes(1001, 'q'), f), 1024},
        // The 1024-byte rule never cuts a frame in two: a frame that may begin among the last
        // 22 bytes starts the next read.
        {"1024 bytes, the last 10 a frame's start", joined(bytes(1014, 'q'), first(f, 10)), 1014},
        {"1024 bytes ending with 'h'", joined(bytes(1023, 'q'), text("h")), 1023},
        {"1024 bytes and more, a whole frame across the 1024th", joined(bytes(1010, 'q'), f), 1010},
        {"1024 bytes, 'h' not followed by ':'", joined(bytes(1014, 'q'), text("hq:qqqqqqq")), 1024},
        {"1024 bytes and more, a bad frame across the 1024th",
         joined(bytes(1010, 'q'), changed(f, 20, static_cast<std::uint8_t>(f[20] + 1))), 1024},
        // The end of a frame whose start came before ends the read, traffic behind it or not.
        {"the last 14 bytes of a frame, then traffic", joined(bytes(f.begin() + 9, f.end()), text("brown fox")), 14},
        {"the last 2 bytes of a frame", text("E."), 2},
        {"'E' '.' at the 23rd byte: a frame's end is shorter", joined(bytes(21, 'q'), text("E.")), 0},
        {"'E' '.' in the first 22 bytes of a longer text", joined(text("DONE. "), bytes(30, 'q')), 5},
    };
    for (const CASE& c : cases) {
        SCOPED_TRACE(c.what);
        const std::uint8_t* data = c.gathered.empty() ? nullptr : c.gathered.data();
        EXPECT_EQ(read_ending_now(data, c.gathered.size()), c.ends);
    }
}

TEST(read_cut, bytes_looked_at_before_are_not_searched_again_but_a_frame_ending_after_them_is_found)
{
    const bytes f = reply();
    const bytes gathered = joined(text("0123456789"), f);
    // As the bytes arrive one by one, the read ends exactly when the frame's last byte is in.
    std::size_t looked_at = 0;
    for (std::size_t n = 1; n <= gathered.size(); ++n) {
        const std::size_t ends = read_ending_now(gathered.data(), n, looked_at);
        ASSERT_EQ(ends, n == gathered.size() ? gathered.size() : 0u) << n;
        looked_at = n;
    }
    // A count beyond what has gathered (the bytes were taken meanwhile) is no hint.
    EXPECT_EQ(read_ending_now(f.data(), f.size(), 500), 23u);
}

}  // namespace
}  // namespace corvel
