#include "ports/network_port.hpp"

#include <vector>

#include "lang/c_locale_chars.hpp"
#include "lang/network_texts.hpp"

namespace corvel {

namespace {

constexpr std::string_view SEPARATOR = "://";

bool is_alnum(char c) { return is_decimal_digit(c) || (ascii_lower(c) >= 'a' && ascii_lower(c) <= 'z'); }

std::vector<std::string_view> split(std::string_view text, char at)
{
    std::vector<std::string_view> parts;
    for (;;) {
        const std::size_t next = text.find(at);
        parts.push_back(text.substr(0, next));
        if (next == std::string_view::npos)
            return parts;
        text.remove_prefix(next + 1);
    }
}

// A decimal number of 1..max_digits digits no greater than max; nullopt otherwise.
std::optional<unsigned long> decimal(std::string_view text, std::size_t max_digits, unsigned long max)
{
    if (text.empty() || text.size() > max_digits)
        return std::nullopt;
    unsigned long value = 0;
    for (char c : text) {
        if (!is_decimal_digit(c))
            return std::nullopt;
        value = value * 10 + static_cast<unsigned long>(c - '0');
    }
    if (value > max)
        return std::nullopt;
    return value;
}

bool is_ipv4(std::string_view text)
{
    const std::vector<std::string_view> parts = split(text, '.');
    if (parts.size() != 4)
        return false;
    for (std::string_view part : parts)
        if (!decimal(part, 3, 255))
            return false;
    return true;
}

// Groups of one to four hexadecimal digits separated by ':'; the last may be an IPv4 address
// (worth two groups) when `ipv4_last`. Gives the number of groups, or -1.
int hex_groups(std::string_view text, bool ipv4_last)
{
    if (text.empty())
        return 0;
    const std::vector<std::string_view> groups = split(text, ':');
    int count = 0;
    for (std::size_t i = 0; i < groups.size(); ++i) {
        const std::string_view g = groups[i];
        if (ipv4_last && i + 1 == groups.size() && g.find('.') != std::string_view::npos) {
            if (!is_ipv4(g))
                return -1;
            count += 2;
            continue;
        }
        if (g.empty() || g.size() > 4)
            return -1;
        for (char c : g)
            if (hex_digit_value(c) < 0)
                return -1;
        ++count;
    }
    return count;
}

// An IPv6 address as written between brackets, with an optional zone ("%eth0").
bool is_ipv6(std::string_view text)
{
    if (const std::size_t zone = text.find('%'); zone != std::string_view::npos) {
        const std::string_view name = text.substr(zone + 1);
        if (name.empty())
            return false;
        for (char c : name)
            if (!is_alnum(c) && c != '.' && c != '_' && c != '-')
                return false;
        text = text.substr(0, zone);
    }
    const std::size_t gap = text.find("::");
    if (gap == std::string_view::npos)
        return hex_groups(text, true) == 8;
    const std::string_view left = text.substr(0, gap);
    const std::string_view right = text.substr(gap + 2);
    if (right.find("::") != std::string_view::npos)
        return false;
    const int l = hex_groups(left, false);
    const int r = hex_groups(right, true);
    return l >= 0 && r >= 0 && l + r <= 7;
}

// A host name (labels of letters, digits, '-' and '_' of up to 63 characters, 253 in all, a
// final dot allowed) or an IPv4 address; a name of digits and dots only must be an address.
bool is_host_name(std::string_view text)
{
    if (!text.empty() && text.back() == '.')
        text.remove_suffix(1);
    if (text.empty() || text.size() > 253)
        return false;
    bool all_numeric = true;
    for (std::string_view label : split(text, '.')) {
        if (label.empty() || label.size() > 63 || label.front() == '-' || label.back() == '-')
            return false;
        for (char c : label) {
            if (!is_alnum(c) && c != '-' && c != '_')
                return false;
            all_numeric = all_numeric && is_decimal_digit(c);
        }
    }
    return !all_numeric || is_ipv4(text);
}

std::optional<NETWORK_PORT> refuse(BILINGUAL_TEXT& error, BILINGUAL_TEXT reason)
{
    error = std::move(reason);
    return std::nullopt;
}

}  // namespace

bool is_network_port_name(std::string_view name) { return name.find(SEPARATOR) != std::string_view::npos; }

std::string_view network_kind_word(network_kind kind) { return kind == network_kind::rfc2217 ? "rfc2217" : "tcp"; }

std::optional<NETWORK_PORT> parse_network_port(std::string_view name, BILINGUAL_TEXT& error)
{
    const std::string whole(name);
    const std::size_t separator = name.find(SEPARATOR);
    if (separator == std::string_view::npos)
        return refuse(error, with_arguments(TEXT_NET_UNKNOWN_KIND, {whole, ""}));
    NETWORK_PORT port;
    const std::string_view kind = name.substr(0, separator);
    if (same_ascii_name(kind, "rfc2217"))
        port.kind = network_kind::rfc2217;
    else if (same_ascii_name(kind, "tcp"))
        port.kind = network_kind::raw_tcp;
    else
        return refuse(error, with_arguments(TEXT_NET_UNKNOWN_KIND, {whole, kind}));
    const std::string_view word = network_kind_word(port.kind);

    std::string_view rest = name.substr(separator + SEPARATOR.size());
    std::string_view host;
    std::string_view after_host;
    if (!rest.empty() && rest.front() == '[') {
        const std::size_t close = rest.find(']');
        if (close == std::string_view::npos)
            return refuse(error, with_arguments(TEXT_NET_BAD_HOST, {whole, rest}));
        host = rest.substr(1, close - 1);
        after_host = rest.substr(close + 1);
        if (host.empty())
            return refuse(error, with_arguments(TEXT_NET_NO_HOST, {whole, word}));
        if (!is_ipv6(host))
            return refuse(error, with_arguments(TEXT_NET_BAD_HOST, {whole, host}));
    } else {
        const std::size_t end = rest.find_first_of("/?#");
        const std::string_view authority = rest.substr(0, end);
        const std::size_t colon = authority.rfind(':');
        if (authority.find(':') != colon) {
            // More than one colon: an IPv6 address without its brackets.
            const std::string_view address = is_ipv6(authority.substr(0, colon)) ? authority.substr(0, colon) : authority;
            return refuse(error, with_arguments(TEXT_NET_IPV6_BRACKETS, {whole, word, address}));
        }
        host = rest.substr(0, std::min(colon, authority.size()));
        after_host = rest.substr(host.size());
        if (host.empty())
            return refuse(error, with_arguments(TEXT_NET_NO_HOST, {whole, word}));
        if (!is_host_name(host))
            return refuse(error, with_arguments(TEXT_NET_BAD_HOST, {whole, host}));
    }
    if (after_host.empty() || after_host.front() != ':') {
        if (after_host.empty() || after_host.find_first_of("/?#") == 0)
            return refuse(error, with_arguments(TEXT_NET_NO_PORT, {whole, word}));
        return refuse(error, with_arguments(TEXT_NET_BAD_HOST, {whole, rest}));
    }
    std::string_view number = after_host.substr(1);
    const std::size_t trailing = number.find_first_of("/?#");
    if (trailing != std::string_view::npos) {
        if (trailing == 0)
            return refuse(error, with_arguments(TEXT_NET_NO_PORT, {whole, word}));
        return refuse(error, with_arguments(TEXT_NET_TRAILING, {whole}));
    }
    if (number.empty())
        return refuse(error, with_arguments(TEXT_NET_NO_PORT, {whole, word}));
    const std::optional<unsigned long> value = decimal(number, 5, 65535);
    if (!value || *value == 0)
        return refuse(error, with_arguments(TEXT_NET_BAD_PORT, {whole, number}));
    port.host = std::string(host);
    port.port = static_cast<std::uint16_t>(*value);
    error = {};
    return port;
}

namespace {

// "cab3:7003", "[::1]:4001".
std::string host_and_port(const NETWORK_PORT& port)
{
    const bool brackets = port.host.find(':') != std::string::npos;
    return (brackets ? "[" + port.host + "]" : port.host) + ":" + std::to_string(port.port);
}

}  // namespace

std::string network_port_name(const NETWORK_PORT& port)
{
    return std::string(network_kind_word(port.kind)) + "://" + host_and_port(port);
}

std::string network_item_text(const std::string& com, const NETWORK_PORT& port)
{
    if (com.empty())
        return network_port_name(port);
    return com + "  " + std::string(network_kind_word(port.kind)) + " \xC2\xB7 " + host_and_port(port);
}

}  // namespace corvel
