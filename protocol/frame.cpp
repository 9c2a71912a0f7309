#include "protocol/frame.hpp"

#include <algorithm>
#include <cstring>

namespace corvel {

std::uint8_t sum8(const std::uint8_t* data, std::size_t n)
{
    std::uint8_t sum = 0;
    for (std::size_t i = 0; i < n; ++i)
        sum = static_cast<std::uint8_t>(sum + data[i]);
    return sum;
}

namespace {

template <typename Frame>
typename Frame::bytes encode_frame(Frame& f)
{
    typename Frame::bytes out{};
    out[0] = f.head[0];
    out[1] = f.head[1];
    out[2] = f.cmd;
    out[3] = f.sub;
    std::memcpy(out.data() + 4, f.payload, Frame::PAYLOAD_SIZE);
    f.checksum = sum8(out.data(), 4 + Frame::PAYLOAD_SIZE);
    out[4 + Frame::PAYLOAD_SIZE] = f.checksum;
    out[5 + Frame::PAYLOAD_SIZE] = f.tail[0];
    out[6 + Frame::PAYLOAD_SIZE] = f.tail[1];
    return out;
}

}  // namespace

PROTO::PROTO(std::uint8_t c, std::uint8_t s, std::uint8_t fill) : cmd(c), sub(s)
{
    std::fill(std::begin(payload), std::end(payload), fill);
}

PROTO::bytes PROTO::encode() { return encode_frame(*this); }

bool PROTO::verify(const std::uint8_t* data, std::size_t length)
{
    if (data == nullptr || length < SIZE)
        return false;
    if (data[0] != FRAME_HEAD0 || data[1] != FRAME_HEAD1)
        return false;
    if (data[21] != FRAME_TAIL0 || data[22] != FRAME_TAIL1)
        return false;
    return sum8(data, 20) == data[20];
}

PROTO1::PROTO1(std::uint8_t c, std::uint8_t s, std::uint8_t fill) : cmd(c), sub(s)
{
    std::fill(std::begin(payload), std::end(payload), fill);
}

PROTO1::bytes PROTO1::encode() { return encode_frame(*this); }

PROTO::bytes make_frame(std::uint8_t cmd, std::uint8_t sub, const std::uint8_t* payload)
{
    PROTO f(cmd, sub);
    if (payload != nullptr)
        std::memcpy(f.payload, payload, PROTO::PAYLOAD_SIZE);
    return f.encode();
}

}  // namespace corvel
