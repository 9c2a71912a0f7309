// Receive reassembly: the serial link hands over each read (the bytes that arrived until the
// line fell quiet or a whole frame had come, at most 1024), and the reassembler puts frames
// that arrive in pieces back together and says what goes to which window.
//
// A read of 23 bytes or more is searched for a whole frame (head, tail and checksum right):
// the first one found is delivered, to the main window or, in upgrade mode, to the upgrade
// window, and the bytes before and behind it are line data for the test console (dropped in
// upgrade mode). A module on a busy CAN bus forwards that traffic to its serial side, so its
// replies arrive among other bytes. A read without a whole frame is taken as whole data: it
// goes to the main window, or, in upgrade mode, to the upgrade window when it is exactly 23
// bytes long (other lengths are dropped there).
//
// A read of 1 to 22 bytes is a piece: a piece starting with 'h' starts a new partial frame; a
// piece that brings the held bytes to exactly 23 and ends with '.' completes the frame; any
// other piece while bytes are held is added behind them (stored only while it fits below 1024
// bytes, counted in either case); a piece while nothing is held is plain data for the main
// window (dropped in upgrade mode).
//
// On a busy line a frame may be cut by a pause of the line anywhere, with other bytes before
// its first part and behind its last. So the end of a read that may begin a frame ('h' ':'
// among its last 22 bytes, or an 'h' as its last byte) is not passed on but held, and the next
// read is looked at behind it, as if the two had come in one read: a frame found there is
// delivered, and held bytes that turn out to begin no frame are passed on as line data. A
// partial frame held from an 'h' piece that the first bytes of a longer read make whole
// (checksum right) is delivered too, the rest of that read being line data as above.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace corvel {

enum class rx_target { none, main_window, upgrade_window };

// Bytes inside the reassembler's rx_assembly, valid until the next read.
struct RX_BYTES {
    const std::uint8_t* data = nullptr;
    std::size_t length = 0;
};

// What one read delivers. `data` points into the reassembler's `rx_assembly` and stays
// valid until the next read; it is null when nothing is delivered. When a frame was found
// among other bytes, `line_before` and `line_after` are those bytes, for the test console
// (empty in upgrade mode).
struct RX_DELIVERY {
    rx_target target = rx_target::none;
    const std::uint8_t* data = nullptr;
    std::size_t length = 0;
    RX_BYTES line_before;
    RX_BYTES line_after;
};

class reassembler {
public:
    static constexpr std::size_t ASSEMBLY_SIZE = 1024;   // the longest read the link makes
    static constexpr std::size_t FRAME_SIZE = 23;

    // Takes one read of n bytes. The link never reads more than ASSEMBLY_SIZE bytes at a time;
    // a longer read delivers nothing and changes nothing. n = 0 delivers nothing.
    RX_DELIVERY on_read(const std::uint8_t* data, std::size_t n, bool upgrade_mode);

    // Bytes of a partial frame counted since its 'h' (may exceed what is stored).
    std::size_t rx_held() const { return rx_held_; }
    // The bytes of the deliveries. A partial frame held is at its start, except right after a
    // read that ended with one: then it is behind that read's bytes until the next read.
    // ASSEMBLY_SIZE bytes, and room for a frame that the first bytes of a full read complete.
    using ASSEMBLY = std::array<std::uint8_t, ASSEMBLY_SIZE + FRAME_SIZE - 1>;
    const ASSEMBLY& rx_assembly() const { return rx_assembly_; }

private:
    RX_DELIVERY deliver(std::size_t at, std::size_t length, bool upgrade_mode) const;
    // The read stored at `at` (n bytes), nothing held: its first whole frame, or whole data
    // (line data when `line_only`: bytes held from a busy line lead it).
    RX_DELIVERY whole_read(std::size_t at, std::size_t n, bool upgrade_mode, bool line_only = false);
    // A read behind bytes held from a busy line.
    RX_DELIVERY behind_line_hold(const std::uint8_t* data, std::size_t n, bool upgrade_mode);
    // A held partial frame completed by the first bytes of a read of n bytes with bytes to
    // spare; nothing when those bytes make no valid frame.
    bool completes_held(const std::uint8_t* data, std::size_t n);
    // Holds the end of the `n` bytes at `at` that may begin a frame; gives how many bytes
    // before it are passed on.
    std::size_t hold_frame_start(std::size_t at, std::size_t n);
    // The held partial frame back to the start of rx_assembly.
    void settle_held();

    ASSEMBLY rx_assembly_{};
    std::size_t rx_held_ = 0;
    std::size_t held_at_ = 0;  // where the held bytes are, until the next read
    bool held_from_line_ = false;  // they are the end of a read that was passed on
};

}  // namespace corvel
