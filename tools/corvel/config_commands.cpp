#include "tools/corvel/config_commands.hpp"

#include <nlohmann/json.hpp>

#include <fstream>
#include <iostream>
#include <iterator>
#include <sstream>

#include "tools/corvel/cli_session.hpp"
#include "tools/corvel/commands.hpp"
#include "tools/corvel/params_json.hpp"

namespace corvel::cli {

namespace {

int connect_and_run(cli_session& s, command_kind kind, void (main_session::*start)())
{
    if (const int status = s.connect(); status != EXIT_DONE)
        return status;
    return s.run_command(kind, start);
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
    std::cout << j.dump(2) << std::endl;
    return EXIT_DONE;
}

int run_read(cli_session& s, const OPTIONS&)
{
    const int status = connect_and_run(s, command_kind::read, &main_session::on_read_params);
    if (status == EXIT_DONE)
        std::cout << params_to_json(s.session().params()).dump(2) << std::endl;
    return status;
}

int prepare_save(cli_session& s, const OPTIONS& options)
{
    const std::string& file = options.arguments.at(0);
    const std::string source = file == "-" ? "standard input" : file;
    std::string text;
    if (file == "-") {
        text.assign(std::istreambuf_iterator<char>(std::cin), std::istreambuf_iterator<char>());
    } else {
        std::ifstream in(file, std::ios::binary);
        if (!in) {
            cli_session::note(file + ": cannot be read");
            return EXIT_USAGE;
        }
        text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    const nlohmann::json j = nlohmann::json::parse(text, nullptr, false);
    if (j.is_discarded()) {
        cli_session::note(source + ": not valid JSON");
        return EXIT_USAGE;
    }
    DEVICE_PARAMS params;
    std::string error;
    if (!params_from_json(j, params, error)) {
        cli_session::note(source + ": " + error + "; nothing was sent");
        return EXIT_USAGE;
    }
    s.set_record_to_save(params);
    return EXIT_DONE;
}

int run_save(cli_session& s, const OPTIONS&)
{
    return connect_and_run(s, command_kind::save, &main_session::on_save_params);
}

int run_restart(cli_session& s, const OPTIONS&)
{
    return connect_and_run(s, command_kind::restart, &main_session::on_restart);
}

int run_factory_reset(cli_session& s, const OPTIONS&)
{
    return connect_and_run(s, command_kind::factory_reset, &main_session::on_factory_reset);
}

}  // namespace corvel::cli
