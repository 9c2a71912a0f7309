// The main window's view as a benchmark needs it: the PC line it is given, message boxes on
// standard error, nothing else shown. A benchmark overrides the notices it waits for.
#pragma once

#include <cstdio>
#include <string>

#include "protocol/main_view.hpp"

namespace corvel {

class quiet_view : public main_view {
public:
    explicit quiet_view(PC_LINE line) : line_(line) {}
    void show_status(const std::string&) override {}
    void message_box(const std::string& text, box_caption) override { std::fprintf(stderr, "box: %s\n", text.c_str()); }
    void set_command_buttons_enabled(bool) override {}
    void set_open_button_enabled(bool) override {}
    void set_model_field(const std::string&) override {}
    void show_params(const DEVICE_PARAMS&) override {}
    void collect_params(DEVICE_PARAMS&) override {}  // a save sends the record as read
    void log_traffic(const std::uint8_t*, std::size_t, char) override {}
    PC_LINE pc_line() const override { return line_; }
    void command_ended(command_kind, command_outcome) override {}
    void failed_amid_traffic(command_kind, std::size_t) override {}
    void probe_ended(bool, std::int32_t) override {}

private:
    PC_LINE line_;
};

}  // namespace corvel
