#include "tools/corvel/cli_session.hpp"

#include <cstdio>
#include <cstring>
#include <iostream>

#include "app/settings.hpp"
#include "lang/lang.hpp"
#include "tools/corvel/commands.hpp"
#include "tools/corvel/port_commands.hpp"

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

}  // namespace

cli_session::cli_session(const OPTIONS& options)
    : options_(options), trace_(port_, options.talk == verbosity::verbose), main_receiver_(trace_)
{
    port_.set_ports_directory(ports_directory());
    port_.set_read_handler([this](const std::uint8_t* data, std::size_t n) { router_.on_read(data, n); });
    QObject::connect(&port_, &CSerialLink::port_lost, [this](const QString& reason) {
        note(reason.toStdString());
        finish(EXIT_USAGE);
    });
    session_ = std::make_unique<main_session>(trace_, timers_, router_, *this);
    main_receiver_.set_target(session_.get());
    router_.set_main_receiver(&main_receiver_);
}

cli_session::~cli_session()
{
    if (port_.port_is_open())
        session_->on_port_closing();
    router_.set_main_receiver(nullptr);
    session_.reset();
    port_.close_port();
}

void cli_session::note(const std::string& text) { std::cerr << "corvel: " << text << std::endl; }

void cli_session::inform(const std::string& text) const
{
    if (options_.talk != verbosity::quiet)
        note(text);
}

int cli_session::open()
{
    if (port_.open_port(QString::fromStdString(options_.port)) == 0)
        return EXIT_DONE;
    session_->on_port_open_failed();
    show_failure_status();
    report_diagnosis(port_.diagnosis_snapshot());
    return EXIT_USAGE;
}

int cli_session::connect(bool always_probe)
{
    probing_ = options_.auto_baud || always_probe;
    if (const int status = open(); status != EXIT_DONE)
        return status;
    session_->on_port_opened();
    int status = EXIT_DONE;
    if (probing_) {
        status = wait();
        for (unsigned retry = 1; status == EXIT_NOT_COMPLETED && retry <= options_.retries; ++retry) {
            inform("probing again (retry " + std::to_string(retry) + " of " + std::to_string(options_.retries) + ")");
            session_->start_probe();
            status = wait();
        }
    }
    report_shortfall();
    if (status == EXIT_NOT_COMPLETED) {
        show_failure_status();
        const std::optional<std::string> file =
            options_.command == "upgrade" ? std::optional(options_.arguments.at(0)) : std::nullopt;
        note("no module answered on " + port_.device().toStdString() +
             " at any of the 16 rates: check the cable, the module's power and the port. A module "
             "whose firmware upgrade was interrupted waits in upgrade mode at 115200 bit/s and "
             "answers nothing else; this resumes the upgrade: " +
             resume_command(options_, file));
    }
    return status;
}

int cli_session::run_command(command_kind kind, void (main_session::*start)())
{
    if (interrupted_)
        return EXIT_SIGNAL_BASE + interrupted_;
    if (!port_.port_is_open())
        return EXIT_USAGE;
    awaited_ = kind;
    trace_.forget();
    (session_.get()->*start)();
    const int status = wait();
    awaited_.reset();
    if (status == EXIT_NOT_COMPLETED)
        show_failure_status();
    return status;
}

int cli_session::read_configuration()
{
    int status = run_command(command_kind::read, &main_session::on_read_params);
    for (unsigned retry = 1; status == EXIT_NOT_COMPLETED && retry <= options_.retries; ++retry) {
        inform("reading again (retry " + std::to_string(retry) + " of " + std::to_string(options_.retries) + ")");
        status = run_command(command_kind::read, &main_session::on_read_params);
    }
    return status;
}

int cli_session::wait()
{
    if (interrupted_)
        return EXIT_SIGNAL_BASE + interrupted_;
    if (!finished_) {
        QEventLoop loop;
        loop_ = &loop;
        loop.exec();
        loop_ = nullptr;
    }
    const int status = finished_.value_or(EXIT_USAGE);
    finished_.reset();
    return status;
}

void cli_session::finish(int status)
{
    if (finished_)
        return;  // the first end counts
    finished_ = status;
    if (loop_)
        loop_->exit(status);
}

void cli_session::interrupt(int number)
{
    if (interrupted_)
        return;
    note(std::string("stopped by ") + (sigabbrev_np(number) ? "SIG" + std::string(sigabbrev_np(number)) : "a signal"));
    interrupted_ = number;
    finished_.reset();
    finish(EXIT_SIGNAL_BASE + number);
}

void cli_session::report_shortfall()
{
    const QString missing = port_.setup_shortfall();
    if (missing.isEmpty() || shortfall_reported_)
        return;
    shortfall_reported_ = true;
    note("this platform cannot set " + missing.toStdString() + " on " + port_.device().toStdString() +
         "; the rest of the line is set");
}

void cli_session::show_status(const std::string& message)
{
    last_status_ = trimmed(message);
    if (!last_status_.empty() && options_.talk != verbosity::quiet)
        std::cerr << last_status_ << std::endl;
}

void cli_session::show_failure_status()
{
    if (!last_status_.empty() && options_.talk == verbosity::quiet)
        std::cerr << last_status_ << std::endl;
    last_status_.clear();
}

void cli_session::message_box(const std::string& text, box_caption) { note(text); }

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
    if (direction == 'i' && options_.talk != verbosity::quiet)
        std::cerr << "received: " << escaped(data, length) << std::endl;
}

PC_LINE cli_session::pc_line() const { return {probing_, options_.line}; }

void cli_session::command_ended(command_kind kind, command_outcome outcome)
{
    if (!awaited_)
        return;
    if (kind != *awaited_) {
        note("the module acknowledged another command than the one sent");
        finish(EXIT_NOT_COMPLETED);
        return;
    }
    finish(outcome == command_outcome::success ? EXIT_DONE : EXIT_NOT_COMPLETED);
}

void cli_session::probe_ended(bool found, std::int32_t rate)
{
    if (found)
        probed_rate_ = rate;
    if (probing_)
        finish(found ? EXIT_DONE : EXIT_NOT_COMPLETED);
}

}  // namespace corvel::cli
