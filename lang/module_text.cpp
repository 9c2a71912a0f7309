#include "lang/module_text.hpp"

#include <cstdint>
#include <utility>

#ifdef _WIN32
#include <windows.h>
#else
#include <iconv.h>
#endif

#include "lang/c_locale_chars.hpp"

namespace corvel {

namespace {

constexpr std::string_view REPLACEMENT = "\xEF\xBF\xBD";  // U+FFFD in UTF-8

}  // namespace

std::optional<std::string> utf8_of_gbk(std::string_view bytes)
{
    if (bytes.empty())
        return std::string();
#ifdef _WIN32
    const int length = static_cast<int>(bytes.size());
    const int wide_length = MultiByteToWideChar(936, MB_ERR_INVALID_CHARS, bytes.data(), length, nullptr, 0);
    if (wide_length <= 0)
        return std::nullopt;
    std::wstring wide(static_cast<std::size_t>(wide_length), L'\0');
    MultiByteToWideChar(936, MB_ERR_INVALID_CHARS, bytes.data(), length, wide.data(), wide_length);
    const int out_length = WideCharToMultiByte(CP_UTF8, 0, wide.data(), wide_length, nullptr, 0, nullptr, nullptr);
    std::string out(static_cast<std::size_t>(out_length), '\0');
    WideCharToMultiByte(CP_UTF8, 0, wide.data(), wide_length, out.data(), out_length, nullptr, nullptr);
    return out;
#else
    const iconv_t converter = iconv_open("UTF-8", "GBK");
    if (converter == reinterpret_cast<iconv_t>(-1))
        return std::nullopt;
    std::string in(bytes);
    std::string out(bytes.size() * 4 + 4, '\0');  // a GBK character is at most 3 bytes of UTF-8
    char* in_next = in.data();
    std::size_t in_left = in.size();
    char* out_next = out.data();
    std::size_t out_left = out.size();
    const std::size_t result = iconv(converter, &in_next, &in_left, &out_next, &out_left);
    iconv_close(converter);
    if (result == static_cast<std::size_t>(-1) || in_left != 0)
        return std::nullopt;
    out.resize(out.size() - out_left);
    return out;
#endif
}

bool is_utf8(std::string_view text)
{
    std::size_t i = 0;
    while (i < text.size()) {
        const auto c = static_cast<std::uint8_t>(text[i]);
        std::size_t length = 0;
        std::uint32_t code = 0;
        if (c < 0x80) {
            ++i;
            continue;
        }
        if (c >= 0xC2 && c <= 0xDF) {
            length = 2;
            code = c & 0x1F;
        } else if (c >= 0xE0 && c <= 0xEF) {
            length = 3;
            code = c & 0x0F;
        } else if (c >= 0xF0 && c <= 0xF4) {
            length = 4;
            code = c & 0x07;
        } else {
            return false;
        }
        if (i + length > text.size())
            return false;
        for (std::size_t k = 1; k < length; ++k) {
            const auto next = static_cast<std::uint8_t>(text[i + k]);
            if ((next & 0xC0) != 0x80)
                return false;
            code = (code << 6) | (next & 0x3F);
        }
        const bool overlong = (length == 3 && code < 0x800) || (length == 4 && code < 0x10000);
        if (overlong || (code >= 0xD800 && code <= 0xDFFF) || code > 0x10FFFF)
            return false;
        i += length;
    }
    return true;
}

MODULE_TEXT module_text(std::string_view bytes)
{
    if (std::optional<std::string> gbk = utf8_of_gbk(bytes))
        return {std::move(*gbk), true};
    if (is_utf8(bytes))
        return {std::string(bytes), false};
    // Character by character: a two-byte GBK character where one starts, a byte of its own
    // where that is one (ASCII, and 0x80 of code page 936), else a replacement character.
    std::string text;
    std::size_t i = 0;
    while (i < bytes.size()) {
        if (i + 1 < bytes.size())
            if (const std::optional<std::string> pair = utf8_of_gbk(bytes.substr(i, 2))) {
                text += *pair;
                i += 2;
                continue;
            }
        const std::optional<std::string> single = utf8_of_gbk(bytes.substr(i, 1));
        text += single ? *single : std::string(REPLACEMENT);
        ++i;
    }
    return {text, false};
}

std::string bytes_hex(std::string_view bytes)
{
    static constexpr char DIGITS[] = "0123456789abcdef";
    std::string hex;
    hex.reserve(bytes.size() * 2);
    for (const char c : bytes) {
        const auto b = static_cast<std::uint8_t>(c);
        hex += DIGITS[b >> 4];
        hex += DIGITS[b & 0x0F];
    }
    return hex;
}

std::string serial_no_text(const std::array<std::uint8_t, 6>& serial_no)
{
    return bytes_hex(std::string_view(reinterpret_cast<const char*>(serial_no.data()), serial_no.size()));
}

std::optional<std::string> bytes_of_hex(std::string_view hex)
{
    if (hex.size() % 2 != 0)
        return std::nullopt;
    std::string bytes;
    for (std::size_t i = 0; i < hex.size(); i += 2) {
        const int high = hex_digit_value(hex[i]);
        const int low = hex_digit_value(hex[i + 1]);
        if (high < 0 || low < 0)
            return std::nullopt;
        bytes += static_cast<char>((high << 4) | low);
    }
    return bytes;
}

}  // namespace corvel
