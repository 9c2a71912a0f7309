#include "window/filter_rows.hpp"

#include <cstdio>

#include "lang/c_locale_chars.hpp"

namespace corvel {

std::string code_text(std::uint32_t code)
{
    char text[12];
    std::snprintf(text, sizeof text, "%02X %02X %02X %02X", static_cast<unsigned>(code >> 24),
                  static_cast<unsigned>((code >> 16) & 0xFF), static_cast<unsigned>((code >> 8) & 0xFF),
                  static_cast<unsigned>(code & 0xFF));
    return text;
}

std::uint32_t hex_number_from_text(std::string_view text)
{
    std::size_t i = 0;
    const bool negative = skip_space_and_sign(text, i);
    if (i + 1 < text.size() && text[i] == '0' && (text[i + 1] == 'x' || text[i + 1] == 'X'))
        i += 2;   // without digits behind it, "0x" reads as 0 either way
    std::uint64_t value = 0;
    for (; i < text.size(); ++i) {
        const int digit = hex_digit_value(text[i]);
        if (digit < 0)
            break;
        value = value * 16 + static_cast<std::uint64_t>(digit);
        if (value > 0xFFFFFFFFu)
            return 0xFFFFFFFFu;   // out of range, whatever the sign
    }
    const auto magnitude = static_cast<std::uint32_t>(value);
    return negative ? static_cast<std::uint32_t>(0u - magnitude) : magnitude;
}

std::uint32_t code_from_text(std::string_view text)
{
    std::string without_blanks;
    without_blanks.reserve(text.size());
    for (const char c : text)
        if (c != ' ')
            without_blanks += c;
    return hex_number_from_text(without_blanks);
}

std::uint8_t type_from_text(std::string_view text, const FILTER_TYPE_NAMES& names)
{
    if (text == names[1])
        return 1;
    if (text == names[2])
        return 2;
    return 0;
}

std::string_view type_name(unsigned type, const FILTER_TYPE_NAMES& names)
{
    return names[type > 2 ? 1 : type];
}

void append_filter_row(FILTER_ROWS& rows, unsigned type, std::uint32_t acceptance, std::uint32_t mask,
                       const FILTER_TYPE_NAMES& names)
{
    rows.push_back({std::to_string(rows.size() + 1), std::string(type_name(type, names)), code_text(acceptance),
                    code_text(mask)});
}

void renumber_rows(FILTER_ROWS& rows)
{
    for (std::size_t i = 0; i < rows.size(); ++i)
        rows[i].number = std::to_string(i + 1);
}

FILTER_EDITOR_VALUES editor_prefill(const FILTER_ROW& row, const FILTER_TYPE_NAMES& names)
{
    // Type 1 or 2 becomes list position 0 or 1; type 0 wraps to EDITOR_NO_TYPE.
    return {static_cast<std::uint8_t>(type_from_text(row.type_name, names) - 1), code_from_text(row.acceptance),
            code_from_text(row.mask)};
}

FILTER_EDITOR_VALUES editor_prefill_for_add(const FILTER_ROWS& rows, const FILTER_TYPE_NAMES& names)
{
    if (rows.empty())
        return {0, 1, 1};
    return editor_prefill(rows.back(), names);
}

void modify_filter_row(FILTER_ROW& row, const FILTER_EDITOR_VALUES& values, const FILTER_TYPE_NAMES& names)
{
    row.type_name = type_name(values.editor_type, names);
    row.acceptance = code_text(values.editor_acceptance);
    row.mask = code_text(values.editor_mask);
}

namespace {

// The message for a code beyond the range of the type, or null when the code fits.
std::string lang::*range_message(std::uint8_t type, std::uint32_t code)
{
    if (type == 1 && code > STANDARD_CODE_MAX)
        return &lang::msg_standard_range;
    if (type == 2 && code > EXTENDED_CODE_MAX)
        return &lang::msg_extended_range;
    return nullptr;
}

}  // namespace

FILTER_EDITOR_CHECK check_editor_input(int type_position, std::string_view acceptance_text,
                                       std::string_view mask_text)
{
    FILTER_EDITOR_CHECK check;
    check.values.editor_type = static_cast<std::uint8_t>(type_position + 1);
    check.values.editor_acceptance = code_from_text(acceptance_text);
    if ((check.message = range_message(check.values.editor_type, check.values.editor_acceptance))) {
        check.focus = filter_editor_box::acceptance;
        return check;
    }
    check.values.editor_mask = code_from_text(mask_text);
    if ((check.message = range_message(check.values.editor_type, check.values.editor_mask))) {
        check.focus = filter_editor_box::mask;
        return check;
    }
    check.accepted = true;
    return check;
}

}  // namespace corvel
