/*
 * Runs the whole export on seeded vaults and compares the resulting folder, file by file and byte
 * by byte, with a stored one. Each case gets a fresh vault in a temporary folder, is seeded
 * through the vault's writer connection, and is then exported beside it. Both folders are read
 * into maps keyed by relative path, so missing, differing and extra files are each reported by
 * name.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <map>

#include "core/services/export/export_vault.h"
#include "core/testing/fixture_db.h"
#include "core/testing/temp_dir.h"

namespace mor {
namespace {

namespace fs = std::filesystem;
using testing::must_exec;

// Each case is a folder of testdata: seed.sql, store/ (files put into the
// attachment store under their names) and expected/ (the whole export).
// MOR_UPDATE_GOLDEN=1 rewrites expected/ from what the export writes.
const fs::path kCases = fs::path(MOR_SOURCE_DIR) / "core/services/export/testdata";

// Binary mode keeps line endings as they are, so a CR in a stored body counts in the comparison.
std::string read_all(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

// Every file under `root` by its relative path; folders are only seen through their files.
std::map<std::string, std::string> tree(const fs::path& root) {
  std::map<std::string, std::string> files;
  if (!fs::exists(root)) return files;
  for (const auto& e : fs::recursive_directory_iterator(root))
    if (e.is_regular_file()) files[fs::relative(e.path(), root).string()] = read_all(e.path());
  return files;
}

class ExportFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    auto v = open_vault(dir_ / "data/vault", "dev");
    ASSERT_TRUE(v) << v.error().display();
    vault_ = std::move(*v);
  }
  // Must run before export_to. A stored file goes into a subfolder named by its first two
  // characters, so "ab12" lands at ab/ab12; a case without store/ only runs its SQL.
  void seed_case(const std::string& name) {
    must_exec(vault_.shared->writer, read_all(kCases / name / "seed.sql"));
    fs::path store = kCases / name / "store";
    if (!fs::exists(store)) return;
    for (const auto& e : fs::directory_iterator(store)) {
      std::string file = e.path().filename().string();
      fs::create_directories(vault_.attachments_folder / file.substr(0, 2));
      fs::copy_file(e.path(), vault_.attachments_folder / file.substr(0, 2) / file);
    }
  }
  // A failed export is recorded and gives an empty path; tree() then returns an empty map, so the
  // test goes on and lists the expected files as not written.
  fs::path export_to(const std::string& target, const ExportOptions& options = {}) {
    auto root = export_vault(vault_, dir_ / target, options);
    EXPECT_TRUE(root) << root.error().display();
    return root ? fs::path(*root) : fs::path();
  }

  // Declared before vault_, so it is destroyed after it and the folder outlives the open vault.
  testing::TempDir dir_;
  Vault vault_;
};

class ExportGolden : public ExportFixture, public ::testing::WithParamInterface<const char*> {};

TEST_P(ExportGolden, WritesTheExpectedFiles) {
  std::string name = GetParam();
  seed_case(name);
  fs::path root = export_to("out");
  EXPECT_EQ(root, dir_ / "out/moraine-export");
  auto written = tree(root);
  fs::path expected = kCases / name / "expected";
  // Only the variable's presence counts, so an empty value also rewrites the folder.
  if (std::getenv("MOR_UPDATE_GOLDEN")) {
    // Clearing first drops files the export no longer writes.
    fs::remove_all(expected);
    for (const auto& [rel, text] : written) {
      fs::create_directories((expected / rel).parent_path());
      std::ofstream(expected / rel, std::ios::binary) << text;
    }
  }
  auto wanted = tree(expected);
  for (const auto& [rel, text] : wanted) {
    auto it = written.find(rel);
    if (it == written.end()) {
      ADD_FAILURE() << "not written: " << rel;
      continue;
    }
    EXPECT_EQ(it->second, text) << rel;
  }
  // The loop above starts from the expected files and cannot see extra ones; this one catches
  // them.
  for (const auto& [rel, text] : written) EXPECT_TRUE(wanted.contains(rel)) << "not expected: " << rel;
}

// Each name is both a testdata folder and the test's name suffix, so it may hold only letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(Cases, ExportGolden,
                         ::testing::Values("names", "contexts", "thoughts", "fences", "attachments", "captures",
                                           "notebooks"),
                         [](const auto& info) { return std::string(info.param); });

}  // namespace
}  // namespace mor
