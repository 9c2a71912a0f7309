// The converter module's side of every exchange, without any I/O: it takes one valid frame
// received from the tool and gives the reply, keeping the module's identity, its configuration
// (factory, in force, and a pending copy that only a commit puts in force), the line it listens
// on, and the firmware image received in upgrade mode.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "protocol/device_params.hpp"
#include "protocol/frame.hpp"
#include "protocol/link_interfaces.hpp"
#include "upgrade/firmware_image.hpp"

namespace corvel {

struct MODULE_IDENTITY {
    std::string model = "CVL-CAN232";                                 // chunk 1, at most 16 characters
    std::string fw_version = "V1.5";                                  // chunk 2, at most 4 characters
    std::array<std::uint8_t, 6> serial_no{0x01, 0x23, 0x45, 0x67, 0x89, 0xAB};
};

// Faults the module itself produces (the transport's faults are the runner's business).
struct MODULE_FAULTS {
    bool nak_writes = false;                       // answer configuration writes with 'Z' 0
    std::set<std::uint8_t> keep_chunks;            // chunks whose writes are acknowledged but not taken
    std::optional<std::uint16_t> upg_drop_ack;     // block whose acknowledgement is lost
    bool upg_drop_ack_always = false;              //   every time, not only the first time
    std::optional<std::uint16_t> upg_wrong_ack;    // block acknowledged with its own number
    bool upg_bad_checksum = false;                 // report the sum plus one
    bool upg_ignore_enter = false;                 // never answer the enter frame
    bool upg_drop_confirm = false;                 // confirm is carried out, its reply is lost
    bool upg_wrong_rate = false;                   // stay at the old line in upgrade mode
};

// What one received frame caused.
struct MODULE_ACTION {
    std::optional<COMMAND_FRAME::bytes> reply;
    bool stored_changed = false;   // commit or factory reset: the configuration in force changed
    bool image_complete = false;   // confirm received: received_image() is the new firmware
};

class virtual_module {
public:
    virtual_module(MODULE_IDENTITY identity, const DEVICE_PARAMS& factory, MODULE_FAULTS faults = {});

    // Puts a configuration saved by an earlier run in force, as after power-up.
    void load_saved(const DEVICE_PARAMS& saved);

    // Acts on one valid frame (23 bytes, or 137 for a firmware block).
    MODULE_ACTION handle(const std::uint8_t* frame, std::size_t length);

    // The line the module listens and answers on right now.
    LINE_SETTINGS listening_line() const;

    bool upgrading() const { return upgrading_; }
    const DEVICE_PARAMS& stored() const { return stored_; }

    // The data of the received firmware blocks in block-number order (128 bytes each,
    // the last block's 0xFF fill included), and the 32-bit sum of those bytes.
    std::vector<std::uint8_t> received_image() const;
    std::uint32_t received_sum() const;

private:
    MODULE_ACTION handle_normal(std::uint8_t cmd, std::uint8_t sub, const std::uint8_t* payload);
    MODULE_ACTION handle_upgrade(std::uint8_t cmd, std::uint8_t sub, const std::uint8_t* payload,
                                 std::size_t length);
    CHUNK read_chunk(std::uint8_t sub) const;

    MODULE_IDENTITY identity_;
    MODULE_FAULTS faults_;
    DEVICE_PARAMS factory_;
    DEVICE_PARAMS stored_;    // in force: what reads give and what survives a restart
    DEVICE_PARAMS pending_;   // written chunks not yet committed
    LINE_SETTINGS line_;      // serial side taken at power-up, restart and factory reset
    bool upgrading_ = false;
    std::map<std::uint16_t, std::array<std::uint8_t, BLOCK_SIZE>> blocks_;
    std::set<std::uint16_t> acks_dropped_;
};

}  // namespace corvel
