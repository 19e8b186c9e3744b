// The program's commands as the fuzz targets reach them: the same setup as
// the command host on a data folder of its own (made once per fuzzing run,
// under $MOR_FUZZ_TMP or the system's temporary folder), the host's stand-in
// desktop, and the real command table, run on the calling thread.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "app/commands/command_table.h"
#include "app/commands/managed_states.h"
#include "app/host/host_request.h"

namespace mor::fuzz {

struct FuzzHost {
  std::shared_ptr<app::ManagedStates> states;
  app::CommandTable table;
  std::vector<std::string> names;  // the table's names, sorted
};

// Set up on first use and kept for the whole run; aborts when setup fails.
FuzzHost& fuzz_host(bool read_only);

// Commands whose operations write files outside the vault on every call, reach
// the network (the search model's download, from its real address here), or ask
// for a restart; the fuzz targets leave them out so a run stays bounded and local.
bool leaves_the_vault(std::string_view name);

// Runs one call to its reply line, as the host would write it.
std::string run_call(FuzzHost& host, app::HostCall call);

// Aborts (a finding) unless `line` is one line of valid JSON.
void require_one_json_line(std::string_view line);

}  // namespace mor::fuzz
