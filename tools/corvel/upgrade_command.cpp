#include "tools/corvel/upgrade_command.hpp"

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <iostream>
#include <string>

#include "tools/corvel/cli_session.hpp"
#include "tools/corvel/commands.hpp"
#include "tools/corvel/run_result.hpp"
#include "tools/corvel/console.hpp"
#include "app/user_file.hpp"
#include "tools/corvel/traffic_trace.hpp"
#include "protocol/frame.hpp"
#include "upgrade/firmware_image.hpp"
#include "upgrade/upgrade_transfer.hpp"

namespace corvel::cli {

namespace {

using steady = std::chrono::steady_clock;

std::string file_name_part(const std::string& path)
{
    return std::filesystem::path(path).filename().string();
}

// The upgrade window and the main window's part in it, on a terminal. The status line
// shows only the final text; progress goes to stderr when it is a terminal and corvel talks to
// one port (progress lines of several ports would overwrite each other).
class upgrade_front : public upgrade_view, public upgrade_host {
public:
    explicit upgrade_front(cli_session& session)
        : session_(session), quiet_(session.options().talk == verbosity::quiet),
          tty_(standard_error_is_terminal() && !quiet_ && session.label().empty())
    {
    }

    // upgrade_view
    void set_status_text(const std::string& text) override { status_ = text; }
    void set_progress_range(std::uint32_t, std::uint32_t high) override { blocks_ = high; }
    void set_progress_position(std::uint32_t position) override { show_progress(position); }
    void set_start_enabled(bool) override {}
    void message_box(const std::string& text) override
    {
        end_progress_line();
        session_.say(text);
    }
    void upgrade_ended(upgrade_outcome outcome) override
    {
        outcome_ = outcome;
        end_progress_line();
        if (!status_.empty() && status_ != " ") {
            keep_message(session_.label(), status_);
            if (!(quiet_ && outcome == upgrade_outcome::succeeded))
                std::cerr << (session_.label().empty() ? "" : session_.label() + ": ") << status_ << std::endl;
        }
        session_.set_reason(outcome == upgrade_outcome::image_refused ? REASON_IMAGE_REFUSED
                            : outcome == upgrade_outcome::line_not_set ? REASON_LINE_NOT_SET
                            : outcome == upgrade_outcome::timed_out    ? REASON_NO_ANSWER
                                                                       : REASON_UPGRADE_FAILED);
        session_.finish(outcome == upgrade_outcome::succeeded                                                ? EXIT_DONE
                        : outcome == upgrade_outcome::image_refused || outcome == upgrade_outcome::line_not_set ? EXIT_USAGE
                                                                                                             : EXIT_NOT_COMPLETED);
    }

    // upgrade_host
    void send_bytes(const std::uint8_t* data, std::size_t length) override
    {
        session_.session().send_bytes(data, length);
    }
    LINE_SETTINGS main_line_settings() const override { return session_.session().main_line_settings(); }

    std::optional<upgrade_outcome> outcome() const { return outcome_; }

private:
    // Position k: blocks 0 .. k-1 are out, all but the last of them acknowledged.
    void show_progress(std::uint32_t k)
    {
        if (k == 0) {  // the module entered upgrade mode: block 0 is next
            first_block_.reset();
            return;
        }
        if (!tty_ || blocks_ == 0)
            return;
        const steady::time_point now = steady::now();
        if (!first_block_ || k <= *first_block_) {  // block 0 is out (again)
            first_block_ = k;
            first_block_at_ = now;
        }
        if (k < blocks_ && now - shown_at_ < std::chrono::milliseconds(100))
            return;
        shown_at_ = now;
        const double seconds = std::chrono::duration<double>(now - first_block_at_).count();
        const double done = static_cast<double>(k - *first_block_) * BLOCK_SIZE;
        char line[128];
        if (seconds > 0.05 && done > 0) {
            const double rate = done / seconds;
            const double left = static_cast<double>(blocks_ > k ? blocks_ - k + 1 : 1) * BLOCK_SIZE / rate;
            std::snprintf(line, sizeof line, "\rblock %u of %u, %.0f bytes/s, %.0f s left ", k, blocks_, rate,
                          left);
        } else {
            std::snprintf(line, sizeof line, "\rblock %u of %u ", k, blocks_);
        }
        std::cerr << line << std::flush;
        progress_shown_ = true;
    }
    void end_progress_line()
    {
        if (progress_shown_)
            std::cerr << std::endl;
        progress_shown_ = false;
    }

    cli_session& session_;
    const bool quiet_;
    const bool tty_;
    std::string status_;
    std::uint32_t blocks_ = 0;
    std::optional<std::uint32_t> first_block_;
    steady::time_point first_block_at_{};
    steady::time_point shown_at_{};
    bool progress_shown_ = false;
    std::optional<upgrade_outcome> outcome_;
};

// An upgrade that ended without the module's confirmation: where it left the module, and the
// command that goes on from there.
void explain_unfinished_upgrade(cli_session& s, int status)
{
    const OPTIONS& o = s.options();
    const traffic_trace& trace = s.trace();
    const std::optional<SENT_FRAME> last = trace.last_sent();
    const std::string resume = resume_command(o, o.arguments.at(0));
    const std::string transfer_rate = std::to_string(TRANSFER_LINE.baud) + " bit/s";
    if (last && last->sub == UPG_CONFIRM) {
        s.say("the module did not acknowledge the confirm: it may have applied the new firmware "
                          "and left upgrade mode. This shows whether it answers at its own rate: " +
                          corvel_command(o, {"probe"}));
        s.say("if it does not, it is waiting in upgrade mode at " + transfer_rate +
                          "; this runs the upgrade again: " + resume);
    } else if (trace.reply_seen(UPG_ENTER)) {
        s.say("the module is waiting in upgrade mode at " + transfer_rate +
                          " and answers nothing else until an upgrade completes; this resumes it: " + resume);
    } else if (trace.sent(UPG_ENTER) && status != EXIT_NOT_COMPLETED) {
        s.say("stopped after asking the module to enter upgrade mode, before its answer: it "
                          "may be waiting in upgrade mode at " + transfer_rate + ", where this resumes it: " + resume);
    } else if (status == EXIT_NOT_COMPLETED) {
        s.say("the module did not answer the request to enter upgrade mode at " +
                          std::to_string(s.session().main_line_settings().baud) +
                          " bit/s. If an earlier upgrade was interrupted, it is waiting in upgrade mode at " +
                          transfer_rate + "; this resumes it: " + resume);
    }
}

}  // namespace

int prepare_upgrade(const OPTIONS& options)
{
    const std::string& path = options.arguments.at(0);
    // Each refusal keeps the window's text and adds why, before the port is touched. A file
    // that is not a regular one (a FIFO would wait for a writer for ever) is never opened.
    auto refuse = [&](LOAD_RESULT result, const std::string& why) {
        cli_session::note(load_message(result).text + ": " + (path.empty() ? why : path + ": " + why));
        return EXIT_USAGE;
    };
    if (path.empty() || file_name_part(path).empty())
        return refuse(LOAD_RESULT::no_file, path.empty() ? "no file name given" : "names no file");
    if (const std::string problem = regular_file_problem(path); !problem.empty())
        return refuse(LOAD_RESULT::cannot_open, problem);
    firmware_image image;
    const LOAD_RESULT result = image.load_image(path, file_name_part(path));
    switch (result) {
    case LOAD_RESULT::ok:
        return EXIT_DONE;
    case LOAD_RESULT::too_big: {
        std::error_code ec;
        const auto size = std::filesystem::file_size(path, ec);
        // The limit is in the classic words' line already; why there is one follows.
        return refuse(result, (ec ? std::string("it is longer") : "it is " + std::to_string(size) + " bytes") +
                                  ": the transfer counts at most " + std::to_string(MAX_BLOCKS) + " blocks of " +
                                  std::to_string(BLOCK_SIZE) + " bytes, the last one partly filled");
    }
    case LOAD_RESULT::bad_image:
        return refuse(result, "no image marker: a firmware image of the module carries the four letters " +
                                  std::string(FIRMWARE_MARKER) + " somewhere after its first byte");
    default:
        return refuse(result, "cannot be read");
    }
}

job_task run_upgrade(cli_session& session, const OPTIONS& options)
{
    if (const int status = co_await session.connect(false, true); status != EXIT_DONE)
        co_return status;

    // Each port's transfer loads the image into a buffer of its own.
    firmware_image image;
    upgrade_front front(session);
    module_connection& connection = session.connection();
    upgrade_transfer transfer(connection.core_link(), session.timers(), front, front, image);
    connection.set_upgrade_receiver(&transfer);
    connection.router().set_upgrade_mode(true);

    const std::string& path = options.arguments.at(0);
    session.trace().forget();
    transfer.start_upgrade(path, file_name_part(path));
    const int status = co_await session.wait();

    // The link goes back to the main side with its line settings, whatever the end; the last
    // frame sent (repeated as the exchange gave up) goes out first, at the line it was meant for.
    transfer.abandon();
    session.timers().forget(transfer);
    co_await session.drained();
    if (session.connection().port_is_open())
        transfer.restore_main_line();
    connection.router().set_upgrade_mode(false);
    connection.set_upgrade_receiver(nullptr);
    if (status != EXIT_DONE && front.outcome() != upgrade_outcome::image_refused &&
        front.outcome() != upgrade_outcome::line_not_set)
        explain_unfinished_upgrade(session, status);
    co_return status;
}

}  // namespace corvel::cli
