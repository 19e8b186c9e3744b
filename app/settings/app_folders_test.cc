/*
 * Checks the folder rules with made-up environments, so neither the real variables nor existing
 * folders are needed. The early tests cover the two lookups, the override and the per-user folder;
 * the later ones cover the joining and the tutorial's choice between those lookups.
 */
#include "app/settings/app_folders.h"

#include <gtest/gtest.h>

#include <map>

namespace mor::app {
namespace {

namespace fs = std::filesystem;

// The returned function owns its map, so it may outlive the call that made it.
EnvLookup env_of(std::map<std::string, std::string> vars) {
  return [vars = std::move(vars)](const char* name) -> std::optional<std::string> {
    auto it = vars.find(name);
    if (it == vars.end()) return std::nullopt;
    return it->second;
  };
}

TEST(AppFolders, DataDirOverrideCountsOnlyWhenNotEmpty) {
  // The override is resolved on the real file system, so "/d" comes back unchanged as long as it
  // is no link on the machine.
  EXPECT_EQ(data_dir_override(env_of({{"MOR_DATA_DIR", "/d"}})), fs::path("/d"));
  EXPECT_EQ(data_dir_override(env_of({{"MOR_DATA_DIR", ""}})), std::nullopt);
  EXPECT_EQ(data_dir_override(env_of({})), std::nullopt);
}

TEST(AppFolders, PerUserDataFolderFollowsXdg) {
  struct Case {
    const char* name;
    std::map<std::string, std::string> env;
    std::optional<fs::path> expected;
  };
  const Case cases[] = {
      {"XDG_DATA_HOME", {{"XDG_DATA_HOME", "/x/share"}, {"HOME", "/home/u"}}, "/x/share/app.moraine.desktop"},
      {"HOME only", {{"HOME", "/home/u"}}, "/home/u/.local/share/app.moraine.desktop"},
      {"empty XDG_DATA_HOME", {{"XDG_DATA_HOME", ""}, {"HOME", "/home/u"}}, "/home/u/.local/share/app.moraine.desktop"},
      {"relative XDG_DATA_HOME", {{"XDG_DATA_HOME", "share"}, {"HOME", "/home/u"}},
       "/home/u/.local/share/app.moraine.desktop"},
      {"nothing", {}, std::nullopt},
      {"empty HOME", {{"HOME", ""}}, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto data = app_data_folder(env_of(c.env));
    auto config = app_config_folder(env_of(c.env));
    // The configuration folder is derived from the data folder, so it has to fail along with it.
    if (!c.expected) {
      ASSERT_FALSE(data);
      EXPECT_EQ(data.error().kind(), ErrorKind::NotFound);
      EXPECT_EQ(data.error().text(), "the application data folder is not known");
      EXPECT_FALSE(config);
      continue;
    }
    ASSERT_TRUE(data);
    EXPECT_EQ(*data, *c.expected);
    ASSERT_TRUE(config);
    EXPECT_EQ(*config, *c.expected / "config");
  }
}

// The first case passes /a and /a/config to show that an override hides both. The second passes an
// unrelated /c, which must come back as given and not as /a/config.
TEST(AppFolders, ResolveJoinsUnderTheOverrideOrTheShellFolders) {
  EXPECT_EQ(resolve_folders(fs::path("/d"), "/a", "/a/config"), (AppFolders{"/d/vault", "/d/config", "/d", "/d"}));
  EXPECT_EQ(resolve_folders(std::nullopt, "/a", "/c"), (AppFolders{"/a/vault", "/c", "/a", "/a"}));
  EXPECT_EQ(tutorial_app_folders("/b"), (AppFolders{"/b/tutorial/vault", "/b/tutorial/config", "/b/tutorial", "/b"}));
}

// An empty override falls through to HOME; with HOME missing as well, the error is the bare text,
// without an error kind.
TEST(AppFolders, TutorialBaseIsTheOverrideOrTheDataFolder) {
  EXPECT_EQ(tutorial_base_folder(env_of({{"MOR_DATA_DIR", "/d"}, {"HOME", "/h"}})), fs::path("/d"));
  EXPECT_EQ(tutorial_base_folder(env_of({{"MOR_DATA_DIR", ""}, {"HOME", "/h"}})),
            fs::path("/h/.local/share/app.moraine.desktop"));
  auto none = tutorial_base_folder(env_of({{"MOR_DATA_DIR", ""}}));
  ASSERT_FALSE(none);
  EXPECT_EQ(none.error(), "the application data folder is not known");
}

}  // namespace
}  // namespace mor::app
