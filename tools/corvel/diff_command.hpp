// corvel diff FILE: what differs between the module's configuration and the fields a profile
// names (what a save of the file would change).
#pragma once

#include "tools/corvel/job_task.hpp"

namespace corvel::cli {

class cli_session;
struct OPTIONS;

int prepare_diff(const OPTIONS& options);
job_task run_diff(cli_session& session, const OPTIONS& options);

}  // namespace corvel::cli
