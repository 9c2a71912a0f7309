// How the serial link cuts the bytes it receives into reads, the unit the reassembler and
// the receivers work on.
//
// Bytes are gathered as they arrive. A read ends
//   - when the line has been quiet for READ_QUIET_MS since the last byte (the rest of the
//     gathered bytes, whatever they are: pieces of a frame, console text);
//   - at once, when a whole short frame (23 bytes, 'h' ':' ... 'E' '.', valid checksum) has
//     gathered: the read is that frame with whatever came before it since the last read;
//   - at once, after a frame's tail 'E' '.' among the first 22 bytes gathered: the end of a
//     frame whose start came in the read before (a pause of the line cut it there), which
//     the reassembler puts together with the start it holds;
//   - at once, when READ_SIZE bytes have gathered (a read never holds more); when a frame may
//     begin among its last 22 bytes, the read ends before that frame's 'h', which then starts
//     the next read, so that a frame is never cut in two by this rule;
//   - READ_MAX_MS after the first of its bytes came, whatever they are: on a line that never
//     falls quiet, received data reaches the console ten times a second rather than once
//     every 1024 bytes (more than a second at 9600 bit/s), and what a command's failure
//     counts has come through. A frame cut by it is put together by the reassembler.
//
// The frame rule is sound because the module never sends a frame unasked: it answers each
// request with one 23-byte frame and then is silent until the next request. Waiting for the
// quiet line after such a reply cannot make it any more complete; it only delays the next
// request by 2 ms. And a module on a busy CAN bus forwards that traffic to its serial side
// without pause: the line never falls quiet, every read would be READ_SIZE bytes long (at
// 9600 bit/s more than a second, longer than a reply may take), and the reply would sit in its
// middle. Whatever follows a whole frame is no part of it (console traffic, a second frame):
// it becomes the next read. For the same reason the end of a cut frame must not wait behind
// the traffic that follows it.
#pragma once

#include <cstddef>
#include <cstdint>

namespace corvel {

inline constexpr std::size_t READ_SIZE = 1024;  // the longest read
inline constexpr int READ_QUIET_MS = 2;         // quiet line that ends a read
inline constexpr int READ_MAX_MS = 100;         // the longest a read gathers

// The length of the read that ends now among the `n` bytes gathered since the last read
// ended, without waiting for the quiet line (see above); 0 when they wait. `looked_at` bytes
// were gathered when this was last asked and gave 0: no whole frame ends among them.
std::size_t read_ending_now(const std::uint8_t* gathered, std::size_t n, std::size_t looked_at = 0);

}  // namespace corvel
