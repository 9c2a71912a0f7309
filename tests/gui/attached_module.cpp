#include "tests/gui/attached_module.hpp"

#include <QPushButton>
#include <QSignalSpy>

#include <cstdlib>

#include "app/settings.hpp"
#include "tests/gui/gui_support.hpp"
#include "tools/vmodule/state_file.hpp"
#include "window/qt/main_window.hpp"

namespace corvel::test {

attached_module::attached_module(std::vector<std::string> options, const DEVICE_PARAMS* saved, state keep)
{
    if (const char* old = std::getenv(PORTS_DIR_VARIABLE)) {
        had_ports_ = true;
        old_ports_ = old;
    }
    const std::string ports = (std::filesystem::path(dir_.path().toStdString()) / "ports").string();
    std::filesystem::create_directories(ports);
    ::setenv(PORTS_DIR_VARIABLE, ports.c_str(), 1);
    std::string error;
    if (saved != nullptr)
        save_state(state_file().string(), *saved, error);
    options.insert(options.end(), {"--link", "COM1"});
    if (keep == state::kept)
        options.insert(options.end(), {"--state", state_file().string()});
    process_ = std::make_unique<module_process>(options);
}

attached_module::~attached_module()
{
    process_.reset();
    if (had_ports_)
        ::setenv(PORTS_DIR_VARIABLE, old_ports_.c_str(), 1);
    else
        ::unsetenv(PORTS_DIR_VARIABLE);
}

DEVICE_PARAMS attached_module::saved_configuration() const
{
    DEVICE_PARAMS params;
    std::string error;
    load_state(state_file().string(), params, error);
    return params;
}

std::unique_ptr<main_window> open_window(const private_config& config)
{
    auto window = make_window(config);
    window->show();
    if (!open_port(*window))
        return nullptr;
    return window;
}

std::string attached_module::log() const { return process_->errors(); }

bool open_port(main_window& window, int timeout_ms)
{
    QSignalSpy probe(&window, &main_window::probe_finished);
    window.on_open_close();
    // A network port's connection is made in the background: the port counts as open meanwhile.
    if (!window.connection().port_is_open())
        return false;
    if (!window.pc_line().auto_baud)
        return true;
    return (!probe.isEmpty() || probe.wait(timeout_ms)) && probe.first().at(0).toBool();
}

bool run_command(main_window& window, int button_id, int timeout_ms)
{
    QSignalSpy ended(&window, &main_window::command_finished);
    static_cast<QPushButton*>(window.control(button_id))->click();
    return (!ended.isEmpty() || ended.wait(timeout_ms)) && ended.first().at(1).toBool();
}

}  // namespace corvel::test
