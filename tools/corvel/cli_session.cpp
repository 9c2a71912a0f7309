#include "tools/corvel/cli_session.hpp"

#include <QTimer>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <utility>

#include "app/settings.hpp"
#include "lang/lang.hpp"
#include "ports/port_doctor.hpp"
#include "ports/port_names.hpp"
#include "protocol/line_shortfall.hpp"
#include "ports/network_failure.hpp"
#include "protocol/qt/connection_retry.hpp"
#include "protocol/qt/port_watch.hpp"
#include "tools/corvel/commands.hpp"
#include "tools/corvel/port_commands.hpp"
#include "upgrade/upgrade_transfer.hpp"
#include "profile/params_json.hpp"

namespace corvel::cli {

namespace {

// A status text without its line break.
std::string trimmed(std::string text)
{
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r'))
        text.pop_back();
    return text;
}

// Received bytes as text, with anything unprintable as \xNN.
std::string escaped(const std::uint8_t* data, std::size_t length)
{
    std::string out;
    for (std::size_t i = 0; i < length; ++i) {
        const std::uint8_t c = data[i];
        if (c >= 0x20 && c < 0x7F && c != '\\') {
            out += static_cast<char>(c);
        } else {
            char buf[5];
            std::snprintf(buf, sizeof buf, "\\x%02X", c);
            out += buf;
        }
    }
    return out;
}

// Where a vanished port is watched for: its adapter's lasting name; else the link COMn the
// user named (it follows the device that comes back); else the device, or the path given.
std::string watched_after_loss(const USB_ADAPTER& adapter, const std::string& device, const std::string& port)
{
    const std::string lasting = comeback_path(adapter, device);
    const int n = com_number(port);
    if (lasting != device || n <= 0)
        return lasting != device ? lasting : port;
    const std::filesystem::path link = ports_directory() / com_name(n);
    std::error_code ec;
    return std::filesystem::is_symlink(link, ec) ? link.string() : device;
}

}  // namespace

cli_session::cli_session(const OPTIONS& options, std::string label)
    : options_(options), label_(std::move(label)), connection_(*this),
      trace_(connection_, options.talk == verbosity::verbose, label_.empty() ? "" : label_ + ": ")
{
    connection_.add_traffic_observer(&trace_);
    if (options_.timeout_ms != 0)
        session().set_reply_timeout(options_.timeout_ms);
    // A port that goes away is explained as a failed opening is: unplugged, or taken by a
    // daemon that claims such adapters; a network port's server stopped, or the network failed.
    QObject::connect(&connection_, &module_connection::port_lost, [this](const QString&) {
        lost_ = true;
        known_before_ = session().params();
        if (!connection_.is_network())
            comeback_path_ = QString::fromStdString(watched_after_loss(
                connection_.serial_link().adapter(), connection_.device().toStdString(), options_.port));
        session().on_port_closing();
        timers().stop(session(), COMMAND_TIMER);
        set_reason(REASON_PORT_LOST);
        report_diagnosis(connection_.diagnosis(), label_);
        finish(EXIT_USAGE);
    });
    // A network port's connection is made in the background: the opening waits for it.
    QObject::connect(&connection_, &module_connection::opened, [this] {
        if (awaiting_open_)
            finish(EXIT_DONE);
    });
    QObject::connect(&connection_, &module_connection::open_failed, [this](const QString&) {
        if (awaiting_open_)
            finish(EXIT_USAGE);
    });
    QObject::connect(&connection_.network_link(), &CNetworkLink::line_answered, [this] {
        if (awaiting_line_)
            finish(EXIT_DONE);
    });
}

cli_session::~cli_session()
{
    if (connection_.port_is_open())
        session().on_port_closing();
    connection_.remove_traffic_observer(&trace_);
}

void cli_session::note(const std::string& text)
{
    keep_message({}, text);
    std::cerr << "corvel: " << text << std::endl;
}

void cli_session::say(const std::string& text) const
{
    keep_message(label_, text);
    // A text that names the port first needs no label before it ("tcp://cab3:7004: raw TCP ...").
    const bool named = !label_.empty() && text.rfind(label_, 0) == 0 && text.size() > label_.size() &&
                       (text[label_.size()] == ':' || text[label_.size()] == ' ');
    std::cerr << "corvel: " << (label_.empty() || named ? text : label_ + ": " + text) << std::endl;
}

void cli_session::inform(const std::string& text) const
{
    if (options_.talk != verbosity::quiet)
        say(text);
    else
        keep_message(label_, text);  // the result's text tells it all the same
}

job_task cli_session::open()
{
    if (connection_.open_port(QString::fromStdString(options_.port)) != 0)
        co_return opening_failed();
    if (connection_.connecting()) {
        awaiting_open_ = true;
        const int status = co_await wait();
        awaiting_open_ = false;
        if (status == EXIT_USAGE)
            co_return opening_failed();
        if (status != EXIT_DONE)
            co_return status;
    }
    co_return EXIT_DONE;
}

int cli_session::open_path(const QString& path)
{
    if (connection_.open_port(path) == 0)
        return EXIT_DONE;
    return opening_failed();
}

int cli_session::opening_failed()
{
    session().on_port_open_failed();
    show_failure_status();
    report_diagnosis(connection_.diagnosis(), label_);
    set_reason(REASON_PORT_ERROR);
    return EXIT_USAGE;
}

bool cli_session::may_retry(int status) const
{
    return !interrupted_ && (status == EXIT_NOT_COMPLETED || (status == EXIT_USAGE && lost_));
}

job_task cli_session::pause(int ms)
{
    QTimer::singleShot(ms, &connection_, [this] { finish(EXIT_DONE); });
    co_return co_await wait();
}

job_task cli_session::come_back(unsigned retry)
{
    if (connection_.is_network())
        co_return co_await connect_again(retry);
    const QString watched = comeback_path_;
    inform(options_.port + " has gone; waiting up to " + std::to_string(PORT_RETURN_WAIT_MS / 1000) +
           " s for it to come back (retry " + std::to_string(retry) + " of " + std::to_string(options_.retries) + ")");
    int status = EXIT_USAGE;
    {
        CPortWatch watch;
        QObject::connect(&watch, &CPortWatch::returned, &connection_, [this](const QString&) { finish(EXIT_DONE); });
        QObject::connect(&watch, &CPortWatch::gave_up, &connection_, [this](const QString&) { finish(EXIT_USAGE); });
        watch.watch(watched, PORT_RETURN_WAIT_MS);
        status = co_await wait();
        watch.stop();
    }
    if (status != EXIT_DONE) {
        if (!interrupted_)
            say(options_.port + " did not come back within " + std::to_string(PORT_RETURN_WAIT_MS / 1000) + " s");
        co_return status;
    }
    // Opened where it came back. A node that has just appeared may refuse a moment longer
    // (permissions not yet set, a terminal not yet unlocked): a few tries first.
    constexpr int OPEN_TRIES = 8;
    for (int tries = 1; connection_.open_port(watched) != 0; ++tries) {
        if (tries == OPEN_TRIES || interrupted_)
            co_return interrupted_ ? EXIT_SIGNAL_BASE + interrupted_ : open_path(watched);
        co_await pause(CPortWatch::POLL_MS);
    }
    lost_ = false;
    came_back_ = true;
    inform(options_.port + " is back (" + watched.toStdString() + ")");
    session().on_port_opened();
    co_return EXIT_DONE;
}

job_task cli_session::connect_again(unsigned retry)
{
    const QString name = QString::fromStdString(options_.port);
    inform(options_.port + " has gone; trying to connect again for up to " + std::to_string(PORT_RETURN_WAIT_MS / 1000) +
           " s (retry " + std::to_string(retry) + " of " + std::to_string(options_.retries) + ")");
    int status = EXIT_USAGE;
    {
        CConnectionRetry again(connection_);
        QObject::connect(&again, &CConnectionRetry::returned, &connection_, [this] { finish(EXIT_DONE); });
        QObject::connect(&again, &CConnectionRetry::gave_up, &connection_, [this](const QString&) { finish(EXIT_USAGE); });
        again.retry(name, PORT_RETURN_WAIT_MS);
        status = co_await wait();
        again.stop();
    }
    if (status != EXIT_DONE) {
        if (!interrupted_) {
            say(options_.port + " did not come back within " + std::to_string(PORT_RETURN_WAIT_MS / 1000) + " s");
            report_diagnosis(connection_.diagnosis(), label_);
        }
        co_return status;
    }
    lost_ = false;
    came_back_ = true;
    inform(options_.port + " is back");
    session().on_port_opened();
    co_return EXIT_DONE;
}

int cli_session::same_module_or_stop()
{
    if (!came_back_)
        return EXIT_DONE;
    const DEVICE_PARAMS& now = session().params();
    const bool model_known = !known_before_.model.empty();
    const bool serial_known = known_before_.serial_no != std::array<std::uint8_t, 6>{};
    const bool other = (model_known && now.model != known_before_.model) ||
                       (serial_known && now.serial_no != known_before_.serial_no);
    if (!other)
        return EXIT_DONE;
    const nlohmann::ordered_json before = params_to_json(known_before_);
    const nlohmann::ordered_json after = params_to_json(now);
    say("another module answers on " + options_.port + " since it came back: model " +
        after["model"].get<std::string>() + ", serial number " + after["serial_no"].get<std::string>() +
        " (before: model " + before["model"].get<std::string>() +
        (serial_known ? ", serial number " + before["serial_no"].get<std::string>() : std::string()) +
        "); nothing more is done on it");
    set_reason(REASON_OTHER_MODULE);
    return EXIT_USAGE;
}

job_task cli_session::connect(bool always_probe, bool needs_line)
{
    probing_ = options_.auto_baud || always_probe;
    if (const int status = co_await open(); status != EXIT_DONE)
        co_return status;
    // A command that must set the line (the upgrade) is refused here, before anything is sent.
    if (needs_line) {
        if (const std::string refusal = upgrade_refusal(connection_.core_link(), interface_language::english);
            !refusal.empty()) {
            say(options_.port + ": " + refusal);
            set_reason(REASON_LINE_NOT_SET);
            co_return EXIT_USAGE;
        }
    }
    if (!connection_.sets_line())
        report_shortfall();  // before the probe: it runs at the server's line
    session().on_port_opened();
    int status = EXIT_DONE;
    if (!probing_ && connection_.is_network() && connection_.network_link().waiting_for_server()) {
        // What the server did not acknowledge is known once it has answered (bounded).
        awaiting_line_ = true;
        status = co_await wait();
        awaiting_line_ = false;
    }
    if (probing_) {
        status = co_await wait();
        for (unsigned retry = 1; may_retry(status) && retry <= options_.retries; ++retry) {
            if (lost_) {
                if (status = co_await come_back(retry); status != EXIT_DONE)
                    break;
            } else {
                inform("probing again (retry " + std::to_string(retry) + " of " + std::to_string(options_.retries) + ")");
                session().start_probe();
            }
            status = co_await wait();
            if (status == EXIT_DONE)
                status = same_module_or_stop();
        }
    }
    report_shortfall();
    if (status == EXIT_NOT_COMPLETED) {
        set_reason(REASON_NO_MODULE);
        show_failure_status();
        const std::optional<std::string> file =
            options_.command == "upgrade" ? std::optional(options_.arguments.at(0)) : std::nullopt;
        const std::string device = connection_.device().toStdString();
        if (!connection_.sets_line())
            say("no module answered on " + device +
                " at the server's line: check the server's line settings (the module's rate, data bits, parity "
                "and stop bits), the cable and the module's power");
        else
            say("no module answered on " + device +
                " at any of the 16 rates: check the cable, the module's power and the port. A module "
                "whose firmware upgrade was interrupted waits in upgrade mode at " +
                std::to_string(TRANSFER_LINE.baud) + " bit/s and answers nothing else; this resumes the upgrade: " +
                resume_command(options_, file));
    }
    co_return status;
}

job_task cli_session::run_command(command_kind kind, void (main_session::*start)())
{
    if (interrupted_)
        co_return EXIT_SIGNAL_BASE + interrupted_;
    if (!connection_.port_is_open())
        co_return EXIT_USAGE;
    awaited_ = kind;
    traffic_bytes_ = 0;
    trace_.forget();
    (session().*start)();
    const int status = co_await wait();
    awaited_.reset();
    if (status == EXIT_NOT_COMPLETED) {
        show_failure_status();
        if (kind != command_kind::read)  // a read says it after its last try
            explain_traffic(kind);
    }
    co_return status;
}

job_task cli_session::read_configuration()
{
    int status = co_await run_command(command_kind::read, &main_session::on_read_params);
    for (unsigned retry = 1; may_retry(status) && retry <= options_.retries; ++retry) {
        if (lost_) {
            if (status = co_await come_back(retry); status != EXIT_DONE)
                break;
            if (probing_ && (status = co_await wait()) != EXIT_DONE)  // the probe of the port that came back
                break;
        } else {
            inform("reading again (retry " + std::to_string(retry) + " of " + std::to_string(options_.retries) + ")");
        }
        status = co_await run_command(command_kind::read, &main_session::on_read_params);
        if (status == EXIT_DONE)
            status = same_module_or_stop();
    }
    if (status == EXIT_NOT_COMPLETED)
        explain_traffic(command_kind::read);
    co_return status;
}

void cli_session::explain_traffic(command_kind kind) const
{
    if (traffic_bytes_ == 0)
        return;
    // Only a read runs again with --retries; the other commands are run again by hand.
    const std::string again = kind != command_kind::read ? "run the command again"
                              : options_.retries == 0    ? "run it again with --retries 3"
                                                         : "give more --retries";
    say("the line also carried " + std::to_string(traffic_bytes_) +
        " bytes that were no frame of the module (traffic it forwards from a busy CAN bus, or noise), and a reply "
        "may have been lost among them: " + again + ", or stop that traffic while configuring");
}

int cli_session::take_finished()
{
    if (interrupted_)
        return EXIT_SIGNAL_BASE + interrupted_;
    const int status = finished_.value_or(EXIT_USAGE);
    finished_.reset();
    return status;
}

void cli_session::finish(int status)
{
    if (finished_)
        return;  // the first end counts
    finished_ = status;
    schedule_resume();
}

void cli_session::schedule_resume()
{
    // Never inside the call that ended the wait (a handler of the session or of the link).
    if (waiting_ && !resume_due_) {
        resume_due_ = true;
        QTimer::singleShot(0, &connection_, [this] { resume(); });
    }
}

void cli_session::drain_awaiter::await_suspend(std::coroutine_handle<> waiting)
{
    session_.waiting_ = waiting;
    cli_session& session = session_;
    // A signal may end the wait first; the drain's end then finds another step waiting.
    session.connection_.when_drained([&session, waiting] {
        if (session.waiting_ == waiting)
            session.schedule_resume();
    });
}

void cli_session::close_port()
{
    if (connection_.port_is_open() || session().probe_active())
        session().on_port_closing();
    connection_.close_port();
}

void cli_session::resume()
{
    resume_due_ = false;
    if (const std::coroutine_handle<> waiting = std::exchange(waiting_, {}))
        waiting.resume();
    check_end();
}

void cli_session::interrupt(int number)
{
    if (interrupted_)
        return;
    interrupted_ = number;
    finished_.reset();
    finish(EXIT_SIGNAL_BASE + number);
}

void cli_session::run(job_task command, std::function<void(int)> ended)
{
    command_ = std::move(command);
    ended_ = std::move(ended);
    command_.start();
    check_end();
}

void cli_session::check_end()
{
    if (status_ || !command_.done())
        return;
    try {
        status_ = command_.status();
    } catch (const std::exception& e) {
        say(e.what());
        status_ = EXIT_USAGE;
    }
    if (ended_)
        ended_(*status_);
}

void cli_session::set_output(nlohmann::ordered_json data, std::optional<std::string> text)
{
    data_ = std::move(data);
    text_ = std::move(text);
}

void cli_session::report_shortfall()
{
    if (shortfall_reported_ || !connection_.port_is_open())
        return;
    const std::string device = connection_.device().toStdString();
    if (!connection_.sets_line()) {
        // A network port whose line is its server's: whatever --baud says is not in force.
        shortfall_reported_ = true;
        const std::string given = options_.auto_baud ? std::string()
                                                     : "; --baud " + std::to_string(options_.line.baud) + " is not in force";
        say(network_line_text(device, connection_.network_link().line_kind()).english + given);
        return;
    }
    const QString missing = connection_.setup_shortfall();
    if (missing.isEmpty())
        return;
    shortfall_reported_ = true;
    if (connection_.is_network()) {
        say("the server did not acknowledge " + missing.toStdString() + " on " + device +
            ": that part of the line may not be what was asked for");
        return;
    }
    const std::string instead = line_in_use_text(connection_.line(), connection_.setup_missing(), interface_language::english);
    say("this platform cannot set " + missing.toStdString() + " on " + device +
        (instead.empty() ? "" : "; " + instead) + "; the rest of the line is set as given");
}

void cli_session::show_status(const std::string& message)
{
    last_status_ = trimmed(message);
    if (last_status_.empty())
        return;
    keep_message(label_, last_status_);
    if (options_.talk != verbosity::quiet)
        std::cerr << (label_.empty() ? "" : label_ + ": ") << last_status_ << std::endl;
}

RUN_RESULT cli_session::result(bool with_run_lines) const
{
    RUN_RESULT r;
    r.exit_status = status();
    r.status = status_word_;
    // A retry that succeeded leaves no reason of the attempt before it.
    r.reason = r.exit_status == EXIT_DONE ? std::string(REASON_DONE) : reason_;
    if (r.exit_status >= EXIT_SIGNAL_BASE)
        r.reason = REASON_INTERRUPTED;
    r.text = kept_text(label_, with_run_lines);
    r.data = data_;
    r.details = details_;
    return r;
}

void cli_session::show_failure_status()
{
    if (!last_status_.empty() && options_.talk == verbosity::quiet)
        std::cerr << (label_.empty() ? "" : label_ + ": ") << last_status_ << std::endl;
    last_status_.clear();
}

void cli_session::message_box(const std::string& text, box_caption) { say(text); }

void cli_session::collect_params(DEVICE_PARAMS& params)
{
    if (!record_to_save_)
        return;
    // Everything but the identity and the display-only register view comes from the file.
    DEVICE_PARAMS record = *record_to_save_;
    record.model = params.model;
    record.fw_version = params.fw_version;
    record.serial_no = params.serial_no;
    record.register_view = params.register_view;
    params = record;
}

void cli_session::log_traffic(const std::uint8_t* data, std::size_t length, char direction)
{
    if (direction == 'i' && show_received_ && options_.talk != verbosity::quiet)
        std::cerr << (label_.empty() ? "" : label_ + ": ") << "received: " << escaped(data, length) << std::endl;
}

PC_LINE cli_session::pc_line() const { return {probing_, options_.line}; }

void cli_session::command_ended(command_kind kind, command_outcome outcome)
{
    if (!awaited_)
        return;
    if (kind != *awaited_) {
        say("the module acknowledged another command than the one sent");
        set_reason(REASON_WRONG_ACKNOWLEDGEMENT);
        finish(EXIT_NOT_COMPLETED);
        return;
    }
    if (outcome != command_outcome::success)
        set_reason(REASON_NO_ANSWER);
    finish(outcome == command_outcome::success ? EXIT_DONE : EXIT_NOT_COMPLETED);
}

void cli_session::failed_amid_traffic(command_kind, std::size_t bytes) { traffic_bytes_ = bytes; }

job_task cli_session::read_identity()
{
    asking_identity_ = true;
    // No module has an empty identity: the check tells what it found. The probe read the model.
    session().check_identity({}, probe_found_);
    const int status = co_await wait();
    asking_identity_ = false;
    co_return status;
}

void cli_session::identity_checked(identity_check outcome, const MODULE_IDENTITY&)
{
    if (asking_identity_)
        finish(outcome == identity_check::unanswered ? EXIT_NOT_COMPLETED : EXIT_DONE);
}

void cli_session::probe_ended(bool found, std::int32_t rate)
{
    probe_found_ = found;
    if (found && rate != 0)  // 0: the rate is unknown, and nothing may remember it
        probed_rate_ = rate;
    if (probing_)
        finish(found ? EXIT_DONE : EXIT_NOT_COMPLETED);
}

}  // namespace corvel::cli
