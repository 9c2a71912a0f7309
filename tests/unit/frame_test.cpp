#include <gtest/gtest.h>

#include <numeric>
#include <vector>

#include "protocol/frame.hpp"

namespace corvel {
namespace {

std::vector<std::uint8_t> bytes_of(const auto& a) { return {a.begin(), a.end()}; }

std::vector<std::uint8_t> expected_short(std::uint8_t cmd, std::uint8_t sub, std::uint8_t fill,
                                         std::uint8_t checksum)
{
    // Built at its final size: growing it by inserts makes GCC 12 at -O3 warn about
    // array bounds that are never crossed.
    std::vector<std::uint8_t> v(COMMAND_FRAME::SIZE, fill);
    v[0] = 0x68;
    v[1] = 0x3A;
    v[2] = cmd;
    v[3] = sub;
    v[20] = checksum;
    v[21] = 0x45;
    v[22] = 0x2E;
    return v;
}

TEST(frame, short_frames_encode_to_the_exact_bytes)
{
    struct {
        std::uint8_t cmd, sub, fill, checksum;
    } cases[] = {
        {CMD_READ, 1, 0x00, 0xF5},             // read request, chunk 1
        {CMD_READ, 1, 0xAA, 0x95},             // baud-rate probe (payload sum wraps)
        {CMD_WRITE, SUB_COMMIT, 0x00, 0x92},
        {CMD_WRITE, SUB_RESTART, 0x00, 0x11},
        {CMD_WRITE, SUB_FACTORY_RESET, 0x00, 0x10},
    };
    for (const auto& c : cases) {
        COMMAND_FRAME f(c.cmd, c.sub, c.fill);
        EXPECT_EQ(bytes_of(f.encode()), expected_short(c.cmd, c.sub, c.fill, c.checksum))
            << "cmd " << int(c.cmd) << " sub " << int(c.sub);
        EXPECT_EQ(f.checksum, c.checksum);
    }
}

TEST(frame, long_frame_checksum_wraps_over_130_payload_bytes)
{
    BLOCK_FRAME f(CMD_WRITE, UPG_LAST_BLOCK, 0xFF);
    const auto out = f.encode();
    ASSERT_EQ(out.size(), 137u);
    EXPECT_EQ(out[0], 0x68);
    EXPECT_EQ(out[3], 0x1C);
    EXPECT_EQ(out[4], 0xFF);
    EXPECT_EQ(out[133], 0xFF);
    EXPECT_EQ(out[134], 0x93);
    EXPECT_EQ(out[135], 0x45);
    EXPECT_EQ(out[136], 0x2E);
}

TEST(frame, a_block_frame_is_checked_over_its_137_bytes)
{
    BLOCK_FRAME block(CMD_WRITE, UPG_BLOCK);
    for (std::size_t i = 0; i < BLOCK_FRAME::PAYLOAD_SIZE; ++i)
        block.payload[i] = static_cast<std::uint8_t>(i * 7);
    const auto good = bytes_of(block.encode());
    EXPECT_TRUE(BLOCK_FRAME::verify(good.data(), good.size()));
    EXPECT_FALSE(BLOCK_FRAME::verify(good.data(), 136)) << "one byte short";
    EXPECT_FALSE(COMMAND_FRAME::verify(good.data(), good.size())) << "its first 23 bytes are no short frame";
    for (const std::size_t at : {std::size_t{0}, std::size_t{70}, std::size_t{134}, std::size_t{135}, std::size_t{136}}) {
        auto bad = good;
        ++bad[at];
        EXPECT_FALSE(BLOCK_FRAME::verify(bad.data(), bad.size())) << "byte " << at << " changed";
    }
}

TEST(frame, verify_checks_head_tail_and_checksum_of_the_first_23_bytes)
{
    const auto good = bytes_of(make_frame(CMD_REPLY, 3));
    EXPECT_TRUE(COMMAND_FRAME::verify(good.data(), good.size()));

    auto longer = good;
    longer.insert(longer.end(), {1, 2, 3, 4, 5, 6, 7});
    EXPECT_TRUE(COMMAND_FRAME::verify(longer.data(), longer.size())) << "bytes after the frame are ignored";

    EXPECT_FALSE(COMMAND_FRAME::verify(good.data(), 22)) << "too short";

    struct {
        std::size_t at;
        std::uint8_t value;
        const char* why;
    } faults[] = {
        {20, static_cast<std::uint8_t>(good[20] + 1), "checksum one too high"},
        {21, 'e', "tail e. instead of E."},
        {22, ',', "second tail byte"},
        {0, 'H', "first head byte"},
        {1, ';', "second head byte"},
    };
    for (const auto& f : faults) {
        auto bad = good;
        bad[f.at] = f.value;
        EXPECT_FALSE(COMMAND_FRAME::verify(bad.data(), bad.size())) << f.why;
    }
}

TEST(frame, make_frame_copies_the_payload)
{
    std::uint8_t payload[16];
    std::iota(payload, payload + 16, std::uint8_t{1});
    const auto out = make_frame(CMD_WRITE, 4, payload);
    EXPECT_TRUE(COMMAND_FRAME::verify(out.data(), out.size()));
    EXPECT_EQ(out[4], 1);
    EXPECT_EQ(out[19], 16);
}

}  // namespace
}  // namespace corvel
