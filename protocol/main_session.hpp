// The main window's conversation with the module: the four configuration commands (read,
// save, restart, factory reset) as stop-and-wait exchanges of 23-byte frames, the
// dispatcher of everything the link delivers to the main window, and the baud probe that
// finds the module's rate when the PC side is set to "AUTO".
//
// The session owns the configuration record and the exchange and probe state. It talks to
// the outside only through the link, the timer service, the receive router (for the
// upgrade_mode flag) and the main_view. Everything runs on the user-interface thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "protocol/device_params.hpp"
#include "protocol/link_interfaces.hpp"
#include "protocol/main_view.hpp"
#include "protocol/probe_rates.hpp"
#include "protocol/rx_router.hpp"

namespace corvel {

inline constexpr int PROBE_TIMER = 1;    // paces the probe
inline constexpr int COMMAND_TIMER = 2;  // a reply is missing
inline constexpr unsigned COMMAND_TIMEOUT_MS = 1000;

// Message boxes of the dispatcher; the same in both languages.
inline constexpr const char* TEXT_PROTOCOL_WRONG = "protocol is wrong!";
inline constexpr const char* TEXT_WRONG_CMD = "wrong cmd";

// The status message of a command that timed out amid `bytes` bytes of other traffic, in
// `language`: its failure text, then what the line carried and what to do.
std::string traffic_failure_text(command_kind kind, std::size_t bytes, interface_language language);

class main_session : public frame_receiver, public timer_client {
public:
    // Becomes the router's main receiver.
    main_session(link& port, timer_service& timers, rx_router& router, main_view& view);
    ~main_session() override;
    main_session(const main_session&) = delete;
    main_session& operator=(const main_session&) = delete;

    // --- Port -----------------------------------------------------------------------
    // The port has just been opened: with a fixed rate the line gets the PC-side settings,
    // with "AUTO" the probe starts; then the status line reports the opening.
    void on_port_opened();
    // Opening failed: the port is missing or in use.
    void on_port_open_failed();
    // The port is about to close: the probe ends, and so does an identity check.
    void on_port_closing();
    // The user changed a line list while the port is open. A fixed value is set on the open
    // port at once, with the other lists as they are (a probe still running ends: the user
    // has chosen the rate); "AUTO" picked in the rate list changes nothing until the next
    // opening. Nothing happens with the port closed: the opening sets the line.
    enum class line_change { applied, auto_at_next_opening, port_closed };
    line_change on_line_changed(bool rate_list);
    // The line to restore after a firmware upgrade: the PC-side settings, with the rate
    // probing found when the rate list shows "AUTO" (see the .cpp for a probe never run).
    LINE_SETTINGS main_line_settings() const;

    // --- Send path --------------------------------------------------------------------
    // The one way to the module: reports a closed port on the status line and sends nothing.
    // True when the bytes were queued to go out; false with the port closed, or when the
    // link's output queue is full (a far end that has read nothing for long): the caller
    // says so where it should (the console), an exchange ends by its time-out.
    bool send_bytes(const std::uint8_t* data, std::size_t n);

    // The console's Send: the bytes go out behind what waits. With the port closed the status
    // line says so and the log still shows the send, as it always has; when the line has taken
    // nothing for long and the link's queue is full, nothing of the send went out and the log
    // must not show it (the window says why).
    enum class console_send { sent, port_not_open, line_full };
    console_send send_console_bytes(const std::uint8_t* data, std::size_t n);

    // --- Commands ---------------------------------------------------------------------
    void on_read_params();
    void on_save_params();
    void on_restart();
    void on_factory_reset();
    void on_command_timeout();
    // The status text of a command's time-out (msg_read_failed ...), in the current texts.
    static const std::string& failure_text(command_kind kind);
    // Sends 'R' `sub` with a zero payload and (re)arms the command timer.
    void request_chunk(std::uint8_t sub);

    // --- Identity check ----------------------------------------------------------------
    // The module's model and serial number as a read got them (chunk 2 reached); none
    // before such a read.
    const std::optional<MODULE_IDENTITY>& identity_read() const { return identity_read_; }
    // After the port was opened again by the front end (its adapter came back): asks the
    // module for chunks 1 and 2 and tells the view whether `expected` is still there
    // (main_view::identity_checked); the command buttons wait meanwhile. The record and the
    // controls stay as they are. An exchange still waiting for a reply on the port that was
    // lost ends first, as its time-out would end it.
    // With `model_known` (a probe has just read chunk 1 on this port) only chunk 2 is asked
    // for, and the model is the one read.
    void check_identity(const MODULE_IDENTITY& expected, bool model_known = false);
    bool identity_check_running() const { return identity_expected_.has_value(); }
    // What the last identity check heard: the model, firmware version and serial number
    // (chunks 1 and 2); the rest of the record stays empty.
    const DEVICE_PARAMS& identity_found() const { return identity_found_; }

    // --- Receive ----------------------------------------------------------------------
    // Handles one delivery of the link to the main window (bytes valid during the call).
    void dispatch_frame(const std::uint8_t* data, std::size_t n);
    // Bytes that are no frame, for the test console.
    void on_line_data(const std::uint8_t* data, std::size_t n) override;
    // Bytes received since the last command started that were no whole frame (the console's
    // data, and whatever the reassembly held or dropped).
    std::size_t line_data_during_command() const;

    // --- Probe ------------------------------------------------------------------------
    // The rate AUTO found on this port last time (0: none). The probes that start from now
    // on try it first and then the other rates in their order (probe_order); the rate a
    // probe finds is reported by main_view::probe_ended, for the front end to remember.
    void set_remembered_rate(std::int32_t rate) { remembered_rate_ = rate; }
    // How long a command waits for each reply (COMMAND_TIMEOUT_MS unless set); once set, no
    // probe waits less than this for its reply either. For modules that answer slowly.
    void set_reply_timeout(unsigned ms) { reply_timeout_ = ms; }
    unsigned reply_timeout_ms() const { return reply_timeout_.value_or(COMMAND_TIMEOUT_MS); }
    // On a link that does not set the line (link::sets_line) the probe is one request at
    // the server's line, and a module found there, or at a rate the server did not
    // acknowledge, is reported at rate 0: unknown.
    void start_probe();
    void send_probe();
    void on_probe_timer();
    // A 'Z' 1 reply arrived while probing; `payload` is its 16 bytes.
    void probe_success(const std::uint8_t* payload);

    // --- State ------------------------------------------------------------------------
    DEVICE_PARAMS& params() { return params_; }
    const DEVICE_PARAMS& params() const { return params_; }
    bool probe_active() const { return probe_active_; }

    // frame_receiver: the link's deliveries for the main window.
    void on_delivery(const std::uint8_t* data, std::size_t length) override;
    // timer_client: PROBE_TIMER and COMMAND_TIMER.
    void on_timer(int id) override;

private:
    // True when the port is open; otherwise msg_port_not_open on the status line.
    bool port_open_or_report();
    void send_frame(std::uint8_t cmd, std::uint8_t sub, const std::uint8_t* payload);
    void start_action(std::uint8_t sub, command_kind kind);
    void on_read_reply(std::uint8_t sub, const std::uint8_t* payload);
    void on_acknowledgement(std::uint8_t sub);
    void end_write(const std::string& text, command_kind kind);
    // A command starts: what is no frame is counted from now on.
    void begin_command(command_kind kind);
    void setup_line(std::int32_t baud);
    void arm_command_timer();
    void stop_command_timer();
    void on_identity_reply(std::uint8_t sub, const std::uint8_t* payload);
    // The probe of a link whose line is its server's: one request, then the verdict.
    void probe_at_server_line();
    void end_identity_check(identity_check outcome);

    link& port_;
    timer_service& timers_;
    rx_router& router_;
    main_view& view_;

    DEVICE_PARAMS params_;
    bool write_mode_ = false;
    // The last command started, none before the first; never reset: it picks the text of a
    // time-out.
    std::optional<command_kind> pending_command_;
    // The receive router's counts when the last command started.
    std::uint64_t bytes_read_at_start_ = 0;
    std::uint64_t frame_bytes_at_start_ = 0;
    bool probe_active_ = false;
    std::uint8_t probe_index_ = 0;  // rates tried so far, 0..16
    bool at_server_line_ = false;   // the last probe ran at the server's line (one request)
    std::int32_t remembered_rate_ = 0;
    std::optional<unsigned> reply_timeout_;
    PROBE_ORDER probe_order_ = PROBE_RATES;  // of the last probe started
    std::int32_t line_rate_ = 0;    // the rate this session last set on the line
    bool exchange_waiting_ = false;  // a command waits for a reply (COMMAND_TIMER runs for it)
    std::optional<MODULE_IDENTITY> identity_read_;
    std::optional<MODULE_IDENTITY> identity_expected_;  // while an identity check runs
    DEVICE_PARAMS identity_found_;                      // what the module says in it
};

}  // namespace corvel
