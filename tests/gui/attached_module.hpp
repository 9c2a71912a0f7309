// The virtual module attached to the window as COM1: corvel-vmodule runs on a pseudo-terminal
// and links itself as COM1 in a private ports folder (CORVEL_PORTS_DIR), and helpers drive
// the real window against it by clicking its buttons and waiting for its notices.
#pragma once

#include <QTemporaryDir>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "protocol/device_params.hpp"
#include "protocol/main_view.hpp"
#include "tests/vmodule/module_process.hpp"

namespace corvel {
class main_window;
}

namespace corvel::test {

class private_config;

class attached_module {
public:
    // Starts the module with these options (plus --link COM1 and, unless `state` says none, a
    // state file). The configuration `saved`, when given, is what the module holds at start.
    enum class state { kept, none };  // none: a save costs the module no file write (benchmarks)
    explicit attached_module(std::vector<std::string> options = {}, const DEVICE_PARAMS* saved = nullptr,
                             state keep = state::kept);
    ~attached_module();

    bool started() const { return process_ && !process_->device().empty(); }
    const std::string& device() const { return process_->device(); }
    // The configuration the module has saved (its state file), as a record.
    DEVICE_PARAMS saved_configuration() const;
    std::filesystem::path state_file() const { return std::filesystem::path(dir_.path().toStdString()) / "state"; }
    // What the module wrote to its standard error so far (with --verbose: every byte).
    std::string log() const;

private:
    QTemporaryDir dir_;
    std::string old_ports_;
    bool had_ports_ = false;
    std::unique_ptr<module_process> process_;
};

// The main window of a private configuration, shown, with its port opened (and, with
// "AUTO", the module found); null when that failed.
std::unique_ptr<main_window> open_window(const private_config& config);

// Clicks the open button and waits (at most `timeout_ms`) for the port to be open and, with
// "AUTO" chosen, for the probe to end; true when the module answered or the rate is fixed.
bool open_port(main_window& window, int timeout_ms = 20000);
// Clicks a command button and waits for the command to end; true on success.
bool run_command(main_window& window, int button_id, int timeout_ms = 20000);

}  // namespace corvel::test
