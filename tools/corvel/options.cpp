#include "tools/corvel/options.hpp"

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QStringList>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <filesystem>
#include <span>
#include <string_view>
#include <vector>

#include "app/settings.hpp"
#include "lang/closest_name.hpp"
#include "lang/lang.hpp"
#include "ports/port_names.hpp"
#include "protocol/code_tables.hpp"
#include "protocol/device_params.hpp"
#include "tools/common/line_words.hpp"
#include "tools/corvel/commands.hpp"
#include "window/send_repeat.hpp"

namespace corvel::cli {

namespace {

// "1200, 2400, ... or 1024000": the rates of the PC-side list.
std::string rate_list()
{
    std::vector<std::string> rates;
    for (const std::uint32_t rate : UART_RATES)
        rates.push_back(std::to_string(rate));
    return words_text(std::vector<std::string_view>(rates.begin(), rates.end()));
}

// The words of a value as the help lists them, "none|odd|even", padded to `width` columns (one
// blank at least).
std::string choice_text(std::span<const std::string_view> words, std::size_t width)
{
    std::string text;
    for (const std::string_view word : words)
        text += (text.empty() ? "" : "|") + std::string(word);
    return text + std::string(text.size() < width ? width - text.size() : 1, ' ');
}

std::string lower(std::string s)
{
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return s;
}

bool parse_baud(const std::string& text, OPTIONS& o)
{
    if (lower(text) == "auto") {
        o.auto_baud = true;
        return true;
    }
    for (const std::uint32_t rate : UART_RATES)
        if (text == std::to_string(rate)) {
            o.auto_baud = false;
            o.line.baud = static_cast<std::int32_t>(rate);
            return true;
        }
    return false;
}

// The options with a value, in the order of the usage text; the flags follow.
const std::string_view VALUE_OPTIONS[] = {"port",  "baud",     "data-bits", "parity",    "stop",  "retries",
                                          "timeout", "bind",  "record",    "text",      "checksum", "repeat-ms",
                                          "count",   "listen-ms"};
// The options that go with send only.
const std::string_view SEND_OPTIONS[] = {"text", "checksum", "repeat-ms", "count", "listen-ms"};

// A whole number from `low` to `high`, nothing else.
std::optional<unsigned> number_in(const std::string& text, unsigned low, unsigned high)
{
    unsigned n = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), n);
    if (text.empty() || ec != std::errc() || end != text.data() + text.size() || n < low || n > high)
        return std::nullopt;
    return n;
}

// "none, modbus, ccitt-false, sum8, xor8 or crc8"
std::string checksum_names()
{
    std::string text;
    for (const SEND_CHECKSUM_KIND& kind : SEND_CHECKSUM_KINDS)
        text += std::string(kind.name) + (kind.kind == SEND_CHECKSUM_KINDS.back().kind ? ""
                                          : &kind == &SEND_CHECKSUM_KINDS[SEND_CHECKSUM_KINDS.size() - 2] ? " or "
                                                                                                         : ", ");
    return text;
}
const std::string_view FLAG_OPTIONS[] = {"remember", "verbose", "quiet", "json", "verify", "force", "help", "version"};

// Blanks and tabs at the ends of a name in a list ("COM7, COM9").
std::string trimmed(const std::string& text)
{
    const std::size_t first = text.find_first_not_of(" \t");
    if (first == std::string::npos)
        return {};
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

// Seconds, decimals allowed ("1.5"), as milliseconds; none for anything else.
std::optional<unsigned> milliseconds_of(const std::string& text)
{
    double seconds = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), seconds);
    if (text.empty() || ec != std::errc() || end != text.data() + text.size() || !std::isfinite(seconds))
        return std::nullopt;
    const double ms = std::round(seconds * 1000.0);
    if (ms < MIN_TIMEOUT_MS || ms > MAX_TIMEOUT_MS)
        return std::nullopt;
    return static_cast<unsigned>(ms);
}

// Two port names for one port: the same COMn in any case, or the same text.
bool same_port(const std::string& a, const std::string& b)
{
    const int number = com_number(a);
    return number > 0 ? number == com_number(b) : a == b;
}

// Reads one option's value into `o`; false with `error` set when the value is not one it takes.
bool take_value(std::string_view name, const std::string& v, OPTIONS& o, std::string& error)
{
    auto refuse = [&](const std::string& what) {
        error = "--" + std::string(name) + " takes " + what + ", not \"" + v + "\"";
        return false;
    };
    if (name == "port") {
        // "COM7,COM8" names two ports, unless the whole value is a file (a device path may
        // hold a comma).
        std::error_code ec;
        const bool whole = v.find(',') == std::string::npos || std::filesystem::exists(v, ec);
        std::size_t start = 0;
        do {
            const std::size_t comma = whole ? std::string::npos : v.find(',', start);
            const std::string piece = v.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
            const std::string port = whole ? piece : trimmed(piece);
            if (port.empty())
                return refuse("a port name (COMn) or a device path");
            for (const std::string& given : o.ports)
                if (same_port(given, port)) {
                    error = "--port " + port + " is given twice";
                    return false;
                }
            o.ports.push_back(port);
            start = comma == std::string::npos ? std::string::npos : comma + 1;
        } while (start != std::string::npos);
        o.port = o.ports.front();
        o.port_given = true;
    } else if (name == "bind") {
        if (com_number(v) <= 0)
            return refuse("a port name from COM1 to COM" + std::to_string(PORT_COUNT));
        o.bind = com_name(com_number(v));
    } else if (name == "baud") {
        if (!parse_baud(v, o))
            return refuse("AUTO or one of " + rate_list());
    } else if (name == "data-bits") {
        const auto bits = data_bits_of_word(v);
        if (!bits)
            return refuse(words_text(data_bits_words()));
        o.line.data_bits = *bits;
    } else if (name == "parity") {
        const auto parity = parity_of_word(v);
        if (!parity)
            return refuse(words_text(parity_words()));
        o.line.parity = *parity;
    } else if (name == "stop") {
        const auto stop = stop_bits_of_word(v);
        if (!stop)
            return refuse(words_text(stop_bits_words()));
        o.line.stop_bits = *stop;
    } else if (name == "timeout") {
        const std::optional<unsigned> ms = milliseconds_of(v);
        if (!ms)
            return refuse("seconds from 0.1 to " + std::to_string(MAX_TIMEOUT_MS / 1000) + " (such as 2 or 1.5)");
        o.timeout_ms = *ms;
    } else if (name == "record") {
        if (v.empty())
            return refuse("the name of the file to record into");
        o.record = v;
    } else if (name == "retries") {
        const std::optional<unsigned> n = number_in(v, 0, MAX_RETRIES);
        if (!n)
            return refuse("a number of retries from 0 to " + std::to_string(MAX_RETRIES));
        o.retries = *n;
    } else if (name == "text") {
        o.text = v;
    } else if (name == "checksum") {
        const std::optional<send_checksum> kind = checksum_of_name(v);
        if (!kind)
            return refuse(checksum_names());
        o.checksum = *kind;
    } else if (name == "repeat-ms") {
        const std::optional<unsigned> n = number_in(v, REPEAT_MIN_MS, REPEAT_MAX_MS);
        if (!n)
            return refuse("milliseconds from " + std::to_string(REPEAT_MIN_MS) + " to " + std::to_string(REPEAT_MAX_MS));
        o.repeat_ms = *n;
    } else if (name == "count") {
        const std::optional<unsigned> n = number_in(v, 1, REPEAT_COUNT_MAX);
        if (!n)
            return refuse("a number of sends from 1 to " + std::to_string(REPEAT_COUNT_MAX));
        o.count = *n;
    } else if (name == "listen-ms") {
        const std::optional<unsigned> n = number_in(v, 0, MAX_LISTEN_MS);
        if (!n)
            return refuse("milliseconds from 0 to " + std::to_string(MAX_LISTEN_MS));
        o.listen_ms = *n;
    }
    return true;
}

// "unknown option --buad (did you mean --baud?)"
std::string unknown_option_text(const QString& name)
{
    std::vector<std::string_view> names(std::begin(VALUE_OPTIONS), std::end(VALUE_OPTIONS));
    names.insert(names.end(), std::begin(FLAG_OPTIONS), std::end(FLAG_OPTIONS));
    const std::string given = name.toStdString();
    const std::string dashes = given.size() == 1 ? "-" : "--";
    return "unknown option " + dashes + given + " (did you mean --" + closest_name(given, names) + "?)";
}

}  // namespace

std::optional<OPTIONS> parse_options(const std::vector<std::string>& args, std::string& error)
{
    QCommandLineParser parser;
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    parser.setOptionsAfterPositionalArgumentsMode(QCommandLineParser::ParseAsOptions);
    for (const std::string_view name : VALUE_OPTIONS)
        parser.addOption(QCommandLineOption(QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size())),
                                            QString(), QStringLiteral("value")));
    for (const std::string_view name : FLAG_OPTIONS) {
        QStringList names{QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size()))};
        if (name == "help")
            names.prepend(QStringLiteral("h"));
        parser.addOption(QCommandLineOption(names));
    }

    QStringList list{QStringLiteral("corvel")};
    for (const std::string& a : args)
        list << QString::fromLocal8Bit(a.data(), static_cast<qsizetype>(a.size()));
    if (!parser.parse(list)) {
        const QStringList unknown = parser.unknownOptionNames();
        error = unknown.isEmpty() ? parser.errorText().toStdString() : unknown_option_text(unknown.first());
        return std::nullopt;
    }

    OPTIONS o;
    if (parser.isSet(QStringLiteral("help"))) {
        o.help = true;
        return o;
    }
    if (parser.isSet(QStringLiteral("version"))) {
        o.version = true;
        return o;
    }
    o.ports.clear();
    for (const std::string_view name : VALUE_OPTIONS) {
        const QString q = QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size()));
        // Every --port counts; of the other options the last one given, but --bind names the
        // one port it binds and is refused twice (the one kept would be a guess).
        if (name == "bind" && parser.values(q).size() > 1) {
            error = "--bind is given twice: it binds one port (corvel ports --bind COMn DEVICE); run it once "
                    "for each port";
            return std::nullopt;
        }
        const QStringList values = name == "port" ? parser.values(q) : QStringList{parser.value(q)};
        if (parser.isSet(q))
            for (const QString& value : values)
                if (!take_value(name, value.toLocal8Bit().toStdString(), o, error))
                    return std::nullopt;
    }
    if (o.ports.empty())
        o.ports.push_back(o.port);
    o.json = parser.isSet(QStringLiteral("json"));
    o.verify = parser.isSet(QStringLiteral("verify"));
    o.force = parser.isSet(QStringLiteral("force"));
    o.remember = parser.isSet(QStringLiteral("remember"));
    if (o.remember && !o.auto_baud) {
        error = "--remember goes with --baud AUTO (it changes the order in which AUTO tries the rates)";
        return std::nullopt;
    }
    const bool verbose = parser.isSet(QStringLiteral("verbose"));
    const bool quiet = parser.isSet(QStringLiteral("quiet"));
    if (verbose && quiet) {
        error = "--verbose and --quiet cannot be used together";
        return std::nullopt;
    }
    o.talk = verbose ? verbosity::verbose : quiet ? verbosity::quiet : verbosity::normal;

    const QStringList positional = parser.positionalArguments();
    if (positional.isEmpty()) {
        error = "no command given";
        return std::nullopt;
    }
    o.command = positional.first().toLocal8Bit().toStdString();
    for (qsizetype i = 1; i < positional.size(); ++i)
        o.arguments.push_back(positional[i].toLocal8Bit().toStdString());
    const COMMAND* command = find_command(o.command);
    if (!command) {
        std::vector<std::string_view> names;
        for (const COMMAND& c : commands())
            names.push_back(c.name);
        error = "unknown command " + o.command + " (did you mean " + closest_name(o.command, names) + "?)";
        return std::nullopt;
    }
    if (!o.bind.empty() && o.command != "ports") {
        error = "--bind goes with the command ports: corvel ports --bind " + o.bind + " DEVICE";
        return std::nullopt;
    }
    if (o.arguments.size() < command->min_arguments || o.arguments.size() > command->max_arguments) {
        error = "usage: corvel [OPTION]... " + std::string(command->synopsis);
        return std::nullopt;
    }
    if (!o.record.empty() && command->run_here) {
        error = "--record goes with a command that talks to a module, not with " + o.command;
        return std::nullopt;
    }
    for (const std::string_view name : SEND_OPTIONS)
        if (o.command != "send" && parser.isSet(QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size())))) {
            error = "--" + std::string(name) + " goes with send only";
            return std::nullopt;
        }
    if (o.command == "send") {
        if (o.text.has_value() == !o.arguments.empty()) {
            error = "send takes the bytes to send as HEX or as --text TEXT: one of the two";
            return std::nullopt;
        }
        if ((o.repeat_ms != 0) != (o.count != 0)) {
            error = "--repeat-ms and --count go together: send every N ms, K times";
            return std::nullopt;
        }
    }
    if (o.verify && o.command != "save") {
        error = "--verify goes with save only: it reads the configuration back after saving";
        return std::nullopt;
    }
    if (o.force && o.command != "save" && o.command != "diff") {
        error = "--force goes with save and diff only: it takes values the window cannot show";
        return std::nullopt;
    }
    if (o.timeout_ms != 0 && command->run == nullptr) {
        error = "--timeout goes with the commands that talk to a module, not with " + o.command;
        return std::nullopt;
    }
    return o;
}

std::span<const std::string_view> value_option_names() { return VALUE_OPTIONS; }
std::span<const std::string_view> flag_option_names() { return FLAG_OPTIONS; }

std::string version_line() { return "corvel (Corvel_cfg) " + std::string(version_text) + "\n"; }

std::string usage_text()
{
    std::string text =
        "usage: corvel [OPTION]... COMMAND [FILE]\n"
        "\n"
        "Talks to a CAN-bus to serial-port converter module over a serial port, or to several\n"
        "modules at once.\n"
        "\n"
        "Commands:\n";
    for (const COMMAND& c : commands()) {
        std::string line = "  " + std::string(c.synopsis);
        if (line.size() < 24)
            line.resize(24, ' ');
        else
            line += "  ";
        text += line + c.summary + "\n";
    }
    text +=
        "\n"
        "Options (before or after the command, as --opt=value or --opt value):\n"
        "  --port COMn|PATH|URL  the serial port (default COM1): a link COMn in the ports folder,\n"
        "                        else COM1..32 /dev/ttyS0..31, COM33..64 /dev/ttyUSB0..31,\n"
        "                        COM65..96 /dev/ttyACM0..31; or a device path; or a port of a\n"
        "                        serial device server: rfc2217://HOST:PORT (RFC 2217, the tool\n"
        "                        sets the line) or tcp://HOST:PORT (raw TCP, the server's line:\n"
        "                        AUTO probes once, no rate is claimed, upgrade is refused);\n"
        "                        an IPv6 address in brackets (rfc2217://[::1]:7003); a link\n"
        "                        COMn may name one (COM40 -> rfc2217://cab3:7003). Given several\n"
        "                        times or as a list (COM7,rfc2217://cab3:7003), the command runs\n"
        "                        on every port at the same time\n"
        "  --baud AUTO|RATE      the PC side's rate (default AUTO: probe 16 rates first); RATE is\n"
        "                        " + rate_list() + "\n"
        "  --data-bits " + choice_text(data_bits_words(), 10) + "(default 8)\n"
        "  --parity " + choice_text(parity_words(), 15) + "(default none)\n"
        "  --stop " + choice_text(stop_bits_words(), 15) + "(default 1)\n"
        "  --retries N           run a probe or a read that fails again from the start, up to\n"
        "                        N more times (default 0), also once a port that vanished is\n"
        "                        back or a network port's server takes it again (waited for up\n"
        "                        to 30 s); writes are never repeated\n"
        "  --timeout SECONDS     wait this long for each reply of the module (default 1; 0.1 to\n"
        "                        60, decimals allowed), for modules that answer slowly; AUTO\n"
        "                        then waits as long at each rate (an upgrade's steps keep\n"
        "                        their own waits)\n"
        "  --remember            with AUTO, try the rate found last time on this port first (kept\n"
        "                        per device in the settings file, so every name of one device\n"
        "                        shares it); without it AUTO keeps its fixed order\n"
        "  --bind COMn           ports: make COMn name the adapter DEVICE for good (once a run)\n"
        "  --verbose             also every frame sent and received, in hexadecimal, with the time\n"
        "                        in milliseconds and its meaning, and whether the driver gave the\n"
        "                        port low latency\n"
        "  --quiet               only errors and warnings\n"
        "  --json                standard output is one JSON object, whatever happens:\n"
        "                        exit_status, status (in words), reason (one word, such as\n"
        "                        file_refused or no_answer), text (what corvel said on\n"
        "                        standard error) and data (read: the profile; probe: rate and\n"
        "                        model; diff: a list of {field, module, file}; ports: the table;\n"
        "                        doctor: the findings; scan: what answered; send: sent, sends\n"
        "                        and received, each delivery's ms after the first send and\n"
        "                        bytes); with several ports each port's object is under ports\n"
        "  --verify              (save) read the configuration back after the commit and check\n"
        "                        that every field the file names holds its value\n"
        "  --force               (save, diff) take values the window cannot show (a serial rate\n"
        "                        code 1, a CAN rate code 255, mode 0, ...); without it a file\n"
        "                        that sets one is refused and nothing is written\n"
        "  --record FILE         record the traffic with the module in FILE, a pcap file for\n"
        "                        Wireshark (with corvel-cfg's dissector) and corvel-vmodule --replay;\n"
        "                        with several ports, one file each: FILE with the port's name before\n"
        "                        its extension (run-COM33.pcap)\n"
        "  --text TEXT           (send) send TEXT's bytes as they are instead of HEX\n"
        "  --checksum KIND       (send) add a checksum behind the bytes (modbus: CRC-16/MODBUS,\n"
        "                        low byte first): " + checksum_names() + "\n"
        "  --repeat-ms N         (send, with --count) send every N ms (10 to 3600000) ...\n"
        "  --count K             ... K times in all (1 to " + std::to_string(REPEAT_COUNT_MAX) + ")\n"
        "  --listen-ms N         (send) after the last send, print what comes back for N ms\n"
        "                        (default " + std::to_string(DEFAULT_LISTEN_MS) + "; 0 to " + std::to_string(MAX_LISTEN_MS) + ")\n"
        "  -h, --help            this text\n"
        "  --version             the version\n"
        "\n"
        "Data (JSON) goes to standard output; status lines and messages to standard error. With\n"
        "several ports, standard output is one JSON object with each port's data (or its exit\n"
        "status) under the port's name, messages start with the port's name, a summary line\n"
        "names the ports that failed, and the exit status is the worst of the ports'.\n"
        "\n"
        "Environment:\n"
        "  " + std::string(PORTS_DIR_VARIABLE) + "      the ports folder, where links COMn name devices\n"
        "                        (default $XDG_CONFIG_HOME/velmora/ports, ~/.config/velmora/ports)\n"
        "\n"
        "Exit status:\n"
        "  0    done (diff: the module holds every value the file names)\n"
        "  1    the module did not complete the command (no answer, a failed upgrade, a save\n"
        "       whose --verify found other values); diff: some fields differ; scan: no module\n"
        "       answered; send: nothing came back, or the line took nothing (its queue full)\n"
        "  2    usage error; a file that cannot be read or is refused (save and diff: also one\n"
        "       that sets values the window cannot show, without --force); a port that cannot be\n"
        "       opened or vanished (doctor: it found something that keeps a port from opening);\n"
        "       output that cannot be written; diff: the module did not answer\n"
        "  130  interrupted (Ctrl-C); 143 terminated (SIGTERM)\n";
    return text;
}

}  // namespace corvel::cli
