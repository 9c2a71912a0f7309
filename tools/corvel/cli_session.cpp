#include "tools/corvel/cli_session.hpp"

#include <cstdio>
#include <iostream>

#include "app/settings.hpp"
#include "lang/lang.hpp"
#include "tools/corvel/commands.hpp"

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

cli_session::cli_session(const OPTIONS& options) : options_(options)
{
    port_.set_ports_directory(ports_directory());
    port_.set_read_handler([this](const std::uint8_t* data, std::size_t n) { router_.on_read(data, n); });
    QObject::connect(&port_, &CSerialLink::port_lost, [this](const QString& reason) {
        note(reason.toStdString());
        finish(EXIT_USAGE);
    });
    session_ = std::make_unique<main_session>(port_, timers_, router_, *this);
}

cli_session::~cli_session()
{
    if (port_.port_is_open())
        session_->on_port_closing();
    session_.reset();
    port_.close_port();
}

void cli_session::note(const std::string& text) { std::cerr << "corvel: " << text << std::endl; }

int cli_session::connect(bool always_probe)
{
    probing_ = options_.auto_baud || always_probe;
    if (port_.open_port(QString::fromStdString(options_.port)) != 0) {
        session_->on_port_open_failed();
        note(port_.error_text().toStdString());
        return EXIT_USAGE;
    }
    session_->on_port_opened();
    int status = EXIT_DONE;
    if (probing_)
        status = wait();
    report_shortfall();
    return status;
}

int cli_session::run_command(command_kind kind, void (main_session::*start)())
{
    if (!port_.port_is_open())
        return EXIT_USAGE;
    awaited_ = kind;
    (session_.get()->*start)();
    const int status = wait();
    awaited_.reset();
    return status;
}

int cli_session::wait()
{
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
    const std::string text = trimmed(message);
    if (!text.empty())
        std::cerr << text << std::endl;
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
    if (direction == 'i')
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
