// The commands about ports rather than the module: ports (which adapter is which, and
// binding a COMn to one) and doctor (why a port will not open). Also the doctor's word on a
// failed opening, which every command prints.
#pragma once

#include <nlohmann/json.hpp>

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "ports/port_doctor.hpp"

namespace corvel::cli {

class cli_session;
struct OPTIONS;

int prepare_ports(const OPTIONS& options);
int run_ports(const OPTIONS& options);
int prepare_doctor(const OPTIONS& options);
int run_doctor(const OPTIONS& options);

// What ports, doctor and scan give: `plain` for people, or with --json their result with
// `data`; gives `status`, or EXIT_USAGE when standard output cannot be written.
int print_result(const OPTIONS& o, int status, std::string_view reason, nlohmann::ordered_json data,
                 const std::string& plain);

// Rows as columns as wide as their widest cell, two blanks apart; a line each.
std::string aligned_table(const std::vector<std::vector<std::string>>& rows);

// What the ports folder's link COMn names as it is written (a network port's name, a device
// path); empty when there is no such link.
std::string bound_name(const std::filesystem::path& folder, int n);
// The network port a name means (itself, or the one a COMn's link in the ports folder names);
// empty for every other name.
std::string network_address(const std::string& name, const std::filesystem::path& folder);

// The doctor's diagnosis on standard error: each finding as a "corvel: " line (with the
// port's `label` before it when several ports run), its ports, rule lines and commands
// indented below it.
void report_diagnosis(const std::vector<FINDING>& findings, const std::string& label = {});
// A report's lines led by "corvel: " and `label`, but for lines that begin with the port's
// name already and for the indented ones.
std::string prefixed(const std::string& report, const std::string& label);

}  // namespace corvel::cli
