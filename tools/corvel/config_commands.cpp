#include "tools/corvel/config_commands.hpp"

#include <nlohmann/json.hpp>

#include <optional>
#include <string>

#include "protocol/frame.hpp"
#include "tools/corvel/cli_session.hpp"
#include "tools/corvel/commands.hpp"
#include "tools/corvel/standard_output.hpp"
#include "window/params_json.hpp"

namespace corvel::cli {

namespace {

// The configuration file of this run, taken and checked by prepare_save.
struct CONFIG_FILE {
    std::string source;  // the path, or "standard input"
    nlohmann::json content;
};
std::optional<CONFIG_FILE>& config_file()
{
    static std::optional<CONFIG_FILE> file;
    return file;
}

int print_data(const std::string& text)
{
    std::string reason;
    if (write_standard_output(text, reason))
        return EXIT_DONE;
    cli_session::note("standard output: " + reason + "; the output is lost");
    return EXIT_USAGE;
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
        if (last->sub == SUB_COMMIT)
            cli_session::note(lead + "commit: it may have applied the new configuration all the same. "
                                     "Read it back to be sure: " +
                              corvel_command(o, {"read"}));
        else
            cli_session::note(lead + "write of chunk " + std::to_string(last->sub) +
                              "; the commit was not sent. Read the configuration back to see what the module holds: " +
                              corvel_command(o, {"read"}));
    } else if (kind == command_kind::restart || kind == command_kind::factory_reset) {
        cli_session::note(lead + (kind == command_kind::restart ? "restart" : "factory reset") +
                          ": it may have carried it out all the same. This shows whether it answers: " +
                          corvel_command(o, {"probe"}));
    }
}

int connect_and_act(cli_session& s, command_kind kind, void (main_session::*start)())
{
    if (const int status = s.connect(); status != EXIT_DONE)
        return status;
    const int status = s.run_command(kind, start);
    if (status != EXIT_DONE)
        explain_lost_acknowledgement(s, kind, status);
    return status;
}

}  // namespace

int run_probe(cli_session& s, const OPTIONS&)
{
    // The probe always tries the 16 rates, whatever --baud says.
    if (const int status = s.connect(true); status != EXIT_DONE)
        return status;
    nlohmann::ordered_json j;
    j["rate"] = s.probed_rate().value_or(0);
    j["model"] = s.session().params().model;
    return print_data(j.dump(2) + "\n");
}

int run_read(cli_session& s, const OPTIONS&)
{
    if (const int status = s.connect(); status != EXIT_DONE)
        return status;
    if (const int status = s.read_configuration(); status != EXIT_DONE)
        return status;
    return print_data(params_to_json(s.session().params()).dump(2) + "\n");
}

int prepare_save(cli_session&, const OPTIONS& options)
{
    const std::string& path = options.arguments.at(0);
    const std::string source = path == "-" ? "standard input" : path;
    std::string error;
    std::optional<nlohmann::json> content = read_profile(path, error);
    if (!content) {
        cli_session::note(source + ": " + error + "; nothing was sent");
        return EXIT_USAGE;
    }
    config_file() = CONFIG_FILE{source, std::move(*content)};
    return EXIT_DONE;
}

int run_save(cli_session& s, const OPTIONS&)
{
    const CONFIG_FILE& file = config_file().value();
    if (const int status = s.connect(); status != EXIT_DONE)
        return status;
    // The module's own values for what the file leaves out.
    if (const int status = s.read_configuration(); status != EXIT_DONE) {
        cli_session::note("the module's configuration could not be read first, so nothing was written");
        return status;
    }
    const DEVICE_PARAMS& module = s.session().params();
    DEVICE_PARAMS merged;
    std::string error;
    if (!merge_config(file.content, module, merged, error)) {
        cli_session::note(file.source + ": " + error + "; nothing was written");
        return EXIT_USAGE;
    }
    for (const std::string& note : config_notes(file.content, module, merged))
        cli_session::note(note);
    s.set_record_to_save(merged);
    const int status = s.run_command(command_kind::save, &main_session::on_save_params);
    if (status != EXIT_DONE)
        explain_lost_acknowledgement(s, command_kind::save, status);
    return status;
}

int run_restart(cli_session& s, const OPTIONS&)
{
    return connect_and_act(s, command_kind::restart, &main_session::on_restart);
}

int run_factory_reset(cli_session& s, const OPTIONS&)
{
    return connect_and_act(s, command_kind::factory_reset, &main_session::on_factory_reset);
}

}  // namespace corvel::cli
