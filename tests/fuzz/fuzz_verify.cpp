// Received bytes of any length and content: verify must never read past them, and must
// agree with a frame rebuilt from the bytes it accepted.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "protocol/frame.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::vector<std::uint8_t> copy(data, data + size);  // exact-size heap copy: ASan sees overreads
    const bool ok = corvel::COMMAND_FRAME::verify(copy.data(), copy.size());
    if (ok) {
        const auto rebuilt = corvel::make_frame(copy[2], copy[3], copy.data() + 4);
        if (std::memcmp(rebuilt.data(), copy.data(), rebuilt.size()) != 0)
            std::abort();
    }
    return 0;
}
