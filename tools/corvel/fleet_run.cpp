#include "tools/corvel/fleet_run.hpp"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <string>

#include "app/settings.hpp"
#include "protocol/port_names.hpp"
#include "tools/corvel/interrupts.hpp"
#include "tools/corvel/remembered_rate.hpp"
#include "tools/corvel/standard_output.hpp"

namespace corvel::cli {

namespace {

const char* status_word(int status)
{
    switch (status) {
    case EXIT_DONE: return "done";
    case EXIT_NOT_COMPLETED: return "not completed";
    case EXIT_USAGE: return "error";
    default: return status >= EXIT_SIGNAL_BASE ? "stopped by a signal" : "error";
    }
}

// What a port with no data of its own shows: its exit status, in a number and a word.
nlohmann::ordered_json status_object(const cli_session& session)
{
    nlohmann::ordered_json status;
    status["exit_status"] = session.status();
    status["status"] = status_word(session.status());
    for (const auto& [key, value] : session.details().items())
        status[key] = value;
    return status;
}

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
            return status;
    for (const std::string& port : options_.ports) {
        OPTIONS own = options_;
        own.port = port;
        own.ports = {port};
        sessions_.push_back(std::make_unique<cli_session>(own, several() ? port : std::string()));
    }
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
    int worst = EXIT_DONE;
    for (const auto& session : sessions_)
        worst = std::max(worst, session->status());
    worst = std::max(worst, print_output());
    if (several())
        print_summary();
    return worst;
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
        if (session.text())
            text = *session.text();
        else if (session.data())
            text = session.data()->dump(2) + "\n";
        else if (options_.json)
            text = status_object(session).dump(2) + "\n";
    } else {
        nlohmann::ordered_json all = nlohmann::ordered_json::object();
        for (const auto& session : sessions_)
            all[session->options().port] = session->data() ? *session->data() : status_object(*session);
        text = all.dump(2) + "\n";
    }
    if (text.empty())
        return EXIT_DONE;
    std::string reason;
    if (write_standard_output(text, reason))
        return EXIT_DONE;
    cli_session::note("standard output: " + reason + "; the output is lost");
    return EXIT_USAGE;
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
