// The filter table's rules: the list of up to 14 filters as the table shows them (numbers and
// type codes), its rows' texts ("%02X %02X %02X %02X" codes, type names of the current
// language), Add, Modify and Delete on the list, the reading of typed hexadecimal codes, and
// the filter editor's pre-fill and range check. A language switch only renders the list anew;
// no text is read back into a number.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <array>
#include <string_view>

#include "lang/lang.hpp"
#include "protocol/code_tables.hpp"
#include "protocol/device_params.hpp"

namespace corvel {

// The filters of the table, in its order. A row may hold type 0 (a disabled filter, shown
// with the name of type 0), which a save sends as it is.
struct FILTER_LIST {
    std::array<FILTER_ENTRY, FILTER_COUNT> entries{};
    std::size_t count = 0;
    friend bool operator==(const FILTER_LIST&, const FILTER_LIST&) = default;
};

// The list a configuration read shows: the used entries (type not 0) in entry order, packed;
// a type above 2 is shown, and later saved, as type 1 (standard).
FILTER_LIST filter_list_of(const DEVICE_PARAMS& params);
// The rows of `after` that differ from the row at the same place in `before` (a row `before`
// does not have counts as changed); true at index r for row r.
std::array<bool, FILTER_COUNT> changed_rows(const FILTER_LIST& before, const FILTER_LIST& after);
// A profile imported into the table: `shown` is the record the table gives (collect_filters),
// `imported` the profile laid over it. When the profile changed no filter the table stays as
// it is; otherwise it shows the imported filters as a read shows them.
FILTER_LIST import_filters(const FILTER_LIST& table, const DEVICE_PARAMS& shown, const DEVICE_PARAMS& imported);
// A save takes the list: all 14 entries emptied, then filled from the list in its order.
void collect_filters(const FILTER_LIST& list, DEVICE_PARAMS& params);
// Add: false, and nothing changed, when the list holds 14 filters already.
bool add_filter(FILTER_LIST& list, const FILTER_ENTRY& entry);
// Delete: the rows behind `row` move up one place.
void delete_filter(FILTER_LIST& list, std::size_t row);

// The texts of one row of the table.
struct FILTER_ROW {
    std::string number;       // column 0: position + 1, "%d"
    std::string type_name;    // column 1: the type's name (FILTER_TYPE_CODES)
    std::string acceptance;   // column 2: code text
    std::string mask;         // column 3: code text
    friend bool operator==(const FILTER_ROW&, const FILTER_ROW&) = default;
};
FILTER_ROW row_texts(const FILTER_LIST& list, std::size_t row, interface_language language);

// Four bytes, most significant first, two upper-case hexadecimal digits each, one blank
// between: 0x000007FF -> "00 00 07 FF".
std::string code_text(std::uint32_t code);

// A typed hexadecimal number, read as the C library reads an unsigned long in base 16 with
// a 32-bit unsigned long: leading white space, an optional sign ('-' negates modulo 2^32),
// an optional "0x", digits up to the first other character (a blank ends the number too);
// no digits give 0, more than 32 bits give 0xFFFFFFFF.
std::uint32_t hex_number_from_text(std::string_view text);

// A filter code: every blank removed, then read as hex_number_from_text does.
std::uint32_t code_from_text(std::string_view text);

// Name shown for a filter type in `language`; a type above 2 shows as standard.
std::string type_name(unsigned type, interface_language language);

// The filter editor's values: on entry the position of its type list to select
// (EDITOR_TYPE_CODES, EDITOR_NO_TYPE nothing) and the codes shown; on exit the type (0 when no
// type was selected, EDITOR_NO_TYPE when cancelled) and the accepted codes.
inline constexpr std::uint8_t EDITOR_NO_TYPE = 0xFF;
struct FILTER_EDITOR_VALUES {
    std::uint8_t editor_type = 0;
    std::uint32_t editor_acceptance = 0;
    std::uint32_t editor_mask = 0;
    friend bool operator==(const FILTER_EDITOR_VALUES&, const FILTER_EDITOR_VALUES&) = default;
};

// Pre-fill from a filter (Modify: the selected row): its type position and codes; type 0
// selects no type (EDITOR_NO_TYPE).
FILTER_EDITOR_VALUES editor_prefill(const FILTER_ENTRY& entry);
// Pre-fill for Add: from the last row, or standard with codes 1 and 1 on an empty list.
FILTER_EDITOR_VALUES editor_prefill_for_add(const FILTER_LIST& list);

// The editor's OK check of its type list position (-1 none) and its two boxes. Standard
// codes must lie in 0..0x7FF, extended codes in 0..0x1FFFFFFF; with no type selected nothing
// is checked. The acceptance code is checked before the mask is read, so a bad acceptance
// code reports only that code. A refused check names the message (an entry of `lang`, shown
// with caption_prompt) and the box that gets the focus; the editor then stays open.
enum class filter_editor_box { none, acceptance, mask };
struct FILTER_EDITOR_CHECK {
    bool accepted = false;
    FILTER_EDITOR_VALUES values;           // the editor's result; complete only when accepted
    std::string lang::*message = nullptr;  // &lang::msg_standard_range or &lang::msg_extended_range
    filter_editor_box focus = filter_editor_box::none;
};
FILTER_EDITOR_CHECK check_editor_input(int type_position, std::string_view acceptance_text,
                                       std::string_view mask_text);

}  // namespace corvel
