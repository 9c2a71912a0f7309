#include "kit/dialog_template.hpp"

#include <numeric>

namespace corvel {

std::vector<int> fit_columns(std::span<const int> needed, std::span<const int> classic, int available)
{
    std::vector<int> widths(needed.begin(), needed.end());
    if (needed.size() != classic.size() || std::accumulate(needed.begin(), needed.end(), 0) >= available)
        return widths;
    // Columns whose need exceeds their share keep their need; the others share what is left
    // by their classic proportions. Each round fixes at least one more column.
    std::vector<bool> fixed(needed.size(), false);
    for (bool changed = true; changed;) {
        changed = false;
        int room = available;
        long long weight = 0;
        for (std::size_t i = 0; i < needed.size(); ++i)
            fixed[i] ? room -= needed[i] : weight += classic[i];
        if (weight <= 0)
            break;
        int given = 0;
        std::size_t last = needed.size();
        for (std::size_t i = 0; i < needed.size(); ++i) {
            if (fixed[i])
                continue;
            widths[i] = static_cast<int>(room * static_cast<long long>(classic[i]) / weight);
            given += widths[i];
            last = i;
            if (widths[i] < needed[i]) {
                fixed[i] = true;
                widths[i] = needed[i];
                changed = true;
            }
        }
        if (!changed && last < needed.size())
            widths[last] += room - given;  // what rounding left over
    }
    return widths;
}

const CONTROL_TEMPLATE* find_control(const DIALOG_TEMPLATE& dialog, int id)
{
    for (const CONTROL_TEMPLATE& row : dialog.controls)
        if (row.id == id && id != NO_CONTROL)
            return &row;
    return nullptr;
}

const CONTROL_TEMPLATE* find_control(const DIALOG_TEMPLATE& dialog, std::string_view name)
{
    for (const CONTROL_TEMPLATE& row : dialog.controls)
        if (row.name == name)
            return &row;
    return nullptr;
}

}  // namespace corvel
