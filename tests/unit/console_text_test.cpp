#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "window/console_text.hpp"

namespace corvel {
namespace {

using bytes = std::vector<std::uint8_t>;

bytes parsed(std::string_view text, int* count = nullptr)
{
    std::array<std::uint8_t, SEND_BUFFER_SIZE> out{};
    const int n = parse_hex_text(text, out);
    if (count)
        *count = n;
    return n < 0 ? bytes{} : bytes(out.begin(), out.begin() + n);
}

TEST(console_text, hex_text_gives_bytes_in_pairs_high_nibble_first)
{
    const struct {
        const char* text;
        bytes expected;
    } cases[] = {
        {"41 42 43", {0x41, 0x42, 0x43}},
        {"ABC", {0xAB, 0x0C}},
        {"7", {0x07}},
        {"a b c d", {0xAB, 0xCD}},
        {"ff FF 0", {0xFF, 0xFF, 0x00}},
        {"   ", {}},
        {"", {}},
    };
    for (const auto& c : cases) {
        int n = -2;
        EXPECT_EQ(parsed(c.text, &n), c.expected) << '"' << c.text << '"';
        EXPECT_EQ(n, static_cast<int>(c.expected.size())) << '"' << c.text << '"';
    }
}

TEST(console_text, any_character_but_blanks_and_hex_digits_refuses_the_text)
{
    for (const char* text : {"0x41", "41\t42", "4G", "41,42", "中文", "41 42\r\n"}) {
        int n = 0;
        parsed(text, &n);
        EXPECT_EQ(n, -1) << '"' << text << '"';
    }
    EXPECT_EQ(MSG_HEX_INPUT, "请输入十六进制数据");
}

TEST(console_text, hex_text_is_cut_at_the_output_capacity)
{
    std::array<std::uint8_t, 2> out{};
    bool cut = false;
    EXPECT_EQ(parse_hex_text("11 22", out, &cut), 2);
    EXPECT_FALSE(cut);
    EXPECT_EQ(parse_hex_text("33 44 5", out, &cut), 2);
    EXPECT_TRUE(cut);
    EXPECT_EQ(out, (std::array<std::uint8_t, 2>{0x33, 0x44}));
    EXPECT_EQ(parse_hex_text("11 22 33 zz", out, &cut), -1) << "characters past the cut are still checked";
    EXPECT_EQ(parse_hex_text("", std::span<std::uint8_t>{}, &cut), 0);
    EXPECT_FALSE(cut);
}

struct SEND_CASE {
    std::string text;
    bool hex;
    bytes sent;
    bool refused;
    bool cut;
    std::size_t wanted;
    send_checksum checksum = send_checksum::none;
};

TEST(console_text, what_one_press_of_send_transmits)
{
    const std::string long_text(SEND_BUFFER_SIZE + 5, 'x');
    const std::string long_hex(2 * SEND_BUFFER_SIZE + 1, 'A');
    const SEND_CASE cases[] = {
        {"41 42 43", true, {0x41, 0x42, 0x43}, false, false, 3},
        {"41 42 43", false, {'4', '1', ' ', '4', '2', ' ', '4', '3'}, false, false, 8},
        {"   ", true, {}, false, false, 0},
        {"   ", false, {' ', ' ', ' '}, false, false, 3},
        {"", true, {}, false, false, 0},
        {"", false, {}, false, false, 0},
        {"0x41", true, {}, true, false, 0},
        {std::string("A\0B", 3), false, {'A', 0, 'B'}, false, false, 3},
        {long_text, false, bytes(SEND_BUFFER_SIZE, 'x'), false, true, SEND_BUFFER_SIZE + 5},
        {long_hex.substr(0, 2 * SEND_BUFFER_SIZE), true, bytes(SEND_BUFFER_SIZE, 0xAA), false, false,
         SEND_BUFFER_SIZE},
        {long_hex, true, bytes(SEND_BUFFER_SIZE, 0xAA), false, true, SEND_BUFFER_SIZE + 1},
        // A checksum goes out behind the data and counts against the send buffer; nothing to
        // send has no checksum either.
        {"01 03 00 00 00 01", true, {0x01, 0x03, 0x00, 0x00, 0x00, 0x01, 0x84, 0x0A}, false, false, 8,
         send_checksum::modbus_crc16},
        {"123456789", false, {'1', '2', '3', '4', '5', '6', '7', '8', '9', 0x29, 0xB1}, false, false, 11,
         send_checksum::crc16_ccitt_false},
        {"FF 02", true, {0xFF, 0x02, 0x01}, false, false, 3, send_checksum::sum8},
        {"   ", true, {}, false, false, 0, send_checksum::modbus_crc16},
        {"", false, {}, false, false, 0, send_checksum::crc8},
        {"0x41", true, {}, true, false, 0, send_checksum::xor8},
        {long_hex.substr(0, 2 * SEND_BUFFER_SIZE - 2), true, bytes(SEND_BUFFER_SIZE - 1, 0xAA), false, true,
         SEND_BUFFER_SIZE + 1, send_checksum::modbus_crc16},
        {long_hex.substr(0, 2 * SEND_BUFFER_SIZE - 2), true,
         [] {
             bytes b(SEND_BUFFER_SIZE - 1, 0xAA);
             b.push_back(crc8(b.data(), b.size()));
             return b;
         }(), false, false,
         SEND_BUFFER_SIZE, send_checksum::crc8},
    };
    for (const auto& c : cases) {
        std::array<std::uint8_t, SEND_BUFFER_SIZE> buffer{};
        const CONSOLE_SEND send = prepare_send(c.text, c.hex, buffer, c.checksum);
        SCOPED_TRACE('"' + c.text.substr(0, 20) + "\" hex " + std::to_string(c.hex) + " " +
                     std::string(checksum_kind(c.checksum).name));
        EXPECT_EQ(bytes(buffer.begin(), buffer.begin() + static_cast<std::ptrdiff_t>(send.length)), c.sent);
        EXPECT_EQ(send.refused, c.refused);
        EXPECT_EQ(send.cut, c.cut);
        EXPECT_EQ(send.wanted, c.wanted);
    }
}

TEST(console_text, log_entries_are_gbk_with_label_bytes_and_time)
{
    // GBK of "发送：", "接受：" and " 时间: ".
    const std::string outgoing = "\xB7\xA2\xCB\xCD\xA3\xBA";
    const std::string incoming = "\xBD\xD3\xCA\xDC\xA3\xBA";
    const std::string time_word = " \xCA\xB1\xBC\xE4: ";

    const std::uint8_t ab[] = {0x41, 0x42};
    EXPECT_EQ(format_log_entry(ab, 2, 'o', true, 9, 5, 7), outgoing + "41 42 " + time_word + "09:05:07\r\n")
        << "two blanks before the time word";
    EXPECT_EQ(format_log_entry(ab, 2, 'o', false, 23, 59, 0), outgoing + "AB" + time_word + "23:59:00\r\n");

    const std::uint8_t with_zero[] = {'A', 0, 0xD6, 0xD0};   // a zero byte, then GBK "中"
    EXPECT_EQ(format_log_entry(with_zero, 4, 'i', false, 0, 0, 0),
              incoming + "A\xD6\xD0" + time_word + "00:00:00\r\n");
    EXPECT_EQ(format_log_entry(with_zero, 4, 'i', true, 0, 0, 0),
              incoming + "41 00 D6 D0 " + time_word + "00:00:00\r\n");
    EXPECT_EQ(format_log_entry(ab, 0, 'x', false, 12, 0, 1), outgoing + time_word + "12:00:01\r\n")
        << "any direction but 'i' is outgoing";
    // The millisecond option.
    EXPECT_EQ(format_log_entry(ab, 2, 'o', false, 8, 30, 5, 7), outgoing + "AB" + time_word + "08:30:05.007\r\n");
    EXPECT_EQ(format_log_entry(ab, 2, 'o', false, 8, 30, 5, 999), outgoing + "AB" + time_word + "08:30:05.999\r\n");
    // A send's checksum: in hexadecimal within brackets behind the text (a zero byte too), as
    // any other bytes in the hexadecimal display.
    const std::uint8_t at_crc[] = {'A', 'T', 0x00, 0xCD};
    EXPECT_EQ(format_log_entry(at_crc, 4, 'o', false, 1, 2, 3, -1, 2), outgoing + "AT[00 CD]" + time_word + "01:02:03\r\n");
    EXPECT_EQ(format_log_entry(at_crc, 4, 'o', true, 1, 2, 3, -1, 2), outgoing + "41 54 00 CD " + time_word + "01:02:03\r\n");
    EXPECT_EQ(format_log_entry(at_crc, 3, 'o', false, 1, 2, 3, -1, 1), outgoing + "AT[00]" + time_word + "01:02:03\r\n");
    EXPECT_EQ(format_log_entry(at_crc, 1, 'o', false, 1, 2, 3, -1, 2), outgoing + "[41]" + time_word + "01:02:03\r\n")
        << "never more checksum than bytes";
}

TEST(console_text, the_send_history_walks_back_and_forth_and_keeps_the_draft)
{
    send_history history;
    EXPECT_FALSE(history.older("draft").has_value()) << "nothing sent yet";
    for (const char* sent : {"AT", "41 42", "41 42", "", "hello"})
        history.add(sent);
    EXPECT_EQ(history.size(), 3u) << "a repeat and an empty text are not kept";
    EXPECT_EQ(history.older("typing"), "hello");
    EXPECT_EQ(history.older("hello"), "41 42");
    EXPECT_EQ(history.older("41 42"), "AT");
    EXPECT_FALSE(history.older("AT").has_value());
    EXPECT_EQ(history.newer(), "41 42");
    EXPECT_EQ(history.newer(), "hello");
    EXPECT_EQ(history.newer(), "typing") << "after the newest, the text that was being typed";
    EXPECT_FALSE(history.newer().has_value());

    for (std::size_t i = 0; i < send_history::HISTORY_LIMIT + 5; ++i)
        history.add("text " + std::to_string(i));
    EXPECT_EQ(history.size(), send_history::HISTORY_LIMIT);
    std::string oldest;
    while (const auto text = history.older(""))
        oldest = *text;
    EXPECT_EQ(oldest, "text 5");
}

}  // namespace
}  // namespace corvel
