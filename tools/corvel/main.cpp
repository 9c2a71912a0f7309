// corvel: the command-line front end of Corvel_cfg, on the same core, serial link and
// timers as the window.
#include <QCoreApplication>

#include <iostream>
#include <string>
#include <vector>

#include "lang/lang.hpp"
#include "tools/corvel/cli_session.hpp"
#include "tools/corvel/commands.hpp"
#include "tools/corvel/options.hpp"

int main(int argc, char** argv)
{
    using namespace corvel;
    using namespace corvel::cli;
    QCoreApplication app(argc, argv);
    const std::vector<std::string> args(argv + 1, argv + argc);
    std::string error;
    const std::optional<OPTIONS> options = parse_options(args, error);
    if (!options) {
        std::cerr << "corvel: " << error << "\n\n" << usage_text();
        return EXIT_USAGE;
    }
    if (options->help) {
        std::cout << usage_text();
        return EXIT_DONE;
    }
    lang::fill_english(current_texts);
    const COMMAND* command = find_command(options->command);
    cli_session session(*options);
    if (command->prepare)
        if (const int status = command->prepare(session, *options); status != EXIT_DONE)
            return status;
    return command->run(session, *options);
}
