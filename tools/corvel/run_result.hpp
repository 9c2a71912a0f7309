// How a corvel run ended, for people and for scripts. Every line corvel says on standard
// error is kept (with the port's name when there are several), so that the run's result can
// carry it as its text; with --json standard output is one object whatever happened:
//
//   {"exit_status": 2, "status": "error", "reason": "file_refused",
//    "text": "site.json: not valid JSON: ...; nothing was sent"}
//
// exit_status is the process's; status says it in words ("done", "different", "not
// completed", "not saved", "saved, not verified", "saved, verify failed", "error", "stopped
// by a signal"); reason is one word a script can test (REASON_...); text is what corvel said
// on standard error; data holds what the command gives (read: the profile; probe: the rate
// and the model; diff: the list of differences; ports: the table; doctor: the findings).
#pragma once

#include <nlohmann/json.hpp>

#include <optional>
#include <string>
#include <string_view>

namespace corvel::cli {

// The reasons, one word each.
inline constexpr std::string_view REASON_DONE = "done";
inline constexpr std::string_view REASON_DIFFERENT = "different";              // diff: some fields differ
inline constexpr std::string_view REASON_BAD_OPTION = "bad_option";            // the command line is wrong
inline constexpr std::string_view REASON_FILE_REFUSED = "file_refused";        // the profile cannot be taken
inline constexpr std::string_view REASON_VALUES_NOT_OFFERED = "values_not_offered";  // save/diff without --force
inline constexpr std::string_view REASON_IMAGE_REFUSED = "image_refused";      // the firmware file
inline constexpr std::string_view REASON_PORT_ERROR = "port_error";            // the port cannot be opened
inline constexpr std::string_view REASON_PORT_LOST = "port_lost";              // the port vanished
inline constexpr std::string_view REASON_NO_MODULE = "no_module";              // no answer at any rate
inline constexpr std::string_view REASON_NO_ANSWER = "no_answer";              // a request went unanswered
inline constexpr std::string_view REASON_WRONG_ACKNOWLEDGEMENT = "wrong_acknowledgement";
inline constexpr std::string_view REASON_WRITE_NOT_ACKNOWLEDGED = "write_not_acknowledged";    // save: a chunk
inline constexpr std::string_view REASON_COMMIT_NOT_ACKNOWLEDGED = "commit_not_acknowledged";  // save: the commit
inline constexpr std::string_view REASON_VERIFY_READ_FAILED = "verify_read_failed";  // save --verify
inline constexpr std::string_view REASON_VALUES_DIFFER = "values_differ";            // save --verify
inline constexpr std::string_view REASON_OTHER_MODULE = "other_module";        // a retry met another module
inline constexpr std::string_view REASON_UPGRADE_FAILED = "upgrade_failed";    // a wrong block or checksum
inline constexpr std::string_view REASON_LINE_NOT_SET = "line_not_set";        // upgrade: the port's line is a server's
inline constexpr std::string_view REASON_PORT_BLOCKED = "port_blocked";        // doctor: a port will not open
inline constexpr std::string_view REASON_BIND_REFUSED = "bind_refused";        // ports --bind
inline constexpr std::string_view REASON_OUTPUT_ERROR = "output_error";        // standard output
inline constexpr std::string_view REASON_LINE_FULL = "line_full";              // send: the line took nothing
inline constexpr std::string_view REASON_INTERRUPTED = "interrupted";          // a signal

// The words of an exit status when the command has none of its own, and its reason when none
// was given.
std::string status_word(int exit_status);
std::string_view default_reason(int exit_status);

struct RUN_RESULT {
    int exit_status = 0;
    std::string status;   // empty: status_word(exit_status)
    std::string reason;   // empty: default_reason(exit_status)
    std::string text;
    std::optional<nlohmann::ordered_json> data;
    nlohmann::ordered_json details = nlohmann::ordered_json::object();  // more keys (a verify's differences)
};

// {"exit_status", "status", "reason", "text", details..., "data"}
nlohmann::ordered_json result_json(const RUN_RESULT& result);

// Keeps a line said on standard error: `label` is the port's name, empty for the whole run.
void keep_message(const std::string& label, const std::string& line);
// The lines kept for `label` (and those of the whole run with `with_run_lines`), one a line.
std::string kept_text(const std::string& label, bool with_run_lines);

// Writes `text` to standard output: EXIT_DONE, or EXIT_USAGE having said why on stderr.
int print_output(const std::string& text);

// A run that ends before any port is touched (a bad option, a refused file or image): with
// --json its result goes to standard output; the status is given back.
int end_early(bool json, int exit_status, std::string_view reason);

}  // namespace corvel::cli
