// One port of a corvel run: its connection to the module (serial link, timers, receive router
// and the main window's core session, with the traffic trace between session and link), with
// this class as the session's view, and the command running on it. Commands are coroutines
// (job_task) that wait for the module through wait(), so the sessions of several ports run at
// the same time in one event loop. Status lines, message boxes and received non-frame data go
// to stderr, after the port's name when there are several; nothing here interprets a text.
#pragma once

#include <nlohmann/json.hpp>

#include <coroutine>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "protocol/device_params.hpp"
#include "protocol/main_session.hpp"
#include "protocol/main_view.hpp"
#include "protocol/qt/module_connection.hpp"
#include "tools/corvel/job_task.hpp"
#include "tools/corvel/options.hpp"
#include "tools/corvel/run_result.hpp"
#include "tools/corvel/traffic_trace.hpp"

namespace corvel::cli {

class cli_session : public main_view {
public:
    // `options` name this session's port alone (port, and ports holding just it); `label` is
    // the port's name to put before its lines, empty when it is the only port.
    cli_session(const OPTIONS& options, std::string label = {});
    ~cli_session() override;
    cli_session(const cli_session&) = delete;
    cli_session& operator=(const cli_session&) = delete;

    module_connection& connection() { return connection_; }
    traffic_trace& trace() { return trace_; }
    CTimerService& timers() { return connection_.timers(); }
    main_session& session() { return connection_.session(); }
    const OPTIONS& options() const { return options_; }
    const std::string& label() const { return label_; }

    // --- Steps of a command -------------------------------------------------------------
    // Opens the port of the options (a network port: waits until its connection is made)
    // and sets up the line; with AUTO (or `always_probe`) probes for the module's rate first,
    // again up to --retries times (also once a port that vanished meanwhile is back). With
    // `needs_line` (the upgrade) a port whose link cannot set the line is refused before
    // anything is sent (upgrade_refusal). EXIT_DONE when the module can be talked to, or an
    // exit status having said why on stderr.
    job_task connect(bool always_probe = false, bool needs_line = false);
    // Runs one configuration command (`start` calls the session's handler) to its end:
    // EXIT_DONE on success, EXIT_NOT_COMPLETED on time-out, EXIT_USAGE if the port goes,
    // 128 + n after signal n.
    job_task run_command(command_kind kind, void (main_session::*start)());
    // The read command, run again up to --retries times while it fails (also once a port
    // that vanished meanwhile is back).
    job_task read_configuration();
    // Asks the module who it is (model, firmware version, serial number) without reading the
    // rest: session().identity_found() holds it. EXIT_DONE when it answered, EXIT_NOT_COMPLETED
    // when it did not.
    job_task read_identity();

    // Waits until finish() (at once after a signal) and gives finish's status.
    class end_awaiter {
    public:
        explicit end_awaiter(cli_session& session) : session_(session) {}
        bool await_ready() const { return session_.finished_.has_value() || session_.interrupted_ != 0; }
        void await_suspend(std::coroutine_handle<> waiting) { session_.waiting_ = waiting; }
        int await_resume() { return session_.take_finished(); }

    private:
        cli_session& session_;
    };
    end_awaiter wait() { return end_awaiter(*this); }
    void finish(int status);

    // Waits until what was queued has gone out to the line (bounded by the time it needs
    // there; see module_connection::when_drained), or a signal came.
    class drain_awaiter {
    public:
        explicit drain_awaiter(cli_session& session) : session_(session) {}
        bool await_ready() const { return session_.interrupted_ != 0; }
        void await_suspend(std::coroutine_handle<> waiting);
        void await_resume() const {}

    private:
        cli_session& session_;
    };
    drain_awaiter drained() { return drain_awaiter(*this); }

    // The run is over: the port closes, what was queued going out first (a program's end lets
    // it: module_connection::finish_closes). A probe or command still running ends with it.
    void close_port();
    // Signal `number` arrived: what runs ends with 128 + number.
    void interrupt(int number);
    bool interrupted() const { return interrupted_ != 0; }

    // Runs `command` (started by it on this session); `ended` is called once with its exit
    // status when it is over, from the event loop or at once.
    void run(job_task command, std::function<void(int)> ended);
    bool done() const { return status_.has_value(); }
    int status() const { return status_.value_or(EXIT_NOT_RUN); }

    // Whether received data that is no frame is said on standard error (as it comes; so by
    // default), or left to the command (send prints it on standard output).
    void show_received(bool shown) { show_received_ = shown; }

    // The configuration a save sends (taken by collect_params).
    void set_record_to_save(const DEVICE_PARAMS& params) { record_to_save_ = params; }
    // The rate the probe found, when it found one it knows (not on a line that is a server's).
    std::optional<std::int32_t> probed_rate() const { return probed_rate_; }
    // Whether the probe found a module (at a known rate or not).
    bool probe_found() const { return probe_found_; }

    // --- What the command gives ---------------------------------------------------------
    // Its data for standard output, and how it shows alone (no text: the data as indented
    // JSON); with several ports the data goes into one object under the port's name.
    void set_output(nlohmann::ordered_json data, std::optional<std::string> text = std::nullopt);
    const std::optional<nlohmann::ordered_json>& data() const { return data_; }
    const std::optional<std::string>& text() const { return text_; }
    // Keys added to the port's status object when the command gives no data.
    nlohmann::ordered_json& details() { return details_; }
    const nlohmann::ordered_json& details() const { return details_; }
    // Why the command ended as it did, one word (REASON_... of run_result.hpp; the last one
    // given counts), and its status in words where the exit status alone does not say it
    // ("not saved", "saved, not verified", "different").
    void set_reason(std::string_view reason) { reason_ = reason; }
    void set_status_word(std::string word) { status_word_ = std::move(word); }
    // The port's result: exit status, words, reason, what was said about it and its data.
    RUN_RESULT result(bool with_run_lines) const;

    // --- Messages -------------------------------------------------------------------------
    // A line on stderr after "corvel: ": errors and warnings of the whole run.
    static void note(const std::string& text);
    // The same for this port ("corvel: COM7: ..." when there are several): errors and
    // warnings always, information only without --quiet.
    void say(const std::string& text) const;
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
    void failed_amid_traffic(command_kind kind, std::size_t bytes) override;
    void probe_ended(bool found, std::int32_t rate) override;
    void identity_checked(identity_check outcome, const MODULE_IDENTITY& found) override;

    static constexpr int EXIT_NOT_RUN = -1;

    // How long --retries waits for a vanished port to come back.
    static constexpr int PORT_RETURN_WAIT_MS = 30'000;

private:
    // Opens the port of the options; a network port's connection is waited for.
    job_task open();
    int open_path(const QString& path);
    // A failed opening: the status line, the doctor's word, the reason; EXIT_USAGE.
    int opening_failed();
    // A lost network port: connects again, for up to PORT_RETURN_WAIT_MS.
    job_task connect_again(unsigned retry);
    // A vanished port: waits for it to come back and opens it again (with AUTO the probe
    // starts); EXIT_DONE, or an exit status having said why.
    job_task come_back(unsigned retry);
    // After a port came back: whether the module that answers is the one read before.
    int same_module_or_stop();
    // Waits `ms` on the event loop.
    job_task pause(int ms);
    bool may_retry(int status) const;
    void report_shortfall();
    // After a command's last failed try: what else the line carried, and the remedy.
    void explain_traffic(command_kind kind) const;
    int take_finished();
    // The waiting step goes on from the event loop, never inside the call that ended its wait.
    void schedule_resume();
    void resume();
    void check_end();

    OPTIONS options_;
    const std::string label_;
    module_connection connection_;
    traffic_trace trace_;

    bool probing_ = false;  // pc_line shows AUTO
    bool asking_identity_ = false;  // read_identity waits for the identity check
    bool awaiting_open_ = false;  // a network port's connection is waited for
    bool awaiting_line_ = false;  // ... and the server's answer to the line asked for
    bool probe_found_ = false;
    bool show_received_ = true;
    std::optional<std::int32_t> probed_rate_;
    std::optional<DEVICE_PARAMS> record_to_save_;
    std::optional<command_kind> awaited_;
    bool shortfall_reported_ = false;
    std::string last_status_;
    bool lost_ = false;          // the port vanished and has not been opened again
    QString comeback_path_;      // where a vanished port is watched for
    DEVICE_PARAMS known_before_; // the identity read before the port vanished
    bool came_back_ = false;     // a port came back: the identity is checked again
    std::string reason_;
    std::string status_word_;
    std::size_t traffic_bytes_ = 0;  // non-frame bytes during the last command that timed out

    std::optional<int> finished_;
    int interrupted_ = 0;
    std::coroutine_handle<> waiting_;
    bool resume_due_ = false;
    job_task command_;
    std::function<void(int)> ended_;
    std::optional<int> status_;

    std::optional<nlohmann::ordered_json> data_;
    std::optional<std::string> text_;
    nlohmann::ordered_json details_ = nlohmann::ordered_json::object();
};

}  // namespace corvel::cli
