#include "window/console_fit.hpp"

#include <algorithm>

namespace corvel {

CONSOLE_FIT console_fit(const CONSOLE_SPACE& space)
{
    CONSOLE_FIT fit{space.log_height, space.bottom_margin};
    int excess = space.window_height - space.available_height;
    const int from_log = std::clamp(excess, 0, std::max(0, space.log_height - space.log_least));
    fit.log_height -= from_log;
    excess -= from_log;
    fit.bottom_margin -= std::clamp(excess, 0, std::max(0, space.bottom_margin - space.margin_least));
    return fit;
}

int fitting_window_top(int top, int window_height, int available_top, int available_height)
{
    return std::max(available_top, std::min(top, available_top + available_height - window_height));
}

}  // namespace corvel
