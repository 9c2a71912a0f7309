#include "tools/corvel/frame_meaning.hpp"

#include <cstdio>

#include "protocol/device_params.hpp"
#include "protocol/frame.hpp"

namespace corvel::cli {

namespace {

std::string hex2(std::uint32_t v)
{
    char buf[16];
    std::snprintf(buf, sizeof buf, "0x%02X", static_cast<unsigned>(v));
    return buf;
}

std::uint32_t little_endian(const std::uint8_t* p, int bytes)
{
    std::uint32_t v = 0;
    for (int i = bytes - 1; i >= 0; --i)
        v = (v << 8) | p[i];
    return v;
}

std::string chunk_name(std::uint8_t sub)
{
    switch (sub) {
    case 1: return "chunk 1 (model)";
    case 2: return "chunk 2 (firmware version, serial number)";
    case 3: return "chunk 3 (conversion)";
    case 4: return "chunk 4 (CAN side)";
    case 5: return "chunk 5 (serial side)";
    default: return "chunk " + std::to_string(sub) + " (filter " + std::to_string(sub - 6) + ")";
    }
}

// What a request of the PC asks for.
std::string request_meaning(std::uint8_t cmd, std::uint8_t sub, const std::uint8_t* payload)
{
    const bool read = cmd == CMD_READ;
    if (sub >= FIRST_CHUNK && sub <= LAST_CHUNK) {
        if (read && sub == 1 && payload[0] == 0xAA)
            return "probe (asks for the model)";
        return (read ? "read " : "write ") + chunk_name(sub);
    }
    switch (sub) {
    case SUB_COMMIT: return "commit the written configuration";
    case SUB_RESTART: return "restart";
    case SUB_FACTORY_RESET: return "factory reset";
    case UPG_ENTER: return "enter upgrade mode";
    case UPG_BEGIN: return "begin the upgrade";
    case UPG_BLOCK: return "firmware block " + std::to_string(little_endian(payload, 2));
    case UPG_LAST_BLOCK: return "last firmware block " + std::to_string(little_endian(payload, 2));
    case UPG_CHECKSUM: return "ask for the checksum of the firmware received";
    case UPG_CONFIRM: return "confirm the new firmware";
    default: return "unknown request";
    }
}

// What a reply of the module says.
std::string reply_meaning(std::uint8_t sub, const std::uint8_t* payload)
{
    if (sub == 0)
        return "wrong cmd (the module refused the request)";
    if (sub == 1) {
        std::string model;
        for (std::size_t i = 0; i < CHUNK_SIZE && payload[i] != 0; ++i)
            model += payload[i] >= 0x20 && payload[i] < 0x7F ? static_cast<char>(payload[i]) : '?';
        return "model \"" + model + "\"";
    }
    if (sub >= 2 && sub <= LAST_CHUNK)
        return chunk_name(sub) + ", or the acknowledgement of its write";
    switch (sub) {
    case SUB_COMMIT: return "commit acknowledged";
    case SUB_RESTART: return "restart acknowledged";
    case SUB_FACTORY_RESET: return "factory reset acknowledged";
    case UPG_ENTER: return "in upgrade mode";
    case UPG_BEGIN: return "ready for block 0";
    case UPG_BLOCK: return "asks for block " + std::to_string(little_endian(payload, 2));
    case UPG_LAST_BLOCK: return "last block received";
    case UPG_CHECKSUM: return "checksum " + hex2(little_endian(payload, 4));
    case UPG_CONFIRM: return "new firmware confirmed";
    default: return "unknown reply";
    }
}

}  // namespace

std::string hex_bytes(const std::uint8_t* data, std::size_t length)
{
    std::string out;
    out.reserve(length * 3);
    for (std::size_t i = 0; i < length; ++i) {
        char buf[4];
        std::snprintf(buf, sizeof buf, i == 0 ? "%02X" : " %02X", unsigned{data[i]});
        out += buf;
    }
    return out;
}

std::string frame_meaning(const std::uint8_t* data, std::size_t length)
{
    if (length < 2 || data[0] != FRAME_HEAD0 || data[1] != FRAME_HEAD1)
        return "not a frame (" + std::to_string(length) + " bytes)";
    const bool long_frame = length >= BLOCK_FRAME::SIZE && data[2] == CMD_WRITE &&
                            (data[3] == UPG_BLOCK || data[3] == UPG_LAST_BLOCK);
    const std::size_t size = long_frame ? BLOCK_FRAME::SIZE : COMMAND_FRAME::SIZE;
    if (length < size)
        return "an incomplete frame (" + std::to_string(length) + " of " + std::to_string(size) + " bytes)";
    const bool valid = long_frame ? BLOCK_FRAME::verify(data, size) : COMMAND_FRAME::verify(data, size);
    if (!valid)
        return "a frame with a wrong checksum or tail";
    const std::uint8_t cmd = data[2];
    const std::uint8_t sub = data[3];
    const std::uint8_t* payload = data + 4;
    std::string text(1, cmd >= 0x20 && cmd < 0x7F ? static_cast<char>(cmd) : '?');
    text += ' ';
    text += hex2(sub);  // appended apart: GCC 12 at -O3 misreads " " + a temporary
    text += ": ";
    if (cmd == CMD_REPLY)
        text += reply_meaning(sub, payload);
    else if (cmd == CMD_READ || cmd == CMD_WRITE)
        text += request_meaning(cmd, sub, payload);
    else
        text += "unknown command";
    if (length > size)
        text += ", then " + std::to_string(length - size) + " more bytes";
    return text;
}

}  // namespace corvel::cli
