// How the unfolded test console fits a screen that is not tall enough for the window as its
// template places it: the log gives up height, down to its least (one line of text), and then
// the margin below the send row narrows, so that the send row stays on the screen; and the
// window moves up as far as it must to end above the screen's bottom. Heights in pixels.
#pragma once

namespace corvel {

struct CONSOLE_SPACE {
    int window_height = 0;     // the unfolded window as the template places it, frame included
    int log_height = 0;        // the log as the template places it
    int log_least = 0;         // the least the log may have
    int bottom_margin = 0;     // below the send row, as the template places it
    int margin_least = 0;      // the least the margin may have
    int available_height = 0;  // the height of the screen that windows may take
};

struct CONSOLE_FIT {
    int log_height = 0;
    int bottom_margin = 0;
    friend bool operator==(const CONSOLE_FIT&, const CONSOLE_FIT&) = default;
};

// The log and the margin that fit `space` (the template's own where it fits as it is).
CONSOLE_FIT console_fit(const CONSOLE_SPACE& space);

// Where the window's top (frame included) goes so that it ends above the bottom of the
// screen's available area, moving up no further than that area's top; `top` where it fits.
int fitting_window_top(int top, int window_height, int available_top, int available_height);

}  // namespace corvel
