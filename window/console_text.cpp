#include "window/console_text.hpp"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "lang/c_locale_chars.hpp"

namespace corvel {

int parse_hex_text(std::string_view text, std::span<std::uint8_t> out, bool* input_cut)
{
    std::size_t digits = 0;
    for (const char c : text) {
        if (c == ' ')
            continue;
        if (hex_digit_value(c) < 0)
            return -1;
        ++digits;
    }
    const std::size_t produced = std::min((digits + 1) / 2, out.size());
    if (input_cut)
        *input_cut = produced < (digits + 1) / 2;

    std::size_t byte = 0;
    bool high_nibble = true;
    for (const char c : text) {
        if (c == ' ')
            continue;
        if (byte == produced)
            break;
        const auto value = static_cast<std::uint8_t>(hex_digit_value(c));
        if (high_nibble) {
            out[byte] = value;   // stays the byte's value when no digit follows
        } else {
            out[byte] = static_cast<std::uint8_t>(out[byte] << 4 | value);
            ++byte;
        }
        high_nibble = !high_nibble;
    }
    return static_cast<int>(produced);
}

namespace {

// The data of one send, without its checksum.
CONSOLE_SEND prepare_data(std::string_view gbk_text, bool hex_mode, std::span<std::uint8_t, SEND_BUFFER_SIZE> buffer)
{
    CONSOLE_SEND send;
    if (gbk_text.empty())
        return send;
    if (hex_mode) {
        const int n = parse_hex_text(gbk_text, buffer, &send.cut);
        send.refused = n < 0;
        send.length = n < 1 ? 0 : static_cast<std::size_t>(n);
        if (!send.refused) {
            const auto digits = static_cast<std::size_t>(
                std::count_if(gbk_text.begin(), gbk_text.end(), [](char c) { return c != ' '; }));
            send.wanted = (digits + 1) / 2;
        }
        return send;
    }
    send.wanted = gbk_text.size();
    send.length = std::min(gbk_text.size(), buffer.size());
    send.cut = send.length < gbk_text.size();
    std::memcpy(buffer.data(), gbk_text.data(), send.length);
    return send;
}

}  // namespace

CONSOLE_SEND prepare_send(std::string_view gbk_text, bool hex_mode, std::span<std::uint8_t, SEND_BUFFER_SIZE> buffer,
                          send_checksum checksum)
{
    CONSOLE_SEND send = prepare_data(gbk_text, hex_mode, buffer);
    if (send.refused || send.length == 0)
        return send;  // nothing to send, nor to sum
    const std::size_t extra = checksum_kind(checksum).size;
    send.wanted += extra;
    if (send.cut || send.length + extra > buffer.size()) {
        send.cut = true;
        return send;
    }
    const std::vector<std::uint8_t> sum = checksum_bytes(checksum, buffer.data(), send.length);
    std::copy(sum.begin(), sum.end(), buffer.begin() + static_cast<std::ptrdiff_t>(send.length));
    send.length += sum.size();
    return send;
}

std::string format_log_entry(const std::uint8_t* bytes, std::size_t n, char direction, bool hex_display,
                             int hour, int minute, int second, int millisecond, std::size_t checksum_length)
{
    std::string entry(direction == 'i' ? GBK_LABEL_INCOMING : GBK_LABEL_OUTGOING);
    entry.reserve(entry.size() + n * 3 + 32);
    const std::size_t data = n - std::min(checksum_length, n);
    for (std::size_t i = 0; i < n; ++i) {
        char hex[4];
        if (hex_display) {
            std::snprintf(hex, sizeof hex, "%02X ", static_cast<unsigned>(bytes[i]));
            entry += hex;
        } else if (i >= data) {  // the checksum, in hexadecimal within brackets
            std::snprintf(hex, sizeof hex, "%02X", static_cast<unsigned>(bytes[i]));
            entry += i == data ? "[" : " ";
            entry += hex;
            if (i + 1 == n)
                entry += ']';
        } else if (bytes[i] != 0) {
            entry += static_cast<char>(bytes[i]);
        }
    }
    char time[32];
    if (millisecond >= 0 && millisecond <= 999)
        std::snprintf(time, sizeof time, "%02d:%02d:%02d.%03d\r\n", hour, minute, second, millisecond);
    else
        std::snprintf(time, sizeof time, "%02d:%02d:%02d\r\n", hour, minute, second);
    entry += GBK_TIME_WORD;
    entry += time;
    return entry;
}

}  // namespace corvel

namespace corvel {

void send_history::add(std::string text)
{
    if (!text.empty() && (texts_.empty() || texts_.back() != text)) {
        texts_.push_back(std::move(text));
        if (texts_.size() > HISTORY_LIMIT)
            texts_.erase(texts_.begin());
    }
    position_ = texts_.size();
    draft_.clear();
}

std::optional<std::string> send_history::older(const std::string& shown)
{
    if (position_ == 0)
        return std::nullopt;
    if (position_ == texts_.size())
        draft_ = shown;
    return texts_[--position_];
}

std::optional<std::string> send_history::newer()
{
    if (position_ >= texts_.size())
        return std::nullopt;
    ++position_;
    return position_ == texts_.size() ? draft_ : texts_[position_];
}

}  // namespace corvel
