// Writes the replies of the vault's reads on the varied heavy vault
// (bench/heavy_vault.h) to standard output: run it before and after a change
// of how the reads find their rows and compare the two files.
// Run: build/bin/read_replies [thoughts [copy.db]] > replies.txt
// With a second argument the seeded vault is also copied there, for looking at plans.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "app/commands/testing/read_replies.h"
#include "app/state/app_state.h"
#include "bench/heavy_vault.h"

namespace {

void must(const mor::Status& done) {
  if (done) return;
  std::fprintf(stderr, "copying failed: %s\n", done.error().display().c_str());
  std::exit(1);
}

}  // namespace

int main(int argc, char** argv) {
  const int64_t thoughts = argc > 1 ? std::atoll(argv[1]) : 100000;
  mor::Vault& vault = mor::bench::varied_heavy_vault(thoughts);
  if (argc > 2) {
    auto copy = vault.shared->writer.prepare("VACUUM INTO ?1");
    if (!copy) must(mor::fail(copy.error()));
    copy->bind(1, argv[2]);
    must(copy->run());
  }

  auto state = std::make_shared<mor::app::AppState>();
  state->vault = vault;
  auto states = std::make_shared<mor::app::ManagedStates>();
  states->manage(state);
  std::vector<mor::app::ReadCall> calls;
  for (const char* context : {"ctx-big", "ctx-mid", "ctx-0003", "ctx-big-old-2"}) {
    auto more = mor::with_reader(*vault.shared, [&](mor::sql::Connection& conn) {
      return mor::app::context_read_calls(conn, context, mor::app::PageSizes{{0, 7}, 25});
    });
    calls.insert(calls.end(), more.begin(), more.end());
  }
  auto lists = mor::app::vault_read_calls({"beneath 12345", "thought 4321", "margin", "note body"});
  calls.insert(calls.end(), lists.begin(), lists.end());
  const std::string replies = mor::app::record_replies(states, calls);
  std::fwrite(replies.data(), 1, replies.size(), stdout);
  std::fprintf(stderr, "%zu calls, %zu bytes\n", calls.size(), replies.size());
  return 0;
}
