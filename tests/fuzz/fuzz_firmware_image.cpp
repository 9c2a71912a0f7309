// Any file content taken as a firmware image: the marker search agrees with a plain
// search from offset 1, the blocks carry exactly the image followed by 0xFF, and the
// checksum equals the sum of every byte the blocks carry.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "upgrade/firmware_image.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace corvel;
    const firmware_image image(std::vector<std::uint8_t>(data, data + size));

    const auto same = [](std::uint8_t a, char b) { return a == static_cast<std::uint8_t>(b); };
    const auto& m = FIRMWARE_MARKER;
    const bool plain = size > 1 && std::search(data + 1, data + size, m.begin(), m.end(), same) != data + size;
    if (find_marker(image.bytes()) != plain)
        std::abort();
    if ((check_image(image.bytes()) == LOAD_RESULT::ok) != plain)
        std::abort();

    if (image.block_count() != size / BLOCK_SIZE + 1)
        std::abort();
    std::uint32_t carried = 0;
    for (std::uint32_t k = 0; k < image.block_count(); ++k) {
        const auto block = image.block_data(k);
        for (std::size_t j = 0; j < BLOCK_SIZE; ++j) {
            const std::size_t at = std::size_t{k} * BLOCK_SIZE + j;
            if (block[j] != (at < size ? data[at] : 0xFF))
                std::abort();
            carried += block[j];
        }
    }
    if (image.image_checksum() != carried)
        std::abort();
    return 0;
}
