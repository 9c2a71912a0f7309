// The console's saved sends: adding from the send box, renaming, deleting, reordering, the
// list's limit, and the checksum a saved send names.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "window/saved_sends.hpp"

namespace corvel {
namespace {

std::vector<std::string> names(const saved_sends& list)
{
    std::vector<std::string> out;
    for (const SAVED_SEND& s : list.sends())
        out.push_back(s.name);
    return out;
}

TEST(saved_sends, a_send_is_added_with_its_mode_and_checksum_and_named_after_its_text)
{
    saved_sends list;
    EXPECT_EQ(list.add("01 03 00 00 00 01", true, send_checksum::modbus_crc16), 0u);
    EXPECT_EQ(list.add("AT+VERSION?\r", false, send_checksum::none), 1u);
    const std::string long_text = "一二三四五六七八九十一二三四五六七八九十一二三四五六七八九十";
    EXPECT_EQ(list.add(long_text, false, send_checksum::sum8), 2u);
    EXPECT_EQ(list.add("   ", false, send_checksum::none), 3u);
    EXPECT_FALSE(list.add("", true, send_checksum::none).has_value()) << "an empty box saves nothing";

    const std::vector<SAVED_SEND>& sends = list.sends();
    EXPECT_EQ(sends[0], (SAVED_SEND{"01 03 00 00 00 01", "01 03 00 00 00 01", true, "modbus"}));
    EXPECT_EQ(sends[1].name, "AT+VERSION?") << "a name stays on one line";
    EXPECT_EQ(sends[1].text, "AT+VERSION?\r") << "the text is sent as it was";
    EXPECT_EQ(sends[1].checksum, "none");
    EXPECT_EQ(sends[2].name, "一二三四五六七八九十一二三四五六七八九十一二三四…") << "24 characters, none split";
    EXPECT_EQ(sends[2].text, long_text);
    EXPECT_EQ(sends[3].name, "\"   \"") << "blanks show quoted";
    EXPECT_EQ(checksum_of_saved(sends[0]), send_checksum::modbus_crc16);
    EXPECT_EQ(checksum_of_saved(sends[2]), send_checksum::sum8);
    EXPECT_EQ(checksum_of_saved(SAVED_SEND{"x", "x", false, "crc99"}), send_checksum::none);
    EXPECT_EQ(checksum_of_saved(SAVED_SEND{"x", "x", false, "CCITT-False"}), send_checksum::crc16_ccitt_false);
}

TEST(saved_sends, rename_delete_and_move_keep_the_list_in_order)
{
    saved_sends list;
    for (const char* text : {"a", "b", "c"})
        list.add(text, false, send_checksum::none);
    EXPECT_TRUE(list.rename(1, "  Read register 1\n"));
    EXPECT_FALSE(list.rename(1, "   ")) << "a name of blanks keeps the old one";
    EXPECT_FALSE(list.rename(1, "Read register 1")) << "the same name changes nothing";
    EXPECT_FALSE(list.rename(3, "beyond"));
    EXPECT_TRUE(list.rename(2, std::string(100, 'n')));
    EXPECT_EQ(names(list), (std::vector<std::string>{"a", "Read register 1", std::string(SAVED_SEND_NAME_LIMIT, 'n')}));

    EXPECT_EQ(list.move(1, -1), 0u);
    EXPECT_EQ(list.move(0, -1), std::nullopt) << "the first cannot go up";
    EXPECT_EQ(list.move(2, +1), std::nullopt) << "the last cannot go down";
    EXPECT_EQ(list.move(1, +1), 2u);
    EXPECT_EQ(list.move(5, +1), std::nullopt);
    EXPECT_EQ(list.move(0, 2), std::nullopt) << "one place at a time";
    EXPECT_EQ(list.sends()[0].text, "b");
    EXPECT_EQ(list.sends()[1].text, "c");
    EXPECT_EQ(list.sends()[2].text, "a");

    EXPECT_TRUE(list.remove(1));
    EXPECT_FALSE(list.remove(2));
    EXPECT_EQ(list.size(), 2u);
    EXPECT_EQ(list.sends()[1].text, "a");
}

TEST(saved_sends, the_list_is_short_and_what_the_file_gives_is_kept_within_its_limits)
{
    saved_sends list;
    for (std::size_t i = 0; i < SAVED_SENDS_LIMIT; ++i)
        ASSERT_TRUE(list.add(std::to_string(i), false, send_checksum::none).has_value());
    EXPECT_TRUE(list.full());
    EXPECT_FALSE(list.add("one more", false, send_checksum::none).has_value());
    EXPECT_EQ(list.size(), SAVED_SENDS_LIMIT);

    std::vector<SAVED_SEND> from_file(SAVED_SENDS_LIMIT + 3, SAVED_SEND{"n", "t", true, "xor8"});
    from_file[0] = {"", "01 02", true, "modbus"};    // no name: named after its text
    from_file[1] = {"empty", "", false, "none"};     // nothing to send: not kept
    from_file[2] = {"two\nlines", "x", false, ""};
    list.assign(from_file);
    EXPECT_EQ(list.size(), SAVED_SENDS_LIMIT);
    EXPECT_EQ(list.sends()[0].name, "01 02");
    EXPECT_EQ(list.sends()[1].name, "two lines");
    EXPECT_EQ(list.sends()[2], (SAVED_SEND{"n", "t", true, "xor8"}));
}

}  // namespace
}  // namespace corvel
