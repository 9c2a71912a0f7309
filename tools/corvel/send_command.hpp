// corvel send: the test console's send for scripts. The bytes (HEX, or --text TEXT as they
// are) with the checksum of --checksum behind them go to the port once, or every --repeat-ms
// milliseconds --count times, through the link's queue as the window's console sends them;
// then corvel listens for --listen-ms and prints each delivery that came back from the first
// send on, with its time after that send:
//
//   12.402  01 03 02 00 2A 38 5F
//
// (--json: {"sent": "01 03 00 00 00 01 84 0A", "sends": 1, "received": [{"ms": 12.402,
// "bytes": "01 03 02 00 2A 38 5F"}]}). Nothing came back: exit status 1 (no_answer); the
// line took none of a send (the queue is full): 1 too, having said so.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "tools/corvel/job_task.hpp"

namespace corvel::cli {

class cli_session;
struct OPTIONS;

// The bytes a send of these options sends, checksum included; none, with `error` set, when
// the HEX cannot be read or the bytes do not fit one send.
std::optional<std::vector<std::uint8_t>> send_bytes(const OPTIONS& options, std::string& error);

int prepare_send_command(const OPTIONS& options);
job_task run_send(cli_session& session, const OPTIONS& options);

}  // namespace corvel::cli
