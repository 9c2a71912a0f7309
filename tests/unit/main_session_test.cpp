// The main window's exchanges and the baud probe, on the virtual clock, against a small
// fake module that answers the requests written to the link.
#include <gtest/gtest.h>

#include <cstring>
#include <deque>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "lang/lang.hpp"
#include "protocol/frame.hpp"
#include "protocol/line_shortfall.hpp"
#include "protocol/main_session.hpp"
#include "support/virtual_clock.hpp"

namespace corvel {
namespace {

using test::fake_link;
using test::virtual_clock;
using bytes = std::vector<std::uint8_t>;

bytes frame_bytes(std::uint8_t cmd, std::uint8_t sub, const std::uint8_t* payload = nullptr)
{
    const COMMAND_FRAME::bytes f = make_frame(cmd, sub, payload);
    return bytes(f.begin(), f.end());
}

bytes text_bytes(std::string_view text) { return bytes(text.begin(), text.end()); }

// 23 bytes written as hex text, for the exact frames of the line.
bytes hex(const char* text)
{
    bytes out;
    for (const char* p = text; *p != 0;) {
        if (*p == ' ') {
            ++p;
            continue;
        }
        out.push_back(static_cast<std::uint8_t>(std::stoi(std::string(p, 2), nullptr, 16)));
        p += 2;
    }
    return out;
}

struct recording_view : main_view {
    explicit recording_view(const virtual_clock& c) : clock(c) {}
    const virtual_clock& clock;

    struct status {
        std::uint64_t at;
        std::string text;
        friend bool operator==(const status&, const status&) = default;
    };
    std::vector<status> statuses;
    std::vector<std::pair<std::string, box_caption>> boxes;
    std::vector<bool> command_buttons;  // every change, in order
    std::vector<bool> open_button;
    std::string model_field;
    int shown = 0;
    DEVICE_PARAMS form;  // what the controls hold
    std::vector<std::pair<bytes, char>> logged;
    PC_LINE pc{false, {9600, 8, 0, 0}};
    std::vector<std::pair<command_kind, command_outcome>> ended;
    std::vector<std::pair<command_kind, std::size_t>> amid_traffic;
    std::vector<std::pair<bool, std::int32_t>> probes;

    void show_status(const std::string& message) override { statuses.push_back({clock.now(), message}); }
    void message_box(const std::string& text, box_caption caption) override { boxes.emplace_back(text, caption); }
    void set_command_buttons_enabled(bool on) override { command_buttons.push_back(on); }
    void set_open_button_enabled(bool on) override { open_button.push_back(on); }
    void set_model_field(const std::string& model) override { model_field = model; }
    void show_params(const DEVICE_PARAMS& params) override
    {
        ++shown;
        form = params;
    }
    void collect_params(DEVICE_PARAMS& params) override { params = form; }
    void log_traffic(const std::uint8_t* data, std::size_t n, char direction) override
    {
        logged.emplace_back(bytes(data, data + n), direction);
    }
    PC_LINE pc_line() const override { return pc; }
    void command_ended(command_kind kind, command_outcome outcome) override { ended.emplace_back(kind, outcome); }
    void failed_amid_traffic(command_kind kind, std::size_t n) override { amid_traffic.emplace_back(kind, n); }
    void probe_ended(bool found, std::int32_t rate) override { probes.emplace_back(found, rate); }
    std::vector<std::pair<identity_check, MODULE_IDENTITY>> identity_checks;
    std::vector<std::uint64_t> identity_checked_at;
    void identity_checked(identity_check outcome, const MODULE_IDENTITY& found) override
    {
        identity_checks.emplace_back(outcome, found);
        identity_checked_at.push_back(clock.now());
    }

    std::string last_status() const { return statuses.empty() ? "<none>" : statuses.back().text; }
};

// A converter module on the other end of the link: answers every valid request written at
// its rate, after `delay_ms`, through the receive router, until `replies_left` runs out.
struct fake_module {
    fake_module(fake_link& p, rx_router& r, const virtual_clock& c) : port(p), router(r), clock(c) {}
    fake_link& port;
    rx_router& router;
    const virtual_clock& clock;

    std::int32_t rate = 0;  // 0: answers at any rate
    int replies_left = 1000;
    unsigned delay_ms = 0;
    DEVICE_PARAMS record;

    std::size_t seen = 0;
    std::deque<std::pair<std::uint64_t, COMMAND_FRAME::bytes>> pending;
    // Other traffic on the line right before and behind each reply, in the same read (a
    // module that forwards a busy CAN bus).
    bytes traffic_before, traffic_after;

    CHUNK reply_payload(std::uint8_t sub) const
    {
        CHUNK p{};
        if (sub == 1) {
            std::memcpy(p.data(), record.model.data(), record.model.size());
        } else if (sub == 2) {
            std::memcpy(p.data(), record.fw_version.data(), record.fw_version.size());
            std::memcpy(p.data() + 4, record.serial_no.data(), record.serial_no.size());
        } else {
            p = build_chunk(record, sub);
        }
        return p;
    }

    void answer(const fake_link::write& w)
    {
        if (!COMMAND_FRAME::verify(w.bytes.data(), w.bytes.size()) || (rate != 0 && w.line.baud != rate) || replies_left == 0)
            return;
        --replies_left;
        const std::uint8_t sub = w.bytes[3];
        const CHUNK payload = w.bytes[2] == CMD_READ ? reply_payload(sub) : CHUNK{};
        pending.emplace_back(clock.now() + delay_ms, make_frame(CMD_REPLY, sub, payload.data()));
    }

    // Answers what has been written and delivers the replies that are due.
    void pump()
    {
        for (;;) {
            while (seen < port.writes.size())
                answer(port.writes[seen++]);
            if (pending.empty() || pending.front().first > clock.now())
                return;
            const COMMAND_FRAME::bytes reply = pending.front().second;
            pending.pop_front();
            bytes read = traffic_before;
            read.insert(read.end(), reply.begin(), reply.end());
            read.insert(read.end(), traffic_after.begin(), traffic_after.end());
            router.on_read(read.data(), read.size());
        }
    }
};

// A link that lets a test look at the session at the moment of each write.
struct watched_link : fake_link {
    using fake_link::fake_link;
    std::function<void()> on_write;
    bool full = false;  // the link's output queue is full: it refuses what is written
    bool write_bytes(const std::uint8_t* data, std::size_t length) override
    {
        if (on_write)
            on_write();
        return !full && fake_link::write_bytes(data, length);
    }
};

DEVICE_PARAMS sample_record()
{
    DEVICE_PARAMS d;
    d.model = "CVL-CAN232";
    d.fw_version = "V1.5";
    d.serial_no = {0x01, 0x02, 0x0A, 0x0B, 0x0C, 0xFF};
    d.conv_mode = 2;
    d.conv_direction = 3;
    d.carry_frame_info = 1;
    d.carry_frame_id = 2;
    d.id_offset = 0;
    d.id_length = 4;
    d.can_rate_code = 50;
    d.can_id = 0x12345678;
    d.sjw_index = 1;
    d.tseg1_index = 11;
    d.tseg2_index = 2;
    d.register_view = 0x010B0200;  // bytes 5..8 of the CAN chunk as read
    d.frame_type = 4;
    d.filter_enable = 2;
    d.brp = 0x0102;
    d.uart_rate_code = 11;
    d.uart_parity_code = 3;
    d.uart_data_bits = 8;
    d.uart_stop_code = 2;
    d.uart_reserved = 0x5A;
    d.filters[0] = {1, 0x7FF, 0};
    d.filters[1] = {2, 0x1FFFFFFF, 1};
    d.filters[13] = {2, 0xABCDEF01, 0x10203040};
    return d;
}

class main_session_test : public ::testing::Test {
protected:
    void SetUp() override { lang::fill_english(current_texts); }

    // Runs the clock forward in 1 ms steps; the module answers after each step, as the
    // link would deliver after the handler that sent the request has returned.
    void run_for(std::uint64_t ms)
    {
        module.pump();
        for (std::uint64_t i = 0; i < ms; ++i) {
            clock.advance(1);
            module.pump();
        }
    }

    std::vector<bytes> written() const
    {
        std::vector<bytes> out;
        for (const auto& w : port.writes)
            out.push_back(w.bytes);
        return out;
    }

    void deliver(const bytes& b) { session.dispatch_frame(b.data(), b.size()); }

    bool command_timer_running() { return clock.running(session, COMMAND_TIMER); }

    // Whether replies are taken as acknowledgements of a write now: only then does the
    // module's upgrade-entry reply show its notice; otherwise it answers nothing and changes
    // nothing.
    bool in_write_mode()
    {
        const std::size_t before = view.statuses.size();
        deliver(frame_bytes(CMD_REPLY, UPG_ENTER));
        return view.statuses.size() > before;
    }

    virtual_clock clock;
    watched_link port{clock};
    rx_router router;
    recording_view view{clock};
    main_session session{port, clock, router, view};
    fake_module module{port, router, clock};
};

// --- Port opening and the baud probe ---------------------------------------------------

TEST(pc_line, the_top_row_lists_give_the_line)
{
    const PC_LINE fixed = pc_line_of_lists(6, 2, 0, 1);  // "19200"
    EXPECT_FALSE(fixed.auto_baud);
    EXPECT_EQ(fixed.line, (LINE_SETTINGS{19200, 7, 2, 1}));
    EXPECT_EQ(pc_line_of_lists(1, 0, 1, 0).line.baud, 1200);
    EXPECT_EQ(pc_line_of_lists(16, 0, 1, 0).line.baud, 1024000);
    const PC_LINE automatic = pc_line_of_lists(0, 0, 1, 0);  // "AUTO"
    EXPECT_TRUE(automatic.auto_baud);
    EXPECT_EQ(automatic.line.data_bits, 8);
    // No selection: the rate reads as 0, the positions as -1 stored in 8 bits.
    const PC_LINE none = pc_line_of_lists(-1, -1, -1, -1);
    EXPECT_FALSE(none.auto_baud);
    EXPECT_EQ(none.line, (LINE_SETTINGS{0, 6, 255, 255}));
}

TEST_F(main_session_test, fixed_rate_opening_sets_the_line_and_sends_nothing)
{
    view.pc = {false, {19200, 7, 2, 2}};
    session.on_port_opened();
    run_for(2000);
    ASSERT_EQ(port.setups.size(), 1u);
    EXPECT_EQ(port.setups[0].second, (LINE_SETTINGS{19200, 7, 2, 2}));
    EXPECT_TRUE(port.writes.empty());
    EXPECT_EQ(view.statuses, (std::vector<recording_view::status>{{0, "Open Serial:Success\r\n"}}));
    EXPECT_EQ(session.main_line_settings(), (LINE_SETTINGS{19200, 7, 2, 2}));

    session.on_port_open_failed();
    EXPECT_EQ(view.last_status(), "The target comport is in use or not existing!\r\n");
}

TEST_F(main_session_test, probe_without_a_module_tries_sixteen_rates_on_schedule_then_fails)
{
    module.replies_left = 0;
    view.pc = {true, {0, 7, 2, 1}};
    session.on_port_opened();
    EXPECT_EQ(view.open_button, std::vector<bool>{false});
    run_for(10000);

    // (time of the probe, rate): 100 ms after opening, then waits of 360 ms, except 576
    // after 4800, 1152 after 2400 and 2304 after 1200.
    const std::vector<std::pair<std::uint64_t, std::int32_t>> expected = {
        {100, 115200},  {460, 9600},    {820, 4800},    {1396, 19200},  {1756, 57600},  {2116, 56000},
        {2476, 38400},  {2836, 14400},  {3196, 2400},   {4348, 1200},   {6652, 128000}, {7012, 230400},
        {7372, 256000}, {7732, 460800}, {8092, 921600}, {8452, 1024000},
    };
    const bytes probe = hex("683A5201 AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA 95452E");
    ASSERT_EQ(port.writes.size(), expected.size());
    ASSERT_EQ(port.setups.size(), expected.size());
    std::vector<recording_view::status> statuses = {{0, "Open Serial:Success\r\n"}};
    for (std::size_t i = 0; i < expected.size(); ++i) {
        const auto [at, rate] = expected[i];
        const LINE_SETTINGS line{rate, 7, 2, 1};
        EXPECT_EQ(port.writes[i].at, at) << "probe " << i + 1;
        EXPECT_EQ(port.writes[i].bytes, probe);
        EXPECT_EQ(port.writes[i].line, line) << "probe " << i + 1;
        EXPECT_EQ(port.setups[i], std::make_pair(at, line));
        statuses.push_back({at, "Probing, try baudrate:" + std::to_string(rate) + "\r\n"});
    }
    statuses.push_back({8452, "Probe failure!\r\n"});
    EXPECT_EQ(view.statuses, statuses);
    EXPECT_EQ(view.open_button, (std::vector<bool>{false, true}));
    EXPECT_EQ(view.probes, (std::vector<std::pair<bool, std::int32_t>>{{false, 1024000}}));
    EXPECT_FALSE(session.probe_active());
    EXPECT_EQ(session.main_line_settings().baud, 1024000) << "an upgrade restores the last rate tried";
    EXPECT_FALSE(clock.running(session, PROBE_TIMER));
    EXPECT_EQ(port.line.baud, 1024000) << "the line stays at the last rate tried";
}

TEST_F(main_session_test, probe_finds_a_module_at_9600)
{
    module.rate = 9600;
    module.record.model = "CVL-CAN232";
    view.pc = {true, {0, 8, 0, 0}};
    session.on_port_opened();
    run_for(459);
    EXPECT_TRUE(session.probe_active()) << "nothing found at 115200";
    EXPECT_EQ(session.main_line_settings().baud, 115200) << "the rate being tried";
    run_for(3000);

    ASSERT_EQ(port.writes.size(), 2u) << "nothing is read after the rate is found";
    EXPECT_EQ(port.writes[0].at, 100u);
    EXPECT_EQ(port.writes[0].line.baud, 115200);
    EXPECT_EQ(port.writes[1].at, 460u);
    EXPECT_EQ(port.writes[1].line.baud, 9600);
    EXPECT_EQ(view.statuses.back(), (recording_view::status{460, "Communication success,current baudrate:9600\r\n"}));
    EXPECT_EQ(status_line_text(interface_language::english, view.last_status()), "Tips->Communication success,current baudrate:9600\r\n");
    EXPECT_EQ(view.model_field, "CVL-CAN232");
    EXPECT_EQ(session.params().model, "CVL-CAN232");
    EXPECT_FALSE(session.probe_active());
    EXPECT_FALSE(clock.running(session, PROBE_TIMER));
    EXPECT_EQ(view.open_button, (std::vector<bool>{false, true}));
    EXPECT_EQ(view.probes, (std::vector<std::pair<bool, std::int32_t>>{{true, 9600}}));
    EXPECT_TRUE(view.ended.empty()) << "a probe is not a command";
    EXPECT_EQ(session.main_line_settings(), (LINE_SETTINGS{9600, 8, 0, 0}));
}

TEST_F(main_session_test, a_line_the_link_does_not_set_gets_one_probe_and_no_rate_is_claimed)
{
    // A raw TCP port (the line is the server's) and a server that never acknowledges the
    // rates asked for: the module answers, but the rate it answered at is not known.
    struct CASE {
        const char* what;
        bool settable;
        unsigned missing;
        bool module;
        std::size_t probes;
        std::string status;
        std::pair<bool, std::int32_t> ended;
        std::uint64_t ended_at;
    };
    const CASE cases[] = {
        {"raw, a module answers", false, 0, true, 1,
         "Communication success,current baudrate:unknown (the server's line)\r\n", {true, 0}, 100},
        {"raw, nothing answers", false, 0, false, 1, "Probe failure!\r\n", {false, 0}, 100 + 2304},
        {"rate not acknowledged", true, LINE_PART_BAUD, true, 2,
         "Communication success,current baudrate:unknown (the server did not acknowledge 9600 bit/s)\r\n",
         {true, 0}, 460},
        {"the stop bits not acknowledged: the rate counts", true, LINE_PART_STOP_BITS, true, 2,
         "Communication success,current baudrate:9600\r\n", {true, 9600}, 460},
    };
    for (const CASE& c : cases) {
        SCOPED_TRACE(c.what);
        virtual_clock clock;
        watched_link link{clock};
        link.line_settable = c.settable;
        link.missing = c.missing;
        rx_router router;
        recording_view view{clock};
        main_session session{link, clock, router, view};
        fake_module module{link, router, clock};
        module.rate = c.settable ? 9600 : 0;  // raw: the server's line is the module's
        module.replies_left = c.module ? 1000 : 0;
        view.pc = {true, {0, 8, 0, 0}};
        session.on_port_opened();
        for (int ms = 0; ms < 10000; ++ms) {
            clock.advance(1);
            module.pump();
        }
        EXPECT_EQ(link.writes.size(), c.probes);
        EXPECT_EQ(link.writes.front().at, 100u);
        if (!c.settable) {
            EXPECT_TRUE(link.setups.empty()) << "nothing to set on the server's line";
            EXPECT_EQ(view.statuses.at(1).text, "Probing at the server's line\r\n");
        }
        EXPECT_EQ(view.last_status(), c.status);
        EXPECT_EQ(view.probes, (std::vector<std::pair<bool, std::int32_t>>{c.ended}));
        EXPECT_EQ(view.statuses.back().at, c.ended_at);
        EXPECT_FALSE(session.probe_active());
        EXPECT_EQ(view.open_button, (std::vector<bool>{false, true}));
    }
}

TEST(probe_order, the_remembered_rate_goes_first_and_every_rate_is_tried_once)
{
    EXPECT_EQ(probe_order(0), PROBE_RATES);
    EXPECT_EQ(probe_order(12345), PROBE_RATES) << "not a rate of the list";
    EXPECT_EQ(probe_order(115200), PROBE_RATES) << "the first rate stays first";
    const PROBE_ORDER slow = probe_order(1200);
    EXPECT_EQ(slow, (PROBE_ORDER{0, 1200, 115200, 9600, 4800, 19200, 57600, 56000, 38400, 14400, 2400, 128000, 230400,
                                 256000, 460800, 921600, 1024000}));
    EXPECT_EQ(probe_order(1024000)[1], 1024000);
    EXPECT_EQ(probe_order(1024000)[16], 921600);
}

TEST_F(main_session_test, a_remembered_rate_is_tried_first_and_found_in_the_first_step)
{
    module.rate = 1200;
    view.pc = {true, {0, 8, 0, 0}};
    session.set_remembered_rate(1200);
    session.on_port_opened();
    run_for(3000);

    ASSERT_EQ(port.writes.size(), 1u);
    EXPECT_EQ(port.writes[0].at, 100u) << "the first probe keeps its 100 ms";
    EXPECT_EQ(port.writes[0].line.baud, 1200);
    EXPECT_EQ(view.statuses[1], (recording_view::status{100, "Probing, try baudrate:1200\r\n"}))
        << "the status line still shows the rate tried";
    EXPECT_EQ(view.probes, (std::vector<std::pair<bool, std::int32_t>>{{true, 1200}}));
    EXPECT_EQ(session.main_line_settings().baud, 1200) << "the upgrade restores the rate found";
}

TEST_F(main_session_test, a_stale_remembered_rate_costs_its_own_wait_and_the_rest_follow_in_their_order)
{
    // The module moved from 1200 (remembered) to 4800: 1200 first with its 2304 ms wait, then
    // 115200, 9600 and 4800 at the classic waits.
    module.rate = 4800;
    view.pc = {true, {0, 8, 0, 0}};
    session.set_remembered_rate(1200);
    session.on_port_opened();
    run_for(5000);

    const std::vector<std::pair<std::uint64_t, std::int32_t>> expected = {
        {100, 1200}, {2404, 115200}, {2764, 9600}, {3124, 4800}};
    ASSERT_EQ(port.writes.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(port.writes[i].at, expected[i].first) << "probe " << i + 1;
        EXPECT_EQ(port.writes[i].line.baud, expected[i].second) << "probe " << i + 1;
    }
    EXPECT_EQ(view.probes, (std::vector<std::pair<bool, std::int32_t>>{{true, 4800}}));
    EXPECT_EQ(session.main_line_settings().baud, 4800);

    // Without a module: 16 tries, 1200 once, and failure in the step of the last one.
    fake_link quiet_port(clock);
    rx_router quiet_router;
    recording_view quiet_view(clock);
    quiet_view.pc = {true, {0, 8, 0, 0}};
    main_session quiet(quiet_port, clock, quiet_router, quiet_view);
    quiet.set_remembered_rate(1200);
    const std::uint64_t start = clock.now();
    quiet.on_port_opened();
    clock.advance(20000);
    ASSERT_EQ(quiet_port.writes.size(), 16u);
    std::vector<std::int32_t> tried;
    for (const auto& w : quiet_port.writes)
        tried.push_back(w.line.baud);
    const PROBE_ORDER order = probe_order(1200);
    EXPECT_EQ(tried, std::vector<std::int32_t>(order.begin() + 1, order.end()));
    EXPECT_EQ(quiet_view.probes, (std::vector<std::pair<bool, std::int32_t>>{{false, 1024000}}));
    EXPECT_EQ(quiet_view.statuses.back(), (recording_view::status{quiet_port.writes.back().at, "Probe failure!\r\n"}));
    EXPECT_EQ(quiet_port.writes.back().at - start, 8452u) << "the same rates, so the same total";
}

TEST_F(main_session_test, reply_to_the_last_probe_is_an_ordinary_identity_reply)
{
    module.rate = 1024000;  // answers at once, but failure is declared in the step that sends it
    session.params().fw_version = "old";
    view.pc = {true, {0, 8, 0, 0}};
    session.on_port_opened();
    run_for(8452);

    EXPECT_EQ(view.probes, (std::vector<std::pair<bool, std::int32_t>>{{false, 1024000}}));
    EXPECT_EQ(session.params().model, module.record.model);
    ASSERT_EQ(port.writes.size(), 16u + 18u) << "the reply starts a read, which the module answers";
    EXPECT_EQ(port.writes[16].bytes, frame_bytes(CMD_READ, 2));
    EXPECT_EQ(port.writes[16].at, 8452u);
    EXPECT_EQ(view.last_status(), "Read parameter:success\r\n");
    EXPECT_EQ(session.params().fw_version, module.record.fw_version);
}

TEST_F(main_session_test, closing_the_port_ends_a_probe)
{
    module.replies_left = 0;
    view.pc = {true, {0, 8, 0, 0}};
    session.on_port_opened();
    run_for(500);
    session.on_port_closing();
    run_for(10000);
    EXPECT_EQ(port.writes.size(), 2u);
    EXPECT_FALSE(session.probe_active());
}

TEST_F(main_session_test, line_to_restore_with_auto_and_no_probe_is_the_rate_last_set)
{
    view.pc = {false, {4800, 8, 1, 0}};
    session.on_port_opened();
    view.pc.auto_baud = true;  // the rate list switched to "AUTO" while the port stays open
    EXPECT_EQ(session.main_line_settings(), (LINE_SETTINGS{4800, 8, 1, 0}));
}

// --- Commands -----------------------------------------------------------------------------

TEST_F(main_session_test, full_read_fills_the_record_and_the_controls)
{
    module.record = sample_record();
    std::vector<bool> write_mode_at_write;
    port.on_write = [&] { write_mode_at_write.push_back(in_write_mode()); };
    session.on_read_params();
    run_for(1);

    ASSERT_EQ(port.writes.size(), 19u);
    for (std::uint8_t sub = 1; sub <= 19; ++sub)
        EXPECT_EQ(port.writes[sub - 1].bytes, frame_bytes(CMD_READ, sub));
    EXPECT_EQ(port.writes[0].bytes, hex("683A5201 00000000000000000000000000000000 F5452E"));
    EXPECT_EQ(port.writes[1].bytes, hex("683A5202 00000000000000000000000000000000 F6452E"));
    EXPECT_EQ(port.writes[18].bytes, hex("683A5213 00000000000000000000000000000000 07452E"));
    EXPECT_EQ(write_mode_at_write, std::vector<bool>(19, false));

    EXPECT_EQ(session.params(), module.record);
    EXPECT_EQ(view.shown, 1);
    EXPECT_EQ(view.form, module.record);
    EXPECT_EQ(view.statuses, (std::vector<recording_view::status>{{0, ""}, {0, "Read parameter:success\r\n"}}));
    EXPECT_EQ(view.command_buttons, (std::vector<bool>{false, true}));
    EXPECT_FALSE(command_timer_running());
    EXPECT_EQ(view.ended, (std::vector<std::pair<command_kind, command_outcome>>{{command_kind::read, command_outcome::success}}));
}

TEST_F(main_session_test, full_save_writes_chunks_3_to_19_then_commits)
{
    view.form = sample_record();
    std::vector<bool> write_mode_at_write;
    port.on_write = [&] { write_mode_at_write.push_back(in_write_mode()); };
    session.on_save_params();
    run_for(1);

    ASSERT_EQ(port.writes.size(), 18u);
    for (std::uint8_t sub = 3; sub <= 19; ++sub) {
        const CHUNK chunk = build_chunk(view.form, sub);
        EXPECT_EQ(port.writes[sub - 3].bytes, frame_bytes(CMD_WRITE, sub, chunk.data()));
    }
    EXPECT_EQ(port.writes[1].bytes, hex("683A5704 3212345678010B020004020102000000 5A452E"));
    EXPECT_EQ(port.writes[2].bytes, hex("683A5705 0B0308025A0000000000000000000000 70452E"));
    EXPECT_EQ(port.writes[3].bytes, hex("683A5706 01000007FF0000000000000000000000 06452E"));
    EXPECT_EQ(port.writes[17].bytes, hex("683A5799 00000000000000000000000000000000 92452E"));
    // The first request goes out before the command's state is set.
    std::vector<bool> expected_modes(18, true);
    expected_modes[0] = false;
    EXPECT_EQ(write_mode_at_write, expected_modes);

    EXPECT_EQ(view.last_status(), "Save parameter:success\r\n");
    EXPECT_FALSE(command_timer_running());
    EXPECT_FALSE(in_write_mode());
    EXPECT_EQ(view.command_buttons, (std::vector<bool>{false, true}));
    EXPECT_EQ(view.ended, (std::vector<std::pair<command_kind, command_outcome>>{{command_kind::save, command_outcome::success}}));
}

TEST_F(main_session_test, restart_and_factory_reset_are_acknowledged)
{
    struct acknowledged {
        void (main_session::*start)();
        bytes request;
        const char* text;
        command_kind kind;
    };
    const acknowledged cases[] = {
        {&main_session::on_restart, hex("683A5718 00000000000000000000000000000000 11452E"), "Restart device:success\r\n", command_kind::restart},
        {&main_session::on_factory_reset, hex("683A5717 00000000000000000000000000000000 10452E"), "Reset to Factory setting:success\r\n", command_kind::factory_reset},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        port.writes.clear();
        module.seen = 0;
        view.ended.clear();
        (session.*c.start)();
        run_for(1);
        ASSERT_EQ(port.writes.size(), 1u);
        EXPECT_EQ(port.writes[0].bytes, c.request);
        EXPECT_EQ(view.last_status(), c.text);
        EXPECT_FALSE(command_timer_running());
        EXPECT_EQ(view.ended, (std::vector<std::pair<command_kind, command_outcome>>{{c.kind, command_outcome::success}}));
        EXPECT_FALSE(in_write_mode());
    }
}

TEST_F(main_session_test, each_command_fails_1000_ms_after_its_last_request)
{
    struct timed_out {
        void (main_session::*start)();
        int replies;  // the module answers this many, 400 ms late each, then falls silent
        std::uint8_t last_sub;
        const char* text;
        command_kind kind;
    };
    const timed_out cases[] = {
        {&main_session::on_read_params, 3, 4, "Read parameter:failure\r\n", command_kind::read},
        {&main_session::on_save_params, 3, 6, "Save parameter:failure\r\n", command_kind::save},
        {&main_session::on_restart, 0, SUB_RESTART, "Restart device:failure\r\n", command_kind::restart},
        {&main_session::on_factory_reset, 0, SUB_FACTORY_RESET, "Reset to Factory setting:failure\r\n", command_kind::factory_reset},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        module.replies_left = c.replies;
        module.delay_ms = 400;
        view.ended.clear();
        const std::size_t first = port.writes.size();
        const std::uint64_t start = clock.now();
        (session.*c.start)();
        run_for(400 * c.replies + 999);
        ASSERT_EQ(port.writes.size(), first + c.replies + 1);
        EXPECT_EQ(port.writes.back().bytes[3], c.last_sub);
        EXPECT_EQ(port.writes.back().at, start + 400 * c.replies);
        EXPECT_TRUE(view.ended.empty()) << "still waiting 999 ms after the last request";
        EXPECT_EQ(view.statuses.back().text, "");
        run_for(1);
        EXPECT_EQ(view.statuses.back(), (recording_view::status{start + 400 * c.replies + 1000, c.text}));
        EXPECT_EQ(view.command_buttons.back(), true);
        EXPECT_FALSE(command_timer_running());
        EXPECT_EQ(view.ended, (std::vector<std::pair<command_kind, command_outcome>>{{c.kind, command_outcome::timed_out}}));
        EXPECT_FALSE(in_write_mode());
    }
}

// A module that answers each request 1.1 s late: never within the usual second, always
// within a reply time-out set for it; the probe waits as long at each rate.
TEST_F(main_session_test, a_reply_time_out_set_for_a_slow_module_lets_it_answer)
{
    EXPECT_EQ(session.reply_timeout_ms(), COMMAND_TIMEOUT_MS);
    session.set_reply_timeout(1500);
    // A silent module: the command ends 1.5 s after its request, not 1 s.
    module.replies_left = 0;
    session.on_restart();
    run_for(1499);
    EXPECT_TRUE(view.ended.empty());
    run_for(1);
    EXPECT_EQ(view.ended, (std::vector<std::pair<command_kind, command_outcome>>{{command_kind::restart, command_outcome::timed_out}}));

    view.ended.clear();
    module.replies_left = 1000;
    module.record = sample_record();
    module.delay_ms = 1100;
    session.on_read_params();
    const std::uint64_t start = clock.now();
    run_for(19 * 1100 + 10);
    EXPECT_EQ(view.ended, (std::vector<std::pair<command_kind, command_outcome>>{{command_kind::read, command_outcome::success}}));
    EXPECT_EQ(session.params(), module.record);
    EXPECT_EQ(port.writes.back().at, start + 18 * 1100) << "each request went out when the one before was answered";

    // The probe: at 9600, its second rate, the reply comes 1.1 s after the probe.
    module.rate = 9600;
    view.pc = {true, {0, 8, 0, 0}};
    const std::size_t first = port.writes.size();
    session.on_port_opened();
    run_for(4000);
    EXPECT_EQ(view.probes, (std::vector<std::pair<bool, std::int32_t>>{{true, 9600}}));
    ASSERT_EQ(port.writes.size(), first + 2);
    EXPECT_EQ(port.writes[first + 1].at - port.writes[first].at, 1500u) << "115200 waited the time-out, not 360 ms";
}

TEST_F(main_session_test, read_that_stops_after_chunk_7_keeps_chunks_1_to_7_and_the_old_controls)
{
    module.record = sample_record();
    module.replies_left = 7;
    const FILTER_ENTRY old_entry{1, 0x123, 0x456};
    session.params().filters[2] = old_entry;  // chunk 8
    session.params().filters[13] = old_entry;
    session.on_read_params();
    run_for(999);
    EXPECT_EQ(port.writes.size(), 8u);
    EXPECT_EQ(port.writes.back().bytes, frame_bytes(CMD_READ, 8));
    run_for(1);

    EXPECT_EQ(view.statuses.back(), (recording_view::status{1000, "Read parameter:failure\r\n"}));
    const DEVICE_PARAMS& d = session.params();
    EXPECT_EQ(d.model, module.record.model);
    EXPECT_EQ(d.serial_no, module.record.serial_no);
    EXPECT_EQ(d.conv_mode, module.record.conv_mode);
    EXPECT_EQ(d.brp, module.record.brp);
    EXPECT_EQ(d.uart_reserved, module.record.uart_reserved);
    EXPECT_EQ(d.filters[0], module.record.filters[0]);
    EXPECT_EQ(d.filters[1], module.record.filters[1]);
    EXPECT_EQ(d.filters[2], old_entry);
    EXPECT_EQ(d.filters[13], old_entry);
    EXPECT_EQ(view.shown, 0) << "the controls are refreshed only after the last chunk";
    EXPECT_EQ(view.command_buttons, (std::vector<bool>{false, true}));
}

TEST_F(main_session_test, read_and_save_need_an_open_port)
{
    port.open = false;
    session.on_read_params();
    session.on_save_params();
    session.send_bytes(frame_bytes(CMD_READ, 1).data(), 23);
    const std::string notice = "The serial port is not open,please open the serial port first!!!\r\n";
    EXPECT_EQ(view.statuses, (std::vector<recording_view::status>{{0, notice}, {0, notice}, {0, notice}}));
    EXPECT_TRUE(port.writes.empty());
    EXPECT_TRUE(view.command_buttons.empty());
    EXPECT_FALSE(command_timer_running());
    // No command has started: a time-out now names no failure and ends no command.
    session.on_command_timeout();
    EXPECT_EQ(view.statuses.size(), 3u);
    EXPECT_TRUE(view.ended.empty());
    EXPECT_EQ(status_line_text(interface_language::chinese, current_texts.msg_port_not_open),
              "提示->The serial port is not open,please open the serial port first!!!\r\n");
}

TEST_F(main_session_test, send_bytes_says_whether_the_bytes_are_on_their_way)
{
    const bytes f = frame_bytes(CMD_READ, 1);
    EXPECT_TRUE(session.send_bytes(f.data(), f.size()));
    port.full = true;  // the far end has read nothing for long
    EXPECT_FALSE(session.send_bytes(f.data(), f.size()));
    EXPECT_TRUE(view.statuses.empty()) << "a full queue is the caller's to report";
    // A request the link refuses is a lost request: the command ends by its time-out.
    session.on_read_params();
    run_for(1000);
    EXPECT_EQ(view.last_status(), "Read parameter:failure\r\n");
    EXPECT_EQ(port.writes.size(), 1u);
    port.open = false;
    EXPECT_FALSE(session.send_bytes(f.data(), f.size()));
}

TEST_F(main_session_test, a_console_send_says_whether_it_went_out_the_port_was_closed_or_the_line_was_full)
{
    const std::uint8_t text[] = {'A', 'T'};
    struct {
        bool open, full;
        main_session::console_send outcome;
        const char* status;  // what the session itself puts on the status line
    } cases[] = {
        {true, false, main_session::console_send::sent, nullptr},
        {true, true, main_session::console_send::line_full, nullptr},  // the window words it
        {false, false, main_session::console_send::port_not_open,
         "The serial port is not open,please open the serial port first!!!\r\n"},
    };
    for (const auto& c : cases) {
        view.statuses.clear();
        port.open = c.open;
        port.full = c.full;
        EXPECT_EQ(session.send_console_bytes(text, sizeof text), c.outcome) << c.open << c.full;
        if (c.status != nullptr)
            EXPECT_EQ(view.last_status(), c.status);
        else
            EXPECT_TRUE(view.statuses.empty());
    }
}

TEST_F(main_session_test, restart_and_factory_reset_with_the_port_closed_end_by_time_out)
{
    const std::pair<void (main_session::*)(), const char*> cases[] = {
        {&main_session::on_restart, "Restart device:failure\r\n"},
        {&main_session::on_factory_reset, "Reset to Factory setting:failure\r\n"},
    };
    port.open = false;
    for (const auto& [start, failure] : cases) {
        SCOPED_TRACE(failure);
        view.statuses.clear();
        const std::uint64_t t = clock.now();
        (session.*start)();
        EXPECT_EQ(status_line_text(interface_language::english, view.last_status()), "Tips->") << "the cleared line replaces the notice";
        run_for(1000);
        EXPECT_EQ(view.statuses.size(), 3u);
        EXPECT_EQ(view.statuses.back(), (recording_view::status{t + 1000, failure}));
    }
    EXPECT_TRUE(port.writes.empty());
}

// --- Dispatcher -----------------------------------------------------------------------

TEST_F(main_session_test, late_replies_follow_the_mode_in_force)
{
    module.replies_left = 0;
    session.on_read_params();
    run_for(1000);
    ASSERT_EQ(view.last_status(), "Read parameter:failure\r\n");

    CHUNK can = build_chunk(sample_record(), 4);
    deliver(frame_bytes(CMD_REPLY, 4, can.data()));
    EXPECT_EQ(session.params().can_id, 0x12345678u) << "a late read reply is stored";
    EXPECT_EQ(port.writes.back().bytes, frame_bytes(CMD_READ, 5)) << "and the next chunk is asked for";
    EXPECT_TRUE(command_timer_running());
    run_for(1000);

    // A late acknowledgement after a failed save is taken as a read reply of its sub-code.
    session.on_save_params();
    run_for(1000);
    ASSERT_EQ(view.last_status(), "Save parameter:failure\r\n");
    const CHUNK uart = build_chunk(sample_record(), 5);
    deliver(frame_bytes(CMD_REPLY, 5, uart.data()));
    EXPECT_EQ(session.params().uart_reserved, 0x5A);
    EXPECT_EQ(port.writes.back().bytes, frame_bytes(CMD_READ, 6));
}

TEST_F(main_session_test, rejected_write_shows_wrong_cmd_and_ends_by_time_out)
{
    module.replies_left = 0;
    session.on_save_params();
    deliver(frame_bytes(CMD_REPLY, 0));
    EXPECT_EQ(view.boxes, (std::vector<std::pair<std::string, box_caption>>{{"wrong cmd", box_caption::application}}));
    EXPECT_EQ(port.writes.size(), 1u);
    EXPECT_TRUE(in_write_mode());
    run_for(1000);
    EXPECT_EQ(view.last_status(), "Save parameter:failure\r\n");

    deliver(frame_bytes(CMD_REPLY, 0));  // not in write mode: no reply to anything
    EXPECT_EQ(view.boxes.size(), 1u);
}

TEST_F(main_session_test, bad_frames_show_protocol_is_wrong_and_change_nothing)
{
    bytes bad_sum = frame_bytes(CMD_REPLY, 1);
    ++bad_sum[20];
    bytes bad_tail = frame_bytes(CMD_REPLY, 1);
    bad_tail[21] = 'e';
    const bytes short_frame(bad_sum.begin(), bad_sum.begin() + 10);
    for (const bytes& b : {bad_sum, bad_tail, short_frame}) {
        view.boxes.clear();
        deliver(b);
        EXPECT_EQ(view.boxes, (std::vector<std::pair<std::string, box_caption>>{{"protocol is wrong!", box_caption::application}}));
    }
    EXPECT_TRUE(port.writes.empty());
    EXPECT_TRUE(view.statuses.empty());
    EXPECT_TRUE(view.logged.empty());
    EXPECT_EQ(session.params().model, "");
}

TEST_F(main_session_test, two_replies_in_one_delivery_advance_one_step)
{
    module.replies_left = 0;
    session.on_read_params();
    bytes two = frame_bytes(CMD_REPLY, 1);
    const bytes second = frame_bytes(CMD_REPLY, 2);
    two.insert(two.end(), second.begin(), second.end());
    router.on_read(two.data(), two.size());
    ASSERT_EQ(port.writes.size(), 2u);
    EXPECT_EQ(port.writes[1].bytes, frame_bytes(CMD_READ, 2));
    EXPECT_EQ(view.logged, (std::vector<std::pair<bytes, char>>{{second, 'i'}})) << "the second is shown, not acted on";
}

TEST_F(main_session_test, replies_among_other_traffic_are_acted_on_and_the_traffic_is_logged)
{
    bytes corrupt = frame_bytes(CMD_REPLY, 7);
    ++corrupt[20];
    struct CASE {
        const char* what;
        bytes before, after;
    };
    const CASE cases[] = {
        {"text before each reply", text_bytes("CAN 123 08 11 22\r\n"), {}},
        {"text behind each reply", {}, text_bytes("CAN 456 01 FF\r\n")},
        {"text on both sides", text_bytes("abc"), text_bytes("defg!")},
        {"a reply with a bad checksum before it", corrupt, text_bytes("x")},
        {"an 'h' before the head", text_bytes("hh:h"), {}},
    };
    for (const CASE& c : cases) {
        SCOPED_TRACE(c.what);
        module.record = sample_record();
        module.traffic_before = c.before;
        module.traffic_after = c.after;
        view.logged.clear();
        view.ended.clear();
        view.amid_traffic.clear();
        session.on_read_params();
        run_for(1);
        EXPECT_EQ(session.params(), module.record);
        EXPECT_EQ(view.last_status(), "Read parameter:success\r\n");
        EXPECT_EQ(view.ended, (std::vector<std::pair<command_kind, command_outcome>>{{command_kind::read, command_outcome::success}}));
        // Every reply's surroundings reach the console, in the order of the line.
        std::vector<std::pair<bytes, char>> expected;
        for (int reply = 0; reply < 19; ++reply) {
            if (!c.before.empty())
                expected.emplace_back(c.before, 'i');
            if (!c.after.empty())
                expected.emplace_back(c.after, 'i');
        }
        EXPECT_EQ(view.logged, expected);
        EXPECT_TRUE(view.boxes.empty()) << "a bad frame beside a good one is line data, not a box";
        EXPECT_TRUE(view.amid_traffic.empty());
    }
}

TEST_F(main_session_test, a_command_that_times_out_amid_other_traffic_says_so)
{
    const bytes noise = text_bytes("CAN 1A0 08 00 11 22 33\r\n");
    module.replies_left = 0;
    router.on_read(noise.data(), noise.size());  // before any command: not counted

    // Text pieces that start with 'h' are held as a frame's start and never shown; they count.
    const bytes hidden = text_bytes("he said");
    struct CASE {
        void (main_session::*start)();
        command_kind kind;
        bytes traffic;
        int pieces;  // of that traffic while the command waits
    };
    const CASE cases[] = {
        {&main_session::on_read_params, command_kind::read, noise, 3},
        {&main_session::on_save_params, command_kind::save, noise, 1},
        {&main_session::on_restart, command_kind::restart, noise, 2},
        {&main_session::on_factory_reset, command_kind::factory_reset, hidden, 2},
        {&main_session::on_read_params, command_kind::read, noise, 0},
    };
    for (const CASE& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.kind));
        view.amid_traffic.clear();
        view.ended.clear();
        (session.*c.start)();
        for (int i = 0; i < c.pieces; ++i) {
            run_for(100);
            router.on_read(c.traffic.data(), c.traffic.size());
        }
        const std::size_t carried = c.traffic.size() * static_cast<std::size_t>(c.pieces);
        EXPECT_EQ(session.line_data_during_command(), carried);
        run_for(1000);
        ASSERT_EQ(view.ended.size(), 1u);
        EXPECT_EQ(view.ended[0].second, command_outcome::timed_out);
        if (c.pieces == 0)
            EXPECT_TRUE(view.amid_traffic.empty()) << "a quiet line has nothing to say";
        else
            EXPECT_EQ(view.amid_traffic, (std::vector<std::pair<command_kind, std::size_t>>{{c.kind, carried}}));
    }

    EXPECT_EQ(traffic_failure_text(command_kind::read, 1843, interface_language::english),
              "Read parameter:failure (1843 other bytes on the line: retry, or stop that traffic)\r\n");
    lang::fill_chinese(current_texts);
    EXPECT_EQ(traffic_failure_text(command_kind::save, 27, interface_language::chinese),
              "保存参数：失败（线路上另有 27 字节其他数据：请重试，或停止该通信）\r\n");
}

TEST_F(main_session_test, identity_reply_while_idle_starts_a_read)
{
    CHUNK model{};
    std::memcpy(model.data(), "XY", 2);
    deliver(frame_bytes(CMD_REPLY, 1, model.data()));
    EXPECT_EQ(session.params().model, "XY");
    ASSERT_EQ(port.writes.size(), 1u);
    EXPECT_EQ(port.writes[0].bytes, frame_bytes(CMD_READ, 2));
    EXPECT_TRUE(command_timer_running());
}

TEST_F(main_session_test, text_from_the_module_goes_to_the_console_log)
{
    const std::string text = "OK\r\n";
    router.on_read(reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
    ASSERT_EQ(view.logged.size(), 1u);
    EXPECT_EQ(view.logged[0], std::make_pair(bytes(text.begin(), text.end()), 'i'));
    EXPECT_TRUE(port.writes.empty());
    EXPECT_TRUE(view.statuses.empty());
    EXPECT_TRUE(view.boxes.empty());
}

TEST_F(main_session_test, acknowledgements_outside_write_mode_do_nothing)
{
    for (std::uint8_t sub : {SUB_RESTART, SUB_FACTORY_RESET, SUB_COMMIT, UPG_ENTER})
        deliver(frame_bytes(CMD_REPLY, sub));
    deliver(frame_bytes(CMD_WRITE, 1));  // not a reply
    EXPECT_TRUE(port.writes.empty());
    EXPECT_TRUE(view.statuses.empty());
    EXPECT_TRUE(view.boxes.empty());
    EXPECT_TRUE(view.ended.empty());
    EXPECT_FALSE(command_timer_running());
}

TEST_F(main_session_test, upgrade_entry_during_a_write_only_shows_the_notice)
{
    module.replies_left = 0;
    session.on_restart();
    deliver(frame_bytes(CMD_REPLY, UPG_ENTER));
    EXPECT_EQ(view.last_status(), "Entering upgrade mode!！！\r\n");
    EXPECT_TRUE(command_timer_running());
    EXPECT_TRUE(in_write_mode()) << "the restart still waits for its acknowledgement";
    EXPECT_EQ(port.writes.size(), 1u);
}

TEST_F(main_session_test, deliveries_are_ignored_in_upgrade_mode)
{
    router.set_upgrade_mode(true);
    const bytes text = {'O', 'K'};
    deliver(text);
    deliver(frame_bytes(CMD_REPLY, 1));
    bytes bad = frame_bytes(CMD_REPLY, 1);
    ++bad[20];
    deliver(bad);
    EXPECT_TRUE(view.logged.empty());
    EXPECT_TRUE(port.writes.empty());
    EXPECT_TRUE(view.boxes.empty());
}

// --- A line list changed while the port is open -----------------------------------------

TEST_F(main_session_test, a_line_list_changed_while_open_sets_the_line_at_once_and_auto_waits)
{
    using change = main_session::line_change;
    const struct {
        const char* what;
        bool open;
        PC_LINE opened_with;  // the top row when the port opened
        PC_LINE now;          // the top row after the user's choice
        bool rate_list;       // the choice was made in the rate list
        change expected;
        std::vector<LINE_SETTINGS> setups_after_opening;
    } cases[] = {
        {"a fixed rate", true, {false, {115200, 8, 0, 0}}, {false, {9600, 8, 0, 0}}, true, change::applied,
         {{9600, 8, 0, 0}}},
        {"parity with a fixed rate", true, {false, {9600, 8, 0, 0}}, {false, {9600, 8, 2, 0}}, false,
         change::applied, {{9600, 8, 2, 0}}},
        {"stop bits while AUTO shows: the rate stays the one the line has", true, {false, {4800, 8, 0, 0}},
         {true, {0, 8, 0, 2}}, false, change::applied, {{4800, 8, 0, 2}}},
        {"AUTO picked", true, {false, {9600, 8, 0, 0}}, {true, {0, 8, 0, 0}}, true, change::auto_at_next_opening, {}},
        {"port closed", false, {false, {9600, 8, 0, 0}}, {false, {19200, 8, 0, 0}}, true, change::port_closed, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        port.open = true;
        view.pc = c.opened_with;
        session.on_port_opened();
        port.open = c.open;
        const std::size_t setups = port.setups.size();
        view.pc = c.now;
        EXPECT_EQ(session.on_line_changed(c.rate_list), c.expected);
        std::vector<LINE_SETTINGS> after;
        for (std::size_t i = setups; i < port.setups.size(); ++i)
            after.push_back(port.setups[i].second);
        EXPECT_EQ(after, c.setups_after_opening);
        EXPECT_TRUE(port.writes.empty()) << "nothing is sent";
    }
}

TEST_F(main_session_test, a_fixed_rate_chosen_during_a_probe_ends_it_at_that_rate)
{
    module.replies_left = 0;
    view.pc = {true, {0, 8, 0, 0}};
    session.on_port_opened();
    run_for(500);  // two probes out
    ASSERT_EQ(port.writes.size(), 2u);
    view.pc = {false, {57600, 8, 0, 0}};
    EXPECT_EQ(session.on_line_changed(true), main_session::line_change::applied);
    EXPECT_FALSE(session.probe_active());
    EXPECT_EQ(view.open_button.back(), true);
    EXPECT_EQ(port.setups.back().second, (LINE_SETTINGS{57600, 8, 0, 0}));
    run_for(10000);
    EXPECT_EQ(port.writes.size(), 2u) << "no more probes";
    EXPECT_EQ(port.setups.back().second, (LINE_SETTINGS{57600, 8, 0, 0}));
    EXPECT_EQ(session.main_line_settings().baud, 57600);
}

// --- The identity check of a reopened port ---------------------------------------------

TEST_F(main_session_test, the_identity_is_known_once_a_read_got_chunk_2)
{
    module.record = sample_record();
    view.pc = {true, {0, 8, 0, 0}};
    session.on_port_opened();
    run_for(200);  // the probe finds the model only
    ASSERT_EQ(view.probes.size(), 1u);
    EXPECT_FALSE(session.identity_read().has_value());
    module.replies_left = 2;
    session.on_read_params();
    run_for(1000);
    ASSERT_TRUE(session.identity_read().has_value());
    EXPECT_EQ(*session.identity_read(), (MODULE_IDENTITY{"CVL-CAN232", {0x01, 0x02, 0x0A, 0x0B, 0x0C, 0xFF}}));
}

TEST_F(main_session_test, the_identity_check_asks_for_chunks_1_and_2_and_says_who_is_there)
{
    const DEVICE_PARAMS read_before = sample_record();
    auto other_model = read_before;
    other_model.model = "CVL-CAN485";
    auto other_serial = read_before;
    other_serial.serial_no[5] = 0xFE;
    auto other_version = read_before;
    other_version.fw_version = "V2.0";  // a firmware upgrade keeps the module the same one
    const struct {
        const char* what;
        DEVICE_PARAMS there;
        int replies;
        identity_check outcome;
        std::size_t requests;
        std::uint64_t ends_at;
    } cases[] = {
        {"the same module", read_before, 2, identity_check::same, 2, 0},
        {"the same module, new firmware", other_version, 2, identity_check::same, 2, 0},
        {"another model", other_model, 2, identity_check::other, 2, 0},
        {"another serial number", other_serial, 2, identity_check::other, 2, 0},
        {"no answer", read_before, 0, identity_check::unanswered, 1, 1000},
        {"no answer to chunk 2", read_before, 1, identity_check::unanswered, 2, 1000},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        module.record = read_before;
        module.replies_left = 1000;
        session.on_read_params();
        run_for(1);
        ASSERT_TRUE(session.identity_read().has_value());
        const MODULE_IDENTITY expected = *session.identity_read();
        const DEVICE_PARAMS record = session.params();
        view.identity_checks.clear();
        view.identity_checked_at.clear();
        view.command_buttons.clear();
        const int shown = view.shown;
        const std::size_t statuses = view.statuses.size();
        const std::size_t first = port.writes.size();
        const std::uint64_t start = clock.now();

        module.record = c.there;
        module.replies_left = c.replies;
        session.check_identity(expected);
        EXPECT_TRUE(session.identity_check_running());
        run_for(1500);
        ASSERT_EQ(port.writes.size(), first + c.requests);
        EXPECT_EQ(port.writes[first].bytes, frame_bytes(CMD_READ, 1));
        if (c.requests == 2) {
            EXPECT_EQ(port.writes[first + 1].bytes, frame_bytes(CMD_READ, 2));
        }
        ASSERT_EQ(view.identity_checks.size(), 1u);
        EXPECT_EQ(view.identity_checks[0].first, c.outcome);
        const MODULE_IDENTITY found = view.identity_checks[0].second;
        EXPECT_EQ(found, c.outcome == identity_check::unanswered ? MODULE_IDENTITY{} : identity_of(c.there));
        EXPECT_FALSE(session.identity_check_running());
        EXPECT_FALSE(command_timer_running());
        EXPECT_EQ(view.command_buttons, (std::vector<bool>{false, true}));
        // The record, the controls and the status line are the window's business.
        EXPECT_EQ(session.params(), record);
        EXPECT_EQ(view.shown, shown);
        EXPECT_EQ(view.statuses.size(), statuses);
        EXPECT_EQ(*session.identity_read(), expected);
        EXPECT_EQ(view.identity_checked_at[0], start + c.ends_at);
    }
}

TEST_F(main_session_test, with_the_model_known_the_identity_check_asks_for_chunk_2_alone)
{
    module.record = sample_record();
    session.on_read_params();
    run_for(1);
    const MODULE_IDENTITY expected = *session.identity_read();
    const std::size_t first = port.writes.size();
    session.check_identity({}, true);
    run_for(1500);
    ASSERT_EQ(port.writes.size(), first + 1);
    EXPECT_EQ(port.writes[first].bytes, frame_bytes(CMD_READ, 2));
    ASSERT_EQ(view.identity_checks.size(), 1u);
    EXPECT_EQ(view.identity_checks[0].first, identity_check::other) << "no module has an empty identity";
    EXPECT_EQ(view.identity_checks[0].second, expected) << "the model read before, the serial number now";
    EXPECT_EQ(session.identity_found().fw_version, sample_record().fw_version);
}

TEST_F(main_session_test, a_command_that_waited_on_the_lost_port_ends_before_the_identity_check)
{
    module.record = sample_record();
    session.on_read_params();
    run_for(1);
    const MODULE_IDENTITY expected = *session.identity_read();
    module.replies_left = 0;  // the port goes while a save waits for its first acknowledgement
    view.form = sample_record();
    session.on_save_params();
    run_for(300);
    view.ended.clear();
    module.replies_left = 2;
    session.check_identity(expected);
    EXPECT_EQ(view.ended, (std::vector<std::pair<command_kind, command_outcome>>{{command_kind::save, command_outcome::timed_out}}));
    EXPECT_EQ(view.last_status(), "Save parameter:failure\r\n");
    EXPECT_FALSE(in_write_mode());
    run_for(1);
    ASSERT_EQ(view.identity_checks.size(), 1u);
    EXPECT_EQ(view.identity_checks[0].first, identity_check::same);
    run_for(2000);
    EXPECT_EQ(view.ended.size(), 1u) << "the save's time-out does not come again";
}

TEST_F(main_session_test, closing_the_port_ends_the_identity_check_without_a_verdict)
{
    module.record = sample_record();
    session.on_read_params();
    run_for(1);
    module.replies_left = 0;
    view.command_buttons.clear();
    session.check_identity(*session.identity_read());
    run_for(300);
    session.on_port_closing();
    EXPECT_FALSE(session.identity_check_running());
    EXPECT_FALSE(command_timer_running());
    EXPECT_EQ(view.command_buttons, (std::vector<bool>{false, true}));
    run_for(2000);
    EXPECT_TRUE(view.identity_checks.empty());
    // With the port closed there is nothing to check.
    port.open = false;
    session.check_identity(*session.identity_read());
    EXPECT_FALSE(session.identity_check_running());
}

}  // namespace
}  // namespace corvel
