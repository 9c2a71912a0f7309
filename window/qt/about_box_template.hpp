// Template 100: the about box, 170 x 62 dialog units, caption "About" in both languages.
#pragma once

#include "kit/dialog_template.hpp"

namespace corvel {

namespace about_box_rows {
using k = control_kind;
inline constexpr CONTROL_TEMPLATE controls[] = {
    {NO_CONTROL, k::picture_label, 14, 14, 20, 20, {}, "icon"},
    {NO_CONTROL, k::label, 42, 14, 114, 8, {}, "version_label"},
    {NO_CONTROL, k::label, 42, 26, 114, 8, {}, "rights_label"},
    {1, k::push_button, 113, 41, 50, 14, {nullptr, "OK"}, "ok_button"},
};
}  // namespace about_box_rows

inline constexpr DIALOG_TEMPLATE ABOUT_BOX_TEMPLATE{"about_box", 170, 62, about_box_rows::controls};

}  // namespace corvel
