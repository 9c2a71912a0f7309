// --remember: AUTO tries the rate it found last time on the port first. The rate is kept per
// port in the settings file's section of its own (app/settings); the file is written only
// when a probe found a rate other than the one kept.
#pragma once

namespace corvel::cli {

class cli_session;
struct OPTIONS;

// Before the command: gives the session the rate kept for the port (with --remember).
void recall_rate(cli_session& session, const OPTIONS& options);
// After it: keeps the rate the probe found (with --remember); a settings file that cannot
// be written is a warning, the command's own result stands.
void keep_found_rate(const cli_session& session, const OPTIONS& options);

}  // namespace corvel::cli
