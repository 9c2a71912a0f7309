#include "tools/corvel/diff_command.hpp"

#include <optional>
#include <string>
#include <vector>

#include "tools/corvel/cli_session.hpp"
#include "tools/corvel/commands.hpp"
#include "tools/corvel/config_commands.hpp"
#include "tools/corvel/run_result.hpp"
#include "profile/params_diff.hpp"
#include "profile/params_json.hpp"

namespace corvel::cli {

namespace {

// "can_id: module 0x123, file 0x555", one line per field.
std::string differences_text(const std::vector<FIELD_DIFFERENCE>& differences)
{
    std::string text;
    for (const FIELD_DIFFERENCE& d : differences)
        text += d.field + ": module " + d.first + ", file " + d.second + "\n";
    return text;
}

}  // namespace

int prepare_diff(const OPTIONS& options) { return prepare_profile(options); }

job_task run_diff(cli_session& s, const OPTIONS& options)
{
    // Like diff(1): 0 the same, 1 different, 2 trouble (a module that does not answer too).
    auto trouble = [](int status) { return status == EXIT_NOT_COMPLETED ? EXIT_USAGE : status; };
    const PROFILE_FILE& file = profile_file();
    if (const int status = co_await s.connect(); status != EXIT_DONE)
        co_return trouble(status);
    if (const int status = co_await s.read_configuration(); status != EXIT_DONE)
        co_return trouble(status);
    const DEVICE_PARAMS module = s.session().params();
    // Refused as a save would refuse it: a comparison with a file that cannot be saved would
    // only hide that.
    DEVICE_PARAMS merged;
    if (const int status = merged_profile(s, module, merged, "nothing was compared"); status != EXIT_DONE)
        co_return status;
    std::vector<FIELD_DIFFERENCE> differences;
    std::string error;
    file_differences(file.content, module, differences, error);  // the file was taken above
    s.set_output(differences_json(differences, "module", "file"),
                 options.json ? std::nullopt : std::optional(differences_text(differences)));
    s.inform(differences.empty() ? "the module holds every value the file names"
                                 : std::to_string(differences.size()) + " field" +
                                       (differences.size() == 1 ? " differs" : "s differ"));
    if (differences.empty())
        co_return EXIT_DONE;
    s.set_status_word("different");
    s.set_reason(REASON_DIFFERENT);
    co_return EXIT_NOT_COMPLETED;
}

}  // namespace corvel::cli
