#include <gtest/gtest.h>

#include <string_view>
#include <vector>

#include "protocol/frame.hpp"
#include "protocol/reassembler.hpp"

namespace corvel {
namespace {

using bytes = std::vector<std::uint8_t>;

bytes frame(std::uint8_t sub = 1)
{
    const std::uint8_t payload[16] = {'C', 'V', '-', '2', '0', '0'};
    const auto f = make_frame(CMD_REPLY, sub, payload);
    return bytes(f.begin(), f.end());
}

bytes slice(const bytes& v, std::size_t from, std::size_t count)
{
    return bytes(v.begin() + static_cast<std::ptrdiff_t>(from),
                 v.begin() + static_cast<std::ptrdiff_t>(from + count));
}

bytes text(std::string_view s) { return bytes(s.begin(), s.end()); }

bytes joined(const bytes& a, const bytes& b)
{
    bytes r = a;
    r.insert(r.end(), b.begin(), b.end());
    return r;
}

// One read and what it must deliver; `delivered` empty means no delivery.
struct READ {
    bytes data;
    bool upgrade;
    rx_target target;
    bytes delivered;
    std::size_t held_after;
};

void run_reads(const std::vector<READ>& reads)
{
    reassembler r;
    for (std::size_t i = 0; i < reads.size(); ++i) {
        const READ& read = reads[i];
        SCOPED_TRACE("read " + std::to_string(i) + " of " + std::to_string(read.data.size()) + " bytes");
        const RX_DELIVERY d = r.on_read(read.data.data(), read.data.size(), read.upgrade);
        EXPECT_EQ(d.target, read.target);
        if (read.target == rx_target::none) {
            EXPECT_EQ(d.data, nullptr);
            EXPECT_EQ(d.length, 0u);
        } else {
            EXPECT_EQ(d.data, r.rx_assembly().data()) << "deliveries point into rx_assembly";
            EXPECT_EQ(bytes(d.data, d.data + d.length), read.delivered);
        }
        EXPECT_EQ(r.rx_held(), read.held_after);
    }
}

constexpr auto none = rx_target::none;
constexpr auto main_window = rx_target::main_window;
constexpr auto upgrade_window = rx_target::upgrade_window;

TEST(reassembler, whole_frame_in_one_read)
{
    const bytes f = frame();
    run_reads({{f, false, main_window, f, 0}, {f, true, upgrade_window, f, 0}});
}

TEST(reassembler, frame_in_pieces_of_8_7_8_is_delivered_once_after_the_last)
{
    const bytes f = frame();
    run_reads({{slice(f, 0, 8), false, none, {}, 8},
               {slice(f, 8, 7), false, none, {}, 15},
               {slice(f, 15, 8), false, main_window, f, 0}});
}

TEST(reassembler, completing_piece_must_end_with_a_full_stop)
{
    const bytes f = frame();
    bytes bad_tail = slice(f, 8, 15);
    bad_tail.back() = 'X';
    run_reads({{slice(f, 0, 8), false, none, {}, 8},
               {bad_tail, false, none, {}, 8},   // dropped, the 8 held bytes stay
               {slice(f, 8, 15), false, main_window, f, 0}});
}

TEST(reassembler, held_bytes_past_a_frame_never_complete)
{
    const bytes f = frame();
    const bytes ten(10, 'x');
    const bytes second = frame(2);
    run_reads({{slice(f, 0, 10), false, none, {}, 10},
               {ten, false, none, {}, 20},
               {ten, false, none, {}, 30},
               {bytes(3, '.'), false, none, {}, 33},                // ends with '.' but 33 != 23
               {slice(second, 0, 12), false, none, {}, 12},          // an 'h' piece starts over
               {slice(second, 12, 11), false, main_window, second, 0}});
}

TEST(reassembler, whole_read_replaces_a_held_partial_frame)
{
    const bytes f = frame();
    const bytes data(30, 'd');
    run_reads({{slice(f, 0, 8), false, none, {}, 8}, {data, false, main_window, data, 0}});
}

TEST(reassembler, two_frames_in_one_read_go_to_the_main_window_only)
{
    const bytes two = joined(frame(1), frame(2));
    run_reads({{two, false, main_window, two, 0}, {two, true, none, {}, 0}});
}

TEST(reassembler, text_pieces_while_nothing_is_held)
{
    run_reads({{text("abcde"), false, main_window, text("abcde"), 0},
               {text("hello"), false, none, {}, 5},      // starts with 'h': held, not shown
               {text("world"), false, none, {}, 10}});   // now appended behind it
}

TEST(reassembler, upgrade_mode_drops_plain_pieces_and_other_lengths)
{
    const bytes f = frame();
    run_reads({{text("abcde"), true, none, {}, 0},
               {bytes(24, 'd'), true, none, {}, 0},
               {slice(f, 0, 5), true, none, {}, 5},
               {slice(f, 5, 18), true, upgrade_window, f, 0}});
}

TEST(reassembler, upgrade_flag_is_taken_at_each_delivery)
{
    const bytes f = frame();
    run_reads({{slice(f, 0, 11), false, none, {}, 11},
               {slice(f, 11, 12), true, upgrade_window, f, 0},
               {slice(f, 0, 11), true, none, {}, 11},
               {slice(f, 11, 12), false, main_window, f, 0}});
}

TEST(reassembler, full_buffer_read_is_whole_data)
{
    bytes full(reassembler::ASSEMBLY_SIZE, 'q');
    full[0] = 'h';
    const bytes f = frame();
    run_reads({{slice(f, 0, 8), false, none, {}, 8},
               {full, false, main_window, full, 0},
               {slice(f, 0, 8), true, none, {}, 8},
               {full, true, none, {}, 0}});   // in upgrade mode only exactly 23 bytes pass
}

TEST(reassembler, empty_and_overlong_reads_change_nothing)
{
    const bytes f = frame();
    const bytes overlong(reassembler::ASSEMBLY_SIZE + 1, 'z');
    run_reads({{slice(f, 0, 8), false, none, {}, 8},
               {{}, false, none, {}, 8},
               {overlong, false, none, {}, 8},
               {slice(f, 8, 15), false, main_window, f, 0}});
}

TEST(reassembler, pieces_are_stored_only_below_the_buffer_end_but_always_counted)
{
    reassembler r;
    const bytes start(10, 'h');
    r.on_read(start.data(), start.size(), false);
    const bytes piece(22, 'p');
    for (int i = 0; i < 46; ++i)
        r.on_read(piece.data(), piece.size(), false);
    ASSERT_EQ(r.rx_held(), 1022u);

    const std::uint8_t last_fit = 'A';
    r.on_read(&last_fit, 1, false);
    EXPECT_EQ(r.rx_held(), 1023u);
    EXPECT_EQ(r.rx_assembly()[1022], 'A') << "1022 + 1 is below 1024: stored";

    const std::uint8_t two[2] = {'B', 'C'};
    r.on_read(two, 2, false);
    EXPECT_EQ(r.rx_held(), 1025u) << "counted although not stored";
    EXPECT_EQ(r.rx_assembly()[1023], 0) << "1023 + 2 is not below 1024: not stored";
    r.on_read(two, 2, false);
    EXPECT_EQ(r.rx_held(), 1027u);
}

}  // namespace
}  // namespace corvel
