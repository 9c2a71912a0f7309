#include <gtest/gtest.h>

#include <string>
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

TEST(reassembler, a_frame_inside_a_longer_read_is_delivered_and_the_bytes_around_it_are_line_data)
{
    const bytes f = frame();
    bytes bad_sum = frame(7);
    ++bad_sum[20];
    const bytes traffic = text("CAN 18FF50E5 8 01 02 03 04 05 06 07 08\r\n");
    struct CASE {
        const char* what;
        bytes before, after;
    };
    const CASE cases[] = {
        {"traffic, then the frame", traffic, {}},
        {"the frame, then traffic", {}, traffic},
        {"traffic on both sides", text("xyz"), traffic},
        {"a second frame behind it is line data too", {}, frame(2)},
        {"a frame with a bad checksum before it", bad_sum, {}},
        {"'h' and 'h:' that start no frame", text("h:hh:"), text("hq")},
        {"a full read with the frame at its end", bytes(reassembler::ASSEMBLY_SIZE - 23, 'q'), {}},
    };
    for (const CASE& c : cases) {
        SCOPED_TRACE(c.what);
        const bytes read = joined(joined(c.before, f), c.after);
        for (const bool upgrade : {false, true}) {
            reassembler r;
            r.on_read(f.data(), 8, upgrade);  // a partial frame held before is abandoned
            const RX_DELIVERY d = r.on_read(read.data(), read.size(), upgrade);
            EXPECT_EQ(d.target, upgrade ? upgrade_window : main_window);
            ASSERT_EQ(d.length, f.size());
            EXPECT_EQ(bytes(d.data, d.data + d.length), f);
            EXPECT_EQ(d.data, r.rx_assembly().data() + c.before.size()) << "in rx_assembly, no copy";
            EXPECT_EQ(r.rx_held(), 0u);
            // The console gets what is around the frame; the upgrade window gets the frame alone.
            const bytes before = d.line_before.data ? bytes(d.line_before.data, d.line_before.data + d.line_before.length) : bytes();
            const bytes after = d.line_after.data ? bytes(d.line_after.data, d.line_after.data + d.line_after.length) : bytes();
            EXPECT_EQ(before, upgrade ? bytes() : c.before);
            EXPECT_EQ(after, upgrade ? bytes() : c.after);
            EXPECT_EQ(d.line_before.length, before.size());
            EXPECT_EQ(d.line_after.length, after.size());
        }
    }
}

TEST(reassembler, a_long_read_without_a_whole_frame_is_whole_data)
{
    bytes bad_sum = frame(7);
    ++bad_sum[20];
    const bytes traffic(40, 't');
    run_reads({{bad_sum, false, main_window, bad_sum, 0},   // the dispatcher says "protocol is wrong!"
               {bad_sum, true, upgrade_window, bad_sum, 0},  // exactly 23: the upgrade checks it
               {traffic, false, main_window, traffic, 0},
               {traffic, true, none, {}, 0}});
}

TEST(reassembler, a_frame_cut_by_a_pause_of_a_busy_line_is_put_together)
{
    // Traffic, a pause somewhere in the reply, the rest of the reply and more traffic at once:
    // the read before the pause ends with the frame's start, the read after it begins with
    // the frame's end.
    const bytes f = frame();
    const bytes traffic = text("CAN 18FF50E5 8 01 02 03 04 05 06 07 08\r\n");
    const bytes short_traffic = text("CAN 1 8\r\n");
    for (const bytes& before : {traffic, short_traffic, bytes()}) {
        for (const std::size_t cut : {1u, 2u, 9u, 22u}) {
            SCOPED_TRACE("cut after " + std::to_string(cut) + " bytes, " + std::to_string(before.size()) +
                         " bytes before");
            const bytes first = joined(before, slice(f, 0, cut));
            const bytes second = joined(slice(f, cut, f.size() - cut), traffic);
            for (const bool upgrade : {false, true}) {
                reassembler r;
                const RX_DELIVERY d1 = r.on_read(first.data(), first.size(), upgrade);
                EXPECT_EQ(r.rx_held(), cut) << "the frame's start is held";
                if (before.empty() || upgrade) {
                    EXPECT_EQ(d1.target, none);
                } else {
                    EXPECT_EQ(d1.target, main_window);
                    EXPECT_EQ(bytes(d1.data, d1.data + d1.length), before) << "what came before it is passed on";
                }
                const RX_DELIVERY d2 = r.on_read(second.data(), second.size(), upgrade);
                EXPECT_EQ(d2.target, upgrade ? upgrade_window : main_window);
                ASSERT_EQ(d2.length, f.size());
                EXPECT_EQ(bytes(d2.data, d2.data + d2.length), f);
                EXPECT_EQ(d2.line_before.length, 0u);
                const bytes after =
                    d2.line_after.data ? bytes(d2.line_after.data, d2.line_after.data + d2.line_after.length) : bytes();
                EXPECT_EQ(after, upgrade ? bytes() : traffic);
                EXPECT_EQ(r.rx_held(), 0u);
            }
        }
    }
}

// What the windows get of one read, in the order of the line: "line:" for line data, then
// the delivery ("main:" or "upgrade:"), then "line:" again; empty when nothing.
std::vector<std::string> heard(reassembler& r, const bytes& read, bool upgrade)
{
    const RX_DELIVERY d = r.on_read(read.data(), read.size(), upgrade);
    auto as_text = [](const std::uint8_t* p, std::size_t n) { return std::string(p, p + n); };
    std::vector<std::string> out;
    if (d.line_before.length > 0)
        out.push_back("line:" + as_text(d.line_before.data, d.line_before.length));
    if (d.target != none)
        out.push_back((d.target == main_window ? "main:" : "upgrade:") + as_text(d.data, d.length));
    if (d.line_after.length > 0)
        out.push_back("line:" + as_text(d.line_after.data, d.line_after.length));
    return out;
}

using HEARD = std::vector<std::string>;

TEST(reassembler, the_end_of_a_read_that_may_begin_a_frame_waits_for_the_next_read)
{
    const bytes f = frame();
    const std::string fs(f.begin(), f.end());
    reassembler r;
    // A long read ending with an 'h': the 'h' waits, the rest goes on as whole data.
    EXPECT_EQ(heard(r, text("0123456789 0123456789 with"), false), HEARD{"main:0123456789 0123456789 wit"});
    EXPECT_EQ(r.rx_held(), 1u);
    // It began no frame: it reaches the console in front of what follows, and the 'h' ':'
    // at the end of that waits in turn.
    EXPECT_EQ(heard(r, text(" CAN 123 h:"), false), HEARD{"line:h CAN 123 "});
    EXPECT_EQ(r.rx_held(), 2u);
    // Still a frame's start with what follows: nothing is passed on yet.
    EXPECT_EQ(heard(r, slice(f, 2, 5), false), HEARD{});
    EXPECT_EQ(r.rx_held(), 7u);
    // The rest of the frame and more traffic: the frame, then the traffic.
    EXPECT_EQ(heard(r, joined(slice(f, 7, 16), text("CAN 456")), false), (HEARD{"main:" + fs, "line:CAN 456"}));
    EXPECT_EQ(r.rx_held(), 0u);
    // A piece with 'h' ':' inside holds from there; what follows makes no frame of it: all of
    // it is line data.
    EXPECT_EQ(heard(r, text("ab h:Z"), false), HEARD{"main:ab "});
    EXPECT_EQ(heard(r, bytes(30, 'd'), false), HEARD{"line:h:Z" + std::string(30, 'd')});
    EXPECT_EQ(r.rx_held(), 0u);
    // In upgrade mode the frame goes to the upgrade window and the rest is dropped.
    EXPECT_EQ(heard(r, joined(text("CAN 1 2 3 "), slice(f, 0, 12)), true), HEARD{});
    EXPECT_EQ(heard(r, joined(slice(f, 12, 11), text("CAN 4")), true), HEARD{"upgrade:" + fs});
    // An 'h' piece is held as it always was: a piece that does not complete it is added.
    EXPECT_EQ(heard(r, text("hello"), false), HEARD{});
    EXPECT_EQ(heard(r, text("world"), false), HEARD{});
    EXPECT_EQ(r.rx_held(), 10u);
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
