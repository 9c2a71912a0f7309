#include "tools/corvel/upgrade_command.hpp"

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <iostream>
#include <string>

#include "tools/corvel/cli_session.hpp"
#include "tools/corvel/commands.hpp"
#include "upgrade/firmware_image.hpp"
#include "upgrade/upgrade_transfer.hpp"

namespace corvel::cli {

namespace {

using steady = std::chrono::steady_clock;

// The image buffer of the process: loaded by the check, loaded again by the start.
firmware_image& image_buffer()
{
    static firmware_image image;
    return image;
}

std::string file_name_part(const std::string& path)
{
    return std::filesystem::path(path).filename().string();
}

// The upgrade window and the main window's part in it, on a terminal. The status line
// shows only the final text; progress goes to stderr when it is a terminal.
class upgrade_front : public upgrade_view, public upgrade_host {
public:
    explicit upgrade_front(cli_session& session) : session_(session), tty_(::isatty(STDERR_FILENO) == 1) {}

    // upgrade_view
    void set_status_text(const std::string& text) override { status_ = text; }
    void set_progress_range(std::uint32_t, std::uint32_t high) override { blocks_ = high; }
    void set_progress_position(std::uint32_t position) override { show_progress(position); }
    void set_start_enabled(bool) override {}
    void message_box(const std::string& text) override
    {
        end_progress_line();
        cli_session::note(text);
    }
    void upgrade_ended(upgrade_outcome outcome) override
    {
        end_progress_line();
        if (!status_.empty() && status_ != " ")
            std::cerr << status_ << std::endl;
        session_.finish(outcome == upgrade_outcome::succeeded       ? EXIT_DONE
                        : outcome == upgrade_outcome::image_refused ? EXIT_USAGE
                                                                    : EXIT_NOT_COMPLETED);
    }

    // upgrade_host
    void send_bytes(const std::uint8_t* data, std::size_t length) override
    {
        session_.session().send_bytes(data, length);
    }
    LINE_SETTINGS main_line_settings() const override { return session_.session().main_line_settings(); }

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
    const bool tty_;
    std::string status_;
    std::uint32_t blocks_ = 0;
    std::optional<std::uint32_t> first_block_;
    steady::time_point first_block_at_{};
    steady::time_point shown_at_{};
    bool progress_shown_ = false;
};

}  // namespace

int prepare_upgrade(cli_session&, const OPTIONS& options)
{
    const std::string& path = options.arguments.at(0);
    const LOAD_RESULT result = image_buffer().load_image(path, file_name_part(path));
    if (result == LOAD_RESULT::ok)
        return EXIT_DONE;
    cli_session::note(path + ": " + load_message(result).text);
    return EXIT_USAGE;
}

int run_upgrade(cli_session& session, const OPTIONS& options)
{
    if (const int status = session.connect(); status != EXIT_DONE)
        return status;

    upgrade_front front(session);
    upgrade_transfer transfer(session.port(), session.timers(), front, front, image_buffer());
    rx_router& router = session.router();
    router.set_upgrade_window_link(&transfer);
    router.set_upgrade_mode(true);

    const std::string& path = options.arguments.at(0);
    transfer.start_upgrade(path, file_name_part(path));
    const int status = session.wait();

    // The link goes back to the main side with its line settings, whatever the end.
    transfer.abandon();
    session.timers().forget(transfer);
    if (session.port().port_is_open())
        transfer.restore_main_line();
    router.set_upgrade_mode(false);
    router.set_upgrade_window_link(nullptr);
    return status;
}

}  // namespace corvel::cli
