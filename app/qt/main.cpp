// corvel-cfg: the configuration tool's window. It runs the main window until the user
// closes it; closing saves the settings.
#include <QApplication>
#include <QCommandLineParser>

#include <cstdio>

#include "lang/lang.hpp"
#include "window/qt/corvel_cfgdlg.hpp"

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("corvel-cfg"));
    QApplication::setApplicationDisplayName(corvel::qs(corvel::application_name));
    QApplication::setApplicationVersion(QStringLiteral(CORVEL_VERSION));
    QApplication::setDesktopFileName(QStringLiteral("corvel-cfg"));

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "Configures a CAN-bus to serial-port converter module: opens a serial port, reads and writes the "
        "module's configuration, restarts or resets it, replaces its firmware and sends test data.\n"
        "The window remembers its port settings, language and console options in "
        "$XDG_CONFIG_HOME/velmora/Quenby.ini. Port names COMn follow links in the ports folder "
        "($CORVEL_PORTS_DIR, default beside the settings file)."));
    parser.addHelpOption();
    parser.addVersionOption();
    parser.process(app);  // --help and --version print and exit; an unknown option is refused
    if (!parser.positionalArguments().isEmpty()) {
        std::fprintf(stderr, "corvel-cfg: unexpected argument '%s'; see corvel-cfg --help\n",
                     qPrintable(parser.positionalArguments().first()));
        return 2;
    }

    corvel::CCorvel_cfgDlg window;
    window.show();
    return QApplication::exec();
}
