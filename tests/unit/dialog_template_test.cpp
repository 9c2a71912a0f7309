#include <gtest/gtest.h>

#include <numeric>
#include <vector>

#include "kit/dialog_template.hpp"

namespace corvel {
namespace {

TEST(dialog_template, dialog_units_follow_the_font)
{
    // A font whose 52 letters are 312 pixels wide and 13 high: 6 x 13 base units.
    const DIALOG_BASE_UNITS base = dialog_base_units(312, 13);
    EXPECT_EQ(base.x, 6);
    EXPECT_EQ(base.y, 13);
    EXPECT_EQ(dialog_x(233, base), 350);  // 349.5 rounds away from zero
    EXPECT_EQ(dialog_y(168, base), 273);
}

TEST(dialog_template, columns_keep_their_proportions_within_their_needs)
{
    const std::vector<int> classic{60, 110, 135, 135};
    struct CASE {
        std::vector<int> needed;
        int available;
        std::vector<int> expected;
    } cases[] = {
        // Room for the classic widths and more: shared by their proportions.
        {{40, 60, 90, 90}, 440, {60, 110, 135, 135}},
        {{40, 60, 90, 90}, 330, {45, 82, 101, 102}},
        // A column that needs more than its share keeps its need; the rest share the room.
        {{20, 60, 120, 120}, 330, {30, 60, 120, 120}},
        {{50, 60, 120, 120}, 360, {50, 70, 120, 120}},
        // Not enough room: each column gets what it needs (the list scrolls).
        {{60, 100, 120, 120}, 300, {60, 100, 120, 120}},
    };
    for (const CASE& c : cases) {
        const std::vector<int> widths = fit_columns(c.needed, classic, c.available);
        EXPECT_EQ(widths, c.expected) << "available " << c.available;
        for (std::size_t i = 0; i < widths.size(); ++i)
            EXPECT_GE(widths[i], c.needed[i]);
        if (std::accumulate(c.needed.begin(), c.needed.end(), 0) < c.available) {
            EXPECT_EQ(std::accumulate(widths.begin(), widths.end(), 0), c.available);
        }
    }
}

}  // namespace
}  // namespace corvel
