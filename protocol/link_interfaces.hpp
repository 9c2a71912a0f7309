// The three small interfaces through which the core's state machines talk to the outside:
// the serial link, the timer service and the receivers of deliveries. The Qt shell
// implements them over QSerialPort and QTimer; tests implement them over a virtual clock.
#pragma once

#include <cstddef>
#include <cstdint>

#include "ports/line_settings.hpp"

namespace corvel {

// The most output a link queues beyond what the line (the driver, the network) has taken:
// sixteen full console sends, some 1.4 s of line at 115200 bit/s (2.3 min at 1200). Only a
// far end that reads nothing for long fills it; the frames of the exchanges are 23 and 137
// bytes. A write that does not fit is refused whole.
inline constexpr std::size_t LINK_OUTPUT_QUEUE_LIMIT = 16 * 1024;

// The port as the core uses it: a local serial port, or a network port (a module behind a
// serial device server). The core never asks which kind; where a rule depends on what the
// link can do with the line, it asks sets_line() and setup_missing().
class link {
public:
    virtual ~link() = default;
    virtual bool port_is_open() const = 0;
    // Discards unread input, then queues the bytes behind any output queued before and
    // returns at once: nothing waits for the line, and the bytes go out whole and in order.
    // False when nothing was queued (the port is closed, or the line has taken nothing for
    // so long that the queue is full); a frame that did not go out shows up as a time-out.
    virtual bool write_bytes(const std::uint8_t* data, std::size_t length) = 0;
    // Sets the line format; may be called at any time while the port is open. Output still
    // waiting to go out is discarded: it was meant for the line as it was. A value the
    // platform cannot set is skipped; failures are not reported.
    virtual void setup(const LINE_SETTINGS& line) = 0;
    // Closes the port; nothing happens when it is closed already.
    virtual void close_port() = 0;
    // Opens the port that was opened last again, with the same queues, handshaking and line
    // format (closing it first if it is still open); gives 0 or the platform's error code.
    virtual int reopen() = 0;
    // Whether this link sets the line's format at all. False where the line belongs to
    // another (a raw TCP port, a server that refused RFC 2217): setup() sets nothing there,
    // the rate is the server's, and the tool can neither choose it nor learn it.
    virtual bool sets_line() const { return true; }
    // The parts of the last setup() that are not in force (LINE_PART_... bits of
    // protocol/line_shortfall): the platform could not set them, or the server did not
    // acknowledge them; all of them where the link does not set the line. 0 when all are.
    virtual unsigned setup_missing() const { return 0; }
};

// Whoever owns timers gets their expiries here.
class timer_client {
public:
    virtual ~timer_client() = default;
    virtual void on_timer(int id) = 0;
};

// Window-style timers: arm (re)starts timer `id` of `client` with a period; it then fires
// every period until stopped. Arming a running timer restarts its period.
class timer_service {
public:
    virtual ~timer_service() = default;
    virtual void arm(timer_client& client, int id, unsigned period_ms) = 0;
    virtual void stop(timer_client& client, int id) = 0;
};

// Receiver of deliveries of received bytes (the main window's dispatcher or the upgrade
// receiver). The bytes are valid only during the call.
class frame_receiver {
public:
    virtual ~frame_receiver() = default;
    virtual void on_delivery(const std::uint8_t* data, std::size_t length) = 0;
    // Bytes that came around a frame in one read: no frame, plain received data for the test
    // console. Only the main window's receiver gets them; others need not look.
    virtual void on_line_data(const std::uint8_t* data, std::size_t length)
    {
        (void)data;
        (void)length;
    }
};

}  // namespace corvel
