// The parts of the PC side's line format that the platform could not set (Linux has no 1.5
// stop bits, a driver may refuse a rate), named in the window's language.
#pragma once

#include <string>

#include "lang/lang.hpp"
#include "protocol/link_interfaces.hpp"

namespace corvel {

// Parts of a line format, as bits of a set.
enum line_part : unsigned {
    LINE_PART_BAUD = 1,
    LINE_PART_DATA_BITS = 2,
    LINE_PART_PARITY = 4,
    LINE_PART_STOP_BITS = 8,
};

// The parts `missing` of `line` as one text, such as "1.5 stop bits" or "1.5位停止位"
// in `language`; empty when nothing is missing.
std::string line_parts_text(const LINE_SETTINGS& line, unsigned missing, interface_language language);

// What the line uses instead of a part it could not set, where that is known: "1 stop bit is
// used" for one and a half stop bits; empty otherwise.
std::string line_in_use_text(const LINE_SETTINGS& line, unsigned missing, interface_language language);

// The whole line as the window's top row names it, rate, parity, data bits and stop bits:
// "9600, NONE, 8, 1" (the separator "，" in Chinese).
std::string line_summary(const LINE_SETTINGS& line, interface_language language);

}  // namespace corvel
