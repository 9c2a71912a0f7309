-- Corvel_cfg's converter module protocol in Wireshark and tshark.
--
-- Decodes the recordings that corvel --record writes: pcap files of the serial link type
-- LINKTYPE_RTAC_SERIAL (250). Wireshark's own "RTAC Serial" dissector shows each record's
-- 12-byte header (time, event type: DATA_TX_START for what the PC sent, DATA_RX_START for
-- what it received, STATUS_CHANGE for a change of the line); this one the bytes behind it:
--   * the module's frames ('h' ':' cmd sub payload checksum 'E' '.', 23 bytes; a firmware
--     block 137 bytes): command, sub-code, the chunk and each of its fields, firmware blocks
--     and their numbers, the acknowledged block numbers, the module's firmware checksum
--     against the blocks sent, and every frame's checksum checked;
--   * bytes that are no frame, shown as data (and as text);
--   * the status records: "open DEVICE", "line 115200 8N1", "close", "reopen",
--     "reopen failed CODE", "lost REASON".
--
-- Install for one user (Wireshark reads it at its next start):
--   install -D -m 644 /usr/share/corvel-cfg/wireshark/corvel_module.lua \
--           ~/.local/lib/wireshark/plugins/corvel_module.lua
-- or use it once: tshark -X lua_script:/usr/share/corvel-cfg/wireshark/corvel_module.lua -r FILE
-- Display filter examples: corvel.sub == 5, corvel.checksum.good == 0, corvel.block.number.
-- It takes every record of the serial link type; for recordings of other devices switch the
-- protocol "corvel" off (Analyze, Enabled Protocols).

local corvel = Proto("corvel", "Corvel converter module")

local CMD_READ, CMD_WRITE, CMD_REPLY = 0x52, 0x57, 0x5A
local UPG_ENTER, UPG_BEGIN, UPG_BLOCK, UPG_LAST_BLOCK, UPG_CHECKSUM, UPG_CONFIRM = 0x19, 0x1A, 0x1B, 0x1C, 0x1D, 0x1E
local SUB_FACTORY_RESET, SUB_RESTART, SUB_COMMIT = 0x17, 0x18, 0x99
local FRAME_SIZE, BLOCK_FRAME_SIZE = 23, 137
local EVENT_STATUS, EVENT_SENT, EVENT_RECEIVED = 0x00, 0x01, 0x02

local COMMANDS = { [CMD_READ] = "R, read request", [CMD_WRITE] = "W, write request", [CMD_REPLY] = "Z, reply" }

local SUB_CODES = {
    [0x00] = "wrong command",
    [1] = "chunk 1, model",
    [2] = "chunk 2, firmware version and serial number",
    [3] = "chunk 3, conversion",
    [4] = "chunk 4, CAN side",
    [5] = "chunk 5, serial side",
    [SUB_FACTORY_RESET] = "factory reset",
    [SUB_RESTART] = "restart",
    [UPG_ENTER] = "upgrade: enter",
    [UPG_BEGIN] = "upgrade: begin",
    [UPG_BLOCK] = "upgrade: block",
    [UPG_LAST_BLOCK] = "upgrade: last block",
    [UPG_CHECKSUM] = "upgrade: checksum",
    [UPG_CONFIRM] = "upgrade: confirm",
    [SUB_COMMIT] = "commit",
}
for k = 0, 13 do
    SUB_CODES[6 + k] = "chunk " .. (6 + k) .. ", filter " .. k
end

local UART_RATES = {}
for code, rate in pairs({ [2] = 1200, [3] = 2400, [4] = 4800, [5] = 9600, [6] = 14400, [7] = 19200, [8] = 38400,
                          [9] = 56000, [10] = 57600, [11] = 115200, [12] = 128000, [13] = 230400, [14] = 256000,
                          [15] = 460800, [16] = 921600, [17] = 1024000 }) do
    UART_RATES[code] = rate .. " bit/s"
end
local CAN_RATES = { [0] = "250 kbit/s", [1] = "10 kbit/s", [2] = "15 kbit/s", [3] = "20 kbit/s", [4] = "25 kbit/s",
                    [5] = "40 kbit/s", [6] = "50 kbit/s", [7] = "80 kbit/s", [8] = "100 kbit/s", [9] = "125 kbit/s",
                    [10] = "200 kbit/s", [11] = "400 kbit/s", [12] = "500 kbit/s", [13] = "666 kbit/s",
                    [14] = "800 kbit/s", [15] = "1000 kbit/s", [50] = "custom timing" }
local PARITIES = { [1] = "none", [2] = "even", [3] = "odd" }
local STOP_CODES = { [1] = "one", [2] = "one and a half", [3] = "two" }
local CONV_MODES = { [1] = "transparent", [2] = "transparent with identifier", [3] = "format conversion",
                     [4] = "Modbus protocol conversion", [5] = "with frame head and tail" }
local DIRECTIONS = { [1] = "both ways", [2] = "serial to CAN only", [3] = "CAN to serial only" }
local CARRIED = { [1] = "carried", [2] = "not carried" }
local FRAME_TYPES = { [0] = "standard (11-bit identifier)", [4] = "extended (29-bit identifier)" }
local FILTER_ENABLE = { [1] = "off", [2] = "on" }
local FILTER_TYPES = { [0] = "disabled", [1] = "standard frame", [2] = "extended frame" }

local f = corvel.fields
f.frame = ProtoField.none("corvel.frame", "Frame")
f.direction = ProtoField.string("corvel.direction", "Direction")
f.cmd = ProtoField.uint8("corvel.cmd", "Command", base.HEX, COMMANDS)
f.sub = ProtoField.uint8("corvel.sub", "Sub-code", base.HEX, SUB_CODES)
f.payload = ProtoField.bytes("corvel.payload", "Payload")
f.meaning = ProtoField.string("corvel.meaning", "Meaning")
f.checksum = ProtoField.uint8("corvel.checksum", "Checksum", base.HEX)
f.checksum_good = ProtoField.bool("corvel.checksum.good", "Checksum good")
f.checksum_computed = ProtoField.uint8("corvel.checksum.computed", "Checksum of the bytes", base.HEX)
f.answers = ProtoField.string("corvel.answers", "Answers the request")
f.ack = ProtoField.bool("corvel.ack", "Acknowledges a write")
f.probe = ProtoField.bool("corvel.probe", "Baud-rate probe")
-- Chunks 1 and 2: the identity.
f.model = ProtoField.string("corvel.model", "Model")
f.fw_version = ProtoField.string("corvel.fw_version", "Firmware version")
f.serial_no = ProtoField.bytes("corvel.serial_no", "Serial number")
-- Chunk 3: conversion.
f.conv_mode = ProtoField.uint8("corvel.conv_mode", "Conversion mode", base.DEC, CONV_MODES)
f.conv_direction = ProtoField.uint8("corvel.conv_direction", "Conversion direction", base.DEC, DIRECTIONS)
f.carry_frame_info = ProtoField.uint8("corvel.carry_frame_info", "CAN frame information in the serial data", base.DEC, CARRIED)
f.carry_frame_id = ProtoField.uint8("corvel.carry_frame_id", "CAN identifier in the serial data", base.DEC, CARRIED)
f.id_offset = ProtoField.uint8("corvel.id_offset", "Identifier offset")
f.id_length = ProtoField.uint8("corvel.id_length", "Identifier length")
-- Chunk 4: the CAN side.
f.can_rate_code = ProtoField.uint8("corvel.can_rate_code", "CAN rate", base.DEC, CAN_RATES)
f.can_id = ProtoField.uint32("corvel.can_id", "CAN identifier", base.HEX)
f.sjw_index = ProtoField.uint8("corvel.sjw_index", "SJW index")
f.tseg1_index = ProtoField.uint8("corvel.tseg1_index", "TSEG1 index")
f.tseg2_index = ProtoField.uint8("corvel.tseg2_index", "TSEG2 index")
f.register_view = ProtoField.uint32("corvel.register_view", "Register view", base.HEX)
f.frame_type = ProtoField.uint8("corvel.frame_type", "Frame type", base.DEC, FRAME_TYPES)
f.filter_enable = ProtoField.uint8("corvel.filter_enable", "Filters", base.DEC, FILTER_ENABLE)
f.brp = ProtoField.uint16("corvel.brp", "Prescaler (BRP)")
-- Chunk 5: the serial side.
f.uart_rate_code = ProtoField.uint8("corvel.uart_rate_code", "Serial rate", base.DEC, UART_RATES)
f.uart_parity_code = ProtoField.uint8("corvel.uart_parity_code", "Serial parity", base.DEC, PARITIES)
f.uart_data_bits = ProtoField.uint8("corvel.uart_data_bits", "Serial data bits")
f.uart_stop_code = ProtoField.uint8("corvel.uart_stop_code", "Serial stop bits", base.DEC, STOP_CODES)
f.uart_reserved = ProtoField.uint8("corvel.uart_reserved", "Serial reserved byte", base.HEX)
-- Chunks 6 to 19: the filters.
f.filter_number = ProtoField.uint8("corvel.filter.number", "Filter")
f.filter_type = ProtoField.uint8("corvel.filter.type", "Filter type", base.DEC, FILTER_TYPES)
f.filter_acceptance = ProtoField.uint32("corvel.filter.acceptance", "Acceptance code", base.HEX)
f.filter_mask = ProtoField.uint32("corvel.filter.mask", "Mask code", base.HEX)
-- The firmware upgrade.
f.block_number = ProtoField.uint16("corvel.block.number", "Block number")
f.block_data = ProtoField.bytes("corvel.block.data", "Block data")
f.acknowledged = ProtoField.uint16("corvel.upgrade.acknowledged", "Acknowledged block number")
f.module_checksum = ProtoField.uint32("corvel.upgrade.module_checksum", "Module's firmware checksum", base.HEX)
f.blocks_checksum = ProtoField.uint32("corvel.upgrade.blocks_checksum", "Checksum of the blocks sent", base.HEX)
f.firmware_good = ProtoField.bool("corvel.upgrade.checksum_good", "Firmware checksum matches the blocks sent")
f.confirm = ProtoField.uint8("corvel.upgrade.confirm", "Confirm")
-- Bytes that are no frame.
f.data = ProtoField.bytes("corvel.data", "Data (no frame)")
f.text = ProtoField.string("corvel.text", "Data as text")
-- Status records: a change of the line.
f.status = ProtoField.string("corvel.status", "Line status")
f.event = ProtoField.string("corvel.event", "Line event")
f.port = ProtoField.string("corvel.port", "Port")
f.baud = ProtoField.uint32("corvel.line.baud", "Rate (bit/s)")
f.data_bits = ProtoField.uint8("corvel.line.data_bits", "Data bits")
f.parity = ProtoField.string("corvel.line.parity", "Parity")
f.stop_bits = ProtoField.string("corvel.line.stop_bits", "Stop bits")
f.reopen_code = ProtoField.int32("corvel.reopen_error", "Error code of the opening")
f.lost_reason = ProtoField.string("corvel.lost_reason", "Why the port went away")

local bad_checksum = ProtoExpert.new("corvel.checksum.bad", "Frame checksum wrong", expert.group.CHECKSUM,
                                     expert.severity.ERROR)
local bad_firmware = ProtoExpert.new("corvel.upgrade.checksum_bad",
                                     "The module's firmware checksum differs from the blocks sent",
                                     expert.group.CHECKSUM, expert.severity.ERROR)
corvel.experts = { bad_checksum, bad_firmware }

local rtac_serial = Dissector.get("rtacser")

-- What the first pass learns about the order of the records, by packet and frame: the request
-- each reply answers, and the blocks sent in the upgrade so far.
local last_request      -- { cmd, sub } of the last frame sent
local block_sums        -- block number -> sum of its 128 data bytes, since the upgrade began
local answered = {}     -- "packet:offset" -> { cmd, sub } of the request a reply answers
local firmware_sums = {} -- "packet:offset" -> sum of the blocks sent, for the module's checksum

function corvel.init()
    last_request = nil
    block_sums = {}
    answered = {}
    firmware_sums = {}
end

-- The size of the frame at `off` when one starts there: head, tail in place.
local function frame_size_at(tvb, off, len)
    if len - off < 4 or tvb(off, 1):uint() ~= 0x68 or tvb(off + 1, 1):uint() ~= 0x3A then
        return nil
    end
    local cmd, sub = tvb(off + 2, 1):uint(), tvb(off + 3, 1):uint()
    local size = FRAME_SIZE
    if cmd == CMD_WRITE and (sub == UPG_BLOCK or sub == UPG_LAST_BLOCK) then
        size = BLOCK_FRAME_SIZE
    end
    if len - off < size or tvb(off + size - 2, 1):uint() ~= 0x45 or tvb(off + size - 1, 1):uint() ~= 0x2E then
        return nil
    end
    return size
end

local function byte_sum(tvb, off, n)
    local sum = 0
    for i = 0, n - 1 do
        sum = sum + tvb(off + i, 1):uint()
    end
    return sum
end

-- Text up to the first zero byte.
local function text_of(range)
    local s = range:raw()
    local zero = s:find("\0", 1, true)
    if zero then
        s = s:sub(1, zero - 1)
    end
    return s
end

local function all_bytes(tvb, off, n, value)
    for i = 0, n - 1 do
        if tvb(off + i, 1):uint() ~= value then
            return false
        end
    end
    return true
end

-- The fields of chunks 3 to 19 in their payloads: the field, its offset and length (numbers
-- are big-endian), and whether only a reply carries it.
local CHUNK_FIELDS = {
    [3] = { { f.conv_mode, 0, 1 }, { f.conv_direction, 1, 1 }, { f.carry_frame_info, 2, 1 },
            { f.carry_frame_id, 3, 1 }, { f.id_offset, 4, 1 }, { f.id_length, 5, 1 } },
    [4] = { { f.can_rate_code, 0, 1 }, { f.can_id, 1, 4 }, { f.sjw_index, 5, 1 }, { f.tseg1_index, 6, 1 },
            { f.tseg2_index, 7, 1 }, { f.register_view, 5, 4, true }, { f.frame_type, 9, 1 },
            { f.filter_enable, 10, 1 }, { f.brp, 11, 2 } },
    [5] = { { f.uart_rate_code, 0, 1 }, { f.uart_parity_code, 1, 1 }, { f.uart_data_bits, 2, 1 },
            { f.uart_stop_code, 3, 1 }, { f.uart_reserved, 4, 1 } },
}
local FILTER_FIELDS = { { f.filter_type, 0, 1 }, { f.filter_acceptance, 1, 4 }, { f.filter_mask, 5, 4 } }

-- The fields of configuration chunk `sub` in the payload at `p` (a read reply or a write).
local function add_chunk(tree, tvb, p, sub, is_reply)
    if sub == 1 then
        tree:add(f.model, tvb(p, 16), text_of(tvb(p, 16)))
        return
    elseif sub == 2 then
        tree:add(f.fw_version, tvb(p, 4), text_of(tvb(p, 4)))
        tree:add(f.serial_no, tvb(p + 4, 6))
        return
    end
    local fields = CHUNK_FIELDS[sub]
    if sub >= 6 and sub <= 19 then
        tree:add(f.filter_number, sub - 6):set_generated()
        fields = FILTER_FIELDS
    end
    for _, field in ipairs(fields or {}) do
        if is_reply or not field[4] then
            tree:add(field[1], tvb(p + field[2], field[3]))
        end
    end
end

-- A command byte as the Info column shows it: its letter (R, W, Z), or its value.
local function command_letter(cmd)
    return (cmd >= 0x21 and cmd <= 0x7E) and string.char(cmd) or string.format("0x%02X", cmd)
end

local function sub_name(sub)
    return SUB_CODES[sub] or string.format("sub-code 0x%02X", sub)
end

-- One frame at `off` of `size` bytes; gives a short text for the Info column.
local function add_frame(tree, tvb, pinfo, off, size, sent)
    local cmd, sub = tvb(off + 2, 1):uint(), tvb(off + 3, 1):uint()
    local p = off + 4
    local key = pinfo.number .. ":" .. off
    local t = tree:add(f.frame, tvb(off, size))
    t:add(f.cmd, tvb(off + 2, 1))
    t:add(f.sub, tvb(off + 3, 1))
    local info = command_letter(cmd) .. string.format(" 0x%02X", sub)
    local meaning

    if not pinfo.visited then
        if sent then
            last_request = { cmd = cmd, sub = sub }
            if cmd == CMD_WRITE and (sub == UPG_ENTER or sub == UPG_BEGIN) then
                block_sums = {}
            elseif cmd == CMD_WRITE and (sub == UPG_BLOCK or sub == UPG_LAST_BLOCK) then
                block_sums[tvb(p, 2):le_uint()] = byte_sum(tvb, p + 2, 128)
            end
        elseif cmd == CMD_REPLY then
            answered[key] = last_request
            if sub == UPG_CHECKSUM then
                local total = 0
                for _, s in pairs(block_sums) do
                    total = total + s
                end
                firmware_sums[key] = total % 4294967296
            end
        end
    end

    if size == BLOCK_FRAME_SIZE then
        local number = tvb(p, 2):le_uint()
        t:add_le(f.block_number, tvb(p, 2))
        t:add(f.block_data, tvb(p + 2, 128))
        meaning = (sub == UPG_LAST_BLOCK and "last block " or "block ") .. number
    elseif cmd == CMD_REPLY then
        local request = answered[key]
        if request then
            t:add(f.answers, command_letter(request.cmd) .. string.format(" 0x%02X", request.sub)):set_generated()
        end
        local after_write = request ~= nil and request.cmd == CMD_WRITE
        if sub >= 1 and sub <= 19 and not after_write then
            add_chunk(t, tvb, p, sub, true)
            meaning = sub_name(sub)
        elseif sub == UPG_BLOCK then
            t:add_le(f.acknowledged, tvb(p, 2))
            meaning = "acknowledges block " .. (tvb(p, 2):le_uint() - 1) .. ", asks for " .. tvb(p, 2):le_uint()
        elseif sub == UPG_CHECKSUM then
            local reported = tvb(p, 4):le_uint()
            t:add_le(f.module_checksum, tvb(p, 4))
            meaning = string.format("module's firmware checksum 0x%08X", reported)
            local blocks = firmware_sums[key]
            if blocks then
                t:add(f.blocks_checksum, blocks):set_generated()
                local good = t:add(f.firmware_good, blocks == reported):set_generated()
                if blocks ~= reported then
                    good:add_proto_expert_info(bad_firmware)
                end
            end
        elseif after_write then
            t:add(f.ack, true):set_generated()
            meaning = "acknowledges " .. sub_name(sub)
        else
            meaning = sub_name(sub)
        end
    else
        if cmd == CMD_WRITE and sub >= 3 and sub <= 19 then
            add_chunk(t, tvb, p, sub, false)
            meaning = "write " .. sub_name(sub)
        elseif cmd == CMD_WRITE and sub == UPG_CONFIRM then
            t:add(f.confirm, tvb(p, 1))
            meaning = sub_name(sub)
        elseif cmd == CMD_READ and sub == 1 and all_bytes(tvb, p, 16, 0xAA) then
            t:add(f.probe, true):set_generated()
            meaning = "baud-rate probe"
        elseif cmd == CMD_READ then
            meaning = "read " .. sub_name(sub)
        else
            meaning = sub_name(sub)
        end
        if size ~= BLOCK_FRAME_SIZE then
            t:add(f.payload, tvb(p, 16))
        end
    end

    local computed = byte_sum(tvb, off, size - 3) % 256
    local stored = tvb(off + size - 3, 1):uint()
    t:add(f.checksum, tvb(off + size - 3, 1))
    t:add(f.checksum_computed, computed):set_generated()
    local good = t:add(f.checksum_good, computed == stored):set_generated()
    if computed ~= stored then
        good:add_proto_expert_info(bad_checksum)
        meaning = meaning .. " [checksum wrong]"
    end
    t:add(f.meaning, meaning):set_generated()
    t:append_text(": " .. info .. ", " .. meaning)
    return info .. " " .. meaning
end

-- Bytes that are no frame.
local function add_data(tree, tvb, off, n)
    tree:add(f.data, tvb(off, n))
    local printable = tvb(off, n):raw():gsub("[^\32-\126]", ".")
    tree:add(f.text, tvb(off, n), printable)
    return n .. " bytes of data"
end

local PARITY_WORDS = { N = "none", O = "odd", E = "even" }

local function add_status(tree, tvb, pinfo)
    local text = tvb:raw()
    local t = tree
    t:add(f.status, tvb(), text)
    local baud, data_bits, parity, stop = text:match("^line (%d+) ([78])([NOE])([%d.]+)$")
    if baud and (stop == "1" or stop == "1.5" or stop == "2") then
        t:add(f.event, "line")
        t:add(f.baud, tonumber(baud))
        t:add(f.data_bits, tonumber(data_bits))
        t:add(f.parity, PARITY_WORDS[parity])
        t:add(f.stop_bits, stop)
    elseif text:match("^open .") then
        t:add(f.event, "open")
        t:add(f.port, text:sub(6))
    elseif text == "close" or text == "reopen" then
        t:add(f.event, text)
    elseif text:match("^reopen failed %-?%d+$") then
        t:add(f.event, "reopen failed")
        t:add(f.reopen_code, tonumber(text:match("(%-?%d+)$")))
    elseif text:match("^lost") then
        t:add(f.event, "lost")
        t:add(f.lost_reason, text:sub(6))
    end
    pinfo.cols.info:set(text)
end

function corvel.dissector(record, pinfo, tree)
    if record:len() < 12 then
        return 0
    end
    rtac_serial:call(record(0, 12):tvb(), pinfo, tree)
    local event = record(8, 1):uint()
    pinfo.cols.protocol = "Corvel"
    if record:len() == 12 or (event ~= EVENT_STATUS and event ~= EVENT_SENT and event ~= EVENT_RECEIVED) then
        return record:len()
    end
    local tvb = record(12):tvb()
    local len = tvb:len()
    local root = tree:add(corvel, record(12))
    if event == EVENT_STATUS then
        add_status(root, tvb, pinfo)
        root:append_text(", line status: " .. tvb:raw())
        return record:len()
    end
    local sent = event == EVENT_SENT
    root:append_text(sent and ", PC to module" or ", module to PC")
    root:add(f.direction, sent and "PC to module" or "module to PC"):set_generated()
    local parts = {}
    local off = 0
    while off < len do
        local size = frame_size_at(tvb, off, len)
        if size then
            parts[#parts + 1] = add_frame(root, tvb, pinfo, off, size, sent)
            off = off + size
        else
            local stop = off + 1
            while stop < len and not frame_size_at(tvb, stop, len) do
                stop = stop + 1
            end
            parts[#parts + 1] = add_data(root, tvb, off, stop - off)
            off = stop
        end
    end
    pinfo.cols.info:set((sent and "-> " or "<- ") .. table.concat(parts, "; "))
    return record:len()
end

-- The records of the serial link type come here first; the RTAC Serial dissector still shows
-- their header.
DissectorTable.get("wtap_encap"):add(wtap_encaps and wtap_encaps.RTAC_SERIAL or wtap.RTAC_SERIAL, corvel)
