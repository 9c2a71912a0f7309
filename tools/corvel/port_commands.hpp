// The commands about ports rather than the module: ports (which adapter is which, and
// binding a COMn to one) and doctor (why a port will not open). Also the doctor's word on a
// failed opening, which every command prints.
#pragma once

#include <string>
#include <vector>

#include "ports/port_doctor.hpp"

namespace corvel::cli {

class cli_session;
struct OPTIONS;

int prepare_ports(const OPTIONS& options);
int run_ports(const OPTIONS& options);
int prepare_doctor(const OPTIONS& options);
int run_doctor(const OPTIONS& options);

// The doctor's diagnosis on standard error: each finding as a "corvel: " line (with the
// port's `label` before it when several ports run), its ports, rule lines and commands
// indented below it.
void report_diagnosis(const std::vector<FINDING>& findings, const std::string& label = {});
// A report's lines led by "corvel: " and `label`, but for lines that begin with the port's
// name already and for the indented ones.
std::string prefixed(const std::string& report, const std::string& label);

}  // namespace corvel::cli
