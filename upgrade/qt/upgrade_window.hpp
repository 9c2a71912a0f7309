// The firmware upgrade window (class upgrade_window): the user picks the image file, starts the
// transfer and follows it on a progress bar and a one-line status text. It is the view of the
// core's upgrade_transfer, which it owns; the main window owns one instance for its whole
// life, opens it window-modal from its Device menu and takes the link back when it closes.
#pragma once

#include <QDialog>

#include <string>

#include "upgrade/upgrade_transfer.hpp"
#include "upgrade/upgrade_view.hpp"
#include "kit/qt/template_builder.hpp"

class QFileDialog;

namespace corvel {

class upgrade_window : public QDialog, public upgrade_view {
    Q_OBJECT
public:
    upgrade_window(QWidget* parent, link& port, timer_service& timers, upgrade_host& host, firmware_image& image);
    ~upgrade_window() override;

    // The chosen file (full path, UTF-8) and its file-name part; kept between openings and,
    // through the settings file, between runs.
    std::string image_path;
    std::string image_name;

    // Initialises the window (pictures, path, progress, texts) and opens it.
    void open_window(interface_language language);

    upgrade_transfer& transfer() { return transfer_; }
    const built_dialog& controls() const { return controls_; }

    // The handlers, as the buttons run them.
    void choose_image_file();
    void on_start();
    void on_exit();
    void reject() override;  // Escape and the close box: as the exit button

    // upgrade_view
    void set_status_text(const std::string& text) override;
    void set_progress_range(std::uint32_t low, std::uint32_t high) override;
    void set_progress_position(std::uint32_t position) override;
    void set_start_enabled(bool enabled) override;
    void message_box(const std::string& text) override;
    void upgrade_ended(upgrade_outcome outcome) override;

signals:
    void ended(corvel::upgrade_outcome outcome);

protected:
    void keyPressEvent(QKeyEvent* event) override;  // Enter: nothing

private:
    void show_path();

    built_dialog controls_;
    upgrade_transfer transfer_;
    QFileDialog* file_dialog_ = nullptr;
};

// The file dialog's choices: firmware images, and all files.
QStringList image_file_filters();

}  // namespace corvel
