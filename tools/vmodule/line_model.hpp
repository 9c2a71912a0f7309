// The serial line as the virtual module sees it: the line format the tool has set on the
// pseudo-terminal, the format the module listens on (from its serial-side configuration),
// and how long bytes take on the line.
//
// How the module's serial-side codes map to a line format (protocol/code_tables.hpp):
//   uart_rate_code      a rate of UART_RATE_CODES; other codes -> no line
//   uart_parity_code    a parity of UART_PARITY_CODES; other codes -> no line
//   uart_data_bits      the word length including the parity bit, as the module's UART
//                       counts it: 8 = 8N or 7E/7O, 9 = 8E/8O; 9 without parity has no
//                       PC counterpart
//   uart_stop_code      one or two; one and a half has no counterpart on a terminal
// "No line" means the module hears only garbage whatever the tool sets.
//
// A pseudo-terminal keeps the rate (custom rates included) and the stop bits the tool sets,
// but Linux forces 8 data bits and no parity on it whatever is asked. So the tool and the
// module hear each other when their rates and stop bits agree; data bits and parity count
// only for the line time of a character.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>

#include "protocol/device_params.hpp"
#include "protocol/line_time.hpp"
#include "protocol/link_interfaces.hpp"
#include "protocol/traffic_record.hpp"  // line_format_text, "9600 8N1", for the module's log

namespace corvel {

// Values of LINE_SETTINGS fields that no terminal reports: a line with one of them is never
// matched (mark/space parity, an unknown parity or stop code).
inline constexpr std::uint8_t NO_PARITY_MATCH = 3;
inline constexpr std::uint8_t NO_STOP_MATCH = 3;

// The line format currently set on the terminal whose master or slave side is `fd`
// (custom rates included); baud 0 when it cannot be read.
LINE_SETTINGS read_line_settings(int fd);

// True when a tool at line `tool` (as the terminal reports it) hears a module at line
// `module` (and vice versa): the module's line exists and the rates and stop bits agree.
bool lines_match(const LINE_SETTINGS& tool, const LINE_SETTINGS& module);

// The line the module's serial-side configuration describes.
LINE_SETTINGS line_of_params(const DEVICE_PARAMS& params);

// Stores `line` as the serial side of `params`; false when the configuration cannot express
// it (rate not in the module's list, one and a half stop bits).
bool set_params_line(DEVICE_PARAMS& params, const LINE_SETTINGS& line);

}  // namespace corvel
