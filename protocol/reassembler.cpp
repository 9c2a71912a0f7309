#include "protocol/reassembler.hpp"

#include <cstring>

#include "protocol/frame.hpp"

namespace corvel {

RX_DELIVERY reassembler::deliver(std::size_t length, bool upgrade_mode) const
{
    return {upgrade_mode ? rx_target::upgrade_window : rx_target::main_window, rx_assembly_.data(),
            length};
}

RX_DELIVERY reassembler::on_read(const std::uint8_t* data, std::size_t n, bool upgrade_mode)
{
    if (n == 0 || n > ASSEMBLY_SIZE)
        return {};

    if (n >= FRAME_SIZE) {
        // Whole data, up to a read that filled the buffer: under steady traffic every read
        // fills it, and its bytes must still reach the test console.
        std::memcpy(rx_assembly_.data(), data, n);
        rx_held_ = 0;
        if (!upgrade_mode)
            return deliver(n, false);
        return n == FRAME_SIZE ? deliver(n, true) : RX_DELIVERY{};
    }

    // A piece of 1..22 bytes.
    if (data[0] == FRAME_HEAD0) {
        std::memcpy(rx_assembly_.data(), data, n);   // a partial frame held before is abandoned
        rx_held_ = n;
        return {};
    }
    if (rx_held_ == 0) {
        std::memcpy(rx_assembly_.data(), data, n);
        return upgrade_mode ? RX_DELIVERY{} : deliver(n, false);
    }
    if (rx_held_ + n == FRAME_SIZE) {
        if (data[n - 1] != FRAME_TAIL1)
            return {};                                 // dropped; the held bytes stay
        std::memcpy(rx_assembly_.data() + rx_held_, data, n);
        rx_held_ = 0;
        return deliver(FRAME_SIZE, upgrade_mode);
    }
    if (rx_held_ + n < ASSEMBLY_SIZE)
        std::memcpy(rx_assembly_.data() + rx_held_, data, n);
    rx_held_ += n;
    return {};
}

}  // namespace corvel
