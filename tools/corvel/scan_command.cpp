#include "tools/corvel/scan_command.hpp"

#include <QEventLoop>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/settings.hpp"
#include "ports/network_port.hpp"
#include "ports/port_names.hpp"
#include "ports/port_survey.hpp"
#include "tools/corvel/cli_session.hpp"
#include "tools/corvel/commands.hpp"
#include "tools/corvel/options.hpp"
#include "tools/corvel/port_commands.hpp"
#include "tools/corvel/run_result.hpp"
#include "profile/params_json.hpp"

namespace corvel::cli {

namespace {

namespace fs = std::filesystem;

// The ports to probe, each once (a network port named twice, as a COMn and as itself, once).
std::vector<std::string> candidates(const OPTIONS& o)
{
    const fs::path folder = ports_directory();
    std::vector<std::string> names;
    std::vector<std::string> addresses;  // of the network ports among them
    auto add = [&](const std::string& name) {
        const std::string address = network_address(name, folder);
        const auto same = [&](const std::string& other) { return other == name; };
        if (std::ranges::any_of(names, same) ||
            (!address.empty() && std::ranges::find(addresses, address) != addresses.end()))
            return;
        names.push_back(name);
        if (!address.empty())
            addresses.push_back(address);
    };
    if (o.port_given)
        for (const std::string& port : o.ports)
            add(port);
    // Each local port as an opening would meet it (tried, not kept): another program's is left alone.
    for (const PORT_ENTRY& e : survey_ports(folder, {}, port_look::try_opening)) {
        const std::string name = e.com > 0 ? com_name(e.com) : e.device;
        if (port_state_name(e) == "free")
            add(name);
        else
            cli_session::note(name + " is skipped: " + port_state_text(e, interface_language::english));
    }
    for (int n = 1; n <= PORT_COUNT; ++n)
        if (is_network_port_name(bound_name(folder, n)))
            add(com_name(n));
    for (const std::string& port : load_settings(settings_path()).network_ports)
        add(port);
    return names;
}

job_task probe_and_ask(cli_session& s, const OPTIONS&)
{
    if (const int status = co_await s.connect(true); status != EXIT_DONE)
        co_return status;
    co_return co_await s.read_identity();
}

}  // namespace

int prepare_scan(const OPTIONS& o)
{
    if (o.remember)
        cli_session::note("--remember has no meaning for scan; it is ignored");
    return EXIT_DONE;
}

int run_scan(const OPTIONS& o)
{
    const std::vector<std::string> ports = candidates(o);
    std::vector<std::unique_ptr<cli_session>> sessions;
    std::size_t running = ports.size();
    QEventLoop loop;
    for (const std::string& port : ports) {
        OPTIONS own = o;
        own.port = port;
        own.ports = {port};
        own.command = "probe";
        own.remember = false;
        // The probe's every try is no news here; what fails is said all the same.
        if (own.talk == verbosity::normal)
            own.talk = verbosity::quiet;
        sessions.push_back(std::make_unique<cli_session>(own, port));
    }
    for (const auto& session : sessions)
        session->run(probe_and_ask(*session, session->options()), [&](int) {
            if (--running == 0)
                loop.quit();
        });
    if (running > 0)
        loop.exec();
    for (const auto& session : sessions)
        session->close_port();
    module_connection::finish_closes();

    nlohmann::ordered_json found = nlohmann::ordered_json::array();
    std::vector<std::vector<std::string>> rows = {{"PORT", "RATE", "MODEL", "S/N", "FIRMWARE"}};
    for (const auto& session : sessions) {
        if (session->status() != EXIT_DONE)
            continue;
        const nlohmann::ordered_json identity = params_to_json(session->session().identity_found());
        nlohmann::ordered_json j;
        j["port"] = session->options().port;
        // Rate null: the line is a server's, and the tool does not know its rate.
        j["rate"] = session->probed_rate() ? nlohmann::ordered_json(*session->probed_rate()) : nlohmann::ordered_json();
        for (const char* key : {"model", "model_hex", "fw_version", "fw_version_hex", "serial_no"})
            if (identity.contains(key))
                j[key] = identity[key];
        rows.push_back({session->options().port,
                        session->probed_rate() ? std::to_string(*session->probed_rate()) : "server's line",
                        identity.value("model", ""), identity.value("serial_no", ""), identity.value("fw_version", "")});
        found.push_back(std::move(j));
    }
    if (found.empty())
        cli_session::note("no module answered on any of " + std::to_string(ports.size()) + " ports");
    const int status = found.empty() ? EXIT_NOT_COMPLETED : EXIT_DONE;
    return print_result(o, status, REASON_NO_MODULE, std::move(found), rows.size() > 1 ? aligned_table(rows) : std::string());
}

}  // namespace corvel::cli
