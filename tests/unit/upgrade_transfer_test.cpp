#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "lang/lang.hpp"
#include "protocol/frame.hpp"
#include "protocol/line_shortfall.hpp"
#include "support/virtual_clock.hpp"
#include "upgrade/upgrade_transfer.hpp"

namespace corvel {
namespace {

namespace fs = std::filesystem;
using bytes = std::vector<std::uint8_t>;
using test::fake_link;
using test::virtual_clock;

constexpr LINE_SETTINGS LINE_115200_8N1{115200, 8, 0, 0};
constexpr LINE_SETTINGS MAIN_LINE{9600, 8, 2, 0};

class fake_view : public upgrade_view {
public:
    std::vector<std::string> statuses;
    std::vector<std::uint32_t> positions;
    std::optional<std::pair<std::uint32_t, std::uint32_t>> range;
    std::optional<bool> start_enabled;
    std::vector<std::string> boxes;
    std::vector<upgrade_outcome> outcomes;

    std::string status() const { return statuses.empty() ? std::string() : statuses.back(); }

    void set_status_text(const std::string& text) override { statuses.push_back(text); }
    void set_progress_range(std::uint32_t low, std::uint32_t high) override { range = {low, high}; }
    void set_progress_position(std::uint32_t position) override { positions.push_back(position); }
    void set_start_enabled(bool enabled) override { start_enabled = enabled; }
    void message_box(const std::string& text) override { boxes.push_back(text); }
    void upgrade_ended(upgrade_outcome outcome) override { outcomes.push_back(outcome); }
};

// The main window's side: sends through the link when it is open, keeps its line settings.
class fake_host : public upgrade_host {
public:
    explicit fake_host(fake_link& port) : port_(port) {}
    LINE_SETTINGS line = MAIN_LINE;
    int port_not_open_notices = 0;

    void send_bytes(const std::uint8_t* data, std::size_t length) override
    {
        if (!port_.port_is_open()) {
            ++port_not_open_notices;
            return;
        }
        port_.write_bytes(data, length);
    }
    LINE_SETTINGS main_line_settings() const override { return line; }

private:
    fake_link& port_;
};

// size bytes of a varied pattern with the marker at offset 10.
bytes image_bytes(std::size_t size)
{
    bytes v(size);
    for (std::size_t i = 0; i < size; ++i)
        v[i] = static_cast<std::uint8_t>(i * 13 + 5);
    std::copy(FIRMWARE_MARKER.begin(), FIRMWARE_MARKER.end(), v.begin() + 10);
    return v;
}

bytes command_frame(std::uint8_t cmd, std::uint8_t sub, std::uint8_t payload0 = 0)
{
    std::uint8_t payload[COMMAND_FRAME::PAYLOAD_SIZE] = {payload0};
    const auto f = make_frame(cmd, sub, payload);
    return {f.begin(), f.end()};
}

bytes block_frame(std::uint8_t sub, std::uint16_t number, const bytes& data128)
{
    BLOCK_FRAME f(CMD_WRITE, sub);
    f.payload[0] = static_cast<std::uint8_t>(number);
    f.payload[1] = static_cast<std::uint8_t>(number >> 8);
    std::copy(data128.begin(), data128.end(), f.payload + 2);
    const auto e = f.encode();
    return {e.begin(), e.end()};
}

// A reply of the module: 'Z', the sub-command and a payload starting with `head`.
bytes reply(std::uint8_t sub, bytes head = {})
{
    std::uint8_t payload[COMMAND_FRAME::PAYLOAD_SIZE] = {};
    std::copy(head.begin(), head.end(), payload);
    const auto f = make_frame(CMD_REPLY, sub, payload);
    return {f.begin(), f.end()};
}

bytes le16(std::uint32_t v) { return {static_cast<std::uint8_t>(v), static_cast<std::uint8_t>(v >> 8)}; }
bytes le32(std::uint32_t v)
{
    return {static_cast<std::uint8_t>(v), static_cast<std::uint8_t>(v >> 8), static_cast<std::uint8_t>(v >> 16),
            static_cast<std::uint8_t>(v >> 24)};
}

std::uint32_t byte_sum(const bytes& v)
{
    std::uint32_t s = 0;
    for (auto b : v)
        s += b;
    return s;
}

class upgrade_transfer_test : public ::testing::Test {
protected:
    upgrade_transfer_test()
    {
        lang::fill_english(current_texts);
        dir = fs::temp_directory_path() /
              ("upgrade_transfer_test_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "_" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(dir);
    }
    ~upgrade_transfer_test() override
    {
        std::error_code ec;
        fs::remove_all(dir, ec);
    }

    std::string write_file(const std::string& name, const bytes& content)
    {
        const fs::path p = dir / name;
        std::ofstream(p, std::ios::binary).write(reinterpret_cast<const char*>(content.data()),
                                                 static_cast<std::streamsize>(content.size()));
        return p.string();
    }

    // Starts a transfer and lets the pause after the port's reopening pass.
    void start(const bytes& content)
    {
        const std::string path = write_file("image.bin", content);
        transfer.start_upgrade(path, "image.bin");
        clock.advance(upgrade_transfer::REOPEN_PAUSE_MS);
    }

    // Delivers a reply and lets the pause it starts (after the switch to 115200) pass.
    void deliver(const bytes& frame)
    {
        transfer.on_upgrade_frame(frame.data(), frame.size());
        if (transfer.pausing())
            clock.advance(upgrade_transfer::LINE_SWITCH_PAUSE_MS);
    }

    const bytes& last_sent() const { return port.writes.back().bytes; }
    std::size_t sent_count() const { return port.writes.size(); }
    bool step_timer_running() { return clock.running(transfer, upgrade_transfer::STEP_TIMER); }
    unsigned step_interval() { return clock.period(transfer, upgrade_transfer::STEP_TIMER); }

    // Starts a transfer of `content` and answers every step up to (not including) the reply
    // with sub-command `until`, checking nothing.
    void run_until(const bytes& content, std::uint8_t until)
    {
        const firmware_image image_of(content);
        start(content);
        if (until == UPG_ENTER)
            return;
        deliver(reply(UPG_ENTER));
        if (until == UPG_BEGIN)
            return;
        deliver(reply(UPG_BEGIN));
        for (std::uint32_t k = 1; k < image_of.block_count(); ++k) {
            if (until == UPG_BLOCK)
                return;
            deliver(reply(UPG_BLOCK, le16(k)));
        }
        if (until == UPG_LAST_BLOCK)
            return;
        deliver(reply(UPG_LAST_BLOCK));
        if (until == UPG_CHECKSUM)
            return;
        deliver(reply(UPG_CHECKSUM, le32(image_of.image_checksum())));
    }

    fs::path dir;
    virtual_clock clock;
    fake_link port{clock};
    fake_view view;
    fake_host host{port};
    firmware_image image;
    upgrade_transfer transfer{port, clock, view, host, image};
};

TEST_F(upgrade_transfer_test, a_300_byte_image_goes_out_in_three_blocks_and_is_confirmed)
{
    const bytes content = image_bytes(300);
    start(content);

    // The start: the enter frame at the main line settings, progress over the whole count.
    ASSERT_EQ(sent_count(), 1u);
    EXPECT_EQ(last_sent(), command_frame(CMD_WRITE, UPG_ENTER));
    EXPECT_EQ(port.writes.back().line, MAIN_LINE);
    EXPECT_EQ(step_interval(), 2000u);
    EXPECT_EQ(view.start_enabled, false);
    EXPECT_EQ(view.range, (std::pair<std::uint32_t, std::uint32_t>{0, 3}));
    EXPECT_EQ(view.positions, (std::vector<std::uint32_t>{1}));
    EXPECT_EQ(view.status(), " ");

    deliver(reply(UPG_ENTER));
    EXPECT_EQ(last_sent(), command_frame(CMD_WRITE, UPG_BEGIN));
    EXPECT_EQ(port.writes.back().line, LINE_115200_8N1);
    EXPECT_EQ(step_interval(), 2000u);

    // Block 0 is guarded for 4000 ms, the following ones for 2000 ms.
    deliver(reply(UPG_BEGIN));
    EXPECT_EQ(last_sent(), block_frame(UPG_BLOCK, 0, bytes(content.begin(), content.begin() + 128)));
    EXPECT_EQ(step_interval(), 4000u);
    EXPECT_EQ(view.status(), "1/3");

    deliver(reply(UPG_BLOCK, le16(1)));
    EXPECT_EQ(last_sent(), block_frame(UPG_BLOCK, 1, bytes(content.begin() + 128, content.begin() + 256)));
    EXPECT_EQ(step_interval(), 2000u);
    EXPECT_EQ(view.status(), "2/3");

    // Block 2 is the last: 44 image bytes, then 84 bytes 0xFF.
    deliver(reply(UPG_BLOCK, le16(2)));
    bytes last(content.begin() + 256, content.end());
    last.resize(128, 0xFF);
    EXPECT_EQ(last_sent(), block_frame(UPG_LAST_BLOCK, 2, last));
    EXPECT_EQ(last_sent()[4], 2);
    EXPECT_EQ(last_sent()[5], 0);
    EXPECT_EQ(step_interval(), 2000u);
    EXPECT_EQ(view.status(), "2/3");

    deliver(reply(UPG_LAST_BLOCK));
    EXPECT_EQ(last_sent(), command_frame(CMD_READ, UPG_CHECKSUM));
    EXPECT_EQ(step_interval(), 4000u);
    EXPECT_EQ(view.status(), "2/3");

    deliver(reply(UPG_CHECKSUM, le32(byte_sum(content) + 21420)));
    EXPECT_EQ(last_sent(), command_frame(CMD_WRITE, UPG_CONFIRM, 1));
    EXPECT_TRUE(view.outcomes.empty());

    EXPECT_TRUE(transfer.module_may_be_in_upgrade_mode());
    deliver(reply(UPG_CONFIRM));
    EXPECT_FALSE(transfer.module_may_be_in_upgrade_mode());
    EXPECT_EQ(view.status(), "Upgrade success");
    EXPECT_EQ(port.line, MAIN_LINE);
    EXPECT_EQ(view.start_enabled, true);
    EXPECT_FALSE(step_timer_running());
    EXPECT_EQ(view.outcomes, (std::vector<upgrade_outcome>{upgrade_outcome::succeeded}));
    EXPECT_EQ(view.positions, (std::vector<std::uint32_t>{1, 0, 1, 2, 3, 3, 3, 3}));
    EXPECT_EQ(sent_count(), 7u);
    EXPECT_TRUE(view.boxes.empty());
}

TEST_F(upgrade_transfer_test, the_counters_carry_into_the_next_transfer)
{
    run_until(image_bytes(300), 0);
    deliver(reply(UPG_CONFIRM));

    // The next transfer shows the previous block count (3) until its block 0 goes out.
    start(image_bytes(1000));
    deliver(reply(UPG_ENTER));
    EXPECT_EQ(view.status(), "0/3");
    deliver(reply(UPG_BEGIN));
    EXPECT_EQ(view.status(), "1/8");
}

TEST_F(upgrade_transfer_test, start_reopens_the_port_waits_and_sets_the_main_line)
{
    port.line = LINE_115200_8N1;
    transfer.start_upgrade(write_file("image.bin", image_bytes(300)), "image.bin");

    // Closed, 500 ms for the device to settle (on a timer: the caller is not held), then
    // opened again. A second press meanwhile starts nothing more.
    EXPECT_TRUE(transfer.pausing());
    transfer.start_upgrade(write_file("image.bin", image_bytes(300)), "image.bin");
    clock.advance(499);
    EXPECT_TRUE(port.reopens.empty());
    EXPECT_TRUE(port.writes.empty());
    clock.advance(1);
    EXPECT_EQ(port.closes, std::vector<std::uint64_t>{0});
    EXPECT_EQ(port.reopens, std::vector<std::uint64_t>{500});
    ASSERT_EQ(port.setups.size(), 1u);
    EXPECT_EQ(port.setups[0].second, MAIN_LINE);
    ASSERT_EQ(sent_count(), 1u);
    EXPECT_EQ(port.writes[0].at, 500u);
    EXPECT_EQ(port.writes[0].line, MAIN_LINE);
}

// Whenever the upgrade window closes, the main window gets its port back open, at its own
// line settings, and nothing more goes to the module.
TEST_F(upgrade_transfer_test, giving_the_link_back_at_any_moment_leaves_the_port_open_at_the_main_line)
{
    struct moment {
        const char* name;
        std::optional<std::uint8_t> answered_until;  // none: during the start's pause
    };
    const moment moments[] = {
        {"during the start's pause", std::nullopt},
        {"after the enter request", UPG_ENTER},
        {"during the line switch's pause", UPG_BEGIN},
        {"in the middle of the blocks", UPG_BLOCK},
        {"during the checksum query", UPG_CHECKSUM},
    };
    for (const moment& m : moments) {
        SCOPED_TRACE(m.name);
        virtual_clock c;
        fake_link link{c};
        fake_view v;
        fake_host h{link};
        firmware_image img;
        upgrade_transfer t{link, c, v, h, img};
        const bytes content = image_bytes(1000);
        const firmware_image image_of(content);
        t.start_upgrade(write_file("image.bin", content), "image.bin");
        if (m.answered_until) {
            c.advance(upgrade_transfer::REOPEN_PAUSE_MS);
            const std::uint8_t until = *m.answered_until;
            if (until != UPG_ENTER)
                t.on_upgrade_frame(reply(UPG_ENTER).data(), COMMAND_FRAME::SIZE);
            if (until == UPG_BLOCK || until == UPG_CHECKSUM) {
                c.advance(upgrade_transfer::LINE_SWITCH_PAUSE_MS);
                t.on_upgrade_frame(reply(UPG_BEGIN).data(), COMMAND_FRAME::SIZE);
                const std::uint32_t acknowledged = until == UPG_BLOCK ? 3 : image_of.block_count();
                for (std::uint32_t k = 1; k < acknowledged; ++k)
                    t.on_upgrade_frame(reply(UPG_BLOCK, le16(k)).data(), COMMAND_FRAME::SIZE);
                if (until == UPG_CHECKSUM)
                    t.on_upgrade_frame(reply(UPG_LAST_BLOCK).data(), COMMAND_FRAME::SIZE);
            }
        }
        const std::size_t sent = link.writes.size();
        t.give_back_link();
        EXPECT_TRUE(link.open);
        EXPECT_EQ(link.line, MAIN_LINE);
        EXPECT_FALSE(t.pausing());
        c.advance(60000);
        EXPECT_EQ(link.writes.size(), sent);  // no step or pause goes on
        EXPECT_TRUE(v.outcomes.empty());
    }
}

TEST_F(upgrade_transfer_test, the_enter_reply_switches_to_115200_8N1_then_waits_100_ms)
{
    start(image_bytes(300));
    clock.advance(700);
    deliver(reply(UPG_ENTER));

    ASSERT_EQ(port.setups.size(), 2u);
    EXPECT_EQ(port.setups[1], (std::pair<std::uint64_t, LINE_SETTINGS>{1200, LINE_115200_8N1}));
    EXPECT_EQ(port.writes.back().at, 1300u);
    EXPECT_EQ(port.writes.back().line, LINE_115200_8N1);
    EXPECT_EQ(transfer.block_counter(), 0u);
}

TEST_F(upgrade_transfer_test, replies_during_the_line_switch_pause_wait_for_its_end)
{
    start(image_bytes(300));
    const bytes enter = reply(UPG_ENTER);
    transfer.on_upgrade_frame(enter.data(), enter.size());
    ASSERT_TRUE(transfer.pausing());
    // A late repetition of the enter reply and a begin reply land during the pause: they
    // are handled after it, in their order, as if the window had been busy meanwhile.
    const bytes begin = reply(UPG_BEGIN);
    transfer.on_upgrade_frame(enter.data(), enter.size());
    transfer.on_upgrade_frame(begin.data(), begin.size());
    EXPECT_EQ(sent_count(), 1u);
    clock.advance(upgrade_transfer::LINE_SWITCH_PAUSE_MS);
    // Begin went out, then the repeated enter reply switched the line again and paused...
    EXPECT_EQ(last_sent(), command_frame(CMD_WRITE, UPG_BEGIN));
    EXPECT_TRUE(transfer.pausing());
    clock.advance(upgrade_transfer::LINE_SWITCH_PAUSE_MS);
    // ...after which begin went out again and the held begin reply sent block 0.
    EXPECT_EQ(port.writes[2].bytes, command_frame(CMD_WRITE, UPG_BEGIN));
    EXPECT_EQ(last_sent()[3], UPG_BLOCK);
    EXPECT_EQ(transfer.block_counter(), 1u);

    // Abandoning during a pause drops what it held and sends nothing more.
    transfer.on_upgrade_frame(enter.data(), enter.size());
    transfer.on_upgrade_frame(begin.data(), begin.size());
    const std::size_t before = sent_count();
    transfer.abandon();
    clock.advance(10'000);
    EXPECT_EQ(sent_count(), before);
    EXPECT_FALSE(transfer.pausing());
}

TEST_F(upgrade_transfer_test, with_no_module_the_enter_frame_goes_out_six_times_then_fails)
{
    start(image_bytes(300));
    clock.advance_to(10'499);
    EXPECT_EQ(view.status(), " ");
    EXPECT_TRUE(view.outcomes.empty());
    clock.advance(20'000);

    std::vector<std::uint64_t> times;
    for (const auto& w : port.writes) {
        EXPECT_EQ(w.bytes, command_frame(CMD_WRITE, UPG_ENTER));
        times.push_back(w.at);
    }
    EXPECT_EQ(times, (std::vector<std::uint64_t>{500, 2500, 4500, 6500, 8500, 10'500}));
    EXPECT_EQ(view.status(), "Upgrade failed(0x19)");
    EXPECT_EQ(view.start_enabled, true);
    EXPECT_FALSE(step_timer_running());
    EXPECT_EQ(view.outcomes, (std::vector<upgrade_outcome>{upgrade_outcome::timed_out}));
}

TEST_F(upgrade_transfer_test, each_unanswered_step_is_repeated_four_times_at_its_interval_then_fails)
{
    lang::fill_chinese(current_texts);
    struct {
        std::uint8_t silent_after;  // the last reply given
        std::uint8_t sub;           // sub-command of the unanswered frame
        unsigned interval;
    } cases[] = {
        {UPG_ENTER, UPG_BEGIN, 2000},      {UPG_BEGIN, UPG_BLOCK, 4000},
        {UPG_BLOCK, UPG_LAST_BLOCK, 2000}, {UPG_LAST_BLOCK, UPG_CHECKSUM, 4000},
        {UPG_CHECKSUM, UPG_CONFIRM, 3000},
    };
    // An image of two blocks: block 0 (0x1B), then the last block (0x1C).
    const bytes content = image_bytes(200);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.sub);
        view = fake_view();
        port.writes.clear();
        std::uint8_t next = c.silent_after == UPG_CHECKSUM ? 0 : static_cast<std::uint8_t>(c.silent_after + 1);
        run_until(content, next);
        const bytes frame = last_sent();
        ASSERT_EQ(frame[3], c.sub);
        const std::uint64_t sent_at = port.writes.back().at;
        const std::size_t before = sent_count();

        clock.advance(5 * std::uint64_t{c.interval} + 10'000);
        ASSERT_EQ(sent_count(), before + 5);
        for (std::size_t i = 0; i < 5; ++i) {
            EXPECT_EQ(port.writes[before + i].bytes, frame);
            EXPECT_EQ(port.writes[before + i].at, sent_at + (i + 1) * c.interval);
        }
        char suffix[8];
        std::snprintf(suffix, sizeof suffix, "(0x%02x)", c.sub);
        EXPECT_EQ(view.status(), "升级失败,请重新升级" + std::string(suffix));
        EXPECT_EQ(view.start_enabled, true);
        EXPECT_FALSE(step_timer_running());
    }
}

TEST_F(upgrade_transfer_test, a_wrong_block_number_or_checksum_ends_the_upgrade_with_start_disabled)
{
    const bytes content = image_bytes(300);
    struct {
        const char* name;
        std::uint8_t run_to;
        bytes bad_reply;
        const char* text;
        upgrade_outcome outcome;
    } cases[] = {
        // The acknowledgement repeats the previous number: 1 while block 2 is next.
        {"repeated ack", UPG_BLOCK, reply(UPG_BLOCK, le16(1)), "Upgrade failed(bad number)",
         upgrade_outcome::bad_number},
        {"bad checksum", UPG_CHECKSUM, reply(UPG_CHECKSUM, le32(byte_sum(content) + 21420 + 0x0100'0000)),
         "Upgrade failed(bad checksum)", upgrade_outcome::bad_checksum},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        view = fake_view();
        run_until(content, c.run_to);
        if (c.outcome == upgrade_outcome::bad_number)
            deliver(reply(UPG_BLOCK, le16(1)));  // block 2 is now next
        const std::size_t before = sent_count();
        const std::size_t positions = view.positions.size();

        deliver(c.bad_reply);
        clock.advance(30'000);
        EXPECT_EQ(view.status(), c.text);
        EXPECT_EQ(sent_count(), before);
        EXPECT_FALSE(step_timer_running());
        EXPECT_EQ(view.start_enabled, false);
        EXPECT_EQ(view.positions.size(), positions);
        EXPECT_EQ(view.outcomes, (std::vector<upgrade_outcome>{c.outcome}));
    }
}

TEST_F(upgrade_transfer_test, a_reply_outside_the_upgrade_stops_the_timer_and_waits)
{
    start(image_bytes(300));
    deliver(reply(0x20));
    clock.advance(30'000);
    EXPECT_EQ(sent_count(), 1u);
    EXPECT_FALSE(step_timer_running());
    EXPECT_TRUE(view.outcomes.empty());
    EXPECT_EQ(view.start_enabled, false);

    // The exchange goes on with the next upgrade reply.
    deliver(reply(UPG_ENTER));
    EXPECT_EQ(last_sent(), command_frame(CMD_WRITE, UPG_BEGIN));
}

TEST_F(upgrade_transfer_test, a_repeated_begin_reply_restarts_at_block_0)
{
    const bytes content = image_bytes(300);
    run_until(content, UPG_BLOCK);
    deliver(reply(UPG_BLOCK, le16(1)));
    ASSERT_EQ(transfer.block_counter(), 2u);

    deliver(reply(UPG_BEGIN));
    EXPECT_EQ(last_sent(), block_frame(UPG_BLOCK, 0, bytes(content.begin(), content.begin() + 128)));
    EXPECT_EQ(transfer.block_counter(), 1u);
    EXPECT_EQ(step_interval(), 4000u);
    deliver(reply(UPG_BLOCK, le16(1)));
    EXPECT_EQ(last_sent()[4], 1);
}

TEST_F(upgrade_transfer_test, a_delivery_of_the_wrong_length_only_shows_a_box)
{
    start(image_bytes(300));
    const bytes enter = reply(UPG_ENTER);
    bytes longer = enter;
    longer.push_back('x');
    bytes two = enter;
    two.insert(two.end(), enter.begin(), enter.end());
    const bytes shorter(enter.begin(), enter.end() - 1);

    clock.advance(1000);
    for (const bytes& d : {shorter, longer, two})
        deliver(d);
    EXPECT_EQ(view.boxes, (std::vector<std::string>(3, "size is wrong!")));
    EXPECT_EQ(sent_count(), 1u);
    EXPECT_EQ(port.setups.size(), 1u);
    EXPECT_EQ(view.statuses, (std::vector<std::string>{" "}));
    // The step timer was not touched: the enter frame is repeated on its schedule.
    clock.advance(1000);
    EXPECT_EQ(sent_count(), 2u);
    EXPECT_EQ(port.writes.back().at, 2500u);
}

TEST_F(upgrade_transfer_test, an_invalid_reply_is_ignored_and_the_timer_repeats_the_frame)
{
    start(image_bytes(300));
    clock.advance(1500);
    bytes bad_sum = reply(UPG_ENTER);
    bad_sum[20] = static_cast<std::uint8_t>(bad_sum[20] + 1);
    bytes bad_tail = reply(UPG_ENTER);
    bad_tail[21] = 'e';
    deliver(bad_sum);
    deliver(bad_tail);

    EXPECT_TRUE(view.boxes.empty());
    EXPECT_EQ(port.setups.size(), 1u);
    clock.advance(500);
    ASSERT_EQ(sent_count(), 2u);
    EXPECT_EQ(port.writes.back().at, 2500u);
    EXPECT_EQ(last_sent(), command_frame(CMD_WRITE, UPG_ENTER));
}

TEST_F(upgrade_transfer_test, an_image_shorter_than_a_block_goes_out_as_the_last_block_and_completes)
{
    const bytes content = image_bytes(100);
    start(content);
    EXPECT_EQ(view.range, (std::pair<std::uint32_t, std::uint32_t>{0, 1}));
    deliver(reply(UPG_ENTER));
    deliver(reply(UPG_BEGIN));
    bytes block = content;
    block.resize(128, 0xFF);
    EXPECT_EQ(last_sent(), block_frame(UPG_LAST_BLOCK, 0, block));

    deliver(reply(UPG_LAST_BLOCK));
    EXPECT_EQ(last_sent(), command_frame(CMD_READ, UPG_CHECKSUM));
    deliver(reply(UPG_CHECKSUM, le32(byte_sum(content) + 28 * 255)));
    deliver(reply(UPG_CONFIRM));
    EXPECT_EQ(view.status(), "Upgrade success");
    EXPECT_EQ(view.outcomes, (std::vector<upgrade_outcome>{upgrade_outcome::succeeded}));
}

TEST_F(upgrade_transfer_test, an_image_that_cannot_be_loaded_sends_nothing)
{
    bytes marker_at_start = image_bytes(300);
    std::fill(marker_at_start.begin() + 10, marker_at_start.begin() + 14, 0);
    std::copy(FIRMWARE_MARKER.begin(), FIRMWARE_MARKER.end(), marker_at_start.begin());
    const std::string bad = write_file("bad.bin", marker_at_start);
    const std::string huge = write_file("huge.bin", bytes(MAX_IMAGE_SIZE + 1, 0x41));

    struct {
        std::string path, name, box, status;
    } cases[] = {
        {"", "", "Please select the file to upgrade", ""},
        {(dir / "missing.bin").string(), "missing.bin", "Fail to open file", ""},
        {huge, "huge.bin", "file is huge!!! (an image may hold at most 8388607 bytes)", ""},
        {bad, "bad.bin", "", "bin file is bad!!!"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.box + c.status);
        view = fake_view();
        transfer.start_upgrade(c.path, c.name);
        clock.advance(upgrade_transfer::REOPEN_PAUSE_MS);
        EXPECT_EQ(view.boxes, c.box.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.box});
        EXPECT_EQ(view.status(), c.status);
        EXPECT_EQ(view.outcomes, (std::vector<upgrade_outcome>{upgrade_outcome::image_refused}));
        EXPECT_FALSE(view.start_enabled.has_value());
        EXPECT_FALSE(step_timer_running());
        EXPECT_FALSE(transfer.module_may_be_in_upgrade_mode()) << "nothing was sent";
    }
    EXPECT_TRUE(port.writes.empty());
}

TEST_F(upgrade_transfer_test, a_link_that_cannot_set_the_transfer_line_is_refused_before_anything_is_sent)
{
    struct CASE {
        const char* what;
        bool settable;
        unsigned missing;
        std::string says;
    };
    const CASE cases[] = {
        {"the server's line (raw TCP)", false, 0, "this port's line is the server's"},
        {"a rate the server did not acknowledge", true, LINE_PART_BAUD, "the rate set last is not in force"},
    };
    for (const CASE& c : cases) {
        SCOPED_TRACE(c.what);
        view = fake_view();
        port.line_settable = c.settable;
        port.missing = c.missing;
        start(image_bytes(300));
        clock.advance(20'000);
        ASSERT_EQ(view.boxes.size(), 1u);
        EXPECT_NE(view.boxes[0].find(c.says), std::string::npos) << view.boxes[0];
        EXPECT_NE(view.boxes[0].find("Nothing was sent."), std::string::npos) << view.boxes[0];
        EXPECT_EQ(view.outcomes, (std::vector<upgrade_outcome>{upgrade_outcome::line_not_set}));
        EXPECT_FALSE(transfer.module_may_be_in_upgrade_mode());
        EXPECT_FALSE(step_timer_running());
    }
    EXPECT_TRUE(port.writes.empty());
    EXPECT_TRUE(port.closes.empty()) << "the port is left as it was";
    EXPECT_TRUE(port.setups.empty());
    lang::fill_chinese(current_texts);
    EXPECT_EQ(upgrade_refusal(port, interface_language::chinese).rfind("无法通过此端口升级固件", 0), 0u);
    port.missing = 0;
    EXPECT_EQ(upgrade_refusal(port, interface_language::english), "");
}

TEST_F(upgrade_transfer_test, a_failed_reopening_ends_in_the_time_out_failure)
{
    port.reopen_result = 2;  // not looked at: the main window's send path reports the closed port
    start(image_bytes(300));
    clock.advance(20'000);
    EXPECT_TRUE(port.writes.empty());
    EXPECT_EQ(host.port_not_open_notices, 6);
    EXPECT_EQ(view.status(), "Upgrade failed(0x19)");
}

}  // namespace
}  // namespace corvel
