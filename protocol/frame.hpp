// The two frames of the serial-line protocol with the module.
//
// PROTO, 23 bytes: 'h' ':' cmd sub payload[16] checksum 'E' '.'
// PROTO1, 137 bytes: 'h' ':' cmd sub payload[130] checksum 'E' '.'
// The checksum is the low 8 bits of the sum of every byte before it.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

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

// The short frame: every command, reply and configuration chunk.
class PROTO {
public:
    static constexpr std::size_t PAYLOAD_SIZE = 16;
    static constexpr std::size_t SIZE = 23;
    using bytes = std::array<std::uint8_t, SIZE>;

    PROTO() = default;
    PROTO(std::uint8_t cmd, std::uint8_t sub, std::uint8_t fill = 0);
    virtual ~PROTO() = default;
    PROTO(const PROTO&) = default;
    PROTO& operator=(const PROTO&) = default;

    // Computes and stores the checksum, then gives the 23 bytes to send.
    bytes encode();

    // True when the first 23 bytes of data form a valid short frame.
    static bool verify(const std::uint8_t* data, std::size_t length);

    std::uint8_t head[2] = {FRAME_HEAD0, FRAME_HEAD1};
    std::uint8_t cmd = 0;
    std::uint8_t sub = 0;
    std::uint8_t payload[PAYLOAD_SIZE] = {};
    std::uint8_t checksum = 0;
    std::uint8_t tail[2] = {FRAME_TAIL0, FRAME_TAIL1};
};

// The long frame: firmware blocks, sent by the PC only (never received, so never checked).
class PROTO1 {
public:
    static constexpr std::size_t PAYLOAD_SIZE = 130;
    static constexpr std::size_t SIZE = 137;
    using bytes = std::array<std::uint8_t, SIZE>;

    PROTO1() = default;
    PROTO1(std::uint8_t cmd, std::uint8_t sub, std::uint8_t fill = 0);
    virtual ~PROTO1() = default;
    PROTO1(const PROTO1&) = default;
    PROTO1& operator=(const PROTO1&) = default;

    bytes encode();

    std::uint8_t head[2] = {FRAME_HEAD0, FRAME_HEAD1};
    std::uint8_t cmd = 0;
    std::uint8_t sub = 0;
    std::uint8_t payload[PAYLOAD_SIZE] = {};
    std::uint8_t checksum = 0;
    std::uint8_t tail[2] = {FRAME_TAIL0, FRAME_TAIL1};
};

// Low 8 bits of the sum of n bytes.
std::uint8_t sum8(const std::uint8_t* data, std::size_t n);

// Convenience: the encoded short frame with the given command, sub-code and payload
// (payload may be null for sixteen zero bytes).
PROTO::bytes make_frame(std::uint8_t cmd, std::uint8_t sub, const std::uint8_t* payload = nullptr);

}  // namespace corvel
