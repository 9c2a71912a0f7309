#include "tools/corvel/commands.hpp"

#include "tools/corvel/config_commands.hpp"
#include "tools/corvel/upgrade_command.hpp"

namespace corvel::cli {

namespace {

const COMMAND COMMANDS[] = {
    {"probe", "probe", "find the module's rate and model", 0, 0, nullptr, run_probe},
    {"read", "read", "print the identity and the whole configuration as JSON", 0, 0, nullptr, run_read},
    {"save", "save FILE|-", "write the configuration of a JSON file (- for standard input)", 1, 1,
     prepare_save, run_save},
    {"restart", "restart", "restart the module", 0, 0, nullptr, run_restart},
    {"factory-reset", "factory-reset", "restore the module's factory settings", 0, 0, nullptr,
     run_factory_reset},
    {"upgrade", "upgrade FILE", "replace the module's firmware with the image in FILE", 1, 1, prepare_upgrade,
     run_upgrade},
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

}  // namespace corvel::cli
