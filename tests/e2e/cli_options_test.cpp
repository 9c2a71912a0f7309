// corvel's command line as a Linux user types it: options before or after the command,
// --opt=value and --opt value, "--" before a file named like an option, and one clear line
// for every mistake.
#include "tools/corvel/options.hpp"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <span>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "protocol/device_params.hpp"
#include "tools/common/line_words.hpp"
#include "tools/corvel/commands.hpp"
#include "tools/corvel/port_commands.hpp"

namespace corvel::cli {
namespace {

using ARGS = std::vector<std::string>;

OPTIONS parsed(const ARGS& args)
{
    std::string error;
    const std::optional<OPTIONS> o = parse_options(args, error);
    EXPECT_TRUE(o.has_value()) << ::testing::PrintToString(args) << ": " << error;
    return o.value_or(OPTIONS{});
}

TEST(cli_options, every_spelling_of_the_same_request_gives_the_same_options)
{
    const ARGS spellings[] = {
        {"--port", "COM3", "--baud", "115200", "--stop", "2", "--retries", "3", "save", "cfg.json"},
        {"--port=COM3", "--baud=115200", "--stop=2", "--retries=3", "save", "cfg.json"},
        {"save", "cfg.json", "--port", "COM3", "--baud=115200", "--stop", "2", "--retries", "3"},
        {"save", "--port=COM3", "cfg.json", "--retries=3", "--stop=2", "--baud", "115200"},
        {"--port", "COM3", "--baud=9600", "--baud=115200", "--stop=2", "--retries=3", "save", "--", "cfg.json"},
    };
    for (const ARGS& args : spellings) {
        const OPTIONS o = parsed(args);
        EXPECT_EQ(o.port, "COM3");
        EXPECT_EQ(o.ports, ARGS{"COM3"});
        EXPECT_FALSE(o.auto_baud);
        EXPECT_EQ(o.line, (LINE_SETTINGS{115200, 8, 0, 2}));
        EXPECT_EQ(o.retries, 3u);
        EXPECT_EQ(o.command, "save");
        EXPECT_EQ(o.arguments, ARGS{"cfg.json"});
    }
    // Standard input, and a file whose name starts with a dash after "--".
    EXPECT_EQ(parsed({"save", "-"}).arguments, ARGS{"-"});
    EXPECT_EQ(parsed({"save", "--", "--odd-name.json"}).arguments, ARGS{"--odd-name.json"});
}

TEST(cli_options, several_ports_are_given_one_by_one_or_as_a_list)
{
    struct CASE {
        ARGS args;
        ARGS ports;
    };
    const CASE cases[] = {
        {{"read"}, {"COM1"}},
        {{"--port", "COM33", "--port", "COM34", "read"}, {"COM33", "COM34"}},
        {{"--port=COM33,COM34", "read", "--port", "/dev/ttyACM0"}, {"COM33", "COM34", "/dev/ttyACM0"}},
        {{"--port", "COM34,COM33", "read"}, {"COM34", "COM33"}},  // in the order given
        // Blanks around a name in a list are no part of it, as a person writes a list.
        {{"--port", "COM7, COM9", "read"}, {"COM7", "COM9"}},
        {{"--port= COM7 ,\tCOM9 ", "read"}, {"COM7", "COM9"}},
    };
    for (const CASE& c : cases) {
        const OPTIONS o = parsed(c.args);
        EXPECT_EQ(o.ports, c.ports) << ::testing::PrintToString(c.args);
        EXPECT_EQ(o.port, c.ports.front()) << "port is the first";
    }
    // A path with a comma in its name is one port when it exists.
    const std::string odd = ::testing::TempDir() + "/corvel,odd-port";
    std::FILE* f = std::fopen(odd.c_str(), "w");
    ASSERT_NE(f, nullptr);
    std::fclose(f);
    EXPECT_EQ(parsed({"--port", odd, "read"}).ports, ARGS{odd});
    std::remove(odd.c_str());

    const OPTIONS flags = parsed({"save", "x.json", "--verify", "--json"});
    EXPECT_TRUE(flags.verify);
    EXPECT_TRUE(flags.json);
    EXPECT_FALSE(parsed({"read"}).json);
}

TEST(cli_options, defaults_line_settings_and_how_much_is_said)
{
    const OPTIONS plain = parsed({"read"});
    EXPECT_EQ(plain.port, "COM1");
    EXPECT_TRUE(plain.auto_baud);
    EXPECT_EQ(plain.line, (LINE_SETTINGS{9600, 8, 0, 0}));
    EXPECT_EQ(plain.retries, 0u);
    EXPECT_EQ(plain.talk, verbosity::normal);
    EXPECT_EQ(parsed({"read", "--verbose"}).talk, verbosity::verbose);
    EXPECT_EQ(parsed({"--quiet", "read"}).talk, verbosity::quiet);
    EXPECT_EQ(parsed({"--data-bits=7", "--parity", "EVEN", "--stop", "1.5", "--baud", "auto", "probe"}).line,
              (LINE_SETTINGS{9600, 7, 2, 1}));
    EXPECT_TRUE(parsed({"--baud", "9600", "--baud", "AUTO", "read"}).auto_baud) << "the last one counts";
    EXPECT_TRUE(parsed({"read", "--help"}).help);
    EXPECT_TRUE(parsed({"-h"}).help);
    EXPECT_TRUE(parsed({"--version"}).version);
    // A slow module's reply time-out, in seconds as timeout(1) takes them.
    EXPECT_EQ(plain.timeout_ms, 0u) << "the module's usual second";
    EXPECT_EQ(parsed({"--timeout", "1.5", "read"}).timeout_ms, 1500u);
    EXPECT_EQ(parsed({"restart", "--timeout=2"}).timeout_ms, 2000u);
    EXPECT_FALSE(plain.force);
    EXPECT_TRUE(parsed({"save", "x.json", "--force"}).force);
    EXPECT_TRUE(parsed({"--force", "diff", "x.json"}).force);
}

TEST(cli_options, the_options_of_the_port_commands)
{
    const OPTIONS bind = parsed({"ports", "--bind", "com5", "/dev/ttyUSB0", "--json"});
    EXPECT_EQ(bind.bind, "COM5") << "a port name in any case";
    EXPECT_EQ(bind.arguments, ARGS{"/dev/ttyUSB0"});
    EXPECT_TRUE(bind.json);
    EXPECT_FALSE(bind.port_given);
    EXPECT_TRUE(parsed({"doctor", "--port", "COM1"}).port_given) << "even when it names the default";
    const OPTIONS remember = parsed({"--remember", "read"});
    EXPECT_TRUE(remember.remember);
    EXPECT_TRUE(remember.auto_baud);
    EXPECT_FALSE(parsed({"read"}).remember);
}

TEST(cli_options, every_mistake_gets_one_line_that_says_what_is_wrong)
{
    struct CASE {
        ARGS args;
        const char* error;
    };
    const CASE cases[] = {
        {{}, "no command given"},
        {{"raed"}, "unknown command raed (did you mean read?)"},
        {{"--buad", "9600", "read"}, "unknown option --buad (did you mean --baud?)"},
        {{"-x", "read"}, "unknown option -x (did you mean --"},
        {{"read", "--port"}, "Missing value after '--port'."},
        {{"--port=", "read"}, "--port takes a port name (COMn) or a device path, not \"\""},
        {{"--baud", "12345", "read"}, "--baud takes AUTO or one of 1200, 2400,"},
        {{"--data-bits", "9", "read"}, "--data-bits takes 7 or 8, not \"9\""},
        {{"--parity", "mark", "read"}, "--parity takes none, odd or even, not \"mark\""},
        {{"--stop", "3", "read"}, "--stop takes 1, 1.5 or 2, not \"3\""},
        {{"--retries", "-1", "read"}, "--retries takes a number of retries from 0 to 100, not \"-1\""},
        {{"--retries=101", "read"}, "--retries takes a number of retries from 0 to 100"},
        {{"--retries=2x", "read"}, "--retries takes a number of retries from 0 to 100"},
        {{"--verbose", "--quiet", "read"}, "--verbose and --quiet cannot be used together"},
        {{"save"}, "usage: corvel [OPTION]... save FILE|-"},
        {{"read", "extra"}, "usage: corvel [OPTION]... read"},
        {{"--verbose=yes", "read"}, "Unexpected value after '--verbose'."},
        {{"--port", "COM7,", "read"}, "--port takes a port name (COMn) or a device path, not \"COM7,\""},
        {{"--port", "COM7", "--port", "com7", "read"}, "--port com7 is given twice"},
        {{"--port", "COM7,COM8,COM7", "read"}, "--port COM7 is given twice"},
        {{"--verify", "read"}, "--verify goes with save only"},
        {{"diff"}, "usage: corvel [OPTION]... diff FILE|-"},
        {{"--baud", "9600", "--remember", "read"}, "--remember goes with --baud AUTO"},
        {{"--bind", "COM0", "ports", "x"}, "--bind takes a port name from COM1 to COM255, not \"COM0\""},
        {{"--bind", "/dev/ttyUSB0", "ports", "x"}, "--bind takes a port name from COM1 to COM255"},
        {{"read", "--bind", "COM4"}, "--bind goes with the command ports: corvel ports --bind COM4 DEVICE"},
        {{"ports", "a", "b"}, "usage: corvel [OPTION]... ports [--bind COMn DEVICE]"},
        {{"doctor", "COM3"}, "usage: corvel [OPTION]... doctor"},
        // Each --bind binds one port: two are refused, not reduced to the last.
        {{"ports", "--bind", "COM4", "--bind", "COM5", "/dev/ttyUSB0"}, "--bind is given twice: it binds one port"},
        {{"--timeout", "0", "read"}, "--timeout takes seconds from 0.1 to 60 (such as 2 or 1.5), not \"0\""},
        {{"--timeout", "61", "read"}, "--timeout takes seconds from 0.1 to 60"},
        {{"--timeout", "1s", "read"}, "--timeout takes seconds from 0.1 to 60"},
        {{"--timeout", "nan", "read"}, "--timeout takes seconds from 0.1 to 60"},
        {{"--timeout", "2", "ports"}, "--timeout goes with the commands that talk to a module, not with ports"},
        {{"--force", "read"}, "--force goes with save and diff only"},
    };
    for (const CASE& c : cases) {
        std::string error;
        EXPECT_FALSE(parse_options(c.args, error).has_value()) << ::testing::PrintToString(c.args);
        EXPECT_EQ(error.rfind(c.error, 0), 0u) << error;
        EXPECT_EQ(error.find('\n'), std::string::npos) << error;
    }
}

TEST(cli_options, help_names_every_command_option_variable_and_exit_status)
{
    const std::string help = usage_text();
    for (const char* part : {"probe", "read", "save FILE|-", "diff FILE|-", "restart", "factory-reset", "upgrade FILE",
                             "ports", "doctor", "CORVEL_PORTS_DIR", "130"})
        EXPECT_NE(help.find(part), std::string::npos) << part;
    for (const std::span<const std::string_view> names : {value_option_names(), flag_option_names()})
        for (const std::string_view name : names)
            EXPECT_NE(help.find("--" + std::string(name)), std::string::npos) << name;
    EXPECT_EQ(version_line(), "corvel (Corvel_cfg) V1.15\n");
}

// The doctor's report on a failed opening, with several ports: each line after the port's name,
// but a line that names the port first says it once.
TEST(cli_messages, a_line_that_names_its_port_is_not_led_by_the_name_again)
{
    struct CASE {
        const char* report;
        const char* label;
        const char* printed;
    } cases[] = {
        {"COM9 (/dev/pts/4) is in use by another program.\n    kill 42\n", "COM9",
         "corvel: COM9 (/dev/pts/4) is in use by another program.\n    kill 42\n"},
        {"COM9: no such device.\n", "COM9", "corvel: COM9: no such device.\n"},
        {"Nothing answers.\n", "COM9", "corvel: COM9: Nothing answers.\n"},
        {"COM91 is another port.\n", "COM9", "corvel: COM9: COM91 is another port.\n"},
        {"COM9 (/dev/pts/4) is in use.\n", "", "corvel: COM9 (/dev/pts/4) is in use.\n"},
    };
    for (const CASE& c : cases)
        EXPECT_EQ(prefixed(c.report, c.label), c.printed) << c.report;
}

// --- The shell completion -----------------------------------------------------------------

// The words of `local NAME="..."` in the completion script.
std::vector<std::string> script_words(const std::string& script, const std::string& name)
{
    const std::string lead = "local " + name + "=\"";
    const std::size_t start = script.find(lead);
    EXPECT_NE(start, std::string::npos) << name;
    if (start == std::string::npos)
        return {};
    const std::size_t end = script.find('"', start + lead.size());
    std::istringstream words(script.substr(start + lead.size(), end - start - lead.size()));
    return {std::istream_iterator<std::string>(words), std::istream_iterator<std::string>()};
}

std::string completion_script()
{
    std::ifstream in(CORVEL_COMPLETION_SCRIPT);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The shipped completion offers what corvel takes, no more and no less, so that it cannot
// fall behind the program.
TEST(cli_completion, the_script_lists_the_programs_own_commands_options_and_values)
{
    const std::string script = completion_script();
    ASSERT_FALSE(script.empty()) << CORVEL_COMPLETION_SCRIPT;
    std::vector<std::string> commands_of_program;
    for (const COMMAND& c : commands())
        commands_of_program.emplace_back(c.name);
    EXPECT_EQ(script_words(script, "commands"), commands_of_program);
    for (const auto& [list, names] : {std::pair{"value_options", value_option_names()},
                                      std::pair{"flag_options", flag_option_names()}}) {
        std::vector<std::string> options;
        for (const std::string_view name : names)
            options.push_back("--" + std::string(name));
        EXPECT_EQ(script_words(script, list), options) << list;
    }
    std::vector<std::string> rates{"AUTO"};
    for (const std::uint32_t rate : UART_RATES)
        rates.push_back(std::to_string(rate));
    EXPECT_EQ(script_words(script, "baud_words"), rates);
    auto words = [](std::span<const std::string_view> list) { return std::vector<std::string>(list.begin(), list.end()); };
    EXPECT_EQ(script_words(script, "parity_words"), words(parity_words()));
    EXPECT_EQ(script_words(script, "data_bits_words"), words(data_bits_words()));
    EXPECT_EQ(script_words(script, "stop_words"), words(stop_bits_words()));
    std::vector<std::string> checksums;
    for (const SEND_CHECKSUM_KIND& kind : SEND_CHECKSUM_KINDS)
        checksums.emplace_back(kind.name);
    EXPECT_EQ(script_words(script, "checksum_words"), checksums);
    for (const std::string& word : script_words(script, "checksum_words"))
        EXPECT_TRUE(parsed({"send", "41", "--checksum", word}).command == "send") << word;
    // Every value offered is one corvel takes.
    for (const auto& [option, list] : {std::pair{"--baud", "baud_words"}, std::pair{"--parity", "parity_words"},
                                       std::pair{"--data-bits", "data_bits_words"}, std::pair{"--stop", "stop_words"}})
        for (const std::string& word : script_words(script, list))
            EXPECT_TRUE(parsed({option, word, "probe"}).command == "probe") << option << " " << word;
}

// What bash offers for a command line typed so far (the words, the last one being completed).
std::string completed(const std::vector<std::string>& typed)
{
    std::string words;
    for (const std::string& w : typed)
        words += " '" + w + "'";
    const std::string command = "bash --norc --noprofile -c 'source " + std::string(CORVEL_COMPLETION_SCRIPT) +
                                "; COMP_WORDS=(" + words.substr(1) + "); COMP_CWORD=" +
                                std::to_string(typed.size() - 1) + "; _corvel; echo \"${COMPREPLY[*]}\"' 2>&1";
    std::FILE* pipe = ::popen(command.c_str(), "r");
    if (pipe == nullptr)
        return "(bash did not run)";
    std::string out;
    char buffer[256];
    while (std::fgets(buffer, sizeof buffer, pipe) != nullptr)
        out += buffer;
    ::pclose(pipe);
    if (!out.empty() && out.back() == '\n')
        out.pop_back();
    return out;
}

TEST(cli_completion, bash_completes_commands_options_and_their_values)
{
    struct CASE {
        std::vector<std::string> typed;
        const char* offered;
    };
    const CASE cases[] = {
        {{"corvel", "--b"}, "--baud --bind"},
        {{"corvel", "--port", "COM7", "re"}, "read restart"},
        {{"corvel", "--baud", "11"}, "115200"},
        {{"corvel", "--baud", "=", "2"}, "2400 230400 256000"},  // --baud=2, as bash breaks it
        {{"corvel", "--parity", ""}, "none odd even"},
        {{"corvel", "--stop", "1"}, "1 1.5"},
        {{"corvel", "read", "--j"}, "--json"},
        {{"corvel", "--timeout", "2", "fa"}, "factory-reset"},
        {{"corvel", "send", "0103", "--checksum", "c"}, "ccitt-false crc8"},
        {{"corvel", "send", "--rep"}, "--repeat-ms"},
        {{"corvel", "--count", "3", "se"}, "send"},
    };
    for (const CASE& c : cases)
        EXPECT_EQ(completed(c.typed), c.offered) << ::testing::PrintToString(c.typed);
}

}  // namespace
}  // namespace corvel::cli
