// The receive side of the serial link: every read goes through the reassembler, and each
// delivery goes to the main window's receiver, or to the upgrade receiver while the upgrade
// is in charge of the link. Everything runs on the user-interface thread; deliveries are
// plain synchronous calls.
#pragma once

#include <cstddef>
#include <cstdint>

#include "protocol/link_interfaces.hpp"
#include "protocol/reassembler.hpp"

namespace corvel {

class rx_router {
public:
    // Feeds one read (at most 1024 bytes, cut by the rules of read_cut) and delivers what it
    // completes. A delivery for the upgrade receiver while none is linked is dropped. Line data
    // around a frame goes to the main receiver's on_line_data, in the order of the line: the
    // bytes before the frame, the frame (to its receiver), the bytes behind it.
    void on_read(const std::uint8_t* data, std::size_t n);

    void set_upgrade_mode(bool on) { upgrade_mode_ = on; }
    bool upgrade_mode() const { return upgrade_mode_; }

    void set_main_receiver(frame_receiver* receiver) { main_receiver_ = receiver; }
    frame_receiver* main_receiver() const { return main_receiver_; }

    void set_upgrade_window_link(frame_receiver* receiver) { upgrade_window_link_ = receiver; }

    // Bytes of every read so far, and of them those of the whole frames delivered: the rest
    // came with no frame (traffic, noise, pieces of a frame that never completed).
    std::uint64_t bytes_read() const { return bytes_read_; }
    std::uint64_t frame_bytes() const { return frame_bytes_; }

private:
    reassembler reassembler_;
    bool upgrade_mode_ = false;
    frame_receiver* main_receiver_ = nullptr;
    frame_receiver* upgrade_window_link_ = nullptr;
    std::uint64_t bytes_read_ = 0;
    std::uint64_t frame_bytes_ = 0;
};

}  // namespace corvel
