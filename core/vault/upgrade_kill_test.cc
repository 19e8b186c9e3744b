// Upgrades killed where it matters most. A child process opens a vault of
// version 1 holding a few thousand thoughts and kills itself with SIGKILL
// during the safety copy, or inside or just after each version's
// transaction; the parent then looks at what is on the disk. The vault is the
// old vault unchanged or a whole later version (one transaction per version,
// never part of one), every finished safety copy is a whole database of the
// version it names (an unfinished one is never under that name), and opening
// the vault again finishes the upgrade with everything the user wrote.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <regex>

#include "core/testing/faulty_vfs.h"
#include "core/testing/fixture_db.h"
#include "core/testing/schema_dump.h"
#include "core/testing/temp_dir.h"
#include "core/vault/fingerprint.h"
#include "core/vault/migrations.h"
#include "core/vault/vault.h"

namespace mor {
namespace {

namespace fs = std::filesystem;
using testing::must_exec;
using testing::query_int;
using testing::query_text;

// Every kind of row the early versions convert: contexts with scratchpads,
// parents and statuses, revisions that only changed a status, thoughts of
// every kind, captures, references, checkpoints and links.
constexpr std::string_view kVersion1Rows = R"(
  WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 40)
  INSERT INTO contexts(id, parent_id, title, description, status, scratchpad, next_action, last_active_at,
                       created_at, updated_at, deleted_at)
  SELECT printf('c%02d', i), CASE WHEN i % 5 = 0 THEN printf('c%02d', i - 1) END, 'Project ' || i, 'about ' || i,
         CASE i % 4 WHEN 0 THEN 'parked' WHEN 1 THEN 'active' WHEN 2 THEN 'completed' ELSE 'waiting' END,
         CASE WHEN i % 3 = 0 THEN 'scratch notes of ' || i ELSE '' END, 'next step ' || i, i, i, i,
         CASE WHEN i = 7 THEN 99 END FROM n;
  WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 40)
  INSERT INTO revisions(id, entity_type, entity_id, parent_id, rev, data, device_id, created_at)
  SELECT printf('r%02d-%d', i, r.rev), 'context', printf('c%02d', i), CASE WHEN r.rev = 2 THEN printf('r%02d-1', i) END,
         r.rev, json_object('title', 'Project ' || i, 'status', r.status, 'status_note', ''), 'old-device', r.rev
  FROM n, (SELECT 1 AS rev, 'active' AS status UNION ALL SELECT 2, 'parked') AS r ORDER BY i, r.rev;
  WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 3000)
  INSERT INTO entries(id, context_id, kind, body, rationale, state, created_at, updated_at, deleted_at)
  SELECT printf('e%04d', i), printf('c%02d', 1 + i % 40),
         CASE i % 6 WHEN 0 THEN 'thought' WHEN 1 THEN 'observation' WHEN 2 THEN 'question' WHEN 3 THEN 'decision'
                    WHEN 4 THEN 'insight' ELSE 'action' END,
         'thought ' || i || ' on the garden, the shed and the ' ||
           CASE i % 3 WHEN 0 THEN 'pears' WHEN 1 THEN 'roses' ELSE 'beans' END,
         CASE WHEN i % 10 = 3 THEN 'because ' || i ELSE '' END,
         CASE WHEN i % 12 = 2 THEN 'resolved' ELSE 'open' END, 100 + i, 100 + i, CASE WHEN i % 97 = 0 THEN 5000 END
  FROM n;
  WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 400)
  INSERT INTO captures(id, raw_text, during_context_id, triage_state, created_at, updated_at)
  SELECT printf('k%03d', i), 'call the shop about ' || i, CASE WHEN i % 2 = 0 THEN printf('c%02d', 1 + i % 40) END,
         CASE WHEN i % 5 = 0 THEN 'dismissed' ELSE 'inbox' END, 200 + i, 200 + i FROM n;
  WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 60)
  INSERT INTO refs(id, context_id, kind, title, locator, created_at, updated_at)
  SELECT printf('f%02d', i), printf('c%02d', 1 + i % 40), 'url', 'Page ' || i, 'https://example.org/' || i, i, i FROM n;
  WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 60)
  INSERT INTO checkpoints(id, context_id, kind, note, snapshot, snapshot_version, created_at, updated_at)
  SELECT printf('p%02d', i), printf('c%02d', 1 + i % 40), CASE WHEN i % 3 = 0 THEN 'park' ELSE 'manual' END,
         CASE WHEN i % 2 = 0 THEN 'left at ' || i ELSE '' END,
         json_object('context', json_object('title', 'Project', 'status', 'parked', 'next_action', 'go on')), 1, 300 + i,
         300 + i FROM n;
  WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 200)
  INSERT INTO links(id, from_type, from_id, to_type, to_id, relation, created_at, updated_at)
  SELECT printf('l%03d', i), 'entry', printf('e%04d', i), 'entry', printf('e%04d', i + 1), 'related', i, i FROM n;
)";

// What is compared between two databases of the same version: the schema,
// the row count of every table, and what the user wrote (the tables' own ids
// of new rows and the upgrade's times aside).
struct Picture {
  int64_t version = -1;
  std::string schema;
  std::string counts;
  std::vector<TableFingerprint> content;
  bool operator==(const Picture&) const = default;
};

constexpr std::string_view kContentQueries[] = {
    // NOLINTNEXTLINE(bugprone-suspicious-missing-comma): one query written over two lines.
    "SELECT id, parent_id, title, description, current_state, next_action, outcome, deleted_at FROM contexts "
    "ORDER BY id",
    "SELECT context_id, kind, body, rationale, state, deleted_at FROM entries ORDER BY context_id, body",
    "SELECT id, raw_text, during_context_id, triage_state FROM captures ORDER BY id",
    "SELECT id, context_id, title, locator FROM refs ORDER BY id",
    "SELECT id, context_id, note FROM checkpoints ORDER BY id",
    "SELECT id, from_id, to_id, relation FROM links ORDER BY id",
};

Picture picture_of(sql::Connection& conn) {
  Picture p;
  p.version = query_int(conn, "PRAGMA user_version");
  p.schema = testing::dump_schema(conn);
  auto tables = conn.prepare("SELECT name FROM pragma_table_list WHERE schema = 'main' AND type = 'table' AND "
                             "name NOT LIKE 'sqlite_%' ORDER BY name");
  EXPECT_TRUE(tables);
  std::vector<std::string> names;
  while (tables) {
    auto row = tables->step();
    if (!row || !*row) break;
    names.push_back(*tables->text(0));
  }
  for (const auto& name : names)
    p.counts += name + " " + std::to_string(query_int(conn, "SELECT count(*) FROM \"" + name + "\"")) + "\n";
  for (std::string_view q : kContentQueries) {
    auto fingerprint = table_fingerprint(conn, q);
    EXPECT_TRUE(fingerprint) << q;
    p.content.push_back(fingerprint.value_or(TableFingerprint{}));
  }
  return p;
}

sql::Connection open_plain(const fs::path& db) {
  auto conn = sql::Connection::open(db, SQLITE_OPEN_READWRITE);
  EXPECT_TRUE(conn) << db << ": " << conn.error().display();
  return std::move(*conn);
}

// Forks; the child runs `body` then exits 0 (when nothing killed it first).
// Gives how the child ended.
int in_child(const std::function<void()>& body) {
  pid_t child = ::fork();
  if (child == 0) {
    body();
    ::_exit(0);
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  return status;
}

class UpgradeKill : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    root_ = new testing::TempDir();
    {
      auto old = testing::open_at_version(*root_ / "old.db", 1);
      must_exec(old, "PRAGMA foreign_keys = ON");
      must_exec(old, "BEGIN");
      must_exec(old, kVersion1Rows);
      must_exec(old, "COMMIT");
    }
    old_rows_ = new std::string(dump_rows_of(*root_ / "old.db"));
    // The same vault, upgraded without a break, one version after another.
    fs::copy_file(*root_ / "old.db", *root_ / "steps.db");
    references_ = new std::vector<Picture>(kSchemaVersion + 1);
    auto steps = open_plain(*root_ / "steps.db");
    (*references_)[1] = picture_of(steps);
    for (int64_t v = 2; v <= kSchemaVersion; ++v) {
      ASSERT_EQ(testing::upgrade_to(steps, v), "");
      (*references_)[v] = picture_of(steps);
    }
  }
  static void TearDownTestSuite() {
    delete references_;
    delete old_rows_;
    delete root_;
  }
  static std::string dump_rows_of(const fs::path& db) {
    auto conn = open_plain(db);
    return testing::dump_rows(conn);
  }

  void SetUp() override {
    fs::create_directories(vault_folder());
    fs::copy_file(*root_ / "old.db", db());
  }
  fs::path vault_folder() { return dir_ / "data" / "vault"; }
  fs::path db() { return vault_folder() / "moraine.db"; }
  fs::path backups() { return dir_ / "data" / "backups"; }

  // Opens the vault in a child that dies where `arm` makes it; true when it was killed.
  bool killed_opening(const std::function<void()>& arm) {
    int status = in_child([&] {
      arm();
      (void)open_vault(vault_folder(), "dev");
    });
    if (!(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL)) std::cerr << "child status " << status << '\n';
    return WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
  }

  // The vault on the disk: whole, and exactly the old vault or a whole version.
  void expect_old_or_whole_version(int64_t version) {
    auto conn = open_plain(db());
    EXPECT_EQ(query_text(conn, "PRAGMA integrity_check"), "ok");
    EXPECT_EQ(query_int(conn, "SELECT count(*) FROM pragma_foreign_key_check"), 0) << "no row points at nothing";
    Picture now = picture_of(conn);
    EXPECT_EQ(now.version, version);
    if (version == 1) EXPECT_EQ(testing::dump_rows(conn), *old_rows_) << "the old vault is unchanged";
    ASSERT_GE(version, 1);
    EXPECT_EQ(now, (*references_)[version]);
  }

  // Every finished safety copy is whole and of the version its name gives; gives how many there are.
  int expect_whole_copies() {
    int whole = 0;
    if (!fs::exists(backups())) return 0;
    const std::regex name(R"(pre-migration-v(\d+)-\d{8}-\d{6}(-\d+)?\.db)");
    for (const auto& entry : fs::directory_iterator(backups())) {
      const std::string file = entry.path().filename().string();
      std::smatch m;
      // What an interrupted copy leaves is never taken for a copy: it has not got a copy's name.
      if (file.ends_with(".partial") || file.ends_with(".partial-journal")) continue;
      if (!std::regex_match(file, m, name)) {
        ADD_FAILURE() << "unexpected file " << file;
        continue;
      }
      auto conn = open_plain(entry.path());
      EXPECT_EQ(query_text(conn, "PRAGMA integrity_check"), "ok") << file;
      const int64_t version = std::stoll(m[1]);
      EXPECT_EQ(picture_of(conn), (*references_)[version]) << file;
      if (version == 1) EXPECT_EQ(testing::dump_rows(conn), *old_rows_) << file;
      ++whole;
    }
    return whole;
  }

  // Opening again finishes the upgrade as an upgrade without a break would have.
  void expect_reopen_finishes() {
    auto v = open_vault(vault_folder(), "dev");
    ASSERT_TRUE(v) << v.error().display();
    EXPECT_EQ(picture_of(v->shared->writer).content, (*references_)[kSchemaVersion].content);
    EXPECT_EQ(picture_of(v->shared->writer).schema, (*references_)[kSchemaVersion].schema);
    close_vault(*v->shared);
  }

  static testing::TempDir* root_;
  static std::string* old_rows_;
  static std::vector<Picture>* references_;
  testing::TempDir dir_;
};

testing::TempDir* UpgradeKill::root_ = nullptr;
std::string* UpgradeKill::old_rows_ = nullptr;
std::vector<Picture>* UpgradeKill::references_ = nullptr;

TEST_F(UpgradeKill, KilledDuringTheSafetyCopyTheVaultIsUnchangedAndNoCopyIsTakenForWhole) {
  // How many writes the copy takes, counted on a vault of its own.
  int writes = 0;
  {
    testing::TempDir counting;
    fs::create_directories(counting / "data" / "vault");
    fs::copy_file(*root_ / "old.db", counting / "data" / "vault" / "moraine.db");
    testing::FaultyVfs vfs;
    vfs.on_write([&](std::string_view path, int) { writes += path.ends_with(".partial"); });
    auto v = open_vault(counting / "data" / "vault", "dev");
    ASSERT_TRUE(v) << v.error().display();
    close_vault(*v->shared);
  }
  ASSERT_GT(writes, 10);
  for (int kill_at : {1, writes / 2, writes}) {
    SCOPED_TRACE("killed at write " + std::to_string(kill_at) + " of " + std::to_string(writes));
    fs::remove_all(dir_ / "data");
    SetUp();
    ASSERT_TRUE(killed_opening([&] {
      auto* vfs = new testing::FaultyVfs();  // the child dies with it
      vfs->on_write([kill_at, n = 0](std::string_view path, int) mutable {
        if (path.ends_with(".partial") && ++n == kill_at) ::raise(SIGKILL);
      });
    }));
    expect_old_or_whole_version(1);
    EXPECT_EQ(expect_whole_copies(), 0) << "a copy cut short never has a copy's name";
    expect_reopen_finishes();
    EXPECT_EQ(expect_whole_copies(), 1) << "the next open makes its own copy";
  }
}

class UpgradeKillAt : public UpgradeKill, public ::testing::WithParamInterface<int64_t> {};

TEST_P(UpgradeKillAt, KilledInsideOrRightAfterAVersionTheVaultIsAWholeVersion) {
  const int64_t version = GetParam();
  for (auto point : {migration_testing::Point::BeforeCommit, migration_testing::Point::AfterCommit}) {
    const bool committed = point == migration_testing::Point::AfterCommit;
    SCOPED_TRACE(std::string(committed ? "after" : "before") + " the commit of version " + std::to_string(version));
    fs::remove_all(dir_ / "data");
    SetUp();
    ASSERT_TRUE(killed_opening([&] {
      migration_testing::set_version_hook([version, point](int64_t v, migration_testing::Point p) {
        if (v == version && p == point) ::raise(SIGKILL);
      });
    }));
    expect_old_or_whole_version(committed ? version : version - 1);
    EXPECT_EQ(expect_whole_copies(), 1) << "the copy before the upgrade is whole";
    expect_reopen_finishes();
    // A vault left between versions gets a copy of that version too when it is opened again.
    const bool between = (committed ? version : version - 1) < kSchemaVersion;
    EXPECT_EQ(expect_whole_copies(), between ? 2 : 1);
  }
}

INSTANTIATE_TEST_SUITE_P(EveryVersion, UpgradeKillAt, ::testing::Range<int64_t>(2, kSchemaVersion + 1),
                         [](const ::testing::TestParamInfo<int64_t>& info) {
                           return "Version" + std::to_string(info.param);
                         });

}  // namespace
}  // namespace mor
