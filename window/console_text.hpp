// The test console's texts: typed hexadecimal data turned into bytes, what one press of Send
// transmits, and the log entries. The console shows its log in the GBK encoding (code page
// 936), so entries are built as GBK bytes; the window decodes them for display.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "window/send_checksum.hpp"

namespace corvel {

// One press of Send transmits at most this many bytes.
inline constexpr std::size_t SEND_BUFFER_SIZE = 1024;

// The log's text capacity, in characters. Before an entry is added, a log longer than the
// capacity less 50 characters is emptied, so the log holds at most about a megabyte of text
// however long the line floods it.
inline constexpr std::size_t CONSOLE_LOG_CAPACITY = 1'000'000;
constexpr bool log_must_empty(std::size_t log_length) { return log_length > CONSOLE_LOG_CAPACITY - 50; }

// Shown (in a message box with the platform's default caption) when hexadecimal input holds
// a character other than a blank or a hexadecimal digit; the same in both languages.
inline constexpr std::string_view MSG_HEX_INPUT = "请输入十六进制数据";

// The fixed texts of a log entry, as GBK bytes.
inline constexpr std::string_view GBK_LABEL_INCOMING = "\xBD\xD3\xCA\xDC\xA3\xBA";   // "接受："
inline constexpr std::string_view GBK_LABEL_OUTGOING = "\xB7\xA2\xCB\xCD\xA3\xBA";   // "发送："
inline constexpr std::string_view GBK_TIME_WORD = " \xCA\xB1\xBC\xE4: ";            // " 时间: "

// Hexadecimal input: blanks (the space character) are removed; any other character that is
// not 0-9, A-F or a-f gives -1, and the caller shows MSG_HEX_INPUT. Digits are taken in pairs,
// high nibble first; an odd last digit alone gives a byte of its value. Gives the number of
// bytes written to `out`: every digit is checked, but at most out.size() bytes are produced;
// `input_cut`, when given, tells whether digits were left over.
int parse_hex_text(std::string_view text, std::span<std::uint8_t> out, bool* input_cut = nullptr);

// What one press of Send transmits, given the send box's text as GBK bytes.
struct CONSOLE_SEND {
    std::size_t length = 0;   // bytes in the send buffer to send and log; 0: nothing happens
    bool refused = false;     // hexadecimal input with a bad character: show MSG_HEX_INPUT
    bool cut = false;         // the input (and checksum) held more than SEND_BUFFER_SIZE bytes: nothing is sent
    std::size_t wanted = 0;   // bytes the input holds (hexadecimal: the bytes its digits give), checksum included
};
// Empty text: nothing. Hexadecimal mode: the parsed bytes (blanks only: nothing). Otherwise the
// text's bytes as they are, blanks included, without a terminator. Behind the bytes, the
// checksum's (window/send_checksum), which count against the send buffer: `wanted` counts
// them too, and data and checksum together beyond it are `cut`.
CONSOLE_SEND prepare_send(std::string_view gbk_text, bool hex_mode, std::span<std::uint8_t, SEND_BUFFER_SIZE> buffer,
                          send_checksum checksum = send_checksum::none);

// One log entry as GBK bytes: the label of the direction ('i' incoming, anything else
// outgoing), each byte as "%02X " when `hex_display`, else the byte itself (a zero byte adds
// nothing), then " 时间: %02d:%02d:%02d\r\n" with the local time given. With `millisecond`
// 0..999 (the console's millisecond option) the time reads %02d:%02d:%02d.%03d. The last
// `checksum_length` bytes are a send's checksum: without `hex_display` they follow the text
// in hexadecimal within brackets ("AT[C5 CD]"), never as characters.
std::string format_log_entry(const std::uint8_t* bytes, std::size_t n, char direction, bool hex_display,
                             int hour, int minute, int second, int millisecond = -1,
                             std::size_t checksum_length = 0);

// The texts sent from the console, for the up and down arrows of the send box: the newest
// last, a text sent twice in a row kept once, at most HISTORY_LIMIT texts.
class send_history {
public:
    static constexpr std::size_t HISTORY_LIMIT = 50;

    void add(std::string text);
    // The text one step back (older) or forward (newer) from the one shown; `shown` is what
    // the box holds now, kept as the draft when the walk starts, and given back after the
    // newest. No value when there is no step to take.
    std::optional<std::string> older(const std::string& shown);
    std::optional<std::string> newer();
    std::size_t size() const { return texts_.size(); }

private:
    std::vector<std::string> texts_;
    std::size_t position_ = 0;  // texts_.size() while no walk runs
    std::string draft_;
};

}  // namespace corvel
