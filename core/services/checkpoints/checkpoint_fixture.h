// A vault with one context ("c", "Harbour plan") and helpers to take
// checkpoints and add thoughts with chosen times, for the checkpoint tests.
#pragma once

#include <fmt/format.h>

#include "core/services/checkpoints/create_checkpoint.h"
#include "core/testing/vault_test.h"

namespace mor::testing {

class CheckpointTest : public VaultTest {
 protected:
  void SetUp() override {
    VaultTest::SetUp();
    must_exec(db(), "INSERT INTO contexts(id, title, last_active_at, created_at, updated_at) "
                    "VALUES ('c', 'Harbour plan', 1, 1, 1), ('other', 'Orchard', 1, 1, 1)");
  }

  // A live thought of "c" (or `context`) with the given times.
  void add_thought(const std::string& id, int64_t created, int64_t updated = 0, std::string_view extra_cols = "",
                   std::string_view extra_vals = "", std::string_view context = "c") {
    must_exec(db(), fmt::format("INSERT INTO entries(id, context_id, kind, body, created_at, updated_at{}) "
                                "VALUES ('{}', '{}', 'thought', 'words of {}', {}, {}{})",
                                extra_cols, id, context, id, created, updated ? updated : created, extra_vals));
  }

  // A checkpoint of "c" made at `at` through the write path.
  Result<Checkpoint> checkpoint_at(int64_t at, std::string_view note = "",
                                   CheckpointKind kind = CheckpointKind::Manual, std::string_view context = "c") {
    vault_.shared->clock_override = at;
    return write_tx(vault_, [&](WriteTx& tx) { return create_checkpoint(tx, context, kind, note); });
  }

  // A row whose snapshot cannot be read, as an old or damaged vault may hold.
  void add_damaged_checkpoint(const std::string& id, int64_t at, std::string_view snapshot = "not json") {
    must_exec(db(), fmt::format("INSERT INTO checkpoints(id, context_id, kind, note, snapshot, snapshot_version, "
                                "created_at, updated_at) VALUES ('{}', 'c', 'manual', 'damaged', '{}', 1, {}, {})",
                                id, snapshot, at, at));
  }

  static std::vector<std::string> ids(const std::vector<SnapEntry>& list) {
    std::vector<std::string> out;
    out.reserve(list.size());
    for (const auto& e : list) out.push_back(e.id);
    return out;
  }
};

using Ids = std::vector<std::string>;

}  // namespace mor::testing
