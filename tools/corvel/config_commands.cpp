#include "tools/corvel/config_commands.hpp"

#include <optional>
#include <string>

#include "protocol/frame.hpp"
#include "tools/corvel/cli_session.hpp"
#include "tools/corvel/commands.hpp"
#include "tools/corvel/run_result.hpp"
#include "profile/params_json.hpp"

namespace corvel::cli {

namespace {

std::optional<PROFILE_FILE>& profile_storage()
{
    static std::optional<PROFILE_FILE> file;
    return file;
}

// After a write command ended without its acknowledgement (no answer, a signal, a lost
// port): what the module may have done already.
void explain_lost_acknowledgement(cli_session& s, command_kind kind, int status)
{
    const OPTIONS& o = s.options();
    const std::optional<SENT_FRAME> last = s.trace().last_sent();
    if (!last || last->cmd != CMD_WRITE)
        return;
    const std::string lead = status == EXIT_NOT_COMPLETED ? "the module did not acknowledge the "
                                                          : "stopped before the module acknowledged the ";
    if (kind == command_kind::save) {
        s.set_status_word("not saved");
        if (status == EXIT_NOT_COMPLETED)
            s.set_reason(last->sub == SUB_COMMIT ? REASON_COMMIT_NOT_ACKNOWLEDGED : REASON_WRITE_NOT_ACKNOWLEDGED);
        if (last->sub == SUB_COMMIT)
            s.say(lead + "commit: it may have applied the new configuration all the same. "
                         "Read it back to be sure: " +
                  corvel_command(o, {"read"}));
        else
            s.say(lead + "write of chunk " + std::to_string(last->sub) +
                  "; the commit was not sent. Read the configuration back to see what the module holds: " +
                  corvel_command(o, {"read"}));
    } else if (kind == command_kind::restart || kind == command_kind::factory_reset) {
        s.say(lead + (kind == command_kind::restart ? "restart" : "factory reset") +
              ": it may have carried it out all the same. This shows whether it answers: " +
              corvel_command(o, {"probe"}));
    }
}

job_task connect_and_act(cli_session& s, command_kind kind, void (main_session::*start)())
{
    if (const int status = co_await s.connect(); status != EXIT_DONE)
        co_return status;
    const int status = co_await s.run_command(kind, start);
    if (status != EXIT_DONE)
        explain_lost_acknowledgement(s, kind, status);
    co_return status;
}

// After a save: reads the configuration back and checks that every field the file names
// holds what was sent.
job_task verify_saved(cli_session& s, const DEVICE_PARAMS& sent)
{
    if (const int status = co_await s.read_configuration(); status != EXIT_DONE) {
        const std::string& source = profile_file().source;
        s.say("the configuration was saved, but reading it back to verify it failed; this compares it "
              "with the file again: " +
              corvel_command(s.options(), {"diff", source == "standard input" ? "FILE" : source}));
        s.set_status_word("saved, not verified");
        s.set_reason(REASON_VERIFY_READ_FAILED);
        co_return status;
    }
    const std::vector<FIELD_DIFFERENCE> wrong =
        params_differences(sent, s.session().params(), named_fields(profile_file().content));
    if (wrong.empty()) {
        s.inform("verified: the module holds every value the file names");
        co_return EXIT_DONE;
    }
    std::string fields;
    for (const FIELD_DIFFERENCE& d : wrong)
        fields += (fields.empty() ? "" : ", ") + d.field + " (sent " + d.first + ", holds " + d.second + ")";
    s.say("the module acknowledged the save but holds other values than the file for " + fields);
    s.details()["differences"] = differences_json(wrong, "file", "module");
    s.set_status_word("saved, verify failed");
    s.set_reason(REASON_VALUES_DIFFER);
    co_return EXIT_NOT_COMPLETED;
}

}  // namespace

int prepare_profile(const OPTIONS& options)
{
    const std::string& path = options.arguments.at(0);
    const std::string source = path == "-" ? "standard input" : path;
    std::string error;
    std::optional<nlohmann::json> content = read_profile(path, error);
    if (!content) {
        cli_session::note(source + ": " + error + "; nothing was sent");
        return EXIT_USAGE;
    }
    profile_storage() = PROFILE_FILE{source, std::move(*content)};
    return EXIT_DONE;
}

const PROFILE_FILE& profile_file() { return profile_storage().value(); }

nlohmann::ordered_json differences_json(const std::vector<FIELD_DIFFERENCE>& differences, const char* first_name,
                                        const char* second_name)
{
    nlohmann::ordered_json list = nlohmann::ordered_json::array();
    for (const FIELD_DIFFERENCE& d : differences)
        list.push_back({{"field", d.field}, {first_name, d.first}, {second_name, d.second}});
    return list;
}

int merged_profile(cli_session& s, const DEVICE_PARAMS& module, DEVICE_PARAMS& merged, const std::string& consequence)
{
    const PROFILE_FILE& file = profile_file();
    std::string error;
    if (!merge_config(file.content, module, merged, error)) {
        s.say(file.source + ": " + error + "; " + consequence);
        s.set_reason(REASON_FILE_REFUSED);
        return EXIT_USAGE;
    }
    for (const std::string& note : config_notes(file.content, module))
        s.say(note);
    const std::vector<UNOFFERED_VALUE> unoffered = unoffered_values(module, merged);
    if (unoffered.empty())
        return EXIT_DONE;
    std::string fields;
    for (const UNOFFERED_VALUE& v : unoffered)
        fields += (fields.empty() ? "" : ", ") + unoffered_text(v);
    if (s.options().force) {
        s.say("warning: " + file.source + " sets values the window cannot show, taken as given (--force): " + fields);
        return EXIT_DONE;
    }
    // Such a value can leave the module unreachable (a serial rate it cannot run, no mode).
    s.say(file.source + " sets values the window cannot show: " + fields + "; " + consequence +
          ". A module given one may stop answering; --force takes them as given");
    s.set_reason(REASON_VALUES_NOT_OFFERED);
    return EXIT_USAGE;
}

job_task run_probe(cli_session& s, const OPTIONS&)
{
    // The probe always tries the 16 rates, whatever --baud says.
    if (const int status = co_await s.connect(true); status != EXIT_DONE)
        co_return status;
    // The model as read prints it, with its bytes where the text cannot give them.
    const nlohmann::ordered_json profile = params_to_json(s.session().params());
    nlohmann::ordered_json j;
    j["rate"] = s.probed_rate().value_or(0);
    j["model"] = profile["model"];
    if (profile.contains("model_hex"))
        j["model_hex"] = profile["model_hex"];
    s.set_output(std::move(j));
    co_return EXIT_DONE;
}

job_task run_read(cli_session& s, const OPTIONS&)
{
    if (const int status = co_await s.connect(); status != EXIT_DONE)
        co_return status;
    if (const int status = co_await s.read_configuration(); status != EXIT_DONE)
        co_return status;
    s.set_output(params_to_json(s.session().params()));
    co_return EXIT_DONE;
}

job_task run_save(cli_session& s, const OPTIONS& options)
{
    s.set_status_word("not saved");  // until the module has acknowledged the commit
    if (const int status = co_await s.connect(); status != EXIT_DONE)
        co_return status;
    // The module's own values for what the file leaves out.
    if (const int status = co_await s.read_configuration(); status != EXIT_DONE) {
        s.say("the module's configuration could not be read first, so nothing was written");
        co_return status;
    }
    const DEVICE_PARAMS module = s.session().params();
    DEVICE_PARAMS merged;
    if (const int status = merged_profile(s, module, merged, "nothing was written"); status != EXIT_DONE)
        co_return status;
    s.set_record_to_save(merged);
    const int status = co_await s.run_command(command_kind::save, &main_session::on_save_params);
    if (status != EXIT_DONE) {
        explain_lost_acknowledgement(s, command_kind::save, status);
        co_return status;
    }
    s.set_status_word({});  // saved
    if (!options.verify)
        co_return EXIT_DONE;
    co_return co_await verify_saved(s, merged);
}

job_task run_restart(cli_session& s, const OPTIONS&)
{
    return connect_and_act(s, command_kind::restart, &main_session::on_restart);
}

job_task run_factory_reset(cli_session& s, const OPTIONS&)
{
    return connect_and_act(s, command_kind::factory_reset, &main_session::on_factory_reset);
}

}  // namespace corvel::cli
