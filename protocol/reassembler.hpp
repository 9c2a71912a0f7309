// Receive reassembly: the serial link hands over each read (the bytes that arrived until the
// line fell quiet, at most 1024), and the reassembler puts frames that arrive in pieces back
// together and says what goes to which window.
//
// A read of 23 bytes or more is taken as whole data: it goes to the main window, or, in
// upgrade mode, to the upgrade window when it is exactly one 23-byte frame (other lengths are
// dropped there). A read of 1 to 22 bytes is a piece: a piece starting with 'h' starts a new
// partial frame; a piece that brings the held bytes to exactly 23 and ends with '.' completes
// the frame; any other piece while bytes are held is added behind them (stored only while it
// fits below 1024 bytes, counted in either case); a piece while nothing is held is plain data
// for the main window (dropped in upgrade mode).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace corvel {

enum class rx_target { none, main_window, upgrade_window };

// What one read delivers. `data` points into the reassembler's `rx_assembly` and stays
// valid until the next read; it is null when nothing is delivered.
struct RX_DELIVERY {
    rx_target target = rx_target::none;
    const std::uint8_t* data = nullptr;
    std::size_t length = 0;
};

class reassembler {
public:
    static constexpr std::size_t ASSEMBLY_SIZE = 1024;   // also the longest read the link makes
    static constexpr std::size_t FRAME_SIZE = 23;

    // Takes one read of n bytes. The link never reads more than ASSEMBLY_SIZE bytes at a time;
    // a longer read delivers nothing and changes nothing. n = 0 delivers nothing.
    RX_DELIVERY on_read(const std::uint8_t* data, std::size_t n, bool upgrade_mode);

    // Bytes of a partial frame counted since its 'h' piece (may exceed what is stored).
    std::size_t rx_held() const { return rx_held_; }
    const std::array<std::uint8_t, ASSEMBLY_SIZE>& rx_assembly() const { return rx_assembly_; }

private:
    RX_DELIVERY deliver(std::size_t length, bool upgrade_mode) const;

    std::array<std::uint8_t, ASSEMBLY_SIZE> rx_assembly_{};
    std::size_t rx_held_ = 0;
};

}  // namespace corvel
