#include "window/send_checksum.hpp"

#include <cctype>

#include "protocol/frame.hpp"

namespace corvel {

namespace {

bool same_word(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

}  // namespace

const SEND_CHECKSUM_KIND& checksum_kind(send_checksum kind)
{
    for (const SEND_CHECKSUM_KIND& row : SEND_CHECKSUM_KINDS)
        if (row.kind == kind)
            return row;
    return SEND_CHECKSUM_KINDS.front();
}

std::optional<send_checksum> checksum_of_name(std::string_view name)
{
    for (const SEND_CHECKSUM_KIND& row : SEND_CHECKSUM_KINDS)
        if (same_word(row.name, name))
            return row.kind;
    return std::nullopt;
}

std::uint16_t crc16_modbus(const std::uint8_t* data, std::size_t n)
{
    std::uint16_t crc = 0xFFFF;
    for (std::size_t i = 0; i < n; ++i) {
        crc ^= data[i];
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc & 1) != 0 ? static_cast<std::uint16_t>((crc >> 1) ^ 0xA001) : static_cast<std::uint16_t>(crc >> 1);
    }
    return crc;
}

std::uint16_t crc16_ccitt_false(const std::uint8_t* data, std::size_t n)
{
    std::uint16_t crc = 0xFFFF;
    for (std::size_t i = 0; i < n; ++i) {
        crc ^= static_cast<std::uint16_t>(data[i] << 8);
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc & 0x8000) != 0 ? static_cast<std::uint16_t>((crc << 1) ^ 0x1021) : static_cast<std::uint16_t>(crc << 1);
    }
    return crc;
}

std::uint8_t crc8(const std::uint8_t* data, std::size_t n)
{
    std::uint8_t crc = 0;
    for (std::size_t i = 0; i < n; ++i) {
        crc ^= data[i];
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc & 0x80) != 0 ? static_cast<std::uint8_t>((crc << 1) ^ 0x07) : static_cast<std::uint8_t>(crc << 1);
    }
    return crc;
}

std::uint8_t xor8(const std::uint8_t* data, std::size_t n)
{
    std::uint8_t x = 0;
    for (std::size_t i = 0; i < n; ++i)
        x ^= data[i];
    return x;
}

std::vector<std::uint8_t> checksum_bytes(send_checksum kind, const std::uint8_t* data, std::size_t n)
{
    switch (kind) {
    case send_checksum::none: return {};
    case send_checksum::modbus_crc16: {
        const std::uint16_t crc = crc16_modbus(data, n);
        return {static_cast<std::uint8_t>(crc & 0xFF), static_cast<std::uint8_t>(crc >> 8)};
    }
    case send_checksum::crc16_ccitt_false: {
        const std::uint16_t crc = crc16_ccitt_false(data, n);
        return {static_cast<std::uint8_t>(crc >> 8), static_cast<std::uint8_t>(crc & 0xFF)};
    }
    case send_checksum::sum8: return {sum8(data, n)};
    case send_checksum::xor8: return {xor8(data, n)};
    case send_checksum::crc8: return {crc8(data, n)};
    }
    return {};
}

}  // namespace corvel
