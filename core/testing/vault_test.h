// A fresh vault per test with a fixed clock and the announced batches kept,
// for the tests of vault operations and the services they call.
#pragma once

#include <gtest/gtest.h>

#include <vector>

#include "core/changes/notify.h"
#include "core/testing/fixture_db.h"
#include "core/testing/temp_dir.h"
#include "core/vault/vault.h"

namespace mor::testing {

class VaultTest : public ::testing::Test {
 protected:
  static constexpr int64_t kNow = 50'000;

  void SetUp() override {
    auto v = open_vault(dir_ / "vault", "dev");
    ASSERT_TRUE(v) << v.error().display();
    vault_ = std::move(*v);
    vault_.shared->clock_override = kNow;
    set_change_sink(*vault_.shared, [this](const ChangeBatch& b) { batches_.push_back(b); });
  }

  sql::Connection& db() { return vault_.shared->writer; }
  // A live context 'c1' ("Plan") and an archived one 'c-old' ("Shelved").
  void add_plan_and_shelved_contexts() {
    must_exec(db(), R"(
      INSERT INTO contexts(id, title, last_active_at, created_at, updated_at) VALUES ('c1', 'Plan', 1, 1, 1);
      INSERT INTO contexts(id, title, last_active_at, created_at, updated_at, archived_at)
        VALUES ('c-old', 'Shelved', 1, 1, 1, 2);
    )");
  }
  int64_t count(std::string_view sql) { return query_int(db(), sql); }
  std::string text(std::string_view sql) { return query_text(db(), sql); }
  Vault as(ActorKind kind, std::string_view identity) { return with_actor(vault_, *make_actor(kind, identity)); }
  Vault assistant() { return as(ActorKind::Assistant, "Quillmate"); }

  TempDir dir_;
  Vault vault_;
  std::vector<ChangeBatch> batches_;
};

}  // namespace mor::testing
