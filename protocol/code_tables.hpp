// Every value the module keeps as a code, one table per field. A row holds what the whole
// system knows of one value: the module's code, the item of the window's list that shows it
// (its position is the row's index), the profile's readable word, and for the serial line's
// values the PC side's value of the same item (LINE_SETTINGS). The window's lists and its form
// mapping, the profile's readable forms and refusals, the comparison, the values the window
// cannot show and the command line's words are all drawn from these tables; nothing else says
// what a code means.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "lang/lang.hpp"
#include "protocol/device_params.hpp"

namespace corvel {

// A text of a row: an entry of the text record, read in a language, or a fixed text that reads
// the same in both. Neither: no text.
struct ROW_TEXT {
    std::string lang::*entry = nullptr;
    std::string_view fixed = {};
};
constexpr ROW_TEXT fixed_text(std::string_view text) { return {nullptr, text}; }
constexpr ROW_TEXT entry_text(std::string lang::*entry) { return {entry, {}}; }

struct CODE_ROW {
    std::uint8_t code;      // as the module keeps it (DEVICE_PARAMS)
    ROW_TEXT text = {};     // the item of the window's list (a check box's rows have none)
    ROW_TEXT word = {};     // the profile's readable word, read in English; none when empty
    std::int32_t line = 0;  // the PC side's value of the same item: bit/s, LINE_SETTINGS' codes
};

// What a code outside the rows shows.
inline constexpr int NO_POSITION = -1;    // nothing: the list shows no selection
inline constexpr int KEEP_POSITION = -2;  // the list keeps what it shows

struct CODE_TABLE {
    std::span<const CODE_ROW> rows;  // in list order: a row's index is its position
    // The code a list that shows nothing gives: its position -1 counted as the module's numbers
    // count positions, kept as its low 8 bits (the window refuses to save such a list).
    std::uint8_t unchosen;
    int foreign = NO_POSITION;       // the position a code outside the rows shows
    std::int32_t unchosen_line = 0;  // the PC side's value of a list that shows nothing, the same way
};

// --- The serial side (the module's, and the PC's lists of the same values) ----------------

// Serial rates: code = position + 2; the PC's rate list shows "AUTO" before the same items.
inline constexpr CODE_ROW UART_RATE_ROWS[] = {
    {2, fixed_text("1200"), fixed_text("1200"), 1200},
    {3, fixed_text("2400"), fixed_text("2400"), 2400},
    {4, fixed_text("4800"), fixed_text("4800"), 4800},
    {5, fixed_text("9600"), fixed_text("9600"), 9600},
    {6, fixed_text("14400"), fixed_text("14400"), 14400},
    {7, fixed_text("19200"), fixed_text("19200"), 19200},
    {8, fixed_text("38400"), fixed_text("38400"), 38400},
    {9, fixed_text("56000"), fixed_text("56000"), 56000},
    {10, fixed_text("57600"), fixed_text("57600"), 57600},
    {11, fixed_text("115200"), fixed_text("115200"), 115200},
    {12, fixed_text("128000"), fixed_text("128000"), 128000},
    {13, fixed_text("230400"), fixed_text("230400"), 230400},
    {14, fixed_text("256000"), fixed_text("256000"), 256000},
    {15, fixed_text("460800"), fixed_text("460800"), 460800},
    {16, fixed_text("921600"), fixed_text("921600"), 921600},
    {17, fixed_text("1024000"), fixed_text("1024000"), 1024000},
};
inline constexpr CODE_TABLE UART_RATE_CODES{UART_RATE_ROWS, 1};

// Parity: the module's codes 1 none, 2 even, 3 odd; the PC's 0 none, 1 odd, 2 even. A recorded
// line names it by the item's first letter ("8N1").
inline constexpr CODE_ROW UART_PARITY_ROWS[] = {
    {1, fixed_text("NONE"), fixed_text("none"), 0},
    {3, fixed_text("ODD"), fixed_text("odd"), 1},
    {2, fixed_text("EVEN"), fixed_text("even"), 2},
};
inline constexpr CODE_TABLE UART_PARITY_CODES{UART_PARITY_ROWS, 1, KEEP_POSITION, 255};

// The module's data bits, the code being the number.
inline constexpr CODE_ROW UART_DATA_BITS_ROWS[] = {{8, fixed_text("8")}, {9, fixed_text("9")}};
inline constexpr CODE_TABLE UART_DATA_BITS_CODES{UART_DATA_BITS_ROWS, 7};

// The PC's data bits: no module code (the module's list differs); the line's value is the number.
inline constexpr CODE_ROW PC_DATA_BITS_ROWS[] = {
    {7, fixed_text("7"), fixed_text("7"), 7},
    {8, fixed_text("8"), fixed_text("8"), 8},
};
inline constexpr CODE_TABLE PC_DATA_BITS_CODES{PC_DATA_BITS_ROWS, 6, NO_POSITION, 6};

// Stop bits: the module's codes 1 one, 2 one and a half, 3 two; the PC's 0, 1, 2.
inline constexpr CODE_ROW UART_STOP_ROWS[] = {
    {1, fixed_text("1"), fixed_text("1"), 0},
    {2, fixed_text("1.5"), fixed_text("1.5"), 1},
    {3, fixed_text("2"), fixed_text("2"), 2},
};
inline constexpr CODE_TABLE UART_STOP_CODES{UART_STOP_ROWS, 0, NO_POSITION, 255};

// --- The CAN side ---------------------------------------------------------------------------

// CAN rates: sixteen fixed rates (the profile's word is kbit/s; the list is not in rate order),
// then the custom timing, which the module keeps as CUSTOM_RATE_CODE.
inline constexpr CODE_ROW CAN_RATE_ROWS[] = {
    {0, fixed_text("250k  bps"), fixed_text("250")},
    {1, fixed_text("10k   bps"), fixed_text("10")},
    {2, fixed_text("15k   bps"), fixed_text("15")},
    {3, fixed_text("20k   bps"), fixed_text("20")},
    {4, fixed_text("25k   bps"), fixed_text("25")},
    {5, fixed_text("40k   bps"), fixed_text("40")},
    {6, fixed_text("50k   bps"), fixed_text("50")},
    {7, fixed_text("80k   bps"), fixed_text("80")},
    {8, fixed_text("100k  bps"), fixed_text("100")},
    {9, fixed_text("125k  bps"), fixed_text("125")},
    {10, fixed_text("200k  bps"), fixed_text("200")},
    {11, fixed_text("400k  bps"), fixed_text("400")},
    {12, fixed_text("500k  bps"), fixed_text("500")},
    {13, fixed_text("666k  bps"), fixed_text("666")},
    {14, fixed_text("800k  bps"), fixed_text("800")},
    {15, fixed_text("1000k bps"), fixed_text("1000")},
    {CUSTOM_RATE_CODE, entry_text(&lang::item_custom_baud)},  // its rate is the timing's
};
inline constexpr CODE_TABLE CAN_RATE_CODES{CAN_RATE_ROWS, 255};

// Frame types; any code but 0 shows extended.
inline constexpr CODE_ROW FRAME_TYPE_ROWS[] = {
    {0, entry_text(&lang::item_standard), entry_text(&lang::item_standard)},
    {4, entry_text(&lang::item_extended), entry_text(&lang::item_extended)},
};
inline constexpr CODE_TABLE FRAME_TYPE_CODES{FRAME_TYPE_ROWS, 4, 1};

// The hidden filter switch: its check state is the position (0 clear, 1 checked).
inline constexpr CODE_ROW FILTER_ENABLE_ROWS[] = {{1}, {2}};
inline constexpr CODE_TABLE FILTER_ENABLE_CODES{FILTER_ENABLE_ROWS, 1};

// Filter types, the position being the type; a type above 2 shows (and is saved) as standard.
// The window's list of filters names a disabled filter "禁止" in both languages; the profile
// says "Disabled".
inline constexpr CODE_ROW FILTER_TYPE_ROWS[] = {
    {0, fixed_text("禁止"), fixed_text("Disabled")},
    {1, entry_text(&lang::item_standard), entry_text(&lang::item_standard)},
    {2, entry_text(&lang::item_extended), entry_text(&lang::item_extended)},
};
inline constexpr CODE_TABLE FILTER_TYPE_CODES{FILTER_TYPE_ROWS, 0, 1};
// The filter editor's list: the types a filter can be given (no selection gives 0).
inline constexpr CODE_TABLE EDITOR_TYPE_CODES{std::span(FILTER_TYPE_ROWS).subspan(1), 0};

// The codes a filter of each type can hold in the window: a standard frame's 11 bits, an
// extended frame's 29.
inline constexpr std::uint32_t STANDARD_CODE_MAX = 0x7FF;
inline constexpr std::uint32_t EXTENDED_CODE_MAX = 0x1FFFFFFF;

// --- The conversion -------------------------------------------------------------------------

inline constexpr CODE_ROW CONV_MODE_ROWS[] = {
    {1, entry_text(&lang::item_mode_transparent), entry_text(&lang::item_mode_transparent)},
    {2, entry_text(&lang::item_mode_transparent_id), entry_text(&lang::item_mode_transparent_id)},
    {3, entry_text(&lang::item_mode_format), entry_text(&lang::item_mode_format)},
    {4, entry_text(&lang::item_mode_modbus), entry_text(&lang::item_mode_modbus)},
    {5, entry_text(&lang::item_mode_head_tail), entry_text(&lang::item_mode_head_tail)},
};
inline constexpr CODE_TABLE CONV_MODE_CODES{CONV_MODE_ROWS, 0};

inline constexpr CODE_ROW CONV_DIRECTION_ROWS[] = {
    {1, entry_text(&lang::item_direction_both), entry_text(&lang::item_direction_both)},
    {2, entry_text(&lang::item_direction_serial_to_can), entry_text(&lang::item_direction_serial_to_can)},
    {3, entry_text(&lang::item_direction_can_to_serial), entry_text(&lang::item_direction_can_to_serial)},
};
inline constexpr CODE_TABLE CONV_DIRECTION_CODES{CONV_DIRECTION_ROWS, 0};

// Whether the CAN frame information or identifier is carried in the serial data: its check
// state is the position (0 clear, 1 checked); a code other than 1 shows clear.
inline constexpr CODE_ROW CARRY_ROWS[] = {{2}, {1}};
inline constexpr CODE_TABLE CARRY_CODES{CARRY_ROWS, 2, 0};

// Where the identifier sits in the serial data: only offset 0 is offered.
inline constexpr CODE_ROW ID_OFFSET_ROWS[] = {{0, fixed_text("0")}};
inline constexpr CODE_TABLE ID_OFFSET_CODES{ID_OFFSET_ROWS, 255};

inline constexpr CODE_ROW ID_LENGTH_ROWS[] = {
    {1, fixed_text("1")}, {2, fixed_text("2")}, {3, fixed_text("3")}, {4, fixed_text("4")}};
inline constexpr CODE_TABLE ID_LENGTH_CODES{ID_LENGTH_ROWS, 0};

// --- Reading the tables ---------------------------------------------------------------------

// The position of the custom CAN rate in its list.
inline constexpr int CUSTOM_RATE_POSITION = [] {
    for (std::size_t i = 0; i < std::size(CAN_RATE_ROWS); ++i)
        if (CAN_RATE_ROWS[i].code == CUSTOM_RATE_CODE)
            return static_cast<int>(i);
    return NO_POSITION;
}();

// The serial rates in list order (bit/s), as the lists of both sides show them.
inline constexpr auto UART_RATES = [] {
    std::array<std::uint32_t, std::size(UART_RATE_ROWS)> rates{};
    for (std::size_t i = 0; i < rates.size(); ++i)
        rates[i] = static_cast<std::uint32_t>(UART_RATE_ROWS[i].line);
    return rates;
}();

// A text of a row in `language`; empty for no text.
std::string row_text(const ROW_TEXT& text, interface_language language);
// The profile's word of a row (its English), empty for none.
std::string word_of(const CODE_ROW& row);

// The row of a code, of a PC-side value, or of a word (any case); none when no row has it.
const CODE_ROW* row_of(const CODE_TABLE& table, std::uint32_t code);
const CODE_ROW* row_of_line(const CODE_TABLE& table, std::int32_t line);
const CODE_ROW* row_of_word(const CODE_TABLE& table, std::string_view word);

// The item of a PC-side list that shows `line` in `language`: the first item for a value none shows.
std::string line_item(const CODE_TABLE& table, std::int32_t line, interface_language language);

// The code a list gives at `position` (-1 none): the row's, or the table's unchosen code; and
// the same for the PC side's value.
std::uint8_t code_at(const CODE_TABLE& table, int position);
std::int32_t line_at(const CODE_TABLE& table, int position);
// The position that shows `code`: its row's, else what the table says a code outside its rows
// shows (`shown`, the position shown now, where the list keeps it).
int position_of(const CODE_TABLE& table, std::uint32_t code, int shown = NO_POSITION);

// The codes of the rows as a person reads them: "2..17", "1 or 2", "0..15 or 50".
std::string offered_codes(const CODE_TABLE& table);

// The limit of the codes a filter of `type` holds in the window (1 standard, 2 extended).
std::uint32_t filter_code_limit(std::uint8_t type);

}  // namespace corvel
