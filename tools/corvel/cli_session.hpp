// What every corvel command runs on: the serial link (through the traffic trace), the
// timers, the receive router and the main window's core session, with this class as the
// session's view. Status lines, message boxes and received non-frame data go to stderr;
// nothing here interprets a text.
#pragma once

#include <QEventLoop>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "protocol/device_params.hpp"
#include "protocol/main_session.hpp"
#include "protocol/main_view.hpp"
#include "protocol/qt/qt_timers.hpp"
#include "protocol/qt/serial_link.hpp"
#include "protocol/rx_router.hpp"
#include "tools/corvel/options.hpp"
#include "tools/corvel/traffic_trace.hpp"

namespace corvel::cli {

class cli_session : public main_view {
public:
    explicit cli_session(const OPTIONS& options);
    ~cli_session() override;
    cli_session(const cli_session&) = delete;
    cli_session& operator=(const cli_session&) = delete;

    CSerialLink& serial_port() { return port_; }
    traffic_trace& trace() { return trace_; }
    CTimerService& timers() { return timers_; }
    rx_router& router() { return router_; }
    main_session& session() { return *session_; }
    const OPTIONS& options() const { return options_; }

    // Opens the port of the options and sets up the line; with AUTO (or `always_probe`)
    // probes for the module's rate first, again up to --retries times. EXIT_DONE when the
    // module can be talked to, or an exit status having said why on stderr.
    int connect(bool always_probe = false);

    // Runs one configuration command (`start` calls the session's handler) and waits for its
    // end: EXIT_DONE on success, EXIT_NOT_COMPLETED on time-out, EXIT_USAGE if the port goes,
    // 128 + n after signal n.
    int run_command(command_kind kind, void (main_session::*start)());
    // The read command, run again up to --retries times while it fails.
    int read_configuration();

    // The configuration a save sends (taken by collect_params).
    void set_record_to_save(const DEVICE_PARAMS& params) { record_to_save_ = params; }

    // The rate the probe found, when it found one.
    std::optional<std::int32_t> probed_rate() const { return probed_rate_; }

    // Runs the event loop until finish(); gives finish's status (at once after a signal).
    int wait();
    void finish(int status);
    // Signal `number` arrived: the running command ends with 128 + number.
    void interrupt(int number);
    bool interrupted() const { return interrupted_ != 0; }

    // Lines on stderr prefixed with "corvel: ": errors and warnings always, information
    // only without --quiet.
    static void note(const std::string& text);
    void inform(const std::string& text) const;
    // With --quiet, the last status line when it turned out to report a failure.
    void show_failure_status();

    // main_view
    void show_status(const std::string& message) override;
    void message_box(const std::string& text, box_caption caption) override;
    void set_command_buttons_enabled(bool) override {}
    void set_open_button_enabled(bool) override {}
    void set_model_field(const std::string&) override {}
    void show_params(const DEVICE_PARAMS&) override {}
    void collect_params(DEVICE_PARAMS& params) override;
    void log_traffic(const std::uint8_t* data, std::size_t length, char direction) override;
    PC_LINE pc_line() const override;
    void command_ended(command_kind kind, command_outcome outcome) override;
    void probe_ended(bool found, std::int32_t rate) override;

private:
    int open();
    void report_shortfall();

    OPTIONS options_;
    CSerialLink port_;
    traffic_trace trace_;
    CTimerService timers_;
    rx_router router_;
    std::unique_ptr<main_session> session_;
    traced_receiver main_receiver_;

    bool probing_ = false;  // pc_line shows AUTO
    std::optional<std::int32_t> probed_rate_;
    std::optional<DEVICE_PARAMS> record_to_save_;
    std::optional<command_kind> awaited_;
    bool shortfall_reported_ = false;
    std::string last_status_;

    QEventLoop* loop_ = nullptr;
    std::optional<int> finished_;
    int interrupted_ = 0;
};

}  // namespace corvel::cli
