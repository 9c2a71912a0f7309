// The checksums a console send may end with, against published check values.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "window/send_checksum.hpp"

namespace corvel {
namespace {

using BYTES = std::vector<std::uint8_t>;

BYTES bytes_of(std::string_view text) { return BYTES(text.begin(), text.end()); }

struct CHECK_CASE {
    send_checksum kind;
    BYTES data;
    BYTES appended;  // what goes out behind the data, in order
};

// The catalogue's check values are those of "123456789". The Modbus frames are the read
// requests of the Modbus serial line guide (11 03 00 6B 00 03 -> CRC 76 87) and of a common
// one-register read (01 03 00 00 00 01 -> 84 0A): low byte first on the wire.
TEST(send_checksum, appends_the_published_check_values)
{
    const BYTES digits = bytes_of("123456789");
    const std::vector<CHECK_CASE> cases = {
        {send_checksum::modbus_crc16, digits, {0x37, 0x4B}},
        {send_checksum::modbus_crc16, {0x11, 0x03, 0x00, 0x6B, 0x00, 0x03}, {0x76, 0x87}},
        {send_checksum::modbus_crc16, {0x01, 0x03, 0x00, 0x00, 0x00, 0x01}, {0x84, 0x0A}},
        {send_checksum::crc16_ccitt_false, digits, {0x29, 0xB1}},
        {send_checksum::crc8, digits, {0xF4}},
        {send_checksum::sum8, digits, {0xDD}},   // 0x31 + ... + 0x39 = 0x1DD
        {send_checksum::xor8, digits, {0x31}},   // 0x31 ^ ... ^ 0x39
        {send_checksum::sum8, {0xFF, 0x02}, {0x01}},  // wraps
        {send_checksum::xor8, {0xA5, 0xA5, 0x0F}, {0x0F}},
        {send_checksum::none, digits, {}},
        // Nothing to cover: the initial values come out as they are.
        {send_checksum::modbus_crc16, {}, {0xFF, 0xFF}},
        {send_checksum::crc16_ccitt_false, {}, {0xFF, 0xFF}},
        {send_checksum::crc8, {}, {0x00}},
    };
    for (const CHECK_CASE& c : cases)
        EXPECT_EQ(checksum_bytes(c.kind, c.data.data(), c.data.size()), c.appended)
            << checksum_kind(c.kind).name << " of " << c.data.size() << " bytes";
}

TEST(send_checksum, the_algorithms_give_the_catalogue_values)
{
    const BYTES digits = bytes_of("123456789");
    EXPECT_EQ(crc16_modbus(digits.data(), digits.size()), 0x4B37);
    EXPECT_EQ(crc16_ccitt_false(digits.data(), digits.size()), 0x29B1);
    EXPECT_EQ(crc8(digits.data(), digits.size()), 0xF4);
    EXPECT_EQ(xor8(digits.data(), digits.size()), 0x31);
    // A frame with its Modbus CRC behind it (low byte first) has the residue 0.
    BYTES frame = {0x11, 0x03, 0x00, 0x6B, 0x00, 0x03, 0x76, 0x87};
    EXPECT_EQ(crc16_modbus(frame.data(), frame.size()), 0x0000);
}

// The table names each kind once, by a word the command line takes back in any case, with a
// text in both languages and the size of what it appends.
TEST(send_checksum, the_table_names_each_kind_once)
{
    std::set<send_checksum> kinds;
    std::set<std::string_view> names;
    const BYTES data = bytes_of("abc");
    for (const SEND_CHECKSUM_KIND& row : SEND_CHECKSUM_KINDS) {
        EXPECT_TRUE(kinds.insert(row.kind).second) << row.name;
        EXPECT_TRUE(names.insert(row.name).second) << row.name;
        EXPECT_EQ(checksum_of_name(row.name), row.kind);
        std::string upper(row.name);
        for (char& c : upper)
            c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        EXPECT_EQ(checksum_of_name(upper), row.kind) << upper;
        EXPECT_EQ(&checksum_kind(row.kind), &row);
        EXPECT_FALSE(row.text.chinese.empty());
        EXPECT_FALSE(row.text.english.empty());
        EXPECT_EQ(checksum_bytes(row.kind, data.data(), data.size()).size(), row.size) << row.name;
    }
    EXPECT_EQ(SEND_CHECKSUM_KINDS.front().kind, send_checksum::none);
    EXPECT_EQ(checksum_of_name("crc32"), std::nullopt);
    EXPECT_EQ(checksum_of_name(""), std::nullopt);
    EXPECT_EQ(checksum_of_name("modbus "), std::nullopt);
}

}  // namespace
}  // namespace corvel
