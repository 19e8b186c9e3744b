/*
 * These tests run the export against a vault opened in a temporary folder, put rows in with SQL on
 * the writer connection, and judge the result by reading the written files back. Each test gets
 * its own fixture, so no captures or folders carry over from one to the next. Tests that call
 * export_markdown set MOR_DATA_DIR through ScopedEnv, because that variable decides whether the
 * finished export is shown.
 */
#include <gtest/gtest.h>
#include <stdlib.h>

#include <fstream>
#include <iterator>

#include "core/services/export/export_vault.h"
#include "core/testing/fixture_db.h"
#include "core/testing/temp_dir.h"

namespace mor {
namespace {

namespace fs = std::filesystem;
using testing::must_exec;

// Binary mode keeps the line endings as written. A file that cannot be opened reads as empty text.
std::string read_all(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

// Sets an environment variable for one test and puts the old value back. The
// commands run on the test's own thread, so nothing reads the environment meanwhile.
// NOLINTBEGIN(concurrency-mt-unsafe)
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const char* value) : name_(name) {
    // The old value is copied before setenv or unsetenv runs, as either may invalidate the pointer
    // from getenv.
    if (const char* old = getenv(name)) old_ = old;
    // A null value unsets the variable, which is not the same as setting it to "".
    value ? setenv(name, value, 1) : unsetenv(name);
  }
  ~ScopedEnv() { old_ ? setenv(name_, old_->c_str(), 1) : unsetenv(name_); }

 private:
  const char* name_;
  // Empty when the variable was unset before, so the destructor unsets it again instead of leaving
  // an empty value.
  std::optional<std::string> old_;
};
// NOLINTEND(concurrency-mt-unsafe)

class ExportMarkdown : public ::testing::Test {
 protected:
  void SetUp() override {
    // The vault lies one level down in "data" because the exports are expected beside it, in
    // "data/exports".
    auto v = open_vault(dir_ / "data/vault", "dev");
    ASSERT_TRUE(v) << v.error().display();
    vault_ = std::move(*v);
  }
  // `n` captures, two of them starred, several sharing one time so that pages split ties.
  void seed_captures(int n) {
    // n / 3 is integer division, so captures 3, 4 and 5 share one time, a minute after 1 and 2.
    // The last column is 1 for captures 2 and 5 and 0 for the others.
    must_exec(vault_.shared->writer,
              "WITH RECURSIVE i(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM i WHERE n < " + std::to_string(n) +
                  ") INSERT INTO captures(id, raw_text, created_at, updated_at, priority) "
                  "SELECT printf('k%06d', n), printf('capture %d', n), 1767225600000 + 60000 * (n / 3), 1, "
                  "n IN (2, 5) FROM i");
  }

  // Declared before vault_, so the vault is destroyed first, while its folder's object still
  // lives.
  testing::TempDir dir_;
  Vault vault_;
};

TEST_F(ExportMarkdown, EveryCaptureIsWrittenWhateverThePageSize) {
  seed_captures(12);
  // Twelve captures fit on one page here, which makes this export the reference for the paged
  // ones.
  auto whole = export_vault(vault_, dir_ / "whole", {100000});
  ASSERT_TRUE(whole) << whole.error().display();
  std::string expected = read_all(fs::path(*whole) / "captures.md");
  EXPECT_NE(expected.find("> capture 12\n"), std::string::npos);
  EXPECT_LT(expected.find("capture 5\n"), expected.find("capture 12\n"));  // starred first
  // A page of 1 splits every group of equal times; a page of 12 is filled exactly by the last
  // capture.
  for (int64_t page : {1, 3, 5, 12}) {
    auto paged = export_vault(vault_, dir_ / ("paged-" + std::to_string(page)), {page});
    ASSERT_TRUE(paged) << paged.error().display();
    EXPECT_EQ(read_all(fs::path(*paged) / "captures.md"), expected) << page;
    EXPECT_NE(read_all(fs::path(*paged) / "README.md").find("(12 total)"), std::string::npos) << page;
  }
}

TEST_F(ExportMarkdown, MoreThanAHundredThousandCapturesAreAllWritten) {
  seed_captures(100001);
  auto root = export_vault(vault_, dir_ / "out");
  ASSERT_TRUE(root) << root.error().display();
  EXPECT_NE(read_all(fs::path(*root) / "README.md").find("(100001 total)"), std::string::npos);
  std::string captures = read_all(fs::path(*root) / "captures.md");
  // The line feed matters: without it "> capture 10" would match as well.
  EXPECT_NE(captures.find("> capture 1\n"), std::string::npos);
}

TEST_F(ExportMarkdown, ExportsInTheSameSecondGetTheirOwnFolders) {
  fs::path exports = dir_ / "exports";
  auto first = claim_export_target(exports, "20260101-000000");
  auto second = claim_export_target(exports, "20260101-000000");
  // This folder is made without a claim, so the next call has to step over a name it never gave
  // out and arrive at "-4".
  fs::create_directories(exports / "20260101-000000-3");
  auto fourth = claim_export_target(exports, "20260101-000000");
  ASSERT_TRUE(first && second && fourth);
  EXPECT_EQ(*first, exports / "20260101-000000");
  EXPECT_EQ(*second, exports / "20260101-000000-2");
  EXPECT_EQ(*fourth, exports / "20260101-000000-4");

  // The value does not move the export: the check on the parent folders below still expects it
  // beside the vault.
  ScopedEnv env("MOR_DATA_DIR", "/somewhere");
  auto a = export_markdown(vault_, nullptr);
  auto b = export_markdown(vault_, nullptr);
  ASSERT_TRUE(a && b);
  EXPECT_NE(*a, *b);
  EXPECT_TRUE(fs::exists(fs::path(*a) / "README.md"));
  EXPECT_TRUE(fs::exists(fs::path(*b) / "README.md"));
  // The path is exports, then the claimed folder, then "moraine-export", so two steps up lead to
  // the exports folder.
  EXPECT_EQ(fs::path(*a).parent_path().parent_path(), fs::absolute(dir_ / "data/exports"));
  EXPECT_EQ(fs::path(*a).filename(), "moraine-export");
}

TEST_F(ExportMarkdown, RevealsTheIndexUnlessTheDataFolderIsSet) {
  // Shared by the three blocks below, so the expected sizes add up: 1, then 2, then still 2.
  std::vector<fs::path> shown;
  RevealFn reveal = [&](const fs::path& p) -> Status {
    shown.push_back(p);
    // Failing after recording the path lets one function check both that it was called and that
    // its error does not fail the export.
    return fail(CoreError::io(std::make_error_code(std::errc::no_such_file_or_directory)));
  };
  {
    ScopedEnv env("MOR_DATA_DIR", nullptr);
    auto root = export_markdown(vault_, reveal);
    ASSERT_TRUE(root) << root.error().display();  // the opener's failure is ignored
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0], fs::path(*root) / "README.md");
  }
  {
    ScopedEnv env("MOR_DATA_DIR", "");
    ASSERT_TRUE(export_markdown(vault_, reveal));
    EXPECT_EQ(shown.size(), 2u);  // an empty value counts as unset
  }
  {
    ScopedEnv env("MOR_DATA_DIR", (dir_ / "data").c_str());
    ASSERT_TRUE(export_markdown(vault_, reveal));
    EXPECT_EQ(shown.size(), 2u);
  }
}

TEST_F(ExportMarkdown, AnUnreadableCheckpointEndsTheExportAndKeepsWhatWasWritten) {
  // 'c-new' was active later and is written first. The bad checkpoint belongs to 'c-old', so the
  // failure comes when one context file is already on disk. Its snapshot is valid JSON, but the
  // context object in it is empty.
  must_exec(vault_.shared->writer, R"(
    INSERT INTO contexts(id, title, last_active_at, created_at, updated_at) VALUES
      ('c-new', 'Newer', 2, 1, 1), ('c-old', 'Older', 1, 1, 1);
    INSERT INTO checkpoints(id, context_id, kind, snapshot, snapshot_version, created_at, updated_at)
      VALUES ('k', 'c-old', 'manual', '{"v":1,"context":{}}', 1, 1, 1);
  )");
  auto root = export_vault(vault_, dir_ / "out");
  ASSERT_FALSE(root);
  EXPECT_EQ(root.error().kind(), ErrorKind::Db);
  EXPECT_TRUE(fs::exists(dir_ / "out/moraine-export/contexts/newer.md"));
  EXPECT_FALSE(fs::exists(dir_ / "out/moraine-export/contexts/older.md"));
  // The index comes after the context files, so an export that stopped early has none.
  EXPECT_FALSE(fs::exists(dir_ / "out/moraine-export/README.md"));
}

TEST_F(ExportMarkdown, AFolderThatCannotBeMadeIsAnIoError) {
  // The temporary stream is closed at the end of this statement, so a regular file is in place
  // before the export tries to make folders below it.
  std::ofstream(dir_ / "blocked") << "a file where the folder would go";
  auto root = export_vault(vault_, dir_ / "blocked");
  ASSERT_FALSE(root);
  EXPECT_EQ(root.error().kind(), ErrorKind::Io);
}

}  // namespace
}  // namespace mor
