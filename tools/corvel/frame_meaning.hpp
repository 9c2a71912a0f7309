// What bytes on the line mean, for the --verbose trace:
//   "R 0x05: read chunk 5 (serial side)", "Z 0x1B: acknowledges block 3, asks for 4",
//   "W 0x99: commit", "not a frame (5 bytes of text)".
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace corvel::cli {

std::string frame_meaning(const std::uint8_t* data, std::size_t length);

// "68 3A 52 01 ..." (upper-case pairs separated by blanks).
std::string hex_bytes(const std::uint8_t* data, std::size_t length);

}  // namespace corvel::cli
