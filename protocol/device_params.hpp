// The PC's copy of the module's identity and configuration, and the 16-byte chunk
// layouts in which the module exchanges it (chunks 1..19, big-endian numbers).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

namespace corvel {

inline constexpr std::size_t FILTER_COUNT = 14;
inline constexpr std::size_t CHUNK_SIZE = 16;
inline constexpr std::uint8_t FIRST_CHUNK = 1;     // model
inline constexpr std::uint8_t IDENTITY_CHUNK = 2;  // firmware version and serial number
inline constexpr std::uint8_t FIRST_WRITE_CHUNK = 3;
inline constexpr std::uint8_t LAST_CHUNK = 19;     // filter entry 13
inline constexpr std::uint8_t FIRST_FILTER_CHUNK = 6;

// The CAN rate code that selects the custom timing instead of an entry of the fixed list.
inline constexpr std::uint8_t CUSTOM_RATE_CODE = 50;

using CHUNK = std::array<std::uint8_t, CHUNK_SIZE>;

struct FILTER_ENTRY {
    std::uint8_t type = 0;          // FILTER_TYPE_CODES; 0 is a disabled entry
    std::uint32_t acceptance = 0;
    std::uint32_t mask = 0;
    friend bool operator==(const FILTER_ENTRY&, const FILTER_ENTRY&) = default;
};

// What each code means: protocol/code_tables.hpp.
struct DEVICE_PARAMS {
    // Identity (read only).
    std::string model;                         // chunk 1, up to 16 characters
    std::string fw_version;                    // chunk 2 bytes 0..3, up to 4 characters
    std::array<std::uint8_t, 6> serial_no{};   // chunk 2 bytes 4..9

    // Serial side (chunk 5).
    std::uint8_t uart_rate_code = 0;
    std::uint8_t uart_parity_code = 0;
    std::uint8_t uart_data_bits = 0;
    std::uint8_t uart_stop_code = 0;
    std::uint8_t uart_reserved = 0;     // kept as read, written back unchanged

    // CAN side (chunk 4).
    std::uint8_t tseg1_index = 0;
    std::uint8_t tseg2_index = 0;
    std::uint16_t brp = 0;
    std::uint8_t sjw_index = 0;
    std::uint8_t can_rate_code = 0;     // a fixed rate, or CUSTOM_RATE_CODE
    std::uint32_t can_id = 0;
    std::uint32_t register_view = 0;    // bytes 5..8 as read; display only, never sent
    std::uint8_t frame_type = 0;
    std::uint8_t filter_enable = 0;

    // Conversion rules (chunk 3).
    std::uint8_t conv_mode = 0;
    std::uint8_t conv_direction = 0;
    std::uint8_t carry_frame_info = 0;
    std::uint8_t carry_frame_id = 0;
    std::uint8_t id_offset = 0;
    std::uint8_t id_length = 0;

    std::array<FILTER_ENTRY, FILTER_COUNT> filters{};  // entry k travels as chunk 6 + k

    friend bool operator==(const DEVICE_PARAMS&, const DEVICE_PARAMS&) = default;
};

// Stores the fields of reply chunk `sub` (1..19) into the record; other sub-codes change nothing.
void apply_chunk(DEVICE_PARAMS& params, std::uint8_t sub, const std::uint8_t* payload);

// The request payload for a write of chunk `sub` (3..19); all zero for other sub-codes.
CHUNK build_chunk(const DEVICE_PARAMS& params, std::uint8_t sub);

}  // namespace corvel
