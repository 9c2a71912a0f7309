#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <random>
#include <sstream>
#include <string>

#include "app/settings.hpp"
#include "app/settings_keeper.hpp"

namespace corvel {
namespace {

namespace fs = std::filesystem;

#ifdef _WIN32
const std::string eol = "\r\n";
#else
const std::string eol = "\n";
#endif

fs::path utf8_path(const std::string& s) { return fs::path(std::u8string(s.begin(), s.end())); }

// A fresh folder of real files for each test, removed afterwards.
class settings_file : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::random_device random;
        folder = fs::temp_directory_path() / ("corvel_settings_" + std::to_string(random()));
        fs::create_directories(folder);
        file = folder / "Quenby.ini";
    }
    void TearDown() override
    {
        std::error_code ignored;
        fs::remove_all(folder, ignored);
    }

    void write(const std::string& content, const fs::path& where = {})
    {
        std::ofstream out(where.empty() ? file : where, std::ios::binary);
        out << content;
    }
    std::string read(const fs::path& where = {})
    {
        std::ifstream in(where.empty() ? file : where, std::ios::binary);
        std::ostringstream s;
        s << in.rdbuf();
        return s.str();
    }
    SETTINGS load_text(const std::string& content)
    {
        write(content);
        return load_settings(file);
    }

    fs::path folder, file;
};

std::string section() { return "[*****************pc serial****************]" + eol; }

void expect_defaults(const SETTINGS& s)
{
    EXPECT_EQ(s.port, 0);
    EXPECT_EQ(s.baud, 0);
    EXPECT_EQ(s.parity, 0);
    EXPECT_EQ(s.data_bits, 1);
    EXPECT_EQ(s.stop, 0);
    EXPECT_EQ(s.path, "");
    EXPECT_EQ(s.name, "");
    EXPECT_EQ(s.language, "c");
    EXPECT_EQ(s.hex_display, 0);
    EXPECT_EQ(s.hex_send, 0);
}

TEST_F(settings_file, defaults_are_written_as_the_exact_file)
{
    ASSERT_TRUE(save_settings(file, SETTINGS{}));
    EXPECT_EQ(read(), "[*****************pc serial****************]" + eol + "serial=0" + eol +
                          "bitrate=0" + eol + "check=0" + eol + "len=1" + eol + "stop=0" + eol +
                          "path=" + eol + "name=" + eol + "english=c" + eol + "hexrev=0" + eol +
                          "hexsend=0" + eol);
    EXPECT_FALSE(fs::exists(folder / "Quenby.ini.new"));
}

TEST_F(settings_file, missing_file_section_or_keys_give_the_defaults)
{
    expect_defaults(load_settings(file));
    expect_defaults(load_text("[other]" + eol + "serial=5" + eol + "english=e" + eol));
    expect_defaults(load_text("serial=5" + eol + section()));  // a key before any section
    expect_defaults(load_text(section()));
    expect_defaults(load_text(""));
    expect_defaults(load_settings(folder));  // a folder, not a file
}

TEST_F(settings_file, every_value_reads_back_after_a_save)
{
    SETTINGS s;
    s.port = -1;
    s.baud = 16;
    s.parity = 2;
    s.data_bits = 0;
    s.stop = 2;
    s.path = "/home/技术员/固件 新/CAN_V2.bin";
    s.name = "CAN_V2.bin";
    s.language = "e";
    s.hex_display = 1;
    s.hex_send = 1;
    ASSERT_TRUE(save_settings(file, s));
    const SETTINGS back = load_settings(file);
    EXPECT_EQ(back.port, -1);
    EXPECT_EQ(back.baud, 16);
    EXPECT_EQ(back.parity, 2);
    EXPECT_EQ(back.data_bits, 0);
    EXPECT_EQ(back.stop, 2);
    EXPECT_EQ(back.path, s.path);
    EXPECT_EQ(back.name, s.name);
    EXPECT_EQ(back.language, "e");
    EXPECT_EQ(back.hex_display, 1);
    EXPECT_EQ(back.hex_send, 1);
}

TEST_F(settings_file, console_options_live_in_their_own_section_written_only_when_set)
{
    SETTINGS s;
    s.history = 1;
    ASSERT_TRUE(save_settings(file, s));
    const std::string with_options = read();
    EXPECT_EQ(with_options, format_settings(SETTINGS{}) + "[console]" + eol + "milliseconds=0" + eol + "history=1" +
                                eol + "logfile=" + eol + "checksum=" + eol + "repeatms=1000" + eol + "repeatcount=0" +
                                eol + "recordfolder=" + eol);
    s.milliseconds = 1;
    s.log_file = "/home/技术员/总线.log";
    ASSERT_TRUE(save_settings(file, s));
    const SETTINGS back = load_settings(file);
    EXPECT_EQ(back.milliseconds, 1);
    EXPECT_EQ(back.history, 1);
    EXPECT_EQ(back.log_file, s.log_file);

    // The same keys in the classic section are not the console's, and the other way round.
    const SETTINGS crossed =
        load_text(section() + "history=1" + eol + "[Console]" + eol + "hexrev=1" + eol + "MILLISECONDS=1" + eol);
    EXPECT_EQ(crossed.history, 0);
    EXPECT_EQ(crossed.hex_display, 0);
    EXPECT_EQ(crossed.milliseconds, 1);
}

TEST_F(settings_file, the_consoles_checksum_repeat_and_recording_folder_read_back)
{
    SETTINGS s;
    s.checksum = "modbus";
    s.repeat_ms = 10;
    s.repeat_count = 500;
    s.record_folder = "/home/技术员/录制 2024";
    ASSERT_TRUE(save_settings(file, s));
    EXPECT_NE(read().find("[console]" + eol), std::string::npos);
    const SETTINGS back = load_settings(file);
    EXPECT_EQ(back.checksum, "modbus");
    EXPECT_EQ(back.repeat_ms, 10);
    EXPECT_EQ(back.repeat_count, 500);
    EXPECT_EQ(back.record_folder, s.record_folder);
    // Missing keys give the defaults: a repeat every second until stopped, no checksum.
    const SETTINGS defaults = load_text(section() + "[console]" + eol + "history=1" + eol);
    EXPECT_EQ(defaults.repeat_ms, 1000);
    EXPECT_EQ(defaults.repeat_count, 0);
    EXPECT_EQ(defaults.checksum, "");
    // The interval alone changed is enough to write the section.
    SETTINGS interval_only;
    interval_only.repeat_ms = 250;
    EXPECT_NE(format_settings(interval_only).find("repeatms=250"), std::string::npos);
}

TEST_F(settings_file, saved_sends_live_in_their_own_section_and_keep_every_character)
{
    SETTINGS s;
    EXPECT_EQ(format_settings(s).find("saved sends"), std::string::npos) << "none yet, the file as ever";
    s.saved_sends = {
        {"Read 1 register", "01 03 00 00 00 01", true, "modbus"},
        {"  \"Hello\", said = he\\ ", "  AT+ID?\r\n ", false, "none"},  // blanks, quotes, '=', line breaks
        {"中文名", "中文", false, "sum8"},
    };
    remember_rate(s, "COM7", 9600);
    ASSERT_TRUE(save_settings(file, s));
    const std::string written = read();
    EXPECT_NE(written.find("[saved sends]" + eol + "1=hex,modbus,\"Read 1 register\",\"01 03 00 00 00 01\"" + eol +
                           "2=text,none,\"  \\\"Hello\\\", said = he\\\\ \",\"  AT+ID?\\r\\n \"" + eol +
                           "3=text,sum8,\"中文名\",\"中文\"" + eol),
              std::string::npos)
        << written;
    EXPECT_GT(written.find("[saved sends]"), written.find("[auto baud]")) << "the last section";
    const SETTINGS back = load_settings(file);
    EXPECT_EQ(back.saved_sends, s.saved_sends);
    EXPECT_EQ(back.remembered_rates, s.remembered_rates);
    expect_defaults(back);

    // Lines that are no saved send are skipped; the others keep the order of the file, whatever
    // their keys; names and texts are cut at their limits.
    const std::string long_name(SAVED_SEND_NAME_LIMIT + 10, 'n');
    const SETTINGS read_back = load_text(
        section() + "[Saved Sends]" + eol + "9=HEX , xor8 , \"b\" , \"0F\"" + eol + "1=text,none,\"a\"" + eol +
        "2=binary,none,\"a\",\"b\"" + eol + "3=text,none,\"a\",\"\"" + eol + "4=text,none,\"a\",\"b\\x\"" + eol +
        "5=text,none,\"a\",\"b\" tail" + eol + "6=text,crc8,\"" + long_name + "\",\"t\"" + eol);
    EXPECT_EQ(read_back.saved_sends, (std::vector<SAVED_SEND>{{"b", "0F", true, "xor8"},
                                                                {std::string(SAVED_SEND_NAME_LIMIT, 'n'), "t", false, "crc8"}}));

    // At most the list's limit is read.
    std::string many = section() + "[saved sends]" + eol;
    for (std::size_t i = 0; i < SAVED_SENDS_LIMIT + 5; ++i)
        many += std::to_string(i + 1) + "=text,none,\"n\",\"" + std::to_string(i) + "\"" + eol;
    const SETTINGS limited = load_text(many);
    ASSERT_EQ(limited.saved_sends.size(), SAVED_SENDS_LIMIT);
    EXPECT_EQ(limited.saved_sends.back().text, std::to_string(SAVED_SENDS_LIMIT - 1));
}

TEST_F(settings_file, the_profile_folder_lives_in_its_own_section_written_only_when_set)
{
    SETTINGS s;
    EXPECT_EQ(format_settings(s).find("profiles"), std::string::npos) << "no folder yet, the file as ever";
    s.profile_folder = "/home/技术员/现场 配置";
    ASSERT_TRUE(save_settings(file, s));
    EXPECT_EQ(read(), format_settings(SETTINGS{}) + "[profiles]" + eol + "folder=/home/技术员/现场 配置" + eol);
    EXPECT_EQ(load_settings(file).profile_folder, s.profile_folder);

    // Between the console's section and the remembered rates, each only when set.
    s.history = 1;
    remember_rate(s, "COM7", 9600);
    const std::string all = format_settings(s);
    const auto console = all.find("[console]");
    const auto profiles = all.find("[profiles]");
    const auto rates = all.find("[auto baud]");
    EXPECT_TRUE(console < profiles && profiles < rates) << all;
    const SETTINGS back = parse_settings(all);
    EXPECT_EQ(back.profile_folder, s.profile_folder);
    EXPECT_EQ(back.history, 1);
    EXPECT_EQ(back.remembered_rates, s.remembered_rates);

    // Only the section's own key counts.
    EXPECT_EQ(load_text(section() + "folder=/x" + eol + "[Profiles]" + eol + "FOLDER = /y " + eol).profile_folder, "/y");
}

TEST_F(settings_file, remembered_rates_live_in_their_own_section_written_only_when_there_are_some)
{
    SETTINGS s;
    EXPECT_EQ(format_settings(s).find("auto baud"), std::string::npos) << "nothing remembered, the file as ever";
    EXPECT_TRUE(remember_rate(s, "COM33", 9600));
    EXPECT_TRUE(remember_rate(s, "/dev/pts/4", 1200));
    EXPECT_FALSE(remember_rate(s, "com33", 9600)) << "the same port (any case) and rate: nothing changes";
    EXPECT_TRUE(remember_rate(s, "com33", 4800));
    ASSERT_TRUE(save_settings(file, s));
    EXPECT_EQ(read(), format_settings(SETTINGS{}) + "[auto baud]" + eol + "COM33=4800" + eol + "/dev/pts/4=1200" + eol);

    const SETTINGS back = load_settings(file);
    EXPECT_EQ(back.remembered_rates, s.remembered_rates);
    EXPECT_EQ(remembered_rate(back, "Com33"), 4800);
    EXPECT_EQ(remembered_rate(back, "COM34"), 0);
    expect_defaults(back);

    // Names that cannot be keys, and rates that are none, are not kept.
    for (const char* name : {"", " COM1", "COM1 ", "a=b", "line\nbreak", "[x", ";x"})
        EXPECT_FALSE(remember_rate(s, name, 9600)) << name;
    EXPECT_FALSE(remember_rate(s, "COM2", 0));
    EXPECT_FALSE(remember_rate(s, "COM2", -9600));

    // Read like every key: first line wins, names without case, values by their leading number.
    const SETTINGS read_back = load_text(section() + "serial=3" + eol + "[AUTO BAUD]" + eol + " COM5 = 19200 " + eol +
                                         "com5=9600" + eol + "COM6=junk" + eol + "COM7=-5" + eol + "COM8=57600x" + eol);
    EXPECT_EQ(read_back.port, 3);
    EXPECT_EQ(read_back.remembered_rates,
              (std::vector<REMEMBERED_RATE>{{"COM5", 19200}, {"COM8", 57600}}));
}

TEST_F(settings_file, network_ports_live_in_their_own_section_in_order_each_once)
{
    SETTINGS s;
    EXPECT_EQ(format_settings(s).find("network ports"), std::string::npos);
    EXPECT_TRUE(add_network_port(s, "rfc2217://cab3:7003"));
    EXPECT_TRUE(add_network_port(s, "tcp://[::1]:4001"));
    EXPECT_FALSE(add_network_port(s, "RFC2217://CAB3:7003")) << "kept already";
    for (const char* name : {"", "COM40", "/dev/ttyUSB0", " tcp://a:1", "tcp://a:1\nCOM1"})
        EXPECT_FALSE(add_network_port(s, name)) << name;
    ASSERT_TRUE(remember_rate(s, "rfc2217://cab3:7003", 1200));
    ASSERT_TRUE(save_settings(file, s));
    EXPECT_EQ(read(), format_settings(SETTINGS{}) + "[auto baud]" + eol + "rfc2217://cab3:7003=1200" + eol +
                          "[network ports]" + eol + "1=rfc2217://cab3:7003" + eol + "2=tcp://[::1]:4001" + eol);
    const SETTINGS back = load_settings(file);
    EXPECT_EQ(back.network_ports, s.network_ports);
    EXPECT_EQ(remembered_rate(back, "rfc2217://cab3:7003"), 1200);
    // Read in the file's order; what is no network port or twice is dropped.
    EXPECT_EQ(load_text("[Network Ports]" + eol + "2=tcp://b:2" + eol + "1=COM7" + eol + "3=TCP://B:2" + eol +
                        "4= rfc2217://a:1 " + eol)
                  .network_ports,
              (std::vector<std::string>{"tcp://b:2", "rfc2217://a:1"}));
}

TEST_F(settings_file, remembering_one_port_more_than_the_limit_forgets_the_oldest)
{
    SETTINGS s;
    for (std::size_t i = 1; i <= REMEMBERED_RATES_LIMIT + 1; ++i)
        ASSERT_TRUE(remember_rate(s, "COM" + std::to_string(i), 9600));
    ASSERT_EQ(s.remembered_rates.size(), REMEMBERED_RATES_LIMIT);
    EXPECT_EQ(remembered_rate(s, "COM1"), 0);
    EXPECT_EQ(remembered_rate(s, "COM2"), 9600);
    EXPECT_EQ(s.remembered_rates.back().port, "COM" + std::to_string(REMEMBERED_RATES_LIMIT + 1));
}

TEST_F(settings_file, integer_values_read_like_the_profile_functions)
{
    struct {
        const char* value;
        int expected;
    } cases[] = {
        {"300", 300},        {"-1", -1},          {"+5", 5},        {"12abc", 12},
        {"abc", 0},          {"-", 0},            {"- 3", 0},       {"  7  ", 7},
        {"0x10", 0},         {"99999999999", INT_MAX},              {"-99999999999", INT_MIN},
        {"", 1},             {"   ", 1},  // present but empty: the default of data_bits
    };
    for (const auto& c : cases) {
        const SETTINGS s = load_text(section() + "len=" + c.value + eol);
        EXPECT_EQ(s.data_bits, c.expected) << '"' << c.value << '"';
    }
}

TEST_F(settings_file, the_language_keeps_one_whole_character)
{
    struct {
        const char* value;
        const char* expected;
    } cases[] = {
        {"e", "e"}, {"c", "c"}, {"english", "e"}, {"", ""}, {"中文", "中"}, {"😀x", "😀"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(load_text(section() + "english=" + c.value + eol).language, c.expected)
            << '"' << c.value << '"';
}

TEST_F(settings_file, path_and_name_are_cut_at_1023_characters_without_splitting_one)
{
    std::string chinese;
    for (int i = 0; i < 1100; ++i)
        chinese += "固";
    const std::string ascii(1500, 'a');
    const std::string exact(1023, 'b');
    // 1022 ASCII characters, then a four-byte character as the 1023rd, then more.
    const std::string mixed = std::string(1022, 'c') + "😀" + "dd";

    const SETTINGS s = load_text(section() + "path=" + chinese + eol + "name=" + ascii + eol);
    EXPECT_EQ(s.path.size(), 1023u * 3);
    EXPECT_EQ(s.path, chinese.substr(0, 1023 * 3));
    EXPECT_EQ(s.name, ascii.substr(0, 1023));

    EXPECT_EQ(load_text(section() + "path=" + exact + eol).path, exact);
    EXPECT_EQ(load_text(section() + "path=" + mixed + eol).path, std::string(1022, 'c') + "😀");
}

TEST_F(settings_file, names_match_without_case_blanks_are_dropped_and_both_line_ends_read)
{
    const std::string content =
        "\xEF\xBB\xBF"  // a byte-order mark some editors put first
        "[other]\r\n"
        "serial=9\r\n"
        "  [ *****************PC SERIAL**************** ]  \r\n"
        "  SERIAL  =  4  \r\n"
        "Bitrate=3\n"
        "\tstop\t=\t2\t\r\n"
        "serial=8\r\n"  // the first matching key wins
        "path = /tmp/a b.bin \r\n"
        "no equals sign here\r\n"
        "=7\r\n"
        "HexRev=1";  // last line without a line end
    const SETTINGS s = load_text(content);
    EXPECT_EQ(s.port, 4);
    EXPECT_EQ(s.baud, 3);
    EXPECT_EQ(s.stop, 2);
    EXPECT_EQ(s.path, "/tmp/a b.bin");
    EXPECT_EQ(s.hex_display, 1);
    EXPECT_EQ(s.data_bits, 1);
    EXPECT_EQ(s.language, "c");
}

TEST_F(settings_file, a_save_drops_hand_added_keys_and_sections)
{
    write(section() + "serial=3" + eol + "comment=mine" + eol + "[extra]" + eol + "a=b" + eol);
    SETTINGS s = load_settings(file);
    EXPECT_EQ(s.port, 3);
    ASSERT_TRUE(save_settings(file, s));
    SETTINGS expected;
    expected.port = 3;
    EXPECT_EQ(read(), format_settings(expected));
}

TEST_F(settings_file, a_serial_value_beyond_the_list_is_saved_back_as_no_selection)
{
    // The window turns an index outside its list into no selection, saved as -1.
    SETTINGS s = load_text(section() + "serial=300" + eol);
    EXPECT_EQ(s.port, 300);
    s.port = -1;
    ASSERT_TRUE(save_settings(file, s));
    EXPECT_NE(read().find(eol + "serial=-1" + eol), std::string::npos);
}

TEST_F(settings_file, a_failed_save_leaves_the_old_file_untouched)
{
    SETTINGS old;
    old.language = "e";
    ASSERT_TRUE(save_settings(file, old));
    const std::string before = read();

    // The new content cannot be written: its temporary name is taken by a folder.
    fs::create_directories(folder / "Quenby.ini.new" / "inside");
    SETTINGS changed;
    changed.port = 7;
    EXPECT_FALSE(save_settings(file, changed));
    EXPECT_EQ(read(), before);

    // Nor can a file be saved into a folder that does not exist.
    EXPECT_FALSE(save_settings(folder / "missing" / "Quenby.ini", changed));
}

TEST_F(settings_file, an_oversized_file_is_not_read)
{
    const std::string head = section() + "serial=5" + eol;
    std::string content = head + std::string(SETTINGS_FILE_LIMIT - head.size(), ';');
    EXPECT_EQ(load_text(content).port, 5);  // exactly at the limit: read
    content += ';';
    expect_defaults(load_text(content));  // one byte more: as if missing
}

TEST_F(settings_file, the_first_folder_that_can_be_made_and_written_is_the_settings_folder)
{
    write("not a folder", folder / "blocker");
    const fs::path blocked = folder / "blocker" / "velmora";  // a file stands where a folder must be
    const fs::path second = folder / utf8_path("应用数据") / "velmora";
    const fs::path last = folder / "last" / "velmora";
    EXPECT_EQ(first_usable_folder({blocked, second, last}), second);
    EXPECT_TRUE(fs::is_directory(second)) << "made on the way";
    EXPECT_TRUE(fs::is_empty(second)) << "the trial file is gone";
    EXPECT_EQ(first_usable_folder({second, last}), second) << "an existing folder that takes files";
    EXPECT_FALSE(fs::exists(last));
    EXPECT_EQ(first_usable_folder({blocked, blocked / "deeper"}), blocked / "deeper") << "none: the last";
    EXPECT_EQ(first_usable_folder({}), fs::path());
}

#ifndef _WIN32
// Sets an environment variable for one test and puts the old value back.
class scoped_env {
public:
    scoped_env(const char* name, const char* value) : name_(name)
    {
        if (const char* old = std::getenv(name))
            old_ = old;
        if (value != nullptr)
            setenv(name, value, 1);
        else
            unsetenv(name);
    }
    ~scoped_env()
    {
        if (old_)
            setenv(name_, old_->c_str(), 1);
        else
            unsetenv(name_);
    }

private:
    const char* name_;
    std::optional<std::string> old_;
};

TEST_F(settings_file, the_file_lives_in_the_velmora_folder_of_the_user_configuration)
{
    const fs::path home = folder / utf8_path("用户");
    const scoped_env set_home("HOME", home.c_str());
    {
        const scoped_env no_config_home("XDG_CONFIG_HOME", nullptr);
        EXPECT_EQ(settings_directory(), home / ".config" / "velmora");
    }
    {
        const scoped_env relative("XDG_CONFIG_HOME", "relative/config");
        EXPECT_EQ(settings_directory(), home / ".config" / "velmora");
    }
    const fs::path config = folder / utf8_path("配置") / "deeper";
    const scoped_env config_home("XDG_CONFIG_HOME", config.c_str());
    EXPECT_EQ(settings_directory(), config / "velmora");
    EXPECT_EQ(settings_path(), config / "velmora" / "Quenby.ini");
    EXPECT_EQ(ports_directory(), config / "velmora" / "ports");
    {
        const scoped_env ports("CORVEL_PORTS_DIR", "/tmp/some ports");
        EXPECT_EQ(ports_directory(), fs::path("/tmp/some ports"));
        EXPECT_EQ(settings_path(), config / "velmora" / "Quenby.ini");  // the settings stay
    }
    {
        const scoped_env empty_ports("CORVEL_PORTS_DIR", "");
        EXPECT_EQ(ports_directory(), config / "velmora" / "ports");
    }

    ASSERT_FALSE(fs::exists(config));
    ensure_settings_directory();
    EXPECT_TRUE(fs::is_directory(settings_directory()));
    ensure_settings_directory();  // already there: nothing happens

    SETTINGS s;
    s.path = "/媒体/固件.bin";
    ASSERT_TRUE(save_settings(settings_path(), s));
    EXPECT_EQ(load_settings(settings_path()).path, s.path);
}

TEST_F(settings_file, a_folder_that_cannot_be_created_is_ignored)
{
    write("not a folder", folder / "blocker");
    const fs::path config = folder / "blocker" / "config";
    const scoped_env config_home("XDG_CONFIG_HOME", config.c_str());
    ensure_settings_directory();
    EXPECT_FALSE(fs::exists(settings_directory()));
    EXPECT_FALSE(save_settings(settings_path(), SETTINGS{}));
    expect_defaults(load_settings(settings_path()));
}
#endif

// The window's settings for one run: the file read once at start-up, the rates AUTO finds
// answered from memory, and the one write at the close keeping what the command line
// remembered in the file meanwhile, with this run's findings over it.
TEST_F(settings_file, the_window_reads_once_and_its_write_keeps_the_rates_the_command_line_added_meanwhile)
{
    SETTINGS at_start;
    at_start.baud = 5;
    remember_rate(at_start, "COM1", 9600);
    remember_rate(at_start, "COM2", 4800);
    remember_rate(at_start, "COM3", 1200);
    ASSERT_TRUE(save_settings(file, at_start));

    settings_keeper keeper(file);
    EXPECT_EQ(keeper.values().baud, 5);
    keeper.rate_found("COM1", 19200);
    keeper.rate_found("COM3", 1200);  // as the file says: this run's finding all the same
    keeper.rate_found("COM4", 0);     // no rate: nothing
    EXPECT_EQ(keeper.remembered_rate("com1"), 19200) << "this run's finding first";
    EXPECT_EQ(keeper.remembered_rate("COM2"), 4800) << "else the file's at start-up";
    EXPECT_EQ(keeper.remembered_rate("COM4"), 0);

    // Meanwhile `corvel --remember` finds other rates and writes the file.
    SETTINGS by_command_line = load_settings(file);
    remember_rate(by_command_line, "COM1", 115200);
    remember_rate(by_command_line, "COM2", 57600);
    remember_rate(by_command_line, "COM3", 2400);
    remember_rate(by_command_line, "COM9", 38400);
    by_command_line.baud = 9;
    ASSERT_TRUE(save_settings(file, by_command_line));
    EXPECT_EQ(keeper.remembered_rate("COM2"), 4800) << "the file is not read again while the window runs";
    EXPECT_EQ(keeper.values().baud, 5);

    keeper.values().language = "e";
    ASSERT_TRUE(keeper.save());
    const SETTINGS written = load_settings(file);
    EXPECT_EQ(written.baud, 5) << "the window's own values are the window's";
    EXPECT_EQ(written.language, "e");
    EXPECT_EQ(remembered_rate(written, "COM1"), 19200) << "found in this run: over the command line's";
    EXPECT_EQ(remembered_rate(written, "COM3"), 1200);
    EXPECT_EQ(remembered_rate(written, "COM2"), 57600) << "not found in this run: the command line's, the newer";
    EXPECT_EQ(remembered_rate(written, "COM9"), 38400);
}

}  // namespace
}  // namespace corvel
