// corvel's command line as a Linux user types it: options before or after the command,
// --opt=value and --opt value, "--" before a file named like an option, and one clear line
// for every mistake.
#include "tools/corvel/options.hpp"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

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
                             "ports", "doctor", "--port", "--baud", "--data-bits", "--parity", "--stop", "--retries",
                             "--verbose", "--quiet", "--json", "--verify", "--bind", "--remember", "--help",
                             "--version", "CORVEL_PORTS_DIR", "130"})
        EXPECT_NE(help.find(part), std::string::npos) << part;
    EXPECT_EQ(version_line(), "corvel (Corvel_cfg) V1.15\n");
}

}  // namespace
}  // namespace corvel::cli
