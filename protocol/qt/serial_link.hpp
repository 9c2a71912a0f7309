// The serial link over QSerialPort, on the user-interface thread and driven by its events;
// no reader thread.
//
// Bytes are gathered as they arrive and cut into reads by the rules of protocol/read_cut
// (CReadCutter, which the network link shares): a read ends when the line has been quiet for
// 2 ms, and at once when a whole frame has gathered (with what came before it: the module's
// reply to a request, which nothing follows unasked, and which on a busy line sits among
// other bytes), after the end of a frame cut by a pause, or at 1024 bytes, and at the latest
// 100 ms after its first byte. Each finished read goes to the read handler (normally the
// receive router's on_read) as one synchronous call.
//
// Writes never wait: write_bytes queues the bytes behind what was queued before and returns;
// QSerialPort hands them to the driver as it takes them (bytesWritten), so a far end that
// stops reading stalls nothing but the queue, and what it holds goes out in order once the
// far end reads again. The queue beyond what the driver holds is bounded (OUTPUT_QUEUE_LIMIT):
// a write that does not fit is refused whole, never cut, and nothing queued is dropped for it.
//
// Closing lets what was queued go out first, without waiting in the call: the port is closed
// for the core at once and closed for good when its output has drained (bounded by the time
// those bytes need on the line plus a margin). A program's end lets those closes finish
// (finish_closes) before it goes.
#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QSerialPort>
#include <QString>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <limits>
#include <vector>

#include "ports/port_doctor.hpp"
#include "ports/port_survey.hpp"
#include "protocol/link_interfaces.hpp"
#include "protocol/qt/read_cutter.hpp"

namespace corvel {

class CSerialLink : public QObject, public link {
    Q_OBJECT
public:
    // The most output this program queues beyond what the driver has taken.
    static constexpr std::size_t OUTPUT_QUEUE_LIMIT = LINK_OUTPUT_QUEUE_LIMIT;

    using read_handler = CReadCutter::read_handler;

    explicit CSerialLink(QObject* parent = nullptr);
    ~CSerialLink() override;

    // Where the links COMn live (the ports folder beside the settings file).
    void set_ports_directory(const std::filesystem::path& dir) { ports_dir_ = dir; }
    void set_read_handler(read_handler handler) { cutter_.set_read_handler(std::move(handler)); }

    // Whether the driver gives the open port low latency (no batching of received bytes,
    // such as FTDI's 16 ms latency timer): set by this opening (and given back on closing),
    // set already, or not offered (pseudo-terminals, most drivers).
    enum class low_latency { not_offered, set, already_set };

    // Opens the port `name` (COMn or a device path) exclusively for reading and writing,
    // handshaking off, and asks the driver for low latency. Another program's hold is
    // honoured first: a live lock file of any form, or another process with the device open,
    // makes the opening fail with the holder named, and a lock file left by another program
    // that has ended is left alone (the opening fails and says so); only this tool's own
    // leftover lock files are replaced. An flock held by another program (picocom) refuses the
    // opening too. Gives 0 or a nonzero error code; error_text() then says why, and
    // diagnosis_snapshot() gives the port doctor everything it needs.
    // With `at` (where the adapter of a lost port came back: its lasting name or its device)
    // that path is opened instead of what `name` names now, and the port keeps the name
    // `name` (COMn) in everything said about it.
    int open_port(const QString& name, const QString& at = {});
    // Closes the port. What was queued goes out first: from the call on the port is closed as
    // the core sees it (port_is_open false, nothing more is read or handed on), and it is
    // closed for good once the driver has taken every queued byte and its own queue is empty,
    // or when the time those bytes need on the line plus DRAIN_MARGIN has passed (a far end
    // that reads nothing: what still waits is dropped then). Nothing waits in the call. A port
    // that has gone closes at once, and an opening meanwhile ends the wait.
    void close_port() override;
    // True while a close waits for the output to go out.
    bool closing() const { return closing_; }
    // Calls `then` from the event loop once what is queued now has gone out or the bound has
    // passed (as for close_port); on the next turn of the loop when nothing waits.
    void when_drained(std::function<void()> then);
    // Runs the event loop until the close of every link that waits for its output has ended
    // (network links too, protocol/qt/link_closes): for a program's end, after its window or
    // its commands, so that the last bytes queued reach the line before the program goes.
    static void finish_closes();

    low_latency low_latency_state() const { return low_latency_; }
    // The adapter of the open port, as it was when it opened.
    const USB_ADAPTER& adapter() const { return adapter_; }

    // What the doctor needs to say why the last opening failed, or why the open port went
    // away (gathered now; see port_survey). A port that went away is the device that was
    // open, under the name it was opened by, whatever that name names now.
    PORT_SNAPSHOT diagnosis_snapshot() const;

    // The device the last open_port resolved its name to, and the reason of the last failure
    // (an unresolvable name, or the system's reason, plus advice where there is some).
    QString device() const { return device_; }
    // The name the last open_port was given (COMn or a device path).
    QString name() const { return name_; }
    QString error_text() const { return error_text_; }

    // Parts of the last setup() the platform could not set (LINE_PART_... bits, 0 when all
    // were set), and the line that setup asked for. The rest of the line is set all the same.
    unsigned setup_missing() const override { return missing_; }
    const LINE_SETTINGS& line() const { return line_; }
    // The same in English words ("1.5 stop bits"); empty when all were set.
    QString setup_shortfall() const;

    // link. A new line format discards output that has not gone out: it was meant for the line
    // as it was (the same format again changes nothing and discards nothing). A reopened port
    // starts empty.
    bool port_is_open() const override;
    bool write_bytes(const std::uint8_t* data, std::size_t length) override;
    void setup(const LINE_SETTINGS& line) override;
    int reopen() override;

signals:
    // The port has just been opened.
    void opened();
    // The open port has gone (adapter unplugged, the other end of a pseudo-terminal closed).
    // Emitted once; the link then behaves as closed.
    void port_lost(const QString& reason);
    // The port has been closed (at once, or once its output had gone out).
    void closed();
    // `bytes` queued bytes, in their order, have been handed to the driver.
    void handed(qint64 bytes);
    // Queued bytes that had not been handed to the driver were dropped (a new line format, a
    // close whose wait ran out, a port that has gone).
    void output_dropped();

private:
    void on_ready_read();
    void on_error(QSerialPort::SerialPortError error);
    // The platform's part (serial_link_linux.cpp, serial_link_windows.cpp).
    bool refuse_foreign_hold(const std::string& device);
    // Bytes queued and not yet taken by the driver: this program's queue and the driver's.
    std::size_t output_waiting() const;
    // Whether output is still on its way: queued, or taken by the driver less than its line
    // time and DRAIN_SETTLE ago.
    bool output_on_its_way() const;
    // The line the bytes go out at (the one set last, or the port's rate).
    LINE_SETTINGS current_line() const;
    void check_drain();
    void end_drain();
    void close_now();
    bool hold_exclusively();
    // Bytes the driver has taken and not yet put on the line (its own output queue).
    std::size_t driver_output_waiting() const;
    void ask_low_latency();
    void give_back_low_latency();

    QSerialPort port_;
    CReadCutter cutter_;
    QTimer drain_timer_;                   // looks at the output while a drain runs
    QElapsedTimer drain_clock_;
    qint64 drain_bound_ms_ = 0;
    QElapsedTimer line_clock_;
    // On line_clock_: the bytes the driver took are on the line (long ago before the first).
    qint64 line_free_at_ns_ = std::numeric_limits<qint64>::min() / 2;
    std::vector<std::function<void()>> drain_waiters_;
    bool closing_ = false;
    std::filesystem::path ports_dir_;
    QString name_;
    QString at_;  // the path opened instead of what name_ names (open_port's `at`)
    QString device_;
    QString error_text_;
    unsigned missing_ = 0;
    OPEN_OUTCOME outcome_;
    USB_ADAPTER adapter_;
    QElapsedTimer opened_at_;
    low_latency low_latency_ = low_latency::not_offered;
    LINE_SETTINGS line_{};
    bool line_set_ = false;
    bool lost_ = false;
};

}  // namespace corvel
