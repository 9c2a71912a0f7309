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
        {"a frame and one byte more", joined(f, text("x")), 0},
        {"text, then a frame", joined(text("x"), f), 0},
        {"two frames back to back", joined(f, reply(2)), 0},
        {"23 bytes of text", bytes(23, 'E'), 0},
        {"nothing", {}, 0},
        {"1023 bytes", first(burst, 1023), 0},
        {"1024 bytes", first(burst, 1024), 1024},
        {"1024 bytes starting with a frame", joined(f, bytes(1001, 'q')), 1024},
        {"more than 1024 bytes", burst, 1024},
    };
    for (const CASE& c : cases) {
        SCOPED_TRACE(c.what);
        const std::uint8_t* data = c.gathered.empty() ? nullptr : c.gathered.data();
        EXPECT_EQ(read_ending_now(data, c.gathered.size()), c.ends);
    }
}

}  // namespace
}  // namespace corvel
