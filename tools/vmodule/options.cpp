#include "tools/vmodule/options.hpp"

#include <getopt.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string_view>
#include <vector>

#include "lang/c_locale_chars.hpp"
#include "lang/closest_name.hpp"
#include "ports/port_names.hpp"
#include "tools/common/line_words.hpp"
#include "tools/vmodule/line_model.hpp"
#include "tools/vmodule/test_image.hpp"
#include "tools/vmodule/text_flood.hpp"
#include "upgrade/firmware_image.hpp"

namespace corvel {

namespace {

const char USAGE[] =
    R"(Usage: corvel-vmodule [options]
       corvel-vmodule --make-image FILE [--image-size N]

A converter module in software. It creates a pseudo-terminal, prints the path of its
device (for example /dev/pts/7) as the first line of standard output, and answers the
configuration tool on it like a CAN-to-serial converter module until it gets SIGINT,
SIGTERM or SIGHUP. Open that device (or the link made with --link) in the tool.
Options take their value as --opt VALUE or --opt=VALUE; --flood takes one only as
--flood=TEXT.

Port:
  --link COMn             also create the link COMn -> device in the tool's ports folder
                          ($CORVEL_PORTS_DIR when set, else $XDG_CONFIG_HOME/velmora/ports,
                          by default ~/.config/velmora/ports); the link is removed on exit.
                          A link left by a module that has ended is replaced.
  --vanish-after S        S seconds after the start (decimals allowed) the pseudo-terminal goes
                          away as an unplugged adapter does: the device and the link vanish
  --return-after S        S seconds after vanishing it comes back as a new pseudo-terminal: its
                          path is printed as a new line of standard output, the link names it
                          again, and the module goes on as it was
  --relink-after S        with --return-after, the link comes back only S seconds after the
                          pseudo-terminal (as a name made for a device after its node appears);
                          the module answers on the device meanwhile
Identity:
  --model TEXT            model name, at most 16 bytes (default CVL-CAN232)
  --fw-version TEXT       firmware version, at most 4 bytes (default V1.5)
                          Both take any bytes but zero: \xNN is the byte NN (hexadecimal,
                          such as CAN\xD7\xAA\xBB\xBB\xC6\xF7, "CAN转换器" in GBK), \\ a
                          backslash; the rest is taken as the bytes given
  --serial HEX            serial number, 12 hexadecimal digits (default 0123456789ab)
Serial side (the factory setting; the module listens and answers only on this line):
  --baud N                one of 1200 2400 4800 9600 14400 19200 38400 56000 57600 115200
                          128000 230400 256000 460800 921600 1024000 (default 9600)
  --data-bits 7|8         (default 8)
  --parity none|odd|even  (default none)
  --stop 1|2              (default 1)
  --state FILE            keep the saved configuration in FILE: read at start (it then wins
                          over the options above), rewritten on commit and factory reset
  The module's data-bits code counts the parity bit, as its UART does: 8N1 is data bits 8,
  8E1 is data bits 9, 7E1 is data bits 8 (and 7N1 is data bits 7, a value the window does
  not list). A saved serial side takes effect at the next restart (W 0x18) or factory
  reset, as on a real module. Bytes sent while the tool's line format differs from the
  module's are garbage to it and are dropped. A pseudo-terminal keeps only the rate and the
  stop bits the tool sets (Linux forces 8 data bits and no parity on it), so those two
  decide; data bits and parity still count in the line time.
Line model:
  --no-pace               do not model the line time: replies go out at once, and requests
                          are answered as soon as they are complete (default: bytes take
                          their line time in both directions)
Traffic that is not frames:
  --flood[=TEXT]          send TEXT again and again without end, at the module's line rate
                          (always paced), pausing only while a reply goes out; printable
                          ASCII, \t \r \n and \\ written as such; never "h:". Without TEXT:
                          "corvel-vmodule flood, the quick brown fox jumps over the lazy dog
                          0123456789" and CR LF
  --noise TEXT            send TEXT (not a frame) once after the first reply
  --noise-every-ms N      send the noise every N ms instead, from the start
Upgrade:
  --image-out FILE        on confirm (W 0x1E) write the received firmware to FILE: the data
                          of every block received, 128 bytes each, in block order, the last
                          block's 0xFF fill included
  --make-image FILE       write a test firmware image to FILE and end: a pattern with the
                          image marker CVFW near its start, which corvel upgrade takes
  --image-size N          its size in bytes, 5 .. 8388607 (default 16384)
Faults (requests are counted from 1 in the order received, upgrade frames included;
K may be a comma-separated list and the option may be repeated):
  --drop-reply K          send no reply to request K
  --corrupt-reply K       send reply K with its checksum one too high
  --split N,N,...         send every reply in pieces of these sizes (the rest as one more)
  --split-gap-ms N        quiet time between pieces (default 20)
  --reply-delay-ms N      wait N ms before every reply
  --nak-writes            answer configuration writes, commit, restart and reset with Z 0
  --keep-chunk N[,N]      acknowledge writes of configuration chunk N (3 conversion, 4 CAN
                          side, 5 serial side, 6..19 filters 0..13) but keep its old content,
                          so that a commit puts something else in force than was sent
  --upg-drop-ack K[:always]  no acknowledgement for firmware block number K (counted from
                          0), the first time it arrives, or every time
  --upg-wrong-ack K       acknowledge block K with K instead of K + 1
  --upg-bad-checksum      report the received checksum plus one
  --upg-ignore-enter      never answer the upgrade enter frame (W 0x19)
  --upg-drop-confirm      carry out the confirm (W 0x1E) but lose its reply
  --upg-wrong-rate        stay at the old line in upgrade mode instead of 115200 8N1
Replay:
  --replay FILE           answer as the module recorded in FILE did (made with corvel
                          --record): each request that comes gets the replies to the
                          request recorded in its place, in order, with their recorded
                          timing; a request that differs from the recording is said on
                          standard error. Goes only with --link, --no-pace (replies at
                          once) and --verbose
Other:
  --verbose               write every byte received and sent to standard error (hex): each
                          piece as it arrives ("rx bytes"), each frame found in them
                          ("rx #K") and each reply ("tx")
  --help                  this text
  --version               the program's version

Environment:
  CORVEL_PORTS_DIR        the ports folder for --link (see above)
  XDG_CONFIG_HOME         where the ports folder is when CORVEL_PORTS_DIR is not set

Exit status: 0 after a stop signal or a written image; 2 on a bad option or a failure to
start (the pseudo-terminal, the link, the state file, the image file).
)";

enum option_id {
    OPT_LINK = 1000, OPT_MODEL, OPT_FW_VERSION, OPT_SERIAL, OPT_BAUD, OPT_DATA_BITS, OPT_PARITY, OPT_STOP,
    OPT_STATE, OPT_NO_PACE, OPT_IMAGE_OUT, OPT_DROP_REPLY, OPT_CORRUPT_REPLY, OPT_SPLIT, OPT_SPLIT_GAP,
    OPT_REPLY_DELAY, OPT_NAK_WRITES, OPT_NOISE, OPT_NOISE_EVERY, OPT_UPG_DROP_ACK, OPT_UPG_WRONG_ACK,
    OPT_UPG_BAD_CHECKSUM, OPT_UPG_IGNORE_ENTER, OPT_UPG_DROP_CONFIRM, OPT_UPG_WRONG_RATE, OPT_VERBOSE, OPT_HELP,
    OPT_VERSION, OPT_FLOOD, OPT_MAKE_IMAGE, OPT_IMAGE_SIZE, OPT_KEEP_CHUNK, OPT_VANISH_AFTER, OPT_RETURN_AFTER,
    OPT_RELINK_AFTER
};

constexpr int OPT_REPLAY = 2000;

const option LONG_OPTIONS[] = {
    {"link", required_argument, nullptr, OPT_LINK},
    {"model", required_argument, nullptr, OPT_MODEL},
    {"fw-version", required_argument, nullptr, OPT_FW_VERSION},
    {"serial", required_argument, nullptr, OPT_SERIAL},
    {"baud", required_argument, nullptr, OPT_BAUD},
    {"data-bits", required_argument, nullptr, OPT_DATA_BITS},
    {"parity", required_argument, nullptr, OPT_PARITY},
    {"stop", required_argument, nullptr, OPT_STOP},
    {"state", required_argument, nullptr, OPT_STATE},
    {"no-pace", no_argument, nullptr, OPT_NO_PACE},
    {"image-out", required_argument, nullptr, OPT_IMAGE_OUT},
    {"drop-reply", required_argument, nullptr, OPT_DROP_REPLY},
    {"corrupt-reply", required_argument, nullptr, OPT_CORRUPT_REPLY},
    {"split", required_argument, nullptr, OPT_SPLIT},
    {"split-gap-ms", required_argument, nullptr, OPT_SPLIT_GAP},
    {"reply-delay-ms", required_argument, nullptr, OPT_REPLY_DELAY},
    {"nak-writes", no_argument, nullptr, OPT_NAK_WRITES},
    {"noise", required_argument, nullptr, OPT_NOISE},
    {"noise-every-ms", required_argument, nullptr, OPT_NOISE_EVERY},
    {"upg-drop-ack", required_argument, nullptr, OPT_UPG_DROP_ACK},
    {"upg-wrong-ack", required_argument, nullptr, OPT_UPG_WRONG_ACK},
    {"upg-bad-checksum", no_argument, nullptr, OPT_UPG_BAD_CHECKSUM},
    {"upg-ignore-enter", no_argument, nullptr, OPT_UPG_IGNORE_ENTER},
    {"upg-drop-confirm", no_argument, nullptr, OPT_UPG_DROP_CONFIRM},
    {"upg-wrong-rate", no_argument, nullptr, OPT_UPG_WRONG_RATE},
    {"verbose", no_argument, nullptr, OPT_VERBOSE},
    {"help", no_argument, nullptr, OPT_HELP},
    {"version", no_argument, nullptr, OPT_VERSION},
    {"flood", optional_argument, nullptr, OPT_FLOOD},
    {"make-image", required_argument, nullptr, OPT_MAKE_IMAGE},
    {"image-size", required_argument, nullptr, OPT_IMAGE_SIZE},
    {"keep-chunk", required_argument, nullptr, OPT_KEEP_CHUNK},
    {"vanish-after", required_argument, nullptr, OPT_VANISH_AFTER},
    {"return-after", required_argument, nullptr, OPT_RETURN_AFTER},
    {"relink-after", required_argument, nullptr, OPT_RELINK_AFTER},
    {"replay", required_argument, nullptr, OPT_REPLAY},
    {nullptr, 0, nullptr, 0},
};

// A whole decimal number within [low, high].
bool read_number(const char* text, unsigned long low, unsigned long high, unsigned long& value)
{
    if (text == nullptr || *text < '0' || *text > '9')
        return false;
    char* end = nullptr;
    errno = 0;
    value = std::strtoul(text, &end, 10);
    return errno == 0 && *end == '\0' && value >= low && value <= high;
}

// Seconds with up to three decimals ("2", "0.5"), within an hour, as milliseconds.
bool read_seconds(const std::string& text, unsigned& ms)
{
    const std::size_t dot = text.find('.');
    const std::string whole = text.substr(0, dot);
    const std::string fraction = dot == std::string::npos ? "" : text.substr(dot + 1);
    unsigned long seconds = 0, thousandths = 0;
    if (!read_number(whole.c_str(), 0, 3600, seconds) || fraction.size() > 3 ||
        (dot != std::string::npos && !read_number(fraction.c_str(), 0, 999, thousandths)))
        return false;
    for (std::size_t i = fraction.size(); i < 3; ++i)
        thousandths *= 10;
    ms = static_cast<unsigned>(seconds * 1000 + thousandths);
    return ms > 0 && ms <= 3'600'000;
}

// "3" or "3,5,9".
bool read_number_list(const std::string& text, unsigned long low, unsigned long high, std::vector<unsigned long>& out)
{
    std::stringstream items(text);
    std::string item;
    while (std::getline(items, item, ',')) {
        unsigned long v = 0;
        if (!read_number(item.c_str(), low, high, v))
            return false;
        out.push_back(v);
    }
    return !out.empty() && text.back() != ',';
}

bool read_serial(const std::string& text, std::array<std::uint8_t, 6>& serial)
{
    if (text.size() != 12)
        return false;
    for (std::size_t i = 0; i < 6; ++i) {
        unsigned v = 0;
        for (std::size_t j = 0; j < 2; ++j) {
            const char c = text[2 * i + j];
            const char* digits = "0123456789abcdef";
            const char* at = std::strchr(digits, c >= 'A' && c <= 'F' ? c - 'A' + 'a' : c);
            if (c == '\0' || at == nullptr)
                return false;
            v = v * 16 + static_cast<unsigned>(at - digits);
        }
        serial[i] = static_cast<std::uint8_t>(v);
    }
    return true;
}

// \t, \r, \n, \\ and \xNN (any byte, two hexadecimal digits) in a command-line text.
std::string unescaped(const std::string& text)
{
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char next = i + 1 < text.size() ? text[i + 1] : '\0';
        const int high = i + 2 < text.size() ? hex_digit_value(text[i + 2]) : -1;
        const int low = i + 3 < text.size() ? hex_digit_value(text[i + 3]) : -1;
        if (text[i] == '\\' && next == 'x' && high >= 0 && low >= 0) {
            out += static_cast<char>((high << 4) | low);
            i += 3;
        } else if (text[i] == '\\' && (next == 't' || next == 'r' || next == 'n' || next == '\\')) {
            out += next == 't' ? '\t' : next == 'r' ? '\r' : next == 'n' ? '\n' : '\\';
            ++i;
        } else {
            out += text[i];
        }
    }
    return out;
}

// " (did you mean --baud?)" for an unknown option "--buad" or "--buad=9600".
std::string suggestion(const std::string& given)
{
    std::vector<std::string_view> names;
    for (const option* o = LONG_OPTIONS; o->name != nullptr; ++o)
        names.push_back(o->name);
    std::string word = given;
    word.erase(0, word.find_first_not_of('-'));
    word = word.substr(0, word.find('='));
    return " (did you mean --" + closest_name(word, names) + "?)";
}

}  // namespace

const char* usage_text() { return USAGE; }

bool parse_options(int argc, char** argv, VMODULE_OPTIONS& o, std::string& error)
{
    opterr = 0;
    optind = 1;
    int id = 0;
    std::string beside_replay;  // an option that shapes the module, which a replay does not take
    while ((id = getopt_long(argc, argv, ":", LONG_OPTIONS, nullptr)) != -1) {
        if (id != OPT_REPLAY && id != OPT_LINK && id != OPT_NO_PACE && id != OPT_VERBOSE && beside_replay.empty())
            for (const option* known = LONG_OPTIONS; known->name != nullptr; ++known)
                beside_replay = known->val == id ? known->name : beside_replay;
        const std::string arg = optarg != nullptr ? optarg : "";
        const std::string name = (id >= OPT_LINK && id <= OPT_RELINK_AFTER) ? LONG_OPTIONS[id - OPT_LINK].name : "";
        auto bad = [&](std::string_view what) {
            error = "--" + name + " " + arg + ": " + std::string(what);
            return false;
        };
        unsigned long v = 0;
        std::vector<unsigned long> list;
        switch (id) {
        case OPT_LINK: o.link_name = arg; break;
        case OPT_MODEL:
        case OPT_FW_VERSION: {
            // Any bytes but zero, which ends the module's text.
            const std::string bytes = unescaped(arg);
            const std::size_t limit = id == OPT_MODEL ? 16 : 4;
            if (bytes.size() > limit)
                return bad(id == OPT_MODEL ? "at most 16 bytes" : "at most 4 bytes");
            if (bytes.find('\0') != std::string::npos)
                return bad("no zero byte (it ends the text)");
            (id == OPT_MODEL ? o.identity.model : o.identity.fw_version) = bytes;
            break;
        }
        case OPT_SERIAL:
            if (!read_serial(arg, o.identity.serial_no))
                return bad("12 hexadecimal digits expected");
            break;
        case OPT_BAUD:
            if (!read_number(arg.c_str(), 1, 10'000'000, v))
                return bad("not a rate");
            o.line.baud = static_cast<std::int32_t>(v);
            break;
        case OPT_DATA_BITS: {
            const auto bits = data_bits_of_word(arg);
            if (!bits)
                return bad(words_text(data_bits_words()));
            o.line.data_bits = *bits;
            break;
        }
        case OPT_PARITY: {
            const auto parity = parity_of_word(arg);
            if (!parity)
                return bad(words_text(parity_words()));
            o.line.parity = *parity;
            break;
        }
        case OPT_STOP: {
            // A module's UART has no one and a half stop bits a pseudo-terminal could carry.
            const auto stop = stop_bits_of_word(arg);
            if (!stop || *stop == 1)
                return bad("1 or 2");
            o.line.stop_bits = *stop;
            break;
        }
        case OPT_STATE: o.state_path = arg; break;
        case OPT_NO_PACE: o.pace = false; break;
        case OPT_IMAGE_OUT: o.image_out = arg; break;
        case OPT_DROP_REPLY:
        case OPT_CORRUPT_REPLY:
            if (!read_number_list(arg, 1, 1'000'000'000, list))
                return bad("request numbers from 1, separated by commas");
            (id == OPT_DROP_REPLY ? o.drop_replies : o.corrupt_replies).insert(list.begin(), list.end());
            break;
        case OPT_SPLIT:
            if (!read_number_list(arg, 1, 1000, list))
                return bad("piece sizes from 1, separated by commas");
            o.split.assign(list.begin(), list.end());
            break;
        case OPT_SPLIT_GAP:
        case OPT_REPLY_DELAY:
        case OPT_NOISE_EVERY:
            if (!read_number(arg.c_str(), id == OPT_NOISE_EVERY ? 1 : 0, 3'600'000, v))
                return bad("milliseconds expected");
            (id == OPT_SPLIT_GAP ? o.split_gap_ms : id == OPT_REPLY_DELAY ? o.reply_delay_ms : o.noise_every_ms) =
                static_cast<unsigned>(v);
            break;
        case OPT_NAK_WRITES: o.faults.nak_writes = true; break;
        case OPT_KEEP_CHUNK:
            if (!read_number_list(arg, FIRST_WRITE_CHUNK, LAST_CHUNK, list))
                return bad("chunk numbers from 3 to 19, separated by commas");
            for (const unsigned long chunk : list)
                o.faults.keep_chunks.insert(static_cast<std::uint8_t>(chunk));
            break;
        case OPT_NOISE:
            if (arg.empty())
                return bad("text expected");
            o.noise = arg;
            break;
        case OPT_UPG_DROP_ACK: {
            std::string number = arg;
            const std::size_t colon = arg.find(':');
            if (colon != std::string::npos) {
                if (arg.substr(colon + 1) != "always")
                    return bad("K or K:always");
                number = arg.substr(0, colon);
                o.faults.upg_drop_ack_always = true;
            }
            if (!read_number(number.c_str(), 0, 65535, v))
                return bad("a block number 0..65535");
            o.faults.upg_drop_ack = static_cast<std::uint16_t>(v);
            break;
        }
        case OPT_UPG_WRONG_ACK:
            if (!read_number(arg.c_str(), 0, 65535, v))
                return bad("a block number 0..65535");
            o.faults.upg_wrong_ack = static_cast<std::uint16_t>(v);
            break;
        case OPT_UPG_BAD_CHECKSUM: o.faults.upg_bad_checksum = true; break;
        case OPT_UPG_IGNORE_ENTER: o.faults.upg_ignore_enter = true; break;
        case OPT_UPG_DROP_CONFIRM: o.faults.upg_drop_confirm = true; break;
        case OPT_UPG_WRONG_RATE: o.faults.upg_wrong_rate = true; break;
        case OPT_VERBOSE: o.verbose = true; break;
        case OPT_REPLAY:
            if (arg.empty()) {
                error = "--replay takes the name of a recording (made with corvel --record)";
                return false;
            }
            o.replay = arg;
            break;
        case OPT_HELP: o.help = true; break;
        case OPT_VERSION: o.version = true; break;
        case OPT_FLOOD: {
            const std::string text = optarg != nullptr ? unescaped(arg) : DEFAULT_FLOOD_TEXT;
            if (const std::string problem = flood_text_problem(text); !problem.empty())
                return bad(problem.c_str());
            o.flood = text;
            break;
        }
        case OPT_MAKE_IMAGE:
            if (arg.empty())
                return bad("a file name expected");
            o.make_image = arg;
            break;
        case OPT_IMAGE_SIZE:
            if (!read_number(arg.c_str(), MIN_TEST_IMAGE_SIZE, MAX_IMAGE_SIZE, v))
                return bad(("a size from " + std::to_string(MIN_TEST_IMAGE_SIZE) + " to " +
                            std::to_string(MAX_IMAGE_SIZE) + " bytes")
                               .c_str());
            o.image_size = v;
            break;
        case OPT_VANISH_AFTER:
        case OPT_RETURN_AFTER:
        case OPT_RELINK_AFTER: {
            unsigned ms = 0;
            if (!read_seconds(arg, ms))
                return bad("seconds expected (such as 2 or 0.5), at most 3600");
            if (id == OPT_VANISH_AFTER)
                o.vanish_after_ms = ms;
            else if (id == OPT_RETURN_AFTER)
                o.return_after_ms = ms;
            else
                o.relink_after_ms = ms;
            break;
        }
        case ':':
            error = std::string("missing value: ") + argv[optind - 1];
            return false;
        default:
            error = "unknown option: " + std::string(argv[optind - 1]) + suggestion(argv[optind - 1]);
            return false;
        }
    }
    if (optind < argc) {
        const std::string previous = argv[optind - 1];
        error = std::string("unexpected argument: ") + argv[optind];
        if (previous == "--flood")
            error += " (--flood takes its text as --flood=TEXT)";
        else if (previous == "--version")
            error += " (the module's firmware version is --fw-version TEXT)";
        return false;
    }
    if (!o.make_image.empty() || o.help || o.version)
        return true;
    if (!o.replay.empty() && !beside_replay.empty()) {
        error = "--" + beside_replay + " does not go with --replay, which answers as the recording did (only --link, "
                "--no-pace and --verbose do)";
        return false;
    }
    DEVICE_PARAMS probe;
    if (!set_params_line(probe, o.line)) {
        error = "--baud " + std::to_string(o.line.baud) + ": not a rate of the module's list";
        return false;
    }
    if (o.return_after_ms && o.vanish_after_ms == 0) {
        error = "--return-after goes with --vanish-after";
        return false;
    }
    if (o.relink_after_ms && (!o.return_after_ms || o.link_name.empty())) {
        error = "--relink-after goes with --return-after and --link";
        return false;
    }
    if (!o.link_name.empty() && com_number(o.link_name) <= 0) {
        error = "--link " + o.link_name + ": COM1 .. COM255";
        return false;
    }
    return true;
}

}  // namespace corvel
