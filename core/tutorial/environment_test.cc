/*
 * Builds a small vault for each row of a table and checks that vault_environment and
 * is_tutorial_vault agree on whose data it holds.
 */
#include "core/tutorial/environment.h"

#include <gtest/gtest.h>

#include "core/testing/fixture_db.h"
#include "core/testing/temp_dir.h"

namespace mor {
namespace {

using testing::must_exec;

// Marker values are compared exactly: 'Tutorial' is no marker, and '30' and '3 ' are not the seed
// version. An AI client alone does not make a vault the user's own, but a context in the trash
// does.
TEST(VaultEnvironment, JudgesByMarkerThenByRows) {
  struct Case {
    const char* sql;
    VaultEnvironment expected;
  };
  const Case cases[] = {
      {"", VaultEnvironment::Fresh},
      {"INSERT INTO ai_clients(id, name, created_at) VALUES ('c', 'Desk', 1)", VaultEnvironment::Fresh},
      {"INSERT INTO contexts(id, title, last_active_at, created_at, updated_at, deleted_at) VALUES ('c', 'T', 1, 1, 1, 2)",
       VaultEnvironment::OwnData},
      {"INSERT INTO app_meta VALUES ('environment', 'Tutorial')", VaultEnvironment::Fresh},
      {"INSERT INTO app_meta VALUES ('environment', 'tutorial')", VaultEnvironment::TutorialUnfinished},
      {"INSERT INTO app_meta VALUES ('environment', 'tutorial'), ('tutorial_seed', '30')",
       VaultEnvironment::TutorialUnfinished},
      {"INSERT INTO app_meta VALUES ('environment', 'tutorial'), ('tutorial_seed', '3 ')",
       VaultEnvironment::TutorialUnfinished},
      {"INSERT INTO app_meta VALUES ('environment', 'tutorial'), ('tutorial_seed', '3')", VaultEnvironment::TutorialReady},
  };
  for (const auto& c : cases) {
    // Each case opens its own vault, since rows left by one case would decide the next.
    testing::TempDir dir;
    auto vault = open_vault(dir / "vault", "dev");
    ASSERT_TRUE(vault);
    if (*c.sql) must_exec(vault->shared->writer, c.sql);
    auto env = vault_environment(*vault);
    ASSERT_TRUE(env) << env.error().display();
    EXPECT_EQ(*env, c.expected) << c.sql;
    // Finished or not, a tutorial vault is a tutorial vault, so the second check follows from the
    // expected state.
    bool tutorial = c.expected == VaultEnvironment::TutorialReady || c.expected == VaultEnvironment::TutorialUnfinished;
    EXPECT_EQ(*is_tutorial_vault(*vault), tutorial) << c.sql;
  }
}

}  // namespace
}  // namespace mor
