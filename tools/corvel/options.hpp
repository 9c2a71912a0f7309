// The command line of corvel: a command with its arguments, and options that set the PC side
// of the line and how much corvel says. Options may stand before or after the command and
// take their value as --opt=value or --opt value; "--" ends the options. --port may be given
// several times or name several ports separated by commas (blanks around a name are no part
// of it): the command then runs on each. Of another option given twice the last counts,
// except --bind, which binds one port and is refused twice.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "protocol/link_interfaces.hpp"
#include "window/send_checksum.hpp"

namespace corvel::cli {

enum class verbosity { quiet, normal, verbose };

// send listens this long after its last send unless --listen-ms says otherwise.
inline constexpr unsigned DEFAULT_LISTEN_MS = 1000;
inline constexpr unsigned MAX_LISTEN_MS = 3'600'000;

struct OPTIONS {
    std::string port = "COM1";          // COMn or a device path: the first (or only) port
    std::vector<std::string> ports{"COM1"};  // every port, in the order given (port is the first)
    bool auto_baud = true;              // --baud AUTO: probe first
    LINE_SETTINGS line{9600, 8, 0, 0};  // baud is used only without AUTO
    std::string command;                // probe, read, save, restart, factory-reset, upgrade
    std::vector<std::string> arguments; // what follows the command
    unsigned retries = 0;               // a probe or read that fails runs again, this many times more
    unsigned timeout_ms = 0;            // --timeout: the wait for each reply; 0 the usual COMMAND_TIMEOUT_MS
    bool force = false;                 // --force: save and diff take values the window cannot show
    bool port_given = false;            // --port was given (doctor looks at every port without it)
    std::string bind;                   // --bind COMn: ports makes COMn name the device given
    bool remember = false;              // --remember: AUTO tries the rate found last time first
    verbosity talk = verbosity::normal;
    bool json = false;                  // --json: standard output is JSON for every command
    bool verify = false;                // --verify (save): read back and check what the file names
    std::string record;                 // --record FILE: the traffic as a pcap file (tools/corvel/recordings)
    // send: the bytes as text (--text) instead of HEX, the checksum behind them, the repeat
    // (--repeat-ms with --count; 0: one send) and how long to listen after the last send.
    std::optional<std::string> text;
    send_checksum checksum = send_checksum::none;
    unsigned repeat_ms = 0;
    unsigned count = 0;
    unsigned listen_ms = DEFAULT_LISTEN_MS;
    bool help = false;
    bool version = false;
};

inline constexpr unsigned MAX_RETRIES = 100;
// --timeout takes seconds (decimals allowed) in this range.
inline constexpr unsigned MIN_TIMEOUT_MS = 100;
inline constexpr unsigned MAX_TIMEOUT_MS = 60'000;

// The options' names (without "--"): those that take a value, then the flags, in the order of
// the usage text; and the words the value options take where they are a fixed list (the
// shell completion is checked against them).
std::span<const std::string_view> value_option_names();
std::span<const std::string_view> flag_option_names();

// Parses argv[1..]; on a usage error gives no value and sets `error` (one line).
std::optional<OPTIONS> parse_options(const std::vector<std::string>& args, std::string& error);

// The text of --help and --version.
std::string usage_text();
std::string version_line();

}  // namespace corvel::cli
