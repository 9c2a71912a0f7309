// The configuration commands: probe, read, save, restart, factory-reset; and the profile a
// save or a diff takes, read once for every port.
#pragma once

#include <nlohmann/json.hpp>

#include <string>
#include <vector>

#include "tools/corvel/job_task.hpp"
#include "profile/params_diff.hpp"

namespace corvel::cli {

class cli_session;
struct OPTIONS;

// The profile of this run (the file argument), taken and checked by prepare_profile.
struct PROFILE_FILE {
    std::string source;  // the path, or "standard input"
    nlohmann::json content;
};
int prepare_profile(const OPTIONS& options);
const PROFILE_FILE& profile_file();

// The profile laid over the module's configuration `module` into `merged`, as save writes
// it and diff compares it: EXIT_DONE, or EXIT_USAGE having said why and "; " + `consequence`
// (a refused file, or values the window cannot show without --force). Notes on the identity
// are said either way.
int merged_profile(cli_session& session, const DEVICE_PARAMS& module, DEVICE_PARAMS& merged,
                   const std::string& consequence);

// Differences as JSON: a list of {"field", first_name: value, second_name: value}.
nlohmann::ordered_json differences_json(const std::vector<FIELD_DIFFERENCE>& differences, const char* first_name,
                                        const char* second_name);

// Data for standard output, and what a lost acknowledgement may have left behind.
job_task run_probe(cli_session& session, const OPTIONS& options);
job_task run_read(cli_session& session, const OPTIONS& options);
job_task run_save(cli_session& session, const OPTIONS& options);
job_task run_restart(cli_session& session, const OPTIONS& options);
job_task run_factory_reset(cli_session& session, const OPTIONS& options);

}  // namespace corvel::cli
