// The checksums a console send may end with, as serial test tools offer them: none, Modbus
// CRC-16 (low byte first, as Modbus RTU sends it), CRC-16/CCITT-FALSE (high byte first), the
// 8-bit sum, the 8-bit XOR and CRC-8. One table names every kind: the word of the command line
// and the settings file, and the text each language shows in the choice. The checksum covers
// every byte of the send and goes out behind them, as part of what is sent and logged.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "lang/console_texts.hpp"

namespace corvel {

enum class send_checksum { none, modbus_crc16, crc16_ccitt_false, sum8, xor8, crc8 };

struct SEND_CHECKSUM_KIND {
    send_checksum kind;
    std::string_view name;   // the word of the command line and the settings file
    ADDED_TEXT text;         // what the choice shows, in each language
    ADDED_TEXT tip;          // what the choice says about it (its size and byte order)
    std::size_t size;        // bytes appended
};

// Every kind, in the order the choice lists them (none first).
inline constexpr std::array<SEND_CHECKSUM_KIND, 6> SEND_CHECKSUM_KINDS{{
    {send_checksum::none, "none", CHECKSUM_NONE, TIP_CHECKSUM_NONE, 0},
    {send_checksum::modbus_crc16, "modbus", CHECKSUM_MODBUS, TIP_CHECKSUM_MODBUS, 2},
    {send_checksum::crc16_ccitt_false, "ccitt-false", CHECKSUM_CCITT_FALSE, TIP_CHECKSUM_CCITT_FALSE, 2},
    {send_checksum::sum8, "sum8", CHECKSUM_SUM8, TIP_CHECKSUM_SUM8, 1},
    {send_checksum::xor8, "xor8", CHECKSUM_XOR8, TIP_CHECKSUM_XOR8, 1},
    {send_checksum::crc8, "crc8", CHECKSUM_CRC8, TIP_CHECKSUM_CRC8, 1},
}};

// The row of a kind.
const SEND_CHECKSUM_KIND& checksum_kind(send_checksum kind);
// The kind a word names, without regard to case; nothing for another word.
std::optional<send_checksum> checksum_of_name(std::string_view name);

// The algorithms, by their catalogue parameters (width, polynomial, initial value, reflected
// in and out, final XOR):
// CRC-16/MODBUS: 16, 0x8005, 0xFFFF, reflected, 0x0000 (check of "123456789": 0x4B37).
std::uint16_t crc16_modbus(const std::uint8_t* data, std::size_t n);
// CRC-16/CCITT-FALSE (also called CRC-16/IBM-3740): 16, 0x1021, 0xFFFF, not reflected, 0x0000
// (check 0x29B1).
std::uint16_t crc16_ccitt_false(const std::uint8_t* data, std::size_t n);
// CRC-8 (also called CRC-8/SMBUS): 8, 0x07, 0x00, not reflected, 0x00 (check 0xF4).
std::uint8_t crc8(const std::uint8_t* data, std::size_t n);
// The XOR of every byte (the 8-bit sum is the frames' own, sum8 of protocol/frame).
std::uint8_t xor8(const std::uint8_t* data, std::size_t n);

// The bytes `kind` appends to `data`, in the order they go out.
std::vector<std::uint8_t> checksum_bytes(send_checksum kind, const std::uint8_t* data, std::size_t n);

}  // namespace corvel
