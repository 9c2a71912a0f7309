// How the serial link cuts the bytes it receives into reads, the unit the reassembler and
// the receivers work on.
//
// Bytes are gathered as they arrive. A read ends
//   - when the line has been quiet for READ_QUIET_MS since the last byte (the rest of the
//     gathered bytes, whatever they are: pieces of a frame, console text, several frames);
//   - at once, when READ_SIZE bytes have gathered (a read never holds more);
//   - at once, when the bytes gathered since the last read ended are exactly one whole short
//     frame: 23 bytes, 'h' ':' ... 'E' '.', with a valid checksum.
//
// The last rule is sound because the module never sends a frame unasked: it answers each
// request with one 23-byte frame and then is silent until the next request. Waiting for the
// quiet line after such a reply cannot make it any more complete; it only delays the next
// request by 2 ms. Whatever does follow a whole frame within the quiet time is no part of
// that reply (console traffic, or a second frame the tool did not ask for): it becomes the
// next read, which the reassembler takes as it takes any read (a short piece starting with
// 'h' is held as a partial frame, other bytes go to the test console). Bytes that arrive
// together with a frame's last bytes are not a whole frame alone and wait for the quiet line
// as before, so two frames that arrive together are still one read.
#pragma once

#include <cstddef>
#include <cstdint>

namespace corvel {

inline constexpr std::size_t READ_SIZE = 1024;  // the longest read
inline constexpr int READ_QUIET_MS = 2;         // quiet line that ends a read

// The length of the read that ends now among the `n` bytes gathered since the last read
// ended, without waiting for the quiet line: READ_SIZE when that many have gathered, 23
// when they are exactly one whole frame, else 0 (they wait).
std::size_t read_ending_now(const std::uint8_t* gathered, std::size_t n);

}  // namespace corvel
