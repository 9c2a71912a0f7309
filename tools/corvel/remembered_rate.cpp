#include "tools/corvel/remembered_rate.hpp"

#include <string>

#include "app/settings.hpp"
#include "protocol/port_names.hpp"
#include "tools/corvel/cli_session.hpp"
#include "tools/corvel/options.hpp"

namespace corvel::cli {

namespace {

// The settings file's key of a port: COMn as the window names it, a path as given.
std::string port_key(const std::string& port)
{
    const int n = com_number(port);
    return n > 0 ? com_name(n) : port;
}

}  // namespace

void recall_rate(cli_session& session, const OPTIONS& options)
{
    if (!options.remember)
        return;
    const std::int32_t rate = remembered_rate(load_settings(settings_path()), port_key(options.port));
    session.session().set_remembered_rate(rate);
    if (rate != 0)
        session.inform("trying " + std::to_string(rate) + " bit/s first, the rate found last time on " + options.port);
}

void keep_found_rate(const cli_session& session, const OPTIONS& options)
{
    if (!options.remember || !session.probed_rate())
        return;
    SETTINGS settings = load_settings(settings_path());
    if (!remember_rate(settings, port_key(options.port), *session.probed_rate()))
        return;
    ensure_settings_directory();
    if (!save_settings(settings_path(), settings))
        cli_session::note("warning: the rate found could not be kept in " + settings_path().string());
}

}  // namespace corvel::cli
