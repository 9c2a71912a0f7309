// How a link cuts the bytes it receives into reads (the rule of protocol/read_cut), shared by
// the serial link and the network link: bytes are gathered as they arrive; a read ends at once
// at a whole frame (with what came before it), after the end of a frame cut by a pause, or at
// 1024 bytes without cutting a frame; otherwise when the line has been quiet for 2 ms (a
// precise single-shot timer restarted by every arrival), and at the latest READ_MAX_MS after
// its first byte (a busy line is never quiet). Each read goes to the read handler as one
// synchronous call; the handler may send, close or reopen, and gets its own copy of the read.
#pragma once

#include <QObject>
#include <QTimer>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

namespace corvel {

class CReadCutter : public QObject {
    Q_OBJECT
public:
    using read_handler = std::function<void(const std::uint8_t* data, std::size_t length)>;
    // Whether the link is still open: reads are handed on only while it is.
    using open_check = std::function<bool()>;

    explicit CReadCutter(open_check is_open, QObject* parent = nullptr);

    void set_read_handler(read_handler handler) { on_read_ = std::move(handler); }
    // Bytes have arrived.
    void take(const std::uint8_t* data, std::size_t n);
    // Forgets what has gathered (the port closed or went away).
    void clear();

private:
    void on_quiet();
    std::size_t ready_read_length();
    void deliver_ready_reads();
    void deliver(std::size_t length);

    open_check is_open_;
    QTimer quiet_timer_;
    QTimer age_timer_;                    // the longest a read gathers
    std::vector<std::uint8_t> gathered_;  // since the last read ended
    std::size_t looked_at_ = 0;           // of gathered_, looked at for a read's end already
    read_handler on_read_;
};

}  // namespace corvel
