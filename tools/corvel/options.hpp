// The command line of corvel: PC-side line options, then a command and its arguments.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "protocol/link_interfaces.hpp"

namespace corvel::cli {

struct OPTIONS {
    std::string port = "COM1";          // COMn or a device path
    bool auto_baud = true;              // --baud AUTO: probe first
    LINE_SETTINGS line{9600, 8, 0, 0};  // baud is used only without AUTO
    std::string command;                // probe, read, save, restart, factory-reset, ...
    std::vector<std::string> arguments; // what follows the command
    bool help = false;
};

// Parses argv[1..]; on a usage error gives no value and sets `error`.
std::optional<OPTIONS> parse_options(const std::vector<std::string>& args, std::string& error);

// The usage text (options and every command).
std::string usage_text();

}  // namespace corvel::cli
