#include "window/dialog_template.hpp"

namespace corvel {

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
