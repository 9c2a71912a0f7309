#include "tools/corvel/commands.hpp"

#include <filesystem>

#include "protocol/code_tables.hpp"
#include "tools/corvel/config_commands.hpp"
#include "tools/corvel/diff_command.hpp"
#include "tools/corvel/options.hpp"
#include "tools/corvel/port_commands.hpp"
#include "tools/corvel/run_result.hpp"
#include "tools/corvel/scan_command.hpp"
#include "tools/corvel/send_command.hpp"
#include "tools/corvel/upgrade_command.hpp"
#include "upgrade/upgrade_transfer.hpp"

namespace corvel::cli {

namespace {

const COMMAND COMMANDS[] = {
    {"probe", "probe", "find the module's rate and model (always probes)", 0, 0, nullptr, run_probe},
    {"read", "read", "print the identity and the whole configuration as JSON", 0, 0, nullptr, run_read},
    {"save", "save FILE|-", "write the configuration in a JSON file (- for standard input); what the\n"
                            "                        file leaves out keeps the module's value",
     1, 1, prepare_profile, run_save, nullptr, REASON_FILE_REFUSED},
    {"diff", "diff FILE|-", "show the fields of the file whose values the module does not hold\n"
                            "                        (exit status 0 when it holds them all, 1 when some differ)",
     1, 1, prepare_diff, run_diff, nullptr, REASON_FILE_REFUSED},
    {"restart", "restart", "restart the module", 0, 0, nullptr, run_restart},
    {"factory-reset", "factory-reset", "restore the module's factory settings", 0, 0, nullptr, run_factory_reset},
    {"upgrade", "upgrade FILE", "replace the module's firmware with the image in FILE", 1, 1, prepare_upgrade,
     run_upgrade, nullptr, REASON_IMAGE_REFUSED},
    {"send", "send HEX|--text TEXT", "send bytes as the console does (--checksum, --repeat-ms with --count)\n"
                                     "                        and print what comes back (--listen-ms, default 1000)",
     0, 1, prepare_send_command, run_send},
    {"ports", "ports [--bind COMn DEVICE]", "list the ports and their adapters (--json);\n"
                                           "                        --bind makes COMn name the adapter DEVICE across replugs",
     0, 1, prepare_ports, nullptr, run_ports},
    {"doctor", "doctor", "say why a port (--port, else every port) will not open, and the fix", 0, 0, prepare_doctor,
     nullptr, run_doctor},
    {"scan", "scan", "probe every free local port and every network port known (the ports folder,\n"
                     "                        the settings file, --port) at once; print what answers",
     0, 0, prepare_scan, nullptr, run_scan},
};

}  // namespace

std::span<const COMMAND> commands() { return COMMANDS; }

const COMMAND* find_command(std::string_view name)
{
    for (const COMMAND& c : COMMANDS)
        if (name == c.name)
            return &c;
    return nullptr;
}

std::string shell_quote(std::string_view word)
{
    const bool safe = !word.empty() && word.find_first_not_of("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ"
                                                              "0123456789_-+=./:,@%") == std::string_view::npos;
    if (safe)
        return std::string(word);
    std::string quoted = "'";
    for (const char c : word)
        quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

std::string corvel_command(const OPTIONS& o, const std::vector<std::string>& words)
{
    std::string text = "corvel --port " + shell_quote(o.port);
    if (!o.auto_baud)
        text += " --baud " + std::to_string(o.line.baud);
    if (o.line.data_bits != 8)
        text += " --data-bits " + std::to_string(o.line.data_bits);
    // Parity and stop bits by their words, where they are not the first (the default).
    if (const CODE_ROW* parity = row_of_line(UART_PARITY_CODES, o.line.parity); parity && o.line.parity != 0)
        text += " --parity " + word_of(*parity);
    if (const CODE_ROW* stop = row_of_line(UART_STOP_CODES, o.line.stop_bits); stop && o.line.stop_bits != 0)
        text += " --stop " + word_of(*stop);
    for (const std::string& w : words) {
        text += ' ';
        text += shell_quote(w);  // appended apart: GCC 12 at -O3 misreads " " + a temporary
    }
    return text;
}

std::string resume_command(const OPTIONS& options, const std::optional<std::string>& file)
{
    OPTIONS upgrade_line;
    upgrade_line.port = options.port;
    upgrade_line.auto_baud = false;
    upgrade_line.line = TRANSFER_LINE;
    std::string image = "FILE";
    if (file) {
        std::error_code ec;
        const std::filesystem::path absolute = std::filesystem::absolute(*file, ec);
        image = ec ? *file : absolute.string();
    }
    const std::string text = corvel_command(upgrade_line, {"upgrade"});
    return text + " " + (file ? shell_quote(image) : image);
}

}  // namespace corvel::cli
