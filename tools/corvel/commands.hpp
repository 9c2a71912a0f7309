// The commands of corvel. Each command is a coroutine over one port's cli_session, listed in
// the table of commands.cpp; a new command lives in a file of its own and adds one line there.
#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "tools/corvel/job_task.hpp"
#include "tools/corvel/run_result.hpp"

namespace corvel::cli {

class cli_session;
struct OPTIONS;

// Exit statuses.
inline constexpr int EXIT_DONE = 0;            // the command was done
inline constexpr int EXIT_NOT_COMPLETED = 1;   // the module did not complete it
inline constexpr int EXIT_USAGE = 2;           // usage, file, port or output error
inline constexpr int EXIT_SIGNAL_BASE = 128;   // + the number of the signal that stopped it

struct COMMAND {
    const char* name;
    const char* synopsis;  // as the usage shows it: "save FILE|-"
    const char* summary;
    std::size_t min_arguments;
    std::size_t max_arguments;
    // Checks the command's arguments and input once, before any port is opened or anything
    // sent; gives EXIT_DONE or an exit status (having said why on stderr).
    int (*prepare)(const OPTIONS& options);
    // Runs the command on one port's session (opening the port is part of it) and gives its
    // exit status; with several ports it runs on each of them at the same time.
    job_task (*run)(cli_session& session, const OPTIONS& options);
    // Instead of run, for the commands about the ports rather than a module (ports, doctor):
    // runs once, with no port opened by corvel, and gives the exit status.
    int (*run_here)(const OPTIONS& options) = nullptr;
    // The reason (run_result.hpp) of a refusal by prepare.
    std::string_view refusal = REASON_BAD_OPTION;
};

std::span<const COMMAND> commands();
const COMMAND* find_command(std::string_view name);

// A word as a POSIX shell reads it back: as it is when it holds only safe characters,
// otherwise in single quotes.
std::string shell_quote(std::string_view word);

// The corvel command line, ready to paste, that runs `words` on the port of the options with
// their line settings ("corvel --port COM7 --baud 9600 read").
std::string corvel_command(const OPTIONS& options, const std::vector<std::string>& words);

// The command that resumes an upgrade the module is waiting in: the port of the options at
// the transfer's 115200 bit/s 8N1, and the image `file` as an absolute path (the word FILE
// when there is none).
std::string resume_command(const OPTIONS& options, const std::optional<std::string>& file);

}  // namespace corvel::cli
