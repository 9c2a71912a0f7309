// The virtual module end to end: the real corvel-vmodule program, driven over its
// pseudo-terminal the way the configuration tool drives a module.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <numeric>
#include <optional>
#include <utility>
#include <algorithm>
#include <string>
#include <vector>

#include "module_process.hpp"
#include "protocol/device_params.hpp"
#include "protocol/frame.hpp"
#include "tool_port.hpp"
#include "tools/vmodule/port_link.hpp"
#include "upgrade/firmware_image.hpp"

namespace corvel::test {
namespace {

using bytes = std::vector<std::uint8_t>;

// Copies a container with begin() and end() into the one vector type used here, so encoded frames,
// chunks and even strings can be compared with == and printed by gtest on a mismatch.
template <typename Array>
bytes to_bytes(const Array& a)
{
    return bytes(a.begin(), a.end());
}

// Takes two digits per byte with one separator character between bytes. An empty string gives no
// bytes, and text that does not start with a hex digit makes std::stoul throw, which fails the
// test.
bytes from_hex(const std::string& hex)
{
    bytes out;
    // The step of 3 jumps over the separator: "05 01 08" is read at i = 0, 3 and 6. The i + 1
    // bound drops a lone digit at the end instead of reading half a byte.
    for (std::size_t i = 0; i + 1 < hex.size(); i += 3)
        out.push_back(static_cast<std::uint8_t>(std::stoul(hex.substr(i, 2), nullptr, 16)));
    return out;
}

// Builds the complete frame expected from the module. A short payload is filled up with zeros, so
// comparing with it also checks that the unused payload bytes come back as zero. The payload must
// fit in a CHUNK, since std::copy does not check. With sub 0 this is the refusal that the tests
// expect for requests the module does not carry out.
bytes reply(std::uint8_t sub, const bytes& payload = {})
{
    CHUNK p{};
    std::copy(payload.begin(), payload.end(), p.begin());
    return to_bytes(make_frame(CMD_REPLY, sub, p.data()));
}

// The tool's side of reply(), with the same zero fill and the same limit on the payload size.
// Reads normally go out with a zero payload.
bytes request(std::uint8_t cmd, std::uint8_t sub, const bytes& payload = {})
{
    CHUNK p{};
    std::copy(payload.begin(), payload.end(), p.begin());
    return to_bytes(make_frame(cmd, sub, p.data()));
}

// Puts the block number, low byte first, ahead of 128 bytes of image data; number 258 would go out
// as 02 01. Exactly 128 bytes are read from data, so the last block must already be filled up by
// the caller, as padded_image() does.
bytes block_frame(std::uint8_t sub, std::uint16_t number, const std::uint8_t* data)
{
    BLOCK_FRAME f(CMD_WRITE, sub);
    f.payload[0] = static_cast<std::uint8_t>(number);
    f.payload[1] = static_cast<std::uint8_t>(number >> 8);
    std::memcpy(f.payload + 2, data, 128);
    return to_bytes(f.encode());
}

// Writes the low n bytes of value, lowest first: le(1, 2) gives 01 00. n may be at most 4, because
// shifting a 32-bit value by 32 bits or more is undefined.
bytes le(std::uint32_t value, int n)
{
    bytes out;
    for (int i = 0; i < n; ++i)
        out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
    return out;
}

// The line format on which the module expects the transfer once it has acknowledged UPG_ENTER. The
// tool has to change over by itself, between that reply and UPG_BEGIN.
const LINE UPGRADE_LINE{115200, 8, 'N', 1};

// A module program and the tool's open port on it.
struct session {
    explicit session(const std::vector<std::string>& options, LINE line = {},
                     const std::vector<std::pair<std::string, std::string>>& env = {})
        : module(options, env), tool(module.device(), line)
    {
    }
    // Sending discards unread input first, so bytes left from an earlier exchange cannot pass for
    // this reply. When the limit runs out the result is shorter than a frame, so a comparison with
    // reply() fails instead of the test hanging.
    bytes ask(const bytes& frame, std::chrono::milliseconds limit = 3000ms)
    {
        tool.send(frame);
        return tool.receive(COMMAND_FRAME::SIZE, limit);
    }
    // Nothing at all comes back within the wait.
    bool silent_after(const bytes& frame, std::chrono::milliseconds wait = 400ms)
    {
        // A single byte is enough to end the wait early with false; a true result costs the whole
        // wait.
        tool.send(frame);
        return tool.receive(1, wait).empty();
    }
    // The module has to stay declared before the tool: members are initialized in this order, and
    // the tool opens the path that module.device() returns. Destruction runs the other way, so the
    // port goes before the program behind it.
    module_process module;
    tool_port tool;
};

// A fresh directory for one test, removed with everything in it at the end of the scope. Declare
// it before the sessions that write into it, so that they are destroyed first.
class temp_dir {
public:
    temp_dir()
    {
        // mkdtemp replaces the six X characters in place, so it needs a writable string, and
        // pattern holds the real name afterwards.
        std::string pattern = (std::filesystem::temp_directory_path() / "vmodule-XXXXXX").string();
        path_ = mkdtemp(pattern.data()) != nullptr ? pattern : std::string();
    }
    ~temp_dir()
    {
        // path_ is empty when no directory could be made, and then there is nothing to remove.
        if (!path_.empty())
            std::filesystem::remove_all(path_);
    }
    std::string operator/(const std::string& name) const { return path_ + "/" + name; }
    const std::string& path() const { return path_; }

private:
    std::string path_;
};

// A file that cannot be opened gives an empty vector, so a missing file shows up as a failed
// comparison rather than an exception.
bytes file_bytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The module's factory configuration as it reads back, chunk by chunk.
bytes factory_chunk(std::uint8_t sub)
{
    // Multi-byte values stand high byte first: the 18 ff 00 00 in chunk 7 is the acceptance value
    // 0x18FF0000. Chunks after 7 return nothing here, which reply() turns into an all-zero
    // payload, so the tests expect those chunks to read as zeros.
    switch (sub) {
    case 3: return from_hex("01 01 01 01 00 04");
    case 4: return from_hex("00 00 00 01 23 00 0c 01 00 00 01 00 09");
    case 5: return from_hex("05 01 08 01 00");
    case 6: return from_hex("01 00 00 01 23 00 00 07 ff");
    case 7: return from_hex("02 18 ff 00 00 1f ff 00 00");
    default: return {};
    }
}

// A configuration that differs from the factory one in every chunk, serial side 19200 8N1.
DEVICE_PARAMS edited_params()
{
    // Only what can be written is set; model and the register view keep their defaults. A value
    // that matched the factory one could hide a write that never took effect, so keep each chunk
    // different when changing these.
    DEVICE_PARAMS p;
    p.conv_mode = 3;
    p.conv_direction = 2;
    p.carry_frame_info = 2;
    p.carry_frame_id = 2;
    p.id_length = 2;
    p.can_rate_code = 50;
    p.can_id = 0x12345678;
    p.sjw_index = 1;
    p.tseg1_index = 11;
    p.tseg2_index = 2;
    p.brp = 0x0102;
    p.frame_type = 4;
    p.filter_enable = 2;
    p.uart_rate_code = 7;  // 19200
    p.uart_parity_code = 1;
    p.uart_data_bits = 8;
    p.uart_stop_code = 1;
    p.uart_reserved = 0x5A;
    // The acceptance value counts up with k, so a filter stored in the wrong slot is noticed.
    // Filter 0 becomes {1, 0x100, 0x7FF} and filter 1 becomes {2, 0x101, 0x7FF}.
    for (std::size_t k = 0; k < FILTER_COUNT; ++k)
        p.filters[k] = {static_cast<std::uint8_t>(1 + k % 2), 0x100u + static_cast<std::uint32_t>(k), 0x7FFu};
    return p;
}

// Sends the chunks without committing them. The module acknowledges each with an empty payload and
// keeps its present line format even after the chunk with the new rate, so the loop can run
// through on one setting. A failed ASSERT leaves this helper but not the test that called it.
void write_configuration(session& s, const DEVICE_PARAMS& p)
{
    for (std::uint8_t sub = FIRST_WRITE_CHUNK; sub <= LAST_CHUNK; ++sub)
        ASSERT_EQ(s.ask(request(CMD_WRITE, sub, to_bytes(build_chunk(p, sub)))), reply(sub)) << "chunk " << int{sub};
}

// Reads back what is in force, at whatever line format the tool has at the moment. EXPECT lets the
// loop go on, so one run reports each chunk that differs.
void expect_configuration(session& s, const DEVICE_PARAMS& p)
{
    for (std::uint8_t sub = FIRST_WRITE_CHUNK; sub <= LAST_CHUNK; ++sub)
        EXPECT_EQ(s.ask(request(CMD_READ, sub)), reply(sub, to_bytes(build_chunk(p, sub)))) << "chunk " << int{sub};
}

TEST(vmodule, full_read_gives_identity_and_factory_configuration)
{
    // The model has exactly 16 characters and so fills its chunk with no zero after it. The serial
    // number is given as hex digits and travels packed, two digits to a byte: A1b2C3d4E5f6 becomes
    // a1 b2 c3 d4 e5 f6, behind the four ASCII bytes of V2.0.
    session s({"--model", "CVL-TEST-16CHARS", "--fw-version", "V2.0", "--serial", "A1b2C3d4E5f6"});
    ASSERT_FALSE(s.module.device().empty());
    EXPECT_EQ(s.ask(request(CMD_READ, 1)), reply(1, from_hex("43 56 4c 2d 54 45 53 54 2d 31 36 43 48 41 52 53")));
    EXPECT_EQ(s.ask(request(CMD_READ, 2)), reply(2, from_hex("56 32 2e 30 a1 b2 c3 d4 e5 f6")));
    for (std::uint8_t sub = 3; sub <= LAST_CHUNK; ++sub)
        EXPECT_EQ(s.ask(request(CMD_READ, sub)), reply(sub, factory_chunk(sub))) << "chunk " << int{sub};
    // The whole read decodes into the documented factory record.
    DEVICE_PARAMS read;
    for (std::uint8_t sub = 1; sub <= LAST_CHUNK; ++sub) {
        const bytes r = s.ask(request(CMD_READ, sub));
        // Checked with ASSERT because the next step reads the payload, which starts at byte 4
        // behind the sub code at byte 3. A short reply would be read past its end.
        ASSERT_TRUE(COMMAND_FRAME::verify(r.data(), r.size()));
        apply_chunk(read, sub, r.data() + 4);
    }
    EXPECT_EQ(read.model, "CVL-TEST-16CHARS");
    // These values match bytes of factory chunk 4, counted from 0: bytes 5 to 8 are 00 0c 01 00,
    // giving 0x000C0100, and bytes 11 and 12 are 00 09, giving 9.
    EXPECT_EQ(read.register_view, 0x000C0100u);
    EXPECT_EQ(read.brp, 9);
    EXPECT_EQ(read.filters[1].acceptance, 0x18FF0000u);
}

TEST(vmodule, probe_is_answered_with_the_model)
{
    session s({});
    // The request is filled with 0xAA instead of zeros, and the answer must not depend on that.
    // The expected bytes spell the default model, CVL-CAN232.
    EXPECT_EQ(s.ask(request(CMD_READ, 1, bytes(16, 0xAA))), reply(1, from_hex("43 56 4c 2d 43 41 4e 32 33 32")));
}

struct LINE_CASE {
    std::vector<std::string> module_options;
    LINE wrong;           // a format the module must not hear (a terminal shows rate and stop bits only)
    LINE right;           // its own format
    std::string chunk5;   // how it reports that format
};

TEST(vmodule, answers_only_at_its_own_line_format)
{
    // The third byte of chunk 5 counts the parity bit along with the data bits: 8N1 reports 08, 7
    // bits with even parity also 08, and 8 bits with odd parity 09. The first byte is the rate
    // code, 05 for 9600 up to hexadecimal 11 for 1024000.
    const LINE_CASE cases[] = {
        {{}, {19200, 8, 'N', 1}, {9600, 8, 'N', 1}, "05 01 08 01 00"},
        {{}, {9600, 8, 'N', 2}, {9600, 8, 'N', 1}, "05 01 08 01 00"},
        {{"--baud", "14400"}, {9600, 8, 'N', 1}, {14400, 8, 'N', 1}, "06 01 08 01 00"},
        {{"--baud", "1024000"}, {921600, 8, 'N', 1}, {1024000, 8, 'N', 1}, "11 01 08 01 00"},
        {{"--baud", "19200", "--data-bits", "7", "--parity", "even"}, {9600, 7, 'E', 1}, {19200, 7, 'E', 1},
         "07 02 08 01 00"},
        {{"--baud", "38400", "--parity", "odd", "--stop", "2"}, {38400, 8, 'O', 1}, {38400, 8, 'O', 2},
         "08 03 09 03 00"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.chunk5);
        session s(c.module_options, c.wrong);
        ASSERT_FALSE(s.module.device().empty());
        EXPECT_TRUE(s.silent_after(request(CMD_READ, 1, bytes(16, 0xAA))));
        // The same module and the same open port are used for both halves, so the answer now shows
        // that the silence before came from the line format and not from a module that was not
        // running.
        s.tool.set_line(c.right);
        EXPECT_EQ(s.ask(request(CMD_READ, 5)), reply(5, from_hex(c.chunk5)));
    }
}

TEST(vmodule, commit_puts_writes_in_force_and_they_survive_the_program)
{
    temp_dir dir;
    const std::string state = dir / "state.txt";
    const DEVICE_PARAMS edited = edited_params();
    {
        session s({"--state", state});
        write_configuration(s, edited);
        // Reads show the configuration in force, so an acknowledged write stays invisible until
        // the commit.
        EXPECT_EQ(s.ask(request(CMD_READ, 4)), reply(4, factory_chunk(4))) << "in force before the commit";
        EXPECT_EQ(s.ask(request(CMD_WRITE, SUB_COMMIT)), reply(SUB_COMMIT));
        // Still read at 9600: the commit has put the new serial settings in force for reading, but
        // the line itself changes at the restart.
        expect_configuration(s, edited);
        // The saved serial side (19200) takes effect at the restart.
        EXPECT_EQ(s.ask(request(CMD_WRITE, SUB_RESTART)), reply(SUB_RESTART));
        // The restart was acknowledged at the old rate. From here on the module listens at 19200,
        // so a request at 9600 must go unheard.
        EXPECT_TRUE(s.silent_after(request(CMD_READ, 1)));
        s.tool.set_line({19200, 8, 'N', 1});
        EXPECT_EQ(s.ask(request(CMD_READ, 5)), reply(5, to_bytes(build_chunk(edited, 5))));
        // The first program has to end before the second one starts on the same state file; an
        // exit status of 0 shows that it ended in order.
        EXPECT_EQ(s.module.stop(), 0);
    }
    // Opened at 19200 from the start, since the saved rate applies when the program comes up with
    // this state file.
    session again({"--state", state}, {19200, 8, 'N', 1});
    expect_configuration(again, edited);
}

TEST(vmodule, restart_drops_uncommitted_writes)
{
    session s({});
    const DEVICE_PARAMS edited = edited_params();
    EXPECT_EQ(s.ask(request(CMD_WRITE, 4, to_bytes(build_chunk(edited, 4)))), reply(4));
    EXPECT_EQ(s.ask(request(CMD_WRITE, SUB_RESTART)), reply(SUB_RESTART));
    // This commit is the real check: had the write to chunk 4 outlived the restart, it would come
    // into force now and the next read would show it.
    EXPECT_EQ(s.ask(request(CMD_WRITE, SUB_COMMIT)), reply(SUB_COMMIT));
    EXPECT_EQ(s.ask(request(CMD_READ, 4)), reply(4, factory_chunk(4)));
}

TEST(vmodule, factory_reset_restores_the_factory_configuration)
{
    temp_dir dir;
    const std::string state = dir / "state.txt";
    DEVICE_PARAMS edited = edited_params();
    edited.uart_rate_code = 5;  // keep the line at 9600
    {
        session s({"--state", state});
        write_configuration(s, edited);
        EXPECT_EQ(s.ask(request(CMD_WRITE, SUB_COMMIT)), reply(SUB_COMMIT));
        // The reset needs neither a commit nor a restart; the reads that follow directly must
        // already show the factory values.
        EXPECT_EQ(s.ask(request(CMD_WRITE, SUB_FACTORY_RESET)), reply(SUB_FACTORY_RESET));
        for (std::uint8_t sub = 3; sub <= LAST_CHUNK; ++sub)
            EXPECT_EQ(s.ask(request(CMD_READ, sub)), reply(sub, factory_chunk(sub))) << "chunk " << int{sub};
    }
    // A second program on the same state file shows that the reset was saved as well, not just
    // applied in memory.
    session again({"--state", state});
    EXPECT_EQ(again.ask(request(CMD_READ, 6)), reply(6, factory_chunk(6)));
}

TEST(vmodule, unknown_requests_get_wrong_cmd_and_nak_writes_changes_nothing)
{
    session plain({});
    // Chunk 1 holds the model, which can be read but not written, and 0x20 lies beyond the last
    // chunk. Both get the refusal with sub 0.
    EXPECT_EQ(plain.ask(request(CMD_WRITE, 1)), reply(0));
    EXPECT_EQ(plain.ask(request(CMD_READ, 0x20)), reply(0));

    session s({"--nak-writes"});
    const DEVICE_PARAMS edited = edited_params();
    // With this option the commit is refused like the write itself, while reads are still
    // answered, so the unchanged content can be checked.
    EXPECT_EQ(s.ask(request(CMD_WRITE, 6, to_bytes(build_chunk(edited, 6)))), reply(0));
    EXPECT_EQ(s.ask(request(CMD_WRITE, SUB_COMMIT)), reply(0));
    EXPECT_EQ(s.ask(request(CMD_READ, 6)), reply(6, factory_chunk(6)));
}

TEST(vmodule, keep_chunk_acknowledges_a_write_but_commits_the_old_content)
{
    // Chunk 3 is written along with 4 and 7 as the control: it must change at the commit while the
    // two kept chunks stay as they were.
    session s({"--keep-chunk", "4,7"});
    const DEVICE_PARAMS edited = edited_params();
    for (const std::uint8_t sub : {3, 4, 7}) {
        // Makes sure the edited and factory contents differ. If they were equal, the reads below
        // would pass whether or not the chunk was kept.
        ASSERT_NE(reply(sub, to_bytes(build_chunk(edited, sub))), reply(sub, factory_chunk(sub))) << "chunk " << int{sub};
        EXPECT_EQ(s.ask(request(CMD_WRITE, sub, to_bytes(build_chunk(edited, sub)))), reply(sub));
    }
    EXPECT_EQ(s.ask(request(CMD_WRITE, SUB_COMMIT)), reply(SUB_COMMIT));
    EXPECT_EQ(s.ask(request(CMD_READ, 3)), reply(3, to_bytes(build_chunk(edited, 3))));
    EXPECT_EQ(s.ask(request(CMD_READ, 4)), reply(4, factory_chunk(4)));
    EXPECT_EQ(s.ask(request(CMD_READ, 7)), reply(7, factory_chunk(7)));

    // Started without a session because no device is expected: a refused option ends the program
    // before it offers a port.
    module_process refused({"--keep-chunk", "2"});
    EXPECT_TRUE(refused.device().empty());
    EXPECT_NE(refused.errors().find("--keep-chunk 2: chunk numbers from 3 to 19"), std::string::npos)
        << refused.errors();
}

// The firmware test image: 300 bytes, so three blocks, the last with 84 bytes of 0xFF fill.
bytes padded_image()
{
    // 384 is three blocks of 128. The bytes from 300 on keep the value 0xFF, so each block can be
    // sent straight from this buffer.
    bytes image(384, 0xFF);
    // The pattern repeats after 256 bytes, so neighbouring blocks differ and a swapped or repeated
    // block is noticed: block 0 starts with 11, block 1 with 139 (128 * 37 + 11 = 4747, modulo
    // 256).
    for (std::size_t i = 0; i < 300; ++i)
        image[i] = static_cast<std::uint8_t>(i * 37 + 11);
    return image;
}

// Enters upgrade mode at the normal line and switches the tool to the transfer line.
void enter_upgrade(session& s)
{
    // The order matters: the module acknowledges UPG_ENTER at its normal rate and changes over
    // after that, so the tool must have the reply before it switches. UPG_BEGIN is then the first
    // exchange on the transfer line.
    ASSERT_EQ(s.ask(request(CMD_WRITE, UPG_ENTER)), reply(UPG_ENTER));
    s.tool.set_line(UPGRADE_LINE);
    ASSERT_EQ(s.ask(request(CMD_WRITE, UPG_BEGIN)), reply(UPG_BEGIN));
}

TEST(vmodule, upgrade_of_a_300_byte_image)
{
    temp_dir dir;
    const std::string out = dir / "firmware.bin";
    session s({"--image-out", out});
    const bytes image = padded_image();
    // The start of an upgrade closes and reopens the port.
    s.tool.close();
    // The module has to stay up while no one holds its pseudo-terminal, and then answer on the
    // newly opened port.
    s.tool.reopen();
    enter_upgrade(s);
    // The acknowledgement carries the number of the block wanted next, low byte first: block 0 is
    // answered with 01 00 and block 1 with 02 00.
    EXPECT_EQ(s.ask(block_frame(UPG_BLOCK, 0, image.data())), reply(UPG_BLOCK, le(1, 2)));
    EXPECT_EQ(s.ask(block_frame(UPG_BLOCK, 1, image.data() + 128)), reply(UPG_BLOCK, le(2, 2)));
    const bytes last = s.ask(block_frame(UPG_LAST_BLOCK, 2, image.data() + 256));
    ASSERT_TRUE(COMMAND_FRAME::verify(last.data(), last.size()));
    EXPECT_EQ(last[3], UPG_LAST_BLOCK);
    // The sum runs over all 384 bytes, fill included. It can exceed 16 bits (384 * 255 = 97920),
    // hence the four bytes in the reply; the 0u keeps the addition unsigned.
    const std::uint32_t sum = std::accumulate(image.begin(), image.end(), 0u);
    EXPECT_EQ(s.ask(request(CMD_READ, UPG_CHECKSUM)), reply(UPG_CHECKSUM, le(sum, 4)));
    // The confirm has payload 1. Once its reply is in, the image file must be complete, with the
    // fill bytes in it.
    EXPECT_EQ(s.ask(request(CMD_WRITE, UPG_CONFIRM, {1})), reply(UPG_CONFIRM));
    EXPECT_EQ(file_bytes(out), image);
    // Back at its normal line.
    EXPECT_TRUE(s.silent_after(request(CMD_READ, 1)));
    // An empty LINE means its defaults, 9600 8N1, which is also the module's normal line here.
    s.tool.set_line({});
    EXPECT_EQ(s.ask(request(CMD_READ, 1))[3], 1);
}

TEST(vmodule, upgrade_acknowledgement_faults)
{
    // The numbers are block numbers: the acknowledgement of block 1 is lost once, and the one for
    // block 2 carries the wrong number.
    session s({"--no-pace", "--upg-drop-ack", "1", "--upg-wrong-ack", "2"});
    const bytes image = padded_image();
    enter_upgrade(s);
    EXPECT_EQ(s.ask(block_frame(UPG_BLOCK, 0, image.data())), reply(UPG_BLOCK, le(1, 2)));
    EXPECT_TRUE(s.silent_after(block_frame(UPG_BLOCK, 1, image.data() + 128)));
    // Sending the same block again is accepted and answered as if it were the first time, with 2
    // as the next block.
    EXPECT_EQ(s.ask(block_frame(UPG_BLOCK, 1, image.data() + 128)), reply(UPG_BLOCK, le(2, 2))) << "dropped once only";
    // The right answer would be 3. The frame is otherwise valid, so the fault shows in the number
    // alone.
    EXPECT_EQ(s.ask(block_frame(UPG_BLOCK, 2, image.data() + 256)), reply(UPG_BLOCK, le(2, 2)));
}

TEST(vmodule, upgrade_checksum_and_confirm_faults)
{
    temp_dir dir;
    const std::string out = dir / "firmware.bin";
    session s({"--no-pace", "--upg-bad-checksum", "--upg-drop-confirm", "--image-out", out});
    const bytes image = padded_image();
    enter_upgrade(s);
    // These replies are not compared, because the other upgrade tests cover them. Waiting for each
    // one still keeps the blocks in step.
    s.ask(block_frame(UPG_BLOCK, 0, image.data()));
    s.ask(block_frame(UPG_BLOCK, 1, image.data() + 128));
    s.ask(block_frame(UPG_LAST_BLOCK, 2, image.data() + 256));
    const std::uint32_t sum = std::accumulate(image.begin(), image.end(), 0u);
    // The reported sum is one too high, while the image itself arrived intact, as the file
    // comparison below shows.
    EXPECT_EQ(s.ask(request(CMD_READ, UPG_CHECKSUM)), reply(UPG_CHECKSUM, le(sum + 1, 4)));
    EXPECT_TRUE(s.silent_after(request(CMD_WRITE, UPG_CONFIRM, {1})));
    // Reading the file comes after the silent wait, which leaves the module time to write it even
    // though no reply marks the end.
    EXPECT_EQ(file_bytes(out), image) << "the confirm was carried out";
    s.tool.set_line({});
    EXPECT_EQ(s.ask(request(CMD_READ, 1))[3], 1);
}

TEST(vmodule, upgrade_enter_faults)
{
    {
        session s({"--no-pace", "--upg-ignore-enter"});
        EXPECT_TRUE(s.silent_after(request(CMD_WRITE, UPG_ENTER)));
        EXPECT_EQ(s.ask(request(CMD_READ, 1))[3], 1) << "still in normal mode";
    }
    {
        // UPG_ENTER is acknowledged, but the module stays at its normal rate. UPG_BEGIN is
        // therefore unheard at 115200 and answered once the tool goes back to 9600, which shows
        // that upgrade mode itself was entered.
        session s({"--no-pace", "--upg-wrong-rate"});
        EXPECT_EQ(s.ask(request(CMD_WRITE, UPG_ENTER)), reply(UPG_ENTER));
        s.tool.set_line(UPGRADE_LINE);
        EXPECT_TRUE(s.silent_after(request(CMD_WRITE, UPG_BEGIN)));
        s.tool.set_line({});
        EXPECT_EQ(s.ask(request(CMD_WRITE, UPG_BEGIN)), reply(UPG_BEGIN));
    }
}

TEST(vmodule, dropped_and_corrupted_replies)
{
    // The reads below go through the chunks from 1 upwards, one reply each, so reply 2 falls on
    // chunk 2 and replies 3 and 4 on chunks 3 and 4.
    session s({"--drop-reply", "2", "--corrupt-reply", "3,4"});
    EXPECT_EQ(s.ask(request(CMD_READ, 1))[3], 1);
    EXPECT_TRUE(s.silent_after(request(CMD_READ, 2)));
    for (std::uint8_t sub : {3, 4}) {
        bytes r = s.ask(request(CMD_READ, sub));
        // Has to hold before byte 20 is touched below.
        ASSERT_EQ(r.size(), COMMAND_FRAME::SIZE);
        EXPECT_FALSE(COMMAND_FRAME::verify(r.data(), r.size()));
        // The corruption adds one to byte 20, the first byte after the 16 payload bytes. Taking it
        // back must give the exact factory reply, which proves that nothing else was altered.
        r[20] = static_cast<std::uint8_t>(r[20] - 1);
        EXPECT_EQ(r, reply(sub, factory_chunk(sub)));
    }
    EXPECT_EQ(s.ask(request(CMD_READ, 5)), reply(5, factory_chunk(5)));
}

TEST(vmodule, split_replies_arrive_in_pieces_after_gaps)
{
    // A reply has 23 bytes, so 8 and 7 leave a third piece of 8. Pacing is off because it would
    // spread the bytes out and blur the edges of the pieces.
    session s({"--no-pace", "--split", "8,7", "--split-gap-ms", "100"});
    const auto sent = test_clock::now();
    s.tool.send(request(CMD_READ, 3));
    std::vector<PIECE> pieces;
    EXPECT_EQ(s.tool.receive(COMMAND_FRAME::SIZE, 3000ms, pieces), reply(3, factory_chunk(3)));
    ASSERT_FALSE(pieces.empty());
    EXPECT_GE(pieces.size(), 2u);
    std::size_t total = 0;
    // The running total may stop at 8, 15 or 23. One read may return two pieces together if the
    // test was slow to read, so skipping an edge is allowed but stopping between edges is not.
    for (const PIECE& p : pieces) {
        total += p.size;
        EXPECT_TRUE(total == 8 || total == 15 || total == 23) << "a read ended inside a piece, at byte " << total;
    }
    // The time counts from before the request was sent, so delays in the test can only lengthen it
    // and the lower limit still holds.
    EXPECT_GE(pieces.back().at - sent, 200ms) << "two gaps of 100 ms";
}

TEST(vmodule, noise_and_reply_delay)
{
    session s({"--noise", "HELLO", "--reply-delay-ms", "300"});
    const auto sent = test_clock::now();
    s.tool.send(request(CMD_READ, 1));
    // Asks for the five noise bytes together with the reply, since a later send would discard them
    // unread.
    bytes got = s.tool.receive(COMMAND_FRAME::SIZE + 5);
    EXPECT_GE(test_clock::now() - sent, 300ms);
    ASSERT_EQ(got.size(), COMMAND_FRAME::SIZE + 5);
    EXPECT_EQ(std::string(got.begin() + COMMAND_FRAME::SIZE, got.end()), "HELLO");
    EXPECT_EQ(s.ask(request(CMD_READ, 2)).size(), COMMAND_FRAME::SIZE) << "the noise goes out once";
    // Uses receive alone, not silent_after, because sending would throw away the very bytes this
    // looks for.
    EXPECT_TRUE(s.tool.receive(1, 400ms).empty());
}

TEST(vmodule, paced_line_at_1200_baud)
{
    session s({"--baud", "1200"}, {1200, 8, 'N', 1});
    const auto sent = test_clock::now();
    s.tool.send(request(CMD_READ, 1));
    std::vector<PIECE> pieces;
    EXPECT_EQ(s.tool.receive(COMMAND_FRAME::SIZE, 3000ms, pieces), reply(1, from_hex("43 56 4c 2d 43 41 4e 32 33 32")));
    ASSERT_FALSE(pieces.empty());
    // 23 bytes of 10 bits take 192 ms each way; the reply's bytes spread over 22 byte times.
    EXPECT_GE(pieces.back().at - sent, 360ms);
    // One byte takes 8.33 ms at 1200 bit/s, so the last arrives about 183 ms after the first; 170
    // leaves some slack. A module that waited and then sent the whole reply at once would pass the
    // limit above but fail here.
    EXPECT_GE(pieces.back().at - pieces.front().at, 170ms);
    EXPECT_GT(pieces.size(), 1u);
}

TEST(vmodule, link_in_the_ports_folder_lives_as_long_as_the_program)
{
    // The ports folder beside the settings, or wherever CORVEL_PORTS_DIR says.
    struct CASE {
        const char* variable;
        const char* link;  // under the temporary folder
    };
    // The first variable names a settings folder, under which the module adds velmora/ports; the
    // second names the ports folder itself. Neither subfolder exists beforehand, so the module has
    // to create it.
    for (const CASE c : {CASE{"XDG_CONFIG_HOME", "velmora/ports/COM7"}, CASE{"CORVEL_PORTS_DIR", "COM7"}}) {
        SCOPED_TRACE(c.variable);
        temp_dir dir;
        const std::string link = dir / c.link;
        session s({"--link", "COM7"}, {}, {{c.variable, dir.path()}});
        ASSERT_FALSE(s.module.device().empty()) << s.module.errors();
        // With an error code a missing link gives an empty path and a failed comparison instead of
        // an exception.
        std::error_code ec;
        EXPECT_EQ(std::filesystem::read_symlink(link, ec).string(), s.module.device());
        // This is a second port on the terminal that s.tool already has open. Either could take
        // the reply, so s.tool must not be reading meanwhile.
        tool_port via_link(link);
        ASSERT_TRUE(via_link.is_open());
        via_link.send(request(CMD_READ, 1, bytes(16, 0xAA)));
        EXPECT_EQ(via_link.receive(COMMAND_FRAME::SIZE)[3], 1);
        EXPECT_EQ(s.module.stop(), 0);
        EXPECT_FALSE(std::filesystem::is_symlink(link));
    }
}

TEST(vmodule, a_killed_modules_link_is_taken_over_by_the_next_module_but_a_live_ones_is_not)
{
    temp_dir dir;
    const std::vector<std::pair<std::string, std::string>> env{{"CORVEL_PORTS_DIR", dir.path()}};
    const std::string link = dir / "COM7";
    std::error_code ec;
    {
        module_process first({"--link", "COM7"}, env);
        ASSERT_FALSE(first.device().empty());
        // Started while the first module still runs and holds COM7. It must give up with exit
        // status 2 and name the rm command that would free the link.
        module_process second({"--link", "COM7"}, env);
        EXPECT_TRUE(second.device().empty()) << "the link of a running module is its own";
        EXPECT_EQ(second.stop(), 2);
        EXPECT_NE(second.errors().find("rm '" + link + "'"), std::string::npos) << second.errors();
        // A killed program has no chance to clean up, unlike one ended with stop(), which takes
        // its link with it.
        first.kill_now();
    }
    ASSERT_TRUE(std::filesystem::is_symlink(link)) << "SIGKILL leaves the link behind";
    // Another program may take the freed pseudo-terminal number before the next module
    // starts (here: this test); the next module may also get it back itself. Either way the
    // link is the ended module's and is replaced.
    const std::string old_device = std::filesystem::read_symlink(link, ec).string();
    // Has to start before the next module and stay alive beside it, so that the freed terminal
    // number may already be in use when the old link is judged.
    session other_program({}, {});
    session next({"--link", "COM7"}, {}, env);
    ASSERT_FALSE(next.module.device().empty()) << next.module.errors();
    EXPECT_EQ(std::filesystem::read_symlink(link, ec).string(), next.module.device());
    EXPECT_FALSE(old_device.empty());
}

TEST(vmodule, a_starting_module_removes_the_links_that_ended_modules_left_behind)
{
    // A killed module's link COM5 still names its pseudo-terminal, which the system hands to
    // the next module or program: COM5 would lead there.
    temp_dir dir;
    const std::vector<std::pair<std::string, std::string>> env{{"CORVEL_PORTS_DIR", dir.path()}};
    // Supplies a device that really exists. Both hand-made links point to it, so they cannot be
    // told from good ones by looking for a missing target.
    module_process live({"--link", "COM6"}, env);
    ASSERT_FALSE(live.device().empty()) << live.errors();
    const std::string stale = dir / "COM5";
    const std::string users_own = dir / "COM4";
    std::filesystem::create_symlink(live.device(), stale);
    // The note names a process that is no virtual module: this test.
    std::ofstream(dir / ".COM5.vmodule") << ::getpid() << ' ' << live.device() << '\n';
    // Same target as the stale link but no note beside it; that is the one difference between the
    // link that must go and the link that must stay.
    std::filesystem::create_symlink(live.device(), users_own);

    module_process next({"--link", "COM8"}, env);
    ASSERT_FALSE(next.device().empty()) << next.errors();
    EXPECT_FALSE(std::filesystem::is_symlink(stale)) << "the ended module's link";
    EXPECT_FALSE(std::filesystem::exists(dir / ".COM5.vmodule"));
    EXPECT_TRUE(std::filesystem::is_symlink(dir / "COM6")) << "a running module's link";
    EXPECT_TRUE(std::filesystem::is_symlink(users_own)) << "a link without a note is the user's";
    EXPECT_TRUE(std::filesystem::is_symlink(dir / "COM8"));
}

TEST(vmodule, an_existing_link_is_replaced_only_when_no_one_else_uses_it)
{
    temp_dir dir;
    // Set in the test's own environment because port_link::create is called directly here, not in
    // a separate program.
    ASSERT_EQ(setenv("CORVEL_PORTS_DIR", dir.path().c_str(), 1), 0);
    const std::string link = dir / "COM9";
    // Plain files stand in for the devices; the links just need targets that exist.
    const std::string own = dir / "own-device";
    const std::string other = dir / "other-device";
    std::ofstream(own) << "";
    std::ofstream(other) << "";
    struct CASE {
        const char* name;
        void (*make)(const std::string& link, const std::string& own, const std::string& other);
        bool replaced;
    };
    // A link may be replaced when it is absent, dangling or already points to this device, or when
    // its note names the same target and a process that is not a running module. Otherwise it
    // belongs to someone else and create must refuse.
    const CASE cases[] = {
        {"no link yet", [](const std::string&, const std::string&, const std::string&) {}, true},
        {"dangling link", [](const std::string& l, const std::string&, const std::string&) {
             std::filesystem::create_symlink("/dev/corvel-gone", l); }, true},
        {"link to this module's device", [](const std::string& l, const std::string& o, const std::string&) {
             std::filesystem::create_symlink(o, l); }, true},
        {"link to another device", [](const std::string& l, const std::string&, const std::string& x) {
             std::filesystem::create_symlink(x, l); }, false},
        {"link to another device by a module that has ended", [](const std::string& l, const std::string&,
                                                                  const std::string& x) {
             std::filesystem::create_symlink(x, l);
             // The process number lies above the highest one Linux gives out, 4194304, so no
             // running process can have it.
             std::ofstream(std::filesystem::path(l).parent_path() / ".COM9.vmodule") << "999999999 " << x << "\n"; },
         true},
        {"link to another device by a process that is no module", [](const std::string& l, const std::string&,
                                                                      const std::string& x) {
             std::filesystem::create_symlink(x, l);
             std::ofstream(std::filesystem::path(l).parent_path() / ".COM9.vmodule") << getpid() << " " << x << "\n"; },
         true},
        {"link to another device than its note says", [](const std::string& l, const std::string& o,
                                                           const std::string& x) {
             std::filesystem::create_symlink(x, l);
             // The note names one device and the link points to another, so the note does not
             // vouch for this link, although its process is gone.
             std::ofstream(std::filesystem::path(l).parent_path() / ".COM9.vmodule") << "999999999 " << o << "\n"; },
         false},
        {"a file, not a link", [](const std::string& l, const std::string&, const std::string&) {
             std::ofstream(l) << "x"; }, false},
    };
    for (const CASE& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from a clean state. Removing a link leaves its target alone, so the two
        // device files serve all cases, and removing something absent is no error.
        std::filesystem::remove(link);
        std::filesystem::remove(dir / ".COM9.vmodule");
        c.make(link, own, other);
        std::string error;
        // The name is given in lower case, and the link must still appear as COM9.
        std::optional<port_link> created = port_link::create("com9", own, error);
        EXPECT_EQ(created.has_value(), c.replaced) << error;
        std::error_code ec;
        if (c.replaced) {
            EXPECT_EQ(std::filesystem::read_symlink(link, ec).string(), own);
            // The note is one line with the process number, a space and the device. The number is
            // this test's own, since create runs in this process.
            EXPECT_EQ(file_bytes(dir / ".COM9.vmodule"), to_bytes(std::to_string(getpid()) + " " + own + "\n"));
            // Destroying the object removes both the link and its note, so the checks on them have
            // to come before this.
            created.reset();
            EXPECT_FALSE(std::filesystem::exists(dir / ".COM9.vmodule")) << "the note goes with the link";
        } else {
            EXPECT_NE(error.find("rm '" + link + "'"), std::string::npos) << error;
            // For the plain file read_symlink fails and gives an empty path, which also differs
            // from own.
            EXPECT_NE(std::filesystem::read_symlink(link, ec).string(), own);
        }
    }
}

std::string printable(const bytes& b) { return std::string(b.begin(), b.end()); }

TEST(vmodule, flood_fills_the_line_with_text_at_its_rate_and_replies_still_come)
{
    session s({"--baud", "115200", "--flood"}, {115200, 8, 'N', 1});
    ASSERT_FALSE(s.module.device().empty());
    const auto start = test_clock::now();
    const bytes got = s.tool.receive(5000, 5000ms);
    const auto elapsed = test_clock::now() - start;
    ASSERT_EQ(got.size(), 5000u);
    const std::string text = printable(got);
    EXPECT_NE(text.find("corvel-vmodule flood, the quick brown fox jumps over the lazy dog 0123456789\r\n"),
              std::string::npos);
    // The same two characters that --flood refuses in a given text, so the built-in text must not
    // contain them either.
    EXPECT_EQ(text.find("h:"), std::string::npos);
    // 5000 bytes of 10 bits take 434 ms at 115200 bit/s; the stream may start with at most
    // 50 ms of catching up, but is never faster than the line.
    EXPECT_GE(elapsed, 350ms);

    // A request in the middle of the stream is answered; the text goes on after the reply.
    s.tool.send(request(CMD_READ, 1, bytes(16, 0xAA)));
    // At this rate 3000 bytes are about 260 ms of line time, enough for the reply and for text
    // behind it.
    const bytes after = s.tool.receive(3000, 3000ms);
    const bytes answer = reply(1, from_hex("43 56 4c 2d 43 41 4e 32 33 32"));
    // The reply can start at any place in the text, so the complete frame is searched for as one
    // unbroken run of bytes.
    const auto at = std::search(after.begin(), after.end(), answer.begin(), answer.end());
    ASSERT_NE(at, after.end()) << "no reply within the flood";
    // Valid because the search succeeded, which puts the whole answer before the end; the rest
    // must hold flood text again.
    const std::string rest(at + static_cast<std::ptrdiff_t>(answer.size()), after.end());
    EXPECT_FALSE(rest.empty());
    EXPECT_EQ(rest.find("h:"), std::string::npos);
}

TEST(vmodule, flood_of_a_given_text_is_heard_only_at_the_modules_line)
{
    {
        // The doubled backslashes hand the program the characters \r\n as typed on a command line,
        // and the program turns them into a carriage return and a line feed.
        session s({"--flood=AB\\r\\n"});
        const bytes got = s.tool.receive(40, 3000ms);
        ASSERT_EQ(got.size(), 40u);
        const std::string text = printable(got);
        // Reading may begin in the middle of a repetition, so the check starts at the first whole
        // one. 40 bytes hold ten repetitions, which leaves plenty for the three compared.
        const std::size_t first = text.find("AB\r\n");
        ASSERT_NE(first, std::string::npos) << text;
        EXPECT_EQ(text.substr(first, 12), "AB\r\nAB\r\nAB\r\n");
    }
    session wrong({"--flood"}, {19200, 8, 'N', 1});
    // Here the module floods at its default 9600 while the tool listens at 19200, so nothing may
    // arrive.
    EXPECT_TRUE(wrong.tool.receive(1, 400ms).empty());
}

TEST(vmodule, bad_options_end_the_program_with_a_reason)
{
    // The field said is a part of the expected message, not the whole of it, so the wording around
    // it can change without breaking the test.
    struct CASE {
        std::vector<std::string> options;
        const char* said;
    };
    const CASE cases[] = {
        {{"--flood="}, "empty"},
        {{"--flood=ah:"}, "\"h:\""},
        {{"--flood=:ah"}, "\"h:\""},  // the colon follows the h where the text repeats
        {{"--flood=\x01"}, "printable"},
        {{"--flood", "TEXT"}, "--flood=TEXT"},
        {{"--version", "V2.0"}, "--fw-version"},
        {{"--buad", "9600"}, "did you mean --baud?"},
        {{"--image-size", "4", "--make-image", "x.bin"}, "a size from 5"},
        {{"--vanish-after", "0"}, "seconds expected"},
        {{"--vanish-after", "1.2345"}, "seconds expected"},
        {{"--vanish-after", "-1"}, "seconds expected"},
        {{"--return-after", "2"}, "--return-after goes with --vanish-after"},
    };
    for (const CASE& c : cases) {
        SCOPED_TRACE(c.options.front());
        module_process m(c.options);
        EXPECT_TRUE(m.device().empty());
        // A refused option gives status 2, the same as a link that cannot be taken.
        EXPECT_EQ(m.stop(), 2);
        EXPECT_NE(m.errors().find(c.said), std::string::npos) << m.errors();
    }
}

TEST(vmodule, make_image_writes_an_image_the_tool_accepts)
{
    temp_dir dir;
    // A null option leaves --image-size out, and the program must then choose 16384 bytes. 5 is
    // the smallest size accepted; 4 is refused in the test of bad options.
    for (const auto& [size_option, size] : {std::pair<const char*, std::size_t>{nullptr, 16384}, {"5", 5}, {"1000", 1000}}) {
        const std::string path = dir / ("image-" + std::to_string(size) + ".bin");
        std::vector<std::string> options{"--make-image", path};
        if (size_option)
            options.insert(options.end(), {"--image-size", size_option});
        module_process m(options);
        // The program writes the image and ends by itself, so stop() is used here to collect its
        // exit status before the file is read.
        EXPECT_EQ(m.stop(), 0) << m.errors();
        const bytes image = file_bytes(path);
        EXPECT_EQ(image.size(), size);
        // Uses the check from the upgrade code, so the generator and the loader cannot drift apart
        // unnoticed.
        EXPECT_EQ(check_image(image), LOAD_RESULT::ok);
    }
}

}  // namespace
}  // namespace corvel::test
