// --remember: AUTO tries the rate it found last time on the port first. The rate is kept per
// device in the settings file's section of its own (app/settings), under the device's lasting
// identity (rate_key); the file is written only when a probe found a rate other than the one
// kept.
#pragma once

#include <string>

namespace corvel::cli {

class cli_session;
struct OPTIONS;

// The key of a port's rate: the lasting name of the adapter it names (by-id, else by-path),
// else its device (links followed), else the name as given (COMn when it is one).
std::string rate_key(const std::string& port);

// Before the command: gives the session the rate kept for the port (with --remember).
void recall_rate(cli_session& session, const OPTIONS& options);
// After it: keeps the rate the probe found (with --remember); a settings file that cannot
// be written is a warning, the command's own result stands.
void keep_found_rate(const cli_session& session, const OPTIONS& options);

}  // namespace corvel::cli
