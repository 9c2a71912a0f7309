#include "tools/vmodule/test_image.hpp"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <string_view>

#include "upgrade/firmware_image.hpp"

namespace corvel {

std::vector<std::uint8_t> test_image(std::size_t size)
{
    std::vector<std::uint8_t> image(size);
    for (std::size_t i = 0; i < size; ++i)
        image[i] = static_cast<std::uint8_t>(i * 31 + i / 256 + 7);
    // "#TEST" then the marker at offset 5, where there is room for both; else the marker at 1.
    constexpr std::string_view header = "#TEST";
    std::size_t at = 1;
    if (size >= header.size() + FIRMWARE_MARKER.size()) {
        std::copy(header.begin(), header.end(), image.begin());
        at = header.size();
    }
    std::copy(FIRMWARE_MARKER.begin(), FIRMWARE_MARKER.end(), image.begin() + static_cast<std::ptrdiff_t>(at));
    return image;
}

bool write_test_image(const std::string& path, std::size_t size, std::string& error)
{
    const std::vector<std::uint8_t> image = test_image(size);
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (out)
        out.write(reinterpret_cast<const char*>(image.data()), static_cast<std::streamsize>(image.size()));
    out.close();
    if (!out) {
        error = path + ": cannot be written" + (errno != 0 ? std::string(": ") + std::strerror(errno) : "");
        return false;
    }
    return true;
}

}  // namespace corvel
