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

std::string type_name(unsigned type, interface_language language)
{
    return row_text(FILTER_TYPE_ROWS[static_cast<std::size_t>(position_of(FILTER_TYPE_CODES, type))].text, language);
}

FILTER_LIST filter_list_of(const DEVICE_PARAMS& params)
{
    FILTER_LIST list;
    for (const FILTER_ENTRY& entry : params.filters)
        if (entry.type != 0)
            list.entries[list.count++] = {code_at(FILTER_TYPE_CODES, position_of(FILTER_TYPE_CODES, entry.type)),
                                          entry.acceptance, entry.mask};
    return list;
}

std::array<bool, FILTER_COUNT> changed_rows(const FILTER_LIST& before, const FILTER_LIST& after)
{
    std::array<bool, FILTER_COUNT> changed{};
    for (std::size_t r = 0; r < after.count && r < FILTER_COUNT; ++r)
        changed[r] = r >= before.count || before.entries[r] != after.entries[r];
    return changed;
}

FILTER_LIST import_filters(const FILTER_LIST& table, const DEVICE_PARAMS& shown, const DEVICE_PARAMS& imported)
{
    return shown.filters == imported.filters ? table : filter_list_of(imported);
}

void collect_filters(const FILTER_LIST& list, DEVICE_PARAMS& params)
{
    params.filters = {};
    for (std::size_t i = 0; i < list.count && i < FILTER_COUNT; ++i)
        params.filters[i] = list.entries[i];
}

bool add_filter(FILTER_LIST& list, const FILTER_ENTRY& entry)
{
    if (list.count >= FILTER_COUNT)
        return false;
    list.entries[list.count++] = entry;
    return true;
}

void delete_filter(FILTER_LIST& list, std::size_t row)
{
    if (row >= list.count)
        return;
    for (std::size_t i = row; i + 1 < list.count; ++i)
        list.entries[i] = list.entries[i + 1];
    list.entries[--list.count] = {};
}

FILTER_ROW row_texts(const FILTER_LIST& list, std::size_t row, interface_language language)
{
    const FILTER_ENTRY& entry = list.entries[row];
    return {std::to_string(row + 1), type_name(entry.type, language), code_text(entry.acceptance),
            code_text(entry.mask)};
}

FILTER_EDITOR_VALUES editor_prefill(const FILTER_ENTRY& entry)
{
    // A type the editor does not list (0) selects nothing.
    return {static_cast<std::uint8_t>(position_of(EDITOR_TYPE_CODES, entry.type)), entry.acceptance, entry.mask};
}

FILTER_EDITOR_VALUES editor_prefill_for_add(const FILTER_LIST& list)
{
    if (list.count == 0)
        return {0, 1, 1};  // the first type, standard
    return editor_prefill(list.entries[list.count - 1]);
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
    check.values.editor_type = code_at(EDITOR_TYPE_CODES, type_position);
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
