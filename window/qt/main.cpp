// corvel-cfg: the configuration tool's window. It runs the main window until the user
// closes it; closing saves the settings.
#include <QApplication>
#include <QCommandLineParser>
#include <QStringList>

#include <cstdio>

#include "lang/lang.hpp"
#include "protocol/qt/module_connection.hpp"
#include "window/qt/application_identity.hpp"
#include "window/qt/desktop.hpp"
#include "window/qt/main_window.hpp"

int main(int argc, char** argv)
{
    // The command line first, so that --help and --version work without a display.
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Configures a CAN-bus to serial-port converter module: opens a serial port, reads and writes "
                       "the module's configuration, restarts or resets it, replaces its firmware and sends test "
                       "data.\n") +
        QString::fromStdString(corvel::settings_help_text()));
    const QCommandLineOption help = parser.addHelpOption();
    const QCommandLineOption version = parser.addVersionOption();
    corvel::attach_to_console();
    if (!parser.parse(arguments)) {
        std::fprintf(stderr, "corvel-cfg: %s\nTry 'corvel-cfg --help'.\n", qPrintable(parser.errorText()));
        return 2;
    }
    if (parser.isSet(version)) {
        std::printf("corvel-cfg (Corvel_cfg) %s\n", std::string(corvel::version_text).c_str());
        return std::fflush(stdout) == 0 && !std::ferror(stdout) ? 0 : 2;
    }
    if (parser.isSet(help)) {
        // No application object yet, so the parser does not know the program's name.
        QString text = parser.helpText();
        text.replace(QStringLiteral("<executable_name>"), QStringLiteral("corvel-cfg"));
        std::fputs(qPrintable(text), stdout);
        return std::fflush(stdout) == 0 && !std::ferror(stdout) ? 0 : 2;
    }
    if (!parser.positionalArguments().isEmpty()) {
        std::fprintf(stderr, "corvel-cfg: unexpected argument '%s'\nTry 'corvel-cfg --help'.\n",
                     qPrintable(parser.positionalArguments().first()));
        return 2;
    }
    if (!corvel::display_available()) {
        std::fprintf(stderr,
                     "corvel-cfg: no display (DISPLAY and WAYLAND_DISPLAY are unset): the window needs a desktop "
                     "session; the command line 'corvel' works without one\n");
        return 1;
    }

    QApplication app(argc, argv);
    corvel::set_application_identity();
    QApplication::setApplicationVersion(QStringLiteral(CORVEL_VERSION));  // the project's, as version_text

    corvel::main_window window;
    window.show();
    const int status = QApplication::exec();
    // The window has closed its port: what was queued last goes out before the program ends.
    corvel::module_connection::finish_closes();
    return status;
}
