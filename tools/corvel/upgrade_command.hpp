// corvel upgrade FILE: replaces the module's firmware with the image in FILE.
#pragma once

#include "tools/corvel/job_task.hpp"

namespace corvel::cli {

class cli_session;
struct OPTIONS;

// Loads and checks the image before any port is opened: a file that cannot be an image ends
// here with its message and EXIT_USAGE.
int prepare_upgrade(const OPTIONS& options);
// Connects (probing with AUTO), gives the link to the upgrade, runs the transfer and gives
// the link back with the main line settings: EXIT_DONE on "Upgrade success",
// EXIT_NOT_COMPLETED on an upgrade failure, EXIT_USAGE on a port error.
job_task run_upgrade(cli_session& session, const OPTIONS& options);

}  // namespace corvel::cli
