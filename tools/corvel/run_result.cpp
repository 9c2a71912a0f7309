#include "tools/corvel/run_result.hpp"

#include <iostream>
#include <utility>
#include <vector>

#include "tools/corvel/commands.hpp"
#include "tools/corvel/standard_output.hpp"
#include "profile/params_json.hpp"

namespace corvel::cli {

namespace {

std::vector<std::pair<std::string, std::string>>& kept_lines()
{
    static std::vector<std::pair<std::string, std::string>> lines;
    return lines;
}

}  // namespace

std::string status_word(int exit_status)
{
    switch (exit_status) {
    case EXIT_DONE: return "done";
    case EXIT_NOT_COMPLETED: return "not completed";
    case EXIT_USAGE: return "error";
    default: return exit_status >= EXIT_SIGNAL_BASE ? "stopped by a signal" : "error";
    }
}

std::string_view default_reason(int exit_status)
{
    switch (exit_status) {
    case EXIT_DONE: return REASON_DONE;
    case EXIT_NOT_COMPLETED: return REASON_NO_ANSWER;
    default: return exit_status >= EXIT_SIGNAL_BASE ? REASON_INTERRUPTED : REASON_PORT_ERROR;
    }
}

nlohmann::ordered_json result_json(const RUN_RESULT& result)
{
    nlohmann::ordered_json j;
    j["exit_status"] = result.exit_status;
    j["status"] = result.status.empty() ? status_word(result.exit_status) : result.status;
    j["reason"] = result.reason.empty() ? std::string(default_reason(result.exit_status)) : result.reason;
    j["text"] = result.text;
    for (const auto& [key, value] : result.details.items())
        j[key] = value;
    if (result.data)
        j["data"] = *result.data;
    return j;
}

void keep_message(const std::string& label, const std::string& line) { kept_lines().emplace_back(label, line); }

std::string kept_text(const std::string& label, bool with_run_lines)
{
    std::string text;
    for (const auto& [own, line] : kept_lines())
        if (own == label || (with_run_lines && own.empty()))
            text += (text.empty() ? "" : "\n") + line;
    return text;
}

int print_output(const std::string& text)
{
    if (text.empty())
        return EXIT_DONE;
    std::string reason;
    if (write_standard_output(text, reason))
        return EXIT_DONE;
    const std::string line = "standard output: " + reason + "; the output is lost";
    keep_message({}, line);
    std::cerr << "corvel: " << line << std::endl;
    return EXIT_USAGE;
}

int end_early(bool json, int exit_status, std::string_view reason)
{
    if (!json)
        return exit_status;
    RUN_RESULT result;
    result.exit_status = exit_status;
    result.reason = std::string(reason);
    result.text = kept_text({}, true);
    const int printed = print_output(json_text(result_json(result)));
    return printed != EXIT_DONE ? printed : exit_status;
}

}  // namespace corvel::cli
