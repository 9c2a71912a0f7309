// The serial link over QSerialPort, on the user-interface thread and driven by its events;
// no reader thread.
//
// Bytes are gathered as they arrive and cut into reads by the rule of protocol/read_cut
// (CReadCutter): a read ends when the line has been quiet for 2 ms, at once when 1024 bytes
// have gathered, and at once when the bytes gathered since the last read are exactly one whole
// frame (the module's reply to a request: nothing follows it unasked, so there is nothing to
// wait for). Each finished read goes to the read handler (normally the receive router's
// on_read) as one synchronous call.
//
// Writes never wait: write_bytes queues the bytes behind what was queued before and returns;
// QSerialPort hands them to the driver as it takes them (bytesWritten), so a far end that
// stops reading stalls nothing but the queue, and what it holds goes out in order once the
// far end reads again. The queue beyond what the driver holds is bounded (OUTPUT_QUEUE_LIMIT):
// a write that does not fit is refused whole, never cut, and nothing queued is dropped for it.
#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QSerialPort>
#include <QString>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <vector>

#include "protocol/link_interfaces.hpp"
#include "protocol/port_doctor.hpp"
#include "protocol/qt/port_survey.hpp"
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
    int open_port(const QString& name);
    void close_port() override;

    low_latency low_latency_state() const { return low_latency_; }
    // The adapter of the open port, as it was when it opened.
    const USB_ADAPTER& adapter() const { return adapter_; }

    // What the doctor needs to say why the last opening failed, or why the open port went
    // away (gathered now; see port_survey).
    PORT_SNAPSHOT diagnosis_snapshot() const;

    // The device the last open_port resolved its name to, and the reason of the last failure
    // (an unresolvable name, or the system's reason, plus advice where there is some).
    QString device() const { return device_; }
    QString error_text() const { return error_text_; }

    // Parts of the last setup() the platform could not set (LINE_PART_... bits, 0 when all
    // were set), and the line that setup asked for. The rest of the line is set all the same.
    unsigned setup_missing() const { return missing_; }
    const LINE_SETTINGS& line() const { return line_; }
    // The same in English words ("1.5 stop bits"); empty when all were set.
    QString setup_shortfall() const;

    // link. A new line format and closing discard output that has not gone out: it was meant
    // for the line as it was, nothing waits for the line to drain (a serial driver's close
    // would, up to 30 s), and a reopened port starts empty.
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

private:
    void on_ready_read();
    void on_error(QSerialPort::SerialPortError error);
    bool refuse_foreign_hold(const std::string& device);
    bool hold_exclusively();
    void ask_low_latency();
    void give_back_low_latency();

    QSerialPort port_;
    CReadCutter cutter_;
    std::filesystem::path ports_dir_;
    QString name_;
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
