// The test console band of the main window: the send box (text or hexadecimal, with an
// optional history on the up and down arrows), the traffic log (entries batched once per turn
// of the event loop, an optional log file, milliseconds as an option) and the console's
// options. It asks the window to send the bytes of a press of Send (send_requested) and logs
// what the window hands it, the sends the window made included.
#pragma once

#include <QByteArray>
#include <QObject>
#include <QRect>
#include <QString>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "app/settings.hpp"
#include "kit/qt/template_builder.hpp"
#include "lang/lang.hpp"
#include "window/console_text.hpp"

class QFile;

namespace corvel {

class console_panel : public QObject {
    Q_OBJECT
public:
    // Works on the main window's console controls; message boxes and the file dialog belong
    // to `window`.
    console_panel(const built_dialog& controls, QWidget* window);
    ~console_panel() override;

    // The language changed: the options' texts.
    void retranslate(interface_language language);
    // The band is unfolded: its options show; folded: they hide (the log keeps logging).
    void set_unfolded(bool unfolded);
    // The log's height as the template places it, and the log made `height` high with the
    // send row right below it as the template spaces them (a screen too short for the whole
    // band); gives the send row's bottom.
    int log_height_as_built() const { return log_as_built_.height(); }
    int fit_log(int height);

    // The console's part of the settings file.
    void apply_settings(const SETTINGS& settings);
    void store_settings(SETTINGS& settings) const;

    // Appends an entry to the log; direction 'i' received, 'o' sent.
    void log_traffic(const std::uint8_t* data, std::size_t length, char direction);
    // Shows the entries not yet shown and writes them to the log file (at close).
    void flush_log();

    // The file the log is also written to; empty when none.
    std::string log_file_path() const;

    // The buttons' actions.
    void on_send();
    void on_clear();

signals:
    // Send was pressed: these bytes go to the module (the window's send path), which logs them
    // as sent unless the line refused them.
    void send_requested(const QByteArray& bytes);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void on_log_file_clicked(bool checked);
    bool start_log_file(const std::string& path);
    void stop_log_file();
    void report_log_file_failure(const std::string& path, const std::string& reason);

    const built_dialog& controls_;
    QWidget* window_;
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
