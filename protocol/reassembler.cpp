#include "protocol/reassembler.hpp"

#include <algorithm>
#include <cstring>

#include "protocol/frame.hpp"

namespace corvel {

RX_DELIVERY reassembler::deliver(std::size_t at, std::size_t length, bool upgrade_mode) const
{
    return {upgrade_mode ? rx_target::upgrade_window : rx_target::main_window, rx_assembly_.data() + at, length, {}, {}};
}

void reassembler::settle_held()
{
    if (held_at_ != 0 && rx_held_ > 0)
        std::memmove(rx_assembly_.data(), rx_assembly_.data() + held_at_, std::min(rx_held_, FRAME_SIZE - 1));
    held_at_ = 0;
}

std::size_t reassembler::hold_frame_start(std::size_t at, std::size_t n)
{
    const std::uint8_t* bytes = rx_assembly_.data() + at;
    for (std::size_t p = n > FRAME_SIZE - 1 ? n - (FRAME_SIZE - 1) : 0; p < n; ++p)
        if (bytes[p] == FRAME_HEAD0 && (p + 1 == n || bytes[p + 1] == FRAME_HEAD1)) {
            rx_held_ = n - p;
            held_at_ = at + p;
            held_from_line_ = true;
            return p;
        }
    return n;
}

RX_DELIVERY reassembler::whole_read(std::size_t at, std::size_t n, bool upgrade_mode, bool line_only)
{
    const std::uint8_t* read = rx_assembly_.data() + at;
    const std::size_t frame = find_command_frame(read, n);
    if (frame == NO_FRAME) {
        // Whole data, up to a read that filled the buffer: under steady traffic every read
        // fills it, and its bytes must still reach the test console. The upgrade window takes
        // exactly 23 bytes and checks them itself.
        if (upgrade_mode && n == FRAME_SIZE && !line_only)
            return deliver(at, n, true);
        const std::size_t passed = hold_frame_start(at, n);
        if (upgrade_mode || passed == 0)
            return {};
        if (line_only)
            return {rx_target::none, nullptr, 0, {read, passed}, {}};
        return deliver(at, passed, false);
    }
    // The first whole frame is the delivery; of two frames only the first is acted on, as of
    // two frames delivered together. What lies around it is line data.
    RX_DELIVERY d = deliver(at + frame, FRAME_SIZE, upgrade_mode);
    const std::size_t behind_at = at + frame + FRAME_SIZE;
    const std::size_t behind = hold_frame_start(behind_at, n - frame - FRAME_SIZE);
    if (!upgrade_mode) {
        if (frame > 0)
            d.line_before = {read, frame};
        if (behind > 0)
            d.line_after = {rx_assembly_.data() + behind_at, behind};
    }
    return d;
}

bool reassembler::completes_held(const std::uint8_t* data, std::size_t n)
{
    if (rx_held_ == 0 || rx_held_ >= FRAME_SIZE || rx_held_ + n <= FRAME_SIZE)
        return false;
    std::memcpy(rx_assembly_.data() + rx_held_, data, FRAME_SIZE - rx_held_);
    return COMMAND_FRAME::verify(rx_assembly_.data(), FRAME_SIZE);
}

RX_DELIVERY reassembler::behind_line_hold(const std::uint8_t* data, std::size_t n, bool upgrade_mode)
{
    // The held bytes and the read, together: at most 22 + 1024 bytes.
    const std::size_t held = rx_held_;
    std::memcpy(rx_assembly_.data() + held, data, n);
    rx_held_ = 0;
    held_from_line_ = false;
    const std::size_t together = held + n;
    if (together >= FRAME_SIZE)
        return whole_read(0, together, upgrade_mode, true);
    // Still too short for a frame: held on while they may begin one, else line data up to
    // where one may begin.
    const std::size_t passed = hold_frame_start(0, together);
    if (upgrade_mode || passed == 0)
        return {};
    return {rx_target::none, nullptr, 0, {rx_assembly_.data(), passed}, {}};
}

RX_DELIVERY reassembler::on_read(const std::uint8_t* data, std::size_t n, bool upgrade_mode)
{
    if (n == 0 || n > ASSEMBLY_SIZE)
        return {};
    settle_held();
    if (held_from_line_ && rx_held_ > 0)
        return behind_line_hold(data, n, upgrade_mode);
    held_from_line_ = false;

    const bool piece = n < FRAME_SIZE;
    if (piece && data[0] == FRAME_HEAD0) {
        std::memcpy(rx_assembly_.data(), data, n);   // a partial frame held before is abandoned
        rx_held_ = n;
        return {};
    }
    if (piece && rx_held_ + n == FRAME_SIZE) {
        if (data[n - 1] != FRAME_TAIL1)
            return {};                                 // dropped; the held bytes stay
        std::memcpy(rx_assembly_.data() + rx_held_, data, n);
        rx_held_ = 0;
        return deliver(0, FRAME_SIZE, upgrade_mode);
    }
    if (completes_held(data, n)) {
        // The held bytes and the first of these make a frame; the rest is line data, behind it.
        const std::size_t used = FRAME_SIZE - rx_held_;
        std::memcpy(rx_assembly_.data() + FRAME_SIZE, data + used, n - used);
        rx_held_ = 0;
        RX_DELIVERY d = deliver(0, FRAME_SIZE, upgrade_mode);
        const std::size_t behind = hold_frame_start(FRAME_SIZE, n - used);
        if (!upgrade_mode && behind > 0)
            d.line_after = {rx_assembly_.data() + FRAME_SIZE, behind};
        return d;
    }
    if (!piece) {
        std::memcpy(rx_assembly_.data(), data, n);
        rx_held_ = 0;                                  // a partial frame held before is abandoned
        return whole_read(0, n, upgrade_mode);
    }
    if (rx_held_ == 0) {
        std::memcpy(rx_assembly_.data(), data, n);
        const std::size_t passed = hold_frame_start(0, n);
        return upgrade_mode ? RX_DELIVERY{} : deliver(0, passed, false);
    }
    if (rx_held_ + n < ASSEMBLY_SIZE)
        std::memcpy(rx_assembly_.data() + rx_held_, data, n);
    rx_held_ += n;
    return {};
}

}  // namespace corvel
