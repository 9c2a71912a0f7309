#include "tools/corvel/remembered_rate.hpp"

#include <filesystem>
#include <string>

#include "app/settings.hpp"
#include "ports/port_doctor.hpp"
#include "ports/port_names.hpp"
#include "ports/port_survey.hpp"
#include "tools/corvel/cli_session.hpp"
#include "tools/corvel/options.hpp"

namespace corvel::cli {

namespace {

// The name a port was given, as the window keys it: COMn, or a path as given.
std::string given_key(const std::string& port)
{
    const int n = com_number(port);
    return n > 0 ? com_name(n) : port;
}

}  // namespace

std::string rate_key(const std::string& port)
{
    // Every name of one device shares its rate: COM12 and the /dev/pts/5 its link names, a
    // by-id link and /dev/ttyUSB0. An adapter's lasting name (by-id, else the USB socket's
    // by-path) outlives its device number; without one the device itself is the key.
    const PORT_DEVICE resolved = resolve_port(port, ports_directory());
    std::error_code ec;
    const std::filesystem::path device =
        resolved.device.empty() ? std::filesystem::path() : std::filesystem::canonical(resolved.device, ec);
    if (device.empty() || ec)
        return given_key(port);  // no device now: the name is all there is
    const std::string lasting = bind_target(adapter_of(device.string()));
    return lasting.empty() ? device.string() : lasting;
}

void recall_rate(cli_session& session, const OPTIONS& options)
{
    if (!options.remember)
        return;
    const SETTINGS settings = load_settings(settings_path());
    // The window keeps its rates under the COMn name: asked when the device has none.
    std::int32_t rate = remembered_rate(settings, rate_key(options.port));
    if (rate == 0)
        rate = remembered_rate(settings, given_key(options.port));
    session.session().set_remembered_rate(rate);
    if (rate != 0)
        session.inform("trying " + std::to_string(rate) + " bit/s first, the rate found last time on " + options.port);
}

void keep_found_rate(const cli_session& session, const OPTIONS& options)
{
    if (!options.remember || !session.probed_rate())
        return;
    SETTINGS settings = load_settings(settings_path());
    if (!remember_rate(settings, rate_key(options.port), *session.probed_rate()))
        return;
    ensure_settings_directory();
    BILINGUAL_TEXT reason;
    if (!save_settings(settings_path(), settings, reason))
        cli_session::note("warning: the rate found could not be kept in " + settings_path().string() + ": " +
                          reason.english);
}

}  // namespace corvel::cli
