#include "window/saved_sends.hpp"

#include <utility>

#include "lang/first_characters.hpp"

namespace corvel {

namespace {

// A name on one line, without blanks at its ends, within its limit.
std::string one_line_name(std::string_view name)
{
    std::string line;
    for (const char c : name)
        line += c == '\r' || c == '\n' || c == '\t' ? ' ' : c;
    const auto first = line.find_first_not_of(' ');
    if (first == std::string::npos)
        return {};
    line = line.substr(first, line.find_last_not_of(' ') - first + 1);
    return std::string(first_characters(line, SAVED_SEND_NAME_LIMIT));
}

}  // namespace

void saved_sends::assign(std::vector<SAVED_SEND> sends)
{
    sends_.clear();
    for (SAVED_SEND& send : sends) {
        if (full())
            break;
        if (send.text.empty())
            continue;
        send.text = std::string(first_characters(send.text, SAVED_SEND_TEXT_LIMIT));
        send.name = one_line_name(send.name);
        if (send.name.empty())
            send.name = one_line_name(first_characters(send.text, SAVED_SEND_SUGGESTED_NAME));
        sends_.push_back(std::move(send));
    }
}

std::optional<std::size_t> saved_sends::add(std::string_view text, bool hex, send_checksum checksum)
{
    if (text.empty() || full())
        return std::nullopt;
    SAVED_SEND send;
    send.text = std::string(first_characters(text, SAVED_SEND_TEXT_LIMIT));
    const std::string_view start = first_characters(text, SAVED_SEND_SUGGESTED_NAME);
    send.name = one_line_name(start);
    if (start.size() < text.size())
        send.name += "…";
    if (send.name.empty())
        send.name = "\"" + send.text + "\"";  // blanks only: the name shows them quoted
    send.name = one_line_name(send.name);
    send.hex = hex;
    send.checksum = std::string(checksum_kind(checksum).name);
    sends_.push_back(std::move(send));
    return sends_.size() - 1;
}

bool saved_sends::rename(std::size_t index, std::string_view name)
{
    const std::string line = one_line_name(name);
    if (index >= sends_.size() || line.empty() || line == sends_[index].name)
        return false;
    sends_[index].name = line;
    return true;
}

bool saved_sends::remove(std::size_t index)
{
    if (index >= sends_.size())
        return false;
    sends_.erase(sends_.begin() + static_cast<std::ptrdiff_t>(index));
    return true;
}

std::optional<std::size_t> saved_sends::move(std::size_t index, int step)
{
    if (index >= sends_.size() || (step != -1 && step != 1))
        return std::nullopt;
    if ((step < 0 && index == 0) || (step > 0 && index + 1 == sends_.size()))
        return std::nullopt;
    const std::size_t to = step < 0 ? index - 1 : index + 1;
    std::swap(sends_[index], sends_[to]);
    return to;
}

send_checksum checksum_of_saved(const SAVED_SEND& send)
{
    return checksum_of_name(send.checksum).value_or(send_checksum::none);
}

}  // namespace corvel
