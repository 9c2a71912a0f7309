// The module's own texts (model, firmware version) are bytes it chose: read as the window
// shows them, GBK first, and kept whole where the text cannot give them back.
#include "lang/module_text.hpp"

#include <gtest/gtest.h>

#include <string>

namespace corvel {
namespace {

TEST(module_text, bytes_read_as_the_window_shows_them)
{
    const std::string replacement = "\xEF\xBF\xBD";
    struct CASE {
        std::string bytes;
        std::string text;
        bool exact;
    } cases[] = {
        {"", "", true},
        {"CVL-CAN232", "CVL-CAN232", true},
        {"CAN\xD7\xAA\xBB\xBB\xC6\xF7", "CAN转换器", true},       // GBK, the modules' own encoding
        {"\x80", "€", true},                                      // code page 936's one single byte above ASCII
        // Valid UTF-8 that is no GBK ("CAN转换器" in UTF-8 ends in half a GBK character).
        {"CAN\xE8\xBD\xAC\xE6\x8D\xA2\xE5\x99\xA8", "CAN转换器", false},
        {"\xFF\xFE", replacement + replacement, false},           // neither: each lost byte shown as U+FFFD
        {"A\xD7\xAA\xFF" "B", "A转" + replacement + "B", false},  // what can be read still is
        {"V1\xA1", "V1" + replacement, false},                    // half a character at the end
        {std::string("\x01\x7F", 2), std::string("\x01\x7F", 2), true},
    };
    for (const CASE& c : cases) {
        const MODULE_TEXT t = module_text(c.bytes);
        EXPECT_EQ(t.text, c.text) << bytes_hex(c.bytes);
        EXPECT_EQ(t.exact, c.exact) << bytes_hex(c.bytes);
        EXPECT_TRUE(is_utf8(t.text)) << bytes_hex(c.bytes);
    }
}

TEST(module_text, bytes_go_to_hexadecimal_and_back)
{
    const std::string every_byte = [] {
        std::string all;
        for (int b = 0; b < 256; ++b)
            all += static_cast<char>(b);
        return all;
    }();
    EXPECT_EQ(bytes_hex("CAN\xD7\xFF"), "43414ed7ff");
    EXPECT_EQ(bytes_of_hex(bytes_hex(every_byte)), every_byte);
    EXPECT_EQ(bytes_of_hex("43414ED7FF"), std::string("CAN\xD7\xFF")) << "either case";
    EXPECT_EQ(bytes_of_hex(""), std::string());
    for (const char* bad : {"4", "4g", "0x41", "41 42"})
        EXPECT_FALSE(bytes_of_hex(bad).has_value()) << bad;
}

TEST(module_text, utf8_is_checked_strictly)
{
    struct CASE {
        std::string text;
        bool valid;
    } cases[] = {
        {"plain", true},     {"转换器", true},          {"\xF0\x9F\x98\x80", true},  // U+1F600
        {"\xC0\xAF", false},  // overlong "/"
        {"\xE0\x80\xAF", false},                       {"\xED\xA0\x80", false},     // a surrogate
        {"\xF4\x90\x80\x80", false},  // beyond U+10FFFF
        {"\xE8\xBD", false},          // cut short
        {"\x80", false},
    };
    for (const CASE& c : cases)
        EXPECT_EQ(is_utf8(c.text), c.valid) << bytes_hex(c.text);
}

}  // namespace
}  // namespace corvel
