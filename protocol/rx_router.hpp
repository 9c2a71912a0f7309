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
    // Feeds one read (at most 1024 bytes, cut by the quiet-line rule) and delivers what it
    // completes. A delivery for the upgrade receiver while none is linked is dropped.
    void on_read(const std::uint8_t* data, std::size_t n);

    void set_upgrade_mode(bool on) { upgrade_mode_ = on; }
    bool upgrade_mode() const { return upgrade_mode_; }

    void set_main_receiver(frame_receiver* receiver) { main_receiver_ = receiver; }
    frame_receiver* main_receiver() const { return main_receiver_; }

    void set_upgrade_window_link(frame_receiver* receiver) { upgrade_window_link_ = receiver; }

private:
    reassembler reassembler_;
    bool upgrade_mode_ = false;
    frame_receiver* main_receiver_ = nullptr;
    frame_receiver* upgrade_window_link_ = nullptr;
};

}  // namespace corvel
