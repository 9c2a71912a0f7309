// Recordings of real runs: corvel --record against the virtual module (one port and several),
// the recordings read back by tshark with the Wireshark dissector (the fields of a read, a
// save and an upgrade, checksums checked, data that is no frame), and corvel-vmodule --replay
// answering corvel read as the recorded module did.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "programs.hpp"
#include "protocol/pcap_file.hpp"
#include "protocol/traffic_record.hpp"

namespace corvel::test {
namespace {

using nlohmann::json;
namespace fs = std::filesystem;
json read_json(const temp_home& home, const ARGS& args)
{
    const RUN r = run_corvel(home, args);
    EXPECT_EQ(r.status, 0) << r.err;
    return json::parse(r.out, nullptr, false);
}

std::string slurp(const fs::path& p)
{
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

std::optional<std::string> tshark_program()
{
    const char* path = std::getenv("PATH");
    std::stringstream dirs(path != nullptr ? path : "/usr/bin:/bin");
    for (std::string dir; std::getline(dirs, dir, ':');)
        if (!dir.empty() && ::access((fs::path(dir) / "tshark").c_str(), X_OK) == 0)
            return (fs::path(dir) / "tshark").string();
    return std::nullopt;
}

#define NEED_TSHARK()                                                                                           \
    if (!tshark_program())                                                                                      \
    GTEST_SKIP() << "tshark is not installed (Debian package tshark): the Wireshark dissector is not tested"

// One record as tshark shows it: each field asked for, its values in order (a record may hold
// several frames).
using ROW = std::map<std::string, std::vector<std::string>>;

// tshark run to its end as the tests run corvel, with a home of its own (no one's own plugins
// or preferences): corvel_process's wrapper is a shell that runs tshark with the arguments
// instead of corvel.
RUN run_tshark(temp_home& home, const ARGS& args)
{
    home.set_variable("HOME", home.path().string());
    return corvel_process(home, args, STREAMS{}, {"/bin/sh", "-c", "exec '" + *tshark_program() + "' \"$@\""}).wait();
}

// tshark over `file` with the dissector, giving each record's `fields`. Fails the test when
// tshark fails or the dissector reports an error on any record.
std::vector<ROW> dissect(temp_home& home, const fs::path& file, const ARGS& fields)
{
    const ARGS common = {"-n", "-r", file.string(), "-X", std::string("lua_script:") + CORVEL_DISSECTOR};
    // The whole tree first: no Lua error, nothing malformed.
    const RUN tree = run_tshark(home, with(common, {"-V"}));
    EXPECT_EQ(tree.status, 0) << tree.err;
    EXPECT_FALSE(has(tree.out, "Lua Error") || has(tree.out, "Malformed") || has(tree.err, "Lua")) << tree.out << tree.err;
    EXPECT_TRUE(has(tree.out, "Corvel converter module")) << tree.out;

    ARGS args = with(common, {"-T", "fields", "-E", "separator=/t", "-E", "occurrence=a", "-E", "aggregator=|"});
    for (const std::string& f : fields)
        args.insert(args.end(), {"-e", f});
    const RUN table = run_tshark(home, args);
    EXPECT_EQ(table.status, 0) << table.err;
    std::vector<ROW> rows;
    std::istringstream lines(table.out);
    for (std::string line; std::getline(lines, line);) {
        ROW row;
        std::istringstream cells(line);
        for (const std::string& f : fields) {
            std::string cell;
            std::getline(cells, cell, '\t');
            std::istringstream values(cell);
            for (std::string v; std::getline(values, v, '|');)
                row[f].push_back(v);
        }
        rows.push_back(row);
    }
    return rows;
}

unsigned long long number_of(const std::string& text) { return std::stoull(text, nullptr, 0); }

// The configuration fields the dissector names as the profile does, by chunk.
const ARGS IDENTITY_FIELDS = {"model", "fw_version", "serial_no"};
const ARGS NUMBER_FIELDS = {"conv_mode",      "conv_direction", "carry_frame_info", "carry_frame_id",
                            "id_offset",      "id_length",      "can_rate_code",    "can_id",
                            "sjw_index",      "tseg1_index",    "tseg2_index",      "frame_type",
                            "filter_enable",  "brp",            "uart_rate_code",   "uart_parity_code",
                            "uart_data_bits", "uart_stop_code", "uart_reserved"};
const ARGS FILTER_FIELDS = {"corvel.filter.number", "corvel.filter.type", "corvel.filter.acceptance",
                            "corvel.filter.mask"};

ARGS dissector_fields()
{
    ARGS fields = {"rtacser.eventtype", "corvel.cmd", "corvel.sub", "corvel.checksum.good", "corvel.ack",
                   "corvel.register_view", "corvel.line.baud", "corvel.line.parity", "corvel.event"};
    for (const std::string& f : IDENTITY_FIELDS)
        fields.push_back("corvel." + f);
    for (const std::string& f : NUMBER_FIELDS)
        fields.push_back("corvel." + f);
    fields.insert(fields.end(), FILTER_FIELDS.begin(), FILTER_FIELDS.end());
    return fields;
}

// Every value of `field` in the records of one direction (0x01 sent, 0x02 received).
ARGS values_of(const std::vector<ROW>& rows, const std::string& field, const std::string& event)
{
    ARGS values;
    for (const ROW& row : rows)
        if (row.contains("rtacser.eventtype") && row.at("rtacser.eventtype").at(0) == event && row.contains(field))
            values.insert(values.end(), row.at(field).begin(), row.at(field).end());
    return values;
}

// The configuration as the dissector shows it in the records of `event`, against `config`
// (a profile as corvel read prints it); `identity` when the identity travels too.
void expect_fields_of(const std::vector<ROW>& rows, const std::string& event, const json& config, bool identity)
{
    for (const std::string& f : IDENTITY_FIELDS) {
        const ARGS v = values_of(rows, "corvel." + f, event);
        if (!identity) {
            EXPECT_TRUE(v.empty()) << f;
            continue;
        }
        ASSERT_EQ(v.size(), 1u) << f;
        EXPECT_EQ(v[0], config[f].get<std::string>()) << f;
    }
    for (const std::string& f : NUMBER_FIELDS) {
        const ARGS v = values_of(rows, "corvel." + f, event);
        ASSERT_EQ(v.size(), 1u) << f;
        EXPECT_EQ(number_of(v[0]), config[f].get<unsigned long long>()) << f << " is " << v[0];
    }
    const ARGS numbers = values_of(rows, "corvel.filter.number", event);
    const ARGS types = values_of(rows, "corvel.filter.type", event);
    const ARGS acceptances = values_of(rows, "corvel.filter.acceptance", event);
    const ARGS masks = values_of(rows, "corvel.filter.mask", event);
    ASSERT_EQ(numbers.size(), 14u);
    ASSERT_EQ(types.size(), 14u);
    for (std::size_t i = 0; i < 14; ++i) {
        const json& filter = config["filters"][number_of(numbers[i])];
        EXPECT_EQ(number_of(numbers[i]), i);
        EXPECT_EQ(number_of(types[i]), filter["type"].get<unsigned long long>()) << "filter " << i;
        EXPECT_EQ(number_of(acceptances[i]), filter["acceptance"].get<unsigned long long>()) << "filter " << i;
        EXPECT_EQ(number_of(masks[i]), filter["mask"].get<unsigned long long>()) << "filter " << i;
    }
}

// A save of a configuration unlike the factory's and a read of it, both recorded: tshark shows
// in the save's write frames and in the read's replies the values the module holds.
TEST(recording_e2e, tshark_shows_the_fields_of_a_recorded_save_and_read)
{
    NEED_TSHARK();
    temp_home home;
    vmodule module(home, {"--model", "CVL-REC-7", "--fw-version", "V2.7", "--serial", "0A1B2C3D4E5F"});
    ASSERT_FALSE(module.device().empty());
    const ARGS line = {"--port", module.device(), "--baud", "9600"};
    json config = read_json(home, with(line, {"read"}));
    ASSERT_TRUE(config.is_object());
    config["can_id"] = "0x18FF50E5";
    config.erase("can_id_hex");
    config["frame_type"] = 4;
    config.erase("frame");
    config["can_rate_code"] = 50;
    config.erase("can_rate");
    config["brp"] = 10;
    config["tseg1_index"] = 11;
    config.erase("register_view");
    config["conv_mode"] = 3;
    config.erase("conv_mode_name");
    config["id_length"] = 2;
    config["filters"][0] = {{"type", 1}, {"acceptance", 0x123}, {"mask", 0x7FF}};
    config["filters"][13] = {{"type", 2}, {"acceptance", 0x1FFFFFFF}, {"mask", 0x1FFF0000}};

    const fs::path save_file = home.path() / "save.pcap";
    const RUN saved = run_corvel(home, with(line, {"--record", save_file.string(), "save", "-"}), config.dump());
    ASSERT_EQ(saved.status, 0) << saved.err;
    const fs::path read_file = home.path() / "read.pcap";
    const json held = read_json(home, with(line, {"--record=" + read_file.string(), "read"}));
    ASSERT_TRUE(held.is_object());
    ASSERT_EQ(held["can_id"], 0x18FF50E5);
    ASSERT_EQ(held["filters"][13]["mask"], 0x1FFF0000);

    const std::vector<ROW> read_rows = dissect(home, read_file, dissector_fields());
    expect_fields_of(read_rows, "0x02", held, true);
    const ARGS view = values_of(read_rows, "corvel.register_view", "0x02");
    ASSERT_EQ(view.size(), 1u);
    EXPECT_EQ(number_of(view[0]), held["register_view"].get<unsigned long long>());

    const std::vector<ROW> save_rows = dissect(home, save_file, dissector_fields());
    // The save reads the record first, then writes it: the fields of its writes are what the
    // module holds afterwards.
    std::vector<ROW> writes;
    for (const ROW& row : save_rows)
        if (row.contains("corvel.cmd") && row.at("corvel.cmd").at(0) == "0x57")
            writes.push_back(row);
    EXPECT_EQ(writes.size(), 18u);  // chunks 3 to 19 and the commit
    expect_fields_of(writes, "0x01", held, false);
    // Every reply to a write is an acknowledgement; no frame of either recording is bad.
    EXPECT_EQ(values_of(save_rows, "corvel.ack", "0x02").size(), 18u);
    for (const std::vector<ROW>* rows : {&read_rows, &save_rows})
        for (const ROW& row : *rows) {
            if (row.contains("corvel.checksum.good")) {
                EXPECT_EQ(row.at("corvel.checksum.good"), ARGS{"1"});
            }
        }
    // The line is a record of its own, before the first frame.
    ASSERT_GE(read_rows.size(), 3u);
    EXPECT_EQ(read_rows[0].at("corvel.event"), ARGS{"open"});
    EXPECT_EQ(read_rows[1].at("corvel.event"), ARGS{"line"});
    EXPECT_EQ(read_rows[1].at("corvel.line.baud"), ARGS{"9600"});
    EXPECT_EQ(read_rows[1].at("corvel.line.parity"), ARGS{"none"});
}

TEST(recording_e2e, tshark_shows_the_blocks_of_a_recorded_upgrade_and_checks_the_firmware_checksum)
{
    NEED_TSHARK();
    temp_home home;
    const fs::path image = home.path() / "image.bin";
    const fs::path received = home.path() / "received.bin";
    ASSERT_EQ(std::system((std::string(CORVEL_VMODULE_PROGRAM) + " --make-image " + image.string() +
                           " --image-size 1000 >/dev/null")
                              .c_str()),
              0);
    vmodule module(home, {"--image-out", received.string()});
    const fs::path file = home.path() / "upgrade.pcap";
    const RUN r = run_corvel(home, {"--port", module.device(), "--baud", "9600", "--record", file.string(), "upgrade",
                                    image.string()});
    ASSERT_EQ(r.status, 0) << r.err;

    const std::vector<ROW> rows =
        dissect(home, file,
                {"rtacser.eventtype", "corvel.cmd", "corvel.sub", "corvel.block.number", "corvel.upgrade.acknowledged",
                 "corvel.upgrade.module_checksum", "corvel.upgrade.blocks_checksum", "corvel.upgrade.checksum_good",
                 "corvel.checksum.good", "corvel.line.baud", "corvel.event"});
    // 1000 bytes: blocks 0 to 7, the last as the last block; each acknowledged with the next number.
    const ARGS numbers = values_of(rows, "corvel.block.number", "0x01");
    EXPECT_EQ(numbers, (ARGS{"0", "1", "2", "3", "4", "5", "6", "7"}));
    EXPECT_EQ(values_of(rows, "corvel.upgrade.acknowledged", "0x02"), (ARGS{"1", "2", "3", "4", "5", "6", "7"}));
    ARGS block_subs;
    for (const ROW& row : rows)
        if (row.contains("corvel.block.number"))
            block_subs.push_back(row.at("corvel.sub").at(0));
    EXPECT_EQ(block_subs, (ARGS{"0x1b", "0x1b", "0x1b", "0x1b", "0x1b", "0x1b", "0x1b", "0x1c"}));
    // The module's checksum is the sum of the blocks sent (the image, its fill included).
    const ARGS reported = values_of(rows, "corvel.upgrade.module_checksum", "0x02");
    ASSERT_EQ(reported.size(), 1u);
    std::ifstream in(received, std::ios::binary);
    unsigned long long sum = 0;
    for (char c; in.get(c);)
        sum += static_cast<unsigned char>(c);
    EXPECT_EQ(number_of(reported[0]), sum);
    EXPECT_EQ(values_of(rows, "corvel.upgrade.blocks_checksum", "0x02"), reported);
    EXPECT_EQ(values_of(rows, "corvel.upgrade.checksum_good", "0x02"), ARGS{"1"});
    // The close and reopen of the start, the switch to 115200 bit/s after the enter reply, and
    // the close at corvel's end once the last frame has gone out.
    ARGS events = values_of(rows, "corvel.event", "0x00");
    EXPECT_EQ(events, (ARGS{"open", "line", "close", "open", "reopen", "line", "line", "line", "line", "close"}));
    EXPECT_EQ(values_of(rows, "corvel.line.baud", "0x00"), (ARGS{"9600", "9600", "115200", "9600", "9600"}));
}

// A reply with a bad checksum and text that is no frame: both shown for what they are.
TEST(recording_e2e, tshark_flags_a_bad_checksum_and_shows_text_as_data)
{
    NEED_TSHARK();
    temp_home home;
    vmodule module(home, {"--baud", "115200", "--corrupt-reply", "2", "--noise", "Hi from the module",
                          "--noise-every-ms", "250"});
    const fs::path file = home.path() / "bad.pcap";
    const RUN r = run_corvel(home, {"--port", module.device(), "--baud", "115200", "--record", file.string(), "read"});
    EXPECT_EQ(r.status, 1) << r.err;  // the read ends by its time-out
    const std::vector<ROW> rows = dissect(home, file, {"rtacser.eventtype", "corvel.checksum.good", "corvel.text"});
    const ARGS good = values_of(rows, "corvel.checksum.good", "0x02");
    EXPECT_EQ(good, (ARGS{"1", "0"}));  // the model's reply, then the corrupted one
    const ARGS texts = values_of(rows, "corvel.text", "0x02");
    EXPECT_TRUE(std::any_of(texts.begin(), texts.end(), [](const std::string& t) { return has(t, "Hi from the module"); }))
        << ::testing::PrintToString(texts);
}

// Several ports: one file each, named after its port, each holding that port's traffic alone.
TEST(recording_e2e, a_fleet_run_records_each_port_into_a_file_of_its_own)
{
    temp_home home;
    vmodule first(home, {"--model", "FIRST"});
    vmodule second(home, {"--model", "SECOND"});
    const fs::path file = home.path() / "fleet.pcap";
    const RUN r = run_corvel(home, {"--port", first.device() + "," + second.device(), "--baud", "9600", "--record",
                                    file.string(), "read"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_FALSE(fs::exists(file));
    for (const auto& [device, model] : {std::pair{first.device(), "FIRST"}, std::pair{second.device(), "SECOND"}}) {
        std::string own = device.substr(1);
        for (char& c : own)
            c = c == '/' ? '_' : c;
        const fs::path path = home.path() / ("fleet-" + own + ".pcap");
        const RECORDING recording = read_recording(path);
        ASSERT_EQ(recording.problem, "") << path;
        ASSERT_FALSE(recording.records.empty());
        const std::vector<TRAFFIC_RECORD>& records = recording.records;
        EXPECT_EQ(std::string(records[0].data.begin(), records[0].data.end()), open_status(device));
        std::size_t sent = 0, received = 0;
        for (const TRAFFIC_RECORD& record : records) {
            sent += record.is(traffic_event::sent);
            received += record.is(traffic_event::received);
        }
        EXPECT_EQ(sent, 19u);
        EXPECT_EQ(received, 19u);
        // The model's reply is this module's.
        const auto reply = std::find_if(records.begin(), records.end(),
                                        [](const TRAFFIC_RECORD& t) { return t.is(traffic_event::received); });
        ASSERT_NE(reply, records.end());
        EXPECT_EQ(std::string(reply->data.begin() + 4, reply->data.begin() + 4 + std::strlen(model)), model);
    }
}

TEST(recording_e2e, a_recording_that_cannot_be_made_stops_the_command_before_it_sends)
{
    temp_home home;
    vmodule module(home, {"--verbose"});
    const RUN r = run_corvel(home, {"--port", module.device(), "--baud", "9600", "--record",
                                    (home.path() / "no-such-folder" / "x.pcap").string(), "read"});
    EXPECT_EQ(r.status, 2);
    EXPECT_TRUE(has(r.err, "--record") && has(r.err, "no-such-folder/x.pcap")) << r.err;
    EXPECT_TRUE(r.out.empty());
    EXPECT_FALSE(has(module.log(), "rx")) << module.log();

    // The command's own file is never replaced by the recording.
    const fs::path profile = home.path() / "profile.json";
    std::ofstream(profile) << R"({"can_id": 291})";
    const RUN own = run_corvel(home, {"--port", module.device(), "--baud", "9600", "--record", profile.string(),
                                      "save", profile.string()});
    EXPECT_EQ(own.status, 2);
    EXPECT_TRUE(has(own.err, "is the file the command reads")) << own.err;
    EXPECT_EQ(slurp(profile), R"({"can_id": 291})");
    EXPECT_FALSE(has(module.log(), "rx")) << module.log();

    const RUN ports = run_corvel(home, {"--record", (home.path() / "p.pcap").string(), "ports"});
    EXPECT_EQ(ports.status, 2);
    EXPECT_TRUE(has(ports.err, "--record goes with a command that talks to a module")) << ports.err;
    EXPECT_FALSE(fs::exists(home.path() / "p.pcap"));
}

// A file system that takes no more (here a limit on the file's size) cuts the recording short:
// the command goes on, and the run ends with status 2 naming the file.
TEST(recording_e2e, a_recording_cut_short_ends_the_run_with_status_2)
{
    temp_home home;
    vmodule module(home, {});
    const fs::path file = home.path() / "cut.pcap";
    STREAMS streams;
    streams.output_path = "/dev/null";  // the limit is on every regular file corvel writes
    corvel_process corvel(home, {"--port", module.device(), "--baud", "9600", "--record", file.string(), "read"},
                          streams, {"/bin/sh", "-c", "trap '' XFSZ; ulimit -f 1; exec \"$0\" \"$@\""});
    const RUN r = corvel.wait();
    EXPECT_EQ(r.status, 2) << r.err;
    EXPECT_TRUE(has(r.err, "Read parameter:success")) << r.err;
    EXPECT_TRUE(has(r.err, "the recording " + file.string() + " is incomplete")) << r.err;
    const RECORDING recording = read_recording(file);
    EXPECT_FALSE(recording.records.empty());
    EXPECT_LE(fs::file_size(file), 1024u);
}

// The replay answers corvel read as the recorded module did: the same configuration comes out,
// at a fixed rate and through AUTO's probe of several rates.
TEST(recording_e2e, a_replay_of_a_recorded_read_gives_the_same_configuration)
{
    temp_home home;
    struct CASE {
        ARGS module;
        ARGS line;
    };
    const std::vector<CASE> cases = {
        {{"--model", "REPLAYED", "--serial", "112233445566"}, {"--baud", "9600"}},
        {{"--model", "FOUND-BY-AUTO", "--baud", "19200"}, {"--baud", "AUTO"}},
    };
    int n = 0;
    for (const CASE& c : cases) {
        const fs::path file = home.path() / ("read" + std::to_string(n++) + ".pcap");
        json recorded;
        {
            vmodule module(home, c.module);
            recorded = read_json(home, with({"--port", module.device(), "--record", file.string(), "read"}, c.line));
        }
        ASSERT_TRUE(recorded.is_object());
        vmodule replay(home, {"--replay", file.string()});
        ASSERT_FALSE(replay.device().empty()) << replay.log();
        const json replayed = read_json(home, with({"--port", replay.device(), "read"}, c.line));
        EXPECT_EQ(replayed, recorded) << file;
        EXPECT_FALSE(has(replay.log(), "differs")) << replay.log();
    }
}

TEST(recording_e2e, a_replay_says_where_the_requests_leave_the_recording)
{
    temp_home home;
    const fs::path file = home.path() / "read.pcap";
    {
        vmodule module(home, {});
        read_json(home, {"--port", module.device(), "--baud", "9600", "--record", file.string(), "read"});
    }
    vmodule replay(home, {"--replay", file.string()});
    const RUN r = run_corvel(home, {"--port", replay.device(), "--baud", "9600", "restart"});
    EXPECT_EQ(r.status, 1) << r.err;  // answered with the model's reply: no acknowledgement
    EXPECT_TRUE(replay.wait_for_log("request 1 differs from the recording: 23 bytes 68 3a 57 18")) << replay.log();

    // A replay takes nothing that shapes a module of its own; a file that is no recording is said.
    const fs::path text = home.path() / "text.pcap";
    std::ofstream(text) << "no recording";
    for (const ARGS& args :
         {ARGS{"--replay", file.string(), "--model", "X"}, ARGS{"--replay", text.string()}, ARGS{"--replay="}}) {
        vmodule bad(home, args);
        EXPECT_TRUE(bad.device().empty());
        EXPECT_TRUE(bad.wait_for_log("corvel-vmodule: ")) << bad.log();
    }
}

}  // namespace
}  // namespace corvel::test
