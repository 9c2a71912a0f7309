#include "tools/vmodule/virtual_module.hpp"

#include <algorithm>
#include <cstring>
#include <utility>

#include "tools/vmodule/line_model.hpp"
#include "upgrade/upgrade_transfer.hpp"

namespace corvel {

namespace {

// The module's checksum of the received firmware: the 32-bit sum of every data byte of every
// block received (the image checksum the tool compares it with is defined the same way).
std::uint32_t firmware_sum(const std::uint8_t* data, std::size_t n)
{
    std::uint32_t sum = 0;
    for (std::size_t i = 0; i < n; ++i)
        sum += data[i];
    return sum;
}

COMMAND_FRAME::bytes reply_frame(std::uint8_t sub, const std::uint8_t* payload = nullptr)
{
    return make_frame(CMD_REPLY, sub, payload);
}

COMMAND_FRAME::bytes reply_le(std::uint8_t sub, std::uint32_t value, int bytes)
{
    std::uint8_t payload[COMMAND_FRAME::PAYLOAD_SIZE] = {};
    for (int i = 0; i < bytes; ++i)
        payload[i] = static_cast<std::uint8_t>(value >> (8 * i));
    return reply_frame(sub, payload);
}

MODULE_ACTION with_reply(COMMAND_FRAME::bytes reply)
{
    MODULE_ACTION action;
    action.reply = reply;
    return action;
}

}  // namespace

virtual_module::virtual_module(MODULE_IDENTITY identity, const DEVICE_PARAMS& factory, MODULE_FAULTS faults)
    : identity_(std::move(identity)), faults_(faults), factory_(factory), stored_(factory), pending_(factory),
      line_(line_of_params(factory))
{
}

void virtual_module::load_saved(const DEVICE_PARAMS& saved)
{
    stored_ = saved;
    pending_ = saved;
    line_ = line_of_params(saved);
}

LINE_SETTINGS virtual_module::listening_line() const
{
    return upgrading_ && !faults_.upg_wrong_rate ? TRANSFER_LINE : line_;
}

CHUNK virtual_module::read_chunk(std::uint8_t sub) const
{
    CHUNK c{};
    if (sub == 1) {
        std::memcpy(c.data(), identity_.model.data(), std::min(identity_.model.size(), CHUNK_SIZE));
    } else if (sub == 2) {
        std::memcpy(c.data(), identity_.fw_version.data(), std::min<std::size_t>(identity_.fw_version.size(), 4));
        std::copy(identity_.serial_no.begin(), identity_.serial_no.end(), c.begin() + 4);
    } else {
        // The read layouts of chunks 3..19 equal the write layouts; in chunk 4 bytes 5..8
        // (sjw, tseg1, tseg2, 0) are what the tool shows as the register view.
        c = build_chunk(stored_, sub);
    }
    return c;
}

MODULE_ACTION virtual_module::handle(const std::uint8_t* frame, std::size_t length)
{
    const std::uint8_t cmd = frame[2];
    const std::uint8_t sub = frame[3];
    const std::uint8_t* payload = frame + 4;
    if (upgrading_)
        return handle_upgrade(cmd, sub, payload, length);
    if (length != COMMAND_FRAME::SIZE)
        return {};
    return handle_normal(cmd, sub, payload);
}

MODULE_ACTION virtual_module::handle_normal(std::uint8_t cmd, std::uint8_t sub, const std::uint8_t* payload)
{
    const COMMAND_FRAME::bytes wrong_cmd = reply_frame(0);
    if (cmd == CMD_READ) {
        if (sub >= FIRST_CHUNK && sub <= LAST_CHUNK)
            return with_reply(reply_frame(sub, read_chunk(sub).data()));
        return with_reply(wrong_cmd);
    }
    if (cmd != CMD_WRITE)
        return {};  // replies and unknown commands are not requests
    if (sub == UPG_ENTER) {
        if (faults_.upg_ignore_enter)
            return {};
        upgrading_ = true;
        blocks_.clear();
        acks_dropped_.clear();
        return with_reply(reply_frame(UPG_ENTER));
    }
    const bool config_write = (sub >= FIRST_WRITE_CHUNK && sub <= LAST_CHUNK) || sub == SUB_COMMIT ||
                              sub == SUB_RESTART || sub == SUB_FACTORY_RESET;
    if (!config_write || faults_.nak_writes)
        return with_reply(wrong_cmd);

    MODULE_ACTION action;
    action.reply = reply_frame(sub);
    if (sub == SUB_COMMIT) {
        stored_ = pending_;
        action.stored_changed = true;
    } else if (sub == SUB_RESTART) {
        pending_ = stored_;
        line_ = line_of_params(stored_);
    } else if (sub == SUB_FACTORY_RESET) {
        stored_ = factory_;
        pending_ = factory_;
        line_ = line_of_params(stored_);
        action.stored_changed = true;
    } else if (!faults_.keep_chunks.contains(sub)) {
        apply_chunk(pending_, sub, payload);
    }
    return action;
}

MODULE_ACTION virtual_module::handle_upgrade(std::uint8_t cmd, std::uint8_t sub, const std::uint8_t* payload,
                                             std::size_t length)
{
    if (length == BLOCK_FRAME::SIZE) {
        if (cmd != CMD_WRITE || (sub != UPG_BLOCK && sub != UPG_LAST_BLOCK))
            return {};
        const auto number = static_cast<std::uint16_t>(payload[0] | (payload[1] << 8));
        std::copy(payload + 2, payload + 2 + BLOCK_SIZE, blocks_[number].begin());
        if (faults_.upg_drop_ack == number && (faults_.upg_drop_ack_always || !acks_dropped_.contains(number))) {
            acks_dropped_.insert(number);
            return {};
        }
        const std::uint16_t ack = faults_.upg_wrong_ack == number ? number : static_cast<std::uint16_t>(number + 1);
        return with_reply(reply_le(sub, ack, 2));
    }
    if (cmd == CMD_WRITE && sub == UPG_ENTER) {
        if (faults_.upg_ignore_enter)
            return {};
        blocks_.clear();
        acks_dropped_.clear();
        return with_reply(reply_frame(UPG_ENTER));
    }
    if (cmd == CMD_WRITE && sub == UPG_BEGIN) {
        blocks_.clear();
        acks_dropped_.clear();
        return with_reply(reply_frame(UPG_BEGIN));
    }
    if (cmd == CMD_READ && sub == UPG_CHECKSUM)
        return with_reply(reply_le(UPG_CHECKSUM, received_sum() + (faults_.upg_bad_checksum ? 1 : 0), 4));
    if (cmd == CMD_WRITE && sub == UPG_CONFIRM) {
        upgrading_ = false;
        MODULE_ACTION action;
        action.image_complete = true;
        if (!faults_.upg_drop_confirm)
            action.reply = reply_frame(UPG_CONFIRM);
        return action;
    }
    return {};  // the boot loader ignores everything else
}

std::vector<std::uint8_t> virtual_module::received_image() const
{
    std::vector<std::uint8_t> image;
    image.reserve(blocks_.size() * BLOCK_SIZE);
    for (const auto& [number, data] : blocks_)
        image.insert(image.end(), data.begin(), data.end());
    return image;
}

std::uint32_t virtual_module::received_sum() const
{
    std::uint32_t sum = 0;
    for (const auto& [number, data] : blocks_)
        sum += firmware_sum(data.data(), data.size());
    return sum;
}

}  // namespace corvel
