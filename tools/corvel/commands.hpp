// The commands of corvel. Each command is a function over a cli_session, listed in the table
// of commands.cpp; a new command lives in a file of its own and adds one line there.
#pragma once

#include <cstddef>
#include <span>
#include <string_view>

namespace corvel::cli {

class cli_session;
struct OPTIONS;

// Exit statuses.
inline constexpr int EXIT_DONE = 0;           // the command was done
inline constexpr int EXIT_NOT_COMPLETED = 1;  // the module did not complete it
inline constexpr int EXIT_USAGE = 2;          // usage, file or port error

struct COMMAND {
    const char* name;
    const char* synopsis;  // as the usage shows it: "save FILE|-"
    const char* summary;
    std::size_t min_arguments;
    std::size_t max_arguments;
    // Checks the command's arguments and input before anything is opened or sent; gives
    // EXIT_DONE or an exit status (having said why on stderr).
    int (*prepare)(cli_session& session, const OPTIONS& options);
    // Runs the command over the session (opening the port is part of it); gives the exit
    // status.
    int (*run)(cli_session& session, const OPTIONS& options);
};

std::span<const COMMAND> commands();
const COMMAND* find_command(std::string_view name);

}  // namespace corvel::cli
