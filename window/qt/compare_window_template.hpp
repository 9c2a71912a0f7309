// The comparison's window: a line that sums it up, the table of the fields that differ
// (field, the module's value, the window's value) and Close. Its texts are the tool's own and
// are set in the window's language each time it shows a comparison.
#pragma once

#include "kit/dialog_template.hpp"

namespace corvel::compare_controls {

enum : int { summary_label = 3001, difference_list = 3002, close_button = 3003 };

}  // namespace corvel::compare_controls

namespace corvel {

namespace compare_window_rows {
using k = control_kind;
using namespace compare_controls;
inline constexpr CONTROL_TEMPLATE controls[] = {
    // The summary also describes the table to a screen reader (a table takes no label).
    {summary_label, k::label, 7, 6, 326, 10, {}, "summary_label"},
    {difference_list, k::report_list, 7, 18, 326, 174, {}, "difference_list"},
    {close_button, k::push_button, 283, 197, 50, 14, {}, "close_button"},
};
}  // namespace compare_window_rows

inline constexpr DIALOG_TEMPLATE COMPARE_WINDOW_TEMPLATE{"compare_window", 340, 217, compare_window_rows::controls};

}  // namespace corvel
