// The firmware image: loading and checking the file, its division into 128-byte blocks
// and the checksum the module's own is compared with.
//
// Block k carries image bytes 128k .. 128k+127; where the image ends, 0xFF fills the block.
// There are size / 128 + 1 blocks, so the last one always holds some fill: when the size is
// a multiple of 128 it is 128 bytes of 0xFF. An image shorter than 128 bytes is one block of
// its bytes and the fill. The checksum is the sum of every byte the blocks carry.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "lang/lang.hpp"

namespace corvel {

inline constexpr std::uint32_t IMAGE_CAPACITY = 10'485'760;  // 10 MiB
inline constexpr std::uint32_t BLOCK_SIZE = 128;

// Block numbers travel in 16 bits, so an image may have at most 65,536 blocks: at most
// 8,388,607 bytes. A longer image is refused as too big before anything is sent, since
// its transfer could only fail half-way and leave the module half-written.
inline constexpr std::uint32_t MAX_BLOCKS = 65'536;
inline constexpr std::uint32_t MAX_IMAGE_SIZE = std::min(IMAGE_CAPACITY, MAX_BLOCKS * BLOCK_SIZE - 1);

// The four letters every firmware image of the module carries, somewhere after its first
// byte.
inline constexpr std::string_view FIRMWARE_MARKER = "CVFW";
static_assert(FIRMWARE_MARKER.size() == 4);

enum class LOAD_RESULT {
    ok,
    no_file,      // no file chosen (path or name empty)
    cannot_open,  // the file cannot be opened for reading
    too_big,      // longer than MAX_IMAGE_SIZE
    bad_image,    // no marker after the first byte
};

// How the upgrade window reports a load failure: a message box with one OK button,
// captioned with the application's name, or (in_box false) its status line. A file too big
// says the largest image in bytes after the classic words, in the language of `texts`.
struct LOAD_MESSAGE {
    std::string text;
    bool in_box = false;
};
LOAD_MESSAGE load_message(LOAD_RESULT result, const lang& texts = current_texts);

// True when FIRMWARE_MARKER stands at some offset 1 .. size-4 (never at offset 0).
bool find_marker(std::span<const std::uint8_t> bytes);

// The checks of a loaded image's content: too_big, bad_image or ok.
LOAD_RESULT check_image(std::span<const std::uint8_t> bytes);

class firmware_image {
public:
    using BLOCK = std::array<std::uint8_t, BLOCK_SIZE>;

    firmware_image() = default;
    // An image of the given bytes, taken as they are (check them with check_image).
    explicit firmware_image(std::vector<std::uint8_t> bytes);

    // Reads and checks the chosen file (image_path is its full path in UTF-8, image_name
    // its file-name part). On a failure the image held before is kept.
    LOAD_RESULT load_image(std::string_view image_path, std::string_view image_name);

    std::uint32_t size() const { return static_cast<std::uint32_t>(bytes_.size()); }
    std::span<const std::uint8_t> bytes() const { return bytes_; }

    std::uint32_t block_count() const { return size() / BLOCK_SIZE + 1; }
    BLOCK block_data(std::uint32_t k) const;
    std::uint32_t image_checksum() const;

private:
    std::vector<std::uint8_t> bytes_;
};

}  // namespace corvel
