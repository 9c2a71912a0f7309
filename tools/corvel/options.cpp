#include "tools/corvel/options.hpp"

#include <algorithm>
#include <cctype>

#include "protocol/device_params.hpp"
#include "tools/corvel/commands.hpp"

namespace corvel::cli {

namespace {

// "AUTO or one of 1200, 2400, ..., 1024000": the rates of the PC-side list.
std::string baud_choices()
{
    std::string text = "AUTO or one of ";
    for (const std::uint32_t rate : UART_RATES)
        text += std::to_string(rate) + (rate == UART_RATES.back() ? "" : ", ");
    return text;
}

std::string lower(std::string s)
{
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return s;
}

bool parse_baud(const std::string& text, OPTIONS& o)
{
    if (lower(text) == "auto") {
        o.auto_baud = true;
        return true;
    }
    for (const std::uint32_t rate : UART_RATES)
        if (text == std::to_string(rate)) {
            o.auto_baud = false;
            o.line.baud = static_cast<std::int32_t>(rate);
            return true;
        }
    return false;
}

}  // namespace

std::optional<OPTIONS> parse_options(const std::vector<std::string>& args, std::string& error)
{
    OPTIONS o;
    std::size_t i = 0;
    auto value_of = [&](const std::string& option) -> std::optional<std::string> {
        if (i + 1 >= args.size()) {
            error = option + " needs a value";
            return std::nullopt;
        }
        return args[++i];
    };
    for (; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (a == "-h" || a == "--help") {
            o.help = true;
            return o;
        }
        if (a.rfind("--", 0) != 0 || a == "--")
            break;
        auto v = value_of(a);
        if (!v)
            return std::nullopt;
        if (a == "--port") {
            if (v->empty()) {
                error = "--port needs a port name";
                return std::nullopt;
            }
            o.port = *v;
        } else if (a == "--baud") {
            if (!parse_baud(*v, o)) {
                error = "--baud takes " + baud_choices();
                return std::nullopt;
            }
        } else if (a == "--data-bits") {
            if (*v != "7" && *v != "8") {
                error = "--data-bits takes 7 or 8";
                return std::nullopt;
            }
            o.line.data_bits = static_cast<std::uint8_t>(*v == "7" ? 7 : 8);
        } else if (a == "--parity") {
            const std::string p = lower(*v);
            if (p == "none")
                o.line.parity = 0;
            else if (p == "odd")
                o.line.parity = 1;
            else if (p == "even")
                o.line.parity = 2;
            else {
                error = "--parity takes none, odd or even";
                return std::nullopt;
            }
        } else if (a == "--stop") {
            if (*v == "1")
                o.line.stop_bits = 0;
            else if (*v == "1.5")
                o.line.stop_bits = 1;
            else if (*v == "2")
                o.line.stop_bits = 2;
            else {
                error = "--stop takes 1, 1.5 or 2";
                return std::nullopt;
            }
        } else {
            error = "unknown option " + a;
            return std::nullopt;
        }
    }
    if (i < args.size() && args[i] == "--")
        ++i;
    if (i >= args.size()) {
        error = "no command given";
        return std::nullopt;
    }
    o.command = args[i++];
    o.arguments.assign(args.begin() + static_cast<std::ptrdiff_t>(i), args.end());
    const COMMAND* command = find_command(o.command);
    if (!command) {
        error = "unknown command " + o.command;
        return std::nullopt;
    }
    if (o.arguments.size() < command->min_arguments || o.arguments.size() > command->max_arguments) {
        error = "usage: corvel [options] " + std::string(command->synopsis);
        return std::nullopt;
    }
    return o;
}

std::string usage_text()
{
    std::string text =
        "usage: corvel [--port COMn|PATH] [--baud AUTO|RATE] [--data-bits 7|8]\n"
        "              [--parity none|odd|even] [--stop 1|1.5|2] COMMAND\n"
        "\n"
        "Talks to a CAN-bus to serial-port converter module.\n"
        "Defaults: --port COM1 --baud AUTO --data-bits 8 --parity none --stop 1.\n"
        "With AUTO the module's rate is found first by probing 16 rates.\n"
        "\n"
        "commands:\n";
    for (const COMMAND& c : commands()) {
        std::string line = "  " + std::string(c.synopsis);
        if (line.size() < 24)
            line.resize(24, ' ');
        else
            line += "  ";
        text += line + c.summary + "\n";
    }
    text +=
        "\n"
        "exit status: 0 done, 1 the module did not complete the command,\n"
        "             2 usage, file or port error\n";
    return text;
}

}  // namespace corvel::cli
