// The test console band of the main window: the send box (text or hexadecimal, with a
// checksum behind it and an optional history on the up and down arrows), Send with its repeat,
// the traffic log (entries batched once per turn of the event loop, an optional log file,
// milliseconds as an option), the saved sends beside the log and the recording of the
// traffic. It sends through the main window's connection and logs what went out.
//
// Send sends the box once, or with Repeat checked starts the repeat (window/send_repeat) and
// turns into its Stop; Enter in the send box always sends once.
#pragma once

#include <QByteArray>
#include <QObject>
#include <QRect>
#include <QString>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/settings.hpp"
#include "kit/qt/template_builder.hpp"
#include "lang/lang.hpp"
#include "protocol/main_view.hpp"
#include "protocol/qt/module_connection.hpp"
#include "window/console_text.hpp"
#include "window/send_repeat.hpp"

class QFile;

namespace corvel {

class console_recording;
class saved_sends_panel;

class console_panel : public QObject, private send_repeat::sender {
    Q_OBJECT
public:
    // Works on the main window's console controls and sends through `connection`; message
    // boxes and the file dialogs belong to `window`, status messages go to `view`.
    console_panel(const built_dialog& controls, QWidget* window, module_connection& connection, main_view& view);
    ~console_panel() override;

    // The language changed: the options' texts.
    void retranslate(interface_language language);
    // The band is unfolded: its options show; folded: they hide (the log keeps logging).
    void set_unfolded(bool unfolded);
    // The log's height as the template places it, and the log (with the saved sends beside it)
    // made `height` high with the send row right below it as the template spaces them (a
    // screen too short for the whole band); gives the send row's bottom.
    int log_height_as_built() const { return log_as_built_.height(); }
    int fit_log(int height);

    // The console's part of the settings file.
    void apply_settings(const SETTINGS& settings);
    void store_settings(SETTINGS& settings) const;

    // Appends an entry to the log; direction 'i' received, 'o' sent (a send's last
    // `checksum_length` bytes its checksum).
    void log_traffic(const std::uint8_t* data, std::size_t length, char direction, std::size_t checksum_length = 0);
    // Shows the entries not yet shown and writes them to the log file (at close).
    void flush_log();

    // The file the log is also written to; empty when none.
    std::string log_file_path() const;

    // The buttons' actions: Send (once, or the repeat and its stop), Enter in the send box
    // (once), Clear, and "+" (the box into the saved sends).
    void on_send();
    void on_send_once();
    void on_clear();
    void on_add_saved();

    const send_repeat& repeat() const { return *repeat_; }
    // The repeats from now on run on `clock` (tests drive them on a virtual clock); a repeat
    // that runs stops first.
    void run_repeats_on(timer_service& clock);
    // The port is being closed: a repeat that runs stops.
    void stop_repeat_for_closing();
    // The firmware upgrade takes the port: a repeat that runs stops.
    void stop_repeat_for_upgrade();
    saved_sends_panel& saved() { return *saved_; }
    console_recording& recording() { return *recording_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The send box's bytes with the chosen checksum; nothing (having said why) when there is
    // nothing to send or the text cannot be sent.
    std::optional<std::vector<std::uint8_t>> box_bytes();
    std::optional<std::vector<std::uint8_t>> bytes_of(const std::string& text, bool hex, send_checksum checksum);
    // One send as the console makes it: logged as sent unless the line refused it.
    // (its last `checksum_length` bytes are the checksum, which the log shows as such)
    void send_once(const std::vector<std::uint8_t>& bytes, std::size_t checksum_length);
    void start_repeat();
    void show_repeat_state();
    send_checksum chosen_checksum() const;

    // send_repeat::sender
    main_session::console_send send_repeated(const std::uint8_t* data, std::size_t length) override;
    void repeat_ended(repeat_end why, unsigned sent) override;

    void on_log_file_clicked(bool checked);
    bool start_log_file(const std::string& path);
    void stop_log_file();
    void report_log_file_failure(const std::string& path, const std::string& reason);

    const built_dialog& controls_;
    QWidget* window_;
    module_connection& connection_;
    main_view& view_;
    std::unique_ptr<send_repeat> repeat_;
    std::size_t repeat_checksum_length_ = 0;  // of the repeat that runs
    std::unique_ptr<saved_sends_panel> saved_;
    std::unique_ptr<console_recording> recording_;
    QRect log_as_built_;         // the log as the template places it
    int send_row_top_ = 0;       // the send row below it, likewise
    int send_row_bottom_ = 0;
    interface_language language_ = interface_language::chinese;
    send_history history_;
    QString pending_log_;  // log entries not yet shown; shown once per turn of the event loop
    bool log_flush_posted_ = false;
    bool clear_log_on_flush_ = false;
    std::size_t log_length_ = 0;  // characters of the log, counting each entry's "\r\n" as two
    std::unique_ptr<QFile> log_file_;  // the file the log also goes to, when one is chosen
    QString pending_file_;             // entries not yet written to it
};

}  // namespace corvel
