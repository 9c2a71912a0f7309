#include "tools/corvel/port_commands.hpp"

#include <nlohmann/json.hpp>

#include <QEventLoop>
#include <QTimer>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "app/settings.hpp"
#include "lang/added_texts.hpp"
#include "ports/network_port.hpp"
#include "ports/port_names.hpp"
#include "ports/port_survey.hpp"
#include "protocol/qt/link_closes.hpp"
#include "protocol/qt/network_checkup.hpp"
#include "tools/corvel/cli_session.hpp"
#include "tools/corvel/commands.hpp"
#include "tools/corvel/options.hpp"
#include "tools/corvel/run_result.hpp"
#include "profile/params_json.hpp"

namespace corvel::cli {

namespace {

namespace fs = std::filesystem;

constexpr interface_language LANGUAGE = interface_language::english;  // the command line speaks English

std::string or_dash(const std::string& s) { return s.empty() ? "-" : s; }

// The device DEVICE names: a path, a name below /dev ("ttyUSB0"), or a port (COMn).
std::string device_named(const std::string& name)
{
    if (com_number(name) != 0)
        return resolve_port(name, ports_directory()).device;
    if (name.find('/') == std::string::npos)
        return "/dev/" + name;
    return name;
}

nlohmann::ordered_json entry_json(const PORT_ENTRY& e)
{
    const USB_ADAPTER& a = e.adapter;
    nlohmann::ordered_json j;
    j["port"] = e.com > 0 ? com_name(e.com) : "";
    j["device"] = e.device;
    j["link"] = e.link;
    j["lasting_name"] = bind_target(a);
    j["by_id"] = a.by_id;
    j["by_path"] = a.by_path;
    j["vendor_id"] = a.vendor_id;
    j["product_id"] = a.product_id;
    j["manufacturer"] = a.manufacturer;
    j["product"] = a.product;
    j["serial"] = a.serial;
    j["driver"] = a.driver;
    j["usb_path"] = a.usb_path;
    j["state"] = port_state_name(e);
    nlohmann::ordered_json holders = nlohmann::ordered_json::array();
    for (const PROCESS& p : e.holders)
        holders.push_back({{"pid", p.pid}, {"name", p.name}});
    j["holders"] = holders;
    j["held_exclusively"] = e.held_exclusively;
    j["lock_file"] = e.stale_lock;
    return j;
}

// The table of `corvel ports`, columns as wide as their widest cell.
std::string ports_table(const std::vector<PORT_ENTRY>& entries)
{
    std::vector<std::vector<std::string>> rows = {
        {"PORT", "DEVICE", "LASTING NAME", "PRODUCT", "SERIAL", "DRIVER", "STATE"}};
    for (const PORT_ENTRY& e : entries) {
        const USB_ADAPTER& a = e.adapter;
        rows.push_back({e.com > 0 ? com_name(e.com) : "-", e.device, or_dash(bind_target(a)),
                        or_dash(a.product.empty() ? a.manufacturer : a.product),
                        a.serial.empty() && !a.usb_path.empty() ? "- (USB " + a.usb_path + ")" : or_dash(a.serial),
                        or_dash(a.driver), port_state_text(e, LANGUAGE)});
    }
    return aligned_table(rows);
}

nlohmann::ordered_json findings_json(const std::vector<FINDING>& findings)
{
    nlohmann::ordered_json list = nlohmann::ordered_json::array();
    for (const FINDING& f : findings)
        list.push_back({{"finding", finding_name(f.kind)},
                        {"blocks", f.blocks()},
                        {"text", finding_text(f, LANGUAGE)},
                        {"ports", f.ports},
                        {"rules", f.rules},
                        {"commands", f.commands}});
    return list;
}

int bind(const OPTIONS& o)
{
    const std::string device = device_named(o.arguments.at(0));
    std::error_code ec;
    const fs::path real = device.empty() ? fs::path() : fs::canonical(device, ec);
    if (device.empty() || ec) {
        cli_session::note(o.arguments.at(0) + ": no such device; `corvel ports` lists the ports that exist");
        return EXIT_USAGE;
    }
    const std::string target = bind_target(adapter_of(real.string()));
    if (target.empty()) {
        cli_session::note(bind_refusal_text(real.string(), LANGUAGE));
        return EXIT_USAGE;
    }
    const fs::path folder = ports_directory();
    const int n = com_number(o.bind);
    if (const int error = make_port_link(folder, n, target); error != 0) {
        cli_session::note("cannot make the link " + (folder / o.bind).string() + " (" + errno_name(error) + ": " +
                          std::strerror(error) + ")" +
                          (error == EEXIST ? "; it is no link: move it away first" : ""));
        return EXIT_USAGE;
    }
    cli_session::note(o.bind + " now names " + target + " (" + real.string() + ")");
    return EXIT_DONE;
}

}  // namespace

// What ports and doctor give: `plain` for people, or with --json their result with `data`.
int print_result(const OPTIONS& o, int status, std::string_view reason, nlohmann::ordered_json data,
                 const std::string& plain)
{
    int printed = EXIT_DONE;
    if (o.json) {
        RUN_RESULT result;
        result.exit_status = status;
        result.reason = std::string(status == EXIT_DONE ? REASON_DONE : reason);
        result.text = kept_text({}, true);
        if (!data.is_null())
            result.data = std::move(data);
        printed = print_output(json_text(result_json(result)));
    } else {
        printed = print_output(plain);
    }
    return printed != EXIT_DONE ? printed : status;
}

std::string aligned_table(const std::vector<std::vector<std::string>>& rows)
{
    std::vector<std::size_t> widths(rows.empty() ? 0 : rows[0].size(), 0);
    for (const auto& row : rows)
        for (std::size_t i = 0; i < row.size() && i < widths.size(); ++i)
            widths[i] = std::max(widths[i], row[i].size());
    std::string out;
    for (const auto& row : rows) {
        std::string line;
        for (std::size_t i = 0; i < row.size(); ++i) {
            line += row[i];
            if (i + 1 < row.size() && i < widths.size())
                line += std::string(widths[i] - row[i].size() + 2, ' ');
        }
        out += line + "\n";
    }
    return out;
}

// What the ports folder's link COMn names as it is written (a network port's name, a device
// path); empty when there is no such link.
std::string bound_name(const fs::path& folder, int n)
{
    std::error_code ec;
    const fs::path target = fs::read_symlink(folder / com_name(n), ec);
    return ec ? std::string() : target.string();
}

// The network port a name means (itself, or the one a COMn's link in the ports folder names);
// empty for every other name.
std::string network_address(const std::string& name, const fs::path& folder)
{
    if (is_network_port_name(name))
        return name;
    const std::string device = resolve_port(name, folder).device;
    return is_network_port_name(device) ? device : std::string();
}

std::string prefixed(const std::string& report, const std::string& label)
{
    std::istringstream lines(report);
    std::string out;
    for (std::string line; std::getline(lines, line);) {
        // A line that names the port first needs no label before it ("COM9 (/dev/pts/4) is in
        // use" under COM9).
        const bool named = !label.empty() && line.rfind(label, 0) == 0 &&
                           (line.size() == label.size() || line[label.size()] == ' ' || line[label.size()] == ':');
        const std::string lead = "corvel: " + (label.empty() || named ? std::string() : label + ": ");
        out += (line.rfind("    ", 0) == 0 ? "" : lead) + line + "\n";
    }
    return out;
}

void report_diagnosis(const std::vector<FINDING>& findings, const std::string& label)
{
    const std::string report = doctor_report(findings, LANGUAGE);
    std::istringstream lines(report);
    for (std::string line; std::getline(lines, line);)
        keep_message(label, line);
    std::cerr << prefixed(report, label) << std::flush;
}

int prepare_ports(const OPTIONS& o)
{
    if (o.remember)
        cli_session::note("--remember has no meaning for ports; it is ignored");
    if (o.bind.empty() && !o.arguments.empty()) {
        cli_session::note("ports takes a DEVICE only with --bind: corvel ports --bind COMn " + o.arguments[0]);
        return EXIT_USAGE;
    }
    if (!o.bind.empty() && o.arguments.empty()) {
        cli_session::note("--bind " + o.bind + " needs the DEVICE to bind it to: corvel ports --bind " + o.bind +
                          " /dev/ttyUSB0");
        return EXIT_USAGE;
    }
    return EXIT_DONE;
}

int run_ports(const OPTIONS& o)
{
    if (!o.bind.empty()) {
        const int status = bind(o);
        return print_result(o, status, REASON_BIND_REFUSED, nullptr, {});
    }
    // Each port as an opening would meet it: tried, not kept.
    const std::vector<PORT_ENTRY> entries = survey_ports(ports_directory(), {}, port_look::try_opening);
    nlohmann::ordered_json list = nlohmann::ordered_json::array();
    for (const PORT_ENTRY& e : entries)
        list.push_back(entry_json(e));
    if (entries.empty())
        cli_session::note("no serial port exists now");
    return print_result(o, EXIT_DONE, REASON_DONE, std::move(list), entries.empty() ? std::string() : ports_table(entries));
}

int prepare_doctor(const OPTIONS& o)
{
    if (o.remember)
        cli_session::note("--remember has no meaning for doctor; it is ignored");
    return EXIT_DONE;
}

// The network ports among `names`, each connected to and its server asked for `line`: their
// findings by name. One after another: two names may reach one device behind its server, and
// two connections at once would find each other holding it.
constexpr int SERVER_LETS_GO_MS = 300;

std::map<std::string, std::vector<FINDING>> check_network_ports(const std::vector<std::string>& names,
                                                                const fs::path& folder, const LINE_SETTINGS& line)
{
    std::map<std::string, std::vector<FINDING>> findings;
    for (const std::string& name : names) {
        const std::string address = network_address(name, folder);
        if (address.empty() || findings.contains(name))
            continue;
        CNetworkCheckup checkup;
        QEventLoop loop;
        QObject::connect(&checkup, &CNetworkCheckup::finished, &loop, &QEventLoop::quit);
        auto start = [&] {
            checkup.start(QString::fromStdString(address),
                          QString::fromStdString(name == address ? std::string() : name), line);
        };
        // A server lets a device go a moment after its client has (ser2net: some tens of
        // milliseconds); until then it refuses the next client as if another held it.
        if (findings.empty())
            start();
        else
            QTimer::singleShot(SERVER_LETS_GO_MS, &loop, start);
        loop.exec();
        findings.emplace(name, checkup.findings());
    }
    link_closes::finish();
    return findings;
}

int run_doctor(const OPTIONS& o)
{
    const fs::path folder = ports_directory();
    // Exit status 2 when something keeps a port from opening.
    bool blocked = false;
    nlohmann::ordered_json json = nlohmann::ordered_json::array();
    std::string text;
    // The network ports are looked at first (each takes a second or more):
    // those named, else those the ports folder's links name.
    std::vector<std::string> bound;
    if (!o.port_given)
        for (int n = 1; n <= PORT_COUNT; ++n)
            if (is_network_port_name(bound_name(folder, n)))
                bound.push_back(com_name(n));
    const std::map<std::string, std::vector<FINDING>> network =
        check_network_ports(o.port_given ? o.ports : bound, folder, o.line);
    auto examine = [&](const std::string& port, bool open_to_learn, const std::string& title) {
        const auto found = network.find(port);
        const std::vector<FINDING> findings =
            found != network.end() ? found->second : diagnose(gather_snapshot(port, folder, {}, {}, open_to_learn));
        blocked = blocked || findings.front().blocks();
        json.push_back({{"port", port}, {"findings", findings_json(findings)}});
        if (title.empty()) {
            text += doctor_report(findings, LANGUAGE);
        } else {
            text += title + "\n";
            std::istringstream lines(doctor_report(findings, LANGUAGE));
            for (std::string line; std::getline(lines, line);)
                text += "    " + line + "\n";
        }
    };
    if (o.port_given) {
        // One port plainly; several each under its name.
        for (const std::string& port : o.ports)
            examine(port, true, o.ports.size() > 1 ? port : std::string());
    } else {
        // Every port there is, each as an opening would meet it (tried, not kept).
        const std::vector<PORT_ENTRY> entries = survey_ports(folder);
        for (const PORT_ENTRY& e : entries)
            examine(e.com > 0 ? com_name(e.com) : e.device, true, port_item_text(e));
        for (const std::string& com : bound) {
            BILINGUAL_TEXT unused;
            const std::optional<NETWORK_PORT> port = parse_network_port(bound_name(folder, com_number(com)), unused);
            examine(com, true, port ? network_item_text(com, *port) : com);
        }
        // A copy where a link belongs names no port, and so is in no list: it is named here.
        for (int n = 1; n <= PORT_COUNT; ++n) {
            std::error_code ec;
            const fs::file_status entry = fs::symlink_status(folder / com_name(n), ec);
            if (fs::exists(entry) && !fs::is_symlink(entry))
                examine(com_name(n), false, com_name(n));
        }
        if (json.empty()) {
            // Nothing to examine: say so, and name brltty when it took an adapter away (a
            // missing port's snapshot shows that).
            std::vector<FINDING> findings = diagnose(gather_snapshot(com_name(33), folder, {}, {}, false));
            std::erase_if(findings, [](const FINDING& f) { return f.kind != finding::brltty; });
            blocked = true;
            json.push_back({{"port", ""}, {"findings", findings_json(findings)}});
            text += std::string(in_language(TEXT_DOCTOR_NO_PORTS, LANGUAGE)) + "\n" +
                    doctor_report(findings, LANGUAGE, "    ");
        }
    }
    return print_result(o, blocked ? EXIT_USAGE : EXIT_DONE, REASON_PORT_BLOCKED, std::move(json), text);
}

}  // namespace corvel::cli
