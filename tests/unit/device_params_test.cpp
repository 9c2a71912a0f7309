#include <gtest/gtest.h>

#include <cstring>

#include "protocol/device_params.hpp"

namespace corvel {
namespace {

CHUNK chunk(std::initializer_list<std::uint8_t> head)
{
    CHUNK c{};
    std::copy(head.begin(), head.end(), c.begin());
    return c;
}

TEST(device_params, can_chunk_reads_timing_register_and_big_endian_numbers)
{
    DEVICE_PARAMS d;
    const auto c = chunk({50, 0x12, 0x34, 0x56, 0x78, 0x01, 0x0B, 0x02, 0x00, 4, 2, 0x01, 0x02});
    apply_chunk(d, 4, c.data());
    EXPECT_EQ(d.can_rate_code, 50);
    EXPECT_EQ(d.can_id, 0x12345678u);
    EXPECT_EQ(d.sjw_index, 1);
    EXPECT_EQ(d.tseg1_index, 11);
    EXPECT_EQ(d.tseg2_index, 2);
    EXPECT_EQ(d.register_view, 0x010B0200u);
    EXPECT_EQ(d.frame_type, 4);
    EXPECT_EQ(d.filter_enable, 2);
    EXPECT_EQ(d.brp, 258);

    d.register_view = 0xDEADBEEF;  // never sent
    EXPECT_EQ(build_chunk(d, 4), c);
}

TEST(device_params, identity_chunks)
{
    DEVICE_PARAMS d;
    CHUNK model{};
    std::memset(model.data(), 'M', 16);
    apply_chunk(d, 1, model.data());
    EXPECT_EQ(d.model, std::string(16, 'M')) << "no zero byte: all 16 characters";
    model[0] = 0;
    apply_chunk(d, 1, model.data());
    EXPECT_EQ(d.model, "");

    const auto id = chunk({'V', '1', '.', '5', 0x01, 0x02, 0x0A, 0x0B, 0x0C, 0xFF, 0x77});
    apply_chunk(d, 2, id.data());
    EXPECT_EQ(d.fw_version, "V1.5");
    EXPECT_EQ(d.serial_no, (std::array<std::uint8_t, 6>{0x01, 0x02, 0x0A, 0x0B, 0x0C, 0xFF}));
    const auto short_version = chunk({'V', '1', 0, '5'});
    apply_chunk(d, 2, short_version.data());
    EXPECT_EQ(d.fw_version, "V1");
}

TEST(device_params, serial_and_conversion_chunks_round_trip_with_reserved_byte)
{
    DEVICE_PARAMS d;
    const auto uart = chunk({11, 3, 8, 2, 0x5A});
    const auto conv = chunk({2, 3, 1, 2, 0, 4});
    apply_chunk(d, 5, uart.data());
    apply_chunk(d, 3, conv.data());
    EXPECT_EQ(d.uart_reserved, 0x5A);
    EXPECT_EQ(d.conv_mode, 2);
    EXPECT_EQ(d.id_length, 4);
    EXPECT_EQ(build_chunk(d, 5), uart);
    EXPECT_EQ(build_chunk(d, 3), conv);
}

TEST(device_params, filters_travel_as_chunks_6_to_19)
{
    DEVICE_PARAMS d;
    d.filters[0] = {1, 0x7FF, 0};
    d.filters[1] = {2, 0x1FFFFFFF, 1};
    d.filters[2] = {1, 0x12345678, 0x0A0B0C0D};
    EXPECT_EQ(build_chunk(d, 6), chunk({1, 0, 0, 0x07, 0xFF, 0, 0, 0, 0}));
    EXPECT_EQ(build_chunk(d, 7), chunk({2, 0x1F, 0xFF, 0xFF, 0xFF, 0, 0, 0, 1}));
    for (std::uint8_t sub = 9; sub <= 19; ++sub)
        EXPECT_EQ(build_chunk(d, sub), CHUNK{}) << "empty entry " << int(sub);

    DEVICE_PARAMS back;
    for (std::uint8_t sub = 6; sub <= 19; ++sub) {
        const auto c = build_chunk(d, sub);
        apply_chunk(back, sub, c.data());
    }
    EXPECT_EQ(back.filters, d.filters);
}

TEST(device_params, unknown_sub_codes_change_nothing_and_build_zero)
{
    DEVICE_PARAMS d;
    d.can_id = 7;
    const DEVICE_PARAMS before = d;
    CHUNK junk;
    junk.fill(0xEE);
    for (std::uint8_t sub : {0, 20, 0x99})
        apply_chunk(d, sub, junk.data());
    EXPECT_EQ(d, before);
    EXPECT_EQ(build_chunk(d, 1), CHUNK{});
    EXPECT_EQ(build_chunk(d, 2), CHUNK{});
    EXPECT_EQ(build_chunk(d, 20), CHUNK{});
}

}  // namespace
}  // namespace corvel
