#include "protocol/network_doctor.hpp"

#include <optional>

#include "lang/network_texts.hpp"
#include "protocol/line_shortfall.hpp"

namespace corvel {

namespace {

// "COM40 (rfc2217://cab3:7003)", or the address alone.
std::string port_title(const NETWORK_SNAPSHOT& s)
{
    return s.name.empty() || s.name == s.address ? s.address : s.name + " (" + s.address + ")";
}

finding failure_finding(network_failure failure)
{
    switch (failure) {
    case network_failure::bad_name: return finding::net_bad_name;
    case network_failure::resolve_failed: return finding::net_resolve_failed;
    case network_failure::refused: return finding::net_refused;
    case network_failure::no_answer: return finding::net_no_answer;
    case network_failure::closed_at_once: return finding::net_held_by_client;
    case network_failure::lost: return finding::net_lost;
    case network_failure::connect_failed:
    case network_failure::none:
        break;
    }
    return finding::net_connect_failed;
}

network_failure failure_of(finding kind)
{
    switch (kind) {
    case finding::net_resolve_failed: return network_failure::resolve_failed;
    case finding::net_refused: return network_failure::refused;
    case finding::net_no_answer: return network_failure::no_answer;
    case finding::net_held_by_client: return network_failure::closed_at_once;
    case finding::net_lost: return network_failure::lost;
    default: return network_failure::connect_failed;
    }
}

}  // namespace

std::vector<FINDING> diagnose_network(const NETWORK_SNAPSHOT& s)
{
    FINDING f;
    f.port = port_title(s);
    f.device = s.address;
    if (s.failure != network_failure::none) {
        f.kind = failure_finding(s.failure);
        f.detail = s.detail;
        return {f};
    }
    std::vector<FINDING> out;
    if (s.connected && s.line != network_line::set_by_tool) {
        f.kind = s.line == network_line::raw              ? finding::net_raw
                 : s.line == network_line::option_refused ? finding::net_option_refused
                                                          : finding::net_no_telnet;
        out.push_back(f);
    } else if (s.connected && s.unacknowledged != 0) {
        f.kind = finding::net_rate_not_acknowledged;
        f.line = s.asked;
        f.line_parts = s.unacknowledged;
        out.push_back(f);
    }
    if (out.empty()) {
        f.kind = finding::no_problem;
        out.push_back(f);
    }
    return out;
}

std::string network_finding_text(const FINDING& f, interface_language language)
{
    auto in = [language](const BILINGUAL_TEXT& t) { return std::string(in_language(t, language)); };
    BILINGUAL_TEXT error;
    const std::optional<NETWORK_PORT> port = parse_network_port(f.device, error);
    switch (f.kind) {
    case finding::net_bad_name:
        return in(error);
    case finding::net_raw:
        return in(with_arguments(TEXT_NET_DOCTOR_RAW, {f.port}));
    case finding::net_option_refused:
        return in(with_arguments(TEXT_NET_DOCTOR_OPTION_REFUSED, {f.port}));
    case finding::net_no_telnet:
        return in(with_arguments(TEXT_NET_DOCTOR_NO_TELNET, {f.port}));
    case finding::net_rate_not_acknowledged:
        return in(with_arguments(TEXT_NET_DOCTOR_NOT_ACKNOWLEDGED, {f.port, line_parts_text(f.line, f.line_parts, language)}));
    default:
        break;
    }
    if (!port)
        return in(error);
    return in(network_failure_text(f.port, *port, failure_of(f.kind), f.detail));
}

}  // namespace corvel
