// The module's own texts: its model and firmware version are bytes the module chose. The
// modules this tool knows write them in GBK (code page 936), the encoding the window has
// always shown them in; a module may hold any bytes all the same (a corrupted chunk, another
// encoding), and nothing it holds may stop the tool from showing the rest or writing it out.
//
// module_text reads them as the window shows them: GBK where the bytes are valid GBK (every
// ASCII text is), else UTF-8 where they are valid UTF-8, else GBK with each byte that starts
// no character shown as U+FFFD. The text then is always valid UTF-8; `exact` says whether
// GBK gives the bytes back from it, and where it does not, the bytes are kept beside it as
// hexadecimal (bytes_hex), so nothing the module holds is lost.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace corvel {

struct MODULE_TEXT {
    std::string text;    // valid UTF-8, as the window shows it
    bool exact = true;   // the bytes are valid GBK: encoding `text` in GBK gives them back
};

MODULE_TEXT module_text(std::string_view bytes);

// The bytes as two lower-case hexadecimal digits each ("43414ed7").
std::string bytes_hex(std::string_view bytes);

// The module's six serial number bytes as twelve lower-case hexadecimal digits, as the window
// and the profile show them.
std::string serial_no_text(const std::array<std::uint8_t, 6>& serial_no);

// The bytes that bytes_hex gave (either case); no value for anything else.
std::optional<std::string> bytes_of_hex(std::string_view hex);

// The UTF-8 text of `bytes` read as GBK; no value unless every byte belongs to a valid GBK
// character. The platform's own converter does it (iconv, or code page 936 on Windows).
std::optional<std::string> utf8_of_gbk(std::string_view bytes);

// Whether `text` is valid UTF-8 (no overlong forms, no surrogates, nothing above U+10FFFF).
bool is_utf8(std::string_view text);

}  // namespace corvel
