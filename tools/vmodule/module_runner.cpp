#include "tools/vmodule/module_runner.hpp"

#include <cstdarg>
#include <cstdio>
#include <fstream>
#include <string>

#include "tools/vmodule/line_model.hpp"
#include "tools/vmodule/state_file.hpp"

namespace corvel {

module_runner::module_runner(pty_port& port, virtual_module& module, const VMODULE_OPTIONS& options)
    : port_(port), module_(module), options_(options)
{
    if (options_.noise_every_ms > 0)
        next_noise_ = clock::now() + std::chrono::milliseconds(options_.noise_every_ms);
    if (!options_.flood.empty())
        flood_.emplace(options_.flood);
}

void module_runner::log(const char* format, ...) const
{
    if (!options_.verbose)
        return;
    std::va_list args;
    va_start(args, format);
    std::fputs("vmodule: ", stderr);
    std::vfprintf(stderr, format, args);
    std::fputc('\n', stderr);
    va_end(args);
}

void module_runner::log_bytes(const char* what, const std::uint8_t* data, std::size_t n) const
{
    if (!options_.verbose)
        return;
    std::string hex;
    for (std::size_t i = 0; i < n; ++i) {
        char b[4];
        std::snprintf(b, sizeof b, " %02x", unsigned{data[i]});
        hex += b;
    }
    log("%s %zu:%s", what, n, hex.c_str());
}

std::optional<module_runner::clock::time_point> module_runner::next_deadline() const
{
    std::optional<clock::time_point> when = scanner_.expiry();
    if (options_.noise_every_ms > 0 && !options_.noise.empty() && (!when || next_noise_ < *when))
        when = next_noise_;
    if (flood_) {
        const clock::time_point due = flood_->next_due(clock::now());
        if (!when || due < *when)
            when = due;
    }
    return when;
}

void module_runner::run(const volatile std::sig_atomic_t& stop, const sigset_t& wait_mask,
                        std::optional<clock::time_point> until)
{
    std::uint8_t buffer[4096];
    while (stop == 0 && (!until || clock::now() < *until)) {
        std::optional<clock::time_point> deadline = next_deadline();
        if (until && (!deadline || *until < *deadline))
            deadline = until;
        const long n = port_.wait_and_read(deadline, wait_mask, buffer, sizeof buffer);
        if (n < 0)
            break;
        if (n > 0)
            on_bytes(buffer, static_cast<std::size_t>(n), clock::now());
        scanner_.expire(clock::now());
        if (options_.noise_every_ms > 0 && !options_.noise.empty() && clock::now() >= next_noise_) {
            send_noise(module_.listening_line());
            next_noise_ = clock::now() + std::chrono::milliseconds(options_.noise_every_ms);
        }
        if (flood_) {
            const LINE_SETTINGS line = module_.listening_line();
            flood_->pump(port_, line, lines_match(port_.tool_line(), line), clock::now());
        }
    }
}

void module_runner::on_bytes(const std::uint8_t* data, std::size_t n, clock::time_point now)
{
    log_bytes("rx bytes", data, n);  // everything that arrives, frames or not
    const LINE_SETTINGS tool = port_.tool_line();
    const LINE_SETTINGS own = module_.listening_line();
    if (!lines_match(tool, own)) {
        log("dropped %zu bytes sent at %s, module listens at %s", n, line_format_text(tool).c_str(), line_format_text(own).c_str());
        scanner_.clear();
        return;
    }
    scanner_.feed(data, n, now);
    while (auto frame = scanner_.next())
        on_frame(*frame);
}

void module_runner::on_frame(const frame_scanner::FRAME& frame)
{
    ++request_count_;
    log_bytes(("rx #" + std::to_string(request_count_)).c_str(), frame.bytes.data(), frame.bytes.size());
    const LINE_SETTINGS line = module_.listening_line();
    if (options_.pace)
        sleep_until(frame.first_byte + char_time(line) * static_cast<long long>(frame.bytes.size()));

    const MODULE_ACTION action = module_.handle(frame.bytes.data(), frame.bytes.size());
    std::string error;
    if (action.stored_changed && !options_.state_path.empty() &&
        !save_state(options_.state_path, module_.stored(), error))
        std::fprintf(stderr, "corvel-vmodule: %s\n", error.c_str());
    if (action.image_complete && !options_.image_out.empty()) {
        const std::vector<std::uint8_t> image = module_.received_image();
        std::ofstream out(options_.image_out, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(image.data()), static_cast<std::streamsize>(image.size()));
        if (!out)
            std::fprintf(stderr, "corvel-vmodule: cannot write %s\n", options_.image_out.c_str());
        else
            log("firmware of %zu bytes written to %s", image.size(), options_.image_out.c_str());
    }
    if (action.reply)
        send_reply(*action.reply, line);
    else
        log("no reply to request %u", request_count_);
    if (module_.listening_line() != line)
        log("now listening at %s", line_format_text(module_.listening_line()).c_str());
}

void module_runner::send_reply(COMMAND_FRAME::bytes reply, const LINE_SETTINGS& line)
{
    if (options_.drop_replies.contains(request_count_)) {
        log("reply to request %u dropped", request_count_);
        return;
    }
    if (options_.corrupt_replies.contains(request_count_))
        reply[20] = static_cast<std::uint8_t>(reply[20] + 1);
    if (options_.reply_delay_ms > 0)
        sleep_until(clock::now() + std::chrono::milliseconds(options_.reply_delay_ms));
    const LINE_SETTINGS tool = port_.tool_line();
    if (!lines_match(tool, line)) {
        log("reply lost: the tool switched to %s", line_format_text(tool).c_str());
        return;
    }
    log_bytes("tx", reply.data(), reply.size());
    std::size_t done = 0;
    for (std::size_t piece = 0; done < reply.size(); ++piece) {
        const std::size_t size =
            piece < options_.split.size() ? std::min(options_.split[piece], reply.size() - done) : reply.size() - done;
        if (piece > 0)
            sleep_until(clock::now() + std::chrono::milliseconds(options_.split_gap_ms));
        port_.send(reply.data() + done, size, line, options_.pace);
        done += size;
    }
    if (flood_)
        flood_->resume_after(clock::now());
    if (!options_.noise.empty() && options_.noise_every_ms == 0 && !noise_sent_) {
        noise_sent_ = true;
        send_noise(line);
    }
}

void module_runner::send_noise(const LINE_SETTINGS& line)
{
    const auto* text = reinterpret_cast<const std::uint8_t*>(options_.noise.data());
    log_bytes("tx noise", text, options_.noise.size());
    port_.send(text, options_.noise.size(), line, options_.pace);
    if (flood_)
        flood_->resume_after(clock::now());
}

}  // namespace corvel
