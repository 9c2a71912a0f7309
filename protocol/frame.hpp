// The two frames of the serial-line protocol with the module, one template over the size of
// the payload:
//
// COMMAND_FRAME, 23 bytes: 'h' ':' cmd sub payload[16] checksum 'E' '.'
//   every command, reply and configuration chunk;
// BLOCK_FRAME, 137 bytes: 'h' ':' cmd sub payload[130] checksum 'E' '.'
//   the firmware blocks of an upgrade, sent by the PC only.
// The checksum is the low 8 bits of the sum of every byte before it.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace corvel {

// Command bytes.
inline constexpr std::uint8_t CMD_READ = 0x52;   // 'R', read request from the PC
inline constexpr std::uint8_t CMD_WRITE = 0x57;  // 'W', write or action request from the PC
inline constexpr std::uint8_t CMD_REPLY = 0x5A;  // 'Z', reply from the module

// Sub-codes of the configuration exchanges (1..19 are the configuration chunks).
inline constexpr std::uint8_t SUB_FACTORY_RESET = 0x17;
inline constexpr std::uint8_t SUB_RESTART = 0x18;
inline constexpr std::uint8_t SUB_COMMIT = 0x99;

// Sub-codes of the firmware upgrade.
inline constexpr std::uint8_t UPG_ENTER = 0x19;
inline constexpr std::uint8_t UPG_BEGIN = 0x1A;
inline constexpr std::uint8_t UPG_BLOCK = 0x1B;
inline constexpr std::uint8_t UPG_LAST_BLOCK = 0x1C;
inline constexpr std::uint8_t UPG_CHECKSUM = 0x1D;
inline constexpr std::uint8_t UPG_CONFIRM = 0x1E;

inline constexpr std::uint8_t FRAME_HEAD0 = 'h';
inline constexpr std::uint8_t FRAME_HEAD1 = ':';
inline constexpr std::uint8_t FRAME_TAIL0 = 'E';
inline constexpr std::uint8_t FRAME_TAIL1 = '.';

// Low 8 bits of the sum of n bytes.
std::uint8_t sum8(const std::uint8_t* data, std::size_t n);

// A frame with a payload of PAYLOAD bytes, its fields in wire order. The constructor sets the
// head and the tail; encode computes the checksum and gives the bytes to send.
template <std::size_t PAYLOAD>
class FRAME {
public:
    static constexpr std::size_t PAYLOAD_SIZE = PAYLOAD;
    static constexpr std::size_t SIZE = PAYLOAD + 7;  // head 2, cmd, sub, checksum, tail 2
    static constexpr std::size_t CHECKSUM_AT = SIZE - 3;
    using bytes = std::array<std::uint8_t, SIZE>;

    FRAME() = default;
    FRAME(std::uint8_t command, std::uint8_t sub_code, std::uint8_t fill = 0) : cmd(command), sub(sub_code)
    {
        std::fill(std::begin(payload), std::end(payload), fill);
    }
    virtual ~FRAME() = default;
    FRAME(const FRAME&) = default;
    FRAME& operator=(const FRAME&) = default;

    // Computes and stores the checksum, then gives the SIZE bytes to send.
    bytes encode()
    {
        bytes out{};
        out[0] = head[0];
        out[1] = head[1];
        out[2] = cmd;
        out[3] = sub;
        std::memcpy(out.data() + 4, payload, PAYLOAD_SIZE);
        checksum = sum8(out.data(), CHECKSUM_AT);
        out[CHECKSUM_AT] = checksum;
        out[SIZE - 2] = tail[0];
        out[SIZE - 1] = tail[1];
        return out;
    }

    // True when the first SIZE bytes of data form a valid frame of this size: head, tail and
    // checksum (the command, sub-code and payload are the caller's business). Fewer bytes are
    // no frame; bytes behind the first SIZE are not looked at.
    static bool verify(const std::uint8_t* data, std::size_t length)
    {
        if (data == nullptr || length < SIZE)
            return false;
        if (data[0] != FRAME_HEAD0 || data[1] != FRAME_HEAD1)
            return false;
        if (data[SIZE - 2] != FRAME_TAIL0 || data[SIZE - 1] != FRAME_TAIL1)
            return false;
        return sum8(data, CHECKSUM_AT) == data[CHECKSUM_AT];
    }

    std::uint8_t head[2] = {FRAME_HEAD0, FRAME_HEAD1};
    std::uint8_t cmd = 0;
    std::uint8_t sub = 0;
    std::uint8_t payload[PAYLOAD_SIZE] = {};
    std::uint8_t checksum = 0;
    std::uint8_t tail[2] = {FRAME_TAIL0, FRAME_TAIL1};
};

// The short frame: every command, reply and configuration chunk.
using COMMAND_FRAME = FRAME<16>;
// The long frame: a firmware block (block number and 128 data bytes), from the PC only.
using BLOCK_FRAME = FRAME<130>;

static_assert(COMMAND_FRAME::SIZE == 23 && BLOCK_FRAME::SIZE == 137);

// The encoded short frame with the given command, sub-code and payload (payload may be null
// for sixteen zero bytes).
COMMAND_FRAME::bytes make_frame(std::uint8_t cmd, std::uint8_t sub, const std::uint8_t* payload = nullptr);

// Where the first whole short frame (head, tail and checksum right) lies among `n` bytes, of
// those that start at `from` or later: its offset, or NO_FRAME when there is none. A module on a
// busy CAN bus forwards that traffic to the serial side, so a reply may sit among other bytes.
inline constexpr std::size_t NO_FRAME = static_cast<std::size_t>(-1);
std::size_t find_command_frame(const std::uint8_t* data, std::size_t n, std::size_t from = 0);

}  // namespace corvel
