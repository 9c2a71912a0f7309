// The unfolded console on screens of every height: the send row stays on the screen, the log
// gives up height first, and a window that fits is left as its template places it.
#include <gtest/gtest.h>

#include "window/console_fit.hpp"

namespace corvel {
namespace {

TEST(console_fit, the_log_gives_up_height_first_then_the_margin_below_the_send_row)
{
    // The unfolded window of the field trial: 802 pixels, a log of 94, 20 below the send row;
    // the log keeps at least one line (24), the margin at least 4.
    const struct {
        int available;
        CONSOLE_FIT fit;
    } cases[] = {
        {1024, {94, 20}},  // fits as it is
        {802, {94, 20}},   // just fits
        {800, {92, 20}},
        {768, {60, 20}},
        {733, {25, 20}},
        {732, {24, 20}},   // the log at its least
        {720, {24, 8}},
        {716, {24, 4}},    // the margin at its least too
        {600, {24, 4}},    // no more to give: the window is as short as it gets
    };
    for (const auto& c : cases) {
        const CONSOLE_FIT fit = console_fit({802, 94, 24, 20, 4, c.available});
        EXPECT_EQ(fit, c.fit) << "available height " << c.available;
        const int window = 802 - (94 - fit.log_height) - (20 - fit.bottom_margin);
        EXPECT_TRUE(window <= c.available || fit == (CONSOLE_FIT{24, 4})) << c.available;
    }
    // A log already shorter than its least gives nothing.
    EXPECT_EQ(console_fit({500, 10, 24, 20, 4, 480}), (CONSOLE_FIT{10, 4}));
}

TEST(console_fit, the_window_moves_up_only_as_far_as_it_must_and_never_above_the_screen)
{
    const struct {
        int top, height, available_top, available_height;
        int expected;
    } cases[] = {
        {41, 639, 0, 800, 41},   // fits where it is
        {41, 800, 0, 800, 0},    // as tall as the screen: to its top
        {153, 802, 0, 1024, 153},
        {300, 802, 0, 1024, 222},  // just so far that it ends at the bottom
        {100, 760, 30, 720, 30},   // a panel above: not behind it
        {100, 900, 0, 720, 0},     // taller than the screen: its top stays on the screen
    };
    for (const auto& c : cases)
        EXPECT_EQ(fitting_window_top(c.top, c.height, c.available_top, c.available_height), c.expected)
            << c.top << " " << c.height;
}

}  // namespace
}  // namespace corvel
