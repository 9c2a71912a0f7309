// What a recording of a connection holds: one record per event on the link, with its time.
// Bytes the tool queued to go out and each delivery of received bytes are records of their
// own, and so is every change of the line (its rate and format, the port opened, closed,
// opened again or lost), so that a reader knows at which line each byte travelled.
//
// A change of the line is a status record whose data is a short text:
//   open DEVICE          the port was opened (DEVICE as the tool opened it)
//   line RATE DPS        the line was set: RATE bit/s, D data bits, P parity (N none, O odd,
//                        E even), S stop bits (1, 1.5 or 2), as in "line 115200 8N1"
//   close                the port was closed
//   reopen               the port was opened again
//   reopen failed CODE   it could not be opened again (CODE: the system's error code)
//   lost REASON          the open port went away (an adapter unplugged)
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "protocol/link_interfaces.hpp"

namespace corvel {

// The event types, as the serial link type of the recording files numbers them.
enum class traffic_event : std::uint8_t {
    status = 0x00,    // a change of the line: the data is a status text
    sent = 0x01,      // bytes the tool queued to go out, as one write
    received = 0x02,  // one delivery of received bytes
};

struct TRAFFIC_RECORD {
    std::int64_t time_us = 0;   // microseconds since 1970-01-01 00:00 UTC
    std::uint8_t event = 0;     // a traffic_event, or another event type of the link type
    std::vector<std::uint8_t> data;
    bool is(traffic_event e) const { return event == static_cast<std::uint8_t>(e); }
    friend bool operator==(const TRAFFIC_RECORD&, const TRAFFIC_RECORD&) = default;
};

// A line as its status text names it: "115200 8N1" (the parity by its list item's first letter,
// the stop bits by their word; "?" for a value no list shows).
std::string line_format_text(const LINE_SETTINGS& line);

// The status texts.
std::string open_status(std::string_view device);
std::string line_status(const LINE_SETTINGS& line);  // "line " and line_format_text
inline constexpr std::string_view CLOSE_STATUS = "close";
std::string reopen_status(int code);  // "reopen" for 0
std::string lost_status(std::string_view reason);

// A status text taken apart.
struct TRAFFIC_STATUS {
    enum class kind { open, line, close, reopen, reopen_failed, lost, unknown };
    kind what = kind::unknown;
    LINE_SETTINGS line;   // kind::line
    int code = 0;         // kind::reopen_failed
    std::string text;     // kind::open: the device; kind::lost: the reason
};
TRAFFIC_STATUS parse_status(std::string_view text);

}  // namespace corvel
