#include <gtest/gtest.h>

#include "protocol/line_shortfall.hpp"

namespace corvel {
namespace {

TEST(line_shortfall, the_missing_parts_are_named_in_the_window_s_language)
{
    const LINE_SETTINGS line{14400, 7, 1, 1};
    const struct {
        unsigned missing;
        const char* chinese;
        const char* english;
    } cases[] = {
        {0, "", ""},
        {LINE_PART_STOP_BITS, "1.5位停止位", "1.5 stop bits"},
        {LINE_PART_BAUD | LINE_PART_PARITY, "波特率14400、校验位", "14400 bit/s, parity"},
        {LINE_PART_BAUD | LINE_PART_DATA_BITS | LINE_PART_PARITY | LINE_PART_STOP_BITS,
         "波特率14400、7位数据位、校验位、1.5位停止位", "14400 bit/s, 7 data bits, parity, 1.5 stop bits"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(line_parts_text(line, c.missing, interface_language::chinese), c.chinese);
        EXPECT_EQ(line_parts_text(line, c.missing, interface_language::english), c.english);
    }
    EXPECT_EQ(line_parts_text({9600, 8, 0, 2}, LINE_PART_STOP_BITS, interface_language::english), "2 stop bits");
}

// Where one and a half stop bits cannot be set the port keeps one, and that is said; of the
// other parts nothing is known.
TEST(line_shortfall, what_the_line_uses_instead_is_said_where_it_is_known)
{
    const struct {
        LINE_SETTINGS line;
        unsigned missing;
        const char* chinese;
        const char* english;
    } cases[] = {
        {{9600, 8, 0, 1}, LINE_PART_STOP_BITS, "改用1位停止位", "1 stop bit is used"},
        {{9600, 8, 0, 1}, LINE_PART_BAUD | LINE_PART_STOP_BITS, "改用1位停止位", "1 stop bit is used"},
        {{9600, 8, 0, 1}, LINE_PART_BAUD, "", ""},
        {{9600, 8, 0, 2}, LINE_PART_STOP_BITS, "", ""},
        {{9600, 8, 0, 1}, 0, "", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(line_in_use_text(c.line, c.missing, interface_language::chinese), c.chinese);
        EXPECT_EQ(line_in_use_text(c.line, c.missing, interface_language::english), c.english);
    }
}

TEST(line_shortfall, a_line_is_summed_up_as_the_top_row_names_it)
{
    const struct {
        LINE_SETTINGS line;
        const char* chinese;
        const char* english;
    } cases[] = {
        {{9600, 8, 0, 0}, "9600，NONE，8，1", "9600, NONE, 8, 1"},
        {{1024000, 7, 1, 1}, "1024000，ODD，7，1.5", "1024000, ODD, 7, 1.5"},
        {{115200, 8, 2, 2}, "115200，EVEN，8，2", "115200, EVEN, 8, 2"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(line_summary(c.line, interface_language::chinese), c.chinese);
        EXPECT_EQ(line_summary(c.line, interface_language::english), c.english);
    }
}

}  // namespace
}  // namespace corvel
