// The configuration commands: probe, read, save, restart, factory-reset.
#pragma once

namespace corvel::cli {

class cli_session;
struct OPTIONS;

int run_probe(cli_session& session, const OPTIONS& options);
int run_read(cli_session& session, const OPTIONS& options);
int prepare_save(cli_session& session, const OPTIONS& options);
int run_save(cli_session& session, const OPTIONS& options);
int run_restart(cli_session& session, const OPTIONS& options);
int run_factory_reset(cli_session& session, const OPTIONS& options);

}  // namespace corvel::cli
