// corvel: the command-line front end of Corvel_cfg, on the same core, serial link and
// timers as the window.
#include <QCoreApplication>

#include <exception>
#include <iostream>
#include <string>
#include <vector>

#include "lang/lang.hpp"
#include "tools/corvel/commands.hpp"
#include "tools/corvel/console.hpp"
#include "tools/corvel/fleet_run.hpp"
#include "tools/corvel/interrupts.hpp"
#include "tools/corvel/options.hpp"
#include "tools/corvel/run_result.hpp"
#include "tools/corvel/standard_output.hpp"

namespace {

// Whether the command line asks for JSON, read before the options are understood: a run
// refused for a bad option answers in JSON too.
bool json_asked(const std::vector<std::string>& args)
{
    for (const std::string& a : args) {
        if (a == "--")
            return false;
        if (a == "--json")
            return true;
    }
    return false;
}

int run(int argc, char** argv)
{
    using namespace corvel;
    using namespace corvel::cli;
    prepare_console();
    QCoreApplication app(argc, argv);
    const std::vector<std::string> args(argv + 1, argv + argc);
    std::string error;
    const std::optional<OPTIONS> options = parse_options(args, error);
    if (!options) {
        keep_message({}, error);
        std::cerr << "corvel: " << error << "\nTry 'corvel --help' for more information.\n";
        return end_early(json_asked(args), EXIT_USAGE, REASON_BAD_OPTION);
    }
    if (options->help || options->version) {
        std::string reason;
        if (write_standard_output(options->help ? usage_text() : version_line(), reason))
            return EXIT_DONE;
        std::cerr << "corvel: standard output: " << reason << std::endl;
        return EXIT_USAGE;
    }
    lang::fill_english(current_texts);
    const COMMAND* command = find_command(options->command);
    if (command->prepare)
        if (const int status = command->prepare(*options); status != EXIT_DONE)
            return end_early(options->json, status, command->refusal);
    // Commands about the ports, not a module, run here, once.
    if (command->run_here)
        return command->run_here(*options);
    fleet_run run(*command, *options);
    const interrupt_watch watch([&run](int number) { run.interrupt(number); });
    return run.exec();
}

}  // namespace

int main(int argc, char** argv)
{
    // Nothing may leave main as an exception: a failure is a message and an exit status.
    try {
        return run(argc, argv);
    } catch (const std::exception& e) {
        std::cerr << "corvel: an unexpected failure (" << e.what() << ")" << std::endl;
    } catch (...) {
        std::cerr << "corvel: an unexpected failure" << std::endl;
    }
    return corvel::cli::EXIT_USAGE;
}
