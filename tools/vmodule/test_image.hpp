// A firmware image for trying out the upgrade against the virtual module
// (corvel-vmodule --make-image FILE): any bytes will do for the virtual module, so the image
// is a plain pattern with the image marker near its start, which the tool requires.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace corvel {

inline constexpr std::size_t DEFAULT_TEST_IMAGE_SIZE = 16 * 1024;
inline constexpr std::size_t MIN_TEST_IMAGE_SIZE = 5;  // the marker needs an offset from 1

// `size` bytes (MIN_TEST_IMAGE_SIZE .. MAX_IMAGE_SIZE): a header text, the marker, a pattern.
std::vector<std::uint8_t> test_image(std::size_t size);

// Writes the image to `path`; false with `error` set on failure.
bool write_test_image(const std::string& path, std::size_t size, std::string& error);

}  // namespace corvel
