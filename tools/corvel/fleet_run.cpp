#include "tools/corvel/fleet_run.hpp"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <string>

#include "app/settings.hpp"
#include "ports/port_names.hpp"
#include "tools/corvel/interrupts.hpp"
#include "tools/corvel/remembered_rate.hpp"
#include "tools/corvel/run_result.hpp"
#include "profile/params_json.hpp"

namespace corvel::cli {

namespace {

// What a port with no data of its own shows: its exit status, in a number and words, and why.
nlohmann::ordered_json status_object(const cli_session& session) { return result_json(session.result(false)); }

std::string joined(const std::vector<std::string>& words)
{
    std::string text;
    for (const std::string& w : words)
        text += (text.empty() ? "" : ", ") + w;
    return text;
}

}  // namespace

fleet_run::fleet_run(const COMMAND& command, const OPTIONS& options) : command_(command), options_(options) {}

fleet_run::~fleet_run() = default;

int fleet_run::refuse_one_device_twice() const
{
    // Two names for one device (COM7 and the path its link names) would open it twice.
    std::vector<std::pair<std::string, std::filesystem::path>> devices;
    for (const std::string& port : options_.ports) {
        const PORT_DEVICE resolved = resolve_port(port, ports_directory());
        if (resolved.device.empty())
            continue;
        std::error_code ec;
        std::filesystem::path device = std::filesystem::weakly_canonical(resolved.device, ec);
        if (ec)
            device = resolved.device;
        for (const auto& [other, other_device] : devices)
            if (other_device == device) {
                cli_session::note("--port " + other + " and --port " + port + " are the same device (" +
                                  device.string() + "): give each port once");
                return EXIT_USAGE;
            }
        devices.emplace_back(port, device);
    }
    return EXIT_DONE;
}

int fleet_run::exec()
{
    if (several())
        if (const int status = refuse_one_device_twice(); status != EXIT_DONE)
            return end_early(options_.json, status, REASON_BAD_OPTION);
    for (const std::string& port : options_.ports) {
        OPTIONS own = options_;
        own.port = port;
        own.ports = {port};
        sessions_.push_back(std::make_unique<cli_session>(own, several() ? port : std::string()));
    }
    if (!recordings_.start(options_.record, sessions_))
        return EXIT_USAGE;
    // Every command starts (up to its first wait) before the loop runs them all.
    running_ = sessions_.size();
    for (const auto& session : sessions_) {
        // With --remember each port tries its own rate of last time first, and keeps what it found.
        recall_rate(*session, session->options());
        cli_session* own = session.get();
        session->run(command_.run(*session, session->options()), [this, own](int) {
            keep_found_rate(*own, own->options());
            ended();
        });
    }
    if (running_ > 0) {
        QEventLoop loop;
        loop_ = &loop;
        loop.exec();
        loop_ = nullptr;
    }
    // Every port closes, and what its command queued last goes out first (the last repeat of
    // a request nobody answered): closing would drop it.
    for (const auto& session : sessions_)
        session->close_port();
    module_connection::finish_closes();
    int worst = EXIT_DONE;
    worst = std::max(worst, recordings_.finish());
    for (const auto& session : sessions_)
        worst = std::max(worst, session->status());
    if (several())
        print_summary();  // before the output, whose text holds it
    return std::max(worst, print_output());
}

void fleet_run::ended()
{
    if (running_ > 0)
        --running_;
    if (running_ == 0 && loop_)
        loop_->quit();
}

void fleet_run::interrupt(int number)
{
    if (interrupted_)
        return;
    interrupted_ = number;
    cli_session::note("stopped by " + stop_signal_text(number));
    for (const auto& session : sessions_)
        session->interrupt(number);
}

int fleet_run::print_output() const
{
    std::string text;
    if (!several()) {
        const cli_session& session = *sessions_.front();
        if (options_.json)
            text = json_text(result_json(session.result(true)));
        else if (session.text())
            text = *session.text();
        else if (session.data())
            text = json_text(*session.data());
        return cli::print_output(text);
    }
    nlohmann::ordered_json ports = nlohmann::ordered_json::object();
    const cli_session* worst = sessions_.front().get();
    for (const auto& session : sessions_) {
        const std::string& port = session->options().port;
        if (options_.json)
            ports[port] = result_json(session->result(false));
        else
            ports[port] = session->data() ? *session->data() : status_object(*session);
        if (session->status() > worst->status())
            worst = session.get();
    }
    if (!options_.json)
        return cli::print_output(json_text(ports));
    // The run as a whole: the worst port's status and reason, the run's own lines (the summary).
    RUN_RESULT run = worst->result(false);
    run.text = kept_text({}, false);
    run.data.reset();
    run.details = nlohmann::ordered_json::object();
    nlohmann::ordered_json all = result_json(run);
    all["ports"] = std::move(ports);
    return cli::print_output(json_text(all));
}

void fleet_run::print_summary() const
{
    const bool compares = std::string_view(command_.name) == "diff";
    std::vector<std::string> succeeded;
    std::vector<std::string> differing;
    std::vector<std::string> failed;
    for (const auto& session : sessions_) {
        const std::string& port = session->options().port;
        const int status = session->status();
        if (status == EXIT_DONE)
            succeeded.push_back(port);
        else if (compares && status == EXIT_NOT_COMPLETED)
            differing.push_back(port);
        else
            failed.push_back(port + " (exit status " + std::to_string(status) + ")");
    }
    if (failed.empty() && options_.talk == verbosity::quiet)
        return;
    std::string line;
    auto add = [&line](const char* word, const std::vector<std::string>& ports) {
        if (!ports.empty())
            line += (line.empty() ? "" : "; ") + std::string(word) + ": " + joined(ports);
    };
    add(compares ? "equal" : "done", succeeded);
    add("different", differing);
    add("failed", failed);
    cli_session::note(line);
}

}  // namespace corvel::cli
