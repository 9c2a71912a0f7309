// corvel scan: a site survey in one command. Every local port that is free (as the doctor sees
// it: ports another program holds are skipped and named) and every network port known (the
// ports folder's COMn links to one, the settings file's network ports, and what --port names)
// is probed at once, each on its own connection in one event loop; a module that answers is
// asked who it is. Printed: what answered (port, rate, model, serial number, firmware), as a
// table or with --json as data. Exit status 0 when a module answered, 1 when none did.
#pragma once

namespace corvel::cli {

struct OPTIONS;

int prepare_scan(const OPTIONS& options);
int run_scan(const OPTIONS& options);

}  // namespace corvel::cli
