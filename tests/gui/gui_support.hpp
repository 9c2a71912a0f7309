// What the window tests share: a private configuration folder for each test (the settings
// file and the ports folder live there, never in the user's own), and small finders.
#pragma once

#include <QTemporaryDir>
#include <QWidget>

#include <filesystem>
#include <memory>
#include <string>

#include "window/qt/config_form.hpp"
#include "window/qt/console_panel.hpp"
#include "window/qt/filter_table.hpp"
#include "window/qt/main_window.hpp"

namespace corvel::test {

// A temporary XDG_CONFIG_HOME (and CORVEL_PORTS_DIR unset) for as long as it lives.
class private_config {
public:
    private_config();
    ~private_config();
    std::filesystem::path root() const { return dir_.path().toStdString(); }
    std::filesystem::path settings_file() const { return root() / "velmora" / "Quenby.ini"; }
    // Writes the settings file with these lines under the section.
    void write_settings(const std::string& lines) const;

private:
    QTemporaryDir dir_;
    std::string old_config_;
    bool had_config_ = false;
};

// A pseudo-terminal linked as COM1 in the private ports folder: the window opens it as its
// serial port, and the test reads what the window sends.
class linked_pty {
public:
    explicit linked_pty(const private_config& config);
    ~linked_pty();
    linked_pty(const linked_pty&) = delete;
    linked_pty& operator=(const linked_pty&) = delete;
    // Every byte the window has sent, after the event loop has run for `settle_ms`.
    std::string take(int settle_ms = 50);
    // Bytes from the far end, as a module sends them.
    void put(const std::string& bytes);
    // The far end, for what a test reads off the line itself (its format).
    int master() const { return master_; }

private:
    int master_ = -1;
};

// The main window of a private configuration, not shown.
std::unique_ptr<main_window> make_window(const private_config& config);

// A private configuration with these settings lines, a pseudo-terminal linked as COM1, and
// the main window on it, shown; with `open` its port opened.
struct window_on_pty {
    explicit window_on_pty(const std::string& settings, bool open);
    private_config config;
    linked_pty pty{config};
    std::unique_ptr<main_window> window;
};

// A firmware image for the virtual module: `size` bytes of a pattern, with the image marker
// at offset 3.
std::string test_firmware_image(std::size_t size);
void write_file(const std::filesystem::path& path, const std::string& bytes);
std::string read_file(const std::filesystem::path& path);

// The one message box the window shows now, or null; closes it when asked.
QWidget* open_message_box(const QWidget* window);
QString message_box_text(const QWidget* box);
void close_message_boxes(const QWidget* window);

}  // namespace corvel::test
