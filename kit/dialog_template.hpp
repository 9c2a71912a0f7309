// Window templates: every window lists its controls as rows of a table (control number,
// kind, place in dialog units, text, hidden), and the shell builds the widgets from them.
// Dialog units are converted to pixels with the dialog font's metrics, as dialog templates
// are: a horizontal unit is a quarter of the font's average character width, a vertical
// unit an eighth of its height, so a window keeps its proportions with any font and DPI.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "lang/lang.hpp"

namespace corvel {

enum class control_kind {
    label,           // static text, left-aligned
    label_right,     // static text, right-aligned
    value_field,     // sunken static text showing a value
    status_line,     // the status line: green static text
    group_box,
    combo,           // drop-down list; the template height is the height of the open list
    edit,            // single-line edit
    read_only_edit,  // single-line edit that only shows a text
    log,             // multi-line read-only edit with a vertical scroll bar
    push_button,
    picture_button,  // push button with a picture beside its text
    check_box,
    horizontal_line,
    fold_arrows,     // a small vertical scroll bar of which only the two arrows are used
    report_list,     // list in report view: columns, grid lines, full-row selection
    progress_bar,
    picture_label,   // a picture (the window's icon)
    spin_box,        // a whole number with up and down arrows
    item_list,       // a plain list of items, one column, single selection
};

// A control's text: an entry of current_texts (read when the text is set), or a fixed text
// that is the same in both languages, or nothing.
struct TEMPLATE_TEXT {
    std::string lang::*entry = nullptr;
    std::string_view fixed{};

    std::string text() const { return entry != nullptr ? current_texts.*entry : std::string(fixed); }
};

inline constexpr int NO_CONTROL = -1;  // a control without a number (a caption or a line)

struct CONTROL_TEMPLATE {
    int id;                   // control number; NO_CONTROL for static captions and lines
    control_kind kind;
    int x, y, width, height;  // dialog units
    TEMPLATE_TEXT text;
    std::string_view name;    // the control's role: its object name
    bool hidden = false;
    int caption_of = NO_CONTROL;  // for a caption: the control it names (it is that control's label)
};

struct DIALOG_TEMPLATE {
    std::string_view name;
    int width, height;  // client area, dialog units
    std::span<const CONTROL_TEMPLATE> controls;
};

// Dialog base units of a font: the average width of the 52 Latin letters, rounded as dialog
// templates round it, and the font's height, in pixels.
struct DIALOG_BASE_UNITS {
    int x = 0;
    int y = 0;
};
constexpr DIALOG_BASE_UNITS dialog_base_units(int letters_width, int font_height)
{
    return {(letters_width / 26 + 1) / 2, font_height};
}

// value * numerator / denominator rounded to nearest, halves away from zero.
constexpr int mul_div(int value, int numerator, int denominator)
{
    const long long product = static_cast<long long>(value) * numerator;
    const long long half = denominator / 2;
    return static_cast<int>(product >= 0 ? (product + half) / denominator : (product - half) / denominator);
}
constexpr int dialog_x(int units, DIALOG_BASE_UNITS base) { return mul_div(units, base.x, 4); }
constexpr int dialog_y(int units, DIALOG_BASE_UNITS base) { return mul_div(units, base.y, 8); }

// Widths of a list's columns in `available` pixels: each at least what its heading and its
// widest content need (`needed`), and the room left shared so that the columns keep the
// proportions of `classic` as far as their needs allow. The widths add up to `available`
// when the needs fit; otherwise each column gets just what it needs.
std::vector<int> fit_columns(std::span<const int> needed, std::span<const int> classic, int available);

// The row of control `id`, or null.
const CONTROL_TEMPLATE* find_control(const DIALOG_TEMPLATE& dialog, int id);
// The row named `name`, or null.
const CONTROL_TEMPLATE* find_control(const DIALOG_TEMPLATE& dialog, std::string_view name);

}  // namespace corvel
