#include "ports/network_failure.hpp"

#include "lang/network_texts.hpp"

namespace corvel {

BILINGUAL_TEXT network_failure_text(const std::string& name, const NETWORK_PORT& port, network_failure kind,
                                    const std::string& detail)
{
    switch (kind) {
    case network_failure::none:
    case network_failure::bad_name:
        break;
    case network_failure::resolve_failed:
        return with_arguments(TEXT_NET_RESOLVE_FAILED, {name, port.host});
    case network_failure::refused:
        return with_arguments(TEXT_NET_REFUSED, {name, std::to_string(port.port), port.host});
    case network_failure::no_answer:
        return with_arguments(TEXT_NET_NO_ANSWER, {name, port.host, std::to_string(NETWORK_CONNECT_TIMEOUT_MS / 1000)});
    case network_failure::connect_failed:
        return with_arguments(TEXT_NET_CONNECT_FAILED, {name, detail});
    case network_failure::closed_at_once: {
        const BILINGUAL_TEXT said = detail.empty() ? BILINGUAL_TEXT{} : with_arguments(TEXT_NET_SERVER_SAID, {detail});
        return with_arguments(TEXT_NET_CLOSED_AT_ONCE, {name, said});
    }
    case network_failure::lost:
        return with_arguments(detail.empty() ? TEXT_NET_CLOSED : TEXT_NET_LOST, {name, detail});
    }
    return {};
}

BILINGUAL_TEXT network_line_text(const std::string& name, network_line line)
{
    switch (line) {
    case network_line::set_by_tool:
        return with_arguments(TEXT_NET_LINE_SET, {name});
    case network_line::option_refused:
        return with_arguments(TEXT_NET_OPTION_REFUSED, {name});
    case network_line::no_telnet:
        return with_arguments(TEXT_NET_NO_TELNET, {name});
    case network_line::raw:
        break;
    }
    return with_arguments(TEXT_NET_RAW, {name});
}

std::string server_words(const std::uint8_t* data, std::size_t n)
{
    constexpr std::size_t LONGEST = 80;
    std::string words;
    std::size_t i = 0;
    for (; i < n && data[i] != '\r' && data[i] != '\n'; ++i) {
        if (data[i] < 0x20 || data[i] > 0x7E)
            return {};
        words += static_cast<char>(data[i]);
    }
    for (; i < n; ++i)  // what follows the first line must still be text
        if ((data[i] < 0x20 || data[i] > 0x7E) && data[i] != '\r' && data[i] != '\n')
            return {};
    const std::size_t first = words.find_first_not_of(' ');
    if (first == std::string::npos)
        return {};
    words = words.substr(first, words.find_last_not_of(' ') - first + 1);
    if (words.size() > LONGEST)
        words = words.substr(0, LONGEST - 3) + "...";
    return words;
}

}  // namespace corvel
