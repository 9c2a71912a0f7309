#include "protocol/frame.hpp"

namespace corvel {

std::uint8_t sum8(const std::uint8_t* data, std::size_t n)
{
    std::uint8_t sum = 0;
    for (std::size_t i = 0; i < n; ++i)
        sum = static_cast<std::uint8_t>(sum + data[i]);
    return sum;
}

COMMAND_FRAME::bytes make_frame(std::uint8_t cmd, std::uint8_t sub, const std::uint8_t* payload)
{
    COMMAND_FRAME f(cmd, sub);
    if (payload != nullptr)
        std::memcpy(f.payload, payload, COMMAND_FRAME::PAYLOAD_SIZE);
    return f.encode();
}

}  // namespace corvel
