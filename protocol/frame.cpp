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

std::size_t find_command_frame(const std::uint8_t* data, std::size_t n, std::size_t from)
{
    if (data == nullptr || n < COMMAND_FRAME::SIZE)
        return NO_FRAME;
    for (std::size_t at = from; at + COMMAND_FRAME::SIZE <= n; ++at)
        if (data[at] == FRAME_HEAD0 && COMMAND_FRAME::verify(data + at, n - at))
            return at;
    return NO_FRAME;
}

}  // namespace corvel
